// The SDK's core on the region of a headless editor, attached in-process as
// a module attaches: the table offset is checked, and screen writes stay
// within the cells whatever row and column they name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include "editor/base/state.h"
#include "modules/sdk/module.h"
#include "modules/sdk/module_terminal.h"
#include "modules/sdk/run_module.h"
#include "support/headless_editor.h"
#include "support/module_fixture.h"
#include "support/module_io.h"
#include "support/pty_pair.h"
#include "support/screen_cells.h"

namespace {

bool attach(dalmo_sdk::Module& m, const std::string& offset) {
    std::string prog = "C:\\SYS\\!TEST.EXE";
    std::vector<char*> argv{prog.data(), const_cast<char*>(offset.c_str()), nullptr};
    return m.attach(2, argv.data());
}

std::string table_offset() {
    dm::shm->table_offset = dalmo::offset_of(*dm::shm, dm::shm->table);
    dalmo::fill_module_table(*dm::shm);
    return std::to_string(dm::shm->table_offset);
}

TEST(ModuleSdk, AttachRefusesATableOutsideTheRegion) {
    dmtest::HeadlessEditor ed;
    const std::string good = table_offset();
    const std::string near_end = std::to_string(sizeof(dalmo::Region) - 4);  // the table would run past it
    for (const std::string& bad : {std::string("0"), std::string("-24"), std::string("x"), near_end,
                                   std::string("4294967320")}) {
        dalmo_sdk::Module m;
        EXPECT_FALSE(attach(m, bad)) << bad;
    }
    dalmo_sdk::Module m;
    ASSERT_TRUE(attach(m, good));
    EXPECT_EQ(m.ed1(), dm::shm->ed1);
    m.set_result(3);
    EXPECT_EQ(dm::shm->result_word, 3);
}

// A table whose slots are null (0): reading a variable gives 0, and the
// module's writes through them reach nothing instead of the region's start.
TEST(ModuleSdk, NullSlotsReadAsZeroAndTakeNoWrites) {
    dmtest::HeadlessEditor ed;
    const std::string offset = table_offset();
    for (int n : {dalmo::SLOT_ED1, dalmo::SLOT_CUR_ROW, dalmo::SLOT_RESULT, dalmo::SLOT_ATTR_TABLE})
        dm::shm->table[n] = 0;
    dalmo_sdk::Module m;
    ASSERT_TRUE(attach(m, offset));
    const dalmo::Region before = *dm::shm;
    const dalmo_sdk::Module& reader = m;
    EXPECT_EQ(reader.var16(dalmo::SLOT_ED1), 0);
    EXPECT_EQ(m.ed1(), 0);
    m.var16(dalmo::SLOT_CUR_ROW) = 7;
    EXPECT_EQ(m.var16(dalmo::SLOT_CUR_ROW), 0);  // still 0 when read again
    m.set_result(-1);
    EXPECT_EQ(m.attr('1'), 0x07);
    EXPECT_EQ(std::memcmp(&before, dm::shm, sizeof before), 0);
}

TEST(ModuleSdk, ScreenWritesStayInTheirRow) {
    dmtest::HeadlessEditor ed;
    dalmo_sdk::Module m;
    ASSERT_TRUE(attach(m, table_offset()));
    dalmo::ScreenCells& v = dmtest::screen();
    static dalmo::ScreenCells before;
    before = v;
    const int last = dalmo::kWideColsMax;
    struct Case { int row, col; const char* text; int at_col; const char* shown; } cases[] = {
        {2, 0, "ab", 1, "b"},       // column 0 is left of the row, not the row above
        {5, -5, "abcdefg", 1, "g"},
        {3, last - 1, "xyz", last - 1, "xy"},   // cut at the screen's last column
        {4, last + 1, "q", 0, ""},
        {0, 1, "top", 0, ""},       // rows 0 and 101 do not exist
        {101, 1, "low", 0, ""},
    };
    for (const Case& c : cases) m.write_screen(c.row, c.col, c.text, 0x1E);
    for (const Case& c : cases) {
        for (int i = 0; c.shown[i]; ++i)
            EXPECT_EQ(dalmo::cell_at(v, c.row, c.at_col + i)[0], c.shown[i]) << c.text;
    }
    // Nothing else changed: the video header words, the row ends before
    // each written row, and the rest of the cells.
    EXPECT_EQ(v.rows, before.rows);
    EXPECT_EQ(v.generation, before.generation);
    EXPECT_EQ(dalmo::cell_at(v, 1, last)[0], dalmo::cell_at(before, 1, last)[0]);
    std::vector<std::pair<int, int>> changed;
    for (std::size_t i = 0; i < sizeof v.cells; i += 2)
        if (v.cells[i] != before.cells[i] || v.cells[i + 1] != before.cells[i + 1])
            changed.emplace_back(static_cast<int>(i / 2 / last) + 1, static_cast<int>(i / 2 % last) + 1);
    const std::vector<std::pair<int, int>> want{{2, 1}, {3, last - 1}, {3, last}, {5, 1}};
    EXPECT_EQ(changed, want);
    // Slot 38's cells are the editor's to fill: the module's writes do not reach them.
    EXPECT_EQ(dalmo::cell_at(dm::shm->video, 2, 1)[0], 0);
}

// A message as the editor's message output leaves one: wrapped at the
// window's width, its last row on the message line, the rows from msg_top
// scrolled up for the rows before it, and the prompt whole on the screen.
TEST(ModuleSdk, AMessageWrapsScrollsTheMessageAreaAndKeepsItsPrompt) {
    struct Case {
        const char* what;
        int ec3;
        std::string text;
        int first;                      // the first row changed
        std::vector<std::string> rows;  // screen rows 8 .. 12, blanks at the end cut
    };
    const std::string p = "Press any key!";
    const std::string w40(40, 'w');
    const std::vector<Case> cases = {
        {"one row", 72, "Short.", 12, {"row 8", "row 9", "row 10", "row 11", "Short.  " + p}},
        {"the prompt begins a row of its own rather than be cut", 32, w40.substr(0, 30), 9,
         {"row 8", "row 10", "row 11", w40.substr(0, 30), p}},
        {"a text longer than the row goes on below", 32, w40 + "tail", 9,
         {"row 8", "row 10", "row 11", w40, "tail  " + p}},
        {"a line feed starts a row", 72, "first\nsecond", 9, {"row 8", "row 10", "row 11", "first", "second  " + p}},
        {"more rows than the area: the last ones stay", 6, w40 + w40, 9,
         {"row 8", w40.substr(0, 14), w40.substr(0, 14), w40.substr(0, 10), p}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dmtest::HeadlessEditor ed{{101, 30, 6, 10, 72}};
        dalmo_sdk::Module m;
        ASSERT_TRUE(attach(m, table_offset()));
        for (int r = 1; r <= 12; ++r) {
            std::string row = "row " + std::to_string(r);
            row.resize(80, ' ');
            m.write_screen(r, 1, row, 0x03);
        }
        dm::shm->ec3 = static_cast<std::uint16_t>(c.ec3);
        dm::shm->msg_top = 9;  // the row below an activated line on row 8
        const int first = m.show_message(c.text, '1', p);
        EXPECT_EQ(first, c.first);
        for (int r = 1; r < 8; ++r) EXPECT_EQ(dmtest::trimmed(ed.row(r)), "row " + std::to_string(r));
        for (int r = 8; r <= 12; ++r) {
            EXPECT_EQ(dmtest::trimmed(ed.row(r)), c.rows[static_cast<std::size_t>(r - 8)]) << "row " << r;
            if (c.rows[static_cast<std::size_t>(r - 8)].rfind("row ", 0) != 0) {
                EXPECT_EQ(ed.attr(r, c.ec3 + 8), dm::shm->attr_table['1']) << "row " << r << " blank to the window's edge";
            }
        }
        EXPECT_EQ(dmtest::screen().cursor_row, 12);
        EXPECT_EQ(dmtest::screen().cursor_col, static_cast<int>(c.rows[4].size()) + 1);
    }
}

// The key that answers "Press any key!" goes with all its bytes, and the
// keys typed after it stay for the next reader.
TEST(ModuleSdk, TheAnsweringKeyGoesAndTypeAheadStays) {
    struct Case { const char* typed; const char* left; } cases[] = {
        {"ab", "b"},
        {"\x1b[15~x", "x"},      // F5, then x
        {"\x1b[1;3Pq", "q"},     // Alt-F1
        {"\x1bOPz", "z"},        // F1 as SS3
        {"\x1bxy", "y"},         // Alt-x
        {"\xc3\xa4yz", "yz"},   // a two-byte character
        {"\xe2\x94\x80!", "!"},  // three bytes
    };
    for (const Case& c : cases) {
        int master = -1, slave = -1;
        ASSERT_TRUE(dmtest::open_pty(master, slave, true));
        ASSERT_EQ(::write(master, c.typed, std::strlen(c.typed)), static_cast<ssize_t>(std::strlen(c.typed)));
        dalmo_sdk::drop_key(slave);
        // What is left (a fault that took it all leaves nothing to wait for).
        char buf[16] = {};
        pollfd p{slave, POLLIN, 0};
        const ssize_t n = ::poll(&p, 1, 1000) == 1 ? ::read(slave, buf, sizeof buf) : 0;
        EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), c.left) << c.typed;
        ::close(master);
        ::close(slave);
    }
}

