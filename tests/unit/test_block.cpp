// Block marking in the editor and the block module CBLOCK, started for real:
// marking and painting, the block record, corner copies, word moves, erasing
// and deleting, and the refusals that leave the field as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <termios.h>

#include "editor/base/edit_field.h"
#include "editor/base/key_codes.h"
#include "editor/base/screen.h"
#include "editor/activate/block.h"
#include "editor/edit/edit_state.h"
#include "editor/edit/shadow_pool.h"
#include "support/headless_editor.h"
#include "support/module_fixture.h"
#include "support/module_io.h"

namespace fs = std::filesystem;

namespace {

// The second byte of the PC's extended key codes, as `press` hands them to `ed.ext`. Alt-F4 works
// on corner blocks and alt-F2 on word blocks; ctrl-End and Del act on whichever block is marked.
constexpr std::uint8_t kAltF4 = 107, kAltF2 = 105, kCtrlEnd = 117, kDel = 83;

// Fixture that runs the editor without a terminal and starts the real CBLOCK, or a shell script in
// its place, through a link in the system directory. Keys go in through `press`; tests then read
// the field, the shadow lines, the painted attributes and the shared record. A marking runs
// through `block_state` 1, 2 and 3, and the next block key starts the module, so a test has to end
// one marking before it calls `mark` again.
class Block : public testing::Test {
protected:
    // Lines of 41 bytes give the control column 0 and text columns 1 to 40. With 30 lines, 6
    // shadow slots and a window of 23 rows, the tests reach every edge of the field with little
    // text.
    explicit Block(dmtest::Shape shape = {41, 30, 6, 23, 72}) : ed(shape) {}
    void SetUp() override {
        label(dm::CODE_BLOCK, "alt-F4");
        label(dm::CODE_WORDS, "alt-F2");
        label(dm::CODE_ERASE, "ctrl-End");
        label(dm::CODE_DELETE, "Del");
        module(DALMO_SYSTEM_DIR "/CBLOCK");
    }

    // The prompts name keys by these labels, so the expected messages depend on them. The record
    // holds an offset instead of a pointer, because a pointer would mean nothing in a module's own
    // address space.
    void label(int code, const char* text) {
        auto& r = *dm::shm;
        dm::copy_text(r.key_label_text[code], text);
        r.key_labels[code] = dalmo::offset_of(r, r.key_label_text[code]);
    }
    // What runs as the block module.
    void module(const std::string& program) {
        const std::string link = ed.sysdir() + "/CBLOCK";
        // `create_symlink` fails on an existing name, so the link from `SetUp` has to go before a
        // test can put its own program there. Removing a missing link is no error.
        fs::remove(link);
        fs::create_symlink(program, link);
    }
    void script_module(const std::string& body) {
        const std::string path = ed.sysdir() + "/block.sh";
        // The stream is a temporary, so the script is written out and closed by the end of this
        // statement. It must not still be open for writing when the editor starts it.
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(path, fs::perms::owner_all);
        module(path);
    }

    // The cursor onto an edit line and column, the window moved as needed.
    void at(std::uint16_t line, std::uint16_t col) {
        const std::uint16_t er3 = dm::shm->er3;
        const std::uint16_t first = line > er3 ? line - er3 + 1 : 1;
        ed.place(first, static_cast<std::uint16_t>(line - first + 1), 1, col);
    }
    // A key; `answer` queues a key for a report that the editor shows.
    void press(std::uint8_t scan, bool answer = false) {
        // All keys are queued before `run_keys` starts, the answer to a report included, since
        // nothing can be typed while it runs. `io` has to live until the keys are done, because a
        // module may be started meanwhile.
        ed.ext(scan);
        if (answer) ed.key(' ');
        dmtest::ModuleIo io;
        ed.run_keys();
    }
    void press_at(std::uint16_t line, std::uint16_t col, std::uint8_t scan) {
        at(line, col);
        press(scan);
    }
    // Marks a block: both corners, the form from the key.
    void mark(std::uint8_t scan, std::uint16_t l1, std::uint16_t c1, std::uint16_t l2, std::uint16_t c2) {
        press(scan);
        press_at(l1, c1, scan);
        press_at(l2, c2, scan);
        ASSERT_EQ(dm::edit.block_state, 3);
    }

