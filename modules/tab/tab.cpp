// TAB, tables of counts: "TAB cols [cols2] [from [to]]" counts the distinct
// values (the text of the columns, blanks around it taken away) over the
// lines and inserts the table below the activated line; with a second
// column range, a cross table. Columns are written as 10-14, or 10 for one;
// the second range always as a-b (17-17 for one column), since a lone
// number after the first range is a line. Without lines named it reads the
// block below the command (up to the next blank line) and writes the table
// after that block and a blank line, so the data stays under its command.
// Parameters: specmax values listed per range (the rest one row), results
// the percent of the lines the marked rows cover, speclist the most lines
// read.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/sdk/activated_line.h"
#include "modules/sdk/field_lines.h"
#include "modules/sdk/line_refs.h"
#include "modules/sdk/module.h"
#include "modules/sdk/run_module.h"
#include "modules/tab/tab_table.h"

namespace {

using module_line::refuse;

constexpr char kUsage[] = "Use: TAB cols [cols2] [from [to]]  (columns as 10-14)";

bool all_digits(const std::string& s) {
    if (s.empty() || s.size() > 5) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// "a-b" (or "a" when a single column is allowed) as text columns.
bool columns_word(const std::string& w, bool single, tab::Columns& c) {
    const std::size_t dash = w.find('-');
    const std::string a = w.substr(0, dash);
    const std::string b = dash == std::string::npos ? a : w.substr(dash + 1);
    if (dash == std::string::npos && !single) return false;
    if (!all_digits(a) || !all_digits(b)) return false;
    c.from = static_cast<unsigned>(std::stoul(a));
    c.to = static_cast<unsigned>(std::stoul(b));
    return true;
}

// Why a column range cannot be read on these lines, or "".
std::string columns_fault(const std::string& w, tab::Columns c, unsigned last_col) {
    if (c.from == 0) return "Columns " + w + ": the text columns begin at 1!";
    if (c.to < c.from) return "Columns " + w + " are reversed: write " + std::to_string(c.to) + "-" +
                              std::to_string(c.from) + "!";
    if (c.to > last_col)
        return "Columns " + w + " run past the end of the line (column " + std::to_string(last_col) + ")!";
    return {};
}

}  // namespace

static int module_main(dalmo_sdk::Module& m) {
    m.set_result(1);
    const dalmo_sdk::FieldLines field(m);
    const std::uint16_t at = module_line::activated_line_number(m);
    const std::vector<std::string> words = module_line::activated_words(m);

    tab::Columns c1, c2;
    if (words.size() < 2) {
        refuse(m, kUsage);
        return 0;
    }
    if (!columns_word(words[1], true, c1)) {
        refuse(m, "Columns '" + words[1].substr(0, 20) + "'? " + kUsage);
        return 0;
    }
    std::string fault = columns_fault(words[1], c1, field.last_col());
    if (!fault.empty()) {
        refuse(m, fault);
        return 0;
    }
    const bool crossed = words.size() > 2 && columns_word(words[2], false, c2);
    if (crossed) {
        fault = columns_fault(words[2], c2, field.last_col());
        if (!fault.empty()) {
            refuse(m, fault);
            return 0;
        }
    }

    dalmo_sdk::LineRange range;
    const std::size_t refs = crossed ? 3 : 2;
    if (!dalmo_sdk::range_from_words(m, words, refs, range)) return 0;
    const bool default_block = words.size() <= refs;
    if (range.empty()) {
        refuse(m, default_block ? "No lines to count: write the data right below the command, or name the lines!"
                                : "No lines to count!");
        return 0;
    }

    // speclist: the most lines read (0: no limit).
    const unsigned long in_range = range.to - range.from + 1u;
    const int speclist_word = static_cast<std::int16_t>(m.var16(dalmo::SLOT_SPECLIST));
    const unsigned speclist = speclist_word > 0 ? static_cast<unsigned>(speclist_word) : 0;
    const unsigned long read = speclist && in_range > speclist ? speclist : in_range;
    std::vector<std::string> first, second;
    for (unsigned long j = range.from; j < range.from + read; ++j) {
        const std::string line = m.read_line(static_cast<std::uint16_t>(j));
        first.push_back(tab::value_of(line, c1));
        if (crossed) second.push_back(tab::value_of(line, c2));
    }
    const std::string lines_note = read < in_range ? "first " + std::to_string(read) + " of " +
                                                         std::to_string(in_range) + " lines (speclist=" +
                                                         std::to_string(speclist) + ")"
                                                   : std::to_string(read) + (read == 1 ? " line" : " lines");

    tab::Limits limits;
    // specmax below 1 counts as 1; results is 0 to 100 (DM clamps it).
    const int specmax = static_cast<std::int16_t>(m.var16(dalmo::SLOT_SPECMAX));
    const int results = static_cast<std::int16_t>(m.var16(dalmo::SLOT_RESULTS));
    limits.specmax = specmax > 1 ? static_cast<unsigned>(specmax) : 1;
    limits.results = static_cast<unsigned>(std::clamp(results, 0, 100));
    limits.width = field.last_col();
    const tab::Table t = crossed ? tab::cross(first, second, words[1] + " x " + words[2], limits, lines_note)
                                 : tab::one_way(first, words[1], limits, lines_note);

    // Below the command, then a blank line; after the block read, a blank
    // line first.
    std::vector<dalmo_sdk::Line> out;
    if (default_block) out.push_back(field.fresh());
    for (const std::string& l : t.lines) out.push_back(field.text_line(l));
    if (!default_block) out.push_back(field.fresh());
    const std::uint16_t after = default_block ? range.to : at;
    const dalmo_sdk::Outcome o = field.insert(after, out);
    if (o == dalmo_sdk::Outcome::PastLine) {
        refuse(m, "Not room for " + std::to_string(out.size()) + " lines! (Use REDIM, please!)");
        return 0;
    }
    if (o != dalmo_sdk::Outcome::Done) {
        refuse(m, "TAB: the table could not be written!");
        return 0;
    }
    dalmo_sdk::show_output(m, static_cast<std::uint16_t>(after + (default_block ? 2 : 1)));
    m.notice(t.notice + (read < in_range ? " (first " + std::to_string(read) + " read, speclist)" : ""));
    return 0;
}

int main(int argc, char** argv) {
    return dalmo_sdk::run_module(argc, argv, {dalmo_sdk::Needs::activated_line, "TAB: the edit field is not sane!"}, module_main);
}
