#pragma once

namespace kelbo {

// The version of the drawing a seed gives.
inline constexpr unsigned kDrawingVersion = 1;

}  // namespace kelbo
