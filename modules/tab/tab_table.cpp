/*
 * Turns lists of column texts into finished table lines and a notice. The caller cuts a value out
 * of each line with value_of, then passes the list to one_way, or two parallel lists to cross.
 * Both reduce a list to its distinct values through counted, fold what lies beyond specmax into a
 * last row or column for the others, and only then settle the widths, which depend on the labels
 * and totals. No state is kept between calls.
 */
#include "modules/tab/tab_table.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <unordered_map>

#include "modules/sdk/number_text.h"

namespace tab {

namespace {

// A value with what its order needs, read once: whether it is a number,
// and which.
struct Entry {
    std::string value;
    unsigned long count = 0;
    bool numeric = false;
    // Has a meaning only when numeric is true; value_order reads it only then.
    double number = 0;
};

Entry entry(const std::string& value, unsigned long count) {
    Entry e{value, count};
    if (const auto t = number_text::read(value)) {
        e.numeric = true;
        e.number = std::strtod(t->c_str(), nullptr);
    }
    return e;
}

// Values by value alone: numbers by size (and before texts), texts byte by
// byte, so that one number written in two ways ("1,5", "1.5") stays two
// values in a fixed order.
bool value_order(const Entry& a, const Entry& b) {
    // Puts "9" before "10", which a comparison by bytes would reverse. Equal numbers fall through
    // to the byte comparison below.
    if (a.numeric && b.numeric && a.number != b.number) return a.number < b.number;
    if (a.numeric != b.numeric) return a.numeric;
    return a.value < b.value;
}

// The distinct values with their counts, more often first, equal counts by
// value.
std::vector<Entry> counted(const std::vector<std::string>& values) {
    std::unordered_map<std::string, unsigned long> counts;
    counts.reserve(values.size());
    for (const std::string& v : values) ++counts[v];
    std::vector<Entry> e;
    e.reserve(counts.size());
    for (const auto& [v, n] : counts) e.push_back(entry(v, n));
    // The map gives its entries in no fixed order. As the values are distinct, the comparison ends
    // in a strict order, so the same input gives the same table each time.
    std::sort(e.begin(), e.end(), [](const Entry& a, const Entry& b) {
        if (a.count != b.count) return a.count > b.count;
        return value_order(a, b);
    });
    return e;
}

// Lines with nothing in the columns are counted as a value of their own, which needs a visible
// name in the table.
std::string label(const std::string& value) { return value.empty() ? "(blank)" : value; }

std::string others(std::size_t k) {
    return "(" + std::to_string(k) + (k == 1 ? " other)" : " others)");
}

// n of total in tenths of a percent, rounded half up.
unsigned share_of(unsigned long n, unsigned long total) {
    // Doubling both sides keeps the rounding in whole numbers: 1 of 16 gives (2000 + 16) / 32 =
    // 63, that is 6.3 percent. A total of 0 gives 0 instead of a division by zero.
    return total ? static_cast<unsigned>((n * 2000ULL + total) / (2ULL * total)) : 0;
}

std::string percent(unsigned t) { return std::to_string(t / 10) + "." + std::to_string(t % 10); }

// Pads to exactly w characters and cuts a longer text, so a long label cannot push the number
// columns out of line.
std::string left(std::string s, std::size_t w) {
    if (s.size() > w) s.resize(w);
    return s + std::string(w - s.size(), ' ');
}

// Unlike left, this never cuts, since a number without some of its digits would be wrong; callers
// size the column beforehand.
std::string right(const std::string& s, std::size_t w) {
    return s.size() >= w ? s : std::string(w - s.size(), ' ') + s;
}

std::string trim_right(std::string s) {
    const std::size_t e = s.find_last_not_of(' ');
    s.erase(e == std::string::npos ? 0 : e + 1);
    return s;
}

std::size_t digits(unsigned long n) { return std::to_string(n).size(); }

std::string plural(unsigned long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Index 0 is the control column, so column numbers serve directly as string indexes. A range that
// runs past the line is read up to its last character, and one that starts past it gives an empty
// value. With 4-9 on a line of size 7, three characters from index 4 are taken, then trimmed.
std::string value_of(const std::string& line, Columns c) {
    if (c.from == 0 || c.from >= line.size() || c.to < c.from) return {};
    std::string s = line.substr(c.from, std::min<std::size_t>(c.to, line.size() - 1) - c.from + 1);
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The counts are 0 because value_order does not look at them.
bool value_before(const std::string& a, const std::string& b) { return value_order(entry(a, 0), entry(b, 0)); }

// Rounds each share down, then hands out the missing tenths one per row. Counts 1, 1, 1 give 333
// each with remainder 1; the one tenth left goes to the first row, so the result is 334, 333, 333.
// Without any counts all shares stay 0.
std::vector<unsigned> tenths(const std::vector<unsigned long>& counts) {
    const unsigned long long total = std::accumulate(counts.begin(), counts.end(), 0ULL);
    std::vector<unsigned> t(counts.size(), 0);
    if (total == 0) return t;
    std::vector<std::pair<unsigned long long, std::size_t>> rest;  // remainder, row
    unsigned long long given = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const unsigned long long exact = counts[i] * 1000ULL;
        t[i] = static_cast<unsigned>(exact / total);
        given += t[i];
        rest.emplace_back(exact % total, i);
    }
    // The sort must be stable, so that among equal remainders the earlier row comes first.
    std::stable_sort(rest.begin(), rest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t k = 0; given < 1000 && k < rest.size(); ++k, ++given) ++t[rest[k].second];
    return t;
}

Table one_way(const std::vector<std::string>& values, const std::string& title, const Limits& limits,
              const std::string& lines_note) {
    const std::vector<Entry> all = counted(values);
    // At least one value is listed even with specmax 0.
    const std::size_t listed = std::min<std::size_t>(all.size(), std::max(1u, limits.specmax));
    std::vector<std::string> labels;
    std::vector<unsigned long> counts;
    for (std::size_t i = 0; i < listed; ++i) {
        labels.push_back(label(all[i].value));
        counts.push_back(all[i].count);
    }
    if (listed < all.size()) {
        unsigned long rest = 0;
        for (std::size_t i = listed; i < all.size(); ++i) rest += all[i].count;
        // This row comes after the listed ones, and marking stops at `listed`, so it never gets a
        // star.
        labels.push_back(others(all.size() - listed));
        counts.push_back(rest);
    }
    const unsigned long total = values.size();
    const std::vector<unsigned> share = tenths(counts);

    // The result rows: the values from the top until they hold `results`
    // percent of the lines (the row that reaches it is one of them). Like
    // cum %, this goes by the lines counted, not by the rounded shares,
    // whose sum drifts from the true share.
    std::size_t marked = 0;
    unsigned long held = 0;
    if (limits.results > 0) {
        // Compares held / total with results / 100 without dividing. With results 70 and counts 5,
        // 2, 2, 1, the first row holds 500 of the 700 needed and the second reaches 700, so two
        // rows are marked.
        for (std::size_t i = 0; i < listed && held * 100ULL < limits.results * 1ULL * total; ++i) {
            held += counts[i];
            ++marked;
        }
    }

    const std::size_t cw = std::max<std::size_t>(5, digits(total));
    // The three number columns with a blank before each, and room for " *" only when some row is
    // marked.
    const std::size_t numbers = 1 + cw + 1 + 5 + 1 + 5 + (marked ? 2 : 0);
    std::size_t w = 5;
    for (const std::string& l : labels) w = std::max(w, l.size());
    // Only the label column gives way when the line is too narrow; left then cuts the labels. It
    // never goes below one character.
    if (w + numbers > limits.width) w = limits.width > numbers + 1 ? limits.width - numbers : 1;

    Table t;
    t.lines.push_back("TAB " + title + ": " + lines_note + ", " + plural(all.size(), "value", "values"));
    t.lines.push_back(left("value", w) + " " + right("count", cw) + " " + right("%", 5) + " " + right("cum %", 5));
    unsigned long down_to = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        down_to += counts[i];
        t.lines.push_back(left(labels[i], w) + " " + right(std::to_string(counts[i]), cw) + " " +
                          right(percent(share[i]), 5) + " " + right(percent(share_of(down_to, total)), 5) +
                          (i < marked ? " *" : ""));
    }
    t.lines.push_back(left("total", w) + " " + right(std::to_string(total), cw) + " " + right("100.0", 5));
    if (marked)
        t.lines.push_back("* " + plural(marked, "value holds ", "values hold ") + percent(share_of(held, total)) +
                          "% of the lines (results=" + std::to_string(limits.results) + ")");
    for (std::string& l : t.lines) l = trim_right(l);

    t.notice = "TAB " + title + ": " + plural(all.size(), "value", "values") + " in " +
               plural(total, "line", "lines");
    if (listed < all.size())
        t.notice += ", " + std::to_string(all.size() - listed) + " of them in one row (specmax=" +
                    std::to_string(limits.specmax) + ")";
    return t;
}

// rows and cols must be equally long, entry i of both coming from the same line.
Table cross(const std::vector<std::string>& rows, const std::vector<std::string>& cols,
            const std::string& title, const Limits& limits, const std::string& lines_note) {
    const std::size_t max = std::max(1u, limits.specmax);
    // Rows and columns both by count, more often first; the columns are
    // shown in the order of their values further down.
    const std::vector<Entry> row_all = counted(rows);
    const std::vector<Entry> col_all = counted(cols);
    const std::size_t nrows = std::min(row_all.size(), max), ncols = std::min(col_all.size(), max);
    std::unordered_map<std::string, std::size_t> row_at, col_at;
    // Values past the listed ones all share index nrows, the row of the others: with 5 values and
    // specmax 2 the indexes are 0, 1, 2, 2, 2.
    for (std::size_t i = 0; i < row_all.size(); ++i) row_at[row_all[i].value] = std::min(i, nrows);
    for (std::size_t i = 0; i < col_all.size(); ++i) col_at[col_all[i].value] = std::min(i, ncols);
    // The comparison adds 1 only when some values were left over, so no empty row or column for
    // others appears.
    const std::size_t R = nrows + (nrows < row_all.size()), C = ncols + (ncols < col_all.size());

    std::vector<std::vector<unsigned long>> cell(R, std::vector<unsigned long>(C, 0));
    std::vector<unsigned long> row_total(R, 0), col_total(C, 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t r = row_at[rows[i]], c = col_at[cols[i]];
        ++cell[r][c];
        ++row_total[r];
        ++col_total[c];
    }
    std::vector<std::string> row_label, col_label;
    for (std::size_t i = 0; i < nrows; ++i) row_label.push_back(label(row_all[i].value));
    if (R > nrows) row_label.push_back(others(row_all.size() - nrows));
    for (std::size_t i = 0; i < ncols; ++i) col_label.push_back(label(col_all[i].value));
    if (C > ncols) col_label.push_back(others(col_all.size() - ncols));

    const unsigned long total = rows.size();
    std::size_t w = 5;
    for (const std::string& l : row_label) w = std::max(w, l.size());
    std::vector<std::size_t> cw(C);
    // A column's total is at least as large as any of its cells, so a width that fits the total
    // fits them too.
    for (std::size_t c = 0; c < C; ++c) cw[c] = std::max(col_label[c].size(), digits(col_total[c]));
    const std::size_t tw = std::max<std::size_t>(5, digits(total));

    // As many columns as the line holds, the most frequent first (the
    // "others" column last); the totals stay.
    std::size_t shown = 0, used = w + 1 + tw;
    while (shown < C && used + 1 + cw[shown] <= limits.width) used += 1 + cw[shown++];
    // True only when the label and total columns alone are too wide, so no value column was taken.
    // With width 20 and tw 5 the label gets 14 characters.
    if (used > limits.width) w = limits.width > tw + 2 ? limits.width - tw - 1 : 1;
    // Those shown in the order of their values, so that hours, years or
    // classes read left to right; the "others" column stays at the end.
    std::vector<std::size_t> order(shown);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Column ncols, the one for the others, has no entry in col_all and must stay out of the sort.
    std::sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(std::min(shown, ncols)),
              [&](std::size_t a, std::size_t b) { return value_order(col_all[a], col_all[b]); });

