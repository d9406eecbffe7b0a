// The text form of demac files and demac libraries (modules/sdk/demac_text.h,
// the tool tutconv).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "support/temp_dir.h"
#include "modules/sdk/demac_format.h"
#include "modules/sdk/demac_text.h"

namespace {

// Reads demac text into bytes for tests whose text must be valid. The check is an EXPECT because a
// fatal gtest assertion returns without a value, which does not compile in a function that returns
// a string. After a failure the caller therefore goes on with whatever b holds.
std::string bytes_of(const std::string& text) {
    std::string b;
    demac_text::Error e;
    EXPECT_TRUE(demac_text::from_text(text, b, e)) << text << " -> line " << e.line << ": " << e.message;
    return b;
}

// Goes from bytes to text and back, and compares only the bytes. The text has several spellings
// for one byte ({enter}, {Return}), so the other direction need not give the same text. A fatal
// assertion here leaves only this helper; the caller's loop carries on with its next input.
void expect_round_trip(const std::string& b) {
    const std::string text = demac_text::to_text(b);
    std::string back;
    demac_text::Error e;
    ASSERT_TRUE(demac_text::from_text(text, back, e)) << "line " << e.line << ": " << e.message << "\n" << text;
    ASSERT_EQ(back, b) << text;
}

TEST(DemacText, EveryByteValueSurvives) {
    std::string all;
    for (int c = 0; c < 256; ++c) {
        // A string of length one rather than a C string, so that byte 0 is tested as content and
        // does not end the input.
        expect_round_trip(std::string(1, static_cast<char>(c)));
        all += static_cast<char>(c);
    }
    expect_round_trip(all);
    // The reverse order gives the bytes other neighbours, in case the way one is written depends
    // on what follows it.
    std::string backwards(all.rbegin(), all.rend());
    expect_round_trip(backwards);
}

TEST(DemacText, RandomFilesSurvive) {
    // A fixed seed, and plain remainders instead of a standard distribution: the sequence of
    // mt19937 is laid down by the standard, so a failing round comes back the same on another
    // machine.
    std::mt19937 rng(9);
    // Bytes that make control words and their words likely, and all others.
    const std::string likely = std::string("\x01T@LXMEIJVCWDstaBbPpqgcwkKZ!=><NA") + "\xfe\xff ";
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 199, so the empty file can come up as well.
        std::string b(rng() % 200, '\0');
        // Two bytes in three come from the likely set, the rest from all 256 values. Purely random
        // bytes would seldom form 01, T, a letter and the closing @ of a word.
        for (char& c : b)
            c = rng() % 3 ? likely[rng() % likely.size()] : static_cast<char>(rng() % 256);
        expect_round_trip(b);
    }
}

