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
#include <string>

#include "modules/sdk/module.h"
#include "platform/codepage.h"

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

// One byte from fd, waiting at most timeout_ms (-1: as long as it takes).
bool read_byte(int fd, unsigned char& c, int timeout_ms) {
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

void drop_key(int fd) {
    unsigned char c;
    if (!read_byte(fd, c, -1)) return;
    // The rest of the key comes with it or right after it (25 ms).
    constexpr int kRest = 25;
    if (c == 0x1B) {
        if (!read_byte(fd, c, kRest)) return;  // Esc alone
        if (c != '[' && c != 'O') return;      // Alt and a key
        const bool csi = c == '[';
        // SS3 ends with its next byte; CSI with its final byte, after
        // parameters and intermediates.
        while (read_byte(fd, c, kRest))
            if (!csi || (c >= 0x40 && c <= 0x7E)) return;
        return;
    }
    // A UTF-8 character: its continuation bytes.
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    while (more-- > 0 && read_byte(fd, c, kRest)) {
    }
}


void Module::show_row_and_wait(int row) const {
    if (row < 1 || row > dalmo::kScreenRowsMax || !isatty(0) || !isatty(1)) return;
    // Within the terminal: a row written past its last column would wrap,
    // and at the bottom scroll the screen.
    winsize ws{};
    int cols = dalmo::kScreenCols, rows = dalmo::kScreenRowsMax;
    if (::ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        cols = std::min<int>(cols, ws.ws_col);
        rows = std::min<int>(rows, ws.ws_row);
    }
    r_->terminal_touched = 1;
    const dalmo::VideoCells& v = r_->video;
    std::string out;
    if (row <= rows) out = "\x1b[" + std::to_string(row) + ";1H";
    int last_attr = -1;
    for (int col = 1; col <= cols && row <= rows; ++col) {
        const std::uint8_t* cell = &v.cells[((row - 1) * dalmo::kScreenCols + (col - 1)) * 2];
        if (cell[1] != last_attr) {
            out += sgr(cell[1]);
            last_attr = cell[1];
        }
        platform::append_utf8(out, cell[0] ? platform::cp437_to_unicode(cell[0]) : U' ');
    }
    const int cursor_row = std::clamp<int>(v.cursor_row, 1, rows);
    const int cursor_col = std::clamp<int>(v.cursor_col, 1, cols);
    out += "\x1b[0m\x1b[" + std::to_string(cursor_row) + ";" + std::to_string(cursor_col) + "H";
    if (write_all(out)) drop_key(0);
}

}  // namespace dalmo_sdk