    // Heading, body and total rows all pass through here, which keeps them aligned. It reads w and
    // order by reference, so both must be final before the first call. The field function gets the
    // column's index by frequency, as cell and col_total use it, not its place on the line.
    auto line = [&](const std::string& head, auto&& field, const std::string& tot) {
        std::string s = left(head, w);
        for (const std::size_t c : order) s += " " + right(field(c), cw[c]);
        return trim_right(s + " " + right(tot, tw));
    };
    Table t;
    t.lines.push_back("TAB " + title + ": " + lines_note + ", " + std::to_string(row_all.size()) + " x " +
                      std::to_string(col_all.size()) + " values");
    t.lines.push_back(line("", [&](std::size_t c) { return col_label[c]; }, "total"));
    for (std::size_t r = 0; r < R; ++r)
        t.lines.push_back(line(row_label[r], [&](std::size_t c) { return std::to_string(cell[r][c]); },
                               std::to_string(row_total[r])));
    t.lines.push_back(line("total", [&](std::size_t c) { return std::to_string(col_total[c]); },
                           std::to_string(total)));
    // The row totals and the total row's last number still include the lines of the columns cut.
    if (shown < C)
        t.lines.push_back("(" + std::to_string(C - shown) + " of " + std::to_string(C) + " columns cut)");

    // What matters most first: DM shows the notice cut to the window.
    t.notice = "TAB " + title + ": ";
    if (shown < C) t.notice += "only " + std::to_string(shown) + " of " + std::to_string(C) + " columns fit, ";
    t.notice += std::to_string(row_all.size()) + " x " + std::to_string(col_all.size()) + " values in " +
                plural(total, "line", "lines");
    if (R > nrows || C > ncols) t.notice += ", the rest in one row or column (specmax=" + std::to_string(limits.specmax) + ")";
    return t;
}

}  // namespace tab
