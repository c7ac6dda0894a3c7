/*
 * Turns a game file's TOML text into a Lottery, or into one line that names the place and the
 * fault. FindGame tries the built-in games and then hands a path to ReadGameFile, which loads the
 * bytes for ParseGameFile to parse and pass to Reader. Reader fills the Lottery key by key and
 * notes the line each value came from, so that a fault CheckLottery finds in the finished game can
 * still be reported at a line. The first problem ends the reading, and the partly filled game is
 * then dropped. The smallest unit has to be read before any amount, because amounts are stored as
 * counts of it.
 */
#include "gamefile/game_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include <toml++/toml.h>

#include "toolkit/core/number_text.h"

namespace kelbo {

namespace {

// A game is a few lines; anything this long is not one.
constexpr std::size_t kLongestFile = 1 << 20;

// A fault still without its file name: the methods of Reader hand it up unchanged, and
// ParseGameFile adds the name through Fail. In the optionals below, an empty one means success.
struct Problem {
  std::uint32_t line;
  std::string what;
};

std::uint32_t LineOf(const toml::node& n) { return std::max<std::uint32_t>(n.source().begin.line, 1); }

// Writes into the caller's Lottery as it goes, so after a Problem that game is half filled and
// must not be used. Prize rows and their lines are appended, never cleared: one Reader serves one
// call of Read.
class Reader {
 public:
  explicit Reader(Lottery* game) : game_(game) {}

  // Unknown keys are refused first, so a misspelt optional key such as "ticket" is reported
  // instead of being passed over. CheckLottery comes last because it judges the whole game, and
  // the lines it needs are all noted by then.
  std::optional<Problem> Read(const toml::table& top) {
    if (auto p = Keys(top, {"name", "currency", "smallest_unit", "price", "draws_per_week", "tickets", "estimates",
                            "main", "bonus", "prize"}))
      return p;
    if (auto p = Text(top, "name", &game_->name, &lines_.name)) return p;
    if (auto p = Text(top, "currency", &game_->currency, &lines_.currency)) return p;
    // Must stay ahead of Money and Prizes: Amount multiplies by game_->units, which is set here.
    if (auto p = Unit(top)) return p;
    if (auto p = Money(top, "price", &game_->price, &lines_.price)) return p;
    if (auto p = Whole(top, "draws_per_week", 1, 1000, &game_->draws_per_week, &lines_.draws)) return p;
    if (top.contains("tickets")) {
      // Whole writes an unsigned, so the value goes through a local. Without the key, the Lottery
      // keeps its own default.
      unsigned tickets = 0;
      if (auto p = Whole(top, "tickets", 1, 1u << 31, &tickets, &lines_.tickets)) return p;
      game_->tickets = tickets;
    }
    if (top.contains("estimates")) {
      // No line is kept for the estimates, since LineOfFault has no part that would ask for it.
      if (auto p = Text(top, "estimates", &game_->estimates, nullptr)) return p;
    }
    if (auto p = MainDrum(top)) return p;
    if (auto p = Bonus(top)) return p;
    if (auto p = Prizes(top)) return p;
    if (const std::optional<LotteryFault> f = CheckLottery(*game_)) return Problem{LineOfFault(*f), f->what};
    return std::nullopt;
  }

 private:
  // Where each value stood, for faults found after the reading. All start at 1, so a part the file
  // leaves out still gives a usable line.
  struct Lines {
    std::uint32_t name = 1, currency = 1, units = 1, price = 1, draws = 1, tickets = 1, main_numbers = 1, main_drawn = 1,
                  bonus_numbers = 1, bonus_drawn = 1,
                  prizes = 1;
    // One entry for each prize row, in step with game_->prizes, so that one index serves both.
    std::vector<std::uint32_t> prize;
  };

  // Maps the part CheckLottery blames back to the file. A prize index beyond the noted rows falls
  // back to the line of the prizes as a whole.
  std::uint32_t LineOfFault(const LotteryFault& f) const {
    using Part = LotteryFault::Part;
    switch (f.part) {
      case Part::kName: return lines_.name;
      case Part::kCurrency: return lines_.currency;
      case Part::kUnits: return lines_.units;
      case Part::kPrice: return lines_.price;
      case Part::kDraws: return lines_.draws;
      case Part::kTickets: return lines_.tickets;
      case Part::kMainNumbers: return lines_.main_numbers;
      case Part::kMainDrawn: return lines_.main_drawn;
      case Part::kBonusNumbers: return lines_.bonus_numbers;
      case Part::kBonusDrawn: return lines_.bonus_drawn;
      case Part::kPrize: return f.prize < lines_.prize.size() ? lines_.prize[f.prize] : lines_.prizes;
      case Part::kPrizes: return lines_.prizes;
    }
    return 1;
  }

