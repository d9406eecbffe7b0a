/*
 * Turns a plot command into data and puts the finished text lines back into the field.
 * read_request parses the activated line into a Request, and the other steps take their columns,
 * lines, flags and insertion point from it. request_values and request_pairs then read the
 * numbers, cutting a fixed piece out of each line and splitting it with numbers_in. check_axis
 * applies the zero rule to an axis, and insert_output writes the result. Steps that fail report a
 * message through refuse and return false, so a caller only has to stop.
 */
#include "modules/plot/plot_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "modules/sdk/activated_line.h"
#include "modules/sdk/field_lines.h"
#include "modules/sdk/number_text.h"

namespace plot {

namespace {

using module_line::refuse;

// The limit of five digits keeps the later atoi calls well inside the range of int. An empty
// string fails too, so "-14" and "10-" are refused as columns.
bool all_digits(const std::string& s) {
    return !s.empty() && s.size() <= 5 && s.find_first_not_of("0123456789") == std::string::npos;
}

// The piece of line j in columns c, blanks where the line is shorter.
std::string piece(const dalmo_sdk::Module& m, std::uint16_t j, const Columns& c) {
    const std::string line = m.read_line(j);
    // The piece has the full width of the columns whatever the line's length: 10-14 gives five
    // characters. Columns count from 1 and index the line directly, so the character at index 0 is
    // not a text column.
    std::string s(static_cast<std::size_t>(c.last - c.first + 1), ' ');
    for (int k = c.first; k <= c.last && static_cast<std::size_t>(k) < line.size(); ++k)
        s[static_cast<std::size_t>(k - c.first)] = line[static_cast<std::size_t>(k)];
    return s;
}

std::string usage(const Request& r, Kind kind, bool file_word) {
    std::string u = "Use: " + r.word + (kind == Kind::Histogram ? " cols [from [to [bins]]]" : " xcols ycols [from [to]]");
    u += " [ZERO]";
    if (file_word) u += " [TO name]";
    return u;
}

}  // namespace

std::optional<Columns> parse_columns(const std::string& word, int last_col, std::string& error) {
    const std::size_t dash = word.find('-');
    // Without a dash both ends are the same word, so "10" becomes 10-10. Only the first dash
    // splits: "10-14-3" leaves "14-3" as the second part, which is not all digits and is refused.
    const std::string a = word.substr(0, dash), b = dash == std::string::npos ? a : word.substr(dash + 1);
    if (!all_digits(a) || !all_digits(b) || std::atoi(a.c_str()) < 1 || std::atoi(b.c_str()) < std::atoi(a.c_str())) {
        error = "Columns are written as 10-14, not '" + word.substr(0, 20) + "'!";
        return std::nullopt;
    }
    Columns c{std::atoi(a.c_str()), std::atoi(b.c_str())};
    if (c.last > last_col) {
        error = (c.first == c.last ? "Column " : "Columns ") + word + " past the line's end (column " +
                std::to_string(last_col) + ")!";
        return std::nullopt;
    }
    return c;
}

std::string describe(const Columns& c) {
    return c.first == c.last ? "column " + std::to_string(c.first)
                             : "columns " + std::to_string(c.first) + "-" + std::to_string(c.last);
}

std::string describe(const dalmo_sdk::LineRange& r) {
    return r.from == r.to ? "line " + std::to_string(r.from)
                          : "lines " + std::to_string(r.from) + "-" + std::to_string(r.to);
}

// Fills `out` from scratch on each call. After false it may still hold the numbers read before the
// bad part, so callers must look at the answer before they use it.
bool numbers_in(std::string_view text, std::vector<double>& out) {
    out.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        // Blanks at the end of the piece leave nothing more to read; without this stop an empty
        // part would go to the number reader.
        if (i == text.size()) break;
        // A number ends where two blanks (or the text) begin.
        std::size_t e = i;
        while (e < text.size() && !(text[e] == ' ' && (e + 1 == text.size() || text[e + 1] == ' '))) ++e;
        // A single blank stays inside the part: "12 345  7" is cut into "12 345" and "7", since
        // only the second gap is two blanks wide.
        const std::optional<std::string> n = number_text::read(text.substr(i, e - i));
        if (!n) return false;
        const double v = std::strtod(n->c_str(), nullptr);
        // strtod gives infinity for a number too large for a double, and that would spoil the sums
        // and scales made from the values.
        if (!std::isfinite(v)) return false;
        out.push_back(v);
        i = e;
    }
    return true;
}

