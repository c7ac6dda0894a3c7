// The week's six indices cut from one 64-bit word of the generator, and the
// word that gives given indices back: the radices of a drawing of six from
// 49, on the generic cut of toolkit/core/word_cut.h. game/drawing.h places the
// indices among the numbers; the scripted sources of the tests make their
// words here.
#pragma once

#include <array>
#include <cstdint>

#include "toolkit/core/word_cut.h"

namespace kelbo {

// The low half gives the first three indices (below 49, 48 and 47), the high
// half the last three (below 46, 45 and 44). 49·48·47 and 46·45·44 are below
// 2^17, so a half falls in its zone about once in 47,000 words (1,264 and
// 89,896 low parts of 2^32).
using LowHalfCut = WordCut<32, 49, 48, 47>;
using HighHalfCut = WordCut<32, 46, 45, 44>;

// The word whose six indices are these.
constexpr std::uint64_t WordForSixIndices(const std::array<std::uint32_t, 6>& six) {
  return HighHalfCut::WordFor({six[3], six[4], six[5]}) << 32 | LowHalfCut::WordFor({six[0], six[1], six[2]});
}

}  // namespace kelbo
