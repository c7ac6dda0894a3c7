// The real speaker, with the default sound device sent into a WAV file: the
// start-up tune's five notes, and every sound of a run after it, each of the
// right pitch and length.
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "screenlib/dialogs.h"
#include "sim/tune.h"
#include "toolkit/backend/speaker_alsa.h"
#include "toolkit/backend/system.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace kelbo {
namespace {

// No input ever; a wait really takes its time, so the program's clock and
// the speaker's agree.
class SleepingTerminal : public Terminal {
 public:
  void Present(const ScreenModel&, bool) override {}
  ReadResult Read(std::uint8_t*, std::size_t, std::int64_t timeout_us) override {
    const std::int64_t ms = timeout_us < 0 ? 1000 : (timeout_us + 999) / 1000;
    poll(nullptr, 0, static_cast<int>(ms));
    return {};
  }
};

std::uint32_t Le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  return v;
}
std::uint16_t Le16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                    (static_cast<unsigned char>(s[at + 1]) << 8));
}

struct Wav {
  unsigned rate = 0, channels = 0, bits = 0;
  std::vector<std::int16_t> samples;
};

// Reads a PCM WAV file; the data chunk may claim any size (the writer may not
// have known it), so it runs to the end of the file.
bool ReadWav(const std::string& path, Wav* wav, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  const std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0) {
    *why = "not a WAV file (" + std::to_string(s.size()) + " bytes)";
    return false;
  }
  std::size_t at = 12;
  while (at + 8 <= s.size()) {
    const std::string id = s.substr(at, 4);
    const std::uint32_t size = Le32(s, at + 4);
    at += 8;
    if (id == "fmt ") {
      wav->channels = Le16(s, at + 2);
      wav->rate = Le32(s, at + 4);
      wav->bits = Le16(s, at + 14);
    } else if (id == "data") {
      for (std::size_t i = at; i + 1 < s.size(); i += 2) {
        wav->samples.push_back(static_cast<std::int16_t>(Le16(s, i)));
      }
      return true;
    }
    at += size;
  }
  *why = "no data chunk";
  return false;
}

struct Note {
  double hz;
  double ms;
};

// Splits a square wave into notes by the length of its half periods.
std::vector<Note> NotesOf(const Wav& wav) {
  struct Run {
    std::size_t length;
    bool silent;
  };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < wav.samples.size();) {
    const int sign = (wav.samples[i] > 0) - (wav.samples[i] < 0);
    std::size_t j = i;
    while (j < wav.samples.size() && (wav.samples[j] > 0) - (wav.samples[j] < 0) == sign) ++j;
    runs.push_back({j - i, sign == 0});
    i = j;
  }
  std::vector<Note> notes;
  double total = 0;
  std::size_t halves = 0;
  auto close_note = [&] {
    // A run where two notes meet is a mix of both and stands alone: dropped.
    if (halves > 0 && total > wav.rate / 100.0) {
      notes.push_back({wav.rate / (2.0 * total / static_cast<double>(halves)), 1000.0 * total / wav.rate});
    }
    total = 0;
    halves = 0;
  };
  for (const Run& run : runs) {
    if (run.silent) {
      close_note();
      continue;
    }
    const double mean = halves ? total / static_cast<double>(halves) : 0;
    if (halves > 0 && std::abs(static_cast<double>(run.length) - mean) > 2.0) close_note();
    total += static_cast<double>(run.length);
    ++halves;
  }
  close_note();
  return notes;
}

// The default sound device sent into a WAV file in a directory of its own,
// for one speaker's life.
class WavDevice {
 public:
  WavDevice() {
    char dir_template[] = "/tmp/kelbo-tune-XXXXXX";
    if (const char* made = mkdtemp(dir_template)) dir_ = made;
    wav_path_ = dir_ + "/tune.wav";
    conf_path_ = dir_ + "/asound.conf";
    std::ofstream conf(conf_path_);
    conf << "</usr/share/alsa/alsa.conf>\n"
         << "pcm.!default { type file slave.pcm \"null\" file \"" << wav_path_
         << "\" format \"wav\" }\n";
    setenv("ALSA_CONFIG_PATH", conf_path_.c_str(), 1);
  }
  ~WavDevice() {
    unsetenv("ALSA_CONFIG_PATH");
    unlink(wav_path_.c_str());
    unlink(conf_path_.c_str());
    rmdir(dir_.c_str());
  }
  WavDevice(const WavDevice&) = delete;
  WavDevice& operator=(const WavDevice&) = delete;

