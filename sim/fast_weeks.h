// The fast weeks: at the fastest speed, after a pass with no key to answer,
// the weeks up to the next pass play their rules alone for about a
// millisecond, and only the last one's displays are written.
//
// What keeps them correct, all of it here and checked by
// tests/sim/fast_weeks_test.cpp against passes that write every display:
// - they run only when a pass would have nothing to answer (running, the
//   fastest speed, no key read, none during the delay);
// - they play the one week function, PlayWeek, on the source's generator
//   (or through Next64 on a scripted source), so the drawings are the same;
// - they end with the last week's displays written in pass order, so every
//   cell of the screen model is what a pass per week would have left;
// - the terminal is looked at only by the pass that follows;
// - a jackpot ends them at its week: the week before it gets its time line
//   (it would have been a pass of its own), and the jackpot's week goes on
//   to the jackpot end as in a pass.
#pragma once

namespace kelbo {

// Whether the next weeks may run fast: running at the fastest speed with no
// key to answer.
bool FastWeeksDue();
// The fast weeks up to the next pass.
void RunFastWeeks();
// For tests: the fast weeks write every display after every week they play.
void SetFastWeeksShowEveryWeek(bool every_week);

}  // namespace kelbo
