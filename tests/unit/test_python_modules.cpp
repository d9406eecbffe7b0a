// The modules in Python on the helper dalmo.py, started for real by
// activating their lines on the headless editor: PYWORDS counts the words of
// the block below the activated line and reports them on the notice line,
// and text with code page 437 letters goes through the helper's decoding
// and encoding unchanged where PYDEMO does not raise a letter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "editor/activate/activation.h"
#include "editor/base/state.h"
#include "support/headless_editor.h"
#include "support/module_fixture.h"
#include "support/module_io.h"

namespace {

class PythonModules : public testing::Test {
protected:
    void SetUp() override {
        if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
        for (const char* p : {"!PYWORDS", "!PYDEMO", "dalmo.py"}) dmtest::link_module(ed, p);
    }
    int run(std::uint16_t n, const std::string& command) {
        ed.set_line(n, "*" + command);
        ed.place(1, n, 1, 1);
        dmtest::ModuleIo io("");
        return dm::activate();
    }
    void clear(std::uint16_t from, std::uint16_t to) {
        for (std::uint16_t n = from; n <= to; ++n) ed.set_line(n, "*");
    }
    dmtest::HeadlessEditor ed;
};

TEST_F(PythonModules, PywordsCountsTheBlockBelowTheActivatedLine) {
    struct Case {
        const char* what;
        std::vector<std::string> below;  // lines 4 ... ("" a line without text)
        int result;
        std::string notice;
    };
    const std::vector<Case> cases = {
        {"blanks and commas separate, the block ends at a line without text",
         {"one two, three", "four", "  five   six,seven,,", "", "not counted"}, 1,
         "PYWORDS: 7 words in lines 4-6"},
        {"one line, one word", {"alone", ""}, 1, "PYWORDS: 1 word in line 4"},
        {"code page 437 letters are letters of a word", {"Gr\x81\xe1" "e \xa4" "and\xa3", ""}, 1,
         "PYWORDS: 2 words in line 4"},
        {"nothing below the command", {"", "far below"}, -1,
         "PYWORDS: no lines to count: write the text right below the command!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear(1, 12);
        for (std::size_t i = 0; i < c.below.size(); ++i) ed.set_line(static_cast<std::uint16_t>(4 + i), "*" + c.below[i]);
        ed.set_line(3, "*PYWORDS");
        const std::string before = dmtest::field_and_index();
        EXPECT_EQ(run(3, "PYWORDS"), c.result);
        EXPECT_EQ(dmtest::notice(), c.notice);
        EXPECT_TRUE(dmtest::field_and_index() == before) << "the field is only read";
    }
}

TEST_F(PythonModules, CodePageLettersRoundTripThroughTheHelper) {
    // Every byte from 128 to 255 but the command mark, as words after
    // PYDEMO (two halves, to fit a line): only the letters whose capital
    // code page 437 has change.
    const std::vector<std::pair<int, int>> raised = {{0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
                                                     {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
                                                     {0xE5, 0xE4}, {0xED, 0xE8}};
    for (const auto& [first, changed] : {std::pair{128, 8}, std::pair{192, 2}}) {
        std::string word, want;
        for (int b = first; b < first + 64; ++b) {
            if (b == 0xFE) continue;
            int to = b;
            for (auto [from, up] : raised)
                if (from == b) to = up;
            word += static_cast<char>(b);
            want += static_cast<char>(to);
        }
        clear(1, 12);
        EXPECT_EQ(run(2, "pydemo " + word), 2);
        EXPECT_EQ(dmtest::trimmed(ed.line(2)), "*pydemo " + want);
        const std::string said = "PYDEMO: " + std::to_string(changed) + " letters raised on line 2";
        EXPECT_NE(ed.row(dm::shm->er3 + 2).find(said), std::string::npos) << ed.row(dm::shm->er3 + 2);
    }
}

}  // namespace
