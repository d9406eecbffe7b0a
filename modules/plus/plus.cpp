// PLUS, arithmetic down a column and across lines, for the words C and L
// alone or followed by one of + - * / %:
//
//   C+ [from [to]]  the numbers of the column under the cursor, on the lines
//                   from..to (no from: the line after the activated one; no
//                   to: down to the first line without a number there),
//                   added; the sum goes under the last line, its last digit
//                   in the column's right edge. C- the first less the
//                   others, C* the product, C/ the first divided by the
//                   others, C% the mean; C alone is C+.
//   L+ [from [to]]  on each line from..to (no from: the block of lines below
//                   the activated one; from alone: that line) the sum of its
//                   numbers, written after its last text with a blank
//                   between; L- L* L/ L% likewise, L alone is L+.
//
// Text after the operator in the first word is its first argument: C+12 is
// C+ 12. A column is the number around the cursor's column on the first
// line (number_text::spans: a word that reads as one number, thousands
// groups joined); below, the number that overlaps those columns, however
// wide. Numbers and results have at most `accuracy` digits
// (decimal::combine). The field changes all at once or not at all; what was
// done, and which lines had no number, is the notice.
#include <algorithm>
#include <string>
#include <vector>

#include "modules/sdk/activated_line.h"
#include "modules/sdk/decimal.h"
#include "modules/sdk/field_lines.h"
#include "modules/sdk/line_refs.h"
#include "modules/sdk/module.h"
#include "modules/sdk/number_text.h"
#include "modules/sdk/run_module.h"

