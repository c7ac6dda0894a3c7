// The main screen's fixed layout, its panel anchors and the five set boxes.
#pragma once

#include <array>
#include <cstdint>

namespace kelbo {

// The hot-key lines of row 25, in random and in typed-picks mode.
extern const char* const RandomStatusText;
extern const char* const EntryStatusText;

struct ScreenAnchor {
  std::int16_t Col = 0;
  std::int16_t Row = 0;
};

extern ScreenAnchor WeeksPanelAnchor, MatchesPanelAnchor, WonPanelAnchor, SpentPanelAnchor,
    DrawingPanelAnchor, SpeedPanelAnchor, GamesPanelAnchor;
extern ScreenAnchor SetBoxAnchor;
extern const std::array<ScreenAnchor, 6> SetBoxPositions;  // 1..5

// Set once by StartUp, to these values; a screen drawn before it uses them too.
extern std::int16_t PanelLabelFg, PanelLabelBg, PanelValueFg, PanelValueBg;
inline constexpr std::int16_t kPanelLabelFg = 9, kPanelLabelBg = 0, kPanelValueFg = 15,
                              kPanelValueBg = 0;

// Counted up (wrapping) by DrawMainScreen and by ClearPanels: the panel
// figures blank what a wider figure left only since the last of these.
extern std::uint32_t MainScreenDrawings, PanelClearings;

void DrawMainScreen();
void ShowPickSets();
void ClearPanels();
void DrawSetBox();

}  // namespace kelbo
