#include "runs/svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runs/report.h"
#include "toolkit/core/number_text.h"

namespace kelbo {

namespace {

constexpr double kWidth = 800, kHeight = 500;
constexpr double kLeft = 80, kRight = 770, kTop = 90, kBottom = 400;

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// 2.5M, 500k, 1,200: a tick's figure, three digits at most past ten thousand.
std::string Short(double v) {
  if (v < 1e4) return GroupedNumber(static_cast<WideSum>(std::llround(v)));
  const bool millions = v >= 1e6;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3g%c", v / (millions ? 1e6 : 1e3), millions ? 'M' : 'k');
  return buf;
}

std::string Label(double x, double y, const std::string& text, const char* anchor = "middle",
                 const char* extra = "") {
  return "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" text-anchor=\"" + anchor + "\"" + extra + ">" + text +
         "</text>\n";
}

// A text of the user's (a game's name) as XML holds it.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string WaitsSvg(const BatchStatistics& s, bool partial) {
  const std::uint64_t cap = s.cap_weeks;
  // The bins: about forty up to where 99.5 % of runs are expected to have
  // won (or the cap); beyond that, one bar of all the longer waits.
  const WaitBins binned = BinWaits(s.waits, s.exact, cap, 40, 0.995);
  const std::vector<WaitBin>& bin = binned.bins;
  const std::uint64_t width = binned.width, bins = binned.steps;
  const bool open_end = binned.rest;
  const double most = binned.tallest;

  // Weeks across in proportion; the longer waits' bar as wide as one other.
  const double span = static_cast<double>(cap != 0 ? cap : (bins + 1) * width);
  auto x_of = [&](double w) { return kLeft + w / span * (kRight - kLeft); };
  auto right_of = [&](const WaitBin& b) {
    return static_cast<double>(b.hi == UINT64_MAX ? (bins + 1) * width : b.hi);
  };
  // The count axis in round steps, its top a step above the tallest bar.
  const std::uint64_t y_step = RoundStep(static_cast<std::uint64_t>(std::ceil(most / 6)));
  const double y_top = static_cast<double>((static_cast<std::uint64_t>(most) / y_step + 1) * y_step);
  auto y_of = [&](double count) { return kBottom - count / y_top * (kBottom - kTop); };

  const BatchShape& o = s.shape;
  // A game's waits are in draws (the default rules' in weeks), its years of
  // 52 weeks of its draws.
  const std::string unit = WaitUnit(o);
  const double per_year = o.game ? 52.0 * o.game->game.draws_per_week : 52.0;
  std::string title = "KELBO runs: " + Plural(s.played, "run", "runs") +
                      (o.game ? " of " + Escaped(o.game->game.name) : std::string()) + ", batch seed " +
                      std::to_string(o.batch_seed) + ", each to its first jackpot" +
                      (cap != 0 ? " or " + Plural(o.years, "year", "years") : std::string());
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(kWidth) + "\" height=\"" + Num(kHeight) +
      "\" viewBox=\"0 0 " + Num(kWidth) + " " + Num(kHeight) + "\" font-family=\"sans-serif\" font-size=\"12\">\n"
      "<title>" + title + "</title>\n"
      "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  out += Label(kWidth / 2, 26, title, "middle", " font-size=\"15\" font-weight=\"bold\"");
  out += Label(kWidth / 2, 46,
               partial ? "partial: stopped before the end; runs under way count as not won"
                       : unit + " to the jackpot, this batch beside the exact odds",
               "middle", partial ? " fill=\"#b00000\"" : "");
  // The legend, above the bars.
  out += "<rect x=\"" + Num(kLeft) + "\" y=\"62\" width=\"14\" height=\"10\" fill=\"#3b6fa8\"/>\n";
  out += Label(kLeft + 20, 71, "runs of this batch", "start");
  out += "<line x1=\"" + Num(kLeft + 160) + "\" y1=\"67\" x2=\"" + Num(kLeft + 180) +
         "\" y2=\"67\" stroke=\"#d04000\" stroke-width=\"2\"/>\n";
  out += "<circle cx=\"" + Num(kLeft + 170) + "\" cy=\"67\" r=\"3\" fill=\"#d04000\"/>\n";
  out += Label(kLeft + 186, 71, "the count the exact odds expect", "start");

