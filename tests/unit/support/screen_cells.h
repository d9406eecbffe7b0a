// The screen as the tests read it: the cells DM draws and the terminal
// shows (the region's `screen`, the whole terminal's width), in one place
// for every test.
#pragma once
#include <cstdint>
#include <string>

#include "editor/base/state.h"
#include "platform/video.h"

namespace dmtest {

inline platform::VideoState& screen() { return dm::shm->screen; }
// The columns of the screen in use.
inline int screen_cols() { return platform::used_cols(dm::shm->screen); }
inline std::uint8_t screen_char(int row, int col) { return platform::cell_at(dm::shm->screen, row, col)[0]; }
inline std::uint8_t screen_attr(int row, int col) { return platform::cell_at(dm::shm->screen, row, col)[1]; }
// The characters of a row over the width in use (or `cols` of them).
inline std::string screen_row(int row, int cols = 0) {
    if (cols <= 0) cols = screen_cols();
    std::string s(static_cast<std::size_t>(cols), ' ');
    for (int c = 1; c <= cols; ++c) s[static_cast<std::size_t>(c - 1)] = static_cast<char>(screen_char(row, c));
    return s;
}
// Characters and attributes of rows 1..rows over the width in use, row
// after row: what two looks at the screen compare.
inline std::string screen_bytes(int rows) {
    const int cols = screen_cols();
    std::string s;
    for (int r = 1; r <= rows; ++r)
        s.append(reinterpret_cast<const char*>(platform::cell_at(dm::shm->screen, r, 1)),
                 static_cast<std::size_t>(cols) * 2);
    return s;
}

}  // namespace dmtest
