// FIND: searching and replacing in the edit field.
//
//   Alt-F5 (module info string "F")  asks "Find ? " on the message line with
//       the last search offered again and moves the cursor and the window to
//       the next occurrence after the cursor, wrapping at the end of the
//       field to its top.
//   FIND text [from [to]]             the first occurrence in the lines.
//   REPLACE old new [from [to]]       every occurrence in the lines; each
//       line keeps its length, and a line whose text would be pushed past
//       the last column is left as it was and counted as refused. The field
//       is written to the recovery file first, so LOAD of it undoes the lot.
//
// Without a range both work from the line after the activated one to the
// end of the field. Letters are compared without regard to case
// (find_text.h). The last search is kept in the area of slot 28, which DM
// does not use, as a zero-terminated text.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "modules/find/find_text.h"
#include "modules/sdk/activated_line.h"
#include "modules/sdk/data_path.h"
#include "modules/sdk/edit_file_writer.h"
#include "modules/sdk/field_lines.h"
#include "modules/sdk/line_refs.h"
#include "modules/sdk/load_back.h"
#include "modules/sdk/module.h"
#include "modules/sdk/module_terminal.h"
#include "modules/sdk/recovery_file.h"
#include "modules/sdk/run_module.h"
#include "platform/dosfs.h"

