/*
 * Turns a game's rules into one fixed text and hashes that text with a SHA-256 written out here.
 * CanonicalRules builds the text, RulesFingerprint hashes it and keeps the front of the digest,
 * and HasDefaultRules compares two such texts directly, with no hash between. The functions share
 * no mutable state, so calls need no order.
 */
#include "runs/game_fingerprint.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace kelbo {

namespace {

// n must lie in 1..31: at 0 the left shift would be by 32, which is undefined for a 32-bit value.
std::uint32_t Rotr(std::uint32_t x, int n) { return x >> n | x << (32 - n); }

constexpr std::array<std::uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

}  // namespace

std::string Sha256Hex(const std::string& bytes) {
  std::array<std::uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::vector<std::uint8_t> m(bytes.begin(), bytes.end());
  // The length is taken before padding, since m grows below and the digest must cover the
  // message's own bit count.
  const std::uint64_t bits = std::uint64_t{m.size()} * 8;
  // One marker byte, then zeros up to 56 mod 64, leave 8 bytes for the length. A 3-byte message
  // takes 52 zeros and fills one block; a 56-byte one has no room left, runs on to 120 and takes
  // two.
  m.push_back(0x80);
  while (m.size() % 64 != 56) m.push_back(0);
  for (int i = 7; i >= 0; --i) m.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  for (std::size_t block = 0; block < m.size(); block += 64) {
    std::array<std::uint32_t, 64> w{};
    // Bytes enter high first, whatever the machine's byte order; w starts at zero, so four shifts
    // fill a word exactly.
    for (int t = 0; t < 16; ++t)
      for (int b = 0; b < 4; ++b) w[t] = w[t] << 8 | m[block + static_cast<std::size_t>(4 * t + b)];
    for (int t = 16; t < 64; ++t) {
      const std::uint32_t s0 = Rotr(w[t - 15], 7) ^ Rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
      const std::uint32_t s1 = Rotr(w[t - 2], 17) ^ Rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
      w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    // The rounds work on a copy, because h is added back in after them to chain this block to the
    // next.
    std::array<std::uint32_t, 8> v = h;
    for (int t = 0; t < 64; ++t) {
      const std::uint32_t s1 = Rotr(v[4], 6) ^ Rotr(v[4], 11) ^ Rotr(v[4], 25);
      const std::uint32_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
      const std::uint32_t t1 = v[7] + s1 + ch + kRound[static_cast<std::size_t>(t)] + w[static_cast<std::size_t>(t)];
      const std::uint32_t s0 = Rotr(v[0], 2) ^ Rotr(v[0], 13) ^ Rotr(v[0], 22);
      const std::uint32_t maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
      const std::uint32_t t2 = s0 + maj;
      // The braced list is evaluated in full before the assignment, so each entry reads the old v.
      v = {t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
    }
    for (int i = 0; i < 8; ++i) h[static_cast<std::size_t>(i)] += v[static_cast<std::size_t>(i)];
  }
  static const char* const kHex = "0123456789abcdef";
  std::string out;
  // Starting at the top nibble keeps leading zeros: a word of 0x1f gives 0000001f.
  for (std::uint32_t word : h)
    for (int i = 28; i >= 0; i -= 4) out += kHex[(word >> i) & 0xF];
  return out;
}

// Any change to this wording or order changes the fingerprints, so those already written would no
// longer match.
std::string CanonicalRules(const Lottery& game) {
  const Drums& d = game.drums;
  std::string out = "currency=" + game.currency + "\nunits=" + std::to_string(game.units) +
                    "\nprice=" + std::to_string(game.price) + "\ndraws_per_week=" +
                    std::to_string(game.draws_per_week) + "\nmain=" + std::to_string(d.main_numbers) + "/" +
                    std::to_string(d.main_drawn) + "\nbonus=";
  switch (d.bonus) {
    case BonusKind::kNone: out += "none"; break;
    case BonusKind::kDrum:
      out += "drum " + std::to_string(d.bonus_numbers) + "/" + std::to_string(d.bonus_drawn);
      break;
    case BonusKind::kFromMain: out += "ball"; break;
  }
  out += "\n";
  // Rows that pay nothing are dropped, so listing such a row or leaving it out gives the same
  // text.
  std::vector<PrizeRow> rows;
  for (const PrizeRow& r : game.prizes)
    if (r.prize.kind != PrizeKind::kNothing) rows.push_back(r);
  // Highest outcome first, main before bonus: 5+1, 5+0, 4+1.
  std::sort(rows.begin(), rows.end(), [](const PrizeRow& a, const PrizeRow& b) {
    return a.outcome.main != b.outcome.main ? a.outcome.main > b.outcome.main : a.outcome.bonus > b.outcome.bonus;
  });
  for (const PrizeRow& r : rows) {
    out += "prize " + std::to_string(r.outcome.main) + "+" + std::to_string(r.outcome.bonus) + "=";
    switch (r.prize.kind) {
      case PrizeKind::kAmount: out += std::to_string(r.prize.amount); break;
      case PrizeKind::kFreeTicket: out += "free ticket"; break;
      case PrizeKind::kJackpot: out += "jackpot"; break;
      case PrizeKind::kNothing: break;
    }
    out += "\n";
  }
  return out;
}

std::string RulesFingerprint(const Lottery& game) { return Sha256Hex(CanonicalRules(game)).substr(0, 32); }

bool HasDefaultRules(const Lottery& game) { return CanonicalRules(game) == CanonicalRules(KelboLottery()); }

}  // namespace kelbo
