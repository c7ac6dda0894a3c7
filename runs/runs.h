// `kelbo runs N ...`: the batch mode from the command line to the report. It
// needs no terminal and opens neither the terminal nor the speaker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelbo {

// args as after the program's name, "runs" first. Returns the exit code: 0,
// 2 for a bad command line, 1 when the batch cannot start or the CSV or the
// report cannot be written, 128 plus the signal after SIGINT, SIGTERM or
// SIGHUP, 141 once a pipe closed. --help: the usage on standard output, 0.
// after_batch, when given, is called once every run has ended, before the
// CSV's last rows, the report and the picture are written: where a test
// delivers a stop that comes after the last run.
int RunsMain(const std::vector<std::string>& args, const std::function<void()>& after_batch = {});

// The progress line on standard error: a bar, the runs done, the speed and
// the time left (negative: not known yet); fits 79 columns.
std::string ProgressLine(std::uint64_t done, std::uint64_t runs, double weeks_per_second,
                         double seconds_left, bool utf8, const std::string& unit = "weeks");
// What puts `line` on the terminal over a progress line of `shown` columns:
// a carriage return, the line, and blanks over what it leaves of the old one.
std::string OverwriteLine(const std::string& line, std::size_t shown);

}  // namespace kelbo
