// The tune of the start-up and the jackpot, and the note table it is played from.
#pragma once

#include <array>
#include <cstdint>

namespace kelbo {

// NoteTable[k], k = 0..84, in hertz.
extern const std::array<std::uint16_t, 85> NoteTable;
// Plays the five notes on the speaker and returns when they have ended.
void PlayTune();

}  // namespace kelbo