  // Every key of `t` one of `known`.
  static std::optional<Problem> Keys(const toml::table& t, std::initializer_list<std::string_view> known) {
    // A toml++ table iterates in key order, not file order: of two unknown keys, the one that
    // sorts first is reported, even if it stands lower in the file.
    for (auto&& [key, node] : t) {
      bool found = false;
      for (std::string_view k : known) found = found || key.str() == k;
      if (!found) return Problem{LineOf(node), "unknown key " + std::string(key.str())};
    }
    return std::nullopt;
  }

  static std::uint32_t TableLine(const toml::table& t) { return LineOf(t); }

  // An absent key has no line of its own, so the line of the table that should hold it is given.
  // `where` is a tail for the message and brings its own leading space.
  static std::optional<Problem> Missing(const toml::table& t, std::string_view key, std::string_view where) {
    return Problem{TableLine(t), std::string(key) + " is missing" + std::string(where)};
  }

  static std::optional<Problem> Text(const toml::table& t, std::string_view key, std::string* out,
                                     std::uint32_t* line) {
    const toml::node* n = t.get(key);
    if (n == nullptr) return Missing(t, key, "");
    // Noted before the type is checked; a null `line` means the caller keeps none.
    if (line != nullptr) *line = LineOf(*n);
    const auto* s = n->as_string();
    if (s == nullptr) return Problem{LineOf(*n), std::string(key) + " must be a text in quotes"};
    *out = s->get();
    return std::nullopt;
  }

  // Both bounds are allowed values. The comparison is done in 64 bits before the cast, so -1 or
  // 4294967297 is refused rather than wrapped into range. A float such as 5.0 is not an integer
  // node and is refused too.
  static std::optional<Problem> Whole(const toml::table& t, std::string_view key, unsigned lo, unsigned hi,
                                      unsigned* out, std::uint32_t* line, std::string_view where = "") {
    const toml::node* n = t.get(key);
    if (n == nullptr) return Missing(t, key, where);
    if (line != nullptr) *line = LineOf(*n);
    const auto* v = n->as_integer();
    if (v == nullptr || v->get() < static_cast<std::int64_t>(lo) || v->get() > static_cast<std::int64_t>(hi))
      return Problem{LineOf(*n), std::string(key) + " must be a whole number from " + std::to_string(lo) +
                                     " to " + std::to_string(hi)};
    *out = static_cast<unsigned>(v->get());
    return std::nullopt;
  }

  // An amount of the currency: a whole number, a number with no more
  // decimals than the smallest unit, or the same as a text ("2.50").
  std::optional<Problem> Amount(const toml::node& n, std::string_view key, std::int64_t* out) const {
    const std::string bad = std::string(key) + " must be an amount from 0 to 10^15 with at most the decimals of the smallest unit";
    // Whole amounts are scaled to smallest units: with units at 100, a price of 2 is stored as
    // 200. The limit is tested before multiplying; at the 10^15 the message names and 1000 units,
    // the product is 10^18, which still fits 64 bits.
    if (const auto* i = n.as_integer()) {
      if (i->get() < 0) return Problem{LineOf(n), std::string(key) + " must not be negative"};
      if (i->get() > kMaxAmount) return Problem{LineOf(n), bad};
      *out = i->get() * game_->units;
      return std::nullopt;
    }
    if (const auto* f = n.as_floating_point()) {
      const double v = f->get();
      if (v < 0) return Problem{LineOf(n), std::string(key) + " must not be negative"};
      // Written as a negated comparison so that NaN, which passes the test for negatives above, is
      // refused here along with infinity.
      if (!(v <= static_cast<double>(kMaxAmount))) return Problem{LineOf(n), bad};
      const double units = v * static_cast<double>(game_->units);
      // Decimal fractions are inexact in binary: 0.07 times 100 comes out slightly above 7, and
      // rounding brings it back to 7 before the cast.
      const double whole = std::round(units);
      if (std::fabs(units - whole) > 1e-6 * std::max(1.0, whole)) return Problem{LineOf(n), bad};
      *out = static_cast<std::int64_t>(whole);
      return std::nullopt;
    }
    if (const auto* s = n.as_string()) {
      // Caught ahead of ParseAmount so that a text such as "-2.50" gets the same message as a
      // negative number.
      if (!s->get().empty() && s->get()[0] == '-') return Problem{LineOf(n), std::string(key) + " must not be negative"};
      const std::optional<std::int64_t> v = ParseAmount(*game_, s->get());
      if (!v) return Problem{LineOf(n), bad};
      *out = *v;
      return std::nullopt;
    }
    return Problem{LineOf(n), bad};
  }

  std::optional<Problem> Money(const toml::table& t, std::string_view key, std::int64_t* out, std::uint32_t* line) {
    const toml::node* n = t.get(key);
    if (n == nullptr) return Missing(t, key, "");
    *line = LineOf(*n);
    return Amount(*n, key, out);
  }

