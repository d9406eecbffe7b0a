// The modules TRIM (T, T2, TRIM...) and INS (INSERT, DELETE, SYSTEM), started
// for real by activating their lines on the headless editor: filling and
// justifying, trimming, lines in and out with their shadows, the refusals
// that leave the field as it was, the question before a DELETE and the
// report of SYSTEM.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/activate/activation.h"
#include "editor/base/edit_field.h"
#include "editor/base/params.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/edit/shadow_pool.h"
#include "platform/dosfs.h"
#include "support/headless_editor.h"
#include "support/module_fixture.h"
#include "support/module_io.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh field of 30 lines with 40 text columns and 6 shadow slots, with both
// modules linked. The limits are low on purpose: several tests below count on 40 as the widest
// line, 30 as the last line and 6 as the full pool.
class Lines : public testing::Test {
protected:
    explicit Lines(dmtest::Shape shape = {41, 30, 6, 23, 72}) : ed(shape) {}
    void SetUp() override {
        for (const char* p : {"CTRIM", "CINS"}) dmtest::link_module(ed, p);
    }

    // Writes the command on line n, puts the cursor there and activates it;
    // `typed` is what the user types while the module runs.
    int run(std::uint16_t n, const std::string& command, const std::string& typed = "") {
        // Replaces the text of line n but not its shadow. Tests that compare the field before and
        // after write the command themselves first, so that this line is no difference.
        ed.set_line(n, "*" + command);
        const std::uint16_t er3 = dm::shm->er3;
        const std::uint16_t first = n > er3 ? n - er3 + 1 : 1;
        ed.place(first, static_cast<std::uint16_t>(n - first + 1), 1, 1);
        // Has to exist before the module starts and stay until activate returns, since it supplies
        // the typed answers.
        dmtest::ModuleIo io(typed);
        return dm::activate();
    }
    void lines(std::uint16_t first, const std::vector<std::string>& texts) {
        for (std::size_t i = 0; i < texts.size(); ++i) ed.set_line(static_cast<std::uint16_t>(first + i), "*" + texts[i]);
    }
    // The text columns without trailing blanks.
    std::string text(std::uint16_t n) const {
        // Drops the control column, so the tests on control characters read ed.line directly.
        return dmtest::trimmed(ed.line(n).substr(1));
    }
    std::vector<std::string> texts(std::uint16_t from, std::uint16_t to) const {
        std::vector<std::string> v;
        for (std::uint16_t n = from; n <= to; ++n) v.push_back(text(n));
        return v;
    }
    // The shadow line of line n (control byte first) without trailing
    // blanks; "" for none.
    std::string shadow(std::uint16_t n) const { return dmtest::trimmed(dmtest::shadow(n)); }
    std::string message() const { return dmtest::message(ed); }
    // Every line '*' and blanks, every shadow slot free.
    void clear_field() {
        for (std::uint16_t n = 1; n <= dm::shm->ed2; ++n) {
            // The slot is freed while the index still points to it. With the two steps swapped the
            // slot could no longer be found and would stay taken.
            if (dm::shadow_index[n]) dm::line_ptr(dm::shadow_index[n])[0] = 0;
            dm::shadow_index[n] = 0;
            ed.set_line(n, "*");
        }
    }
    // Counts by the control bytes of the slots, so a module that clears an index entry but forgets
    // the slot shows up as one slot too few.
    int free_slots() const {
        int n = 0;
        for (int s = 1; s <= dm::shm->shadow_max; ++s) n += dm::line_ptr(dm::shm->ed2 + s)[0] == 0;
        return n;
    }

    dmtest::HeadlessEditor ed;
};

// --- T and T2 -----------------------------------------------------------