// Laid out for an edit line: every line within the width, none empty or
// ending with a blank (an edit line loses its trailing blanks), and the
// lines read back give the same bytes, at the narrowest width too.
TEST(DemacText, LinesOfAWidthReadBackTheSame) {
    std::mt19937 rng(11);
    // Compared with the set of the test above, this adds the carriage return and a second blank.
    // Both press on the layout: blanks that fall at the end of a line are what an edit line would
    // lose.
    const std::string likely = std::string("\x01T@LXMEIJVCWDstaBbPpqgcwkKZ!=><NA\r") + "\xfe\xff  ";
    std::vector<std::string> files;
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    files.push_back(all);
    // A word that cannot fit on one line: byte 01 takes four characters, as {F2} or {#1}, so 99 of
    // them need 396, beyond the widest width tried (252). The 60 blanks after it are a run longer
    // than a line of 23, so it has to be broken without leaving a blank at a line's end.
    files.push_back(std::string("\x01TP1@2@") + std::string(99, '\x01') + "@" + std::string(60, ' ') + "\r");
    for (int round = 0; round < 600; ++round) {
        std::string b(rng() % 300, '\0');
        for (char& c : b) c = rng() % 3 ? likely[rng() % likely.size()] : static_cast<char>(rng() % 256);
        files.push_back(b);
    }
    std::vector<std::string> lines;
    // One below the minimum is refused through the return value; the minimum itself is the first
    // width of the loop and has to work.
    EXPECT_FALSE(demac_text::to_lines("abc", demac_text::kMinLineWidth - 1, lines));
    for (const std::size_t width : {demac_text::kMinLineWidth, std::size_t{23}, std::size_t{80}, std::size_t{252}}) {
        for (const std::string& b : files) {
            // The same vector serves all calls and is not cleared here, so to_lines has to replace
            // its contents. Lines left over from the file before would turn up in joined and break
            // the comparison of the bytes.
            ASSERT_TRUE(demac_text::to_lines(b, width, lines));
            std::string joined;
            for (const std::string& l : lines) {
                // Has to come before the next check, since back() on an empty string is undefined.
                ASSERT_FALSE(l.empty());
                ASSERT_NE(l.back(), ' ') << l;
                // The width counts characters as code page 437 holds them, one byte each. The line
                // itself is UTF-8, where ä takes two bytes, so l.size() would count too much.
                ASSERT_LE(platform::utf8_to_cp437(l).size(), width) << l;
                // The added line break is layout to from_text and yields no byte, so joining the
                // lines this way adds nothing to the file.
                joined += l + "\n";
            }
            std::string back;
            demac_text::Error e;
            ASSERT_TRUE(demac_text::from_text(joined, back, e)) << e.line << ":" << e.column << ": " << e.message << "\n" << joined;
            ASSERT_EQ(back, b) << joined;
        }
    }
    // Where it fits, a control word stands on a line of its own, as in the
    // text of tutconv.
    ASSERT_TRUE(demac_text::to_lines("ab\x01TW10@cd", 40, lines));
    // The control word takes 19 characters and fits within 40, so it is not split, and the plain
    // text on both sides gets lines of its own.
    EXPECT_EQ(lines, (std::vector<std::string>{"ab", "{T Wait count=\"10\"}", "cd"}));
    ASSERT_TRUE(demac_text::to_lines("\x01TXa long label name@", 20, lines));
    // The value is split into quoted pieces, which from_text joins again. The middle line is
    // exactly 20 characters: name= is 5, the quotes 2, the piece 13. Its last blank stands before
    // the closing quote, so the line does not end with a blank.
    EXPECT_EQ(lines, (std::vector<std::string>{"{T Label", "name=\"a long label \"", "\"name\"}"}));
}

// The bytes are a std::string because some results contain byte 0; the text has none, so a C
// string will do.
struct Case {
    const char* text;
    std::string bytes;
};

// Only the way from text to bytes is checked, as many of these spellings are not the ones to_text
// writes.
TEST(DemacText, TextAndBytes) {
    // In a Case the empty word ends the list of cases, and there is one target more than there are
    // cases: two cases and three targets give J1@A@B@@GA@GB@@, no case and one target give J1@@G@.
    // A quote inside a value is doubled, and {{ stands for a single brace. The entry with {#0}
    // passes its length, 5, because a literal would otherwise end at its first zero.
    const Case cases[] = {
        {"SAVE X{Esc}", "SAVE X\x80"},
        {"{F2}{Enter}{Alt-F3}{Shift-Tab}{F1}", std::string("\x01\x0d\xb1\xdc\x90")},
        {"{enter}{ENTER}{Return}", "\r\r\r"},                 // without regard to case
        {"a\nb\r\nc", "abc"},                                    // line breaks are layout
        {"{{F2}", "{F2}"},
        {"}", "}"},
        {"{#0}{User}{#255}{Quiet}{Skip}", std::string("\0\0\xff\xf2\xfc", 5)},
        {"ä{#132}Ö", "\x84\x84\x99"},
        {"{-- a remark}x", "x"},
        {"{T Jump target=\"Gstart\"}", "\x01TLGstart@"},
        {"{T Label name=\"a b\"}", "\x01TXa b@"},
        {"{T End}", "\x01T\xff"},
        {"{T Repeat}", "\x01T\xfe"},
        {"{T Evaluate}", "\x01TK"},
        {"{T If type=\"N\" a=\"1\" b=\"C9\" less=\"G1\" equal=\"G2\" greater=\"G3\"}", "\x01TIN1@C9@G1@G2@G3@"},
        {"{T Case value=\"1\" case=\"A\" case=\"B\" target=\"GA\" target=\"GB\" target=\"\"}", "\x01TJ1@A@B@@GA@GB@@"},
        {"{T Case value=\"1\" target=\"G\"}", "\x01TJ1@@G@"},
        {"{T Keys time=\"50\" keys=\"yn\" target=\"GY\" target=\"GN\"}", "\x01TV50@yn@GY@GN@"},
        {"{T Goto p1=\"1\" p2=\"2\" p3=\"C!\" p4=\"4\" p5=\"5\"}", "\x01Tg1@2@C!@4@5@"},
        {"{T Goto p1=\"1\" p2=\"2\" p3=\"3\"}", "\x01Tg1@2@3@"},
        {"{T Arith n=\"2\" a=\"1\" op=\"+\" b=\"C0.5\"}", "\x01T=2@1@+@C0.5@"},
        {"{T Notice text=\"say \"\"hi\"\" {{x} {#1}\"}", "\x01Tpsay \"hi\" {x} \x01@"},
        {"{T   wait   count=\"10\" }", "\x01TW10@"},
        // Over several lines, a value in pieces.
        {"{T Keys time=\"50\"\n  keys=\"yn\"\r\n target=\"GY\"\n target=\"G\"\n\"N\"\n}", "\x01TV50@yn@GY@GN@"},
        {"{T Notice text=\"a \" \"\"\"b\"}", "\x01Tpa \"b@"},
    };
    for (const Case& c : cases) EXPECT_EQ(bytes_of(c.text), c.bytes) << c.text;
}

