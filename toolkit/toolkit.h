// The toolkit's lifetime: the platform it runs on, its start-up and the one reset of its modules.
#pragma once

#include "toolkit/platform.h"

namespace kelbo {

// The platform the toolkit was started with; empty after ResetToolkit.
Platform& CurrentPlatform();

// Start-up of the toolkit: ResetToolkit, then the platform stored.
void InitToolkit(const Platform& platform);

// Every toolkit module back to its start, with no platform:
//   screen.cpp   the model, the ten slots, what is held back for it, the
//                frame last asked for and the start-up cursor shape
//                (ResetScreen)
//   keys.cpp     the input bytes, key queue, mouse state and Esc window, from
//                ESCDELAY (ResetInput)
//   field.cpp    the field-input settings and LastExitKey (ResetFieldState)
//   frame_cap.cpp  the frames a second and the last frame
//                out (ResetFrameCap)
//   toolkit.cpp  the platform
// The key table (key_table.cpp) is not run state: the terminal adds its own
// key strings when it opens, and UseTerminalKeys(nullptr) takes them out.
void ResetToolkit();

// A setting from the environment: the variable's text as a decimal number,
// capped at most; unset, empty or anything but digits gives fallback.
unsigned SettingFromText(const char* text, unsigned fallback, unsigned most);

}  // namespace kelbo
