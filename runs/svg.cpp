#include "runs/svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "toolkit/core/number_text.h"

namespace kelbo {

namespace {

constexpr double kWidth = 800, kHeight = 500;
constexpr double kLeft = 80, kRight = 770, kTop = 80, kBottom = 400;

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// A step of 1, 2 or 5 times a power of ten, at least `at_least`.
std::uint64_t NiceStep(double at_least) {
  if (!(at_least > 1)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(at_least)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * power >= at_least) return static_cast<std::uint64_t>(m * power);
  return static_cast<std::uint64_t>(10 * power);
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

}  // namespace

std::string WaitsSvg(const BatchStatistics& s, bool partial) {
  const std::uint64_t cap = s.cap_weeks;
  // The bins: about forty up to where 99.5 % of runs are expected to have
  // won (or the cap); beyond that, one bar of all the longer waits.
  std::uint64_t upper = std::max<std::uint64_t>(s.exact.runs() != 0 ? s.exact.Quantile(0.995) : 1, 1);
  if (cap != 0) upper = std::min(upper, cap);
  const std::uint64_t width = NiceStep(static_cast<double>(upper) / 40);
  const std::uint64_t bins = (upper + width - 1) / width;
  const bool open_end = cap == 0 || bins * width < cap;
  struct Bin {
    std::uint64_t lo, hi;  // waits lo < w <= hi
    std::uint64_t count = 0;
    double expected = 0;
  };
  std::vector<Bin> bin;
  for (std::uint64_t b = 0; b < bins; ++b)
    bin.push_back({b * width, cap != 0 ? std::min(cap, (b + 1) * width) : (b + 1) * width});
  if (open_end) bin.push_back({bins * width, cap != 0 ? cap : UINT64_MAX});
  const double runs = static_cast<double>(s.exact.runs());
  double most = 1;
  for (Bin& b : bin) {
    b.count = static_cast<std::uint64_t>(std::upper_bound(s.waits.begin(), s.waits.end(), b.hi) -
                                         std::upper_bound(s.waits.begin(), s.waits.end(), b.lo));
    b.expected = runs * ((b.hi == UINT64_MAX ? 1.0 : s.exact.Cdf(b.hi)) - s.exact.Cdf(b.lo));
    most = std::max({most, static_cast<double>(b.count), b.expected});
  }

  const double slot = (kRight - kLeft) / static_cast<double>(bin.size());
  const std::uint64_t y_step = NiceStep(most / 6);
  const double y_top = static_cast<double>((static_cast<std::uint64_t>(most) / y_step + 1) * y_step);
  auto y_of = [&](double count) { return kBottom - count / y_top * (kBottom - kTop); };

  const BatchShape& o = s.shape;
  std::string title = "KELBO runs: " + Plural(s.played, "run", "runs") + ", batch seed " +
                      std::to_string(o.batch_seed) + ", each to its first jackpot" +
                      (cap != 0 ? " or " + Plural(o.years, "year", "years") : std::string());
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(kWidth) + "\" height=\"" + Num(kHeight) +
      "\" viewBox=\"0 0 " + Num(kWidth) + " " + Num(kHeight) + "\" font-family=\"sans-serif\" font-size=\"12\">\n"
      "<title>" + title + "</title>\n"
      "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  out += Label(kWidth / 2, 28, title, "middle", " font-size=\"15\" font-weight=\"bold\"");
  out += Label(kWidth / 2, 48,
              partial ? "partial: stopped before the end; runs under way count as not won"
                      : "weeks to the jackpot, this batch beside the exact odds",
              "middle", partial ? " fill=\"#b00000\"" : "");

  // Grid and the count axis.
  for (std::uint64_t c = 0; static_cast<double>(c) <= y_top; c += y_step) {
    const double y = y_of(static_cast<double>(c));
    out += "<line x1=\"" + Num(kLeft) + "\" y1=\"" + Num(y) + "\" x2=\"" + Num(kRight) + "\" y2=\"" + Num(y) +
           "\" stroke=\"#dddddd\"/>\n";
    out += Label(kLeft - 6, y + 4, GroupedNumber(c), "end");
  }
  out += Label(22, (kTop + kBottom) / 2, "runs", "middle", " transform=\"rotate(-90 22 240)\"");

