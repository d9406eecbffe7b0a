#include "editor/edit/paste.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editor/base/edit_field.h"
#include "editor/base/screen.h"
#include "editor/edit/edit_state.h"
#include "editor/edit/field_display.h"
#include "editor/edit/shadow_pool.h"
#include "modules/sdk/text_file.h"

namespace dm {

namespace {

std::string count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Would losing line j lose anything? Text, a control character other than
// a fresh line's, or a shadow line (LOADP's rule for the lines it pushes
// off the end).
bool holds_something(std::uint16_t j) {
    const std::uint8_t* p = line_ptr(j);
    if (p[0] != '*' || shadow_index[j] != 0) return true;
    for (int k = 1; k <= shm->last_col; ++k)
        if (p[k] != ' ') return true;
    return false;
}

// How many lines can go in after line `after` without pushing a line that
// holds something off the end of the field.
std::size_t room_after(std::uint16_t after) {
    std::size_t n = 0;
    for (std::uint16_t j = shm->last_line; j > after && !holds_something(j); --j) ++n;
    return n;
}

void refuse(const std::string& text) {
    shm->msg_top = static_cast<std::int16_t>(std::min<int>(shm->cur_row + 2, shm->er3));
    place_cursor(shm->er3 + 1, 1);
    bell();
    report_and_wait(text, Kind::Error);
    redraw();
}

void show_notice(const std::string& text) {
    std::snprintf(screen.notice_buf, sizeof screen.notice_buf, "%s", text.c_str());
    screen.notice_text = screen.notice_buf;
    screen.notice_shadow = kShadowError;
    screen.notice_until_key = true;
}

// The lines go in after line `after`: the lines below move down with their
// shadow lines; the lines that fall off the end hold nothing.
void insert_lines(std::uint16_t after, const std::vector<std::string>& lines) {
    const auto n = static_cast<std::uint16_t>(lines.size());
    const std::uint16_t last = shm->last_line;
    const std::uint32_t moved = static_cast<std::uint32_t>(last - after - n);  // lines after+1 .. last-n
    std::memmove(line_ptr(static_cast<std::uint16_t>(after + 1 + n)), line_ptr(static_cast<std::uint16_t>(after + 1)),
                 moved * shm->ed1);
    std::memmove(&shadow_index[after + 1 + n], &shadow_index[after + 1], moved * sizeof(std::uint16_t));
    for (std::uint16_t i = 0; i < n; ++i) {
        const auto j = static_cast<std::uint16_t>(after + 1 + i);
        std::uint8_t* p = line_ptr(j);
        p[0] = '*';
        std::memset(p + 1, ' ', shm->ed1 - 1u);
        std::memcpy(p + 1, lines[i].data(), std::min<std::size_t>(lines[i].size(), shm->last_col));
        shadow_index[j] = 0;
    }
    // A marked block keeps its lines.
    if (edit.block_state != 0) {
        if (shm->block_line1 > after) shm->block_line1 = static_cast<std::uint16_t>(shm->block_line1 + n);
        if (shm->block_line2 > after) shm->block_line2 = static_cast<std::uint16_t>(shm->block_line2 + n);
    }
}

// The cursor to line j (its column kept); the window moves only as far as
// it must to show it.
void cursor_to_line(std::uint16_t j) {
    const int er3 = shm->er3;
    if (j >= shm->first_line + er3) {
        const int top = std::max<int>(1, shm->last_line - er3 + 1);
        shm->first_line = static_cast<std::uint16_t>(std::min<int>(j - er3 + 1, top));
    }
    shm->cur_row = static_cast<std::uint16_t>(j - shm->first_line + 1);
}

}  // namespace

PastedText paste_lines(const std::string& text, std::size_t max_lines, std::size_t width) {
    // Terminals send a line end as CR; a file's lines end with LF or CR LF.
    std::string lf;
    lf.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') lf += text[i];
        else if (i + 1 >= text.size() || text[i + 1] != '\n') lf += '\n';
    }
    const text_file::Decoded d = text_file::decode(lf, max_lines);
    PastedText p;
    p.line_count = d.line_count;
    p.replaced = d.replaced;
    p.control = d.control;
    p.tabs = d.tabs;
    p.lines.reserve(d.lines.size());
    for (const std::string& l : d.lines) {
        if (l.size() > width && l.find_first_not_of(' ', width) != std::string::npos) ++p.cut;
        p.lines.push_back(l.substr(0, width));
    }
    return p;
}

std::string paste_notice(const PastedText& p) {
    std::string t = count(p.lines.size(), "line", "lines") + " pasted";
    if (p.cut) t += ", " + std::to_string(p.cut) + " cut at " + std::to_string(shm->last_col) + " columns";
    // A '?' stands in their place (the help says so): the notice line has
    // 80 columns for all of it.
    if (p.replaced) t += ", " + count(p.replaced, "character", "characters") + " could not be stored";
    if (p.control) t += ", " + count(p.control, "control character", "control characters");
    if (p.tabs) t += ", " + count(p.tabs, "tab", "tabs") + " as blanks";
    return t;
}

void paste_into_field(const platform::Paste& paste) {
    if (!field) return;
    // A demac keeps keys; played back, these would be typed over the lines
    // below instead of going in as lines.
    if (shm->demac_mode == 1) return refuse("\nA paste cannot be recorded in a demac: nothing was pasted!");
    if (paste.lost > 0) return refuse("\nThe paste is too large for any field: nothing was pasted!");
    // The field is changed only when all of the paste goes in; shadow-line
    // editing ends first, as it does for a load (the line below it shows
    // a shadow line).
    if (edit.shadow_edit_line != 0) shadow_edit();
    const std::uint16_t after = current_line();
    const std::size_t room = room_after(after);
    PastedText p = paste_lines(paste.text, room, shm->last_col);
    if (p.line_count == 0) {
        show_notice("Nothing pasted");
        draw_notice(screen.notice_shadow);
        return;
    }
    if (p.line_count > room) {
        return refuse("\nNot room for " + std::to_string(p.line_count) + (p.line_count == 1 ? " line" : " lines") +
                      "! (Use REDIM, please!)");
    }
    insert_lines(after, p.lines);
    cursor_to_line(static_cast<std::uint16_t>(after + p.lines.size()));
    show_notice(paste_notice(p));
    redraw();
}

}  // namespace dm
