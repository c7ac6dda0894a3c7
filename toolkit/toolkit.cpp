#include "toolkit/toolkit.h"

#include "toolkit/field.h"
#include "toolkit/frame_cap.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"

namespace kelbo {

namespace {
Platform g_platform;
}  // namespace

Platform& CurrentPlatform() { return g_platform; }

void ResetToolkit() {
  g_platform = Platform{};
  ResetScreen();
  ResetInput();
  ResetFieldState();
  ResetFrameCap();
}

void InitToolkit(const Platform& platform) {
  ResetToolkit();
  g_platform = platform;
}

}  // namespace kelbo
