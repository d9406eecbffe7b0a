// ACT: the key tester (Alt-F6) and the MASK forms. The decoder's bytes of
// each key, the tester's texts, the form's fields and keys on their own;
// then the real module program from build/system on the headless editor,
// with its keys typed into a pseudo-terminal in raw mode, as DM leaves it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/activate/activation.h"
#include "editor/activate/module_start.h"
#include "editor/activate/program_starts.h"
#include "editor/base/edit_field.h"
#include "editor/base/screen.h"
#include "editor/base/window_size.h"
#include "editor/base/state.h"
#include "editor/edit/shadow_pool.h"
#include "modules/act/key_text.h"
#include "modules/act/mask_form.h"
#include "platform/key_code_table.h"
#include "platform/keyboard.h"
#include "support/headless_editor.h"
#include "support/module_fixture.h"
#include "support/module_io.h"
#include "support/pty_pair.h"
#include "support/screen_cells.h"

namespace fs = std::filesystem;

namespace {

// --- the bytes of each key ---------------------------------------------

struct Piece {
    std::string bytes;
    int ch, scan;  // -1, -1: the interrupt
};

std::vector<Piece> pieces(const std::string& input, bool keep = true) {
    platform::KeyDecoder d("xterm");
    d.keep_bytes(keep);
    d.feed(reinterpret_cast<const unsigned char*>(input.data()), input.size(), 1000);
    d.input_drained();
    std::vector<Piece> out;
    for (;;) {
        platform::PcKey k;
        std::string b;
        if (d.next(k, &b)) out.push_back({b, k.ch, k.scan});
        else if (d.take_interrupt(&b)) out.push_back({b, -1, -1});
        else break;
    }
    return out;
}

TEST(KeyBytes, EveryPieceOfTheInputKeepsItsBytes) {
    // Several keys in one read, as a paste or a fast typist sends them.
    const std::string input = std::string("a\x1b[15~\xc3\xa4\x1b[23~\xe2\x82\xac\x03\x1bx\x1b[1;5F") +
                              "\x1b\x1b[A\x1b\x1b";
    const std::vector<Piece> want = {
        {"a", 'a', 0},
        {"\x1b[15~", 0, platform::scan::F5},
        {"\xc3\xa4", 132, 0},          // a-umlaut in code page 437
        {"\x1b[23~", 0, 0},            // F11: no key of the PC's
        {"\xe2\x82\xac", 0, 0},        // the euro sign has no code page 437 form
        {"\x03", -1, -1},              // Ctrl-C, the interrupt
        {"\x1bx", 0, 45},              // Alt-X
        {"\x1b[1;5F", 0, platform::scan::CtrlEnd},
        {"\x1b\x1b[A", 0, 152},        // ESC before a sequence: Alt-Up
        {"\x1b", 27, 0},
        {"\x1b", 27, 0},
    };
    const std::vector<Piece> got = pieces(input);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].bytes, want[i].bytes);
        EXPECT_EQ(got[i].ch, want[i].ch);
        EXPECT_EQ(got[i].scan, want[i].scan);
    }
    // Without the key tester nothing changes: no bytes, no empty keys, two
    // interrupts before anybody looked are one.
    const std::vector<Piece> plain = pieces("a\x1b[23~\xe2\x82\xac\x03\x03" "b", false);
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_EQ(plain[0].ch, 'a');
    EXPECT_EQ(plain[0].bytes, "");
    EXPECT_EQ(plain[1].ch, -1);
    EXPECT_EQ(plain[2].ch, 'b');
}

// --- the tester's texts ------------------------------------------------

