/*
 * Spot-checks entries of NoteTable.
 */
#include "sim/tune.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kelbo {
namespace {

TEST(NoteTableTest, RuleAndItsFourExceptions) {
  struct Entry {
    int k;
    std::uint16_t hz;
  };
  // 440 * 2^((k - 34) / 12), rounded, gives these values except entries 0, 2, 7, 48 and 53.
  for (Entry e : {Entry{0, 0}, {1, 65}, {2, 70}, {7, 93}, {25, 262}, {30, 349}, {31, 370},
                  {33, 415}, {34, 440}, {48, 987}, {53, 1329}, {84, 7902}})
    EXPECT_EQ(NoteTable[e.k], e.hz) << "entry " << e.k;
}

}  // namespace
}  // namespace kelbo
