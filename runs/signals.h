// The signals of the batch mode: Ctrl-C (SIGINT), SIGTERM and SIGHUP ask the
// batch to stop and report what was played; a closed pipe shows as a write
// that fails with EPIPE instead of ending the process.
#pragma once

namespace kelbo {

// Installs the handlers, without SA_RESTART, so that a blocked write or
// open returns EINTR. A second signal of the same kind ends the program at
// once, as if there were none, after removing the temporary output files.
void CatchBatchSignals();
// The signal that asked for the stop, or 0.
int BatchStopSignal();
// Forgets a caught signal (for tests).
void ClearBatchStopSignal();

}  // namespace kelbo
