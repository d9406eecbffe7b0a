// Small helpers of the fixtures that start module programs from the build's
// system directory on the headless editor. Inline: DALMO_SYSTEM_DIR is a
// definition of each test program.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "editor/base/edit_field.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/edit/shadow_pool.h"
#include "support/headless_editor.h"

namespace dmtest {

// The module program at `path` below the build's system directory ("CFIND",
// "TAB/TAB") at the same place in the editor's system directory, its
// directory made as needed.
inline void link_module(const HeadlessEditor& ed, const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path link = fs::path(ed.sysdir()) / path;
    fs::create_directories(link.parent_path());
    fs::create_symlink(fs::path(DALMO_SYSTEM_DIR) / path, link);
}

// The text without the blanks at its end.
inline std::string trimmed(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

// The message a module left in the message area as one text: the message
// line and the rows above it that the message took (they begin in the
// error colour, where a window row has its line number), joined as the
// rows were wrapped, blanks at the end cut. A "Press any key!" that began a
// row of its own follows the text after two blanks, as on one row.
inline std::string message(const HeadlessEditor& ed) {
    const int bottom = dm::shm->er3 + 2;
    const auto width = static_cast<std::size_t>(std::clamp(dm::shm->ec3 + 8, 1, 80));
    int top = bottom;
    while (top > 1 && ed.attr(top - 1, 1) == dm::shm->attr_table['1']) --top;
    std::string text;
    for (int r = top; r <= bottom; ++r) text += ed.row(r).substr(0, width);
    text = trimmed(text);
    const std::string prompt = "Press any key!";
    if (text.size() >= prompt.size() && text.compare(text.size() - prompt.size(), prompt.size(), prompt) == 0)
        text = trimmed(text.substr(0, text.size() - prompt.size())) + "  " + prompt;
    return text;
}

// The report a module left for the notice line, "" for none.
inline std::string notice() { return dm::screen.notice_text ? dm::screen.notice_text : ""; }

// The field's bytes: the text lines and the shadow lines below them.
inline std::string field_bytes() {
    return std::string(reinterpret_cast<const char*>(dm::field),
                       static_cast<std::size_t>(dm::shm->ed1) * (dm::shm->ed2 + dm::shm->ed3));
}

// Columns from..to of line n take the shadow character sh (the line gets a
// shadow line first when it has none).
inline void shade(std::uint16_t n, std::uint16_t from, std::uint16_t to, char sh) {
    if (!dm::shadow_index[n]) {
        ASSERT_EQ(dm::attach_shadow_line(n), 1);
    }
    for (std::uint16_t k = from; k <= to; ++k) dm::line_ptr(dm::shadow_index[n])[k] = static_cast<std::uint8_t>(sh);
}

// The field's bytes and the shadow index: all a module may change in it.
inline std::string field_and_index() {
    const auto& r = *dm::shm;
    std::string s = field_bytes();
    s.append(reinterpret_cast<const char*>(dm::shadow_index), (r.ed2 + 1u) * 2);
    return s;
}

}  // namespace dmtest