namespace {

using dalmo_sdk::Line;
using dalmo_sdk::Outcome;
using dalmo_sdk::resolve_line_ref;
using module_line::refuse;

int accuracy(const dalmo_sdk::Module& m) {
    return std::clamp<int>(static_cast<std::int16_t>(m.var16(dalmo::SLOT_ACCURACY)), decimal::kMinAccuracy,
                           decimal::kMaxAccuracy);
}

const char* result_name(char op) {
    switch (op) {
        case '-': return "Difference";
        case '*': return "Product";
        case '/': return "Quotient";
        case '%': return "Mean";
    }
    return "Sum";
}

// Line numbers for a notice: "15, 17, 40", and "..." after the third.
std::string line_list(const std::vector<std::uint16_t>& lines) {
    std::string s;
    for (std::size_t i = 0; i < lines.size() && i < 3; ++i) s += (i ? ", " : "") + std::to_string(lines[i]);
    if (lines.size() > 3) s += ", ...";
    return s;
}

std::string without_text(const std::vector<std::uint16_t>& lines, const char* what) {
    if (lines.empty()) return "";
    return "; " + std::to_string(lines.size()) + (lines.size() == 1 ? " line" : " lines") + " without " + what +
           " (" + line_list(lines) + ")";
}

// The words of a text line (column 0 left out) with offsets that are columns.
std::vector<number_text::Span> spans_of(const std::string& line) {
    std::vector<number_text::Span> s = number_text::spans(std::string_view(line).substr(1));
    for (number_text::Span& w : s) {
        ++w.begin;
        ++w.end;
    }
    return s;
}

// A number written with a decimal comma, and none with a point, gives a
// result with a comma: the result is written as its numbers are.
struct Style {
    bool comma = false, point = false;
    void see(std::string_view written) {
        if (written.find(',') != std::string_view::npos) comma = true;
        if (written.find('.') != std::string_view::npos) point = true;
    }
    std::string write(std::string text) const {
        if (comma && !point) std::replace(text.begin(), text.end(), '.', ',');
        return text;
    }
};

// Why combine gave no value, naming the line of the number it names.
std::string failure_text(const decimal::Computed& c, const std::vector<std::uint16_t>& lines, int acc) {
    const std::string a = std::to_string(acc);
    switch (c.fault) {
        case decimal::Fault::TooLong:
            if (std::string(c.why).rfind("result", 0) == 0) return "Result too long for accuracy " + a + "!";
            return "Number in line " + std::to_string(lines[c.at]) + " too long for accuracy " + a + "!";
        case decimal::Fault::DivisionByZero:
            return "Division by zero: the number in line " + std::to_string(lines[c.at]) + " is 0!";
        default:
            return "Value out of range!";
    }
}

// The same, in a few words for a notice.
std::string short_failure(const decimal::Computed& c, int acc) {
    if (c.fault == decimal::Fault::TooLong)
        return std::string(std::string(c.why).rfind("result", 0) == 0 ? "result" : "a number") +
               " too long for accuracy " + std::to_string(acc);
    return c.why;
}

struct Request {
    char kind = 'C';
    char op = '+';
    std::vector<std::string> args;
};

Request read_request(const std::vector<std::string>& words) {
    Request r;
    const std::string w = module_line::command_word(words);
    r.kind = w[0];
    if (w.size() > 1) r.op = w[1];
    const std::string& first = words[0];
    const std::size_t skip = (first[0] == '-' ? 1 : 0) + 2;
    if (first.size() > skip) r.args.push_back(first.substr(skip));
    r.args.insert(r.args.end(), words.begin() + 1, words.end());
    return r;
}

// C: the column under the cursor.
int column(dalmo_sdk::Module& m, const dalmo_sdk::FieldLines& field, const Request& q) {
    const std::string use = std::string("Use: C") + q.op + " [from [to]]";
    if (q.args.size() > 2) {
        refuse(m, use);
        return 0;
    }
    const long col = static_cast<long>(m.var16(dalmo::SLOT_FIRST_COL)) + m.var16(dalmo::SLOT_CUR_COL) - 1;
    if (col < 1) {
        refuse(m, "Put the cursor on the numbers of the column!");
        return 0;
    }
    if (col > field.last_col()) {
        refuse(m, "Column " + std::to_string(col) + " is past the end of the lines (" +
                      std::to_string(field.last_col()) + ")!");
        return 0;
    }
    std::uint16_t from = 0, to = 0;
    if (!q.args.empty()) {
        if (!resolve_line_ref(m, q.args[0], 1, from)) return 0;
        if (q.args.size() > 1 && !resolve_line_ref(m, q.args[1], from, to)) return 0;
    } else {
        const std::uint16_t a = module_line::activated_line_number(m);
        if (a >= field.ed2()) {
            refuse(m, "No lines below the command!");
            return 0;
        }
        from = static_cast<std::uint16_t>(a + 1);
    }
    // The number around the cursor's column on the first line.
    std::size_t left = 0, right = 0;
    for (const number_text::Span& s : spans_of(m.read_line(from)))
        if (s.value && s.begin <= static_cast<std::size_t>(col) && static_cast<std::size_t>(col) < s.end) {
            left = s.begin;
            right = s.end;
        }
    if (right == 0) {
        refuse(m, "No number in column " + std::to_string(col) + " of line " + std::to_string(from) + "!");
        return 0;
    }

    std::vector<std::string> values;
    std::vector<std::uint16_t> lines, without;
    std::size_t edge = right;
    std::uint16_t last = from;
    Style style;
    for (std::uint32_t j = from; j <= (to ? to : field.ed2()); ++j) {
        const auto n = static_cast<std::uint16_t>(j);
        const std::string text = m.read_line(n);
        const std::vector<number_text::Span> words = spans_of(text);
        const number_text::Span* hit = nullptr;
        int overlaps = 0;
        for (const number_text::Span& s : words)
            if (s.begin < right && s.end > left) {
                ++overlaps;
                hit = &s;
            }
        if (overlaps == 1 && hit->value) {
            values.push_back(*hit->value);
            style.see(std::string_view(text).substr(hit->begin, hit->end - hit->begin));
            lines.push_back(n);
            edge = std::max(edge, hit->end);
            last = n;
        } else if (!to) {
            break;
        } else {
            without.push_back(n);
        }
    }
    const int acc = accuracy(m);
    decimal::Computed c = decimal::combine(values, q.op, acc);
    if (c.fault != decimal::Fault::None) {
        refuse(m, failure_text(c, lines, acc));
        return 0;
    }
    c.text = style.write(c.text);

    // Under the last line, the last digit in the right edge: into the line
    // below when the result's cells and one either side are blank there,
    // else into a line of its own, inserted.
    const std::uint16_t end = to ? to : last;
    const std::size_t width = c.text.size();
    const std::size_t start = edge > width + 1 ? edge - width : 1;
    if (start + width - 1 > field.last_col()) {
        refuse(m, "No room for " + c.text + " under the column!");
        return 0;
    }
    const auto place = [&](Line& l) {
        for (std::size_t i = 0; i < width; ++i) l.cells[start + i].ch = static_cast<std::uint8_t>(c.text[i]);
    };
    bool into_below = false;
    if (end < field.ed2()) {
        const std::string below = m.read_line(static_cast<std::uint16_t>(end + 1));
        const std::size_t lo = start - 1, hi = std::min<std::size_t>(start + width, field.last_col());
        into_below = std::all_of(below.begin() + static_cast<long>(std::max<std::size_t>(lo, 1)),
                                 below.begin() + static_cast<long>(hi + 1), [](char ch) { return ch == ' '; });
    }
    std::vector<Line> out;
    Outcome o;
    if (into_below) {
        out.push_back(field.read(static_cast<std::uint16_t>(end + 1)));
        place(out[0]);
        o = field.commit(static_cast<std::uint16_t>(end + 1), out);
    } else {
        out.push_back(field.fresh());
        place(out[0]);
        o = field.insert(end, out);
    }
    if (o == Outcome::PastLine) {
        refuse(m, "Not room for 1 line! (Use REDIM, please!)");
        return 0;
    }
    if (o != Outcome::Done) {
        refuse(m, "Not space for the shadow lines! (Use REDIM, please!)");
        return 0;
    }
    dalmo_sdk::show_output(m, static_cast<std::uint16_t>(end + 1));
    m.notice(std::string(result_name(q.op)) + " of " + std::to_string(values.size()) +
             (values.size() == 1 ? " number" : " numbers") + " in column " + std::to_string(left) + "-" +
             std::to_string(right - 1) + ": " + c.text + without_text(without, "a number"));
    m.set_result(1);
    return 0;
}

// L: each line of the range, its numbers.
int lines_across(dalmo_sdk::Module& m, const dalmo_sdk::FieldLines& field, const Request& q) {
    if (q.args.size() > 2) {
        refuse(m, std::string("Use: L") + q.op + " [from [to]]");
        return 0;
    }
    dalmo_sdk::LineRange range;
    if (!dalmo_sdk::range_from_words(m, q.args, 0, range)) return 0;
    if (range.empty()) {
        refuse(m, "No lines below the command!");
        return 0;
    }
    const int acc = accuracy(m);
    std::vector<Line> out;
    std::vector<std::uint16_t> without, failed;
    std::string first_failure;
    std::size_t done = 0;
    for (std::uint32_t j = range.from; j <= range.to; ++j) {
        const auto n = static_cast<std::uint16_t>(j);
        const std::string text = m.read_line(n);
        std::vector<std::string> values;
        std::vector<std::uint16_t> at;
        std::size_t last = 0;
        Style style;
        for (const number_text::Span& s : spans_of(text)) {
            if (s.value) {
                values.push_back(*s.value);
                at.push_back(n);
                style.see(std::string_view(text).substr(s.begin, s.end - s.begin));
            }
            last = s.end;
        }
        out.push_back(field.read(n));
        if (values.empty()) {
            without.push_back(n);
            continue;
        }
        decimal::Computed c = decimal::combine(values, q.op, acc);
        c.text = style.write(c.text);
        if (c.fault != decimal::Fault::None) {
            failed.push_back(n);
            if (first_failure.empty()) first_failure = short_failure(c, acc);
        }
        if (last + c.text.size() > field.last_col()) {
            refuse(m, "No room for " + c.text + " at the end of line " + std::to_string(n) + "!");
            return 0;
        }
        Line& l = out.back();
        for (std::size_t i = 0; i < c.text.size(); ++i)
            l.cells[last + 1 + i].ch = static_cast<std::uint8_t>(c.text[i]);
        ++done;
    }
    if (done == 0) {
        refuse(m, "No numbers on lines " + std::to_string(range.from) + "-" + std::to_string(range.to) + "!");
        return 0;
    }
    const Outcome o = field.commit(range.from, out);
    if (o != Outcome::Done) {
        refuse(m, "Not space for the shadow lines! (Use REDIM, please!)");
        return 0;
    }
    std::string report = std::string(result_name(q.op)) + "s written on " + std::to_string(done) +
                         (done == 1 ? " line" : " lines") + without_text(without, "numbers");
    if (!failed.empty())
        report += std::string("; ERR on ") + (failed.size() == 1 ? "line " : "lines ") + line_list(failed) + ": " +
                  first_failure;
    m.notice(report);
    m.set_result(1);
    return 0;
}

}  // namespace

static int module_main(dalmo_sdk::Module& m) {
    const dalmo_sdk::FieldLines field(m);
    const std::vector<std::string> words = module_line::activated_words(m);
    const std::string w = module_line::command_word(words);
    if (!field.valid() || w.empty() || (w[0] != 'C' && w[0] != 'L') ||
        (w.size() > 1 && std::string_view("+-*/%").find(w[1]) == std::string_view::npos)) {
        refuse(m, "Use: C+ or L+ [from [to]], with + - * / or %");
        return 0;
    }
    const Request q = read_request(words);
    if (q.kind == 'C') return column(m, field, q);
    return lines_across(m, field, q);
}

int main(int argc, char** argv) {
    return dalmo_sdk::run_module(argc, argv, module_main);
}
