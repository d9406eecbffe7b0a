// Typed characters that code page 437 has no place for: the decoder hands
// them up with their text, and the key reader sounds the bell once for what
// it read together and names them on the notice line until the next key.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "editor/base/key_input.h"
#include "editor/base/refused_input.h"
#include "editor/base/screen.h"
#include "editor/edit/field_display.h"
#include "platform/keyboard.h"
#include "support/headless_editor.h"

namespace {

TEST(RefusedInput, TheDecoderHandsUpWhatItDropped) {
    platform::KeyDecoder d("xterm-256color");
    // a, an emoji, b, the euro sign, and the code page's picture for Esc,
    // which the field could hold but which would act as the key.
    const std::string bytes = "a\xf0\x9f\x98\x80" "b\xe2\x82\xac\xe2\x86\x90";
    d.feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0);
    std::string dropped;
    EXPECT_EQ(d.take_rejected(&dropped), 3);
    EXPECT_EQ(dropped, "\xf0\x9f\x98\x80\xe2\x82\xac");
    EXPECT_EQ(d.take_rejected(&dropped), 0);
    EXPECT_EQ(dropped, "");
}

TEST(RefusedInput, TheNoticeNamesTheCharacterByItsNumber) {
    EXPECT_EQ(dm::dropped_characters_notice("\xe2\x82\xac"), "U+20AC cannot be stored: the field holds code page 437");
    EXPECT_EQ(dm::dropped_characters_notice("\xe4\xb8\xad\xe2\x82\xac\xf0\x9f\x98\x80"),
              "U+4E2D and 2 more cannot be stored: the field holds code page 437");
    EXPECT_EQ(dm::dropped_characters_notice(""), "");
}

class TypedOnATerminal : public testing::Test {
protected:
    dmtest::HeadlessEditor ed;
    int fds[2] = {-1, -1};
    void SetUp() override {
        ASSERT_EQ(pipe(fds), 0);
        platform::Keyboard::instance().open_terminal(fds[0], "xterm-256color");
    }
    void TearDown() override {
        platform::Keyboard::instance().open_headless();
        close(fds[0]);
        close(fds[1]);
    }
    void type(const std::string& bytes) { ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    std::string notice_row() const { return ed.row(dm::shm->er3 + 2); }
};

TEST_F(TypedOnATerminal, ADroppedCharacterRingsOnceAndIsNamedUntilTheNextKey) {
    static const char kOwn[] = "a notice of its own";
    dm::screen.notice_text = kOwn;
    dm::draw_notice(dm::screen.notice_shadow);
    const std::string field_before = ed.line(1) + ed.line(2);

    type("\xe2\x82\xac");  // the euro sign
    EXPECT_FALSE(dm::key_waiting());
    EXPECT_EQ(ed.bells(), 1);
    EXPECT_EQ(notice_row().rfind("U+20AC cannot be stored: the field holds code page 437", 0), 0u) << notice_row();

    // A paste read in one go is one refusal, however many it drops.
    type("\xe2\x82\xac\xe4\xb8\xad\xe2\x82\xac\xe2\x86\x90");
    EXPECT_FALSE(dm::key_waiting());
    EXPECT_EQ(ed.bells(), 2);
    EXPECT_EQ(notice_row().rfind("U+20AC and 2 more cannot be stored", 0), 0u) << notice_row();

    // The code page's picture of a key is refused with the bell alone.
    type("\xe2\x86\x90");
    EXPECT_FALSE(dm::key_waiting());
    EXPECT_EQ(ed.bells(), 3);

    // The next key gives the notice line back; nothing was typed.
    type("a");
    EXPECT_TRUE(dm::keyboard_key().is_char('a'));
    EXPECT_EQ(notice_row().rfind(kOwn, 0), 0u) << notice_row();
    EXPECT_EQ(ed.line(1) + ed.line(2), field_before);
    EXPECT_EQ(ed.bells(), 3);
}

}  // namespace
