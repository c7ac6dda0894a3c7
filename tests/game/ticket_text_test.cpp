// Tickets typed as players write them, read against each kind of drum: what
// is taken and how it reads back, and the edges the option's table of
// refusals does not reach.
#include <gtest/gtest.h>

#include <string>

#include "game/ticket_text.h"

namespace kelbo {
namespace {

const Lottery& Game(std::string_view name) {
  const Lottery* g = FindBuiltinLottery(name);
  EXPECT_NE(g, nullptr) << name;
  return g != nullptr ? *g : KelboLottery();
}

TEST(TicketTextTest, TakesTheNumbersInAnyOrderAndWritesThemInOrder) {
  const struct {
    const char* game;
    const char* text;
    const char* read;  // TicketText of what was read
  } cases[] = {
      {"kelbo", "49 1 17 2 33 3", "1 2 3 17 33 49"},
      {"kelbo", "  1,2,3,,4\t5 6  ", "1 2 3 4 5 6"},
      {"kelbo", "01 02 03 04 05 049", "1 2 3 4 5 49"},
      {"powerball", "69 68 67 66 65+26", "65 66 67 68 69 + 26"},
      {"powerball", "1 2 3 4 5 +1", "1 2 3 4 5 + 1"},
      // The two drums are apart: a bonus number may equal a main one.
      {"euromillions", "1 2 3 4 5 + 2 1", "1 2 3 4 5 + 1 2"},
      {"uk-lotto", "59 58 57 1 2 3", "1 2 3 57 58 59"},
  };
  for (const auto& c : cases) {
    const TicketRead r = ParseTicket(Game(c.game), c.text);
    ASSERT_TRUE(r.ticket) << c.game << " " << c.text << ": " << r.problem;
    EXPECT_EQ(TicketText(*r.ticket), c.read);
    // What is written reads back as the same ticket.
    const TicketRead again = ParseTicket(Game(c.game), TicketText(*r.ticket));
    ASSERT_TRUE(again.ticket) << again.problem;
    EXPECT_TRUE(*again.ticket == *r.ticket);
  }
}

TEST(TicketTextTest, RefusesWhatNoDrumHolds) {
  const struct {
    const char* game;
    const char* text;
    const char* problem;
  } cases[] = {
      // Too long for any drum, digits still: out of range, not "not a number".
      {"kelbo", "1 2 3 4 5 99999999999999999999999", "\"99999999999999999...\" is not on the main drum, 1 to 49"},
      {"kelbo", "1 2 3 4 5 0000000000049", "\"0000000000049\" is not on the main drum, 1 to 49"},
      {"kelbo", "1 2 3 4 5 -6", "\"-6\" is not a number"},
      {"kelbo", "1 2 3 4 5 6.0", "\"6.0\" is not a number"},
      {"powerball", "+ 6", "5 main numbers are needed (from 1 to 69), not 0"},
      {"powerball", "1 2 3 4 5 +", "1 bonus number after + is needed (from 1 to 26), not 0"},
      {"powerball", "1 2 3 4 5 + 0", "0 is not on the bonus drum, 1 to 26"},
      // The first problem, from the left.
      {"powerball", "1 1 2 3 4 + 99", "1 is there twice"},
  };
  for (const auto& c : cases) {
    const TicketRead r = ParseTicket(Game(c.game), c.text);
    EXPECT_FALSE(r.ticket) << c.text;
    EXPECT_EQ(r.problem, c.problem) << c.text;
  }
}

}  // namespace
}  // namespace kelbo
