// Limits for a forked child that stand in for a machine out of resources.
#pragma once

namespace kelbo::testing {

// Leaves the calling process room for no further thread or process: any it
// starts fails with EAGAIN (RLIMIT_NPROC of 1). Root is exempt from that
// limit, so a process run as root first takes a user id of its own. Meant
// for a forked child, before its exec or its test body; false on failure.
bool LimitToOneThread();

}  // namespace kelbo::testing