  // The bars, the longer waits' bar lighter.
  for (std::size_t i = 0; i < bin.size(); ++i) {
    const Bin& b = bin[i];
    if (b.count == 0) continue;
    const double y = y_of(static_cast<double>(b.count));
    const bool rest = b.hi == UINT64_MAX || (open_end && i + 1 == bin.size() && cap == 0);
    out += "<rect x=\"" + Num(kLeft + slot * static_cast<double>(i) + 1) + "\" y=\"" + Num(y) + "\" width=\"" +
           Num(std::max(1.0, slot - 2)) + "\" height=\"" + Num(kBottom - y) + "\" fill=\"" +
           (rest ? "#9ab8d8" : "#3b6fa8") + "\"/>\n";
  }
  // The exact odds' counts: a line through a mark on each bar.
  std::string points;
  for (std::size_t i = 0; i < bin.size(); ++i) {
    const double x = kLeft + slot * (static_cast<double>(i) + 0.5), y = y_of(bin[i].expected);
    points += (points.empty() ? "" : " ") + Num(x) + "," + Num(y);
    out += "<circle cx=\"" + Num(x) + "\" cy=\"" + Num(y) + "\" r=\"3\" fill=\"#d04000\"/>\n";
  }
  out += "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"#d04000\" stroke-width=\"2\"/>\n";

  // The weeks axis, years under each tick.
  out += "<line x1=\"" + Num(kLeft) + "\" y1=\"" + Num(kBottom) + "\" x2=\"" + Num(kRight) + "\" y2=\"" +
         Num(kBottom) + "\" stroke=\"#000000\"/>\n";
  const std::size_t every = std::max<std::size_t>(1, (bins + 7) / 8);
  for (std::uint64_t b = 0; b <= bins; b += every) {
    const double x = kLeft + slot * static_cast<double>(b);
    const double w = static_cast<double>(std::min(cap != 0 ? cap : UINT64_MAX, b * width));
    out += "<line x1=\"" + Num(x) + "\" y1=\"" + Num(kBottom) + "\" x2=\"" + Num(x) + "\" y2=\"" +
           Num(kBottom + 5) + "\" stroke=\"#000000\"/>\n";
    out += Label(x, kBottom + 18, Short(w));
    out += Label(x, kBottom + 33, Short(w / 52) + " yrs", "middle", " fill=\"#555555\"");
  }
  if (open_end && cap == 0)
    out += Label(kRight - slot / 2, kBottom + 18, "more", "middle", " fill=\"#555555\"");
  out += Label((kLeft + kRight) / 2, kBottom + 55, "weeks to the jackpot (years below), bars of " +
                                                      GroupedNumber(width) + " weeks");

  // The legend, and the runs that did not win.
  out += "<rect x=\"" + Num(kRight - 190) + "\" y=\"" + Num(kTop + 4) + "\" width=\"14\" height=\"10\" fill=\"#3b6fa8\"/>\n";
  out += Label(kRight - 170, kTop + 13, "this batch", "start");
  out += "<line x1=\"" + Num(kRight - 190) + "\" y1=\"" + Num(kTop + 28) + "\" x2=\"" + Num(kRight - 176) +
         "\" y2=\"" + Num(kTop + 28) + "\" stroke=\"#d04000\" stroke-width=\"2\"/>\n";
  out += Label(kRight - 170, kTop + 32, "what the exact odds expect", "start");
  if (s.won < s.played) {
    char expected[64] = "";
    if (s.expected_not_won) std::snprintf(expected, sizeof expected, " (expected %.1f)", *s.expected_not_won);
    out += Label(kRight - 190, kTop + 52,
                std::string(s.stopped == 0 && cap != 0 ? "no jackpot in " + Plural(o.years, "year", "years")
                                                       : std::string("no jackpot yet")) +
                    ": " + Plural(s.played - s.won, "run", "runs") + expected,
                "start");
  }
  out += "</svg>\n";
  return out;
}

}  // namespace kelbo