  std::optional<Problem> Unit(const toml::table& t) {
    const toml::node* n = t.get("smallest_unit");
    if (n == nullptr) return Missing(t, "smallest_unit", " (0.01 for cents)");
    lines_.units = LineOf(*n);
    // value<double> also takes an integer node, so both 1 and 1.0 are read. Zero, negatives and
    // NaN fail the test below, before the division.
    const std::optional<double> v = n->value<double>();
    const char* bad = "smallest_unit must be 1, 0.1, 0.01 or 0.001";
    if (!v || !(*v > 0)) return Problem{lines_.units, bad};
    // The inverse is the number of units in one of the currency: 0.01 gives 100. The match allows
    // a relative slack of 1e-9, as the division need not come out exact.
    const double per = 1 / *v;
    for (std::int64_t u : {1, 10, 100, 1000})
      if (std::fabs(per - static_cast<double>(u)) < 1e-9 * static_cast<double>(u)) {
        game_->units = u;
        return std::nullopt;
      }
    return Problem{lines_.units, bad};
  }

  std::optional<Problem> MainDrum(const toml::table& top) {
    const toml::node* n = top.get("main");
    if (n == nullptr) return Missing(top, "[main]", " (numbers = N, drawn = K)");
    // Both lines start at the table itself; Whole then moves each to its own key.
    lines_.main_numbers = lines_.main_drawn = LineOf(*n);
    const toml::table* t = n->as_table();
    if (t == nullptr) return Problem{lines_.main_numbers, "main must be a table: [main] numbers = N, drawn = K"};
    if (auto p = Keys(*t, {"numbers", "drawn"})) return p;
    if (auto p = Whole(*t, "numbers", 1, 1000, &game_->drums.main_numbers, &lines_.main_numbers, " from [main]")) return p;
    if (auto p = Whole(*t, "drawn", 1, 1000, &game_->drums.main_drawn, &lines_.main_drawn, " from [main]")) return p;
    return std::nullopt;
  }

  std::optional<Problem> Bonus(const toml::table& top) {
    const toml::node* n = top.get("bonus");
    // The bonus is optional: without the table, the drums keep the kind the Lottery started with.
    if (n == nullptr) return std::nullopt;
    lines_.bonus_numbers = lines_.bonus_drawn = LineOf(*n);
    const toml::table* t = n->as_table();
    if (t == nullptr) return Problem{lines_.bonus_numbers, "bonus must be a table: [bonus] numbers = M, drawn = J, or from_main = true"};
    if (auto p = Keys(*t, {"numbers", "drawn", "from_main"})) return p;
    const toml::node* from = t->get("from_main");
    if (from != nullptr) {
      // Either drum key beside from_main is a conflict. The later line of the two is reported,
      // where the second form came in.
      const toml::node* drum = t->contains("numbers") ? t->get("numbers") : t->get("drawn");
      if (drum != nullptr)
        return Problem{std::max(LineOf(*from), LineOf(*drum)),
                       "a bonus on both forms: a drum (numbers, drawn) and a ball from the main drum (from_main)"};
      // from_main = false is refused rather than taken as a request for a drum.
      if (from->as_boolean() == nullptr || !from->as_boolean()->get())
        return Problem{LineOf(*from), "from_main must be true (or left out, for a bonus drum)"};
      game_->drums.bonus = BonusKind::kFromMain;
      return std::nullopt;
    }
    game_->drums.bonus = BonusKind::kDrum;
    if (auto p = Whole(*t, "numbers", 1, 1000, &game_->drums.bonus_numbers, &lines_.bonus_numbers, " from [bonus]")) return p;
    if (auto p = Whole(*t, "drawn", 1, 1000, &game_->drums.bonus_drawn, &lines_.bonus_drawn, " from [bonus]")) return p;
    return std::nullopt;
  }

