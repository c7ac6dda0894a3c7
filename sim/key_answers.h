// The answer to the keys of the main loop: the branches of one pass from
// the Paused label to F2, and the jackpot's end.
#pragma once

namespace kelbo {

// The key LastKey holds (or, paused, the one waited for) acted on: F1's
// speeds, F3's reselection, F5's switch, F9's reset, the odds and key help
// pages, the graph and F2's pause.
void AnswerLastKey();
// The jackpot announced, the tune twice, the end time, a key, the way out.
void JackpotEnd();

}  // namespace kelbo