void type_ahead(std::initializer_list<std::pair<std::uint8_t, std::string>> entries) {
    dalmo::TypeAhead& a = dm::shm->type_ahead;
    a = dalmo::TypeAhead{};
    for (const auto& [kind, text] : entries) {
        dalmo::TypedEntry e{kind, 0, 0, 0, a.text_used, 0};
        if (kind == dalmo::kTypedKey) {
            e.ch = static_cast<std::uint8_t>(text[0]);
        } else {
            e.text_length = static_cast<std::uint16_t>(text.size());
            text.copy(a.text + a.text_used, text.size());
            a.text_used = static_cast<std::uint16_t>(a.text_used + text.size());
        }
        a.entries[a.count++] = e;
    }
}

constexpr std::uint8_t kKey = dalmo::kTypedKey, kBytes = dalmo::kTypedBytes;

// The keys DM hands over come before the terminal's; what the module has
// not used when its terminal part goes is handed back, in order.
TEST(ModuleSdk, TheTerminalPartReadsTheKeysTypedAheadFirstAndGivesBackTheRest) {
    dmtest::HeadlessEditor ed;
    const std::string offset = table_offset();
    const dalmo::TypeAhead& a = dm::shm->type_ahead;
    {
        type_ahead({{kKey, "x"}, {kKey, "\r"}, {kKey, "q"}, {kKey, "r"}});
        dmtest::ModuleIo io;  // nothing on the terminal: every further wait is Esc
        dalmo_sdk::Module m;
        ASSERT_TRUE(attach(m, offset));
        {
            dalmo_sdk::Terminal term(m);
            EXPECT_EQ(term.read_key(), (dalmo_sdk::PcKey{'x', 0}));
            EXPECT_EQ(term.read_key(), (dalmo_sdk::PcKey{13, 0}));
            // "Press any key!" of the core, while the terminal part reads: its next key.
            m.drop_next_key();
            EXPECT_EQ(a.count, 0);
        }
        ASSERT_EQ(a.count, 1);
        EXPECT_EQ(a.entries[0].kind, dalmo::kTypedKey);
        EXPECT_EQ(a.entries[0].ch, 'r');
    }
    {
        // The beginning of a sequence: its rest comes from the terminal.
        type_ahead({{kBytes, "\x1b["}});
        dmtest::ModuleIo io("B");
        dalmo_sdk::Module m;
        ASSERT_TRUE(attach(m, offset));
        {
            dalmo_sdk::Terminal term(m);
            EXPECT_EQ(term.read_key(), (dalmo_sdk::PcKey{0, dalmo_sdk::scan::Down}));
        }
        EXPECT_EQ(a.count, 0);
    }
}

