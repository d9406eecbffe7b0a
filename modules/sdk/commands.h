// The command table: every word that activation knows, what takes it and
// what it runs. Activation (editor/activate) reads it to run a line, the
// command list of F3 (modules/cmdlist) to list the words; nothing else
// names a command word's program.
#pragma once
#include <cstdint>
#include <string_view>

namespace dalmo_sdk {

// How an entry takes the command word (the first word, upper case, without
// a leading '-').
enum class Match : std::uint8_t {
    word,         // it is the entry's word
    begins,       // it begins with the word: TUT3, TABLE, MASKS, >dir, /NAME
    short_word,   // it begins with the word and has fewer than 3 characters: T, T2, TX
    column,       // the word alone or followed by one of "+-*/%", and no '=' in it: C, L+
    contains,     // the word stands anywhere in it: SAVE?
    equals_sign,  // not the word but the line: an '=' just left of the cursor
};

// What an entry runs: a program below the system directory, or a command
// of the editor.
enum class Runs : std::uint8_t {
    module,       // the program prefix + program
    help_module,  // the same, told the help path (">" and qpath)
    mask_module,  // the same, told "MASK"; the result is 1 whatever it returns
    demac,        // the demac named after the '/'
    // The built-in commands.
    scratch, save, load, goto_line, redim, time, child, wait, tutor, dos, path, help, help_f, setup, qpath,
    copr, shadow, init, undo, redo,
};
constexpr bool is_builtin(Runs r) { return r >= Runs::scratch; }

struct Command {
    const char* word;    // as it is written on a line, upper case
    Match match;
    Runs runs;
    const char* prefix;  // between the system directory and the program
    const char* program;
    const char* topic;   // the help topic that tells of it
    bool listed;         // a word F3 offers: one writes it as it stands
};

// The built-in commands come first: one that takes the word runs, whatever
// follows. The other entries are the mapping rules: each that takes the
// word in turn, a later one overriding an earlier one. MASK and '/' stand
// before '?', which takes every word with a '?' from them.
inline constexpr Command kCommands[] = {
    {"SCRATCH", Match::word, Runs::scratch, "", "", "SCRATCH", true},
    {"SAVE", Match::word, Runs::save, "", "", "SAVE", true},
    {"LOAD", Match::word, Runs::load, "", "", "LOAD", true},
    {"GOTO", Match::word, Runs::goto_line, "", "", "GOTO", true},
    {"REDIM", Match::word, Runs::redim, "", "", "REDIM", true},
    {"TIME", Match::word, Runs::time, "", "", "TIME", true},
    {"CHILD", Match::word, Runs::child, "", "", "CHILD", true},
    {"WAIT", Match::word, Runs::wait, "", "", "WAIT", true},
    {"TUTOR", Match::word, Runs::tutor, "", "", "TUTOR", true},
    {"DOS", Match::word, Runs::dos, "", "", "DOS", true},
    {">", Match::begins, Runs::dos, "", "", "DOS", false},
    {"PATH", Match::word, Runs::path, "", "", "PATH", true},
    {"DISK", Match::word, Runs::path, "", "", "DISK", true},
    {"HELP", Match::word, Runs::help, "", "", "HELP", true},
    {"F", Match::word, Runs::help_f, "", "", "F", true},
    {"SETUP", Match::word, Runs::setup, "", "", "SETUP", true},
    {"QPATH", Match::word, Runs::qpath, "", "", "QPATH", true},
    {"COPR", Match::word, Runs::copr, "", "", "COPR", true},
    {"SHADOW", Match::word, Runs::shadow, "", "", "SHADOW", true},
    {"INIT", Match::word, Runs::init, "", "", "INIT", true},
    {"UNDO", Match::word, Runs::undo, "", "", "UNDO", true},
    {"REDO", Match::word, Runs::redo, "", "", "REDO", true},

    {"TUT", Match::begins, Runs::module, "C", "TUT", "TUT", true},
    {"TCH", Match::begins, Runs::module, "C", "TCH", "TCH", true},
    {"LOADP", Match::word, Runs::module, "C", "LOADP", "LOADP", true},
    {"SAVEP", Match::word, Runs::module, "C", "LOADP", "SAVEP", true},
    {"TRIM", Match::begins, Runs::module, "C", "TRIM", "TRIM", true},
    {"T", Match::short_word, Runs::module, "C", "TRIM", "T", true},
    {"T2", Match::word, Runs::module, "C", "TRIM", "T2", true},
    {"INSERT", Match::word, Runs::module, "C", "INS", "INSERT", true},
    {"DELETE", Match::word, Runs::module, "C", "INS", "DELETE", true},
    {"SYSTEM", Match::word, Runs::module, "C", "INS", "SYSTEM", true},
    {"=", Match::equals_sign, Runs::module, "C", "ARI", "ARIT", false},
    {"PLOT", Match::word, Runs::module, ".\\P\\", "P", "PLOT", true},
    {"HISTO", Match::word, Runs::module, ".\\P\\", "P", "HISTO", true},
    {"GPLOT", Match::word, Runs::module, ".\\G\\", "GP", "GPLOT", true},
    {"HISTOG", Match::word, Runs::module, ".\\G\\", "GP", "HISTOG", true},
    {"GHISTO", Match::word, Runs::module, ".\\G\\", "GP", "GHISTO", true},
    {"FIND", Match::word, Runs::module, "C", "FIND", "FIND", true},
    {"REPLACE", Match::word, Runs::module, "C", "FIND", "REPLACE", true},
    {"FILE", Match::word, Runs::module, ".\\FI\\", "F", "FILE", true},
    {"TAB", Match::begins, Runs::module, ".\\TAB\\", "TAB", "TAB-COMMAND", true},
    {"CLEAR", Match::word, Runs::module, "!", "CLEAR", "CLEAR", true},
    {"COPY", Match::word, Runs::module, "!", "CLEAR", "COPY", true},
    {"SET", Match::word, Runs::module, "!", "CLEAR", "SET", true},
    {"OUTPUT", Match::word, Runs::module, "!", "CLEAR", "OUTPUT", true},
    {"CHECK", Match::word, Runs::module, "!", "CLEAR", "CHECK", true},
    {"C", Match::column, Runs::module, "C", "PLUS", "C", true},
    {"L", Match::column, Runs::module, "C", "PLUS", "L", true},
    {"MASK", Match::begins, Runs::mask_module, ".\\FI\\", "ACT", "MASK", true},
    {"/", Match::begins, Runs::demac, "", "", "TUTOR", false},
    {"?", Match::contains, Runs::help_module, "C", "Q", "HELP", true},
};

// Whether the entry takes the command word; `equals` tells whether the
// line has an '=' just left of the cursor.
constexpr bool takes(const Command& c, std::string_view word, bool equals) {
    const std::string_view w = c.word;
    const bool begins = word.substr(0, w.size()) == w;
    switch (c.match) {
        case Match::word: return word == w;
        case Match::begins: return begins;
        case Match::short_word: return begins && word.size() < 3;
        case Match::column:
            return begins && (word.size() == w.size() || std::string_view("+-*/%").find(word[w.size()]) !=
                                                             std::string_view::npos) &&
                   word.find('=') == std::string_view::npos;
        case Match::contains: return word.find(w) != std::string_view::npos;
        case Match::equals_sign: return equals;
    }
    return false;
}

// The entry that runs for the command word: the built-in command that takes
// it, else the last other entry that takes it; null when none does (the
// word names a program of its own).
constexpr const Command* find_command(std::string_view word, bool equals = false) {
    const Command* found = nullptr;
    for (const Command& c : kCommands) {
        if (!takes(c, word, equals)) continue;
        if (is_builtin(c.runs)) return &c;
        found = &c;
    }
    return found;
}

// The entry an '=' left of the cursor takes, whatever the word.
constexpr const Command& equals_rule() {
    for (const Command& c : kCommands)
        if (c.match == Match::equals_sign) return c;
    return kCommands[0];
}
static_assert(equals_rule().match == Match::equals_sign);

}  // namespace dalmo_sdk
