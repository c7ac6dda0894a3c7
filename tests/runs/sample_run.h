// A run that won after a given wait, its tallies a week's share of each,
// and the display width of a line of text: what the tests of the report,
// the statistics, the CSV rows and the progress line build on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runs/batch.h"

namespace kelbo::sample_run {

inline RunResult Won(std::uint64_t weeks, std::uint8_t drawings = 5) {
  RunResult r;
  r.weeks = weeks;
  r.three = weeks * 5 / 57;
  r.four = static_cast<std::uint32_t>(weeks * 5 / 1032);
  r.five = static_cast<std::uint32_t>(weeks * 5 / 54201);
  r.six = 1;
  r.jackpot_drawings = drawings;
  r.winning_set = 2;
  r.jackpot_numbers = (NumberMask{1} << 4) | (NumberMask{1} << 8) | (NumberMask{1} << 20) |
                      (NumberMask{1} << 26) | (NumberMask{1} << 29) | (NumberMask{1} << 35);
  r.end = RunEnd::kJackpot;
  return r;
}

// Display columns of a UTF-8 line: bytes that start a character.
inline std::size_t Columns(const std::string& line) {
  std::size_t n = 0;
  for (unsigned char c : line) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace kelbo::sample_run
