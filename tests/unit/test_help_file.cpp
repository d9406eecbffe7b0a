// The shipped help file system/Q/EDQ.HLP: every topic reference leads to a
// topic, and the demac topics tell of every prefix command and every
// control word.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "modules/sdk/demac_text.h"

namespace {

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

struct HelpFile {
    std::set<std::string> names;              // names and aliases, upper case
    std::map<std::string, std::string> text;  // by first name
};

HelpFile read_help() {
    std::ifstream in(DALMO_SOURCE_DIR "/system/Q/EDQ.HLP", std::ios::binary);
    HelpFile h;
    std::string line, topic;
    while (std::getline(in, line)) {
        if (line.rfind("@TOPIC ", 0) == 0) {
            std::size_t at = 7;
            topic.clear();
            while (at < line.size()) {
                const std::size_t end = std::min(line.find(' ', at), line.size());
                const std::string name = upper(line.substr(at, end - at));
                if (!name.empty()) {
                    if (topic.empty()) topic = name;
                    h.names.insert(name);
                }
                at = end + 1;
            }
        } else if (!topic.empty()) {
            h.text[topic] += line + "\n";
        }
    }
    return h;
}

TEST(HelpFile, EveryReferenceLeadsToATopic) {
    const HelpFile h = read_help();
    ASSERT_GT(h.text.size(), 50u);
    for (const auto& [topic, text] : h.text) {
        for (std::size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at + 1)) {
            const std::size_t end = text.find('}', at);
            ASSERT_NE(end, std::string::npos) << topic << ": a '{' without '}'";
            const std::string name = upper(text.substr(at + 1, end - at - 1));
            EXPECT_TRUE(h.names.count(name)) << topic << " refers to {" << name << "}, which is no topic";
        }
    }
}

// The help viewer shows 76 columns of text and wraps a longer line at a
// blank, which breaks a sentence over a short row. A reference shows
// without its braces; a UTF-8 character is one column.
TEST(HelpFile, EveryLineFitsTheViewer) {
    std::ifstream in(DALMO_SOURCE_DIR "/system/Q/EDQ.HLP", std::ios::binary);
    std::string line;
    bool in_topics = false;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.rfind("@TOPIC ", 0) == 0) {
            in_topics = true;
            continue;
        }
        if (!in_topics) continue;
        std::size_t columns = 0;
        for (const char c : line) {
            const auto b = static_cast<unsigned char>(c);
            if ((b & 0xC0) != 0x80 && c != '{' && c != '}' && c != '\r') ++columns;
        }
        EXPECT_LE(columns, 76u) << "line " << number << ": " << line;
    }
}

// Every prefix command F2 x has a line in one of the F2 topics.
TEST(HelpFile, TheF2TopicsTellOfEveryPrefixCommand) {
    const HelpFile h = read_help();
    const std::string f2 = h.text.at("F2") + h.text.at("F2-TUTSTACK") + h.text.at("F2-DEMAC") + h.text.at("F2-L");
    std::vector<std::string> seconds = {"F2", "Alt-F7", "Enter", "Alt-F9", "Ins", "Down", "Del",
                                        "Esc", "F1", "Alt-F4", "End", "\xc3\xa4"};  // ä in UTF-8
    for (char c : std::string("!;MmTty#=@0iRrLXwxl%odgh^~/&PpCcWBEeDAaIbSsJjQquv_"))
        seconds.emplace_back(1, c);
    for (char c : std::string("12345678OoRrD")) seconds.push_back(std::string("L ") + c);
    for (const std::string& k : seconds) EXPECT_NE(f2.find("F2 " + k), std::string::npos) << "no help on F2 " << k;
}

// Every control word the player knows (its name in the text form of
// tutconv, its letter as stored) has a line in CONTROL-WORDS.
TEST(HelpFile, ControlWordsTellOfEveryLetter) {
    const HelpFile h = read_help();
    const std::string& cw = h.text.at("CONTROL-WORDS");
    int letters = 0;
    for (int c = 0; c < 256; ++c) {
        const std::string text = demac_text::to_text(std::string("\x01T") + static_cast<char>(c) + std::string(12, '@'));
        if (text.rfind("{T ", 0) != 0) continue;
        ++letters;
        const std::string name = text.substr(3, text.find_first_of(" }", 3) - 3);
        const std::string stored = c >= 254 ? std::to_string(c) : std::string(1, static_cast<char>(c));
        const std::size_t at = cw.find("\n  " + stored);
        ASSERT_NE(at, std::string::npos) << "no line for the control word " << stored << " (" << name << ")";
        const std::string line = cw.substr(at + 1, cw.find('\n', at + 1) - at - 1);
        EXPECT_NE(line.find(" " + name + " "), std::string::npos) << name << " is not on its line: " << line;
    }
    EXPECT_EQ(letters, 33);
}

}  // namespace