    std::string text(std::uint16_t n) const { return dmtest::trimmed(ed.line(n)); }
    // The shadow line of line n without its trailing blanks, "" for none.
    std::string shadow(std::uint16_t n) const { return dmtest::trimmed(dmtest::shadow(n)); }
    // The message line as a module left it (the editor draws nothing while
    // the screen is off).
    std::string module_message(std::uint8_t scan) {
        dm::shm->screen_off = 1;
        press(scan);
        dm::shm->screen_off = 0;
        return ed.row(dm::shm->er3 + 2);
    }
    // The window cells of edit line n (text columns 1 to 40) painted with
    // the shadow's attribute, as '#', the rest as '.'.
    std::string painted(std::uint16_t n, char sh) const {
        std::string s;
        // Window row 1 is screen row 2, and the first text column shown is at screen column 9.
        // Line n must therefore lie in the window, and after scrolling right the string starts at
        // `first_col`, not at column 1.
        const int row = n - dm::shm->first_line + 2;
        for (int c = 9; c < 9 + 40; ++c) s += ed.attr(row, c) == dm::shm->attr_table[std::uint8_t(sh)] ? '#' : '.';
        // With no '#' at all, `find_last_of` gives npos, and npos + 1 wraps to 0, so an unpainted
        // line comes out as "".
        return s.substr(0, s.find_last_of('#') + 1);
    }

