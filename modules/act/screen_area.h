// Where the module may draw: the window rows 2 .. er3 + 1 under the header,
// the message line er3 + 2, and ec3 + 8 columns, all within the cells the
// region has, whatever the window variables say.
#pragma once
#include <algorithm>
#include <string>

#include "modules/sdk/module.h"

namespace act {

struct ScreenArea {
    int er3 = 1;     // window rows
    int ec3 = 1;     // text columns of the window
    int width = 9;   // columns of the screen the editor uses (ec3 + 8)
    int message_row() const { return er3 + 2; }
};

inline ScreenArea screen_area(const dalmo_sdk::Module& m) {
    ScreenArea a;
    const int rows = std::clamp<int>(const_cast<dalmo_sdk::Module&>(m).region().screen.rows, 3,
                                     dalmo::kScreenRowsMax);
    a.er3 = std::clamp<int>(m.var16(dalmo::SLOT_ER3), 1, rows - 2);
    a.ec3 = std::clamp<int>(m.var16(dalmo::SLOT_EC3), 1, dalmo::kWideColsMax - 8);
    a.width = a.ec3 + 8;
    return a;
}

// The text cut or padded with blanks to n columns.
inline std::string fit(std::string s, int n) {
    s.resize(static_cast<std::size_t>(std::max(n, 0)), ' ');
    return s;
}

// The bell, the one thing besides the cells a module sends the terminal.
void bell();

}  // namespace act