Reading read_values(const dalmo_sdk::Module& m, const Columns& c, const dalmo_sdk::LineRange& r,
                    std::uint16_t skip_line) {
    Reading rd;
    std::vector<double> here;
    // The counter is wider than the 16-bit line numbers, so a range ending at 65535 still ends
    // instead of wrapping to 0.
    for (std::uint32_t j = r.from; j <= r.to; ++j) {
        // The command line itself may lie inside the range, and the digits on it are not data. It
        // is not counted as skipped either.
        if (j == skip_line) continue;
        // A line counts whole or not at all: if one part is no number, the good numbers beside it
        // are dropped and the line is counted in `without`.
        if (numbers_in(piece(m, static_cast<std::uint16_t>(j), c), here) && !here.empty()) {
            rd.values.insert(rd.values.end(), here.begin(), here.end());
        } else if (rd.without++ == 0) {
            rd.first_without = static_cast<std::uint16_t>(j);
        }
    }
    return rd;
}

PairReading read_pairs(const dalmo_sdk::Module& m, const Columns& x, const Columns& y,
                       const dalmo_sdk::LineRange& r, std::uint16_t skip_line) {
    PairReading rd;
    std::vector<double> xs, ys;
    for (std::uint32_t j = r.from; j <= r.to; ++j) {
        if (j == skip_line) continue;
        const auto n = static_cast<std::uint16_t>(j);
        // Equal counts are what keep rd.x and rd.y the same length, so that index i in both is one
        // point. Two numbers in x and one in y make the line count as skipped.
        if (numbers_in(piece(m, n, x), xs) && numbers_in(piece(m, n, y), ys) && !xs.empty() &&
            xs.size() == ys.size()) {
            rd.x.insert(rd.x.end(), xs.begin(), xs.end());
            rd.y.insert(rd.y.end(), ys.begin(), ys.end());
        } else if (rd.without++ == 0) {
            rd.first_without = n;
        }
    }
    return rd;
}

std::string short_number(double v) {
    char buf[32];
    // Values this close to zero print as plain 0, which also turns a negative zero into "0" rather
    // than "-0".
    std::snprintf(buf, sizeof buf, "%.6g", std::fabs(v) < 1e-300 ? 0.0 : v);
    return buf;
}

std::string value_summary(const std::vector<double>& v) {
    if (v.empty()) return "no numbers";
    if (v.size() == 1) return "1 number, " + short_number(v[0]);
    // The empty case has returned above, so both iterators can be dereferenced and the division
    // below has a count above zero. For 1, 2 and 6 the text gives least 1, largest 6, mean 3.
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    double sum = 0;
    for (double x : v) sum += x;
    return std::to_string(v.size()) + " numbers, least " + short_number(*lo) + ", largest " + short_number(*hi) +
           ", mean " + short_number(sum / static_cast<double>(v.size()));
}

std::string skipped_note(std::size_t without, std::uint16_t first) {
    if (without == 0) return {};
    return std::to_string(without) + (without == 1 ? " line" : " lines") + " without a number skipped (" +
           (without == 1 ? "" : "the first: ") + "line " + std::to_string(first) + ")";
}

