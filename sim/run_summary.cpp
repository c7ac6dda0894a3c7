#include "sim/run_summary.h"

#include <cmath>
#include <utility>

#include "game/game_state.h"
#include "game/odds.h"
#include "toolkit/core/number_text.h"

namespace kelbo {

namespace {

struct RunRecord {
  bool started_random = true;
  std::int64_t games_before_reset = 0;
  std::string first_change;  // the key of the first F3 or F5, or empty
  std::int64_t changed_at = 0;   // the run's weeks when it came
  std::string start_line;
  // As invoked; no program noted: the mode's letter after "kelbo".
  std::string program;
  std::vector<std::string> args;
};
RunRecord g_run;

// A word as a shell reads it back: quoted unless it is plain.
std::string ShellWord(const std::string& w) {
  const bool plain = !w.empty() && w.find_first_not_of(
                                       "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                       "0123456789_-./=+:,@%") == std::string::npos;
  if (plain) return w;
  std::string out = "'";
  for (char c : w) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string Grouped(std::int64_t n) { return GroupThousands(n).str(); }

// How this run's wait for the jackpot compares with every player's holding
// the same sets: the share whose wait is longer, P(wait > w) = (1 - p)^w,
// cut to a whole percent.
std::string LuckLine() {
  const std::uint64_t drawings = JackpotDrawings(Game.PickSets);
  if (drawings == 0) return {};
  const double p = static_cast<double>(drawings) / static_cast<double>(kDrawings);
  const auto w = static_cast<double>(g_run.games_before_reset + Game.GamesPlayed);
  const double longer = ChanceWaitLonger(p, w);
  const auto percent = static_cast<int>(std::floor(100 * longer));
  return "This run was luckier than " + std::to_string(percent) + " % of players (expected wait " +
         GroupThousands(static_cast<std::int64_t>(ExpectedJackpotWeeks(drawings))).str() +
         " weeks).\n";
}

// The lines of `text` broken between words to fit a terminal of 80
// columns, the rest of a long line indented by two; the replay line stays
// whole, so that it can be pasted as it stands.
std::string FitToTerminal(const std::string& text) {
  constexpr std::size_t kColumns = 80;
  std::string out;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    from = end + 1;
    if (!line.starts_with("Replay:")) {
      while (line.size() > kColumns) {
        const std::size_t cut = line.rfind(' ', kColumns);
        if (cut == std::string::npos || cut <= 2) break;  // one word longer than a line
        out += line.substr(0, cut) + "\n";
        line = "  " + line.substr(cut + 1);
      }
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace

void ResetRunSummary() { g_run = RunRecord{}; }

void NoteRunStart() {
  RunRecord fresh;
  fresh.started_random = Game.RandomMode;
  fresh.program = std::move(g_run.program);
  fresh.args = std::move(g_run.args);
  g_run = std::move(fresh);
}

void NoteCommand(std::string program, std::vector<std::string> args) {
  g_run.program = std::move(program);
  g_run.args = std::move(args);
}

void NoteStartLine(std::string line) { g_run.start_line = std::move(line); }
const std::string& StartLine() { return g_run.start_line; }

void NoteTalliesReset() {
  g_run.games_before_reset = static_cast<std::int64_t>(
      static_cast<std::uint64_t>(g_run.games_before_reset) +
      static_cast<std::uint64_t>(Game.GamesPlayed));
}

void NotePicksChanged(std::string_view key) {
  if (!g_run.first_change.empty()) return;
  g_run.first_change = std::string(key);
  g_run.changed_at = g_run.games_before_reset + Game.GamesPlayed;
}

bool RunPlayedWeeks() { return g_run.games_before_reset != 0 || Game.GamesPlayed != 0; }

std::string RunSummary(bool jackpot, std::optional<std::uint64_t> seed) {
  std::string out;
  if (g_run.games_before_reset == 0) {
    out = "KELBO played " + Plural(Game.Years, "year") + " and " + Plural(Game.Weeks, "week") +
          ": " + Plural(Game.GamesPlayed, "game") + ".\n";
  } else {
    // F5 and F9 start the tallies again: the first line is the whole run's,
    // the figures after the next one those since the last reset.
    const auto games = static_cast<std::int64_t>(static_cast<std::uint64_t>(g_run.games_before_reset) +
                                                 static_cast<std::uint64_t>(Game.GamesPlayed));
    out = "KELBO played " + Plural(games / 52, "year") + " and " + Plural(games % 52, "week") +
          ": " + Plural(games, "game") + ".\n";
    out += "Since the last reset, after " + Plural(g_run.games_before_reset, "week") +
           " of the run: " + Plural(Game.GamesPlayed, "game") + ".\n";
  }
  const auto net = static_cast<std::int64_t>(static_cast<std::uint64_t>(Game.BucksWon) -
                                             static_cast<std::uint64_t>(Game.BucksSpent));
  out += "Spent " + DollarText(Game.BucksSpent).str() + ", won " + DollarText(Game.BucksWon).str() +
         ", net " + DollarText(net).str();
  // The return on a line of its own: with large runs the money line alone
  // comes near the width of a terminal.
  if (Game.BucksSpent > 0)
    out += ".\nEach dollar brought back $" +
           RatioText(static_cast<std::uint64_t>(Game.BucksWon),
                     static_cast<std::uint64_t>(Game.BucksSpent))
               .str();
  out += ".\n";
  out += "Matches: three " + Grouped(Game.ThreeMatches) + ", four " + Grouped(Game.FourMatches) +
         ", five " + Grouped(Game.FiveMatches) + ", six " + Grouped(Game.SixMatches) + ".\n";
  if (jackpot) {
    if (const int s = WinningSet(Game); s != 0) {
      out += "Jackpot: set " + std::to_string(s) + " won with";
      for (int j = 1; j <= 6; ++j) {
        std::string n = Game.PickSets[static_cast<std::size_t>(s)].Numbers[static_cast<std::size_t>(j)].str();
        if (!n.empty() && n[0] == ' ') n.erase(0, 1);
        out += " " + n;
      }
      out += ".\n";
    }
    out += LuckLine();
  }
  if (seed) {
    out += "Replay: KELBO_SEED=" + std::to_string(*seed) + " ";
    if (g_run.program.empty()) {
      out += g_run.started_random ? "kelbo r" : "kelbo i";
    } else {
      out += ShellWord(g_run.program);
      for (const std::string& a : g_run.args) out += " " + ShellWord(a);
    }
    if (!g_run.started_random) out += " (typing the same sets)";
    out += "\n";
  }
  if (!g_run.first_change.empty())
    out += "The picks changed (" + g_run.first_change + ") after " +
           Plural(g_run.changed_at, "week") + ": a replay is the same run only up to there.\n";
  return FitToTerminal(out);
}

}  // namespace kelbo
