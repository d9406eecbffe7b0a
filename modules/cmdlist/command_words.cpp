/*
 * Builds the list of words a user can write as a command, each with one line of help, and narrows
 * it to what has been typed so far. The raw help file text is parsed once into topics, and
 * command_words then asks those topics for a line on each word it gathers from the command table,
 * the system directory and the demac search. A word without a topic gets a fallback text that says
 * what runs it. narrow works on the finished list and returns indexes, so they hold only as long
 * as that list is unchanged.
 */
#include "modules/cmdlist/command_words.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "modules/sdk/activated_line.h"
#include "modules/sdk/commands.h"
#include "modules/sdk/data_path.h"
#include "modules/sdk/demac_files.h"
#include "platform/codepage.h"
#include "platform/dosfs.h"

namespace cmdlist {

namespace {

using module_line::upper;

// Reading stops once the text has reached this size, so a longer help file is cut there without an
// error.
constexpr std::size_t kMaxHelpFile = 4u << 20;

// Activation starts the program !W for the command word W: no entry of the
// command table takes the word, and it is a word as it stands (no blank,
// comma, '=', path or leading '-').
bool reaches_own_program(const std::string& w) {
    if (w.empty() || dalmo_sdk::find_command(w)) return false;
    return w.find_first_of(" ,?=:\\/>") == std::string::npos && w[0] != '-';
}

bool program_exists(const std::string& path) {
    const platform::DosFs& fs = platform::DosFs::instance();
    return (fs.exists(path + ".EXE") && !fs.is_directory(path + ".EXE")) || (fs.exists(path) && !fs.is_directory(path));
}

// The length is bounded at 64 bytes, so a slot without a zero byte is not read beyond that. A null
// slot gives an empty string.
std::string esysd(const dalmo_sdk::Module& m) {
    const char* t = m.text(dalmo::SLOT_ESYSD);
    return t ? std::string(t, strnlen(t, 64)) : std::string();
}

// The text of the demac's first Remark (F2 T M text@), if it begins with
// one among its first bytes.
std::string remark_of(const std::string& dos) {
    std::FILE* f = platform::DosFs::instance().open(dos, "rb");
    if (!f) return {};
    char buf[512];
    const std::size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    const std::string b(buf, n);
    // Both the mark and the closing '@' must lie in the 512 bytes read. A longer remark counts as
    // none, and the caller falls back to the help file.
    const std::size_t at = b.find("\x01TM");
    if (at == std::string::npos) return {};
    const std::size_t end = b.find('@', at + 3);
    return end == std::string::npos ? std::string() : b.substr(at + 3, end - at - 3);
}

std::string trimmed(std::string s) {
    const std::size_t a = s.find_first_not_of(' ');
    // A line of blanks only must leave here, as there is no position a to cut from. The erase
    // below takes only the tail, so a stays valid.
    if (a == std::string::npos) return {};
    s.erase(s.find_last_not_of(' ') + 1);
    return s.substr(a);
}

}  // namespace

HelpLines::HelpLines(const std::string& text) {
    std::size_t pos = 0;
    bool want_first = false;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The name must be followed by a blank or the end of the line, so "@TOPICS" is ordinary
        // text.
        if (line.rfind("@TOPIC", 0) == 0 && (line.size() == 6 || line[6] == ' ')) {
            Topic t;
            std::size_t i = 6;
            while (i < line.size()) {
                while (i < line.size() && line[i] == ' ') ++i;
                std::size_t j = line.find(' ', i);
                if (j == std::string::npos) j = line.size();
                // Names are converted before they are put in upper case, since lookups compare
                // them with keys in code page 437.
                if (j > i) t.names.push_back(upper(platform::utf8_to_cp437(line.substr(i, j - i))));
                i = j;
            }
            // Each stored topic has at least one name, which lets the lookups use names[0] and
            // names.begin() + 1 unchecked.
            if (t.names.empty()) continue;
            topics_.push_back(t);
            want_first = true;
        } else if (want_first && !trimmed(line).empty()) {
            topics_.back().first = trimmed(platform::utf8_to_cp437(line));
            want_first = false;
        }
    }
}