std::string remark(const std::string& line) {
    std::size_t start = line.find(static_cast<char>(module_line::kCommandMark));
    // The search starts after the command mark, or at column 1 when the line has none.
    start = start == std::string::npos ? 1 : start + 1;
    std::size_t i = start;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == ',')) ++i;
        std::size_t e = i;
        while (e < line.size() && line[e] != ' ' && line[e] != ',') ++e;
        // Only a slash standing alone between blanks or commas starts the title; one inside a
        // word, as in "a/b", is passed over with its word.
        if (e == i + 1 && line[i] == '/') {
            const std::size_t b = line.find_first_not_of(" ,", e);
            if (b == std::string::npos) return {};
            return line.substr(b, line.find_last_not_of(' ') + 1 - b);
        }
        i = e;
    }
    return {};
}

bool read_request(dalmo_sdk::Module& m, Kind kind, bool file_word, Request& r) {
    if (!dalmo_sdk::field_sane(m)) {
        refuse(m, "The edit field is not a field of this editor!");
        return false;
    }
    r.activated = module_line::activated_line_number(m);
    if (r.activated == 0) {
        refuse(m, "The activated line is not in the field!");
        return false;
    }
    const std::string line = m.read_line(r.activated);
    const std::vector<std::string> words = module_line::command_words(line);
    r.word = module_line::command_word(words);
    r.title = remark(line);
    // The cast gives the 16-bit variable its sign, so 0xFFFF is seen as -1.
    r.scale_check = static_cast<std::int16_t>(m.var16(dalmo::SLOT_SCALE_CHECK));
    std::vector<std::string> rest;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string w = module_line::upper(words[i]);
        if (w == "ZERO") {
            r.zero = true;
        } else if (file_word && w == "TO") {
            if (i + 1 >= words.size()) {
                refuse(m, usage(r, kind, file_word));
                return false;
            }
            // Stepping over the name here keeps it from being taken for a column or a line.
            r.file = words[++i];
        } else {
            rest.push_back(words[i]);
        }
    }
    const std::size_t ncols = kind == Kind::Histogram ? 1 : 2;
    // The most words left once ZERO and TO are taken out: four for both kinds, being one column
    // word, two lines and the bins, or two column words and two lines.
    const std::size_t most = ncols + (kind == Kind::Histogram ? 3 : 2);
    if (rest.size() < ncols || rest.size() > most) {
        refuse(m, usage(r, kind, file_word));
        return false;
    }
    const int last_col = m.ed1() - 1;
    std::string error;
    const std::optional<Columns> x = parse_columns(rest[0], last_col, error);
    if (!x) {
        refuse(m, error);
        return false;
    }
    r.x = *x;
    if (kind == Kind::Scatter) {
        const std::optional<Columns> y = parse_columns(rest[1], last_col, error);
        if (!y) {
            refuse(m, error);
            return false;
        }
        r.y = *y;
    }
    // Bins are recognised only by being the fourth word. In "10-14 3 90 8" the 8 is the bins; in
    // "10-14 3 8" it is the last line of the range.
    if (kind == Kind::Histogram && rest.size() == most) {
        long bins = 0;
        if (!module_line::parse_count(rest.back(), bins) || bins < 1 || bins > kMostBins) {
            refuse(m, "Bins must be 1 to " + std::to_string(kMostBins) + ", not '" + rest.back().substr(0, 20) + "'!");
            return false;
        }
        r.bins = static_cast<int>(bins);
        rest.pop_back();
    }
    r.default_block = rest.size() == ncols;
    std::vector<std::string> refs(rest.begin() + static_cast<long>(ncols), rest.end());
    // The command word goes back in front so that the references start at index 1, as the call
    // below tells range_from_words.
    refs.insert(refs.begin(), r.word);
    if (!dalmo_sdk::range_from_words(m, refs, 1, r.range)) return false;
    if (r.range.empty()) {
        refuse(m, r.default_block ? "No data below the command line!" : "No lines to read!");
        return false;
    }
    return true;
}

