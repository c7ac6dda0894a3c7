// A game's rules in one canonical text and its fingerprint, so that a CSV
// says which rules its runs were played under: a game file's comments,
// spacing or order of keys and prize rows change neither, any rule does.
#pragma once

#include <string>

#include "game/lottery.h"

namespace kelbo {

// The rules that decide what a run plays and wins, one fixed order: the
// currency and its units, the price, the draws a week, the drums, and the
// prize rows that pay, by outcome. The name, the tickets held by default and
// where estimates come from are not rules: a CSV states its tickets apart.
std::string CanonicalRules(const Lottery& game);
// The first 128 bits of the SHA-256 of CanonicalRules, in 32 hex digits.
std::string RulesFingerprint(const Lottery& game);
// The rules of the default game, whatever the game is called.
bool HasDefaultRules(const Lottery& game);

// SHA-256 of `bytes`, in 64 hex digits.
std::string Sha256Hex(const std::string& bytes);

}  // namespace kelbo