  std::optional<Problem> Prizes(const toml::table& top) {
    const toml::node* n = top.get("prize");
    if (n == nullptr) return Missing(top, "[[prize]]", " (each with match = \"...\" and its prize)");
    lines_.prizes = LineOf(*n);
    const toml::array* rows = n->as_array();
    // is_array_of_tables is false for an empty array as well, so `prize = []` is refused here. It
    // also guarantees that as_table below gives no null.
    if (rows == nullptr || !rows->is_array_of_tables())
      return Problem{lines_.prizes, "prize must be tables: [[prize]] match = \"5+1\", amount = 100"};
    for (const toml::node& row_node : *rows) {
      const toml::table& row = *row_node.as_table();
      const std::uint32_t line = LineOf(row);
      // Pushed before the row is read and narrowed to the line of `match` once that is known. A
      // row that fails ends the reading, so the two lists are equally long when CheckLottery runs.
      lines_.prize.push_back(line);
      if (auto p = Keys(row, {"match", "amount", "average", "free_ticket", "jackpot"})) return p;
      PrizeRow r;
      std::string match;
      std::uint32_t match_line = line;
      if (auto p = Text(row, "match", &match, &match_line)) return p;
      const std::optional<Outcome> o = ParseOutcome(match);
      if (!o)
        return Problem{match_line, "match must name an outcome such as \"5+1\", \"5+bonus\" or \"3\", not \"" + match + "\""};
      r.outcome = *o;
      lines_.prize.back() = match_line;
      int given = 0;
      // Each contains adds 0 or 1. Exactly one is required, so the branches below need no case for
      // none or for two, and `flag` cannot be null.
      for (std::string_view k : {"amount", "average", "free_ticket", "jackpot"}) given += row.contains(k);
      if (given != 1)
        return Problem{line, "a prize needs one of amount, average (an estimate), free_ticket = true or jackpot = true"};
      if (const toml::node* a = row.get("amount")) {
        r.prize.kind = PrizeKind::kAmount;
        if (auto p = Amount(*a, "amount", &r.prize.amount)) return p;
      } else if (const toml::node* avg = row.get("average")) {
        r.prize.kind = PrizeKind::kAmount;
        // An average is stored like a fixed amount; this mark alone tells the two apart.
        r.prize.estimate = true;
        if (auto p = Amount(*avg, "average", &r.prize.amount)) return p;
      } else {
        const bool free = row.contains("free_ticket");
        const toml::node* flag = row.get(free ? "free_ticket" : "jackpot");
        if (flag->as_boolean() == nullptr || !flag->as_boolean()->get())
          return Problem{LineOf(*flag), std::string(free ? "free_ticket" : "jackpot") + " must be true"};
        r.prize.kind = free ? PrizeKind::kFreeTicket : PrizeKind::kJackpot;
      }
      game_->prizes.push_back(r);
    }
    return std::nullopt;
  }

  Lottery* game_;
  Lines lines_;
};

// One line, whatever the file holds (a key's newline, say).
GameRead Fail(const std::string& file, std::uint32_t line, const std::string& what) {
  return {std::nullopt, OneLine(file + ":" + std::to_string(line) + ": " + what)};
}

}  // namespace

// A syntax error arrives as toml++'s exception and leaves in the same form as Reader's problems,
// so callers see no parse_error.
GameRead ParseGameFile(std::string_view text, const std::string& file) {
  toml::table top;
  try {
    top = toml::parse(text, file);
  } catch (const toml::parse_error& e) {
    return Fail(file, std::max<std::uint32_t>(e.source().begin.line, 1), std::string(e.description()));
  }
  Lottery game;
  Reader reader(&game);
  if (const std::optional<Problem> p = reader.Read(top)) return Fail(file, p->line, p->what);
  return {std::move(game), {}};
}

GameRead ReadGameFile(const std::string& path) {
  // The file closes itself on each return below; a unique_ptr does not call fclose on null. Binary
  // mode hands the bytes to the parser unaltered.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) return {std::nullopt, path + ": cannot open it: " + std::strerror(errno)};
  std::string text;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) {
    text.append(buffer, got);
    // Tested after each block, so an endless source such as a device is given up at most 4096
    // bytes past the limit. Exactly 1 MiB still passes.
    if (text.size() > kLongestFile) return {std::nullopt, path + ": too long for a game file (more than 1 MiB)"};
  }
  // fread returns 0 both at the end and on an error; without this test, a file cut short by a read
  // error would be parsed as if whole.
  if (std::ferror(f.get())) return {std::nullopt, path + ": cannot read it: " + std::strerror(errno)};
  return ParseGameFile(text, path);
}

GameRead FindGame(const std::string& name_or_path) {
  // Built-in names come first, so a file with the very same name is not reached by that name. The
  // result holds a copy of the built-in game.
  if (const Lottery* game = FindBuiltinLottery(name_or_path)) return {*game, {}};
  // A bare word that names no built-in game and no file is a name mistyped.
  if (name_or_path.find('/') == std::string::npos && name_or_path.find('.') == std::string::npos) {
    std::string names;
    for (const Lottery& g : BuiltinLotteries()) names += (names.empty() ? "" : ", ") + g.name;
    // Opened just to learn whether the word is a file after all; if it is, ReadGameFile opens it
    // afresh below.
    std::FILE* f = std::fopen(name_or_path.c_str(), "rb");
    if (f == nullptr) return {std::nullopt, "no game " + name_or_path + " is built in (" + names + ") and no such file"};
    std::fclose(f);
  }
  return ReadGameFile(name_or_path);
}

}  // namespace kelbo