TEST(DemacText, WritesKeysByLabelAndControlWordsSpelledOut) {
    const std::string b = std::string("LOAD X\x80\x01TW10@\x01TX") + "top@ab \x0d" + "\x01T\xff";
    // Line breaks are put around control words and after {Enter}. They are layout only, so the
    // text can be read back without gaining bytes. The blank after ab stays plain because {Enter}
    // follows it on the same line.
    EXPECT_EQ(demac_text::to_text(b),
              "LOAD X{Esc}\n{T Wait count=\"10\"}\n{T Label name=\"top\"}\nab {Enter}\n{T End}\n");
    // A control word that the file does not complete stays bytes; a blank
    // before a line break is written so that it shows.
    EXPECT_EQ(demac_text::to_text(std::string("a \x01TWabc")), "a {F2}TWabc\n");
    EXPECT_EQ(demac_text::to_text(std::string("a \x0d")), "a {Enter}\n");
    // Here the control word starts a new line, which would leave the blank last on its own, so it
    // is written {#32}. In the line above, the visible {Enter} protects it.
    EXPECT_EQ(demac_text::to_text(std::string("a \x01TK")), "a{#32}\n{T Evaluate}\n");
    // GOTO takes five words when its third is the constant "!": the player
    // reads that word as a parameter, so a plain ! names tutstack entry 1.
    EXPECT_EQ(demac_text::to_text("\x01Tg1@2@C!@4@5@"),
              "{T Goto p1=\"1\" p2=\"2\" p3=\"C!\" p4=\"4\" p5=\"5\"}\n");
    // The counterpart: with a plain ! the word is complete after three parameters. The reader
    // holds to the same rule and refuses p4 and p5 after "!".
    EXPECT_EQ(demac_text::to_text("\x01Tg1@2@!@"), "{T Goto p1=\"1\" p2=\"2\" p3=\"!\"}\n");
}

// Line and column count from 1, and the message is compared in full, so a change of wording in
// demac_text has to be made here too.
struct Bad {
    const char* text;
    int line, column;
    const char* message;
};

