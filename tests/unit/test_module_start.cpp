// Module starts from real child processes: the table, the result word, the
// key labels and the save request through CLEAR, and the failures.
#include <gtest/gtest.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "editor/activate/activation.h"
#include "editor/activate/edit_file.h"
#include "editor/activate/module_start.h"
#include "editor/base/edit_field.h"
#include "editor/base/key_input.h"
#include "editor/base/params.h"
#include "editor/base/screen.h"
#include "editor/app/startup.h"
#include "editor/base/state.h"
#include "editor/base/window_size.h"
#include "editor/demac/levels.h"
#include "editor/demac/player.h"
#include "editor/edit/shadow_pool.h"
#include "editor/edit/field_display.h"
#include "platform/keyboard.h"
#include "support/headless_editor.h"
#include "support/screen_cells.h"
#include "support/spy_console.h"

namespace fs = std::filesystem;

namespace {

class ModuleStart : public testing::Test {
protected:
    dmtest::HeadlessEditor ed{{41, 30, 6, 23, 72}};
    void SetUp() override {
        fs::create_symlink(DALMO_BINARY_DIR "/test_modules/probe_module", ed.sysdir() + "/!PROBE");
        fs::create_symlink(DALMO_SYSTEM_DIR "/!CLEAR", ed.sysdir() + "/!CLEAR");
    }
    int probe(const std::string& request) {
        dm::copy_text(dm::shm->module_info, request.c_str());
        dm::set_module_name("PROBE");
        return dm::start_module("!");
    }
    void label(int code, const char* text) {
        auto& r = *dm::shm;
        dm::copy_text(r.key_label_text[code], text);
        r.key_labels[code] = dalmo::offset_of(r, r.key_label_text[code]);
    }
    static void drain_keys() {
        auto& kb = platform::Keyboard::instance();
        while (kb.key_waiting()) kb.read();
    }
    // The field as the loader would read it back: the edit lines.
    static std::string field_bytes() {
        return std::string(reinterpret_cast<const char*>(dm::field), std::size_t(dm::shm->ed1) * dm::shm->ed2);
    }
    // A save request through CLEAR writes a file that loads back the same.
    void expect_save_works(const std::string& why) {
        const std::string name = std::string(dm::shm->tempdisk) + "ROUND.EDT";
        fs::remove(ed.sysdir() + "/ROUND.EDT");
        const std::string before = field_bytes();
        dm::autosave(name.c_str());
        ASSERT_TRUE(fs::exists(ed.sysdir() + "/ROUND.EDT")) << why;
        ASSERT_EQ(dm::load_edit_file(name.c_str()), 1) << why;
        ASSERT_EQ(field_bytes(), before) << why;
    }
};

// What the editor relies on after any module, whatever the module wrote.
void expect_within_invariants(const std::string& why) {
    const auto& r = *dm::shm;
    SCOPED_TRACE(why);
    ASSERT_EQ(std::memcmp(r.magic, dalmo::kRegionMagic, sizeof r.magic), 0);
    ASSERT_EQ(r.layout_version, dalmo::kLayoutVersion);
    ASSERT_EQ(r.size, sizeof(dalmo::Region));
    ASSERT_EQ(r.table_offset, dalmo::offset_of(r, r.table));
    for (int c = 0; c < 256; ++c) ASSERT_LT(r.key_labels[c], sizeof(dalmo::Region)) << c;
    ASSERT_TRUE(dm::dimensions_valid(r.ed1, r.ed2, r.ed3, r.er3));
    ASSERT_EQ(r.last_line, r.ed2);
    ASSERT_EQ(r.last_col, r.ed1 - 1);
    ASSERT_EQ(dm::field, r.arena);
    ASSERT_EQ(r.field_offset, dalmo::offset_of(r, r.arena));
    ASSERT_GE(r.er3, 1);
    ASSERT_GE(r.ec3, 1);
    ASSERT_LE(r.ec3, 72);
    ASSERT_GE(r.first_line, 1);
    ASSERT_LE(r.first_line + r.er3 - 1, r.ed2);  // the window within the field
    ASSERT_GE(r.cur_row, 1);
    ASSERT_LE(r.cur_row, r.er3);                 // the cursor within the window
    ASSERT_GE(r.first_col, 1);
    ASSERT_LE(r.cur_col, r.ec3 + 1);
    ASSERT_LE(r.first_col + r.cur_col - 1, r.last_col + 1);
    if (r.cur_col == 0) {
        ASSERT_EQ(r.first_col, 1);
    }
    ASSERT_LE(r.shadow_max, std::min(r.ed2, r.ed3));
    std::vector<bool> seen(r.ed2 + r.ed3 + 1u);
    for (int j = 1; j <= r.ed2; ++j) {
        const std::uint16_t e = dm::shadow_index[j];
        if (!e) continue;
        ASSERT_GT(e, r.ed2) << j;
        ASSERT_LE(e, r.ed2 + r.shadow_max) << j;
        ASSERT_FALSE(seen[e]) << j;
        seen[e] = true;
    }
    for (int e = r.ed2 + 1; e <= r.ed2 + r.shadow_max; ++e)
        ASSERT_EQ(dm::line_ptr(static_cast<std::uint16_t>(e))[0] != 0, seen[e]) << "slot " << e;
    ASSERT_GE(r.msg_top, 1);
    ASSERT_LE(r.msg_top, r.er3 + 2);
    ASSERT_EQ(r.screen.rows, r.er3 + 2);
    ASSERT_EQ(r.screen.cols, std::max(r.ec3 + 8, dalmo::kScreenCols));
    ASSERT_GE(r.screen.cursor_row, 1);
    ASSERT_LE(r.screen.cursor_row, dalmo::kScreenRowsMax);
    ASSERT_GE(r.screen.cursor_col, 1);
    ASSERT_LE(r.screen.cursor_col, dalmo::kWideColsMax + 1);
    ASSERT_EQ(std::strspn(r.blanks, " "), sizeof r.blanks - 1);
    for (const char* t : {r.module_info + sizeof r.module_info, r.tutstack + sizeof r.tutstack,
                          r.edit_file_name + sizeof r.edit_file_name, r.apu_text + sizeof r.apu_text,
                          r.crt_exit + sizeof r.crt_exit, r.blanks + sizeof r.blanks})
        ASSERT_EQ(t[-1], 0);
}

TEST_F(ModuleStart, ResultWordAndTable) {
    EXPECT_EQ(probe("nothing"), 1);  // untouched result word
    EXPECT_EQ(probe("RESULT 3"), 3);
    EXPECT_EQ(probe("RESULT -7"), -7);
    probe("SLOTS");
    std::string expect = "null30=1 field=1 ed1=41 argv0=" + std::string(dm::shm->esysd) + "!PROBE.EXE";
    EXPECT_STREQ(dm::shm->module_info, expect.c_str());
    probe("LINE 5 written by a module");
    EXPECT_EQ(ed.line(5).substr(0, 24), "*written by a module    ");
}

// A module's report ("NOTICE:" in the info string) stays on the notice line
// through the redraw after the module, and goes at the next key.
TEST_F(ModuleStart, ANoticeStaysUntilTheNextKey) {
    const int row = dm::shm->er3 + 2;
    probe("NOTICE:3 replaced, 1 refused");  // the probe leaves the request as it is
    EXPECT_EQ(dm::shm->module_info[0], 0) << "taken out of the info string";
    dm::redraw();
    EXPECT_EQ(ed.row(row).substr(0, 24), "3 replaced, 1 refused   ");
    ed.ext(platform::scan::Down);
    ed.run_keys();
    EXPECT_EQ(ed.row(row), std::string(80, ' '));
    probe("nothing");
    dm::redraw();
    EXPECT_EQ(ed.row(row), std::string(80, ' ')) << "other requests are no notices";
}

// Every slot of the table, read and written by a real child process.
TEST_F(ModuleStart, EverySlotReachesItsTarget) {
    auto& r = *dm::shm;
    dm::copy_text(r.apu_text, "x=1\nprobe=1\n");
    r.key_labels[144] = dalmo::offset_of(r, r.key_label_text[144]);
    dm::copy_text(r.key_label_text[144], "F1");
    dm::shadow_index[3] = 31;
    std::memset(dm::line_ptr(31), ' ', 41);
    EXPECT_EQ(probe("TABLE"), 7);
    EXPECT_STREQ(r.module_info,
                 "dims 41 30 6 30 40 23 72|null 1|empty ''|blanks 256|title 'RUZIDI EDITOR   '|apu 1|f1 'F1'|idx 31");
    EXPECT_EQ(r.cur_row, 2);
    EXPECT_EQ(r.first_line, 3);
    EXPECT_EQ(r.cur_col, 4);
    EXPECT_EQ(r.first_col, 1);
    EXPECT_EQ(r.demac_delay, 16);
    EXPECT_EQ(r.demac_display, 2);
    EXPECT_EQ(r.demac_module_flag, 18);
    EXPECT_EQ(r.demac_pos, 0x12345678);
    EXPECT_EQ(r.run_mode, 1);
    const std::int16_t want[] = {31, 32, 34, 35, 36, 37, '3', 2, 47, 48, 50, 52, 57};
    const std::int16_t got[] = {r.speclist, r.specmax, r.scale_check, r.accuracy, r.results,
                                r.display_type, r.msg_shadow, r.msg_top, r.block_line1,
                                r.block_line2, r.word50, r.speed_factor, r.alarm_given};
    for (std::size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(got[i], want[i]) << i;
    EXPECT_STREQ(r.edisk, "C:\\SLOT11\\");
    EXPECT_STREQ(r.sysdrive, "D:");
    EXPECT_STREQ(r.eout, "E:OUT");
    EXPECT_STREQ(r.demac_path, "C:\\D.TUT");
    EXPECT_STREQ(r.tempdisk, "C:\\T\\");
    EXPECT_STREQ(r.edit_file_name, "C:\\F.EDT");
    EXPECT_STREQ(r.crt_exit, "CRT");
    EXPECT_STREQ(r.tutstack, "a@b@");
    EXPECT_EQ(std::string(r.area360, 360), std::string(360, 'x'));
    EXPECT_EQ(std::string(r.area20, 20), std::string(20, 'y'));
    EXPECT_EQ(ed.line(2)[1], 'Z');
    EXPECT_EQ(r.attr_table['Q'], 0x5A);
    EXPECT_EQ(r.video.cells[0], '#');
    EXPECT_EQ(r.video.cells[1], 0x4E);
}

// A module that writes slot 38 directly: it is given the left 80 columns of
// the screen, and what it changes there (the cells and the cursor) comes
// back into the screen; every other cell stays as it was, also right of
// column 80 on a wide screen.
TEST_F(ModuleStart, WhatAModuleWritesIntoSlot38Shows) {
    dm::write_screen("wide", 4, ' ', 3, 100);
    dm::write_screen("far", 3, ' ', 3, 78);
    const std::string header = dmtest::screen_row(1);
    dm::set_cursor(5, 120);
    EXPECT_EQ(probe("DIRECT"), dm::kActivationKeyWait);
    EXPECT_STREQ(dm::shm->module_info, ("given '" + header.substr(0, 3) + "' 5,81").c_str());
    const std::string row = dmtest::screen_row(3, 132);  // the cells right of 80 too
    EXPECT_EQ(row.substr(0, 7), "Direct!");
    EXPECT_EQ(dmtest::screen_attr(3, 1), 0x4E);
    EXPECT_EQ(row.substr(77, 3), "faZ") << "column 80 is the module's, 78 and 79 as they were";
    EXPECT_EQ(row.substr(99, 4), "wide");
    EXPECT_EQ(dmtest::screen_row(1), header);
    EXPECT_EQ(dmtest::screen().cursor_row, 3);
    EXPECT_EQ(dmtest::screen().cursor_col, 8);
    // A second module that leaves slot 38 as given changes nothing of it.
    dm::write_screen("again", 5, ' ', 3, 1);
    dm::set_cursor(5, 120);
    EXPECT_EQ(probe("RESULT 3"), 3);
    EXPECT_EQ(dmtest::screen_row(3).substr(0, 5), "again");
    EXPECT_EQ(dmtest::screen().cursor_col, 120);
}

// Activated from its line, the same module's cells stand on the screen
// while "Press any key!" waits.
TEST_F(ModuleStart, Slot38CellsShowWhileTheKeyWaitIs) {
    struct WaitSpy : dmtest::SpyConsole {
        void flush() override { rows.push_back(dmtest::screen_row(3)); }
        std::vector<std::string> rows;
    } spy;
    ed.set_line(2, "*PROBE DIRECT");
    ed.place(1, 2, 1, 1);
    dm::copy_text(dm::shm->module_info, "");
    ed.key(27);  // EXEC
    ed.key('x');  // the key the wait takes
    ed.run_keys();
    bool shown = false;
    for (const std::string& r : spy.rows) shown |= r.rfind("Direct!", 0) == 0;
    EXPECT_TRUE(shown) << "no frame showed the module's cells";
}

TEST_F(ModuleStart, FailuresAreReportedAndTheEditorLivesOn) {
    ed.key(' ');
    dm::set_module_name("ABSENT");
    EXPECT_EQ(dm::start_module("!"), -1);
    bool seen = false;
    for (int r = 1; r <= 25; ++r) seen |= ed.row(r).find("Operation not available!") != std::string::npos;
    EXPECT_TRUE(seen);

    ed.key(' ');
    EXPECT_EQ(probe("CRASH"), -1);

    ed.key(' ');
    EXPECT_EQ(probe("WILD"), 1);
    seen = false;
    for (int r = 1; r <= 25; ++r) seen |= ed.row(r).find("out of order; corrected!") != std::string::npos;
    EXPECT_TRUE(seen);
    auto& r = *dm::shm;
    EXPECT_EQ(r.ed1, 41);
    EXPECT_GE(r.er3, 1);
    EXPECT_LE(r.first_line + r.er3 - 1, r.ed2);
    EXPECT_LE(r.cur_row, r.er3);
    EXPECT_LE(r.cur_col, r.ec3);
    EXPECT_EQ(dm::shadow_index[1], 0);
}

// Whatever rows, columns and cursor a module leaves on the screen, DM's
// output afterwards stays within the cells: with a field, and before the
// first one (CLEAR reading the key labels at start-up).
TEST_F(ModuleStart, TheScreenAfterAModuleIsWithinItsCells) {
    for (const bool with_field : {true, false}) {
        SCOPED_TRACE(with_field ? "with a field" : "before the field");
        for (const char* values : {"65535 65535 65535 65535 65535", "0 0 0 0 0", "101 265 101 266 101"}) {
            SCOPED_TRACE(values);
            std::uint8_t* const kept = dm::field;
            if (!with_field) dm::field = nullptr;
            probe(std::string("SCREEN ") + values);
            dm::field = kept;
            const auto& s = dm::shm->screen;
            ASSERT_GE(s.rows, 1);
            ASSERT_LE(s.rows, dalmo::kScreenRowsMax);
            ASSERT_GE(s.cols, dalmo::kScreenCols);
            ASSERT_LE(s.cols, dalmo::kWideColsMax);
            ASSERT_GE(s.cursor_row, 1);
            ASSERT_LE(s.cursor_row, dalmo::kScreenRowsMax);
            ASSERT_GE(s.cursor_col, 1);
            ASSERT_LE(s.cursor_col, dalmo::kWideColsMax + 1);
            ASSERT_EQ(std::strspn(dm::shm->blanks, " "), sizeof dm::shm->blanks - 1);
            dm::dos_print("printed\nand on\n");
            if (with_field) expect_within_invariants(values);
        }
    }
    // Standard output at a cursor and on rows past the cells.
    dm::shm->screen.rows = 65535;
    dm::shm->screen.cursor_row = 65535;
    dm::shm->screen.cursor_col = 3;
    dm::dos_print("x\ny");
    EXPECT_LE(dm::shm->screen.cursor_row, dalmo::kScreenRowsMax);
    EXPECT_EQ(dmtest::screen_row(dalmo::kScreenRowsMax).substr(0, 2), "y ");
    // The screen is drawn in blanks of its own, not in the region's text of
    // blanks that every module may write.
    std::memset(dm::shm->blanks, 1, sizeof dm::shm->blanks - 1);
    dm::fit_window_size();
    dm::redraw();
    for (int row = 1; row <= dm::shm->er3 + 2; ++row)
        EXPECT_EQ(dmtest::screen_row(row).find('\x01'), std::string::npos) << row;
}

// A module that breaks the header words and every key label offset: DM
// puts them back and says so, the next module attaches, SAVE saves and the
// block keys show their labels.
TEST_F(ModuleStart, ABrokenRegionHeaderIsRestored) {
    label(dm::CODE_BLOCK, "alt-F4");
    label(dm::CODE_DELETE, "Del");
    const std::string esysd = dm::shm->esysd;
    ed.key(' ');
    probe("HEADER");
    EXPECT_TRUE(ed.screen_shows("damaged the shared region's header or key labels; restored!"));
    EXPECT_EQ(dm::shm->esysd, esysd);
    expect_within_invariants("after HEADER");
    EXPECT_EQ(probe("RESULT 5"), 5);  // it attached
    expect_save_works("after HEADER");
    dm::redraw();
    ed.ext(107);  // Alt-F4: the block prompt names its keys
    ed.run_keys();
    EXPECT_TRUE(ed.screen_shows("Mark corner 1 by alt-F4. Del=Cancel"));
    ed.ext(83);   // Del cancels
    ed.run_keys();
}

// A save request whose module did not do its work is never silent, and a
// failure DM has reported already is not reported twice.
TEST_F(ModuleStart, AFailedSaveIsReported) {
    const std::string link = ed.sysdir() + "/!CLEAR";
    struct Case { const char* how; bool run_mode; const char* shown; const char* not_shown; } cases[] = {
        {"exit 1", false, "(C:", "Operation not available!"},
        {"missing", true, "(C:", "Operation not available!"},
        {"missing", false, "Operation not available!", "not written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + (c.run_mode ? " in run mode" : ""));
        fs::remove(link);
        if (std::string(c.how) == "exit 1")
            fs::create_symlink(DALMO_BINARY_DIR "/test_modules/probe_module", link);
        dm::clear_screen(' ');
        dm::shm->run_mode = c.run_mode;
        for (int k = 0; k < 3; ++k) ed.key(' ');
        EXPECT_EQ(dm::autosave("LOST.EDT"), -1);  // and the caller hears of it
        EXPECT_TRUE(ed.screen_shows(c.shown));
        EXPECT_FALSE(ed.screen_shows(c.not_shown));
        if (std::string(c.shown) == "(C:") {
            EXPECT_TRUE(ed.screen_shows("LOST.EDT not written)"));
        }
        EXPECT_FALSE(fs::exists(ed.sysdir() + "/LOST.EDT"));
        drain_keys();
    }
}

// A cursor one past the last column of the window or of the field is where
// typing leaves it; only a cursor further out is a break.
TEST_F(ModuleStart, OnlyRealCursorBreaksAreReported) {
    auto& r = *dm::shm;
    auto window = [](int ec3) {
        dm::window_size.ec3_param = static_cast<std::uint16_t>(ec3);
        dm::fit_window_size();
        dm::redraw();
    };
    window(20);  // a window narrower than the 40 text columns
    ed.place(1, 3, 1, 20);
    ed.text("x");  // typing in the last window column
    ed.run_keys();
    ASSERT_EQ(r.cur_col, 21);
    EXPECT_EQ(probe("nothing"), 1);
    EXPECT_FALSE(ed.screen_shows("out of order"));
    EXPECT_EQ(r.cur_col, 21);

    struct Case { int ec3, first_col, cur_col; bool reported; int want_cur_col; } cases[] = {
        {20, 1, 21, false, 21},   // one past the window
        {20, 21, 21, false, 21},  // one past the window and the last column (40)
        {20, 1, 22, true, 21},    // two past the window
        {20, 21, 0, true, 1},     // the control column of a scrolled window
        {72, 1, 41, false, 41},   // one past the last column of a narrow field
        {72, 1, 42, true, 41},    // two past it
        {72, 1, 0, false, 0},     // the control column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ec3 << ": " << c.first_col << "+" << c.cur_col);
        window(c.ec3);
        dm::clear_screen(' ');
        ed.key(' ');
        probe("SET 8 " + std::to_string(c.first_col) + " 7 " + std::to_string(c.cur_col));
        EXPECT_EQ(ed.screen_shows("out of order"), c.reported);
        EXPECT_EQ(r.first_col, c.first_col);
        EXPECT_EQ(r.cur_col, c.want_cur_col);
        drain_keys();
    }
}

TEST_F(ModuleStart, TwoLinesNamingOneShadowSlot) {
    dm::shadow_index[3] = 31;
    std::memset(dm::line_ptr(31), ' ', 41);
    const std::uint16_t slots = dm::shm->shadow_max;
    ed.key(' ');
    probe("SHARE 3 5");  // line 5 names line 3's slot as well
    EXPECT_EQ(dm::shadow_index[3], 31);
    EXPECT_EQ(dm::shadow_index[5], 0);
    EXPECT_TRUE(ed.screen_shows("out of order; corrected!"));
    EXPECT_EQ(dm::shm->shadow_max, slots);
    drain_keys();
    dm::clear_screen(' ');
    ed.key(' ');
    probe("SHARE 3 2");  // the line above comes first and keeps the slot
    EXPECT_EQ(dm::shadow_index[2], 31);
    EXPECT_EQ(dm::shadow_index[3], 0);
    EXPECT_TRUE(ed.screen_shows("out of order; corrected!"));
    drain_keys();
    dm::clear_screen(' ');
    ed.key(' ');
    probe("SHARE 1 2");  // line 2 lets go of its slot, which stays taken
    EXPECT_EQ(dm::shadow_index[2], 0);
    EXPECT_EQ(dm::line_ptr(31)[0], 0);  // free for the next shadow line
    EXPECT_TRUE(ed.screen_shows("out of order; corrected!"));
}

// Hostile region contents after a module, drawn by a seeded generator: the
// editor lives on within its invariants, the next module attaches, SAVE
// saves, and the screen and the keys go on working.
TEST_F(ModuleStart, HostileRegionContentsAfterAModule) {
    ed.set_line(4, "*text on line four");
    for (int code = 0; code < 256; ++code) label(code, code == dm::CODE_BLOCK ? "alt-F4" : " ");
    for (unsigned seed = 1; seed <= 120; ++seed) {
        const std::string why = "seed " + std::to_string(seed);
        for (int k = 0; k < 6; ++k) ed.key(' ');  // answers for any reports
        for (std::uint16_t line : {3, 4, 6})
            if (!dm::shadow_index[line]) dm::attach_shadow_line(line);
        probe("HOSTILE " + std::to_string(seed));
        drain_keys();
        expect_within_invariants(why);
        char buf[32];
        for (int code = 0; code < 256; ++code) dm::key_label(code, buf, sizeof buf);
        dm::shm->area64[0] = 0;
        ASSERT_EQ(probe("RESULT 5"), 5) << why;
        ASSERT_NE(dm::shm->area64[0], 0) << why;
        expect_save_works(why);
        drain_keys();
        dm::redraw();
        ed.text("ab");
        ed.key(13);
        ed.ext(80);   // Down
        ed.ext(107);  // Alt-F4, then Del
        ed.ext(83);
        ed.run_keys();
        drain_keys();
        expect_within_invariants(why + ", after typing");
        ASSERT_EQ(ed.diff_with_redraw(), "") << why;
    }
}

// A module that runs while a demac plays may stop it, speed it up or show
// its keys; a value the player does not know is put back and said, so that
// the next key read never ends a level past the saved callers.
TEST_F(ModuleStart, TheDemacStateAfterAModule) {
    std::ofstream(ed.sysdir() + "/D.TUT", std::ios::binary) << "abc";
    dm::settings.disp_wait = 30000;  // no version banner before the key an hour on
    auto& r = *dm::shm;
    struct Case {
        std::string request;
        bool reported;
        std::int16_t mode, level, delay, display;  // right after the module
        const char* typed;
    } cases[] = {
        {"SET 14 2 46 251", true, 2, 1, 2, 0, "abc"},   // a level past the six saved ones
        {"SET 46 -1", true, 2, 1, 2, 0, "abc"},
        {"SET 46 3", true, 2, 1, 2, 0, "abc"},          // callers nobody saved
        {"SET 14 7", true, 2, 1, 2, 0, "abc"},
        {"SET 16 41 17 3", true, 2, 1, 2, 0, "abc"},
        {"SET 16 -1", true, 2, 1, 2, 0, "abc"},
        {"FILL 41 256 x", true, 2, 1, 2, 0, "abc"},     // no terminator
        {"SET 14 0", false, 0, 0, 2, 0, "a"},           // the module stops the demac
        {"SET 16 40 17 1", false, 2, 1, 40, 1, "abc"},
        {"SET 46 0", false, 2, 0, 2, 0, "abc"},         // it drops the level
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        ed.set_line(1, "*");
        ed.place(1, 1, 1, 1);
        dm::clear_screen(' ');
        ASSERT_EQ(dm::start_demac_words({"TUTOR", "D", "t"}), 1);
        dm::main_loop_step(0);  // 'a'
        ed.key(' ');            // the answer to a report
        probe(c.request);
        drain_keys();
        EXPECT_EQ(ed.screen_shows("left the demac state out of order; restored!"), c.reported);
        EXPECT_EQ(r.demac_mode, c.mode);
        EXPECT_EQ(r.demac_level, c.level);
        EXPECT_EQ(r.demac_delay, c.delay);
        EXPECT_EQ(r.demac_display, c.display);
        EXPECT_LE(std::strlen(r.tutstack), 255u);
        platform::Keyboard::instance().inject_after(3600 * 1000, {0, 104});
        for (int i = 0; i < 10 && r.demac_mode != 0; ++i) dm::main_loop_step(0);
        drain_keys();
        EXPECT_EQ(r.demac_mode, 0);
        EXPECT_EQ(r.demac_level, 0);
        EXPECT_EQ(ed.line(1).substr(0, 5), dmtest::pad(std::string("*") + c.typed).substr(0, 5));
        dm::redraw();
        EXPECT_EQ(ed.row(1)[1], ' ') << "no level in the header";
    }
}

// A module that lowers the level of a nested demac drops callers from the
// inside: the levels below the new one are the callers that stay, so C,
// at level 3 set to 2, returns to A, and B's rest is never played.
TEST_F(ModuleStart, AModuleDropsTheInnerCallers) {
    for (const char* d : {"A.TUT:a\x01!B\x0d" "A", "B.TUT:b\x01!C\x0d" "B", "C.TUT:cC"}) {
        const std::string s = d;
        std::ofstream(ed.sysdir() + "/" + s.substr(0, 5), std::ios::binary) << s.substr(6);
    }
    dm::settings.disp_wait = 30000;
    ed.set_line(1, "*");
    ed.place(1, 1, 1, 1);
    ASSERT_EQ(dm::start_demac_words({"TUTOR", "A"}), 1);
    int prev = 0;
    for (int i = 0; i < 20 && dm::shm->demac_level < 3; ++i) prev = dm::main_loop_step(prev);
    ASSERT_EQ(dm::shm->demac_level, 3);
    probe("SET 46 2");
    EXPECT_EQ(dm::shm->demac_level, 2);
    platform::Keyboard::instance().inject_after(3600 * 1000, {0, 104});
    for (int i = 0; i < 20 && dm::shm->demac_mode != 0; ++i) prev = dm::main_loop_step(prev);
    drain_keys();
    EXPECT_EQ(dm::shm->demac_mode, 0);
    EXPECT_EQ(ed.line(1).substr(0, 6), "*abcCA");
}

TEST_F(ModuleStart, KeyLabelsThroughClear) {
    fs::copy_file(DALMO_SYSTEM_DIR "/DALMO.LAB", ed.sysdir() + "/DALMO.LAB");
    ASSERT_EQ(dm::load_key_labels(), 1);
    char label[32];
    dm::key_label(144, label);
    EXPECT_STREQ(label, "F1");
    dm::key_label(177, label);
    EXPECT_STREQ(label, "alt-F3");
    dm::key_label('A', label);
    EXPECT_STREQ(label, "A");  // a blank label stands for the character

    fs::remove(ed.sysdir() + "/DALMO.LAB");
    ed.key(' ');
    EXPECT_EQ(dm::load_key_labels(), -1);
}

TEST_F(ModuleStart, SaveRequestWritesWhatTheLoaderReads) {
    ed.set_line(3, "*some text");
    ed.set_line(30, "_last line");
    dm::shadow_index[3] = 31;
    std::memset(dm::line_ptr(31), ' ', 41);
    dm::line_ptr(31)[2] = '4';
    std::string before(reinterpret_cast<char*>(dm::field), 30 * 41);
    EXPECT_EQ(dm::autosave("DALMO.EDT"), 1);
    ASSERT_TRUE(fs::exists(ed.sysdir() + "/DALMO.EDT"));
    ed.set_line(3, "*changed");
    ASSERT_EQ(dm::load_edit_file((std::string(dm::shm->tempdisk) + "DALMO.EDT").c_str()), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dm::field), 30 * 41), before);
    ASSERT_NE(dm::shadow_index[3], 0);
    EXPECT_EQ(dm::line_ptr(dm::shadow_index[3])[2], '4');
}


// A confirmed exit writes the field to DALMO.EDT in tempdisk, and LOAD of
// that file brings back what was typed; the line on standard error says so.
TEST_F(ModuleStart, AConfirmedExitSavesTheFieldForLoad) {
    ed.set_line(3, "*typed and never saved");
    ed.ext(platform::scan::F8);
    ed.key('y');
    EXPECT_EQ(ed.leave(), 0);
    const std::string saved = std::string(dm::shm->tempdisk) + "DALMO.EDT";
    // tempdisk is the system directory here.
    EXPECT_EQ(dm::startup.farewell, "DM: the edit field was saved to " + saved + "; LOAD .\\DALMO brings it back");
    // The command as the line names it, typed in a DM with another data
    // directory.
    ed.set_line(3, "*");
    ed.set_line(1, "*LOAD .\\DALMO");
    dm::copy_text(dm::shm->edisk, "C:\\ELSEWHERE\\");
    dm::copy_text(dm::shm->module_info, "");
    ed.place(1, 1, 1, 1);
    ed.key(27);
    ed.run_keys();
    EXPECT_EQ(ed.line(3).substr(0, 23), "*typed and never saved ");
}

// A hang-up (here: the input ends) saves the same way and names the same
// command.
TEST_F(ModuleStart, AHangUpNamesTheLoadThatBringsTheFieldBack) {
    ed.set_line(3, "*typed before the hang-up");
    EXPECT_EQ(ed.exit_status([] { dm::read_key(); }), 1);
    EXPECT_EQ(dm::startup.farewell, "DM: terminal gone; the edit field was saved to " + std::string(dm::shm->tempdisk) +
                                        "DALMO.EDT; LOAD .\\DALMO brings it back");
    EXPECT_TRUE(fs::exists(ed.sysdir() + "/DALMO.EDT"));
}

// Every way out (the confirmed exit, the hang-up, N at a space break) ends
// in one place: the terminal is given back once, the farewell goes to
// standard error, and the status is DM's.
TEST_F(ModuleStart, EveryExitGivesTheTerminalBackOnceAndSaysTheFarewell) {
    struct Watch : dmtest::SpyConsole {
        int shutdowns = 0;
        void shutdown() override { ++shutdowns; }
    };
    const struct {
        const char* what;
        std::function<void()> work;
        int status;
    } cases[] = {
        {"F8 Y", [this] { ed.ext(platform::scan::F8); ed.key('y'); ed.run_keys(); }, 0},
        {"hang-up", [] { dm::read_key(); }, 1},
        {"space break N", [this] {
             dm::shm->space_break_flag = 1;
             ed.key(' ');
             ed.key('n');
             dm::show_message("\nsome output");
         }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dm::keys.hanging_up = false;
        dm::startup.farewell.clear();
        Watch watch;
        testing::internal::CaptureStderr();
        EXPECT_EQ(ed.exit_status(c.work), c.status);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(watch.shutdowns, 1);
        ASSERT_FALSE(dm::startup.farewell.empty());
        EXPECT_EQ(said, dm::startup.farewell + "\n");
    }
}

// "Continue operation (Y/N)?" answered N ends DM too, and saves the same way.
TEST_F(ModuleStart, EndingAtASpaceBreakSavesTheField) {
    ed.set_line(3, "*typed before the break");
    dm::shm->space_break_flag = 1;
    ed.key(' ');
    ed.key('n');
    EXPECT_EQ(ed.exit_status([] { dm::show_message("\nsome output"); }), 1);
    const std::string saved = std::string(dm::shm->tempdisk) + "DALMO.EDT";
    EXPECT_NE(dm::startup.farewell.find("saved to " + saved), std::string::npos) << dm::startup.farewell;
    ed.set_line(3, "*");
    ASSERT_EQ(dm::load_edit_file(saved.c_str()), 1);
    EXPECT_EQ(ed.line(3).substr(0, 24), "*typed before the break ");
}

// A save that fails at the exit is told, and the user chooses: N keeps the
// editor running with the field as it was, Y leaves without it.
TEST_F(ModuleStart, AFailedSaveAtTheExitAsksBeforeTheFieldIsLost) {
    struct Case {
        const char* what;
        bool clear_missing;      // else tempdisk names no directory
        std::string answers;     // keys after F8 y
        int status;              // -1: DM goes on
    } cases[] = {
        {"no directory, stay", false, "n", -1},
        {"no directory, leave", false, "y", 0},
        {"no module, stay", true, " n", -1},   // ' ' answers the start failure
        {"no module, leave", true, " Y", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dm::startup.farewell.clear();
        dm::copy_text(dm::shm->tempdisk, (std::string(dm::shm->esysd) + "NOWHERE\\").c_str());
        if (c.clear_missing) {
            dm::copy_text(dm::shm->tempdisk, dm::shm->esysd);
            fs::remove(ed.sysdir() + "/!CLEAR");
        }
        ed.set_line(4, "*unsaved work");
        ed.ext(platform::scan::F8);
        ed.key('y');
        ed.text(c.answers);
        EXPECT_EQ(ed.leave(), c.status);
        EXPECT_FALSE(fs::exists(ed.sysdir() + "/DALMO.EDT"));
        if (c.status < 0) {
            EXPECT_EQ(ed.line(4).substr(0, 14), "*unsaved work ");
            EXPECT_EQ(ed.diff_with_redraw(), "") << "back in the editor";
            EXPECT_EQ(dm::startup.farewell, "");
            EXPECT_FALSE(dm::keys.in_exit_confirm);
        } else {
            EXPECT_EQ(dm::startup.farewell, "DM: the edit field was not saved");
        }
        if (c.clear_missing) fs::create_symlink(DALMO_SYSTEM_DIR "/!CLEAR", ed.sysdir() + "/!CLEAR");
    }
    // A hang-up has nobody to ask: the line on standard error says it.
    dm::copy_text(dm::shm->tempdisk, (std::string(dm::shm->esysd) + "NOWHERE\\").c_str());
    EXPECT_EQ(ed.exit_status([] { dm::read_key(); }), 1);  // the input has ended
    EXPECT_EQ(dm::startup.farewell, "DM: terminal gone; the edit field could not be saved to " +
                                        std::string(dm::shm->tempdisk) + "DALMO.EDT");
}

}  // namespace