TEST_F(Lines, FillAndJustifyTable) {
    // Justifying example: "one two three" has 13 characters for a width of 16. The 3 blanks to add
    // go to 2 gaps, 2 to the left one and 1 to the right, which gives gaps of 3 and 2. The last
    // line of a paragraph and a line of one word have nothing to spread and stay left.
    struct Case {
        const char* name;
        std::string command;
        std::vector<std::string> paragraph;
        std::vector<std::string> filled;
    } cases[] = {
        {"flows to the width", "T 20",
         {"The quick brown fox jumps over", "the lazy dog."},
         {"The quick brown fox", "jumps over the lazy", "dog."}},
        {"joins short lines (default width 40)", "T",
         {"one", "two", "three"},
         {"one two three"}},
        {"first indent kept, the second line's for the rest", "t 14",
         {"  Alpha beta gamma", "    delta epsilon"},
         {"  Alpha beta", "    gamma", "    delta", "    epsilon"}},
        {"a single line's indent goes on", "T 12",
         {"   aa bb cc dd ee"},
         {"   aa bb cc", "   dd ee"}},
        {"a long word stands alone", "T 5",
         {"abcdefgh ij kl"},
         {"abcdefgh", "ij kl"}},
        {"width 1: a word a line", "T 1",
         {"a bb c"},
         {"a", "bb", "c"}},
        {"a word as long as the line moves left of the indent", "T",
         {"  a", "  b", std::string(40, 'w')},
         {"  a b", std::string(40, 'w')}},
        {"several blanks become one", "T",
         {"a    b", "   c"},
         {"a b c"}},
        {"justified, left gaps first, last line left", "T2 16",
         {"one two three four five six"},
         {"one   two  three", "four five six"}},
        {"justified: a line of one word stays", "t2 6",
         {"ab abcdefgh cd ef"},
         {"ab", "abcdefgh", "cd ef"}},
        {"justified to the line length", "T2",
         {"aaaaaaaaaa bbbbbbbbbb cccccccccc", "dddd eeee"},
         {"aaaaaaaaaa  bbbbbbbbbb  cccccccccc  dddd", "eeee"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_field();
        lines(2, c.paragraph);
        const auto after = static_cast<std::uint16_t>(2 + c.paragraph.size() + 1);
        ed.set_line(after, "*below");
        EXPECT_EQ(run(1, c.command), 1);
        const auto n = static_cast<std::uint16_t>(c.filled.size());
        EXPECT_EQ(texts(2, static_cast<std::uint16_t>(1 + n)), c.filled);
        EXPECT_EQ(text(2 + n), "") << "the blank line that ends the paragraph stays";
        EXPECT_EQ(text(3 + n), "below") << "the lines below move with the paragraph";
    }
}

TEST_F(Lines, ControlColumnsStayWithTheirLines) {
    ed.set_line(2, "Aword1 word2");
    ed.set_line(3, "Bword3");
    ASSERT_EQ(run(1, "T 6"), 1);
    EXPECT_EQ(ed.line(2)[0], 'A');
    EXPECT_EQ(ed.line(3)[0], 'B');
    EXPECT_EQ(ed.line(4)[0], '*');
    EXPECT_EQ(texts(2, 4), (std::vector<std::string>{"word1", "word2", "word3"}));
}

TEST_F(Lines, LinesGivenBackKeepTheirMarks) {
    // A label, a protected and a hidden mark on lines the paragraph gives
    // back: they stay as empty lines right after it, in their order, so a
    // reference to the label still finds a line and nothing else is lost.
    ed.set_line(2, "*aa");
    ed.set_line(3, "Mbb");
    ed.set_line(4, "*cc");
    ed.set_line(5, "_dd");
    ed.set_line(6, "?ee");
    ed.set_line(8, "*below");
    dmtest::shade(3, 1, 2, '3');
    ASSERT_EQ(run(1, "T"), 1);
    EXPECT_EQ(ed.line(2)[0], '*');
    EXPECT_EQ(text(2), "aa bb cc dd ee");
    EXPECT_EQ(shadow(2), "    33");
    const std::string marks = {ed.line(3)[0], ed.line(4)[0], ed.line(5)[0]};
    EXPECT_EQ(marks, "M_?");
    EXPECT_EQ(texts(3, 7), (std::vector<std::string>{"", "", "", "", "below"}));
    EXPECT_EQ(shadow(3), "") << "the colour went with its word";
    EXPECT_EQ(free_slots(), 5);

    // The paragraph is a paragraph still: a second T changes nothing.
    ed.set_line(1, "*T");
    // The empty marked lines now follow the text directly. They must end the paragraph as any
    // blank line does, or a repeated T would take them in or move them again.
    const std::string before = dmtest::field_and_index();
    ASSERT_EQ(run(1, "T"), 1);
    EXPECT_EQ(dmtest::field_and_index(), before);

    // Marks on the lines that remain stay where they are; a paragraph that
    // gives back only '*' lines closes up.
    clear_field();
    ed.set_line(2, "Aone");
    ed.set_line(3, "*two");
    ed.set_line(4, "Bthree");
    ed.set_line(5, "*four");
    ed.set_line(7, "*below");
    // With width 9 "one two" fits, while adding "three" makes 13, and "three four" makes 10. Four
    // lines become three and the last one, a '*' line, is given back.
    ASSERT_EQ(run(1, "T 9"), 1);
    EXPECT_EQ(texts(2, 6), (std::vector<std::string>{"one two", "three", "four", "", "below"}));
    const std::string kept = {ed.line(2)[0], ed.line(3)[0], ed.line(4)[0]};
    EXPECT_EQ(kept, "A*B");
}

TEST_F(Lines, ShadowsMoveWithTheirCharacters) {
    lines(2, {"New York is big", "and old"});
    dmtest::shade(2, 1, 8, '3');    // "New York", the blank between them too
    dmtest::shade(3, 5, 7, '4');    // "old"
    ASSERT_EQ(run(1, "T"), 1);
    EXPECT_EQ(text(2), "New York is big and old");
    // The blank between "New" and "York" was coloured and stays so. The blanks put in where the
    // lines were joined get no colour, which leaves 12 uncoloured places between the two words.
    EXPECT_EQ(shadow(2), " 33333333" + std::string(12, ' ') + "444");
    EXPECT_EQ(shadow(3), "");
    EXPECT_EQ(free_slots(), 5) << "the second line gave its shadow line back";

    // Split again: the colours go to the new lines, the blank's between the
    // words of one line.
    ASSERT_EQ(run(1, "T2 12"), 1);
    EXPECT_EQ(texts(2, 3), (std::vector<std::string>{"New  York is", "big and old"}));
    EXPECT_EQ(shadow(2), " 333333333");
    EXPECT_EQ(shadow(3), "         444");

    // A line coloured whole colours its characters where they go.
    for (std::uint16_t n = 2; n <= 3; ++n) {
        // Frees the slot before its index entry is cleared, in the same order as clear_field, so
        // the next part starts with an empty pool.
        dm::line_ptr(dm::shadow_index[n])[0] = 0;
        dm::shadow_index[n] = 0;
    }
    lines(2, {"ab cd", "ef"});
    ASSERT_EQ(dm::attach_shadow_line(3), 1);
    dm::line_ptr(dm::shadow_index[3])[0] = '5';
    ASSERT_EQ(run(1, "T"), 1);
    EXPECT_EQ(text(2), "ab cd ef");
    EXPECT_EQ(shadow(2), std::string(7, ' ') + "55");
}

TEST_F(Lines, BadWidthsAndNoParagraphChangeNothing) {
    lines(2, {"some words here"});
    dmtest::shade(2, 1, 4, '2');
    // One below and one above the limits, a word that is no number, a negative width and one too
    // large for 32 bits. All get the same message, so the number must be checked before it can
    // wrap round into the valid range.
    for (const char* command : {"T 0", "T 41", "T2 x", "T -3", "T 99999999999"}) {
        SCOPED_TRACE(command);
        ed.set_line(1, std::string("*") + command);
        const std::string before = dmtest::field_and_index();
        EXPECT_EQ(run(1, command), -1);
        EXPECT_EQ(message(), "Width must be 1 to 40!  Press any key!");
        EXPECT_EQ(dmtest::field_and_index(), before);
    }
    ed.set_line(11, "*T");
    const std::string before = dmtest::field_and_index();
    EXPECT_EQ(run(11, "T"), -1);
    EXPECT_EQ(message(), "No paragraph below the line!  Press any key!");
    EXPECT_EQ(dmtest::field_and_index(), before);
    // The word reaches the same module as T and T2 but is refused there by name, before any width
    // is looked at.
    EXPECT_EQ(run(1, "T3"), -1);
    EXPECT_EQ(message(), "Operation T3 not available! (T, T2 or TRIM)  Press any key!");
}

TEST_F(Lines, AParagraphThatWouldPushTextOffTheEndIsRefused) {
    lines(26, {"aaaa bbbb", "cccc"});
    ed.set_line(30, "*the last line");
    ed.set_line(25, "*T 4");
    const std::string before = dmtest::field_and_index();
    EXPECT_EQ(run(25, "T 4"), -1);
    EXPECT_EQ(message(), "Not room for 1 more line! (Use REDIM, please!)  Press any key!");
    EXPECT_EQ(dmtest::field_and_index(), before);

    // A control character or a shadow line on the last line counts as well;
    // a plain blank last line makes room.
    ed.set_line(30, "A");
    EXPECT_EQ(run(25, "T 4"), -1);
    ed.set_line(30, "*");
    // The same command on the same paragraph now works: dropping a last line of '*' and blanks
    // loses nothing.
    EXPECT_EQ(run(25, "T 4"), 1);
    EXPECT_EQ(texts(26, 28), (std::vector<std::string>{"aaaa", "bbbb", "cccc"}));
}

TEST_F(Lines, AFillThatFindsNoShadowLinesIsUndoneWhole) {
    // Six slots: four taken below, one by the paragraph. Split in three,
    // its lines need three.
    lines(2, {"aa bb cc"});
    // All three words are coloured, so after the split each of the three lines needs a slot of its
    // own. The paragraph's slot and the one free slot make two.
    dmtest::shade(2, 1, 8, '3');
    for (std::uint16_t n = 10; n <= 13; ++n) {
        ed.set_line(n, "*x");
        dmtest::shade(n, 1, 1, '1');
    }
    ed.set_line(1, "*T 2");
    const std::string before = dmtest::field_and_index();
    EXPECT_EQ(run(1, "T 2"), -1);
    EXPECT_EQ(message(), "Not space enough for special display lines!  Press any key!");
    // The failure may come after some lines were already handled. Text, shadows and index must all
    // be back as before, not just the text.
    EXPECT_EQ(dmtest::field_and_index(), before);
}

// A long paragraph in a large field: ragged lines of words of every length
// (some as long as a line), runs of blanks, an indent, coloured words and a
// line coloured whole, marks on lines near its end. It is filled three times
// (justified to 70, to 50 so that it takes lines, justified to the line
// length so that it gives them back) and each result is held against the
// field and index of a known good build, by their FNV-1a fingerprint and
// by a few lines as text.
class LongParagraph : public Lines {
protected:
    LongParagraph() : Lines(dmtest::Shape{85, 720, 40, 23, 72}) {}
};

std::uint64_t fingerprint(const std::string& bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

TEST_F(LongParagraph, FillsAsBefore) {
    std::uint32_t seed = 2024;
    auto next = [&](std::uint32_t n) { return (seed = seed * 1103515245u + 12345u) / 65536u % n; };
    constexpr std::uint16_t kLines = 420;
    for (std::uint16_t n = 2; n < 2 + kLines; ++n) {
        std::string t = n == 2 ? "   " : n == 3 ? "     " : "";
        const std::uint32_t width = 20 + next(65);
        while (t.size() < width) {
            const std::uint32_t len = next(40) == 0 ? 84 : 1 + next(7) + next(8);
            std::string w;
            for (std::uint32_t k = 0; k < len; ++k) w += static_cast<char>('a' + next(26));
            if (t.find_first_not_of(' ') != std::string::npos)
                t += std::string(1 + (next(5) == 0) * next(3), ' ');
            t += w;
        }
        t.resize(std::min<std::size_t>(t.size(), 84));
        ed.set_line(n, (n > kLines - 10 && n % 3 == 0 ? "A" : n == kLines - 2 ? "_" : "*") + t);
    }
    for (std::uint16_t n = 10; n < 2 + kLines; n += 29) {
        const auto from = static_cast<std::uint16_t>(1 + n % 30);
        dmtest::shade(n, from, static_cast<std::uint16_t>(from + 7), static_cast<char>('1' + n % 7));
    }
    ASSERT_EQ(dm::attach_shadow_line(100), 1);
    dm::line_ptr(dm::shadow_index[100])[0] = '6';
    ed.set_line(2 + kLines + 1, "*below");

    struct Step {
        const char* command;
        std::uint64_t field;
        std::uint16_t last;  // the paragraph's last line
        const char* first_line;
        const char* last_line;
    } steps[] = {
        {"T2 70", 0xb39dbb6c146871a0ull, 424,
         "   xindtxsf  vvdewyqw  gfrbenhawyc  bgrkmfcyr awdzvp jttefsf ldfipdelj",
         "     zzbjdyuqszfo qxjewfvyuv eqyvoyh"},
        {"T 50", 0xd9b3351349fd0f26ull, 597,
         "   xindtxsf vvdewyqw gfrbenhawyc bgrkmfcyr awdzvp",
         "     qxjewfvyuv eqyvoyh"},
        {"T2", 0x7c9241d4faa2ad64ull, 355,
         "   xindtxsf vvdewyqw gfrbenhawyc bgrkmfcyr awdzvp jttefsf ldfipdelj smtshiyveyefr gt",
         "     qxjewfvyuv eqyvoyh"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.command);
        ed.set_line(1, std::string("*") + s.command);
        ASSERT_EQ(run(1, s.command), 1);
        std::uint16_t last = 2;
        while (last < dm::shm->ed2 && !text(last + 1).empty()) ++last;
        EXPECT_EQ(fingerprint(dmtest::field_and_index()), s.field);
        EXPECT_EQ(last, s.last);
        EXPECT_EQ(text(2), s.first_line);
        EXPECT_EQ(text(last), s.last_line);
    }
}

// --- TRIM -----------------------------------------------------------------

TEST_F(Lines, TrimRemovesLeadingBlanksWithTheirShadows) {
    lines(2, {"   abc", "x", "      de f", ""});
    // Three leading blanks are removed, so the colours of columns 4 and 5 move to 1 and 2. The
    // colour of the removed blank in column 3 goes with it.
    dmtest::shade(2, 3, 5, '3');  // a blank and "ab"
    lines(6, {"  keep", "   six", " seven"});
    ASSERT_EQ(run(1, "TRIM"), 1);
    EXPECT_EQ(texts(2, 4), (std::vector<std::string>{"abc", "x", "de f"}));
    EXPECT_EQ(shadow(2), " 33");
    EXPECT_EQ(text(6), "  keep") << "the block ends at the blank line";

    ASSERT_EQ(run(1, "trimx 7 8"), 1);
    EXPECT_EQ(texts(6, 8), (std::vector<std::string>{"  keep", "six", "seven"}));
    // A line coloured whole stays coloured whole.
    ASSERT_EQ(dm::attach_shadow_line(6), 1);
    // Sets the control byte of the shadow line. Trimming shifts the text columns, and this byte
    // must not be shifted with them.
    dm::line_ptr(dm::shadow_index[6])[0] = '5';
    ASSERT_EQ(run(1, "TRIM 6"), 1);
    EXPECT_EQ(text(6), "keep");
    EXPECT_EQ(shadow(6), "5");

    ed.set_line(1, "*TRIM Q");
    const std::string before = dmtest::field_and_index();
    EXPECT_EQ(run(1, "TRIM Q"), -1);
    EXPECT_EQ(message(), "Line 'Q' not found!  Press any key!");
    EXPECT_EQ(dmtest::field_and_index(), before);
}

// --- INSERT and DELETE ------------------------------------------------------

TEST_F(Lines, InsertMovesTheLinesBelowDownWithTheirShadows) {
    lines(4, {"four", "five"});
    dmtest::shade(5, 2, 3, '4');
    ASSERT_EQ(run(3, "INSERT"), 1);
    EXPECT_EQ(texts(4, 6), (std::vector<std::string>{"", "four", "five"}));
    EXPECT_EQ(shadow(6), "  44");
    EXPECT_EQ(shadow(5), "");
    // Three more lines go in above the blank one from the first INSERT. That one moves from 4 to
    // 7, and the two text lines end on 8 and 9.
    ASSERT_EQ(run(3, "insert 3"), 1);
    EXPECT_EQ(texts(7, 9), (std::vector<std::string>{"", "four", "five"}));
    EXPECT_EQ(shadow(9), "  44");
}

TEST_F(Lines, InsertRefusals) {
    // With 30 lines in the field this text can move down by two at most, so 2 lines fit and 3 do
    // not.
    ed.set_line(28, "*near the end");
    struct Case {
        const char* command;
        const char* message;
    } cases[] = {
        {"INSERT 3", "Not room for 3 lines! (Use REDIM, please!)"},
        {"INSERT 9999999", "Not room for 9999999 lines! (Use REDIM, please!)"},
        {"INSERT 0", "Number of lines '0' not valid!"},
        {"INSERT two", "Number of lines 'two' not valid!"},
    };
    // The module starts with its address space held to 256 MB: a count is
    // refused before a line of it is made, however large.
    struct rlimit saved{};
    getrlimit(RLIMIT_AS, &saved);
    struct rlimit held = saved;
    // Lowers the soft limit and keeps within the hard one. The hard limit is left as it is, so the
    // soft limit can be raised again afterwards.
    held.rlim_cur = std::min<rlim_t>(saved.rlim_max, rlim_t{256} << 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ed.set_line(20, std::string("*") + c.command);
        const std::string before = dmtest::field_and_index();
        // The limit is held around the run alone and restored before the checks, which need memory
        // of their own for their strings and messages.
        setrlimit(RLIMIT_AS, &held);
        const int result = run(20, c.command);
        setrlimit(RLIMIT_AS, &saved);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(message(), std::string(c.message) + "  Press any key!");
        EXPECT_EQ(dmtest::field_and_index(), before);
    }
    EXPECT_EQ(run(20, "INSERT 2"), 1);
    EXPECT_EQ(text(30), "near the end");
    ed.set_line(20, "*INSERT");
    dmtest::shade(30, 1, 1, '2');
    // Overwrites the text after the shading, since set_line leaves the shadow in place. A last
    // line that looks blank but has a shadow must still stop the insert.
    ed.set_line(30, "*");  // no text, but a shadow line
    EXPECT_EQ(run(20, "INSERT"), -1);
    EXPECT_EQ(message(), "Not room for 1 line! (Use REDIM, please!)  Press any key!");
}

TEST_F(Lines, DeleteOneLineAsksNothing) {
    lines(4, {"four", "five", "six"});
    dmtest::shade(4, 1, 2, '3');
    dmtest::shade(6, 1, 3, '4');
    ASSERT_EQ(run(2, "DELETE 4"), 1);
    EXPECT_EQ(texts(4, 5), (std::vector<std::string>{"five", "six"}));
    EXPECT_EQ(shadow(5), " 444");
    EXPECT_EQ(shadow(4), "");
    EXPECT_EQ(free_slots(), 5) << "the deleted line's shadow line is given back";
    EXPECT_EQ(text(30), "");
}

TEST_F(Lines, DeleteOfSeveralLinesAsks) {
    struct Case {
        const char* typed;
        bool deletes;
    } cases[] = {{"y", true}, {"Y", true}, {"n", false}, {"j", false}, {"\x1b", false}};
    // Either case of 'y' deletes. Any other answer tried here, Esc included, leaves the lines
    // alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        clear_field();
        lines(10, {"ten", "eleven", "twelve", "thirteen"});
        dmtest::shade(13, 1, 1, '2');
        // Cleared in each round so that a "Nothing deleted" from an earlier case cannot satisfy
        // the check of a later one.
        dm::screen.notice_text = nullptr;
        // Activated below the range: the cursor stays on the command's line.
        ed.set_line(20, "*DELETE 10 12");
        const std::string before = dmtest::field_and_index();
        dm::shm->screen_off = 1;  // keep the module's cells as it left them
        // Declining is a normal end of the command and gives 1, unlike a refusal, which gives -1.
        // The field and the notice tell whether anything was deleted.
        ASSERT_EQ(run(20, "DELETE 10 12", c.typed), 1);
        dm::shm->screen_off = 0;
        if (c.deletes) {
            EXPECT_EQ(text(10), "thirteen");
            EXPECT_EQ(shadow(10), " 2");
            EXPECT_EQ(text(17), "DELETE 10 12");
            // The line under the cursor is the first line shown plus the row less one. It has to
            // follow the command up to 17 and not stay at 20.
            EXPECT_EQ(dm::shm->first_line + dm::shm->cur_row - 1, 17);
        } else {
            EXPECT_EQ(dmtest::field_and_index(), before);
            ASSERT_NE(dm::screen.notice_text, nullptr);
            EXPECT_STREQ(dm::screen.notice_text, "Nothing deleted");
        }
    }
    // The question as the module put it.
    clear_field();
    lines(10, {"a", "b"});
    ed.set_line(20, "*DELETE 10 11");
    dm::shm->screen_off = 1;
    run(20, "DELETE 10 11", "n");
    dm::shm->screen_off = 0;
    // Screen row 1 lies above the field and the er3 lines follow it, so the question stands on the
    // row right after them. The range 10 to 11 counts as 2 lines.
    EXPECT_NE(ed.row(dm::shm->er3 + 2).find("Delete 2 lines (Y/N)?"), std::string::npos) << ed.row(dm::shm->er3 + 2);
}

TEST_F(Lines, DeleteRefusals) {
    lines(2, {"two", "three", "four"});
    struct Case {
        const char* command;
        const char* message;
    } cases[] = {
        {"DELETE", "Incomplete DELETE operation!"},
        {"DELETE 2 5", "DELETE does not delete its own line!"},
        {"DELETE CUR", "DELETE does not delete its own line!"},
        {"DELETE 3 2", "Line '2' not found!"},
        {"DELETE 31", "Line '31' not found!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ed.set_line(5, std::string("*") + c.command);
        const std::string before = dmtest::field_and_index();
        EXPECT_EQ(run(5, c.command), -1);
        EXPECT_EQ(message(), std::string(c.message) + "  Press any key!");
        EXPECT_EQ(dmtest::field_and_index(), before);
    }
}

// --- SYSTEM -----------------------------------------------------------------

class System : public Lines {
protected:
    // The default field has 100 text columns, which leaves room to compare the lines of the report
    // unbroken.
    System() : Lines(dmtest::Shape{}) {}
};

TEST_F(System, ReportsTheStateBelowTheLine) {
    const std::string host = ed.sysdir() + "/";
    std::ofstream(ed.sysdir() + "/MY.APU") << "ed1=101\ndemacpath=C:\\NOWHERE\\\n";
    ASSERT_EQ(dm::read_params("MY.APU"), 1);
    const std::string esysd = dm::shm->esysd;
    dm::copy_text(dm::settings.qpath, (esysd + "Q\\EDQ").c_str());
    lines(2, {"below"});
    lines(40, {"text"});
    dmtest::shade(40, 1, 1, '1');
    ASSERT_EQ(run(1, "SYSTEM"), 1);
    const std::vector<std::string> want = {
        "Version: DM 6.2",
        "Field: ed1=101 (100 text columns), ed2=100 lines, ed3=20 shadow slots",
        "Used lines: 40 (the last line with text)",
        "Free shadow slots: 19 of 20",
        "edisk     " + esysd + " = " + host,
        "tempdisk  " + esysd + " = " + host,
    };
    EXPECT_EQ(texts(2, 7), want);
    const std::vector<std::string> got = texts(2, 16);
    auto line_of = [&](const std::string& start) {
        for (const std::string& s : got)
            if (s.rfind(start, 0) == 0) return s;
        return std::string();
    };
    EXPECT_EQ(line_of("esysd"), "esysd     " + esysd + " = " + host);
    EXPECT_EQ(line_of("demacpath"), "demacpath C:\\NOWHERE\\ = /NOWHERE/ (missing)") << "a directory ends with '/'";
    EXPECT_EQ(line_of("qpath"), "qpath     " + esysd + "Q\\EDQ.HLP (no host path: the drive or a directory is missing)");
    EXPECT_EQ(line_of("Parameter file"), "Parameter file " + esysd + "MY.APU = " + host + "MY.APU");
    // The report is inserted: the line below moves down past it.
    const auto report = static_cast<std::uint16_t>(std::find(got.begin(), got.end(), "below") - got.begin());
    EXPECT_EQ(report, 12u);
    EXPECT_EQ(text(40 + report), "text");

    // A help path changed by QPATH is the one in force; what is checked is
    // the file the help module opens, ".HLP" added unless it has an
    // extension.
    fs::create_directories(ed.sysdir() + "/HELP");
    std::ofstream(ed.sysdir() + "/HELP/MINE.HLP") << "@TOPIC HELP\nHELP - mine\n";
    struct Help {
        const char* qpath;
        std::string line;
    };
    for (const Help& c : {Help{"HELP\\MINE", esysd + "HELP\\MINE.HLP = " + host + "HELP/MINE.HLP"},
                          Help{"HELP\\MINE.TXT", esysd + "HELP\\MINE.TXT = " + host + "HELP/MINE.TXT (missing)"}}) {
        SCOPED_TRACE(c.qpath);
        dm::copy_text(dm::settings.qpath, (esysd + c.qpath).c_str());
        ASSERT_EQ(run(1, "SYSTEM"), 1);
        EXPECT_EQ(text(12), "qpath     " + c.line);
    }
}

TEST_F(Lines, SystemReportWrapsLongLinesAndNeedsRoom) {
    lines(2, {"below"});
    ASSERT_EQ(run(1, "SYSTEM"), 1);
    EXPECT_EQ(text(2), "Version: DM 6.2");
    EXPECT_EQ(text(3), "Field: ed1=41 (40 text columns), ed2=30");
    // A line longer than the 40 columns goes on in the next one, which starts with two blanks.
    EXPECT_EQ(text(4), "  lines, ed3=6 shadow slots");

    clear_field();
    // Five lines are free below this text, fewer than the report needs. Its exact length depends
    // on how the paths wrap, so the checks below test the message around the number and not the
    // number.
    ed.set_line(25, "*text near the end");
    ed.set_line(20, "*SYSTEM");
    const std::string before = dmtest::field_and_index();
    EXPECT_EQ(run(20, "SYSTEM"), -1);
    EXPECT_NE(message().find("! (Use REDIM, please!)"), std::string::npos) << message();
    EXPECT_EQ(message().rfind("Not room for ", 0), 0u) << message();
    EXPECT_EQ(dmtest::field_and_index(), before);
}

// --- help ---------------------------------------------------------------------

TEST_F(Lines, EveryWordHasItsHelpTopic) {
    // The test directory has no help files of its own. The link makes CQ available there, and it
    // must exist before the first help is asked for.
    fs::create_symlink(DALMO_SYSTEM_DIR "/CQ", ed.sysdir() + "/CQ");
    const auto qpath = platform::DosFs::instance().dos_path(DALMO_SOURCE_DIR "/system/Q/EDQ");
    // Stops the test here when the host path has no DOS form, because the next step reads the
    // value.
    ASSERT_TRUE(qpath);
    dm::copy_text(dm::settings.qpath, qpath->c_str());
    for (const std::string w : {"T", "T2", "TRIM", "INSERT", "DELETE", "SYSTEM"}) {
        EXPECT_EQ(run(1, w + "?"), 1);
        // The title is " Help: ", the word and a blank, 8 characters besides the word. The blank
        // at the end keeps the topic T2 from passing for T.
        EXPECT_EQ(ed.row(2).substr(0, 8 + w.size()), " Help: " + w + " ") << ed.row(2);
        EXPECT_NE(ed.row(3).find(w + " - "), std::string::npos) << ed.row(3);
    }
}

}  // namespace