// The column depends on the fault. A wrong set of parameters or a forbidden value is reported at
// the opening brace, a malformed parameter or an unclosed quote where it begins: in {T Wait
// count=10} that is column 9, the c of count. A key label has to close on its own line, while a
// control word may run over several, which is why the two unclosed forms have different messages.
TEST(DemacText, BadSourcesSayWhatAndWhere) {
    const Bad cases[] = {
        {"ab\n{Foo}", 2, 1, "unknown key label {Foo}"},
        {"\xc3\xa4{Foo}", 1, 2, "unknown key label {Foo}"},  // columns count characters
        {"a\n\n{Enter", 3, 1, "'{' without '}' on its line"},
        {"{Enter\n}", 1, 1, "'{' without '}' on its line"},
        {"x{#256}", 1, 2, "{#256}: a byte is {#n} with n from 0 to 255"},
        {"{#}", 1, 1, "{#}: a byte is {#n} with n from 0 to 255"},
        {"a\tb", 1, 2, "a control character (9) in the text: write {#9} or its label"},
        {"\n{T Fly}", 2, 1, "unknown control word {T Fly}"},
        {"{T Wait}", 1, 1, "{T Wait}: wants count=\"...\""},
        {"{T Wait count=10}", 1, 9, "{T Wait}: parameters are written name=\"value\""},
        {"{T Wait count=\"1}", 1, 15, "a value without its closing '\"'"},
        {"{T Wait count=\"1\" more=\"2\"}", 1, 1, "{T Wait}: wants count=\"...\""},
        {"{T Wait count=\"a@b\"}", 1, 1, "{T Wait}: a value cannot hold '@', which ends a word"},
        {"{T Keys time=\"1\" keys=\"ab\" target=\"G\"}", 1, 1,
         "{T Keys}: wants time=\"...\" keys=\"...\" target=\"...\" target=\"...\""},
        {"{T If type=\"NN\" a=\"\" b=\"\" less=\"\" equal=\"\" greater=\"\"}", 1, 1,
         "{T If}: the type is one character (N or A)"},
        {"{T Case value=\"1\" case=\"\" target=\"\"}", 1, 1,
         "{T Case}: a case cannot be empty (the empty word ends the cases)"},
        {"{T Goto p1=\"1\" p2=\"2\" p3=\"!\" p4=\"4\" p5=\"5\"}", 1, 1,
         "{T Goto}: wants p1=\"...\" p2=\"...\" p3=\"...\""},
        // A control word over several lines that is never closed: named
        // where it begins.
        {"x\nab{T Wait count=\"1\"\nSAVE X{Esc}", 2, 3, "{T Wait} without '}'"},
        {"{T Wait count=\"1\"\n", 1, 1, "{T Wait} without '}'"},
        {"{T Wait\n count=\"1\" \"2{#300}\"}", 2, 14, "{#300}: a byte is {#n} with n from 0 to 255"},
        {"\xe2\x82\xac", 1, 1, "a character that code page 437 does not have"},
        {"\xff", 1, 1, "the text is not UTF-8"},
    };
    for (const Bad& c : cases) {
        // Declared anew for each case, so no position or message of an earlier failure can satisfy
        // the checks below.
        std::string b;
        demac_text::Error e;
        EXPECT_FALSE(demac_text::from_text(c.text, b, e)) << c.text;
        EXPECT_EQ(e.line, c.line) << c.text;
        EXPECT_EQ(e.column, c.column) << c.text;
        EXPECT_EQ(e.message, c.message) << c.text;
    }
}

TEST(DemacText, LibraryIndexAsThePlayerReadsIt) {
    // Chosen for the edges: a member with control bytes, a name in mixed case, and an empty
    // member, which shares its offset with the one after it.
    const std::vector<demac_text::Member> members = {
        {"intro", "Hello\x01T\xff"}, {"Part-2", std::string(1000, 'x')}, {"c", ""}, {"d", "abc"}};
    std::string lib, error;
    ASSERT_TRUE(demac_text::build_library(members, lib, error)) << error;
    const demac_format::LibraryIndex index = demac_format::read_index(lib);
    ASSERT_TRUE(index.holds()) << index.fault;
    // Fatal, because the loop indexes entries by the positions of members.
    ASSERT_EQ(index.entries.size(), members.size());
    for (std::size_t k = 0; k < members.size(); ++k) {
        EXPECT_EQ(index.entries[k].name, members[k].name);
        // Compares addresses: find has to return the entry inside this index, not merely one with
        // an equal name.
        EXPECT_EQ(index.find(members[k].name), &index.entries[k]);
        EXPECT_EQ(lib.substr(static_cast<std::size_t>(index.entries[k].offset), members[k].bytes.size()), members[k].bytes);
    }
    // Names are found without regard to case, but only as a whole: Part does not find Part-2.
    EXPECT_EQ(index.find("PART-2"), &index.entries[1]);
    EXPECT_EQ(index.find("Part"), nullptr);
    // The index is 47 bytes long, digits of the offsets included, so intro starts at 47. Its 8
    // bytes put Part-2 at 55, and 1000 more put c at 1055. As c is empty, d starts at 1055 too.
    EXPECT_EQ(lib.substr(0, 47), "LIBRARY@4@#intro 47@#Part-2 55@#c 1055@#d 1055@");
    EXPECT_EQ(index.end, 47);
    // A blank separates name and offset in an index entry, so a name cannot contain one.
    EXPECT_FALSE(demac_text::build_library({{"a b", ""}}, lib, error));
    // These two differ only in case, and a lookup that ignores case could not tell them apart. The
    // error names the second, as it was spelled.
    EXPECT_FALSE(demac_text::build_library({{"a", ""}, {"A", ""}}, lib, error));
    EXPECT_EQ(error, "member A twice");
    EXPECT_FALSE(demac_text::build_library({{"", ""}}, lib, error));
}