TEST(KeyText, BytesPcKeyAndKeyCode) {
    using Kind = keytext::Entry::Kind;
    const auto label = [](std::uint8_t c) { return "L" + std::to_string(c); };
    struct Case {
        keytext::Entry e;
        const char *hex, *shown, *pc, *code;
    };
    const Case cases[] = {
        {{Kind::Key, "\x1b[15~", {0, 63}}, "1b 5b 31 35 7e", "^[[15~", "0 63", "181 special L181"},
        {{Kind::Key, "a", {'a', 0}}, "61", "a", "97", "97 char a"},
        {{Kind::Key, "\x0c", {12, 0}}, "0c", "^L", "12", "12 char ^L"},  // Ctrl-L types 12 ...
        {{Kind::Key, "\x1b[18;3~", {0, 110}}, "1b 5b 31 38 3b 33 7e", "^[[18;3~", "0 110",
         "12 special L12"},                                              // ... Alt-F7 is the function 12
        {{Kind::Key, "\x1b", {27, 0}}, "1b", "^[", "27", "128 special L128"},
        {{Kind::Key, "\x7f", {8, 0}}, "7f", "^?", "8", "8 special L8"},
        {{Kind::Key, "\x1b[E", {0, 76}}, "1b 5b 45", "^[[E", "0 76", "32 special: no function"},
        {{Kind::Key, "\xc3\xa4", {132, 0}}, "c3 a4", "\x84", "132", "132 char \x84"},
        {{Kind::NoKey, "\xe2\x82\xac", {}}, "e2 82 ac", "?", "-", "none: no code page 437 form"},
        {{Kind::NoKey, "\x1b[23~", {}}, "1b 5b 32 33 7e", "^[[23~", "-", "none: no key DM knows"},
        {{Kind::NoKey, "\xff", {}}, "ff", ".", "-", "none: no key DM knows"},
        {{Kind::Interrupt, "\x03", {}}, "03", "^C", "-", "none: Ctrl-C is the interrupt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(keytext::hex(c.e.bytes, 40), c.hex);
        EXPECT_EQ(keytext::shown(c.e.bytes, 40), c.shown);
        EXPECT_EQ(keytext::pc_key(c.e), c.pc);
        EXPECT_EQ(keytext::key_code(c.e, label), c.code);
    }
    // A long sequence ends in "..." inside its column.
    EXPECT_EQ(keytext::hex(std::string(12, 'A'), 20), "41 41 41 41 41 41...");
    EXPECT_EQ(keytext::shown(std::string(12, 'A'), 8), "AAAAA...");
}

// --- the form ----------------------------------------------------------

TEST(MaskForm, FieldsAreTheRunsOfUnderscoresInReadingOrder) {
    const std::vector<std::string> rows = {
        "*Name: ________  Age: ___",
        "*no fields here",
        "?hidden ____",             // a hidden line shows nothing: no field
        "__at the control column",  // the control column is no text
        "*_x__ _",                  // one-character fields, next to text
        "*ends at the last column__",
    };
    const std::vector<mask::Field> want = {
        {0, 7, 8}, {0, 22, 3}, {3, 1, 1}, {4, 1, 1}, {4, 3, 2}, {4, 6, 1}, {5, 24, 2},
    };
    EXPECT_EQ(mask::find_fields(rows), want);
    EXPECT_TRUE(mask::find_fields({"*", "*no underscores"}).empty());
}

TEST(MaskForm, TabOrderWrapsBothWays) {
    mask::Form f({"*a_b__", "*___"}, mask::find_fields({"*a_b__", "*___"}));
    ASSERT_EQ(f.fields().size(), 3u);
    std::vector<std::size_t> seen;
    for (int i = 0; i < 4; ++i) {
        f.key(mask::Key::Next);
        seen.push_back(f.current());
    }
    EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2, 0, 1}));
    f.key(mask::Key::Previous);
    f.key(mask::Key::Previous);
    EXPECT_EQ(f.current(), 2u);  // from the first back to the last
    f.key(mask::Key::Type, 'x');
    f.key(mask::Key::Next);
    EXPECT_EQ(f.current(), 0u);
    EXPECT_EQ(f.pos(), 0u);  // a field is entered at its start
    EXPECT_EQ(f.cursor_col(), 2u);
}

