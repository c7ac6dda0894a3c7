// The toolkit's platform, its start-up and reset, and its settings from the environment.
#include "toolkit/toolkit.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "toolkit/field.h"
#include "toolkit/frame_cap.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"

namespace kelbo {

namespace {
Platform g_platform;
}  // namespace

Platform& CurrentPlatform() { return g_platform; }

void Terminal::Leave(std::string_view farewell) {
  // The terminal is shut down before the farewell is written, so the text goes to plain standard
  // output afterwards.
  Shutdown();
  if (farewell.empty()) return;
  std::fwrite(farewell.data(), 1, farewell.size(), stdout);
  std::fflush(stdout);
}

void ResetToolkit() {
  g_platform = Platform{};
  ResetScreen();
  ResetInput();
  ResetFieldState();
  ResetFrameCap();
}

unsigned SettingFromText(const char* text, unsigned fallback, unsigned most) {
  if (text == nullptr || *text == '\0') return fallback;
  unsigned n = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return fallback;
    // Capping at each digit keeps n from growing with the text: "250" with most 100 goes 2, 25,
    // 100. Later characters are still checked, so "250x" gives fallback, which is itself not
    // capped.
    n = std::min(n * 10 + static_cast<unsigned>(*p - '0'), most);
  }
  return n;
}

void InitToolkit(const Platform& platform) {
  // The reset empties the platform, so it must run before the new one is stored.
  ResetToolkit();
  g_platform = platform;
}

}  // namespace kelbo