    dmtest::HeadlessEditor ed;
};

std::string notice(const dmtest::HeadlessEditor& ed) { return dmtest::message(ed); }

TEST_F(Block, CornerMarkingPromptsAndPaintsTheSameRectangleEitherWay) {
    struct Case {
        std::uint16_t l1, c1, l2, c2;
    };
    // The same rectangle from its top left and from its bottom right corner. Lines and columns are
    // each put in order, so both cases must record 3,4 to 5,10.
    for (const Case k : {Case{3, 4, 5, 10}, Case{5, 10, 3, 4}}) {
        SCOPED_TRACE(k.l1);
        for (int n = 2; n <= 6; ++n) ed.set_line(n, "*" + std::string(40, 'a' + n));
        press(kAltF4);
        EXPECT_EQ(dm::edit.block_state, 1);
        EXPECT_EQ(notice(ed), "Mark corner 1 by alt-F4. Del=Cancel");
        press_at(k.l1, k.c1, kAltF4);
        EXPECT_EQ(notice(ed), "Mark corner 2 by alt-F4. Del=Cancel");
        // The first corner stays marked on the screen.
        EXPECT_EQ(ed.attr(k.l1 + 1, k.c1 + 8), dm::shm->attr_table['5']);
        press_at(k.l2, k.c2, kAltF4);
        EXPECT_EQ(notice(ed), "Select place and copy by alt-F4. ctrl-End=Erase block, Del=Cancel");
        EXPECT_EQ(dm::shm->block_line1, 3);
        EXPECT_EQ(dm::shm->block_line2, 5);
        EXPECT_EQ(dm::edit.block_col1, 4);
        EXPECT_EQ(dm::edit.block_col2, 10);
        EXPECT_EQ(painted(2, '7'), "");
        // Three dots for columns 1 to 3, then seven cells for columns 4 to 10: both corner columns
        // belong to the block.
        for (int n = 3; n <= 5; ++n) EXPECT_EQ(painted(n, '7'), "...#######");
        EXPECT_EQ(painted(6, '7'), "");
        EXPECT_EQ(ed.diff_with_redraw(), "");
        press(kDel);
        EXPECT_EQ(dm::edit.block_state, 0);
    }
}

TEST_F(Block, WordMarkingKeepsTheColumnsOfTheMarks) {
    for (int n = 2; n <= 6; ++n) ed.set_line(n, "*" + std::string(40, 'x'));
    // The marks are given bottom line first. Unlike a corner block, only the lines are swapped, so
    // the block runs from 3,10 to 5,20 and not from 3,20 to 5,10.
    mark(kAltF2, 5, 10, 3, 20);
    EXPECT_EQ(notice(ed), "Select place and move by alt-F2. ctrl-End=Delete words, Del=Cancel");
    // The earlier line, with the first mark's column.
    EXPECT_EQ(dm::shm->block_line1, 3);
    EXPECT_EQ(dm::edit.block_col1, 10);
    EXPECT_EQ(dm::shm->block_line2, 5);
    EXPECT_EQ(dm::edit.block_col2, 20);
    EXPECT_EQ(painted(3, '4'), std::string(9, '.') + std::string(31, '#'));
    EXPECT_EQ(painted(4, '4'), std::string(40, '#'));
    EXPECT_EQ(painted(5, '4'), std::string(20, '#'));
    EXPECT_EQ(painted(6, '4'), "");
    EXPECT_EQ(ed.diff_with_redraw(), "");
}

TEST_F(Block, DeleteAfterTheFirstMarkCancelsAndDeletesNothing) {
    ed.set_line(2, "*abc");
    press(kAltF4);
    press_at(2, 1, kAltF4);
    press(kDel);
    EXPECT_EQ(dm::edit.block_state, 0);
    EXPECT_EQ(text(2), "*abc");
    EXPECT_EQ(notice(ed), "");
    EXPECT_EQ(dm::screen.notice_text, nullptr);
}

// The same fixture with the default shape, because a field of 40 text columns is too narrow to
// scroll the block out of sight sideways.
class WideBlock : public Block {
protected:
    WideBlock() : Block(dmtest::Shape{}) {}
};

TEST_F(WideBlock, PaintingFollowsTheWindow) {
    for (int n = 2; n <= 3; ++n) ed.set_line(n, "*" + std::string(100, 'w'));
    mark(kAltF4, 2, 4, 3, 30);
    // Scrolled right past the first column: painted from the window's start.
    ed.place(1, 2, 10, 1);
    // The block covers columns 4 to 30 and the window now starts at column 10, which leaves
    // columns 10 to 30, 21 cells.
    EXPECT_EQ(painted(2, '7'), std::string(21, '#'));
    EXPECT_EQ(ed.diff_with_redraw(), "");
    press(kDel);
    // A first column right of the window: nothing at all.
    mark(kAltF4, 2, 90, 3, 95);
    ed.place(1, 2, 1, 1);
    EXPECT_EQ(painted(2, '7'), "");
    EXPECT_EQ(painted(3, '7'), "");
    EXPECT_EQ(ed.diff_with_redraw(), "");
}

TEST_F(Block, TheRecordAndWhetherTheMarkingEnds) {
    const auto info = dalmo::offset_of(*dm::shm, dm::shm->module_info);
    const std::string dump = ed.sysdir() + "/record.bin";
    // The module keeps a copy of what it was handed; with "clear" it also
    // asks that the copy not be repeated.
    auto recorder = [&](bool clear) {
        // The script reads the shared memory through the descriptor the editor passes on. The 18
        // bytes are one character, one byte that `record` skips, and eight 16-bit numbers.
        std::string body = "dd if=/proc/self/fd/$DALMO_SHM_FD of=" + dump + " bs=1 skip=" +
                           std::to_string(info) + " count=18 2>/dev/null";
        // Zeroing the record's first byte is how a module ends the marking after a copy.
        // `conv=notrunc` is essential: without it dd would cut the shared memory off at the seek
        // position.
        if (clear)
            body += "\nprintf '\\000' | dd of=/proc/self/fd/$DALMO_SHM_FD bs=1 seek=" + std::to_string(info) +
                    " conv=notrunc 2>/dev/null";
        script_module(body);
    };
    auto record = [&] {
        std::ifstream in(dump, std::ios::binary);
        std::string s((std::istreambuf_iterator<char>(in)), {});
        std::vector<int> v{s[0]};
        // Numbers start at byte 2, low byte first. The cast to a signed type turns the bytes FF FF
        // into -1 instead of 65535.
        for (std::size_t i = 2; i + 1 < s.size(); i += 2)
            v.push_back(static_cast<std::int16_t>(std::uint8_t(s[i]) | std::uint8_t(s[i + 1]) << 8));
        return v;
    };

    recorder(false);
    mark(kAltF2, 5, 10, 3, 20);
    dm::screen.insert_mode = 1;
    press_at(7, 2, kAltF2);
    // After the blank come both marks and the target. The last two numbers are 1 for a word block
    // in insert mode, and 0 below for a corner block without it. This recorder leaves the blank in
    // place, yet the move ends the marking.
    EXPECT_EQ(record(), (std::vector<int>{' ', 3, 10, 5, 20, 7, 2, 1, 1}));
    EXPECT_EQ(dm::edit.block_state, 0) << "a word move always ends the marking";

    dm::screen.insert_mode = 0;
    mark(kAltF4, 8, 6, 4, 2);
    press(kCtrlEnd);
    // Erasing has no target, so the line is -1 and the column 0. Here the corner marks 8,6 and 4,2
    // arrive sorted in both directions.
    EXPECT_EQ(record(), (std::vector<int>{' ', 4, 2, 8, 6, -1, 0, 0, 0}));
    EXPECT_EQ(dm::edit.block_state, 0);

    mark(kAltF4, 4, 2, 8, 6);
    press_at(10, 0, kAltF4);
    EXPECT_EQ(record()[5], 10);
    EXPECT_EQ(record()[6], 0);
    EXPECT_EQ(dm::edit.block_state, 3) << "the blank left in the record repeats the copy";
    // The module left a blank here, so the zero shows that the editor itself clears the byte after
    // looking at it.
    EXPECT_EQ(dm::shm->module_info[0], 0);
    recorder(true);
    press_at(12, 1, kAltF4);
    EXPECT_EQ(dm::edit.block_state, 0);
    EXPECT_EQ(dm::screen.notice_text, nullptr);
}

TEST_F(Block, CornerCopyCarriesShadowsAndCanBeRepeated) {
    ed.set_line(2, "*abcdef");
    ed.set_line(3, "*ghijkl");
    ed.set_line(10, "*XXXXXXXXXX");
    dmtest::shade(2, 2, 3, '3');
    dmtest::shade(3, 0, 0, '5');  // the whole line in one colour
    mark(kAltF4, 2, 2, 3, 4);
    press_at(10, 5, kAltF4);
    EXPECT_EQ(text(10), "*XXXXbcdXXX");
    EXPECT_EQ(text(11), "*    hij");
    EXPECT_EQ(shadow(10), "     33");
    EXPECT_EQ(shadow(11), "     555");
    EXPECT_EQ(shadow(3)[0], '5') << "the source keeps its whole-line shadow";
    EXPECT_EQ(dm::shadow_index[10], dm::shm->ed2 + 3) << "the lowest free slot";
    EXPECT_EQ(dm::edit.block_state, 3);
    EXPECT_EQ(painted(2, '7'), ".###");
    EXPECT_EQ(ed.diff_with_redraw(), "");

    press_at(20, 1, kAltF4);
    EXPECT_EQ(text(20), "*bcd");
    EXPECT_EQ(text(21), "*hij");
    EXPECT_EQ(shadow(20), " 33");
    EXPECT_EQ(dm::edit.block_state, 3);
}

TEST_F(Block, InsertModeCopyPushesTextRightOrIsRefused) {
    ed.set_line(2, "*abcdef");
    ed.set_line(3, "*ghijkl");
    ed.set_line(10, "*0123456789");
    dmtest::shade(10, 9, 10, '2');
    mark(kAltF4, 2, 2, 3, 4);
    dm::screen.insert_mode = 1;
    press_at(10, 3, kAltF4);
    EXPECT_EQ(text(10), "*01bcd23456789");
    EXPECT_EQ(text(11), "*  hij");
    // Three characters went in at column 3, so the colour of '8' and '9' moves from columns 9 and
    // 10 to 12 and 13.
    EXPECT_EQ(shadow(10), std::string(12, ' ') + "22") << "the shadows move with their text";

    ed.set_line(15, "*" + std::string(38, 'f') + "zz");
    const std::string before = dmtest::field_and_index();
    at(15, 1);
    const std::string msg = module_message(kAltF4);
    EXPECT_NE(msg.find("past the last column"), std::string::npos) << msg;
    EXPECT_EQ(dmtest::field_and_index(), before);
    EXPECT_EQ(dm::edit.block_state, 3) << "a copy that did not fit may go elsewhere";
}

TEST_F(Block, CopyAtTheFieldsEdges) {
    ed.set_line(2, "*abc");
    ed.set_line(3, "*def");
    mark(kAltF4, 2, 1, 4, 3);  // its third row is blank
    press_at(29, 38, kAltF4);
    EXPECT_EQ(text(29), "*" + std::string(37, ' ') + "abc");
    EXPECT_EQ(text(30), "*" + std::string(37, ' ') + "def");

    press(kDel);
    mark(kAltF4, 3, 1, 4, 3);
    press_at(30, 1, kAltF4);  // the blank row may fall past the last line
    EXPECT_EQ(text(30), "*def" + std::string(34, ' ') + "def");

    press(kDel);
    mark(kAltF4, 29, 38, 30, 40);
    for (auto [line, col] : {std::pair{30, 1}, std::pair{1, 39}}) {
        const std::string before = dmtest::field_and_index();
        at(line, col);
        const std::string msg = module_message(kAltF4);
        EXPECT_NE(msg.find(line == 30 ? "past the last line" : "past the last column"), std::string::npos) << msg;
        EXPECT_EQ(dmtest::field_and_index(), before);
    }

    press(kDel);
    mark(kAltF4, 2, 1, 2, 3);
    // Source and target overlap: "abc" from columns 1 to 3 goes to columns 0 to 2, and the old 'c'
    // in column 3 stays.
    press_at(2, 0, kAltF4);  // into the control column
    EXPECT_EQ(text(2), "abcc");
}

// A corner block one column wide (a single cell too) is a block like any
// other: marked, painted, copied with its shadow, erased.
TEST_F(Block, OneColumnWideCornerBlocks) {
    struct Case {
        std::uint16_t l1, l2, col;
    } cases[] = {{2, 4, 3}, {4, 2, 3}, {3, 3, 5}, {2, 3, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.l1 << "-" << c.l2 << " col " << c.col);
        for (std::uint16_t n = 1; n <= 30; ++n) {
            ed.set_line(n, n >= 2 && n <= 4 ? "*" + std::string(40, static_cast<char>('a' + n)) : "*");
            // The slot must be freed before the index is zeroed, or it would stay taken with no
            // line pointing to it.
            dm::free_shadow_slot(dm::shadow_index[n]);
            dm::shadow_index[n] = 0;
        }
        const std::uint16_t top = std::min(c.l1, c.l2), bottom = std::max(c.l1, c.l2);
        dmtest::shade(top, c.col, c.col, '3');
        mark(kAltF4, c.l1, c.col, c.l2, c.col);
        EXPECT_EQ(dm::edit.block_col1, c.col);
        EXPECT_EQ(dm::edit.block_col2, c.col);
        for (std::uint16_t n = top; n <= bottom; ++n)
            EXPECT_EQ(painted(n, '7'), std::string(c.col - 1u, '.') + "#") << "line " << n;
        press_at(10, 7, kAltF4);
        for (std::uint16_t n = top; n <= bottom; ++n)
            EXPECT_EQ(text(10 + n - top), "*      " + std::string(1, static_cast<char>('a' + n))) << "line " << n;
        // The line below the copy is still empty, so the copy had exactly as many rows as the
        // block.
        EXPECT_EQ(text(10 + bottom - top + 1), "*");
        EXPECT_EQ(shadow(10), "       3");
        EXPECT_EQ(dm::edit.block_state, 3);
        press(kDel);
        mark(kAltF4, c.l1, c.col, c.l2, c.col);
        press(kCtrlEnd);
        for (std::uint16_t n = top; n <= bottom; ++n) {
            std::string want = "*" + std::string(40, static_cast<char>('a' + n));
            // The index equals the column, because position 0 is the control column. Insert mode
            // is off, so the cell turns blank and nothing moves left; at column 40 that blank is
            // then trimmed.
            want[c.col] = ' ';
            EXPECT_EQ(text(n), want.substr(0, want.find_last_not_of(' ') + 1)) << "line " << n;
        }
        EXPECT_EQ(dm::shadow_index[top], 0) << "the blank shadow line is given back";
        EXPECT_EQ(dm::edit.block_state, 0);
    }
}

TEST_F(Block, WordMovesCarryTheirShadows) {
    struct Case {
        const char* what;
        std::uint16_t l1, c1, l2, c2, t, u;
        std::vector<std::string> lines;  // lines 2 to 5 afterwards
    };
    const Case cases[] = {
        {"forward on one line", 2, 5, 2, 8, 2, 15, {"*one three two four", "*alpha beta", "*gamma delta", "*epsilon"}},
        {"backward on one line", 2, 14, 2, 18, 2, 4, {"*one four two three", "*alpha beta", "*gamma delta", "*epsilon"}},
        {"marks the other way", 2, 18, 2, 14, 2, 4, {"*one four two three", "*alpha beta", "*gamma delta", "*epsilon"}},
        {"two lines to a later line", 3, 7, 4, 5, 5, 9, {"*one two three four", "*alpha  delta", "*epsilon beta", "*gamma"}},
        {"two lines to an earlier line", 4, 7, 5, 3, 2, 5, {"*one delta", "*epstwo three four", "*alpha beta", "*gamma ilon"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ed.set_line(2, "*one two three four");
        ed.set_line(3, "*alpha beta");
        ed.set_line(4, "*gamma delta");
        ed.set_line(5, "*epsilon");
        for (int n = 2; n <= 5; ++n) {
            dm::free_shadow_slot(dm::shadow_index[n]);
            dm::shadow_index[n] = 0;
        }
        // Every vowel in colour 3: afterwards each character must still
        // have the colour it had.
        auto vowel = [](char c) { return std::strchr("aeiou", c) != nullptr && c != 0; };
        for (int n = 2; n <= 5; ++n)
            for (int c = 1; c <= 40; ++c)
                if (vowel(ed.line(n)[c])) dmtest::shade(n, c, c, '3');
        mark(kAltF2, k.l1, k.c1, k.l2, k.c2);
        press_at(k.t, k.u, kAltF2);
        EXPECT_EQ(dm::edit.block_state, 0);
        for (int n = 2; n <= 5; ++n) {
            EXPECT_EQ(text(n), k.lines[n - 2]) << "line " << n;
            // The padding keeps `s[c]` within the string up to column 40, even for a line with no
            // shadow. The comparison works both ways: a vowel without its colour fails, and so
            // does a colour on anything else.
            const std::string t = ed.line(n), s = shadow(n) + std::string(41, ' ');
            for (int c = 1; c <= 40; ++c) EXPECT_EQ(s[c] == '3', vowel(t[c])) << "line " << n << " col " << c;
        }
    }
}

TEST_F(Block, EraseBlockAndDeleteWords) {
    ed.set_line(2, "*abcdefgh");
    ed.set_line(3, "*ijklmnop");
    dmtest::shade(2, 3, 4, '3');
    mark(kAltF4, 2, 2, 3, 4);
    press(kCtrlEnd);
    EXPECT_EQ(text(2), "*a   efgh");
    EXPECT_EQ(text(3), "*i   mnop");
    EXPECT_EQ(dm::shadow_index[2], 0) << "a shadow line left blank is given back";
    // A zero in a slot's first byte marks it as free.
    EXPECT_EQ(dm::line_ptr(dm::shm->ed2 + 1)[0], 0);
    EXPECT_EQ(dm::edit.block_state, 0);

    // In insert mode erasing closes the gap: columns 6 and 7 go, and 'h' moves from column 8 to 6.
    dm::screen.insert_mode = 1;
    mark(kAltF4, 2, 6, 3, 7);
    press(kCtrlEnd);
    EXPECT_EQ(text(2), "*a   eh");
    EXPECT_EQ(text(3), "*i   mp");
    dm::screen.insert_mode = 0;

    ed.set_line(2, "*alpha beta");
    ed.set_line(3, "*gamma delta");
    ed.set_line(4, "*epsilon");
    ed.set_line(30, "*last");
    dmtest::shade(4, 1, 7, '6');
    mark(kAltF2, 2, 7, 3, 6);
    press(kCtrlEnd);
    EXPECT_EQ(text(2), "*alpha delta");
    EXPECT_EQ(text(3), "*epsilon");
    EXPECT_EQ(shadow(3), " 6666666") << "the shadow line moves up with its line";
    EXPECT_EQ(dm::shadow_index[4], 0);
    EXPECT_EQ(text(29), "*last");
    EXPECT_EQ(text(30), "*");
    EXPECT_EQ(dm::edit.block_state, 0);
}

TEST_F(Block, RefusalsLoseNothing) {
    ed.set_line(2, "*" + std::string(30, 'a'));
    ed.set_line(3, "*" + std::string(40, 'b'));
    // Taking "a...\nbbbb" out would join 30 and 35 characters on one line.
    for (std::uint8_t key : {kAltF2, kCtrlEnd}) {
        const std::string before = dmtest::field_and_index();
        // A refused word operation ends the marking, unlike a refused corner copy, so each key
        // needs its own marking. The joined line would need 65 columns of the 40 there are.
        mark(kAltF2, 2, 31, 3, 5);
        at(10, 1);
        const std::string msg = module_message(key);
        EXPECT_NE(msg.find("past the last column"), std::string::npos) << msg;
        EXPECT_EQ(dmtest::field_and_index(), before);
        EXPECT_EQ(dm::edit.block_state, 0);
    }

    // A word block cannot move into itself.
    const std::string before = dmtest::field_and_index();
    mark(kAltF2, 2, 5, 3, 10);
    // Column 2 is left of the first mark's column 5 but still inside, because on its last line a
    // word block starts at column 1.
    at(3, 2);
    EXPECT_NE(module_message(kAltF2).find("inside the block"), std::string::npos);
    EXPECT_EQ(dmtest::field_and_index(), before);

    // Every slot taken: the copy would need one more shadow line.
    for (int n = 20; n <= 25; ++n) dmtest::shade(n, 1, 1, '3');
    ed.set_line(20, "*colour");
    const std::string full = dmtest::field_and_index();
    mark(kAltF4, 20, 1, 20, 3);
    at(5, 1);
    EXPECT_NE(module_message(kAltF4).find("special display lines"), std::string::npos);
    EXPECT_EQ(dmtest::field_and_index(), full);
}

// Every slot taken, the highest (slot 6) held by line 25: a copy from or
// onto that line carries the shadow, and afterwards every taken slot
// belongs to exactly one line.
TEST_F(Block, AFullPoolAndTheHighestSlot) {
    struct Case {
        std::uint16_t from, to;
    } cases[] = {{20, 25}, {25, 21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        for (int n = 1; n <= 30; ++n) {
            ed.set_line(n, "*");
            dm::shadow_index[n] = 0;
        }
        dm::init_shadows();
        for (std::uint16_t n = 20; n <= 25; ++n) {
            ed.set_line(n, "*" + std::to_string(n) + "abcdef");
            dmtest::shade(n, 1, 1, '3');
        }
        // Slots are handed out lowest first, so the last line shaded gets the highest one, index
        // 30 + 6 = 36. The test means nothing unless that holds.
        ASSERT_EQ(dm::shadow_index[25], dm::shm->ed2 + dm::shm->shadow_max);
        dm::line_ptr(dm::shadow_index[c.from])[2] = '6';  // the copied columns 1..4: "36  "
        mark(kAltF4, c.from, 1, c.from, 4);
        press_at(c.to, 1, kAltF4);
        // A corner copy stays marked; without this Del, the next case's first alt-F4 would copy
        // instead of starting a marking.
        press(kDel);
        EXPECT_EQ(text(c.to), "*" + std::to_string(c.from) + "abcdef");
        EXPECT_EQ(shadow(c.to), " 36") << "the shadow came with the text";
        // Six taken slots, six lines with an index and no two indexes alike together mean that
        // each slot has one owner.
        int taken = 0, owned = 0;
        for (std::uint16_t s = 1; s <= dm::shm->shadow_max; ++s) taken += dm::line_ptr(dm::shm->ed2 + s)[0] != 0;
        for (std::uint16_t n = 1; n <= 30; ++n) owned += dm::shadow_index[n] != 0;
        EXPECT_EQ(taken, 6);
        EXPECT_EQ(owned, 6) << "no slot leaked";
        for (std::uint16_t a = 20; a <= 25; ++a)
            for (std::uint16_t b = a + 1; b <= 25; ++b) EXPECT_NE(dm::shadow_index[a], dm::shadow_index[b]);
    }
}

TEST_F(Block, TheModuleAsksForTheTarget) {
    ed.set_line(2, "*abc");
    mark(kAltF4, 2, 1, 2, 3);
    {
        dmtest::ModuleIo io("12,5\r");
        // With -1 for the target, the module asks for it and reads the answer from `io`. A corner
        // copy made this way ends the marking, unlike one made with the key.
        dm::block_operation(-1, -1);
    }
    EXPECT_EQ(text(12), "*    abc");
    EXPECT_EQ(dm::edit.block_state, 0);

    ed.set_line(3, "*one two");
    mark(kAltF2, 3, 5, 3, 7);
    const std::string before = dmtest::field_and_index();
    {
        dmtest::ModuleIo io("7\x1b");  // Esc: no target after all
        dm::block_operation(-1, -1);
    }
    EXPECT_EQ(dmtest::field_and_index(), before);
    // The cancelled move has ended the marking, so it starts again, now with the blank after "two"
    // so that the words stay apart. The answer "3 1" shows that a blank separates line and column
    // as a comma does.
    mark(kAltF2, 3, 5, 3, 8);
    {
        dmtest::ModuleIo io("3 1\r");
        dm::block_operation(-1, -1);
    }
    EXPECT_EQ(text(3), "*two one");
}

// A target answered with a line alone (or with nothing after the comma)
// puts the text at column 1 of that line.
TEST_F(Block, ATargetLineWithoutAColumnMeansColumnOne) {
    struct Case {
        const char* answer;
        std::uint8_t key;
        std::uint16_t line;
        const char* want;
    } cases[] = {
        {"12\r", kAltF4, 12, "*abc"},
        {"13,\r", kAltF4, 13, "*abc"},
        {"14 \r", kAltF4, 14, "*abc"},
        {"6\r", kAltF2, 6, "*abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each case starts from an empty field, so an "abc" left by an earlier case cannot pass
        // for this one's result.
        for (std::uint16_t n = 1; n <= 30; ++n) ed.set_line(n, "*");
        ed.set_line(2, "*abc");
        mark(c.key, 2, 1, 2, 3);
        {
            dmtest::ModuleIo io(c.answer);
            dm::block_operation(-1, -1);
        }
        EXPECT_EQ(text(c.line), c.want);
        EXPECT_EQ(dm::edit.block_state, 0);
    }
}

TEST_F(Block, AFailingModuleLeavesTheEditorRunning) {
    ed.set_line(2, "*abc");
    // The shell kills itself, so the module ends by a signal without touching the record.
    script_module("kill -SEGV $$");
    mark(kAltF4, 2, 1, 2, 3);
    at(5, 1);
    press(kAltF4, true);
    EXPECT_EQ(dm::edit.block_state, 3) << "the record still begins with a blank";
    // Had the queued blank reached the text instead of the report, the cursor would now be in
    // column 2.
    EXPECT_EQ(dm::shm->cur_col, 1) << "the report took the key";

    const auto first_line = dalmo::offset_of(*dm::shm, &dm::shm->first_line);
    // The two bytes, low one first, make `first_line` 32767. The editor has to bring it back into
    // the field, where 30 lines and 23 rows allow at most 8.
    script_module("printf '\\377\\177' | dd of=/proc/self/fd/$DALMO_SHM_FD bs=1 seek=" +
                  std::to_string(first_line) + " conv=notrunc 2>/dev/null");
    press(kAltF4, true);  // the mended values are reported
    EXPECT_LE(dm::shm->first_line + dm::shm->er3 - 1, dm::shm->ed2);
    EXPECT_EQ(ed.diff_with_redraw(), "");

    fs::remove(ed.sysdir() + "/CBLOCK");
    press(kCtrlEnd, true);
    EXPECT_EQ(dm::shm->cur_col, 1) << "the report took the key";
    // With no program to start, ctrl-End still ends the marking, though nothing was erased.
    EXPECT_EQ(dm::edit.block_state, 0);
    EXPECT_EQ(text(2), "*abc");
}

}  // namespace