// The members follow the index: an offset lies from the first byte after the
// index (16 in "L@2@#a 16@#b 20@") to the end of the file.
TEST(DemacText, LyingIndexesAreNamed) {
    // In the first three entries the index ends at 16 and the file at 20. Offset 20 is still
    // allowed, as an empty member at the very end; 21 lies past the file and 15 is the last byte
    // of the index itself. The first word may be any text of up to 99 bytes, so the limit is tried
    // with 99 and with 100.
    const struct {
        std::string lib;
        const char* error;  // empty: the index holds
    } cases[] = {
        {"L@2@#a 16@#b 20@abcd", ""},
        {"L@2@#a 15@#b 20@abcd", "index entry \"#a 15\": the offset is not within the members"},
        {"L@2@#a 16@#b 21@abcd", "index entry \"#b 21\": the offset is not within the members"},
        {"L@1@# 8@x", ""},            // an empty name: the member of "L-"
        {"L@1@ a 9@x", ""},           // any mark, a blank too
        {"L@1@#a 0@x", "index entry \"#a 0\": the offset is not within the members"},
        {"LIBRARY@2@#a 16@", "the file ends inside the index"},
        {"LIBRARY@-1@", "the member count \"-1\" is no number"},
        {"LIBRARY@1x@#a 13@", "the member count \"1x\" is no number"},
        {"LIBRARY@99999999999@#a 1@", "the member count \"99999999999\" is no number"},
        {"LIBRARY@1@#a 900@xyz", "index entry \"#a 900\": the offset is not within the members"},
        {"LIBRARY@1@#a -5@xyz", "index entry \"#a -5\": the offset is not within the members"},
        {"LIBRARY@1@#a@xyz", "index entry \"#a\" is not a mark, a name, a blank and an offset"},
        {"LIBRARY@1@#a @xyz", "index entry \"#a \" is not a mark, a name, a blank and an offset"},
        {"LIBRARY@1@#a 13x@xyz", "index entry \"#a 13x\" is not a mark, a name, a blank and an offset"},
        {"LIBRARY", "the file ends inside the first word"},
        {std::string(100, 'w') + "@1@", "the first word is longer than 99 bytes"},
        {std::string(99, 'w') + "@0@", ""},
    };
    for (const auto& c : cases) {
        const demac_format::LibraryIndex index = demac_format::read_index(c.lib);
        // The fault text is empty exactly when the index is expected to hold, so one comparison
        // covers good and bad libraries.
        EXPECT_EQ(index.fault, c.error) << c.lib;
        // A lying index finds no member at all, not even one listed before
        // the lie.
        if (!index.holds()) {
            // With "#b 21", for instance, the entry "#a 16" is correct in itself and still must
            // not be found.
            EXPECT_EQ(index.find("a"), nullptr) << c.lib;
        }
    }
    // Past 32767: offsets are not the system's 16-bit numbers.
    std::string big = "L@1@#big 40000@";
    // The filler is measured from the length of the index, so that BIG starts at byte 40000, the
    // offset the index states.
    big += std::string(40000 - big.size(), 'x') + "BIG";
    const demac_format::LibraryIndex index = demac_format::read_index(big);
    ASSERT_NE(index.find("big"), nullptr) << index.fault;
    EXPECT_EQ(big.substr(static_cast<std::size_t>(index.find("big")->offset)), "BIG");
}

