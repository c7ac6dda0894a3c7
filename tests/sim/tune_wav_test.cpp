// The start-up tune through the real speaker, with the default sound device
// sent into a WAV file: five notes of the right pitch and length.
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "sim/command_line.h"
#include "toolkit/backend/speaker_alsa.h"
#include "toolkit/backend/system.h"
#include "toolkit/screen.h"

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

TEST(TuneWav, FiveNotesOfTheirPitchAndLength) {
  char dir_template[] = "/tmp/kelbo-tune-XXXXXX";
  const char* dir = mkdtemp(dir_template);
  ASSERT_NE(dir, nullptr);
  const std::string wav_path = std::string(dir) + "/tune.wav";
  const std::string conf_path = std::string(dir) + "/asound.conf";
  {
    std::ofstream conf(conf_path);
    conf << "</usr/share/alsa/alsa.conf>\n"
         << "pcm.!default { type file slave.pcm \"null\" file \"" << wav_path
         << "\" format \"wav\" }\n";
  }
  setenv("ALSA_CONFIG_PATH", conf_path.c_str(), 1);
  bool opened = false;
  {
    AlsaSpeaker speaker;
    opened = speaker.OpenNow();
    if (opened) {
      SleepingTerminal terminal;
      SystemClock clock;
      SystemRandom random;
      InitToolkit(Platform{&terminal, &speaker, &clock, &random});
      PlayTune();
    }
  }  // closing the speaker finishes the file
  unsetenv("ALSA_CONFIG_PATH");
  if (!opened) {
    unlink(conf_path.c_str());
    rmdir(dir);
    GTEST_SKIP() << "the ALSA file plugin could not be opened";
  }

  Wav wav;
  std::string why;
  const bool read = ReadWav(wav_path, &wav, &why);
  unlink(wav_path.c_str());
  unlink(conf_path.c_str());
  rmdir(dir);
  ASSERT_TRUE(read) << why;
  EXPECT_EQ(wav.rate, AlsaSpeaker::kRate);
  EXPECT_EQ(wav.channels, 1u);
  EXPECT_EQ(wav.bits, 16u);

  const std::vector<Note> want = {{349, 500}, {415, 800}, {349, 300}, {370, 500}, {415, 1200}};
  const std::vector<Note> got = NotesOf(wav);
  std::ostringstream shown;
  for (const Note& n : got) shown << n.hz << " Hz " << n.ms << " ms; ";
  ASSERT_EQ(got.size(), want.size()) << shown.str();
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].hz, want[i].hz, want[i].hz * 0.01) << "note " << i + 1 << ": " << shown.str();
    EXPECT_NEAR(got[i].ms, want[i].ms, want[i].ms * 0.03) << "note " << i + 1 << ": " << shown.str();
  }
}

}  // namespace
}  // namespace kelbo
