// The include direction of the whole tree: the protocol's shared types
// (protocol/) see nothing of the tree, the platform knows nothing above it
// but them, the module SDK sees the platform, modules and tools see only the SDK
// and the platform (each its own directory too; modules also the libraries
// that modules share), and the editor's layers
// include downwards only. The table of the order is here and nowhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The editor's layers, lowest first: each may include the ones before it.
const std::vector<std::string> kEditorLayers = {
    "editor/base",      // state, the region, the field, parameters, cells and cursor, the key reader
    "editor/edit",      // the editing operations and the field's display
    "editor/activate",  // activation, the built-in commands, modules and edit files
    "editor/demac",     // the demac player
    "editor/app",       // start-up, main loop, dispatcher, exit, hang-up, idle tasks
};
// Libraries that several modules share (above the SDK): any module may
// include them; they themselves see only the SDK and the platform.
const std::vector<std::string> kModuleLibraries = {
    "modules/plot",  // the plotting modules P and GP
};
// The trees whose includes are checked; tests/ and bench/ may see anything.
const std::vector<std::string> kCheckedTrees = {"protocol", "platform", "modules", "tools", "install", "editor"};

// The unit a path belongs to: "protocol", "platform", "modules/sdk", "modules/<name>",
// "tools", "install", "editor/<layer>"; empty when it lies in none.
std::string unit_of(const std::string& path) {
    for (const char* top : {"protocol/", "platform/", "tools/", "install/"})
        if (path.rfind(top, 0) == 0) return std::string(top, std::strlen(top) - 1);
    for (const char* top : {"modules/", "editor/"}) {
        if (path.rfind(top, 0) != 0) continue;
        const std::size_t slash = path.find('/', std::strlen(top));
        // A file directly in modules/ or editor/ stands in no layer.
        return slash == std::string::npos ? std::string(top) : path.substr(0, slash);
    }
    return {};
}

int editor_layer(const std::string& unit) {
    auto it = std::find(kEditorLayers.begin(), kEditorLayers.end(), unit);
    return it == kEditorLayers.end() ? -1 : static_cast<int>(it - kEditorLayers.begin());
}

bool in_a_layer(const std::string& unit) {
    return unit == "protocol" || unit == "platform" || unit == "tools" || unit == "install" ||
           (unit.rfind("modules/", 0) == 0 && unit.size() > 8) || editor_layer(unit) >= 0;
}

// Whether a file of unit `from` may include a file of unit `to`.
bool may_include(const std::string& from, const std::string& to) {
    if (from == to) return true;
    if (from == "protocol") return false;
    if (to == "protocol") return true;
    if (to == "platform") return true;
    if (to == "modules/sdk") return from != "platform";
    if (std::find(kModuleLibraries.begin(), kModuleLibraries.end(), to) != kModuleLibraries.end())
        return from.rfind("modules/", 0) == 0 && from != "modules/sdk" &&
               std::find(kModuleLibraries.begin(), kModuleLibraries.end(), from) == kModuleLibraries.end();
    const int f = editor_layer(from), t = editor_layer(to);
    return f >= 0 && t >= 0 && t < f;
}

// Every include of the trees under root that goes against the table, as
// "file: include" lines.
std::vector<std::string> include_faults(const fs::path& root) {
    static const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> faults;
    for (const std::string& tree : kCheckedTrees) {
        if (!fs::is_directory(root / tree)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / tree)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".hpp" && ext != ".cc")) continue;
            const std::string file = fs::relative(entry.path(), root).generic_string();
            const std::string from = unit_of(file);
            if (!in_a_layer(from)) {
                faults.push_back(file + ": stands in no layer");
                continue;
            }
            std::ifstream in(entry.path());
            std::string line;
            std::smatch m;
            while (std::getline(in, line)) {
                if (!std::regex_search(line, m, include_line)) continue;
                std::string target = m[1];
                // A name without a directory, or one next to the file, is
                // resolved from the including file's directory.
                const fs::path beside = entry.path().parent_path() / target;
                if (target.find('/') == std::string::npos || fs::exists(beside))
                    target = fs::relative(beside, root).lexically_normal().generic_string();
                const std::string to = unit_of(target);
                if (!in_a_layer(to) || !may_include(from, to)) faults.push_back(file + ": " + m[1].str());
            }
        }
    }
    std::sort(faults.begin(), faults.end());
    return faults;
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += x + "\n";
    return s;
}