  bool made() const { return !dir_.empty(); }
  const std::string& wav_path() const { return wav_path_; }

 private:
  std::string dir_, wav_path_, conf_path_;
};

// Plays `play` through the real speaker on the toolkit into a WAV file and
// reads the notes back; false with a reason when there is nothing to read.
// *skipped when the file plugin cannot be opened here.
bool Record(void (*play)(), std::vector<Note>* notes, std::string* why, bool* skipped) {
  WavDevice device;
  *skipped = false;
  if (!device.made()) {
    *why = "no temporary directory";
    return false;
  }
  {
    AlsaSpeaker speaker;
    if (!speaker.OpenNow()) {
      *skipped = true;
      return false;
    }
    SleepingTerminal terminal;
    SystemClock clock;
    SystemRandom random;
    InitToolkit(Platform{&terminal, &speaker, &clock, &random});
    play();
    ResetToolkit();
    if (!speaker.Close(std::chrono::seconds(5))) {
      *why = "the speaker did not finish the file";
      return false;
    }
  }
  Wav wav;
  if (!ReadWav(device.wav_path(), &wav, why)) return false;
  if (wav.rate != AlsaSpeaker::kRate || wav.channels != 1 || wav.bits != 16) {
    *why = "format " + std::to_string(wav.rate) + " Hz, " + std::to_string(wav.channels) +
           " channels, " + std::to_string(wav.bits) + " bits";
    return false;
  }
  *notes = NotesOf(wav);
  return true;
}

void ExpectNotes(const std::vector<Note>& got, const std::vector<Note>& want) {
  std::ostringstream shown;
  for (const Note& n : got) shown << n.hz << " Hz " << n.ms << " ms; ";
  ASSERT_EQ(got.size(), want.size()) << shown.str();
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].hz, want[i].hz, want[i].hz * 0.01) << "note " << i + 1 << ": " << shown.str();
    // A note ends when the program's clock says so: a busy machine may be
    // late by a scheduler slice or two, which is not a wrong length.
    const double slack = std::max(want[i].ms * 0.03, 25.0);
    EXPECT_NEAR(got[i].ms, want[i].ms, slack) << "note " << i + 1 << ": " << shown.str();
  }
}

// Whether the notes are those wanted, by the same bounds as ExpectNotes.
bool NotesMatch(const std::vector<Note>& got, const std::vector<Note>& want) {
  if (got.size() != want.size()) return false;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const double slack = std::max(want[i].ms * 0.03, 25.0);
    if (std::abs(got[i].hz - want[i].hz) > want[i].hz * 0.01 || std::abs(got[i].ms - want[i].ms) > slack)
      return false;
  }
  return true;
}

// Records `play` and checks its notes. A loaded machine can hold the sound
// thread off for longer than a note's slack, which says nothing of the
// program: a recording that misses is made again, and only three misses in
// a row fail (with what the last one heard).
void ExpectRecordedNotes(void (*play)(), const std::vector<Note>& want) {
  constexpr int kTries = 3;
  std::vector<Note> got;
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    std::string why;
    bool skipped = false;
    got.clear();
    const bool recorded = Record(play, &got, &why, &skipped);
    if (skipped) GTEST_SKIP() << "the ALSA file plugin could not be opened";
    if (recorded && NotesMatch(got, want)) return;
    if (attempt == kTries) {
      ASSERT_TRUE(recorded) << why;
      ExpectNotes(got, want);
    }
  }
}

const std::vector<Note> kTune = {{349, 500}, {415, 800}, {349, 300}, {370, 500}, {415, 1200}};

TEST(TuneWav, FiveNotesOfTheirPitchAndLength) { ExpectRecordedNotes(PlayTune, kTune); }

// Each pause is longer than the speaker's idle time, so that the device is
// stopped between the sounds and has to start again for the next one.
TEST(TuneWav, TheTuneThenABeepThenTheTuneAgainAllSound) {
  std::vector<Note> want = kTune;
  want.push_back({200, 200});
  want.insert(want.end(), kTune.begin(), kTune.end());
  ExpectRecordedNotes(
      [] {
        PlayTune();
        Delay(600);
        Beep(1, 200, 200);  // the empty set's beep
        Delay(600);
        PlayTune();
      },
      want);
}

}  // namespace
}  // namespace kelbo
