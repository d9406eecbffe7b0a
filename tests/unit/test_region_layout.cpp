// The layout of the shared region as PROTOCOL.md documents it for modules in
// other languages: the slot table, the offsets below it and the block record
// are read from the document and compared with the header the programs are
// built from.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <type_traits>

#include "modules/sdk/block_record.h"
#include "modules/sdk/dalmo_region.h"
#include "platform/video.h"
#include "support/temp_dir.h"

namespace {

using dmtest::slurp;

std::string protocol() { return slurp(std::string(DALMO_SOURCE_DIR) + "/modules/sdk/PROTOCOL.md"); }

// A number that follows `label` in the document, or -1.
long documented(const std::string& doc, const std::string& label) {
    // The label is regex text, so callers escape its parentheses. The first match in the document
    // wins, and since no offset is -1, a missing label fails the comparison.
    std::smatch m;
    if (!std::regex_search(doc, m, std::regex(label + "\\s+(\\d+)"))) return -1;
    return std::stol(m[1]);
}

TEST(RegionLayout, SlotTableMatchesTheDocument) {
    // Static storage starts zeroed and keeps the region off the stack.
    static dalmo::Region r;
    r.field_offset = dalmo::offset_of(r, r.arena);
    r.shadow_index_offset = dalmo::offset_of(r, r.arena + dalmo::kFieldCapacity);
    r.table[55] = 0;
    dalmo::fill_module_table(r);
    const std::string doc = protocol();
    ASSERT_FALSE(doc.empty());
    std::map<int, long> rows;
    // The match stops at the third bar and leaves the line's newline unread, because the next
    // row's match has to begin with it. Heading and separator rows have no digits there and drop
    // out.
    const std::regex row("\\n\\| (\\d+) \\| [^|\\n]+ \\| (\\d+) \\|");
    for (auto it = std::sregex_iterator(doc.begin(), doc.end(), row); it != std::sregex_iterator(); ++it)
        rows[std::stoi((*it)[1])] = std::stol((*it)[2]);
    // This must come before the loop: rows[slot] yields 0 for an absent slot, which would pass
    // wherever the table holds 0 too.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(dalmo::kTableSlots)) << "one row per slot";
    for (int slot = 0; slot < dalmo::kTableSlots; ++slot)
        EXPECT_EQ(rows[slot], static_cast<long>(r.table[slot])) << "slot " << slot;
}

TEST(RegionLayout, OffsetsBelowTheTableMatchTheDocument) {
    using dalmo::Region;
    using dalmo::ScreenCells;
    using dalmo::VideoCells;
    const std::string doc = protocol();
    const std::size_t video = offsetof(Region, video);
    const std::size_t screen = offsetof(Region, screen);
    struct Case { const char* label; std::size_t offset; } cases[] = {
        {"Region size:", sizeof(Region)},
        {"Table at offset", offsetof(Region, table)},
        {"rows at", video + offsetof(VideoCells, rows)},
        {"cursor row", video + offsetof(VideoCells, cursor_row)},
        {"cursor col", video + offsetof(VideoCells, cursor_col)},
        {"cursor shape", video + offsetof(VideoCells, cursor_first)},
        {"cells at", video + offsetof(VideoCells, cells)},
        {"Key label texts at", offsetof(Region, key_label_text)},
        {"terminal_touched at", offsetof(Region, terminal_touched)},
        {"The screen \\(layout version 2\\): rows at", screen + offsetof(ScreenCells, rows)},
        {"columns in use at", screen + offsetof(ScreenCells, cols)},
        {"cursor shape \\d+/\\d+, generation at", screen + offsetof(ScreenCells, generation)},
        {"generation at \\d+, cells at", screen + offsetof(ScreenCells, cells)},
        {"cells at \\d+,", static_cast<std::size_t>(dalmo::kWideColsMax)},
        {"the layout version \\(32-bit, \\d\\) at", offsetof(Region, layout_version)},
        {"The keys typed ahead \\(layout version 2\\): count at", offsetof(Region, type_ahead.count)},
        {"text used at", offsetof(Region, type_ahead.text_used)},
        {"entries at", offsetof(Region, type_ahead.entries)},
        {"entries at \\d+,", static_cast<std::size_t>(dalmo::kTypeAheadEntries)},
        {"entries at \\d+, \\d+ of", sizeof(dalmo::TypedEntry)},
        {"text at", offsetof(Region, type_ahead.text)},
        {"text at \\d+,", static_cast<std::size_t>(dalmo::kTypeAheadText)},
    };
    for (const Case& c : cases) EXPECT_EQ(documented(doc, c.label), static_cast<long>(c.offset)) << c.label;
    EXPECT_EQ(documented(doc, "the layout version \\(32-bit,"), static_cast<long>(dalmo::kLayoutVersion));
    EXPECT_NE(doc.find(std::string("\"") + dalmo::kRegionMagic + "\\0\""), std::string::npos) << "the magic";
}

// The renderer takes the region's screen as it is: one type, one layout;
// slot 38 keeps its 80 cells a row.
TEST(RegionLayout, TheRendererTakesTheRegionsScreen) {
    static_assert(std::is_same_v<decltype(dalmo::Region::screen), platform::VideoState>);
    static dalmo::Region r;
    platform::cell_at(r.screen, 3, 7)[0] = 'x';
    EXPECT_EQ(r.screen.cells[((3 - 1) * platform::kWideColsMax + (7 - 1)) * 2], 'x');
    dalmo::cell_at(r.video, 3, 7)[0] = 'y';
    EXPECT_EQ(r.video.cells[((3 - 1) * dalmo::kScreenCols + (7 - 1)) * 2], 'y');
}

// The Python helper of the modules reads the layout from constants of its
// own: they are the header's.
TEST(RegionLayout, ThePythonHelperAgreesWithTheHeader) {
    const std::string py = slurp(std::string(DALMO_SOURCE_DIR) + "/examples/dalmo.py");
    ASSERT_FALSE(py.empty());
    auto constant = [&](const std::string& name) -> long {
        // NAME = value, or NAME among the names of a tuple assignment.
        std::smatch m;
        if (std::regex_search(py, m, std::regex("\\n" + name + " = (\\d+)\\n"))) return std::stol(m[1]);
        if (!std::regex_search(py, m, std::regex("\\n([A-Z_, ]*\\b" + name + "\\b[A-Z_, ]*) = ([\\d, ]+)\\n")))
            return -1;
        std::vector<std::string> names, values;
        std::stringstream n(m[1].str()), v(m[2].str());
        for (std::string t; std::getline(n, t, ',');) names.push_back(t.substr(t.find_first_not_of(' ')));
        for (std::string t; std::getline(v, t, ',');) values.push_back(t.substr(t.find_first_not_of(' ')));
        for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
            if (names[i] == name) return std::stol(values[i]);
        return -1;
    };
    using dalmo::Region;
    EXPECT_EQ(constant("LAYOUT_VERSION"), static_cast<long>(dalmo::kLayoutVersion));
    EXPECT_EQ(constant("SCREEN_COLS"), dalmo::kScreenCols);
    EXPECT_EQ(constant("SCREEN_ROWS_MAX"), dalmo::kScreenRowsMax);
    EXPECT_EQ(constant("WIDE_COLS_MAX"), dalmo::kWideColsMax);
    EXPECT_EQ(constant("SCREEN_COLS_AT"), static_cast<long>(offsetof(Region, screen.cols)));
    EXPECT_EQ(constant("SCREEN_CELLS_AT"), static_cast<long>(offsetof(Region, screen.cells)));
    EXPECT_EQ(constant("TYPE_AHEAD_AT"), static_cast<long>(offsetof(Region, type_ahead)));
    EXPECT_EQ(constant("TYPE_AHEAD_ENTRIES_AT"), static_cast<long>(offsetof(Region, type_ahead.entries)));
    EXPECT_EQ(constant("TYPE_AHEAD_TEXT_AT"), static_cast<long>(offsetof(Region, type_ahead.text)));
    EXPECT_EQ(constant("TYPE_AHEAD_ENTRIES"), dalmo::kTypeAheadEntries);
    EXPECT_EQ(constant("TYPE_AHEAD_TEXT"), dalmo::kTypeAheadText);
}

// The block record's fields stand at the offsets the document lists, in its
// order: line1, col1, line2, col2, target line, target column, insert_mode,
// form.
TEST(RegionLayout, BlockRecordMatchesTheDocument) {
    const std::string doc = protocol();
    const std::size_t at = doc.find("The block record (");
    ASSERT_NE(at, std::string::npos);
    // The paragraph ends at the first blank line, or at the end of the document if there is none.
    const std::string para = doc.substr(at, doc.find("\n\n", at) - at);
    std::vector<int> offsets;
    // Takes a number directly after an opening parenthesis and before a closing one or a colon:
    // "(5)" and "(5:" count, "(5 bytes" does not.
    const std::regex num("\\((\\d+)(\\)|:)");
    for (auto it = std::sregex_iterator(para.begin(), para.end(), num); it != std::sregex_iterator(); ++it)
        offsets.push_back(std::stoi((*it)[1]));
    ASSERT_EQ(offsets.size(), 8u) << para;
    // All sixteen bytes differ, so a swapped field or byte order shows up. The -2 must be stored
    // as 0xFFFE.
    block_record::Record rec{0x0102, 0x0304, 0x0506, 0x0708, -2, 0x0B0C, 0x0D0E, 0x0F10};
    const std::uint16_t want[8] = {0x0102, 0x0304, 0x0506, 0x0708, 0xFFFE, 0x0B0C, 0x0D0E, 0x0F10};
    char info[block_record::kSize] = {};
    block_record::write(info, rec);
    EXPECT_EQ(info[0], ' ');
    for (int i = 0; i < 8; ++i) {
        const int o = offsets[i];
        // Both bytes of the field must lie inside info before they are read.
        ASSERT_LE(o + 2, block_record::kSize);
        // Low byte first: 0x02 | 0x01 << 8 gives 0x0102. Without the casts a signed char such as
        // 0xFE would extend its sign over the high byte.
        EXPECT_EQ(static_cast<std::uint8_t>(info[o]) | static_cast<std::uint8_t>(info[o + 1]) << 8, want[i])
            << "field " << i << " at " << o;
    }
}

// A module in another language, or a third party's, builds against the
// layout header and the protocol's types alone.
TEST(RegionLayout, LayoutHeaderIncludesOnlyTheStandardLibrary) {
    // The layout header may take the protocol's shared types (which an
    // installed SDK carries beside it); they include the standard library only.
    const struct {
        std::string file;
        bool protocol_allowed;
    } headers[] = {{"modules/sdk/dalmo_region.h", true}, {"protocol/video_cells.h", false}, {"protocol/pc_key.h", false},
                   {"protocol/type_ahead.h", false}};
    for (const auto& h : headers) {
        std::istringstream in(slurp(std::string(DALMO_SOURCE_DIR) + "/" + h.file));
        std::string line;
        int includes = 0;
        while (std::getline(in, line)) {
            if (line.rfind("#include", 0) != 0) continue;
            ++includes;
            const bool standard = line.find('<') != std::string::npos;
            const bool protocol = line.find("\"protocol/") != std::string::npos;
            EXPECT_TRUE(standard || (h.protocol_allowed && protocol)) << h.file << ": " << line;
        }
        EXPECT_GT(includes, 0) << h.file;
    }
}

}  // namespace
