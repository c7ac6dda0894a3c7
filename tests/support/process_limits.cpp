#include "tests/support/process_limits.h"

#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

namespace kelbo::testing {

bool LimitToOneThread() {
  if (getuid() == 0) {
    constexpr uid_t kSpareId = 61'729;  // no account of this machine's
    if (setgroups(0, nullptr) != 0 || setgid(kSpareId) != 0 || setuid(kSpareId) != 0) return false;
  }
  // After the change of user: a change that finds the limit already reached
  // would make a later exec fail as well.
  const rlimit one{1, 1};
  return setrlimit(RLIMIT_NPROC, &one) == 0;
}

}  // namespace kelbo::testing