// The build made the shipped error demac from its source: it ends cleanly
// and says what happened.
TEST(DemacText, TheShippedErrorDemacIsBuiltFromItsSource) {
    // Binary mode, since a demac holds carriage returns and other control bytes that must arrive
    // unchanged.
    std::ifstream in(DALMO_SYSTEM_DIR "/TUT/DALMOERR.TUT", std::ios::binary);
    ASSERT_TRUE(in) << "TUT/DALMOERR.TUT is not in the system directory";
    // The extra parentheses around the first iterator keep this from being read as the declaration
    // of a function.
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ifstream src(DALMO_SOURCE_DIR "/system/TUT/DALMOERR.txt", std::ios::binary);
    EXPECT_EQ(b, bytes_of(std::string((std::istreambuf_iterator<char>(src)), std::istreambuf_iterator<char>())));
    // Guards the subtraction below, which would wrap around for a shorter file. The three bytes
    // looked for are those of {T End}.
    ASSERT_GE(b.size(), 3u);
    EXPECT_EQ(b.substr(b.size() - 3), "\x01T\xff");
    const std::string text = demac_text::to_text(b);
    EXPECT_NE(text.find("{T Notice text=\"The demac was stopped: a module reported an error. Press any key!\"}"),
              std::string::npos) << text;
    // to_text writes a byte 01 that starts no complete control word as {F2}, so finding that label
    // would mean a broken word or a stray byte.
    EXPECT_EQ(text.find("{F2}"), std::string::npos) << text;  // every control word complete
}

// The program itself: files in, files out, errors with file and line.
TEST(DemacText, TheToolConvertsFilesAndBuildsLibraries) {
    dmtest::TempDir dir;
    const std::string d = dir.path() + "/", tool = DALMO_SYSTEM_DIR "/tutconv";
    // The stream is a temporary and closes at the end of the statement, so the contents are on
    // disk before the tool is started.
    const auto write = [&](const std::string& name, const std::string& s) { std::ofstream(d + name, std::ios::binary) << s; };
    const auto read = [&](const std::string& name) {
        std::ifstream in(d + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // The order of the redirections matters: errors go to where the output went so far, and only
    // then is the output dropped. The tool's complaints thus show up in the test's own output.
    const auto run = [](const std::string& cmd) { return std::system((cmd + " 2>&1 >/dev/null").c_str()); };
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    write("ALL.TUT", all);
    ASSERT_EQ(run(tool + " text " + d + "ALL.TUT " + d + "all.txt"), 0);
    ASSERT_EQ(run(tool + " tut " + d + "all.txt " + d + "BACK.TUT"), 0);
    EXPECT_EQ(read("BACK.TUT"), all);
    write("one.txt", "ONE{Enter}");
    // A member is named after its file without the extension, unless a name and = stand before the
    // path.
    ASSERT_EQ(run(tool + " lib " + d + "LIB.TUT " + d + "one.txt second=" + d + "ALL.TUT"), 0);
    const demac_format::LibraryIndex lib = demac_format::read_index(read("LIB.TUT"));
    ASSERT_TRUE(lib.holds()) << lib.fault;
    const auto& index = lib.entries;
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[0].name, "one");
    // Four bytes, because {Enter} has become the single byte 0d: the text source was converted on
    // its way into the library.
    EXPECT_EQ(read("LIB.TUT").substr(static_cast<std::size_t>(index[0].offset), 4), "ONE\r");
    EXPECT_EQ(index[1].name, "second");
    // The fault is on the third line, behind a valid label, so the line number has to come from
    // the real position.
    write("bad.txt", "fine\nalso fine\n{F2}{Nokey}\n");
    const std::string out = d + "err.out";
    // Calls system directly instead of run, because the errors have to land in a file to be
    // compared.
    EXPECT_NE(std::system((tool + " tut " + d + "bad.txt " + d + "BAD.TUT 2>" + out).c_str()), 0);
    // The whole of the error output is compared, so the tool may print this one line and nothing
    // else there.
    EXPECT_EQ(read("err.out"), "tutconv: " + d + "bad.txt:3: unknown key label {Nokey}\n");
}

}  // namespace