TEST(MaskForm, FillingNeverGrowsAField) {
    const std::string row = "*[____]";
    struct Step {
        mask::Key key;
        char ch;
        bool done;
        const char* after;
        std::size_t pos;
    };
    using K = mask::Key;
    const Step steps[] = {
        {K::Type, 'a', true, "*[a___]", 1},    {K::Type, 'b', true, "*[ab__]", 2},
        {K::Left, 0, true, "*[ab__]", 1},      {K::Type, 'X', true, "*[aX__]", 2},
        {K::End, 0, true, "*[aX__]", 2},       {K::Type, 'c', true, "*[aXc_]", 3},
        {K::Type, 'd', true, "*[aXcd]", 4},    {K::Type, 'e', false, "*[aXcd]", 4},  // full
        {K::Right, 0, false, "*[aXcd]", 4},    {K::Backspace, 0, true, "*[aXc_]", 3},
        {K::Home, 0, true, "*[aXc_]", 0},      {K::Backspace, 0, false, "*[aXc_]", 0},
        {K::Left, 0, false, "*[aXc_]", 0},     {K::Delete, 0, true, "*[_Xc_]", 0},
        {K::End, 0, true, "*[_Xc_]", 3},       {K::Type, '_', true, "*[_Xc_]", 4},
    };
    mask::Form f({row}, mask::find_fields({row}));
    for (const Step& s : steps) {
        SCOPED_TRACE(s.after);
        EXPECT_EQ(f.key(s.key, s.ch), s.done);
        EXPECT_EQ(f.rows()[0], s.after);
        EXPECT_EQ(f.pos(), s.pos);
    }
    EXPECT_EQ(f.fields().size(), 1u);  // typed characters make no new fields
    EXPECT_EQ(f.field().len, 4u);
}

// --- the module program ------------------------------------------------

class Act : public testing::Test {
protected:
    dmtest::HeadlessEditor ed{{41, 40, 6, 20, 72}};

    void SetUp() override {
        dmtest::link_module(ed, "FI/ACT");
        dmtest::link_module(ed, "!CLEAR");
        fs::copy_file(DALMO_SYSTEM_DIR "/DALMO.LAB", ed.sysdir() + "/DALMO.LAB");
        ASSERT_EQ(dm::load_key_labels(), 1);
    }
    // Runs f with the keys waiting on the module's standard input.
    template <class F>
    int with_keys(const std::string& keys, F f) {
        int master, slave;
        if (!dmtest::open_pty(master, slave, true)) {
            ADD_FAILURE() << "no pseudo-terminal";
            return -99;
        }
        EXPECT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
        int result;
        {
            dmtest::ModuleIo io(slave);
            result = f();
        }
        close(slave);
        close(master);
        return result;
    }
    // Activates line n (the window at the top of the field).
    int activate_line(std::uint16_t n, const std::string& keys) {
        dm::shm->first_line = 1;
        dm::shm->cur_row = n;
        return with_keys(keys, [] { return dm::activate(); });
    }
    std::string text_of(std::uint16_t n) const { return dmtest::trimmed(ed.line(n)); }
    int screen_row_showing(const std::string& text) const {
        for (int r = 1; r <= 25; ++r)
            if (ed.row(r).find(text) != std::string::npos) return r;
        return 0;
    }
};

TEST_F(Act, KeyTesterShowsBytesPcKeyAndLabelUntilEscTwice) {
    // F5, Ctrl-C, Alt-F6, a-umlaut, Esc (once: the tester goes on),
    // Ctrl-L, F11, then Esc Esc.
    const std::string keys = "\x1b[15~\x03\x1b[17;3~" "\xc3\xa4" "\x1b" "\x0c\x1b[23~\x1b\x1b";
    const int result = with_keys(keys, [] {
        dm::set_module_name("ACT");
        return dm::mask_module_start("KEY_ACTIV");
    });
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(dm::shm->module_info, "KEY_ACTIV");
    struct Row {
        const char* bytes;
        const char* code;
    };
    const Row rows[] = {
        {"1b 5b 31 35 7e", "181 special F5"},
        {"03", "none: Ctrl-C is the interrupt"},
        {"1b 5b 31 37 3b 33 7e", "26 special alt-F6"},
        {"c3 a4", "132 char \x84"},
        {"0c", "12 char ^L"},
        {"1b 5b 32 33 7e", "none: no key DM knows"},
    };
    int prev = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.bytes);
        const int at = screen_row_showing(std::string("\xBA ") + r.bytes + " ");
        ASSERT_GT(at, prev) << "the history runs down in the order of the keys";
        EXPECT_NE(ed.row(at).find(r.code), std::string::npos) << ed.row(at);
        prev = at;
    }
    EXPECT_NE(ed.row(prev + 1).find("128 special Esc"), std::string::npos) << ed.row(prev + 1);
    EXPECT_NE(ed.row(prev + 2).find("128 special Esc"), std::string::npos) << ed.row(prev + 2);
    // The history stays inside the window: header row, er3 rows, message line.
    EXPECT_NE(ed.row(2).find("Key tester"), std::string::npos) << ed.row(2);
    EXPECT_EQ(ed.row(dm::shm->er3 + 1).substr(0, 1), "\xC8");
}

