/*
 * Each figure is built as one growing string of SVG elements and returned whole; no file is
 * touched here. Both figure functions start with the frame, go on to ticks and data, and end with
 * the axis lines. SVG paints in document order, so the order of the calls decides what covers
 * what. Data values become pixels through Axis, within the plot box set by the constants below.
 */
#include "modules/gp/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace gp {

namespace {

constexpr double kWidth = 720, kHeight = 480;
// The plot box. Pixel y grows downward, so kTop is the smaller number; tick labels, the x label
// and the notes are placed at fixed distances below kBottom.
constexpr double kLeft = 84, kRight = 690, kTop = 64, kBottom = 396;
constexpr const char* kFont = "DejaVu Sans, Verdana, Arial, Helvetica, sans-serif";
constexpr const char* kInk = "#222222";
constexpr const char* kGrey = "#555555";

// For coordinates and sizes: a tenth of a pixel is kept, so 123.456 becomes "123.5". Tick labels
// go through plot::format_number instead.
std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// Maps a value of lo..hi onto the pixels a..b.
struct Axis {
    // hi must differ from lo, as their difference divides. a may exceed b, which turns the axis
    // upward: with 0..10 on 396..64 the value 5 lands at 396 + 0.5 * -332 = 230.
    double lo, hi, a, b;
    double at(double v) const { return a + (v - lo) / (hi - lo) * (b - a); }
};

class Svg {
public:
    Svg() {
        out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(kWidth) + "\" height=\"" + num(kHeight) +
               "\" viewBox=\"0 0 " + num(kWidth) + " " + num(kHeight) + "\" font-family=\"" + kFont +
               "\" font-size=\"12\">\n";
    }
    // Takes finished markup as it is, so a caller must pass any text in it through xml_text first.
    void add(const std::string& element) { out_ += element + "\n"; }
    // Escapes s itself, so callers hand over plain text; extra is raw attributes.
    void text(double x, double y, const std::string& s, const char* anchor, const std::string& extra = "") {
        add("<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" text-anchor=\"" + anchor + "\"" +
            (extra.empty() ? "" : " " + extra) + ">" + xml_text(s) + "</text>");
    }
    void line(double x1, double y1, double x2, double y2, const char* stroke, double w = 1) {
        add("<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" + num(y2) +
            "\" stroke=\"" + stroke + "\" stroke-width=\"" + num(w) + "\"/>");
    }
    // The closing tag is only in the returned copy; out_ stays open.
    std::string done() { return out_ + "</svg>\n"; }

private:
    std::string out_;
};

void frame(Svg& s, const Figure& f) {
    s.add("<title>" + xml_text(f.title) + "</title>");
    // The white ground has to come before everything visible, or it would paint over it.
    s.add("<rect x=\"0\" y=\"0\" width=\"" + num(kWidth) + "\" height=\"" + num(kHeight) + "\" fill=\"#ffffff\"/>");
    s.text(kWidth / 2, 30, f.title, "middle", "font-size=\"17\" font-weight=\"bold\" fill=\"" + std::string(kInk) + "\"");
    s.text(kWidth / 2, 50, f.subtitle, "middle", "fill=\"" + std::string(kGrey) + "\"");
    s.text((kLeft + kRight) / 2, kBottom + 44, f.x_label, "middle", "font-size=\"13\" fill=\"" + std::string(kInk) + "\"");
    // Turned about its own anchor point (22, 230), the label stays centred on the height of the
    // plot and reads upward.
    s.text(22, (kTop + kBottom) / 2, f.y_label, "middle",
           "font-size=\"13\" fill=\"" + std::string(kInk) + "\" transform=\"rotate(-90 22 " + num((kTop + kBottom) / 2) + ")\"");
    double y = kBottom + 64;
    for (const std::string& n : f.notes) {
        s.text(kLeft, y, n, "start", "font-size=\"11\" fill=\"" + std::string(kGrey) + "\"");
        y += 14;
    }
}

// The axis lines, with a zigzag near the start of an axis that does not
// begin at zero.
void axes(Svg& s, const Figure& f) {
    s.line(kLeft, kTop, kLeft, kBottom, kInk, 1.2);
    s.line(kLeft, kBottom, kRight, kBottom, kInk, 1.2);
    const std::string zig = "fill=\"none\" stroke=\"" + std::string(kInk) + "\" stroke-width=\"1.2\"";
    // The white box wipes out the axis line from kLeft + 10 to kLeft + 20, and a slanted stroke
    // crosses each end of the gap. This works only after the line is drawn.
    if (f.x_break) {
        s.add("<rect x=\"" + num(kLeft + 10) + "\" y=\"" + num(kBottom - 3) + "\" width=\"10\" height=\"6\" fill=\"#ffffff\"/>");
        s.add("<path d=\"M" + num(kLeft + 7) + " " + num(kBottom + 5) + " L" + num(kLeft + 13) + " " + num(kBottom - 5) +
              " M" + num(kLeft + 17) + " " + num(kBottom + 5) + " L" + num(kLeft + 23) + " " + num(kBottom - 5) + "\" " + zig + "/>");
    }
    if (f.y_break) {
        s.add("<rect x=\"" + num(kLeft - 3) + "\" y=\"" + num(kBottom - 20) + "\" width=\"6\" height=\"10\" fill=\"#ffffff\"/>");
        s.add("<path d=\"M" + num(kLeft - 5) + " " + num(kBottom - 7) + " L" + num(kLeft + 5) + " " + num(kBottom - 13) +
              " M" + num(kLeft - 5) + " " + num(kBottom - 17) + " L" + num(kLeft + 5) + " " + num(kBottom - 23) + "\" " + zig + "/>");
    }
}

// Expects ticks in ascending order, since a label is compared only with the last one written. A
// tick whose label is dropped keeps its mark and grid line.
void x_ticks(Svg& s, const Axis& ax, const std::vector<double>& ticks, int decimals, bool grid) {
    double last_end = -1e9;
    for (double t : ticks) {
        const double x = ax.at(t);
        // No grid line where the y axis line itself runs.
        if (grid && x > kLeft + 0.5) s.line(x, kTop, x, kBottom, "#e4e4e4");
        s.line(x, kBottom, x, kBottom + 5, kInk);
        const std::string label = plot::format_number(t, decimals);
        // Half the label's width, estimated at 7.2 pixels a character. Labels of three characters
        // reach 10.8 to each side, so with the gap of 6 their ticks must be at least 27.6 pixels
        // apart.
        const double half = 3.6 * static_cast<double>(label.size());
        if (x - half < last_end + 6) continue;  // would touch the label before it
        s.text(x, kBottom + 19, label, "middle", "fill=\"" + std::string(kInk) + "\"");
        last_end = x + half;
    }
}

void y_ticks(Svg& s, const Axis& ax, const std::vector<double>& ticks, int decimals) {
    for (double t : ticks) {
        const double y = ax.at(t);
        // A tick on the x axis line, such as the zero of a histogram, gets no grid line.
        if (y < kBottom - 0.5) s.line(kLeft, y, kRight, y, "#e4e4e4");
        s.line(kLeft - 5, y, kLeft, y, kInk);
        s.text(kLeft - 8, y + 4, plot::format_number(t, decimals), "end", "fill=\"" + std::string(kInk) + "\"");
    }
}

// The ticks of a scale that lie within lo..hi.
std::vector<double> ticks_within(double lo, double hi, int most) {
    const plot::Scale s = plot::nice_scale(lo, hi, most, false);
    std::vector<double> t;
    // Keeps a tick that rounding has pushed just past an end of the range.
    const double slack = (hi - lo) * 1e-9;
    for (double v : s.ticks())
        if (v >= lo - slack && v <= hi + slack) t.push_back(v);
    return t;
}

}  // namespace