TEST(IncludeDirection, TheTreeIncludesOnlyDownwards) {
    const fs::path root = DALMO_SOURCE_DIR;
    ASSERT_TRUE(fs::is_directory(root / "editor/base"));
    EXPECT_EQ(joined(include_faults(root)), "");
}

// A small tree with one include of each kind: the allowed ones pass, every
// upward or sideways one is named.
TEST(IncludeDirection, AnUpwardOrSidewaysIncludeIsNamed) {
    dmtest::TempDir dir;
    const fs::path root = dir.path();
    auto put = [&](const std::string& file, const std::string& includes) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << includes;
    };
    put("platform/clock.h", "#include \"platform/keyboard.h\"\n#include <vector>\n");
    put("platform/keyboard.h", "#include \"editor/base/state.h\"\n");  // upward
    put("modules/sdk/module.h", "#include \"platform/clock.h\"\n#include \"protocol/cells.h\"\n");
    put("protocol/cells.h", "#include <cstdint>\n#include \"platform/clock.h\"\n");  // upward
    put("platform/video.h", "#include \"protocol/cells.h\"\n");
    put("modules/clear/clear.cpp",
        "#include \"modules/sdk/module.h\"\n#include \"modules/sdk/activated_line.h\"\n#include \"jobs.h\"\n");
    put("modules/clear/jobs.h", "");
    put("modules/sdk/activated_line.h", "");
    put("modules/q/q.cpp", "#include \"modules/sdk/activated_line.h\"\n#include \"modules/clear/jobs.h\"\n");
    put("tools/mkedt.cpp", "#include \"modules/sdk/module.h\"\n#include \"editor/base/state.h\"\n");
    put("editor/base/state.h", "#include \"modules/sdk/module.h\"\n#include \"platform/clock.h\"\n");
    put("editor/base/screen.cpp", "#include \"editor/base/state.h\"\n#include \"editor/edit/field_display.h\"\n");
    put("editor/edit/field_display.h", "  #  include \"editor/base/state.h\"\n");
    put("editor/activate/block.cpp",
        "#include \"editor/edit/field_display.h\"\n#include \"modules/sdk/activated_line.h\"\n"
        "#include \"modules/clear/jobs.h\"\n");
    put("editor/demac/player.cpp", "#include \"editor/activate/block.h\"\n#include \"editor/app/startup.h\"\n");
    put("editor/app/main.cpp", "#include \"editor/demac/player.h\"\n#include \"editor/base/state.h\"\n");
    put("editor/core/old.cpp", "#include \"editor/base/state.h\"\n");
    put("editor/stray.cpp", "");
    // A library of modules: modules include it, it includes no module.
    put("modules/plot/plot_input.h", "#include \"modules/sdk/module.h\"\n#include \"modules/p/draw.h\"\n");
    put("modules/p/p.cpp", "#include \"modules/plot/plot_input.h\"\n#include \"draw.h\"\n");
    put("modules/p/draw.h", "");
    put("tools/plots.cpp", "#include \"modules/plot/plot_input.h\"\n");
    EXPECT_EQ(joined(include_faults(root)),
              "editor/activate/block.cpp: modules/clear/jobs.h\n"
              "editor/base/screen.cpp: editor/edit/field_display.h\n"
              "editor/core/old.cpp: stands in no layer\n"
              "editor/demac/player.cpp: editor/app/startup.h\n"
              "editor/stray.cpp: stands in no layer\n"
              "modules/plot/plot_input.h: modules/p/draw.h\n"
              "modules/q/q.cpp: modules/clear/jobs.h\n"
              "platform/keyboard.h: editor/base/state.h\n"
              "protocol/cells.h: platform/clock.h\n"
              "tools/mkedt.cpp: editor/base/state.h\n"
              "tools/plots.cpp: modules/plot/plot_input.h\n");
}

}  // namespace
