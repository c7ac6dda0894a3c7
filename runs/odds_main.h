// `kelbo odds`: the exact table of a game, built in or from a file, in plain
// text of 80 columns. It needs no terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/lottery.h"

namespace kelbo {

// args as after the program's name, "odds" first. Returns the exit code: 0,
// 2 for a bad command line or a game file that is not a game, 1 when the
// table cannot be written. --help: the usage on standard output, 0.
int OddsMain(const std::vector<std::string>& args);

// Whether the first word asks for it (in either case), as for `runs`.
bool AsksForOdds(const std::vector<std::string>& args);

// The table: each outcome's ways, odds, prize and what it adds to a ticket's
// expected return; the odds of any prize; the expected return of one unit
// of money, the jackpot counted as `jackpot` smallest units (none: as
// nothing); the wait for the jackpot with `tickets` different tickets a
// draw; the break-even jackpot.
std::string OddsTable(const Lottery& game, std::uint64_t tickets, std::optional<std::int64_t> jackpot);

// The built-in games, a line each.
std::string GameList();

// "6 of 49; $1 a ticket, 1 draw a week, 5 tickets": the game in a line.
std::string GameSummary(const Lottery& game);

}  // namespace kelbo