TEST_F(Act, KeyTesterHistoryScrollsToTheLastKeys) {
    std::string keys;
    for (char c = 'a'; c <= 't'; ++c) keys += c;  // more keys than rows
    keys += "\x1b\x1b";
    with_keys(keys, [] { return dm::mask_module_start("KEY_ACTIV"); });
    // Inside the box, under the hint and the heading: rows 5 .. 4 + rows.
    const int rows = dm::shm->er3 - 4;
    ASSERT_LT(rows, 22);
    EXPECT_EQ(screen_row_showing("\xBA 66 "), 0) << "the first keys scrolled away";
    EXPECT_EQ(screen_row_showing("\xBA " + keytext::hex(std::string(1, static_cast<char>('t' - rows + 3)), 9) + " "), 5);
    // The newest at the bottom: the last letters, then the two Esc.
    EXPECT_EQ(screen_row_showing("\xBA 74 "), 4 + rows - 2);
    EXPECT_NE(ed.row(4 + rows).find("128 special Esc"), std::string::npos);
}

TEST_F(Act, KeyTesterInANarrowWindowKeepsTheKeyCodeAndItsArea) {
    dm::window_size.ec3_param = 30;  // ec3 = 30: the module owns columns 1 .. 38
    dm::fit_window_size();
    ASSERT_EQ(dm::shm->ec3, 30);
    for (int r = 1; r <= 25; ++r) dm::write_screen(std::string(80, 'Z').c_str(), 80, ' ', r, 1);
    with_keys("\x1b[15~\x1b[1;5F\x1b\x1b", [] { return dm::mask_module_start("KEY_ACTIV"); });
    const int f5 = screen_row_showing("181 special F5");
    ASSERT_GT(f5, 0);
    EXPECT_EQ(ed.row(f5).substr(0, 2), "\xBA ");
    EXPECT_EQ(ed.row(f5).substr(37, 1), "\xBA") << ed.row(f5);
    EXPECT_NE(ed.row(f5 + 1).find("5 special ctrl-End"), std::string::npos) << ed.row(f5 + 1);
    for (int r = 2; r <= dm::shm->er3 + 2; ++r) EXPECT_EQ(ed.row(r).substr(38), std::string(42, 'Z')) << r;
}

struct FormCase {
    const char* keys;
    std::vector<std::string> after;  // lines 3, 4 and 5
};

TEST_F(Act, MaskFormTakesTypedFieldsAndEscLeavesThemInTheField) {
    const std::vector<FormCase> cases = {
        // Tab to the next field, UTF-8 typed as code page 437; the unfilled
        // underscores stay.
        {"Ada\t42\t\xc3\x84mm\xc3\xa4\x1b",
         {"*Name: Ada_____  Age: 42_", "*Town: \x8Emm\x84__", "*"}},
        // Shift-Tab from the first field wraps to the last; Enter goes on
        // to the next field, from the last to the first.
        {"\x1b[ZOulu\rZ\x1b", {"*Name: Z_______  Age: ___", "*Town: Oulu__", "*"}},
        // Backspace (the terminal's DEL byte) puts an underscore back, Left
        // and Right move in the field, End goes behind the filled part.
        {"abcd\x7f\x7f\x1b[D\x1b[DX\x1b[F!\x1b", {"*Name: Xb!_____  Age: ___", "*Town: ______", "*"}},
        // A field does not grow: the ninth character is refused.
        {"123456789\x1b", {"*Name: 12345678  Age: ___", "*Town: ______", "*"}},
        // Esc at once: nothing changes.
        {"\x1b", {"*Name: ________  Age: ___", "*Town: ______", "*"}},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.keys);
        ed.set_line(2, "*MASK");
        ed.set_line(3, "*Name: ________  Age: ___");
        ed.set_line(4, "*Town: ______");
        ed.set_line(5, "*");
        ed.set_line(6, "*Not in the form: ____");
        ASSERT_EQ(dm::attach_shadow_line(4), 1);
        dm::line_ptr(dm::shadow_index[4])[2] = '3';  // a colour on "o" of Town
        EXPECT_EQ(activate_line(2, c.keys), 1);
        EXPECT_EQ(text_of(3), c.after[0]);
        EXPECT_EQ(text_of(4), c.after[1]);
        EXPECT_EQ(text_of(5), c.after[2]);
        EXPECT_EQ(text_of(6), "*Not in the form: ____");
        EXPECT_EQ(dmtest::shadow(4)[2], '3') << "the colours stay with the line";
    }
}