bool check_axis(dalmo_sdk::Module& m, const Request& r, const std::string& axis, double lo, double hi,
                int decimals, std::vector<std::string>& notes, bool& marked) {
    marked = false;
    if (!away_from_zero(lo, hi)) return true;
    const std::string where = lo > 0 ? " starts at " + format_number(lo, decimals)
                                     : " ends at " + format_number(hi, decimals);
    switch (zero_rule(r.scale_check)) {
        case ZeroRule::Fit: return true;
        case ZeroRule::Mark:
            marked = true;
            // The histogram in P looks for "scale_check" in a note to decide whether to put the
            // break sign before it, so that word must stay in this text.
            notes.push_back(axis + where + ", not at 0 (scale_check=1)");
            return true;
        case ZeroRule::Refuse:
            refuse(m, "The " + axis + where + ", not at 0! (Write ZERO on the line.)");
            return false;
    }
    return true;
}

namespace {

// The line the output follows: the end of the data block when no lines were named, otherwise the
// command line, even if the named lines lie elsewhere.
std::uint16_t output_after(const Request& r) { return r.default_block ? r.range.to : r.activated; }

std::string no_room(std::size_t lines) {
    return "Not room for " + std::to_string(lines) + " lines! (Use REDIM, please!)";
}

}  // namespace

bool room_for_output(dalmo_sdk::Module& m, const Request& r, std::size_t texts) {
    // The blank line between the block and the output takes room too, so 22 texts need 23 lines.
    const std::size_t lines = texts + (r.default_block ? 1 : 0);
    dalmo_sdk::FieldLines fl(m);
    if (fl.valid() && fl.room_after(output_after(r)) >= lines) return true;
    refuse(m, no_room(lines));
    return false;
}

bool insert_output(dalmo_sdk::Module& m, const Request& r, const std::vector<std::string>& texts) {
    if (!room_for_output(m, r, texts.size())) return false;
    dalmo_sdk::FieldLines fl(m);
    std::vector<dalmo_sdk::Line> lines;
    if (r.default_block) lines.push_back(fl.fresh());
    for (const std::string& t : texts) lines.push_back(fl.text_line(t));
    const dalmo_sdk::Outcome o = fl.insert(output_after(r), lines);
    if (o == dalmo_sdk::Outcome::Done) {
        dalmo_sdk::show_output(m, static_cast<std::uint16_t>(output_after(r) + (r.default_block ? 2 : 1)));
        return true;
    }
    if (o == dalmo_sdk::Outcome::PastLine) refuse(m, no_room(lines.size()));
    else refuse(m, "The output does not fit the field!");
    return false;
}

// The last text column is ed1() - 1, the same limit read_request sets for column words.
int output_width(const dalmo_sdk::Module& m, int most) { return std::min<int>(m.ed1() - 1, most); }

bool request_values(dalmo_sdk::Module& m, const Request& r, Reading& rd) {
    rd = read_values(m, r.x, r.range, r.activated);
    if (!rd.values.empty()) return true;
    refuse(m, "No numbers in " + describe(r.x) + " of " + describe(r.range) + "!");
    return false;
}

bool request_pairs(dalmo_sdk::Module& m, const Request& r, int x_ticks, int y_ticks, PairReading& rd,
                   Scale& xs, Scale& ys) {
    rd = read_pairs(m, r.x, r.y, r.range, r.activated);
    // Checking x alone is enough, because read_pairs keeps both lists equally long. The least and
    // largest below need at least one value.
    if (rd.x.empty()) {
        refuse(m, "No pairs of numbers in " + describe(r.x) + " and " + describe(r.y) + " of " +
                      describe(r.range) + "!");
        return false;
    }
    const auto [xmin, xmax] = std::minmax_element(rd.x.begin(), rd.x.end());
    const auto [ymin, ymax] = std::minmax_element(rd.y.begin(), rd.y.end());
    xs = nice_scale(*xmin, *xmax, x_ticks, r.zero);
    ys = nice_scale(*ymin, *ymax, y_ticks, r.zero);
    return true;
}

}  // namespace plot
