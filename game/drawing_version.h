#pragma once

namespace kelbo {

// The version of the drawing a seed gives; 1 was the draw-again drawing before this one.
inline constexpr unsigned kDrawingVersion = 2;

}  // namespace kelbo