  // Grid and the count axis.
  for (std::uint64_t c = 0; static_cast<double>(c) <= y_top; c += y_step) {
    const double y = y_of(static_cast<double>(c));
    out += "<line x1=\"" + Num(kLeft) + "\" y1=\"" + Num(y) + "\" x2=\"" + Num(kRight) + "\" y2=\"" + Num(y) +
           "\" stroke=\"#dddddd\"/>\n";
    out += Label(kLeft - 6, y + 4, GroupedNumber(c), "end");
  }
  out += Label(22, (kTop + kBottom) / 2, "runs", "middle", " transform=\"rotate(-90 22 245)\"");

  // The bars, the longer waits' bar lighter.
  for (const WaitBin& b : bin) {
    if (b.count == 0) continue;
    const double y = y_of(static_cast<double>(b.count));
    const double x0 = x_of(static_cast<double>(b.lo)), x1 = x_of(right_of(b));
    out += "<rect x=\"" + Num(x0 + 1) + "\" y=\"" + Num(y) + "\" width=\"" + Num(std::max(1.0, x1 - x0 - 2)) +
           "\" height=\"" + Num(kBottom - y) + "\" fill=\"" + (b.hi == UINT64_MAX ? "#9ab8d8" : "#3b6fa8") +
           "\"/>\n";
  }
  // The exact odds' counts: a line through a mark on each bar.
  std::string points;
  for (const WaitBin& b : bin) {
    const double x = (x_of(static_cast<double>(b.lo)) + x_of(right_of(b))) / 2, y = y_of(b.expected);
    points += (points.empty() ? "" : " ") + Num(x) + "," + Num(y);
    out += "<circle cx=\"" + Num(x) + "\" cy=\"" + Num(y) + "\" r=\"3\" fill=\"#d04000\"/>\n";
  }
  out += "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"#d04000\" stroke-width=\"2\"/>\n";

  // The weeks axis, years under each tick; the cap ticked too.
  out += "<line x1=\"" + Num(kLeft) + "\" y1=\"" + Num(kBottom) + "\" x2=\"" + Num(kRight) + "\" y2=\"" +
         Num(kBottom) + "\" stroke=\"#000000\"/>\n";
  const std::uint64_t every = std::max<std::uint64_t>(1, (bins + 7) / 8);
  std::vector<std::uint64_t> ticks;
  for (std::uint64_t b = 0; b * width < (cap != 0 ? cap : UINT64_MAX) && b <= bins; b += every)
    ticks.push_back(b * width);
  if (cap != 0 && static_cast<double>(cap - ticks.back()) > 0.5 * static_cast<double>(every * width))
    ticks.push_back(cap);
  for (std::uint64_t w : ticks) {
    const double x = x_of(static_cast<double>(w));
    out += "<line x1=\"" + Num(x) + "\" y1=\"" + Num(kBottom) + "\" x2=\"" + Num(x) + "\" y2=\"" +
           Num(kBottom + 5) + "\" stroke=\"#000000\"/>\n";
    out += Label(x, kBottom + 18, Short(static_cast<double>(w)));
    out += Label(x, kBottom + 33, Short(static_cast<double>(w) / per_year) + " yrs", "middle", " fill=\"#555555\"");
  }
  if (open_end && cap == 0)
    out += Label(x_of((static_cast<double>(bins) + 0.5) * static_cast<double>(width)), kBottom + 18, "more", "middle",
                 " fill=\"#555555\"");
  out += Label((kLeft + kRight) / 2, kBottom + 55,
               unit + " to the jackpot (years below), bars of " + GroupedNumber(width) + " " + unit);
  // The runs that did not win.
  if (s.won < s.played) {
    const std::string expected =
        s.expected_not_won
            ? " (expected " + TenthsText(static_cast<WideSum>(std::llround(*s.expected_not_won * 10))).str() + ")"
            : std::string();
    out += Label((kLeft + kRight) / 2, kBottom + 80,
                 std::string(s.stopped == 0 && cap != 0 ? "No jackpot in " + Plural(o.years, "year", "years")
                                                        : std::string("No jackpot yet")) +
                     ": " + Plural(s.played - s.won, "run", "runs") + expected + ", not drawn");
  }
  out += "</svg>\n";
  return out;
}

}  // namespace kelbo
