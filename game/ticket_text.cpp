#include "game/ticket_text.h"

#include <algorithm>

namespace kelbo {

namespace {

bool Apart(char c) { return c == ' ' || c == '\t' || c == ','; }

// The numbers of one drum's part, checked against 1..top: "" once read.
std::string ReadPart(std::string_view text, unsigned top, std::string_view drum, std::vector<unsigned>* out) {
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
    const bool digits = word.find_first_not_of("0123456789") == std::string_view::npos;
    if (!digits) return QuotedText(word, 20) + " is not a number";
    if (!n || *n < 1 || *n > top)
      return (n ? std::to_string(*n) : QuotedText(word, 20)) + " is not on the " + std::string(drum) + " drum, 1 to " +
             std::to_string(top);
    const auto v = static_cast<unsigned>(*n);
    if (std::find(out->begin(), out->end(), v) != out->end()) return std::to_string(v) + " is there twice";
    out->push_back(v);
  }
  std::sort(out->begin(), out->end());
  return {};
}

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
  TicketNumbers t;
  std::string problem = ReadPart(text.substr(0, plus), d.main_numbers, "main", &t.main);
  if (problem.empty() && t.main.size() != d.main_drawn)
    problem = Needed(d.main_drawn, "main number", "", d.main_numbers, t.main.size());
  if (problem.empty() && d.bonus == BonusKind::kDrum) {
    if (plus != std::string_view::npos) problem = ReadPart(text.substr(plus + 1), d.bonus_numbers, "bonus", &t.bonus);
    if (problem.empty() && t.bonus.size() != d.bonus_drawn)
      problem = Needed(d.bonus_drawn, "bonus number", "after + ", d.bonus_numbers, t.bonus.size());
  }
  if (!problem.empty()) {
    out.problem = std::move(problem);
    return out;
  }
  out.ticket = std::move(t);
  return out;
}

std::string TicketText(const TicketNumbers& ticket) {
  std::string out;
  for (unsigned n : ticket.main) out += (out.empty() ? "" : " ") + std::to_string(n);
  if (!ticket.bonus.empty()) out += " +";
  for (unsigned n : ticket.bonus) out += " " + std::to_string(n);
  return out;
}

}  // namespace kelbo
