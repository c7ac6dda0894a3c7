// The note table and the tune.
#include "sim/tune.h"

#include <cmath>

#include "toolkit/keys.h"

namespace kelbo {

namespace {

std::array<std::uint16_t, 85> MakeNoteTable() {
  std::array<std::uint16_t, 85> t{};
  // Entry 34 is 440 Hz and twelve steps double it, so entry 46 is 880. Entry 0 stays 0.
  for (int k = 1; k <= 84; ++k)
    t[k] = static_cast<std::uint16_t>(std::lround(440.0 * std::pow(2.0, (k - 34) / 12.0)));
  // Set after the loop, or the formula would overwrite them: it gives 988 for entry 48.
  t[2] = 70;
  t[7] = 93;
  t[48] = 987;
  t[53] = 1329;
  return t;
}

struct TuneNote {
  std::uint16_t note;
  unsigned ms;
};
constexpr TuneNote kTuneNotes[] = {{66, 500}, {69, 800}, {66, 300}, {67, 500}, {69, 1200}};

}  // namespace

const std::array<std::uint16_t, 85> NoteTable = MakeNoteTable();

void PlayTune() {
  for (const TuneNote& n : kTuneNotes) {
    // Notes are numbered 36 above their table index: 66 reads entry 30, 349 Hz.
    Sound(NoteTable[n.note - 36]);
    if (n.ms == 1200) {
      Delay(700);
      Delay(500);
    } else {
      Delay(n.ms);
    }
    NoSound();
  }
}

}  // namespace kelbo
