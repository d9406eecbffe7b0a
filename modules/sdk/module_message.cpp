// A message that waits for a key, in the core of the SDK. The cells of one
// row go to the terminal as plain ECMA-48 (cursor position, the eight colours
// and their bright forms) with the text in UTF-8: every terminal DM runs on
// takes these, and a module that only reports its errors need not link the
// renderer and terminfo for it. DM repaints the terminal from the cells
// afterwards, so nothing here has to match the renderer's output byte for
// byte.
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "modules/sdk/module.h"
#include "platform/codepage.h"
#include "platform/video.h"

namespace dalmo_sdk {
namespace {

// PC colour numbers (blue 1, green 2, red 4) to the terminal's (red 1,
// green 2, blue 4).
constexpr int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string sgr(std::uint8_t attr) {
    const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    return "\x1b[0;" + std::to_string(fg < 8 ? 30 + kAnsiOf[fg] : 90 + kAnsiOf[fg - 8]) + ";" +
           std::to_string(40 + kAnsiOf[bg]) + "m";
}

bool write_all(const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = ::write(1, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// One byte from fd, waiting at most timeout_ms (-1: as long as it takes);
// from `typed` first while it holds any.
bool read_byte(int fd, unsigned char& c, int timeout_ms, std::string* typed) {
    if (typed && !typed->empty()) {
        c = static_cast<unsigned char>((*typed)[0]);
        typed->erase(0, 1);
        return true;
    }
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int n = ::poll(&p, 1, timeout_ms);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || !(p.revents & POLLIN)) return false;
        const ssize_t r = ::read(fd, &c, 1);
        if (r < 0 && errno == EINTR) continue;
        return r == 1;
    }
}

}  // namespace

void drop_key(int fd, std::string* typed) {
    unsigned char c;
    if (!read_byte(fd, c, -1, typed)) return;
    // The rest of the key comes with it or right after it (25 ms).
    constexpr int kRest = 25;
    if (c == 0x1B) {
        if (!read_byte(fd, c, kRest, typed)) return;  // Esc alone
        if (c != '[' && c != 'O') return;             // Alt and a key
        const bool csi = c == '[';
        // SS3 ends with its next byte; CSI with its final byte, after
        // parameters and intermediates.
        while (read_byte(fd, c, kRest, typed))
            if (!csi || (c >= 0x40 && c <= 0x7E)) return;
        return;
    }
    // A UTF-8 character: its continuation bytes.
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    while (more-- > 0 && read_byte(fd, c, kRest, typed)) {
    }
}

void Module::drop_next_key() {
    if (key_reader_) {
        key_reader_(key_reader_context_);
        return;
    }
    dalmo::TypeAhead& a = r_->type_ahead;
    const int count = std::min<int>(a.count, dalmo::kTypeAheadEntries);
    if (count <= 0) {
        a.count = 0;
        drop_key(0);
        return;
    }
    dalmo::TypedEntry& first = a.entries[0];
    if (first.kind == dalmo::kTypedBytes && dalmo::typed_text_fits(first)) {
        // The beginning of a key: its rest comes from the terminal.
        std::string bytes(a.text + first.text_at, first.text_length);
        drop_key(0, &bytes);
        if (!bytes.empty()) {
            first.text_at = static_cast<std::uint16_t>(first.text_at + first.text_length - bytes.size());
            first.text_length = static_cast<std::uint16_t>(bytes.size());
            return;
        }
    }
    std::memmove(a.entries, a.entries + 1, sizeof a.entries[0] * static_cast<std::size_t>(count - 1));
    a.count = static_cast<std::uint16_t>(count - 1);
}


int Module::message_row() const {
    return std::clamp<int>(var16(dalmo::SLOT_ER3) + 2, 1, dalmo::kScreenRowsMax);
}

int Module::message_width() const { return std::clamp<int>(var16(dalmo::SLOT_EC3) + 8, 1, dalmo::kWideColsMax); }

int Module::screen_width() const { return platform::used_cols(r_->screen); }

int Module::show_message(const std::string& text, std::uint8_t shadow, const std::string& prompt) {
    const int width = message_width(), bottom = message_row();
    const auto w = static_cast<std::size_t>(width);
    std::vector<std::string> rows(1);
    for (const char c : text) {
        if (c == '\n') {
            rows.emplace_back();
            continue;
        }
        if (rows.back().size() == w) rows.emplace_back();
        rows.back() += c;
    }
    if (!prompt.empty()) {
        if (rows.back().empty()) rows.pop_back();
        if (!rows.empty() && rows.back().size() + 2 + prompt.size() <= w) {
            rows.back() += "  " + prompt;
        } else {
            for (std::size_t i = 0; i < prompt.size(); i += w) rows.push_back(prompt.substr(i, w));
        }
    }
    // The area scrolls from msg_top; a message with more rows than that
    // keeps its last ones.
    const int top = std::clamp<int>(static_cast<std::int16_t>(var16(dalmo::SLOT_MSG_TOP)), 1, bottom);
    const int area = bottom - top + 1;
    if (static_cast<int>(rows.size()) > area) rows.erase(rows.begin(), rows.end() - area);
    const int n = static_cast<int>(rows.size());
    dalmo::ScreenCells& v = r_->screen;
    const int up = n - 1;
    // The rows above the message move up by as many rows as it takes more
    // than one (the one it replaces is the message row's own).
    if (up > 0)
        for (int row = top; row <= bottom - n; ++row)
            std::memmove(dalmo::cell_at(v, row, 1), dalmo::cell_at(v, row + up, 1), w * 2);
    const std::uint8_t a = attr(shadow);
    for (int i = 0; i < n; ++i) {
        const int row = bottom - n + 1 + i;
        write_screen(row, 1, std::string(w, ' '), a);
        write_screen(row, 1, rows[static_cast<std::size_t>(i)], a);
    }
    set_cursor(bottom, std::min<int>(static_cast<int>(rows.back().size()) + 1, screen_width()));
    return up > 0 ? top : bottom;
}

void Module::show_on_message_row(const std::string& text, std::uint8_t shadow) {
    const int row = message_row(), width = message_width();
    write_screen(row, 1, std::string(static_cast<std::size_t>(width), ' '), attr(' '));
    const std::string shown = text.substr(0, static_cast<std::size_t>(width));
    write_screen(row, 1, shown, attr(shadow));
    set_cursor(row, std::min<int>(static_cast<int>(shown.size()) + 1, screen_width()));
}

void Module::show_rows_and_wait(int first, int last) {
    first = std::max(first, 1);
    last = std::min(last, dalmo::kScreenRowsMax);
    if (first > last || !isatty(0) || !isatty(1)) return;
    // Within the terminal: a row written past its last column would wrap,
    // and at the bottom scroll the screen.
    winsize ws{};
    int cols = screen_width(), rows = dalmo::kScreenRowsMax;
    if (::ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        cols = std::min<int>(cols, ws.ws_col);
        rows = std::min<int>(rows, ws.ws_row);
    }
    r_->terminal_touched = 1;
    const dalmo::ScreenCells& v = r_->screen;
    std::string out;
    for (int row = first; row <= std::min(last, rows); ++row) {
        out += "\x1b[" + std::to_string(row) + ";1H";
        int last_attr = -1;
        for (int col = 1; col <= cols; ++col) {
            const std::uint8_t* cell = dalmo::cell_at(v, row, col);
            if (cell[1] != last_attr) {
                out += sgr(cell[1]);
                last_attr = cell[1];
            }
            platform::append_utf8(out, cell[0] ? platform::cp437_to_unicode(cell[0]) : U' ');
        }
    }
    const int cursor_row = std::clamp<int>(v.cursor_row, 1, rows);
    const int cursor_col = std::clamp<int>(v.cursor_col, 1, cols);
    out += "\x1b[0m\x1b[" + std::to_string(cursor_row) + ";" + std::to_string(cursor_col) + "H";
    if (write_all(out)) drop_next_key();
}

}  // namespace dalmo_sdk