// The core's wait for any key takes the first thing typed ahead: bytes of
// a key begun are finished from the terminal, and what is after it stays.
TEST(ModuleSdk, TheCoresWaitTakesTheFirstKeyTypedAhead) {
    dmtest::HeadlessEditor ed;
    const std::string offset = table_offset();
    const dalmo::TypeAhead& a = dm::shm->type_ahead;
    type_ahead({{kBytes, "\x1b[1;3"}, {kKey, "k"}});
    dmtest::ModuleIo io("Pz");  // P ends Alt-F1
    dalmo_sdk::Module m;
    ASSERT_TRUE(attach(m, offset));
    m.drop_next_key();
    ASSERT_EQ(a.count, 1);
    EXPECT_EQ(a.entries[0].ch, 'k');
    m.drop_next_key();
    EXPECT_EQ(a.count, 0);
    // Then the terminal: the z, and nothing was taken from it before.
    pollfd p{0, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 1000), 1);
    char c = 0;
    EXPECT_EQ(::read(0, &c, 1), 1);
    EXPECT_EQ(c, 'z');
}

}  // namespace

// The start every module makes: what the module needs of the field is
// checked before its body runs, and a refusal, from the check or thrown by
// the body, becomes the result -1 with its complaint (or none).
TEST(ModuleSdk, RunModuleChecksTheFieldAndTurnsARefusalIntoItsComplaint) {
    using dalmo_sdk::Needs;
    struct Case {
        const char* what;
        dalmo_sdk::Prologue prologue;
        void (*spoil)();      // what is wrong with the region, if anything
        const char* thrown;   // the body's refusal, null for none
        bool body_runs;
        int status, result;
        std::string message;  // what the message line says afterwards
    };
    const std::string p = "  Press any key!";
    const std::vector<Case> cases = {
        {"the body runs and gives the exit status", {Needs::activated_line, "Out of order!"}, nullptr, nullptr,
         true, 7, 1, ""},
        {"the body refuses", {}, nullptr, "No such thing!", true, 0, -1, "No such thing!" + p},
        {"the body refuses without a word", {}, nullptr, "", true, 0, -1, ""},
        {"a field of 1 column, silently", {Needs::field}, [] { dm::shm->ed1 = 1; }, nullptr, false, 0, -1, ""},
        {"a field of 1 column, with the complaint", {Needs::field, "Out of order!"}, [] { dm::shm->ed1 = 1; },
         nullptr, false, 0, -1, "Out of order!" + p},
        {"a window past the last line", {Needs::activated_line, "Out of order!"},
         [] { dm::shm->first_line = static_cast<std::uint16_t>(dm::shm->ed2); dm::shm->cur_row = 2; }, nullptr,
         false, 0, -1, "Out of order!" + p},
        {"a window past the last line is the field's business only", {Needs::field},
         [] { dm::shm->first_line = static_cast<std::uint16_t>(dm::shm->ed2); dm::shm->cur_row = 2; }, nullptr,
         true, 7, 1, ""},
        {"more shadow lines than slots", {Needs::activated_line}, [] { dm::shm->shadow_max = dm::shm->ed3 + 1; },
         nullptr, false, 0, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dmtest::HeadlessEditor ed;
        std::string offset = table_offset();
        if (c.spoil) c.spoil();
        dm::shm->result_word = 1;
        std::string prog = "C:\\SYS\\!TEST.EXE";
        std::vector<char*> argv{prog.data(), offset.data(), nullptr};
        bool ran = false;
        const int status = dalmo_sdk::run_module(2, argv.data(), c.prologue, [&](dalmo_sdk::Module&) {
            ran = true;
            if (c.thrown) throw dalmo_sdk::Refusal{c.thrown};
            return 7;
        });
        EXPECT_EQ(ran, c.body_runs);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(dm::shm->result_word, c.result);
        EXPECT_EQ(dmtest::message(ed), c.message);
    }
    // Started by hand: status 1, and nothing runs.
    dmtest::HeadlessEditor ed;
    std::string prog = "!TEST";
    std::vector<char*> argv{prog.data(), nullptr};
    bool ran = false;
    EXPECT_EQ(dalmo_sdk::run_module(1, argv.data(), [&](dalmo_sdk::Module&) { ran = true; }), 1);
    EXPECT_FALSE(ran);
}
