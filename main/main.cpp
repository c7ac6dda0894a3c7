// The program on the real machine: checks that it runs in a terminal, opens
// the system platform and hands over to RunProgram.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "screens/key_help.h"
#include "game/weeks.h"
#include "sim/command_line.h"
#include "sim/program.h"
#include "runs/odds_main.h"
#include "runs/options.h"
#include "runs/report_main.h"
#include "runs/runs.h"
#include "toolkit/backend/system.h"
#include "toolkit/backend/terminal.h"
#include "toolkit/core/number_text.h"

namespace {

bool AsksForARun(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  const std::string& mode = args[0];
  return mode == "r" || mode == "R" || mode == "i" || mode == "I";
}

// The way the weeks are played: this processor's, or the one KELBO_WAY
// names (empty counts as not set). A name of no way, or of one this
// processor cannot run, is refused with one line rather than left to die on
// an illegal instruction. False once refused.
bool ChooseTheWeekWay() {
  const char* name = std::getenv("KELBO_WAY");
  const kelbo::WeekWayChoice choice = kelbo::ChooseWeekWay(name != nullptr ? name : "", kelbo::ThisProcessor());
  if (choice.way == nullptr) {
    std::fprintf(stderr, "kelbo: %s\n", choice.problem.c_str());
    return false;
  }
  kelbo::UseWeekWay(choice.way);
  return true;
}

// Words after a lead-in, wrapped into the help's second column (20 columns
// in, 79 wide), the first line going on from the lead-in.
std::string Wrapped(const std::string& lead_in, const std::vector<std::string>& words) {
  const std::string indent(20, ' ');
  std::string text = indent + lead_in;
  std::size_t line = text.size();
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string word = words[i] + (i + 1 < words.size() ? "," : ".");
    if (line + 1 + word.size() > 79) {
      text += "\n" + indent + word;
      line = indent.size() + word.size();
    } else {
      text += " " + word;
      line += 1 + word.size();
    }
  }
  return text + "\n";
}

// The variables the runs read, for --help: the ways from the table.
std::string EnvironmentText() {
  std::vector<std::string> all, here;
  for (const kelbo::WeekWay& way : kelbo::WeekWays()) all.emplace_back(way.name);
  for (const kelbo::WeekWay* way : kelbo::WeekWaysHere()) here.emplace_back(way->name);
  return "Environment:\n"
         "  KELBO_SEED=S      r and i replay the run of seed S (0 to 18446744073709551615)\n"
         "  KELBO_WAY=WAY     r, i and runs play their weeks that way; an unknown way, or\n"
         "                    one this processor cannot run, is refused (exit code 2).\n"
         "                    A way of lanes plays a batch's runs four or eight at once.\n" +
         Wrapped("The ways:", all) + Wrapped("This processor runs", here);
}

// Prints without allocating: it may report that memory ran out.
int Fail(const char* what, const char* detail = "") {
  std::fprintf(stderr, "kelbo: %s%s\n", what, detail);
  return 1;
}

// Everything up to the end of the run; *system holds the platform once open.
int Run(int argc, char** argv, std::unique_ptr<kelbo::SystemPlatform>* system) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The batch mode before anything else: it needs neither terminal nor speaker.
  if (kelbo::AsksForRuns(args)) return ChooseTheWeekWay() ? kelbo::RunsMain(args) : 2;
  if (kelbo::AsksForReport(args)) return kelbo::ReportMain(args);
  if (kelbo::AsksForOdds(args)) return kelbo::OddsMain(args);

  // The usage lines, the subcommands, the keys and the environment, without the full screen.
  if (!args.empty() && args[0] == "--help") {
    std::fputs((kelbo::UsageText() + "\n" + kelbo::SubcommandsText() + "\n" + kelbo::KeyHelpText() + "\n" +
                EnvironmentText())
                   .c_str(),
               stdout);
    return 0;
  }

  // A replay seed that is not one would silently give another run: refused
  // before the terminal is touched. Empty counts as not set.
  if (AsksForARun(args)) {
    const char* seed = std::getenv("KELBO_SEED");
    if (seed != nullptr && *seed != '\0' && !kelbo::ParseSeed(seed)) {
      std::fprintf(stderr, "kelbo: KELBO_SEED must be a whole number from 0 to 18446744073709551615, not %s\n",
                   kelbo::QuotedText(seed).c_str());
      return 2;
    }
    if (!ChooseTheWeekWay()) return 2;
  }

  const std::string problem = kelbo::InteractiveTerminalProblem();
  if (!problem.empty()) {
    // The usage lines need no screen.
    if (!AsksForARun(args)) {
      std::fputs(kelbo::UsageText().c_str(), stdout);
      return 0;
    }
    return Fail(("needs an interactive terminal (" + problem + ")").c_str());
  }

  std::string error;
  // A failure inside unwinds through the terminal's destructor, which
  // restores it before the message below.
  *system = kelbo::OpenSystemPlatform(&error);
  // The terminal is interactive: what failed is named as it is.
  if (!*system) return Fail(error.c_str());
  // The replay line names the program as it was started.
  std::string program = argc > 0 && argv[0] != nullptr && argv[0][0] != '\0' ? argv[0] : "kelbo";
  return kelbo::RunProgram((*system)->platform(), std::move(args), std::move(program));
}

// A speaker thread stuck in the sound library must not hold the exit: after
// its grace it is left behind, and the process ends without running the
// static destructors of what that thread may still be using.
int End(std::unique_ptr<kelbo::SystemPlatform> system, int code) {
  if (system && !system->Close()) {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<kelbo::SystemPlatform> system;
  int code = 0;
  try {
    code = Run(argc, argv, &system);
  } catch (const std::exception& e) {
    // The message goes out on the restored terminal, not into the full screen.
    if (system) system->terminal->ShutdownAfterFailure();
    code = Fail("internal error: ", e.what());
  } catch (...) {
    if (system) system->terminal->ShutdownAfterFailure();
    code = Fail("internal error");
  }
  return End(std::move(system), code);
}