std::string HelpLines::of(const std::string& name) const {
    const std::string key = upper(name);
    const Topic* found = nullptr;
    for (const Topic& t : topics_)
        if (t.names[0] == key) {
            found = &t;
            break;
        }
    // Aliases are tried only after all own names have failed, so an alias in an early topic cannot
    // hide a later topic of that very name.
    for (const Topic& t : topics_) {
        if (found) break;
        if (t.names[0] != "UNAVAILABLE" && std::find(t.names.begin(), t.names.end(), key) != t.names.end()) found = &t;
    }
    if (!found) return {};
    std::string line = found->first;
    const std::size_t dash = line.find(" - ");
    // "SAVE - writes the field" has its dash at 4 and becomes "writes the field". A dash beyond
    // column 24 is taken as part of the sentence and stays.
    if (dash != std::string::npos && dash <= 24) line = line.substr(dash + 3);
    return line;
}

bool HelpLines::unavailable(const std::string& name) const {
    const std::string key = upper(name);
    for (const Topic& t : topics_)
        if (t.names[0] == "UNAVAILABLE" && std::find(t.names.begin() + 1, t.names.end(), key) != t.names.end())
            return true;
    return false;
}

std::string read_help_file(const dalmo_sdk::Module& m) {
    // The help path in force (QPATH may have changed it), else the parameter.
    const char* in_force = std::getenv("DALMO_QPATH");
    std::string path = in_force && *in_force ? in_force : dalmo_sdk::parameter(m, "qpath");
    if (path.empty()) path = esysd(m) + "Q\\EDQ";
    path = data_path::help_file(path);
    std::FILE* f = platform::DosFs::instance().open(path, "rb");
    if (!f) return {};
    std::string text;
    char buf[8192];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() < kMaxHelpFile) text.append(buf, n);
    std::fclose(f);
    return text;
}

std::vector<Word> command_words(const dalmo_sdk::Module& m, const HelpLines& help) {
    std::vector<Word> words;
    // The first entry of a word wins, so the table's words, added first, keep their help when a
    // program file gives the same word.
    const auto add = [&](const std::string& w, const std::string& topic, const std::string& fallback) {
        for (const Word& x : words)
            if (x.word == w) return;
        const std::string h = help.of(topic);
        words.push_back({w, h.empty() ? fallback : h});
    };
    const std::string sys = esysd(m);
    for (const dalmo_sdk::Command& c : dalmo_sdk::kCommands) {
        if (!c.listed) continue;
        if (dalmo_sdk::is_builtin(c.runs)) add(c.word, c.topic, "a command of the editor");
        else if (program_exists(sys + c.prefix + c.program))
            // SET, OUTPUT and CHECK reach CLEAR, which answers them with
            // "Operation not available!": the list says so before Esc does.
            add(c.word, c.topic,
                help.unavailable(c.topic) ? "not available here (the module " + std::string(c.program) + ")"
                                          : "the module " + std::string(c.program));
    }
    for (const std::string& file : platform::DosFs::instance().list(sys, "!*")) {
        // "!SORT.EXE" becomes "SORT". With a plain "!SORT" beside it the word is still listed
        // once, because add drops the second.
        std::string w = upper(file.substr(1));
        if (w.size() > 4 && w.compare(w.size() - 4, 4, ".EXE") == 0) w.resize(w.size() - 4);
        if (reaches_own_program(w)) add(w, w, "the module " + file);
    }
    // Sorting comes before the demacs are appended, so they stay behind the commands in the order
    // the search gave them.
    std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) { return a.word < b.word; });
    for (const dalmo_sdk::DemacFile& d : dalmo_sdk::demac_files(m)) {
        const std::string name = upper(d.name);
        std::string h = remark_of(d.path);
        if (h.empty()) h = help.of(name);
        if (h.empty()) h = "demac, " + std::to_string(d.size) + " bytes, " + d.place;
        words.push_back({"/" + name, h});
    }
    return words;
}

// With "TUT" typed, "/TUTORIAL" is in the first group; with "UT" it moves to the second. An empty
// text is a prefix of everything, so all the words come back in their order.
std::vector<std::size_t> narrow(const std::vector<Word>& words, const std::string& typed) {
    const std::string t = upper(typed);
    std::vector<std::size_t> first, then;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i].word;
        if (w.rfind(t, 0) == 0 || (w[0] == '/' && w.compare(1, t.size(), t) == 0 && w.size() > t.size()))
            first.push_back(i);
        else if (w.find(t) != std::string::npos)
            then.push_back(i);
    }
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

}  // namespace cmdlist