std::string xml_text(const std::string& utf8) {
    std::string out;
    for (char c : utf8) {
        // Without the cast, bytes of UTF-8 above 127 could be negative and be dropped as control
        // characters. Line ends are dropped too; a tab stays.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 && c != '\t') continue;
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

std::string histogram_svg(const Figure& f, const plot::Bins& b, bool round_edges) {
    Svg s;
    frame(s, f);
    const plot::Scale counts = plot::nice_scale(0, static_cast<double>(b.most()), 6, true);
    // One bin (equal values) stands as a bar between empty neighbours.
    const double pad = b.counts.size() == 1 ? b.width : 0;
    // The padding must match the one histogram() in gp.cpp gives to check_axis, so that the axis
    // checked is the axis drawn.
    const Axis xa{b.lo - pad, b.hi() + pad, kLeft + 6, kRight - 6};
    // Starts exactly at kBottom, so the bars stand on the axis line.
    const Axis ya{0, counts.hi, kBottom, kTop};
    y_ticks(s, ya, counts.ticks(), counts.decimals());
    s.add("<g fill=\"#4c78a8\" stroke=\"#ffffff\" stroke-width=\"1\">");
    for (std::size_t i = 0; i < b.counts.size(); ++i) {
        if (b.counts[i] == 0) continue;
        const double x1 = xa.at(b.edge(i)), x2 = xa.at(b.edge(i + 1));
        const double y = ya.at(static_cast<double>(b.counts[i]));
        // A very narrow bin still gets half a pixel. The title inside the bar is what a browser
        // shows when the pointer rests on it, such as "0 to 10: 7".
        s.add("<rect x=\"" + num(x1) + "\" y=\"" + num(y) + "\" width=\"" + num(std::max(0.5, x2 - x1)) +
              "\" height=\"" + num(kBottom - y) + "\"><title>" +
              xml_text(plot::format_number(b.edge(i), b.decimals()) + " to " +
                       plot::format_number(b.edge(i + 1), b.decimals()) + ": " + std::to_string(b.counts[i])) +
              "</title></rect>");
    }
    s.add("</g>");
    std::vector<double> ticks;
    int decimals = b.decimals();
    if (pad > 0) {
        // A single bin from 5 to 6 gets the ticks 4, 5, 6 and 7.
        ticks = {b.lo - pad, b.lo, b.hi(), b.hi() + pad};
    } else if (round_edges && b.counts.size() <= 12) {
        for (std::size_t i = 0; i <= b.counts.size(); ++i) ticks.push_back(b.edge(i));
    } else {
        // Edges that are many, or follow from a bin count the user gave, make poor labels, so
        // round values are taken. Those outside the bins are left out, as they could fall outside
        // the plot box.
        ticks = ticks_within(b.lo, b.hi(), 8);
        // The arguments must stay those of ticks_within, or the decimals would belong to another
        // scale.
        decimals = plot::nice_scale(b.lo, b.hi(), 8, false).decimals();
    }
    // Drawn after the bars, so without a grid, which would run across them.
    x_ticks(s, xa, ticks, decimals, false);
    axes(s, f);
    return s.done();
}

std::string scatter_svg(const Figure& f, const plot::Scale& xs, const plot::Scale& ys, const std::vector<double>& x,
                        const std::vector<double>& y) {
    Svg s;
    frame(s, f);
    // The inset of 8 pixels keeps a dot of radius 3.2 at either end of the scale clear of the axis
    // line and inside the box.
    const Axis xa{xs.lo, xs.hi, kLeft + 8, kRight - 8};
    const Axis ya{ys.lo, ys.hi, kBottom - 8, kTop + 8};
    // Both grids come before the dots, so that the dots lie on top.
    y_ticks(s, ya, ys.ticks(), ys.decimals());
    x_ticks(s, xa, xs.ticks(), xs.decimals(), true);
    s.add("<g fill=\"#1f5fa8\" fill-opacity=\"0.55\">");
    // Stops at the shorter of the two vectors.
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i)
        s.add("<circle cx=\"" + num(xa.at(x[i])) + "\" cy=\"" + num(ya.at(y[i])) + "\" r=\"3.2\"/>");
    s.add("</g>");
    axes(s, f);
    return s.done();
}

}  // namespace gp
