// The figures written into the main screen's panels after every week.
#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/text.h"

namespace kelbo {

// The value (after a "$" when dollar) behind the pad less its first L - 1
// characters, for a text of L = 1..11 characters; a longer text comes back whole.
Text RightAlign(std::string_view value, std::string_view pad, bool dollar);
void ShowDrawing();
void ShowMatchCounts();
void ShowWeeksYears();
void ShowBucksWon();
void ShowBucksSpent();
void ShowGamesPlayed();
void ShowSpeedLabel();
void ShowPausedLabel();
void ShowJackpot();
// The label is a literal (the display keeps it until the screen is read).
// Reads the time of day again only once the monotonic clock has passed the
// second it last read (or has gone back, or the platform's clock changed).
void ShowTimeLine(std::string_view label, std::uint8_t col);

// The displays above keep their values and have them written only when the
// screen is read or written over (see HoldScreenWrites). Not deferred, each
// writes at once: the same cells at every read, for comparing the two.
void SetPanelsDeferred(bool deferred);
bool PanelsDeferred();
// Whether ShowTimeLine(label, col), made now, would only keep what it holds:
// that line is held, and its HH:MM is the time of day on the coarse reading.
bool TimeLineIdle(std::string_view label, std::uint8_t col);
// Whether every figure of Game now has the width of the one its display
// holds, so that showing it would only keep it.
bool FiguresKeepHeldWidths();
// How many weeks without a match can go by with FiguresKeepHeldWidths true:
// games up by one a week, money spent by five, years by one every 52 weeks.
std::uint64_t WeeksWithinHeldWidths();
// Forgets every held value, what the displays remember between writes and
// the time line's reading; the displays are deferred again.
void ResetPanels();

}  // namespace kelbo
