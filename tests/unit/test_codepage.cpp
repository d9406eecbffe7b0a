/*
 * Checks the translation between code page 437 bytes and Unicode, both for single characters and
 * for whole UTF-8 strings. Fixed pairs pin chosen glyphs, and a loop over the byte values then
 * shows that the two directions undo each other. The tests share no state, so their order does not
 * matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"

namespace {

using platform::cp437_to_unicode;
using platform::cp437_to_utf8;
using platform::unicode_to_cp437;
using platform::utf8_to_cp437;

TEST(Codepage, GlyphsOfTheFieldAndItsFrames) {
    struct Case {
        int byte;
        char32_t glyph;
    };
    const Case cases[] = {
        {0, U' '},        {1, U'\u263A'},   {'A', U'A'},      {127, U'\u2302'},
        {132, U'\u00E4'}, {148, U'\u00F6'}, {129, U'\u00FC'}, {142, U'\u00C4'},
        {153, U'\u00D6'}, {154, U'\u00DC'}, {225, U'\u00DF'}, {179, U'\u2502'},
        {186, U'\u2551'}, {196, U'\u2500'}, {201, U'\u2554'}, {205, U'\u2550'},
        {219, U'\u2588'}, {254, U'\u25A0'}, {255, U'\u00A0'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp437_to_unicode(static_cast<std::uint8_t>(c.byte)), c.glyph) << c.byte;
    }
}

TEST(Codepage, TypedCharactersToBytes) {
    EXPECT_EQ(utf8_to_cp437("\xC3\xA4"), "\x84");                // ä
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows it.
    EXPECT_EQ(utf8_to_cp437("Gr\xC3\xBC\xC3\x9F" "e"), "Gr\x81\xE1" "e");  // Grüße
    EXPECT_EQ(utf8_to_cp437("\xE2\x95\x90"), "\xCD");            // ═
    // Beta and ß share byte 225, which decodes to ß, so a beta does not come back as itself.
    EXPECT_EQ(utf8_to_cp437("\xCE\xB2"), "\xE1");                // Greek beta for ß
    EXPECT_EQ(utf8_to_cp437("a\tb\r\n"), "a\tb\r\n");
    EXPECT_EQ(unicode_to_cp437(U'\u25A0'), 254);
    EXPECT_EQ(unicode_to_cp437(U'z'), 'z');
    EXPECT_EQ(unicode_to_cp437(U'\u4E2D'), -1);
    EXPECT_EQ(unicode_to_cp437(U'\u20AC'), -1);  // the euro came after the PC
}

TEST(Codepage, WhatHasNoFormBecomesAQuestionMark) {
    struct Case {
        std::string in, out;
    };
    // One mark stands for a whole character or a cut-off start of one: E2 95 gives a single "?". A
    // byte that cannot continue a sequence is read afresh, so "(" survives.
    const Case cases[] = {
        {"\xE4\xB8\xAD", "?"},              // a Chinese character
        {"\xF0\x9F\x98\x80x", "?x"},        // an emoji
        {"\xE2\x82\xAC", "?"},              // €
        {"\xC3", "?"},                      // cut off
        {"a\xE2\x95", "a?"},                // cut off after a letter
        {"\xC3(", "?("},                    // a bad continuation byte
        {"\xFF\xFE", "??"},                 // no UTF-8 at all
        {"\x80z", "?z"},                    // a lone continuation byte
    };
    for (const Case& c : cases) EXPECT_EQ(utf8_to_cp437(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(Codepage, EveryByteSurvivesTheRoundTrip) {
    for (int b = 1; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(utf8_to_cp437(cp437_to_utf8(one)), one) << b;
        // Below 32 the single-character call gives glyphs, U+263A for 1, while the string calls
        // keep controls such as tab.
        if (b >= 32) {
            EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<std::uint8_t>(b))), b) << b;
        }
    }
}

TEST(Codepage, ControlBytesStayForTheTerminal) {
    EXPECT_EQ(cp437_to_utf8("a\r\n\a\b\t"), "a\r\n\a\b\t");
    EXPECT_EQ(cp437_to_utf8("\xCD\x84"), "\xE2\x95\x90\xC3\xA4");
    std::string s;
    // Above U+FFFF four bytes are needed: 0x1F600 splits into 0, 1F, 18 and 0.
    platform::append_utf8(s, U'\U0001F600');
    EXPECT_EQ(s, "\xF0\x9F\x98\x80");
}

}  // namespace
