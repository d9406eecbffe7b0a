/*
 * Computes axis scales, tick positions, label precision and histogram bins from plain numbers.
 * nice_step is the common root: nice_scale, and make_bins when no bin count is asked for, take a
 * round step from it and move the ends outward to multiples of that step. decimals_for then works
 * out from the step how many digits a label needs. The functions share no state, and kSlack keeps
 * a value lying on an edge from being counted one step off.
 */
#include "modules/plot/plot_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace plot {

namespace {

// Floating point division lands a hair off an edge (0.3 / 0.1 is
// 2.9999999999999996); edges are compared with this much slack, relative to
// a step.
constexpr double kSlack = 1e-9;

}  // namespace

double nice_step(double span, int most) {
    if (!(span > 0) || !std::isfinite(span)) return 1;
    const double raw = span / std::max(1, most);
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    // The first factor that covers raw wins: span 30 in 8 parts gives raw 3.75, mag 1, step 5.
    // Past 5 the next power of ten serves, so 9.4 gives 10.
    for (double f : {1.0, 2.0, 5.0})
        if (f * mag >= raw * (1 - kSlack)) return f * mag;
    return 10 * mag;
}

std::vector<double> Scale::ticks() const {
    std::vector<double> t;
    for (int i = 0; i <= 1000; ++i) {
        // Multiplying from lo keeps rounding errors from piling up, and the cap on i ends the loop
        // whatever the step.
        double v = lo + i * step;
        if (v > hi + step * kSlack) break;
        // -0.3 + 3 * 0.1 leaves about 5.6e-17, which would otherwise be a tick beside zero.
        if (std::fabs(v) < step * kSlack) v = 0;
        t.push_back(v);
    }
    return t;
}

int Scale::decimals() const { return decimals_for(step); }

Scale nice_scale(double min, double max, int ticks, bool from_zero) {
    if (from_zero) {
        min = std::min(min, 0.0);
        max = std::max(max, 0.0);
    }
    Scale s;
    if (max <= min) {
        // Ticks on the value itself and round steps either side of it.
        const double u = min == 0 ? 1 : std::pow(10.0, std::floor(std::log10(std::fabs(min))));
        s.step = nice_step(2 * u, ticks);
        // k steps reach at least u to each side; counted from the value itself, so lo need not be
        // a multiple of step here.
        const double k = std::ceil(u / s.step - kSlack);
        s.lo = min - k * s.step;
        s.hi = min + k * s.step;
        return s;
    }
    s.step = nice_step(max - min, ticks);
    s.lo = std::floor(min / s.step + kSlack) * s.step;
    s.hi = std::ceil(max / s.step - kSlack) * s.step;
    if (s.hi <= s.lo) s.hi = s.lo + s.step;
    return s;
}

bool away_from_zero(double lo, double hi) { return lo > 0 || hi < 0; }

ZeroRule zero_rule(int scale_check) {
    if (scale_check <= 0) return ZeroRule::Fit;
    return scale_check == 1 ? ZeroRule::Mark : ZeroRule::Refuse;
}

int decimals_for(double step) {
    step = std::fabs(step);
    if (step == 0 || !std::isfinite(step)) return 0;
    // Bounds the search for steps with no short decimal form: 0.25 has cap 3 and stops at 2, while
    // 1/3 runs to 3.
    const int cap = std::clamp(2 - static_cast<int>(std::floor(std::log10(step))), 0, 12);
    double scaled = step;
    for (int d = 0; d < cap; ++d, scaled *= 10)
        if (std::fabs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled)) return d;
    return cap;
}

std::string format_number(double v, int decimals) {
    char buf[64];
    if (std::fabs(v) >= 1e12) {
        std::snprintf(buf, sizeof buf, "%.6g", v);
        return buf;
    }
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 12), v);
    std::string s = buf;
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

std::size_t Bins::most() const {
    return counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
}

// lo counts too, since requested bins start at the least value: width 1 from 0.25 needs 2
// decimals.
int Bins::decimals() const { return std::max(decimals_for(width), decimals_for(lo)); }

Bins make_bins(const std::vector<double>& values, int requested, bool from_zero) {
    Bins b;
    if (values.empty()) return b;
    const auto [pmin, pmax] = std::minmax_element(values.begin(), values.end());
    double min = *pmin, max = *pmax;
    if (from_zero) {
        min = std::min(min, 0.0);
        max = std::max(max, 0.0);
    }
    std::size_t n = 0;
    if (max <= min) {
        b.width = min == 0 ? 1 : nice_step(std::fabs(min), 10);
        b.lo = std::floor(min / b.width + kSlack) * b.width;
        n = 1;
    } else if (requested > 0) {
        b.lo = min;
        b.width = (max - min) / requested;
        n = static_cast<std::size_t>(requested);
    } else {
        // 100 values give ceil(6.64) + 1 = 8 parts; rounding the width and lo can change the final
        // count.
        const int k = std::clamp(static_cast<int>(std::ceil(std::log2(static_cast<double>(values.size())))) + 1, 1, 20);
        b.width = nice_step(max - min, k);
        b.lo = std::floor(min / b.width + kSlack) * b.width;
        n = static_cast<std::size_t>(std::max(1.0, std::ceil((max - b.lo) / b.width - kSlack)));
    }
    b.counts.assign(n, 0);
    for (double v : values) {
        const double at = std::floor((v - b.lo) / b.width + kSlack);
        // The largest value lands on the upper edge: for 0..10 in 5 bins, 10 / 2 is 5 and is put
        // in bin 4.
        const std::size_t i = at <= 0 ? 0 : std::min(n - 1, static_cast<std::size_t>(at));
        ++b.counts[i];
    }
    return b;
}

}  // namespace plot
