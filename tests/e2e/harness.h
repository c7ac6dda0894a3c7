// The end-to-end harness in one include: the process, the pty session and the program's screens.
#pragma once

#include "tests/e2e/process.h"
#include "tests/e2e/program_screens.h"
#include "tests/e2e/pty_session.h"
