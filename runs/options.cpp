#include "runs/options.h"

#include <cstddef>
#include <string_view>

namespace kelbo {

namespace {

// A decimal whole number that fits 64 bits, all of the text.
std::optional<std::uint64_t> WholeNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

struct Parser {
  RunsOptions o;
  std::string problem;
  bool have_n = false, have_years = false, have_jobs = false, have_first = false;

  bool Fail(std::string p) {
    problem = std::move(p);
    return false;
  }

  // A number from lo to hi for the option `name`.
  bool Number(std::string_view name, std::string_view text, std::uint64_t lo, std::uint64_t hi,
              const char* what, std::uint64_t* out) {
    const std::optional<std::uint64_t> v = WholeNumber(text);
    if (!v || *v < lo || *v > hi)
      return Fail(std::string(name) + " needs " + what + ", not " + Quoted(text));
    *out = *v;
    return true;
  }

  bool Option(std::string_view name, std::string_view value) {
    if (name == "--years") {
      if (have_years) return Fail("--years is given twice");
      have_years = true;
      return Number(name, value, 1, kMaxRunYears, "a whole number of years from 1 to 1000000000",
                    &o.years);
    }
    if (name == "--seed") {
      if (o.seed) return Fail("--seed is given twice");
      std::uint64_t s = 0;
      if (!Number(name, value, 0, UINT64_MAX, "a whole number from 0 to 18446744073709551615", &s))
        return false;
      o.seed = s;
      return true;
    }
    if (name == "--jobs") {
      if (have_jobs) return Fail("--jobs is given twice");
      have_jobs = true;
      std::uint64_t j = 0;
      if (!Number(name, value, 1, kMaxJobs, "a whole number from 1 to 1024", &j)) return false;
      o.jobs = static_cast<unsigned>(j);
      return true;
    }
    if (name == "--csv") {
      if (o.csv) return Fail("--csv is given twice");
      if (value.empty()) return Fail("--csv needs a file name (or - for standard output)");
      o.csv = std::string(value);
      return true;
    }
    if (name == "--jackpot") {
      if (o.jackpot) return Fail("--jackpot is given twice");
      std::uint64_t d = 0;
      if (!Number(name, value, 0, kMaxJackpot, "a whole number of dollars up to 10^15", &d))
        return false;
      o.jackpot = d;
      return true;
    }
    if (name == "--first") {
      if (have_first) return Fail("--first is given twice");
      have_first = true;
      return Number(name, value, 0, UINT64_MAX, "a whole number from 0 to 18446744073709551615",
                    &o.first);
    }
    if (name == "--of") {
      if (o.of) return Fail("--of is given twice");
      std::uint64_t total = 0;
      if (!Number(name, value, 1, UINT64_MAX, "a whole number of runs from 1 to 18446744073709551615", &total))
        return false;
      o.of = total;
      return true;
    }
    if (name == "--svg") {
      if (o.svg) return Fail("--svg is given twice");
      if (value.empty() || value == "-") return Fail("--svg needs a file name");
      o.svg = std::string(value);
      return true;
    }
    return Fail("unknown option " + std::string(name));
  }

  bool Parse(const std::vector<std::string>& args) {
    for (std::size_t i = 1; i < args.size(); ++i) {
      const std::string_view a = args[i];
      if (a.size() > 1 && a[0] == '-' && !(a.size() > 1 && a[1] >= '0' && a[1] <= '9')) {
        // --name value or --name=value
        const std::size_t eq = a.find('=');
        const std::string_view name = a.substr(0, eq);
        if (name != "--years" && name != "--seed" && name != "--jobs" && name != "--csv" &&
            name != "--jackpot" && name != "--first" && name != "--of" && name != "--svg")
          return Fail("unknown option " + std::string(name));
        if (eq != std::string_view::npos) {
          if (!Option(name, a.substr(eq + 1))) return false;
        } else {
          if (i + 1 >= args.size()) return Fail(std::string(name) + " needs a value");
          if (!Option(name, args[++i])) return false;
        }
        continue;
      }
      if (have_n) return Fail("one number of runs only; " + Quoted(a) + " is one too many");
      have_n = true;
      const std::optional<std::uint64_t> n = WholeNumber(a);
      if (!n || *n == 0) return Fail("N, the number of runs, must be a positive whole number, not " + Quoted(a));
      o.runs = *n;
    }
    if (!have_n) return Fail("the number of runs N is missing");
    // A shard of a stated batch lies within it; a batch without --first is its own whole.
    if (o.of && (o.first > *o.of || o.runs > *o.of - o.first))
      return Fail("--first " + std::to_string(o.first) + " and N " + std::to_string(o.runs) +
                  " reach past the batch of --of " + std::to_string(*o.of) + " runs (K + N must be at most TOTAL)");
    if (!o.of && !have_first) o.of = o.runs;
    // Run numbers stay below 2^64, so that two shards never share one.
    if (o.runs - 1 > UINT64_MAX - o.first) {
      const std::uint64_t room = UINT64_MAX - o.first + 1;
      return Fail("--first " + std::to_string(o.first) + " leaves room for " + std::to_string(room) +
                  (room == 1 ? " run" : " runs") + ", not " + std::to_string(o.runs) +
                  ": run numbers end at 18446744073709551615");
    }
    return true;
  }
};

}  // namespace

ParsedRuns ParseRunsCommandLine(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size(); ++i)
    if (args[i] == "--help" || args[i] == "-h") {
      ParsedRuns help;
      help.help = true;
      return help;
    }
  Parser p;
  if (!p.Parse(args)) return {std::nullopt, p.problem};
  return {p.o, {}};
}

std::string RunsUsage() {
  return "usage: kelbo runs N [--years Y] [--seed S] [--jobs J] [--csv FILE]\n"
         "                    [--jackpot DOLLARS] [--first K [--of TOTAL]] [--svg FILE]\n"
         "  N runs of five random sets, each to its first jackpot or for Y years;\n"
         "  --seed makes the batch repeatable, --jobs sets the threads (default: every\n"
         "  core), --csv writes a row per run (- for standard output, the report then\n"
         "  going to standard error), --jackpot counts a jackpot as that many dollars,\n"
         "  --first numbers the runs from K so that a batch can be split, --of states\n"
         "  the whole batch's size, --svg draws the waits as a picture.\n";
}

}  // namespace kelbo