TEST_F(Act, MaskFormBelowTheWindowIsBroughtIntoView) {
    // The MASK line on the window's last row but one, its fields on the
    // last row and the two lines below the window. The first is protected:
    // typing leaves it alone, its MASK fills it.
    const auto w = dm::shm->er3;
    ed.set_line(w - 1, "*MASK");
    ed.set_line(w, "_Code: ____");
    ed.set_line(w + 1, "*Note: ______");
    ed.set_line(w + 2, "*Sum: ___");
    EXPECT_EQ(activate_line(static_cast<std::uint16_t>(w - 1), "A1\t\t7\x1b"), 1);
    EXPECT_EQ(text_of(w), "_Code: A1__");
    EXPECT_EQ(text_of(w + 2), "*Sum: 7__");
    // The module's window shows the whole form with its MASK line; the
    // cursor stands on the field it left.
    char mask_label[32], sum_label[32];
    std::snprintf(mask_label, sizeof mask_label, "%6u *MASK", unsigned(w - 1));
    std::snprintf(sum_label, sizeof sum_label, "%6u *Sum: 7__", unsigned(w + 2));
    const int mask_row = screen_row_showing(mask_label);
    ASSERT_GT(mask_row, 1);
    EXPECT_EQ(screen_row_showing(sum_label), mask_row + 3);
    EXPECT_EQ(screen_row_showing(sum_label), dm::shm->er3 + 1) << "the window moved no further than it had to";
    EXPECT_EQ(dmtest::screen().cursor_row, dm::shm->er3 + 1);
    EXPECT_EQ(dmtest::screen().cursor_col, 9 + 7 - 1);
    EXPECT_EQ(dm::shm->first_line, 1) << "DM's own window stays where it was";

    // A form taller than the window: the window follows the cursor down.
    ed.set_line(1, "*MASK");
    for (std::uint16_t j = 2; j <= w + 6; ++j) ed.set_line(j, "*F" + std::to_string(j) + ": __");
    ed.set_line(static_cast<std::uint16_t>(w + 7), "*");
    std::string keys;
    for (int i = 0; i < w + 2; ++i) keys += '\t';  // to the field of line w + 4
    EXPECT_EQ(activate_line(1, keys + "x\x1b"), 1);
    char last_label[32];
    std::snprintf(last_label, sizeof last_label, "%6u *F%u: x_", unsigned(w + 4), unsigned(w + 4));
    EXPECT_EQ(text_of(static_cast<std::uint16_t>(w + 4)), std::string(last_label).substr(7));
    EXPECT_EQ(screen_row_showing(last_label), dm::shm->er3 + 1);
    EXPECT_EQ(dmtest::screen().cursor_row, dm::shm->er3 + 1);
}

TEST_F(Act, MaskWithoutFieldsSaysSoAndChangesNothing) {
    for (const char* below : {"*no fields in this line", "*"}) {
        SCOPED_TRACE(below);
        ed.set_line(2, "*MASK form");
        ed.set_line(3, below);
        ed.set_line(4, "*");
        ed.set_line(5, "*____ (below the blank line)");
        EXPECT_EQ(activate_line(2, ""), 1);
        EXPECT_NE(screen_row_showing("No fields below the MASK line!"), 0);
        EXPECT_EQ(text_of(3), below);
        EXPECT_EQ(text_of(5), "*____ (below the blank line)");
    }
}

TEST_F(Act, MaskActivationGivesOneWhateverTheModuleReturns) {
    // A stand-in for ACT that dies by a signal: its start gives -1, the
    // MASK line still 1 (DM redraws all).
    fs::remove(ed.sysdir() + "/FI/ACT");
    {
        std::ofstream s(ed.sysdir() + "/FI/ACT");
        s << "#!/bin/sh\nkill -SEGV $$\n";
    }
    fs::permissions(ed.sysdir() + "/FI/ACT", fs::perms::owner_all);
    ed.set_line(2, "*MASKS and more words");
    ed.key(' ');  // answers the report of the crash
    EXPECT_EQ(activate_line(2, ""), 1);
    EXPECT_STREQ(dm::shm->module_info, "MASK");
}

}  // namespace
