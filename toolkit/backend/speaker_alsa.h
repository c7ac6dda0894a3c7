// The speaker as a square wave on an ALSA PCM. A background thread renders
// the tones by the real clock and makes every call into libasound; ToneOn and
// ToneOff only note the change, so the program's own waits keep the time and
// the sound follows them. ALSA has no timeouts of its own: nothing here ever
// waits on the thread for longer than a bounded grace.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "toolkit/platform.h"

namespace kelbo {

class AlsaSpeaker : public Speaker {
 public:
  static constexpr unsigned kRate = 44100;
  // How long closing waits for the thread to play out and let go of the device.
  static constexpr std::chrono::milliseconds kCloseGrace{200};

  // Starts the thread; a thread that cannot start leaves the speaker silent.
  explicit AlsaSpeaker(std::string device = "default");
  ~AlsaSpeaker() override;  // Close(kCloseGrace)
  AlsaSpeaker(const AlsaSpeaker&) = delete;
  AlsaSpeaker& operator=(const AlsaSpeaker&) = delete;

  void ToneOn(unsigned hz) override;
  void ToneOff() override;

  // Has the thread open the device now instead of at the first tone and waits
  // (at most a few seconds) for it; false when it cannot be opened, the thread
  // is not running or it does not answer (the speaker then stays silent).
  bool OpenNow();

  // Asks the thread to play out what is pending and close the device, and
  // waits up to grace for it. True when the thread has ended; false when it
  // is still inside the sound library: it is then left to run on its own,
  // and only a process that ends without running its static destructors
  // (_exit) is safe from it. Later calls return the first answer.
  bool Close(std::chrono::milliseconds grace = kCloseGrace);

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;  // shared with the thread, which may outlive us
  std::thread thread_;
  bool closed_ = false;
  bool ended_ = true;
};

}  // namespace kelbo