namespace {

using dalmo_sdk::Module;
using module_line::refuse;

constexpr std::size_t kAreaBytes = 360;  // slot 28

std::string last_search(const Module& m) {
    const char* area = m.text(dalmo::SLOT_AREA360);
    if (!area) return {};
    const std::size_t n = strnlen(area, kAreaBytes);
    // Without its zero byte the area holds no text of ours.
    return n < kAreaBytes ? std::string(area, n) : std::string();
}

void keep_search(const Module& m, const std::string& text) {
    char* area = m.text(dalmo::SLOT_AREA360);
    if (!area) return;
    const std::size_t n = std::min(text.size(), kAreaBytes - 1);
    std::memcpy(area, text.data(), n);
    area[n] = 0;
}

std::uint16_t last_col(const Module& m) { return static_cast<std::uint16_t>(m.ed1() - 1); }

struct Hit {
    std::uint16_t line = 0, col = 0;
    bool wrapped = false;
};

// The next occurrence after column col of line, wrapping from the end of
// the field to its top; the place itself is found last.
std::optional<Hit> next_after(const Module& m, const std::string& needle, std::uint16_t line, std::uint16_t col) {
    const std::uint16_t ed2 = m.ed2(), lc = last_col(m);
    if (std::size_t k = find_text::find_in(m.line(line), lc, needle, col + 1u))
        return Hit{line, static_cast<std::uint16_t>(k), false};
    for (std::uint32_t j = line + 1u; j <= ed2; ++j)
        if (std::size_t k = find_text::find_in(m.line(static_cast<std::uint16_t>(j)), lc, needle, 1))
            return Hit{static_cast<std::uint16_t>(j), static_cast<std::uint16_t>(k), false};
    for (std::uint32_t j = 1; j <= line; ++j) {
        const std::size_t k = find_text::find_in(m.line(static_cast<std::uint16_t>(j)), lc, needle, 1);
        if (k && (j < line || k <= col)) return Hit{static_cast<std::uint16_t>(j), static_cast<std::uint16_t>(k), true};
        if (k) break;
    }
    return std::nullopt;
}

// Puts the cursor on the first character of an occurrence and moves the
// window only as far as it must to show it, as the editor keeps its
// variables: first_line 1 .. ed2 - er3 + 1, cur_row 1 .. er3, first_col a
// page of ec3 columns, 1 .. last_col - ec3 + 1, cur_col 1 .. ec3.
void show_found(Module& m, std::uint16_t line, std::uint16_t col, std::size_t length) {
    using namespace dalmo;
    const long er3 = std::max<long>(1, m.var16(SLOT_ER3));
    const long ec3 = std::max<long>(1, m.var16(SLOT_EC3));
    const long ed2 = m.ed2(), lc = last_col(m);
    long first_line = m.var16(SLOT_FIRST_LINE), first_col = m.var16(SLOT_FIRST_COL);
    if (line < first_line || line > first_line + er3 - 1)
        first_line = std::clamp<long>(line, 1, std::max<long>(1, ed2 - er3 + 1));
    const long end = std::min<long>(col + static_cast<long>(length) - 1, lc);
    if (col < first_col || end > first_col + ec3 - 1) {
        first_col = 1 + (col - 1) / ec3 * ec3;
        if (end > first_col + ec3 - 1) first_col = col;
        first_col = std::clamp<long>(first_col, 1, std::max<long>(1, lc - ec3 + 1));
    }
    m.var16(SLOT_FIRST_LINE) = static_cast<std::uint16_t>(first_line);
    m.var16(SLOT_CUR_ROW) = static_cast<std::uint16_t>(line - first_line + 1);
    m.var16(SLOT_FIRST_COL) = static_cast<std::uint16_t>(first_col);
    m.var16(SLOT_CUR_COL) = static_cast<std::uint16_t>(col - first_col + 1);
}

std::string not_found(const std::string& text) { return "Not found: " + text; }

// The question on the message line. The offered text stands in the block
// colour until the first key: a character replaces it, Backspace, Right
// and End take it for editing. Enter gives the answer, Esc (or Ctrl-C)
// nothing.
std::optional<std::string> ask(Module& m, dalmo_sdk::Terminal& term, const std::string& offered) {
    const int row = m.message_row();
    const int width = std::max(m.message_width(), 10);
    const std::string prompt = "Find ? ";
    const std::size_t most = last_col(m);
    std::string answer = offered.substr(0, most);
    bool fresh = !answer.empty();
    for (;;) {
        // A long answer shows its end.
        const std::size_t room = static_cast<std::size_t>(width - 1) - prompt.size();
        const std::string shown = answer.size() > room ? answer.substr(answer.size() - room) : answer;
        m.write_screen(row, 1, std::string(static_cast<std::size_t>(width), ' '), m.attr(' '));
        m.write_screen(row, 1, prompt, m.attr('5'));
        m.write_screen(row, static_cast<int>(prompt.size()) + 1, shown, m.attr(fresh ? '7' : '5'));
        m.set_cursor(row, static_cast<int>(prompt.size() + shown.size()) + 1);
        const dalmo_sdk::PcKey k = term.read_key();
        if (k.ch == 27 || k.ch == 3) return std::nullopt;
        if (k.ch == 13) return answer;
        if (k.ch == 8) {
            if (!answer.empty()) answer.pop_back();
            fresh = false;
        } else if (k.ch == 0) {
            if (k.scan == dalmo_sdk::scan::Right || k.scan == dalmo_sdk::scan::End) fresh = false;
        } else if (k.ch >= 32) {
            if (fresh) answer.clear();
            fresh = false;
            if (answer.size() < most) answer += static_cast<char>(k.ch);
        }
    }
}

void find_key(Module& m) {
    dalmo_sdk::Terminal term(m);
    const std::string last = last_search(m);
    const std::optional<std::string> answer = ask(m, term, last);
    if (!answer) return;
    const std::string text = answer->empty() ? last : *answer;
    if (text.empty()) {
        refuse(m, "Nothing to find: the search text is empty!");
        return;
    }
    keep_search(m, text);
    const std::uint16_t line = module_line::activated_line_number(m);
    if (line == 0) return;
    const long col = static_cast<long>(m.var16(dalmo::SLOT_FIRST_COL)) + m.var16(dalmo::SLOT_CUR_COL) - 1;
    const auto hit = next_after(m, text, line, static_cast<std::uint16_t>(std::clamp<long>(col, 0, m.ed1())));
    if (!hit) {
        m.notice(not_found(text));
        return;
    }
    show_found(m, hit->line, hit->col, text.size());
    if (hit->wrapped) m.notice("Search wrapped to the top of the field");
}

// The words of the activated line, or nothing after a complaint.
std::optional<std::vector<find_text::Word>> line_words(Module& m) {
    const std::uint16_t n = module_line::activated_line_number(m);
    find_text::Words w = find_text::quoted_words(n ? m.read_line(n) : std::string());
    if (!w.error.empty()) {
        refuse(m, w.error);
        return std::nullopt;
    }
    return w.words;
}

// words[at], words[at + 1] as from and to; none: the line after the
// activated one to the end of the field.
std::optional<dalmo_sdk::LineRange> range_of(Module& m, const std::vector<find_text::Word>& words, std::size_t at) {
    if (words.size() > at + 2) {
        refuse(m, "Too many words: a text with blanks goes in double quotes!");
        return std::nullopt;
    }
    dalmo_sdk::LineRange range;
    if (words.size() <= at) {
        range.from = static_cast<std::uint16_t>(module_line::activated_line_number(m) + 1);
        range.to = m.ed2();
        return range;
    }
    std::vector<std::string> plain;
    for (const auto& w : words) plain.push_back(w.text);
    if (!dalmo_sdk::range_from_words(m, plain, at, range)) return std::nullopt;
    return range;
}

bool search_text(Module& m, const std::vector<find_text::Word>& words, std::size_t at, const char* command) {
    if (words.size() <= at) {
        refuse(m, std::string("Incomplete ") + command + " operation!");
        return false;
    }
    if (words[at].text.empty()) {
        refuse(m, "Nothing to find: the search text is empty!");
        return false;
    }
    return true;
}

void find_command(Module& m, const std::vector<find_text::Word>& words) {
    if (!search_text(m, words, 1, "FIND")) return;
    const std::string& text = words[1].text;
    const auto range = range_of(m, words, 2);
    if (!range) return;
    keep_search(m, text);
    const std::uint16_t lc = last_col(m);
    Hit first;
    long count = 0;
    for (std::uint32_t j = range->from; j <= range->to && j <= m.ed2(); ++j) {
        const std::uint8_t* l = m.line(static_cast<std::uint16_t>(j));
        for (std::size_t k = find_text::find_in(l, lc, text, 1); k; k = find_text::find_in(l, lc, text, k + text.size())) {
            if (count++ == 0) first = Hit{static_cast<std::uint16_t>(j), static_cast<std::uint16_t>(k), false};
        }
    }
    if (count == 0) {
        m.notice(not_found(text));
        return;
    }
    show_found(m, first.line, first.col, text.size());
    m.notice(std::to_string(count) + " found, the first on line " + std::to_string(first.line));
}

// The field as it stands, to the recovery file (tempdisk + "DALMO.EDT", or
// the name DM gives); empty, or what went wrong.
std::string save_field(const Module& m, std::string& dos) {
    dos = dalmo_sdk::recovery_dos_path(m.text(dalmo::SLOT_TEMPDISK));
    const auto host = platform::DosFs::instance().host_path(dos);
    if (!host) return "no such directory";
    const std::string kept = dalmo_sdk::keep_earlier_field(*host);
    if (!kept.empty()) return "the field of the run before could not be kept: " + kept;
    const dalmo_sdk::FieldImage img{m.field(), m.shadow_index(), m.ed1(), m.ed2(), m.ed3()};
    return dalmo_sdk::write_edit_file(*host, img);
}

struct Changed {
    std::uint16_t line;
    dalmo_sdk::Line cells;
};

// Line j with every occurrence of old replaced; the characters after an
// occurrence shift with their shadows, and the new characters take the
// shadows of the characters they replace (the last one's when the new text
// is longer). Nothing when the line would lose text past the last column.
std::optional<dalmo_sdk::Line> replaced_line(const dalmo_sdk::FieldLines& fl, std::uint16_t j, const std::string& old_text,
                                             const std::string& new_text, long& count) {
    const dalmo_sdk::Line in = fl.read(j);
    const std::uint16_t lc = fl.last_col();
    std::vector<std::uint8_t> bytes(in.cells.size());
    for (std::size_t k = 0; k < in.cells.size(); ++k) bytes[k] = in.cells[k].ch;
    dalmo_sdk::Line out;
    out.whole = in.whole;
    out.cells.push_back(in.cells[0]);
    count = 0;
    std::size_t pos = 1;
    while (pos <= lc) {
        const std::size_t k = find_text::find_in(bytes.data(), lc, old_text, pos);
        const std::size_t stop = k ? k : lc + 1u;
        out.cells.insert(out.cells.end(), in.cells.begin() + static_cast<long>(pos), in.cells.begin() + static_cast<long>(stop));
        if (!k) break;
        for (std::size_t i = 0; i < new_text.size(); ++i) {
            dalmo_sdk::Cell c = in.cells[k + std::min(i, old_text.size() - 1)];
            c.ch = static_cast<std::uint8_t>(new_text[i]);
            out.cells.push_back(c);
        }
        ++count;
        pos = k + old_text.size();
    }
    // A line coloured whole keeps its colour whatever moves; a blank of it
    // that falls off the end loses nothing.
    for (std::size_t k = fl.ed1(); k < out.cells.size(); ++k) {
        const dalmo_sdk::Cell& c = out.cells[k];
        if (c.ch != ' ' || (!out.whole && dalmo_sdk::holds_something(c))) return std::nullopt;
    }
    out.cells.resize(fl.ed1());
    return out;
}

void replace_command(Module& m, const std::vector<find_text::Word>& words) {
    if (!search_text(m, words, 1, "REPLACE")) return;
    if (words.size() < 3) {
        refuse(m, "Incomplete REPLACE operation!");
        return;
    }
    const std::string& old_text = words[1].text;
    const std::string& new_text = words[2].text;
    const auto range = range_of(m, words, 3);
    if (!range) return;
    const dalmo_sdk::FieldLines fl(m);
    if (!fl.valid()) {
        m.set_result(-1);
        return;
    }
    const std::uint16_t lc = fl.last_col();
    long replaced = 0, refused = 0;
    std::vector<Changed> changed;
    for (std::uint32_t j = range->from; j <= range->to && j <= fl.ed2(); ++j) {
        const auto line = static_cast<std::uint16_t>(j);
        const std::uint8_t* l = m.line(line);
        if (!find_text::find_in(l, lc, old_text, 1)) continue;
        long count = 0;
        std::optional<dalmo_sdk::Line> out = replaced_line(fl, line, old_text, new_text, count);
        // A protected line ('_') is not edited.
        if (l[0] == '_') out.reset();
        if (!out) {
            refused += count;
            continue;
        }
        replaced += count;
        changed.push_back({line, std::move(*out)});
    }
    const std::string counts = std::to_string(replaced) + " replaced, " + std::to_string(refused) + " refused";
    if (replaced == 0 && refused == 0) {
        m.notice(not_found(old_text));
        return;
    }
    if (replaced == 0) {
        refuse(m, "Not done: no line can take the new text! (" + counts + ")");
        return;
    }
    std::string dos;
    const std::string error = save_field(m, dos);
    if (!error.empty()) {
        refuse(m, "Not saved first, nothing replaced: " + dos + " (" + error + ")");
        return;
    }
    // One commit of the lines from the first changed to the last, so the
    // field takes all of it or none.
    const std::uint16_t first = changed.front().line;
    std::vector<dalmo_sdk::Line> lines;
    std::size_t next = 0;
    for (std::uint32_t j = first; j <= changed.back().line; ++j) {
        if (next < changed.size() && changed[next].line == j) lines.push_back(std::move(changed[next++].cells));
        else lines.push_back(fl.read(static_cast<std::uint16_t>(j)));
    }
    if (fl.commit(first, lines) != dalmo_sdk::Outcome::Done) {
        refuse(m, "Not done: not space enough for special display lines!");
        return;
    }
    // The LOAD that brings it back, as typed in this DM.
    const std::string load = load_back::command(dos, data_path::region_text(m, dalmo::SLOT_ESYSD),
                                                data_path::region_text(m, dalmo::SLOT_EDISK));
    const std::string undo = load.empty() ? counts : counts + "; " + load + " undoes it";
    const auto width = static_cast<std::size_t>(m.message_width());
    m.notice(undo.size() <= width ? undo : counts);
}

}  // namespace

static int module_main(dalmo_sdk::Module& m) {
    const char* info = m.module_info();
    if (info && std::strcmp(info, "F") == 0) {
        find_key(m);
        return 0;
    }
    const auto words = line_words(m);
    if (!words) return 0;
    std::vector<std::string> plain;
    for (const auto& w : *words) plain.push_back(w.text);
    const std::string word = module_line::command_word(plain);
    if (word == "FIND") find_command(m, *words);
    else if (word == "REPLACE") replace_command(m, *words);
    return 0;
}

int main(int argc, char** argv) {
    return dalmo_sdk::run_module(argc, argv, {dalmo_sdk::Needs::field}, module_main);
}
