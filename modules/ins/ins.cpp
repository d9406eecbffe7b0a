// INS: the command words INSERT, DELETE and SYSTEM.
//   INSERT [n]         n blank lines (1) after the activated line
//   DELETE from [to]   removes the lines; the lines below move up with their
//                      shadows. More than one line is asked for first:
//                      "Delete n lines (Y/N)?", Y or y deletes. The range
//                      may not hold the activated line itself.
//   SYSTEM             a report below the line: version, field, used lines,
//                      free shadow slots, directories, parameter file
// Lines that would fall off the end of the field are never pushed off: the
// command is refused and the field stays as it was.
#include <cstdint>
#include <string>
#include <vector>

#include "modules/ins/system_report.h"
#include "modules/sdk/activated_line.h"
#include "modules/sdk/field_lines.h"
#include "modules/sdk/line_refs.h"
#include "modules/sdk/module.h"
#include "modules/sdk/module_terminal.h"
#include "modules/sdk/run_module.h"

namespace {

using dalmo_sdk::FieldLines;
using dalmo_sdk::Line;
using dalmo_sdk::LineRange;
using dalmo_sdk::Outcome;
using module_line::refuse;

void not_room(dalmo_sdk::Module& m, std::size_t n) {
    refuse(m, "Not room for " + std::to_string(n) + (n == 1 ? " line" : " lines") + "! (Use REDIM, please!)");
}

void insert_lines(dalmo_sdk::Module& m, const FieldLines& f, std::uint16_t at, const std::vector<std::string>& words) {
    long n = 1;
    if (words.size() > 1 && (!module_line::parse_count(words[1], n) || n < 1))
        return refuse(m, "Number of lines '" + words[1].substr(0, 32) + "' not valid!");
    if (n > f.room_after(at)) return not_room(m, static_cast<std::size_t>(n));  // before any line is made
    std::vector<Line> lines(static_cast<std::size_t>(n), f.fresh());
    if (f.insert(at, lines) != Outcome::Done) not_room(m, static_cast<std::size_t>(n));
}

// The question on the message line; Y or y is yes, any other key no.
bool confirmed(dalmo_sdk::Module& m, const std::string& question) {
    m.show_on_message_row(question, '5');
    dalmo_sdk::Terminal term(m);
    const dalmo_sdk::PcKey k = term.read_key();
    return k.ch == 'Y' || k.ch == 'y';
}

// The window follows the activated line when lines above it go.
void keep_cursor_on(dalmo_sdk::Module& m, std::uint16_t line) {
    std::uint16_t& first = m.var16(dalmo::SLOT_FIRST_LINE);
    std::uint16_t& row = m.var16(dalmo::SLOT_CUR_ROW);
    if (line >= first) {
        row = static_cast<std::uint16_t>(line - first + 1);
    } else {
        first = line;
        row = 1;
    }
}

void delete_lines(dalmo_sdk::Module& m, const FieldLines& f, std::uint16_t at, const std::vector<std::string>& words) {
    if (words.size() < 2) return refuse(m, "Incomplete DELETE operation!");
    LineRange r;
    if (!dalmo_sdk::range_from_words(m, words, 1, r)) return;
    if (at >= r.from && at <= r.to) return refuse(m, "DELETE does not delete its own line!");
    const unsigned n = r.to - r.from + 1u;
    if (n > 1 && !confirmed(m, "Delete " + std::to_string(n) + " lines (Y/N)?")) {
        m.notice("Nothing deleted");
        return;
    }
    f.remove(r.from, r.to);
    if (r.to < at) keep_cursor_on(m, static_cast<std::uint16_t>(at - n));
}

void system_command(dalmo_sdk::Module& m, const FieldLines& f, std::uint16_t at) {
    // A line longer than the field's lines goes on below, indented by two.
    std::vector<Line> lines;
    const std::size_t width = f.last_col();
    for (std::string text : ins::system_report(m, f)) {
        lines.push_back(f.text_line(text.substr(0, width)));
        for (std::size_t from = width; from < text.size() && width > 2; from += width - 2)
            lines.push_back(f.text_line("  " + text.substr(from, width - 2)));
    }
    if (f.insert(at, lines) != Outcome::Done) not_room(m, lines.size());
    else dalmo_sdk::show_output(m, static_cast<std::uint16_t>(at + 1));
}

}  // namespace

static int module_main(dalmo_sdk::Module& m) {
    const FieldLines f(m);
    const std::uint16_t at = module_line::activated_line_number(m);
    const std::vector<std::string> words = module_line::activated_words(m);
    const std::string word = module_line::command_word(words);
    if (word == "INSERT") insert_lines(m, f, at, words);
    else if (word == "DELETE") delete_lines(m, f, at, words);
    else if (word == "SYSTEM") system_command(m, f, at);
    else refuse(m, "Operation " + word + " not available! (INSERT, DELETE or SYSTEM)");
    return 0;
}

int main(int argc, char** argv) {
    return dalmo_sdk::run_module(argc, argv, {dalmo_sdk::Needs::activated_line, "The edit field is not in order!"}, module_main);
}
