/*
 * Turns generator words into a drawing for a game described by its Drums, and makes the tickets
 * that play it. RadicesOf fixes the order of the indices, CutHalf cuts them from half words, and
 * DrawFrom places them on bit masks in that same order, so the two must change together. Tickets
 * take their numbers through Below instead, from the same generator, so making them moves the
 * words that later draws see.
 */
#include "game/any_drawing.h"

#include <algorithm>

namespace kelbo {

namespace {

// The i-th (from 0) set bit of m, which has more than i.
unsigned SelectBit(MainMask m, unsigned i) {
  // With bits 3 and 70 set and i = 1, the low half holds one bit, so i becomes 0 in the high half
  // and the result is 64 + 6 = 70.
  const auto low = static_cast<std::uint64_t>(m);
  const auto c = static_cast<unsigned>(std::popcount(low));
  std::uint64_t w = low;
  unsigned base = 0;
  if (i >= c) {
    w = static_cast<std::uint64_t>(m >> 64);
    i -= c;
    base = 64;
  }
  for (; i > 0; --i) w &= w - 1;
  return base + static_cast<unsigned>(std::countr_zero(w));
}

template <typename Gen>
GameDrawing DrawFrom(const Drums& d, Gen& gen) {
  const DrawRadices r = RadicesOf(d);
  std::array<std::uint32_t, kMaxMainDrawn + kMaxBonusDrawn> index{};
  const unsigned groups = r.Groups();
  // One word serves two groups: seven radices make three groups, so the second word fills index[6]
  // from its low half and its high half is ignored.
  for (unsigned g = 0; g < groups; g += 2) {
    const unsigned low_from = 3 * g, low_to = std::min(r.count, low_from + 3);
    const unsigned high_from = low_to, high_to = std::min(r.count, high_from + 3);
    for (;;) {
      const std::uint64_t word = gen.Next64();
      const std::span<const std::uint32_t> radix(r.radix);
      const std::span<std::uint32_t> out(index);
      const bool low = CutHalf(word & 0xFFFFFFFFu, 32, radix.subspan(low_from, low_to - low_from),
                               out.subspan(low_from, low_to - low_from));
      const bool high = high_from == high_to || CutHalf(word >> 32, 32, radix.subspan(high_from, high_to - high_from),
                                                        out.subspan(high_from, high_to - high_from));
      // A refused word has already written its indices; the next word overwrites the same slots,
      // and earlier groups stay.
      if (low & high) break;
    }
  }
  GameDrawing w;
  MainMask left = ((MainMask{1} << (d.main_numbers + 1)) - 1) & ~MainMask{1};
  unsigned at = 0;
  for (; at < d.main_drawn; ++at) {
    const unsigned b = SelectBit(left, index[at]);
    left ^= MainMask{1} << b;
  }
  w.main = ((MainMask{1} << (d.main_numbers + 1)) - 1) & ~MainMask{1} & ~left;
  if (d.bonus == BonusKind::kFromMain) {
    // The ball comes from what the main numbers left, so it can't repeat one of them.
    w.ball = static_cast<std::uint8_t>(SelectBit(left, index[at]));
  } else if (d.bonus == BonusKind::kDrum) {
    MainMask bonus_left = ((MainMask{1} << (d.bonus_numbers + 1)) - 1) & ~MainMask{1};
    for (unsigned j = 0; j < d.bonus_drawn; ++j, ++at) {
      const unsigned b = SelectBit(bonus_left, index[at]);
      bonus_left ^= MainMask{1} << b;
      w.bonus |= BonusMask{1} << b;
    }
  }
  return w;
}

}  // namespace

DrawRadices RadicesOf(const Drums& d) {
  DrawRadices r;
  for (unsigned i = 0; i < d.main_drawn; ++i) r.radix[r.count++] = d.main_numbers - i;
  if (d.bonus == BonusKind::kDrum)
    for (unsigned i = 0; i < d.bonus_drawn; ++i) r.radix[r.count++] = d.bonus_numbers - i;
  if (d.bonus == BonusKind::kFromMain) r.radix[r.count++] = d.main_numbers - d.main_drawn;
  return r;
}

bool CutHalf(std::uint64_t x, unsigned bits, std::span<const std::uint32_t> radices, std::span<std::uint32_t> out) {
  const std::uint64_t span = std::uint64_t{1} << bits;
  std::uint64_t product = 1;
  std::uint64_t rest = x;
  for (std::size_t i = 0; i < radices.size(); ++i) {
    product *= radices[i];
    rest *= radices[i];
    out[i] = static_cast<std::uint32_t>(rest >> bits);
    rest &= span - 1;
  }
  // rest is now x * product mod 2^bits. With bits = 4 and radices 3 and 2, 16 % 6 = 4 refuses x =
  // 0, 3, 8 and 11, leaving two values for each of the six index pairs.
  return rest >= span % product;
}

GameDrawing DrawGame(const Drums& d, Xoshiro256& gen) { return DrawFrom(d, gen); }
GameDrawing DrawGame(const Drums& d, NumberSource& source) { return DrawFrom(d, source); }

GameTicket RandomTicket(const Drums& d, Xoshiro256& gen) {
  GameTicket t;
  // Ends only if the drum has at least main_drawn numbers.
  for (unsigned i = 0; i < d.main_drawn; ++i) {
    unsigned n;
    do {
      n = gen.Below(d.main_numbers) + 1;
    } while ((t.main >> n) & 1);
    t.main |= MainMask{1} << n;
  }
  if (d.bonus == BonusKind::kDrum) {
    for (unsigned i = 0; i < d.bonus_drawn; ++i) {
      unsigned n;
      do {
        n = gen.Below(d.bonus_numbers) + 1;
      } while ((t.bonus >> n) & 1);
      t.bonus |= BonusMask{1} << n;
    }
  }
  return t;
}

// Typed tickets are all kept, even beyond plan.count, and random ones may repeat a ticket already
// held.
std::vector<GameTicket> RunTicketsFrom(const Drums& d, const TicketPlan& plan, Xoshiro256& gen) {
  std::vector<GameTicket> tickets = plan.typed;
  tickets.reserve(std::max<std::size_t>(plan.count, plan.typed.size()));
  while (tickets.size() < plan.count) tickets.push_back(RandomTicket(d, gen));
  return tickets;
}

unsigned DistinctTickets(std::span<const GameTicket> tickets) {
  unsigned distinct = 0;
  // A ticket counts only at its first appearance: A, B, A gives 2.
  for (std::size_t i = 0; i < tickets.size(); ++i)
    distinct += std::find(tickets.begin(), tickets.begin() + static_cast<std::ptrdiff_t>(i), tickets[i]) ==
                tickets.begin() + static_cast<std::ptrdiff_t>(i);
  return distinct;
}

}  // namespace kelbo
