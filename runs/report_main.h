// `kelbo report FILE...`: the CSVs of one batch, split any way, joined into
// the report `kelbo runs` prints of the whole batch. It needs no terminal.
#pragma once

#include <string>
#include <vector>

namespace kelbo {

// args as after the program's name, "report" first. Returns the exit code:
// 0, 2 for a bad command line or files that are not one whole batch (nothing
// written then), 1 when the report or the picture cannot be written.
int ReportMain(const std::vector<std::string>& args);

// "Joined from 3 files: a.csv, b.csv, c.csv.\n", the names cut to fit 80
// columns; the line that stands where `kelbo runs` prints its time.
std::string JoinedLine(const std::vector<std::string>& names);

}  // namespace kelbo
