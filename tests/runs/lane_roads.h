// The roads a batch's lanes are held to in the tests: the plain lane steps
// of two widths, and every way of lanes this processor runs (the narrower
// ones among them).
#pragma once

#include <string>
#include <vector>

#include "game/weeks.h"

namespace kelbo {

struct Road {
  std::string name;
  const WeekWay* way;  // null: the plain steps of plain_lanes lanes
  unsigned plain_lanes;
};

inline std::vector<Road> Roads() {
  std::vector<Road> roads = {{"3 plain lanes", nullptr, 3}, {"8 plain lanes", nullptr, 8}};
  for (const WeekWay* way : WeekWaysHere())
    if (way->lanes > 1) roads.push_back({way->name, way, 0});
  return roads;
}

}  // namespace kelbo
