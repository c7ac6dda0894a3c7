// The one record of the simulation and the rules of one week.
// Arrays are indexed from 1 (numbers 1..49, sets 1..5, entries 1..6); index 0 is unused.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "toolkit/platform.h"
#include "toolkit/text.h"

namespace kelbo {

// The two-character text of a number 1..49: a blank in front of 1..9.
Text NumberText(int n);

struct PickSet {
  std::array<Text, 7> Numbers;  // 1..6
  Text SetText;
  bool SetEmpty = true;
};

// This week's drawing as flags and texts, and the pick marks that every
// drawing clears.
struct DrawingMarks {
  std::array<std::uint8_t, 50> DrawnFlags{};
  std::array<std::uint8_t, 50> PickFlags{};
  std::array<Text, 7> DrawnNumbers;  // 1..6
  Text DrawnText;
};

// The bits 1..49 of the numbers of a drawing, as DrawWeek keeps them.
using NumberMask = std::uint64_t;

class GameState {
 public:
  // The drawing's flags and texts, spelled out first if need be: DrawWeek
  // keeps only the mask of its numbers, tens of millions of times a second,
  // and the texts are made from it when something looks.
  DrawingMarks& Drawing() {
    if (unspelled_ != 0) SpellOutDrawing();
    return drawing_;
  }
  // The numbers of the last DrawWeek while its texts are not spelled out;
  // 0 once anything has looked at Drawing() since.
  NumberMask UnspelledDrawing() const { return unspelled_; }

  // Counts since start-up; 64-bit so the graph never shows a wrapped count.
  std::array<std::uint64_t, 50> DrawCounts{};
  std::array<PickSet, 6> PickSets;  // 1..5

  // Tallies and money. 64-bit: a run whose sets cannot win goes on for ever.
  std::int64_t ThreeMatches = 0;
  std::int64_t FourMatches = 0;
  std::int64_t FiveMatches = 0;
  std::int16_t SixMatches = 0;
  std::int64_t GamesPlayed = 0;
  std::int16_t Weeks = 0;
  std::int64_t Years = 0;
  std::int64_t BucksSpent = 0;
  std::int64_t BucksWon = 0;
  std::int64_t WonAtReselect = 0;

  // Run control.
  bool Running = false;
  std::int16_t SpeedDelay = 0;
  bool SpeedRising = false;
  bool SpeedFalling = true;
  bool KeyDuringDelay = false;
  std::uint8_t LastKey = 0;
  std::bitset<256> DelayBreakKeys;
  bool RandomMode = false;
  bool MusicOn = true;
  Text StatusLine;
  std::int16_t CurrentSet = 1;

  // Scoring's view of the five sets, beside the texts it is made from: for
  // every number n, byte s - 1 of PickCounts[n] holds how many entries of set
  // s are NumberText(n). BuildSetText and ClearPickSets keep it; after any
  // other write to Numbers, CountPickSets.
  std::array<std::uint64_t, 50> PickCounts{};

 private:
  friend void DrawWeek();
  friend std::uint64_t PlayWeeks(std::uint64_t n);
  void SpellOutDrawing();
  DrawingMarks drawing_;
  NumberMask unspelled_ = 0;
};

extern GameState Game;

// Where drawings and random picks come from; set by StartUp's platform.
void SetRandomSource(RandomSource* source);
RandomSource* GetRandomSource();

// The game layer's one reset: a fresh Game, no random source, and scoring's
// view of the drawing forgotten.
void ResetGameState();

void ClearDrawFlags();
void ClearPickSets();
void ClearDrawCounts();
void ResetTallies();
void DrawOneNumber();
void DrawSixNumbers();
void BuildDrawnText();
// DrawSixNumbers, then BuildDrawnText; the flags and texts wait in Game's
// Drawing() until something looks.
void DrawWeek();
// The DrawnText that BuildDrawnText makes of these numbers.
Text DrawnTextOf(NumberMask numbers);
void PickOneNumber();
void PickSixNumbers();
void BuildSetText(std::int16_t set);
// Reads the five sets' Numbers again for ScoreWeek.
void CountPickSets();
void RandomPickSets();
void ScoreWeek();
void CountWeek();
void ComputeBucksWon();
void ChargeWeek();
// The rules of up to n weeks, each DrawWeek, ScoreWeek, CountWeek,
// ComputeBucksWon and ChargeWeek in turn, ending after the first week that
// changes a tally. Returns the weeks played.
std::uint64_t PlayWeeks(std::uint64_t n);

}  // namespace kelbo
