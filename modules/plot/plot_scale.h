// Scales, ticks and bins for the plotting modules P (plots in the field)
// and GP (plots as SVG files), so that both draw the same axes from the
// same numbers.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace plot {

// The smallest step of the form 1, 2 or 5 times a power of ten that divides
// the span into at most `most` parts. A span of 0 (or less) gives 1.
double nice_step(double span, int most);

// An axis: from lo to hi (both multiples of step), ticks every step.
struct Scale {
    double lo = 0, hi = 1, step = 1;
    std::vector<double> ticks() const;
    // The decimals a tick label needs.
    int decimals() const;
};

// A scale that holds min..max with about `ticks` steps. Equal values get a
// scale one unit of their magnitude on either side with a tick on the value
// (5 gives 4..6, 0 gives -1..1, 93 gives 83..103 in steps of 5), so one
// point or a row of equal points sits in the middle.
// from_zero: the scale reaches zero.
Scale nice_scale(double min, double max, int ticks, bool from_zero);

// An axis that does not reach zero: it begins above it or ends below it.
bool away_from_zero(double lo, double hi);

// What the parameter scale_check asks of an axis of values that does not
// reach zero: 0 (and below) fit the axis to the data and say nothing, 1
// draw it with a mark that says where it starts, 2 and more refuse the
// plot (the word ZERO on the command line makes every axis reach zero).
enum class ZeroRule { Fit, Mark, Refuse };
ZeroRule zero_rule(int scale_check);

// The decimals that show a step (or a bin width) exactly, at most a few
// more than its magnitude asks for.
int decimals_for(double step);
// A number with so many decimals; a value that rounds to zero is "0" (not
// "-0.0"), and a very large or very small one is written with an exponent.
std::string format_number(double v, int decimals);

// Equal bins over the values: bin i runs from edge(i) up to edge(i + 1),
// the last one including its upper edge.
struct Bins {
    double lo = 0, width = 1;
    std::vector<std::size_t> counts;
    double edge(std::size_t i) const { return lo + static_cast<double>(i) * width; }
    double hi() const { return edge(counts.size()); }
    std::size_t most() const;
    int decimals() const;
};

// requested > 0: exactly that many bins from the least to the largest value
// (from zero when from_zero and the values lie on one side of it). 0: bins
// of a round width (1, 2 or 5 times a power of ten) on round edges, about
// 1 + log2(n) of them (at most 20). Values that are all equal make one bin
// around them, whatever was asked. No values: no bins.
Bins make_bins(const std::vector<double>& values, int requested, bool from_zero);

// The largest number of bins a command may ask for.
inline constexpr int kMostBins = 200;

}  // namespace plot
