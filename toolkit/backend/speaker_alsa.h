// The speaker as a square wave on an ALSA PCM. A background thread renders
// the tones by the real clock; ToneOn and ToneOff only note the change, so the
// program's own waits keep the time and the sound follows them.
#pragma once

#include <memory>
#include <string>

#include "toolkit/platform.h"

namespace kelbo {

class AlsaSpeaker : public Speaker {
 public:
  static constexpr unsigned kRate = 44100;

  explicit AlsaSpeaker(std::string device = "default");
  ~AlsaSpeaker() override;  // plays out what is pending and closes the device
  AlsaSpeaker(const AlsaSpeaker&) = delete;
  AlsaSpeaker& operator=(const AlsaSpeaker&) = delete;

  void ToneOn(unsigned hz) override;
  void ToneOff() override;

  // Opens the device now instead of at the first tone; false when it cannot
  // be opened (the speaker then stays silent).
  bool OpenNow();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kelbo
