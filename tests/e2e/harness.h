// The end-to-end harness, in one include: the program's process
// (process.h), the pty session with its emulator (pty_session.h) and the
// readers of the program's own screens (program_screens.h).
#pragma once

#include "tests/e2e/process.h"
#include "tests/e2e/program_screens.h"
#include "tests/e2e/pty_session.h"
