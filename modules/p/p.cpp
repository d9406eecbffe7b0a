// P, the module of PLOT and HISTO: plots drawn in the field with the block
// and box characters of code page 437, inserted below the command line
// (after the block of data and a blank line when the data is the block
// below it).
//
//   HISTO cols [from [to [bins]]] [ZERO] [/ title]
//       one line a bin: its range, its count and a bar of blocks (a half
//       block for the last half), the counts on an axis line below;
//   PLOT xcols ycols [from [to]] [ZERO] [/ title]
//       a scatter plot on a grid of 60 by 20 characters, both axes with
//       their ticks labelled; '*' is one point, 2-9 that many in one
//       place, '#' ten or more.
//
// scale_check (DALMO.APU) on an axis of values that does not reach zero: 0
// fits the axis to the data, 1 marks it ('≈' on the axis and a note below
// the plot), 2 refuses the plot; the word ZERO makes the axes reach zero.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "modules/plot/plot_input.h"
#include "modules/plot/plot_scale.h"
#include "modules/sdk/activated_line.h"
#include "modules/sdk/module.h"
#include "modules/sdk/run_module.h"

namespace {

using module_line::refuse;

constexpr char kFull = '\xDB';       // 219, a full block
constexpr char kLeftHalf = '\xDD';   // 221, the left half of a block
constexpr char kVertical = '\xB3';   // 179
constexpr char kTickLeft = '\xB4';   // 180, an axis tick to the left
constexpr char kCorner = '\xC0';     // 192
constexpr char kHorizontal = '\xC4'; // 196
constexpr char kTickDown = '\xC2';   // 194, an axis tick downwards
constexpr char kBreak = '\xF7';      // 247, the axis does not start at zero

constexpr int kMostWidth = 72;  // the window of an 80-column screen
constexpr int kGridWidth = 60, kGridHeight = 20;

std::string rjust(const std::string& s, std::size_t n) { return s.size() >= n ? s : std::string(n - s.size(), ' ') + s; }

// Tick labels centred under their ticks on a line of `width`, a label that
// would touch the one before it left out; the first one at the axis start.
std::string tick_labels(const std::vector<std::pair<int, std::string>>& ticks, int width) {
    std::string line(static_cast<std::size_t>(width), ' ');
    int end = -1;
    bool first = true;
    for (const auto& [pos, text] : ticks) {
        const int len = static_cast<int>(text.size());
        int start = first ? pos : pos - len / 2;
        first = false;
        if (start + len > width) start = width - len;
        if (start < 0) start = 0;
        if (start <= end) continue;
        line.replace(static_cast<std::size_t>(start), text.size(), text);
        end = start + len;
    }
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

void histogram(dalmo_sdk::Module& m, const plot::Request& r) {
    plot::Reading rd;
    if (!plot::request_values(m, r, rd)) return;
    const plot::Bins b = plot::make_bins(rd.values, r.bins, r.zero);
    const int dec = b.decimals();
    std::vector<std::string> notes;
    bool marked = false;
    if (!plot::check_axis(m, r, "value axis", b.lo, b.hi(), dec, notes, marked)) return;

    std::vector<std::string> from, to;
    std::size_t wf = 4, wc = 5;
    for (std::size_t i = 0; i < b.counts.size(); ++i) {
        from.push_back(plot::format_number(b.edge(i), dec));
        to.push_back(plot::format_number(b.edge(i + 1), dec));
        wf = std::max({wf, from.back().size(), to.back().size()});
        wc = std::max(wc, std::to_string(b.counts[i]).size());
    }
    const int width = plot::output_width(m, kMostWidth);
    const int axis = static_cast<int>(1 + wf + 2 + wf + 2 + wc + 1);  // the column of the count axis
    const int bar_cells = width - axis - 2;
    if (bar_cells < 10)
        return refuse(m, "Lines too short for the histogram: " + std::to_string(axis + 12) +
                             " columns needed! (Use REDIM, please!)");
    const plot::Scale counts = plot::nice_scale(0, static_cast<double>(b.most()), 5, true);
    auto cells_for = [&](double count) { return static_cast<int>(std::lround(count / counts.hi * bar_cells)); };

    std::vector<std::string> out;
    out.push_back(r.title.empty() ? r.word + " " + plot::describe(r.x) + ", " + plot::describe(r.range) : r.title);
    std::string about = plot::value_summary(rd.values) + "; " + std::to_string(b.counts.size()) +
                        (b.counts.size() == 1 ? " bin" : " bins");
    if (b.counts.size() == 1 && b.most() == rd.values.size() && rd.values.size() > 1 &&
        *std::min_element(rd.values.begin(), rd.values.end()) == *std::max_element(rd.values.begin(), rd.values.end()))
        about = std::to_string(rd.values.size()) + " numbers, all " + plot::short_number(rd.values[0]) + "; 1 bin";
    out.push_back(about);
    out.push_back(" " + rjust("from", wf) + "  " + rjust("to", wf) + "  " + rjust("count", wc) + " " +
                  (marked ? std::string(1, kBreak) : ""));
    for (std::size_t i = 0; i < b.counts.size(); ++i) {
        const std::size_t c = b.counts[i];
        long halves = std::lround(2.0 * static_cast<double>(c) / counts.hi * bar_cells);
        if (c > 0 && halves == 0) halves = 1;
        std::string row = " " + rjust(from[i], wf) + "  " + rjust(to[i], wf) + "  " + rjust(std::to_string(c), wc) +
                          " " + kVertical + std::string(static_cast<std::size_t>(halves / 2), kFull);
        if (halves % 2) row += kLeftHalf;
        out.push_back(row);
    }
    std::string line(static_cast<std::size_t>(axis), ' ');
    line += kCorner;
    line += std::string(static_cast<std::size_t>(bar_cells), kHorizontal);
    std::vector<std::pair<int, std::string>> labels;
    for (double t : counts.ticks()) {
        const int pos = axis + cells_for(t);
        if (t > 0) line[static_cast<std::size_t>(pos)] = kTickDown;
        labels.emplace_back(pos, plot::format_number(t, counts.decimals()));
    }
    out.push_back(line);
    out.push_back(tick_labels(labels, width));
    const std::string skipped = plot::skipped_note(rd.without, rd.first_without);
    if (!skipped.empty()) notes.push_back(skipped);
    for (const std::string& n : notes) out.push_back((marked && n.find("scale_check") != std::string::npos ? std::string(1, kBreak) + " " : "") + n);
    if (plot::insert_output(m, r, out)) m.set_result(1);
}

void scatter(dalmo_sdk::Module& m, const plot::Request& r) {
    plot::PairReading rd;
    plot::Scale xs, ys;
    if (!plot::request_pairs(m, r, 6, 5, rd, xs, ys)) return;
    std::vector<std::string> notes;
    bool x_marked = false, y_marked = false;
    if (!plot::check_axis(m, r, "x axis", xs.lo, xs.hi, xs.decimals(), notes, x_marked) ||
        !plot::check_axis(m, r, "y axis", ys.lo, ys.hi, ys.decimals(), notes, y_marked))
        return;

    std::vector<std::string> ylabels;
    std::size_t wy = 1;
    for (double t : ys.ticks()) {
        ylabels.push_back(plot::format_number(t, ys.decimals()));
        wy = std::max(wy, ylabels.back().size());
    }
    const int width = plot::output_width(m, kMostWidth);
    const int axis = static_cast<int>(wy);
    if (axis + 1 + kGridWidth > width)
        return refuse(m, "Lines too short for the plot: " + std::to_string(axis + 1 + kGridWidth) +
                             " columns needed! (Use REDIM, please!)");
    auto col = [&](double x) {
        return std::clamp(static_cast<int>(std::lround((x - xs.lo) / (xs.hi - xs.lo) * (kGridWidth - 1))), 0, kGridWidth - 1);
    };
    auto row = [&](double y) {
        return std::clamp(static_cast<int>(std::lround((ys.hi - y) / (ys.hi - ys.lo) * (kGridHeight - 1))), 0,
                          kGridHeight - 1);
    };
    std::vector<std::vector<std::size_t>> grid(kGridHeight, std::vector<std::size_t>(kGridWidth, 0));
    for (std::size_t i = 0; i < rd.x.size(); ++i) ++grid[static_cast<std::size_t>(row(rd.y[i]))][static_cast<std::size_t>(col(rd.x[i]))];
    std::vector<std::string> label_of_row(kGridHeight);
    const std::vector<double> yt = ys.ticks();
    for (std::size_t i = 0; i < yt.size(); ++i) label_of_row[static_cast<std::size_t>(row(yt[i]))] = ylabels[i];

    std::vector<std::string> out;
    out.push_back(r.title.empty() ? r.word + " x " + plot::describe(r.x) + ", y " + plot::describe(r.y) + ", " +
                                        plot::describe(r.range)
                                  : r.title);
    out.push_back(std::to_string(rd.x.size()) + (rd.x.size() == 1 ? " point" : " points") +
                  "; '*' one point, 2-9 that many in one place, '#' ten or more");
    for (int y = 0; y < kGridHeight; ++y) {
        const std::string& label = label_of_row[static_cast<std::size_t>(y)];
        std::string line = rjust(label, wy);
        line += y == kGridHeight - 2 && y_marked ? kBreak : label.empty() ? kVertical : kTickLeft;
        for (std::size_t n : grid[static_cast<std::size_t>(y)])
            line += n == 0 ? ' ' : n == 1 ? '*' : n < 10 ? static_cast<char>('0' + n) : '#';
        out.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    }
    std::string line(static_cast<std::size_t>(axis), ' ');
    line += kCorner;
    line += std::string(kGridWidth, kHorizontal);
    std::vector<std::pair<int, std::string>> labels;
    for (double t : xs.ticks()) {
        const int pos = axis + 1 + col(t);
        line[static_cast<std::size_t>(pos)] = kTickDown;
        labels.emplace_back(pos, plot::format_number(t, xs.decimals()));
    }
    if (x_marked) line[static_cast<std::size_t>(axis + 2)] = kBreak;
    out.push_back(line);
    // The first x label stands centred under its tick as the others do.
    labels.front().first -= static_cast<int>(labels.front().second.size() / 2);
    out.push_back(tick_labels(labels, width));
    const std::string skipped = plot::skipped_note(rd.without, rd.first_without);
    for (const std::string& n : notes) out.push_back(std::string(1, kBreak) + " " + n);
    if (!skipped.empty()) out.push_back(skipped);
    if (plot::insert_output(m, r, out)) m.set_result(1);
}

}  // namespace

static int module_main(dalmo_sdk::Module& m) {
    plot::Request r;
    const std::string word = module_line::command_word(module_line::activated_words(m));
    const plot::Kind kind = word == "PLOT" ? plot::Kind::Scatter : plot::Kind::Histogram;
    if (!plot::read_request(m, kind, false, r)) return 0;
    if (kind == plot::Kind::Scatter) scatter(m, r);
    else histogram(m, r);
    return 0;
}

int main(int argc, char** argv) {
    return dalmo_sdk::run_module(argc, argv, module_main);
}
