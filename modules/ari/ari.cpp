// ARI, the arithmetic on a line: started for the "=" rule (the cursor just
// right of a "="), it computes the expression left of the "=" and writes the
// result after it, replacing what stood there up to the next blank.
//
// The "=" is the one activation found: the character at the cursor's column
// less one, counted from the 0xFE mark when the line has one (from the
// control column otherwise, which makes it the character left of the
// cursor); failing that, the character left of the cursor. The expression
// lies between the start of the command part (after the mark, or after the
// control column), or a "=" before it, and the "="; it begins at the first
// word from which the rest reads as an expression, so words in front of it
// ("Price 12.5*4=") are text. The arithmetic is modules/sdk/decimal.h's
// `compute`: + - * / % ^, parentheses, unary minus, sqrt ln exp abs round,
// exact where the value is rational, the result rounded to `accuracy`
// significant digits. An error writes "ERR" and says why as a notice; a
// result that does not fit on the line is refused and nothing changes.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "modules/sdk/activated_line.h"
#include "modules/sdk/decimal.h"
#include "modules/sdk/field_lines.h"
#include "modules/sdk/module.h"
#include "modules/sdk/run_module.h"

namespace {

using dalmo_sdk::Cell;
using dalmo_sdk::Line;
using dalmo_sdk::Outcome;

int accuracy(const dalmo_sdk::Module& m) {
    return std::clamp<int>(static_cast<std::int16_t>(m.var16(dalmo::SLOT_ACCURACY)), decimal::kMinAccuracy,
                           decimal::kMaxAccuracy);
}

// The column of the "=", or 0 when there is none where the cursor says.
std::size_t equals_column(const dalmo_sdk::Module& m, const std::string& t, std::size_t mark) {
    const long cur = static_cast<long>(m.var16(dalmo::SLOT_FIRST_COL)) + m.var16(dalmo::SLOT_CUR_COL) - 1;
    for (long at : {static_cast<long>(mark) + cur - 1, cur - 1}) {
        if (at > static_cast<long>(mark) && at < static_cast<long>(t.size()) && t[static_cast<std::size_t>(at)] == '=')
            return static_cast<std::size_t>(at);
    }
    return 0;
}

struct Answer {
    decimal::Computed c;
    std::size_t column = 0;  // where it went wrong, a column of the line
};

// The expression from the first word on which reads as one; when none
// does, the syntax error that lies furthest right (the text that came
// closest to an expression).
Answer compute_left_of(const std::string& t, std::size_t from, std::size_t eq, int accuracy) {
    Answer best;
    bool any = false;
    for (std::size_t k = from; k < eq; ++k) {
        if (t[k] == ' ' || (k > from && t[k - 1] != ' ')) continue;
        decimal::Computed c = decimal::compute(std::string_view(t).substr(k, eq - k), accuracy);
        const std::size_t column = k + c.at;
        if (c.fault != decimal::Fault::Syntax) return Answer{c, column};
        if (!any || column > best.column) best = Answer{c, column};
        any = true;
    }
    if (!any) {
        best.c.text = decimal::kError;
        best.c.fault = decimal::Fault::Syntax;
        best.c.why = "no expression left of the '='";
        best.column = eq;
    }
    return best;
}

std::string capitalised(std::string s) {
    if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

std::string reason(const Answer& a, int accuracy) {
    const std::string col = std::to_string(a.column);
    switch (a.c.fault) {
        case decimal::Fault::Syntax:
            if (std::string(a.c.why) == "no expression left of the '='") return "No expression left of the '='!";
            return "Syntax error at column " + col + ": " + a.c.why + "!";
        case decimal::Fault::TooLong:
            return "Number at column " + col + " too long for accuracy " + std::to_string(accuracy) + "!";
        case decimal::Fault::Range:
            // A value that cannot be written is the result's fault, wherever
            // it arose.
            if (std::string(a.c.why).rfind("result", 0) == 0) return capitalised(a.c.why) + "!";
            return capitalised(a.c.why) + " at column " + col + "!";
        default:
            return capitalised(a.c.why) + " at column " + col + "!";
    }
}

// The line with `text` in place of the word after the "="; the cells after
// it move with their shadows; the new characters take the shadow of the "=".
Line with_result(Line line, std::size_t eq, const std::string& text) {
    line.per_column();
    const std::size_t size = line.cells.size();
    std::size_t end = eq + 1;
    while (end < line.cells.size() && line.cells[end].ch != ' ') ++end;
    Cell like = line.cells[eq];
    like.ch = ' ';
    line.cells.erase(line.cells.begin() + static_cast<long>(eq + 1), line.cells.begin() + static_cast<long>(end));
    std::vector<Cell> put(text.size(), like);
    for (std::size_t i = 0; i < text.size(); ++i) put[i].ch = static_cast<std::uint8_t>(text[i]);
    line.cells.insert(line.cells.begin() + static_cast<long>(eq + 1), put.begin(), put.end());
    // A line that got shorter is filled up with blanks again (a colour of
    // the whole line goes on to its end).
    while (line.cells.size() < size) {
        Cell blank{' ', ' ', false};
        if (line.cells.back().implicit) blank = Cell{' ', line.cells.back().sh, true};
        line.cells.push_back(blank);
    }
    return line;
}

}  // namespace

static int module_main(dalmo_sdk::Module& m) {
    const dalmo_sdk::FieldLines field(m);
    const std::uint16_t n = module_line::activated_line_number(m);
    const std::string t = m.read_line(n);
    const std::size_t mark_at = t.find(static_cast<char>(module_line::kCommandMark));
    const std::size_t mark = mark_at == std::string::npos ? 0 : mark_at;
    const std::size_t eq = equals_column(m, t, mark);
    if (eq == 0) {
        module_line::refuse(m, "No '=' left of the cursor!");
        return 0;
    }
    std::size_t from = mark + 1;
    if (const std::size_t before = t.rfind('=', eq - 1); before != std::string::npos && before >= from)
        from = before + 1;
    const int acc = accuracy(m);
    const Answer a = compute_left_of(t, from, eq, acc);
    const bool failed = a.c.fault != decimal::Fault::None;

    std::vector<Line> lines{with_result(field.read(n), eq, a.c.text)};
    const Outcome o = field.commit(n, lines);
    if (o != Outcome::Done) {
        std::string why = o == Outcome::PastColumn ? "No room for " + a.c.text + " on the line!"
                                                   : "Not space for the shadow lines! (Use REDIM, please!)";
        if (failed) why = reason(a, acc) + " " + why;
        module_line::complain(m, why);
        m.set_result(1);
        return 0;
    }
    if (failed) m.notice(reason(a, acc));
    m.set_result(2);
    return 0;
}

int main(int argc, char** argv) {
    return dalmo_sdk::run_module(argc, argv, {dalmo_sdk::Needs::activated_line}, module_main);
}
