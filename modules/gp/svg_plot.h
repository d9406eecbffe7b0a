// The figures of GP as SVG documents: one self-contained file (no fonts,
// styles or images from elsewhere), 720 by 480 pixels, white ground, a
// title, axes with ticks and labels in one sans-serif font.
#pragma once
#include <string>
#include <vector>

#include "modules/plot/plot_scale.h"

namespace gp {

struct Figure {
    std::string title;     // UTF-8, as all texts here
    std::string subtitle;  // what was read
    std::string x_label, y_label;
    std::vector<std::string> notes;  // below the plot
    bool x_break = false, y_break = false;  // the axis does not start at zero
};

// Bars from bin edge to bin edge, the counts on the y axis from zero;
// round_edges: the bins' own edges are the ticks of the x axis when there
// are few of them. A single bin stands between two empty ones.
std::string histogram_svg(const Figure& f, const plot::Bins& b, bool round_edges);
// One dot a point, half transparent, so that points on top of each other
// show darker.
std::string scatter_svg(const Figure& f, const plot::Scale& xs, const plot::Scale& ys, const std::vector<double>& x,
                        const std::vector<double>& y);

// Text for an SVG text node or attribute: &, <, >, " escaped, characters
// XML does not allow (control characters) left out.
std::string xml_text(const std::string& utf8);

}  // namespace gp
