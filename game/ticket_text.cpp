/*
 * Turns a typed ticket into the bit masks of a GameTicket and such masks back into text, bit n of
 * a mask standing for number n. ParseTicket splits the text at the +, has ReadPart read each side
 * against its drum's range, then checks how many numbers came out. The first problem found ends
 * the reading, so a result carries either a ticket or one message.
 */
#include "game/ticket_text.h"

namespace kelbo {

namespace {

bool Apart(char c) { return c == ' ' || c == '\t' || c == ','; }

// The numbers of one drum's part, checked against 1..top, as the bits of a
// mask: "" once read.
template <class Mask>
std::string ReadPart(std::string_view text, unsigned top, std::string_view drum, Mask* out, std::size_t* count) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (Apart(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !Apart(text[end])) ++end;
    const std::string_view word = text.substr(i, end - i);
    i = end;
    // No drum holds a number of more than a few digits.
    const std::optional<std::uint64_t> n = WholeNumber(word, 9);
    // Tested apart from n, so that a word of digits too long to read is told as off the drum,
    // quoted as typed, and not as no number.
    const bool digits = word.find_first_not_of("0123456789") == std::string_view::npos;
    if (!digits) return QuotedText(word, 20) + " is not a number";
    if (!n || *n < 1 || *n > top)
      return (n ? std::to_string(*n) : QuotedText(word, 20)) + " is not on the " + std::string(drum) + " drum, 1 to " +
             std::to_string(top);
    // The range check has to come first: a shift past the mask's width is undefined.
    const Mask bit = Mask{1} << *n;
    if ((*out & bit) != 0) return std::to_string(*n) + " is there twice";
    *out |= bit;
    ++*count;
  }
  return {};
}

// A where that isn't empty ends in a blank, since the verb follows it directly: "1 bonus number
// after + is needed (from 1 to 26), not 0".
std::string Needed(unsigned wanted, std::string_view what, std::string_view where, unsigned top, std::size_t got) {
  return std::to_string(wanted) + " " + std::string(what) + (wanted == 1 ? "" : "s") + " " + std::string(where) +
         (wanted == 1 ? "is" : "are") + " needed (from 1 to " + std::to_string(top) + "), not " + std::to_string(got);
}

}  // namespace

TicketRead ParseTicket(const Lottery& game, std::string_view text) {
  const Drums& d = game.drums;
  const std::size_t plus = text.find('+');
  TicketRead out;
  if (plus != std::string_view::npos) {
    if (d.bonus == BonusKind::kNone) {
      out.problem = "no + part: " + game.name + " has no bonus drum";
      return out;
    }
    if (d.bonus == BonusKind::kFromMain) {
      out.problem = "no + part: " + game.name + "'s bonus ball is drawn from the main drum";
      return out;
    }
    if (text.find('+', plus + 1) != std::string_view::npos) {
      out.problem = "one + only, before the bonus numbers";
      return out;
    }
  }
  // Drums past the masks' bits are no game (kMaxMainNumbers, kMaxBonusNumbers).
  static_assert(kMaxMainNumbers < 128 && kMaxBonusNumbers < 32);
  GameTicket t;
  std::size_t mains = 0, bonuses = 0;
  // Without a +, plus is npos and substr takes the whole text.
  std::string problem = ReadPart(text.substr(0, plus), d.main_numbers, "main", &t.main, &mains);
  if (problem.empty() && mains != d.main_drawn) problem = Needed(d.main_drawn, "main number", "", d.main_numbers, mains);
  if (problem.empty() && d.bonus == BonusKind::kDrum) {
    if (plus != std::string_view::npos)
      problem = ReadPart(text.substr(plus + 1), d.bonus_numbers, "bonus", &t.bonus, &bonuses);
    // A missing + leaves bonuses at 0, so it is reported here as a wrong count.
    if (problem.empty() && bonuses != d.bonus_drawn)
      problem = Needed(d.bonus_drawn, "bonus number", "after + ", d.bonus_numbers, bonuses);
  }
  if (!problem.empty()) {
    out.problem = std::move(problem);
    return out;
  }
  out.ticket = std::move(t);
  return out;
}

std::string TicketText(const GameTicket& ticket) {
  std::string out;
  for (unsigned n = 1; n < 128; ++n)
    if ((ticket.main >> n) & 1) out += (out.empty() ? "" : " ") + std::to_string(n);
  // No + without bonus numbers, since ParseTicket refuses one where the game has no bonus drum.
  if (ticket.bonus != 0) out += " +";
  for (unsigned n = 1; n < 32; ++n)
    if ((ticket.bonus >> n) & 1) out += " " + std::to_string(n);
  return out;
}

}  // namespace kelbo
