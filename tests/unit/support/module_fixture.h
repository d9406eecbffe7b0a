// Small helpers of the fixtures that start module programs from the build's
// system directory on the headless editor. Inline: DALMO_SYSTEM_DIR is a
// definition of each test program.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "editor/base/screen.h"
#include "editor/base/state.h"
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

// The message line as a module left it, blanks at the end cut.
inline std::string message(const HeadlessEditor& ed) { return trimmed(ed.row(dm::shm->er3 + 2)); }

// The report a module left for the notice line, "" for none.
inline std::string notice() { return dm::screen.notice_text ? dm::screen.notice_text : ""; }

// The field's bytes: the text lines and the shadow lines below them.
inline std::string field_bytes() {
    return std::string(reinterpret_cast<const char*>(dm::field),
                       static_cast<std::size_t>(dm::shm->ed1) * (dm::shm->ed2 + dm::shm->ed3));
}

}  // namespace dmtest
