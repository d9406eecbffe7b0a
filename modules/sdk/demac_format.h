// The demac file (.TUT) as the player reads it, for the editor's player, the
// text form (demac_text.h, tutconv) and the module TUT.
//
// A demac is a stream of key codes, one byte each, without a header. The
// player treats a few bytes apart; F2 T introduces a control word: a control
// letter (or the control byte 254 or 255) and the letter's words, each a run
// of at most 99 bytes ended by '@'. A library is one file that holds several
// demacs behind an index of words at its start (read_index).
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace demac_format {

// The bytes the player treats apart.
inline constexpr int kUserKey = 0;   // no key from the demac: one from the keyboard
inline constexpr int kPrefix = 1;    // F2; followed by kControl a control word
inline constexpr int kControl = 'T';
inline constexpr int kQuiet = 242;   // the key display off; delivers nothing
inline constexpr int kSkip = 252;    // skipped wherever it is read as a key
inline constexpr int kWordEnd = '@';
inline constexpr std::size_t kWordMax = 99;
// Three of them at the start of the tutstack: a module reports an error to
// the running demac, whose error demac starts.
inline constexpr int kErrorMark = 254;

// What follows F2 T: a control letter, or one of the control bytes.
enum Letter : int {
    kJump = 'L', kLabel = 'X', kRemark = 'M', kErrorDemac = 'E', kIf = 'I', kCase = 'J',
    kKeys = 'V', kSkipIf = 'C', kWait = 'W', kDisplay = 'D', kSpeed = 's', kDelay = 't',
    kFaster = 'a', kNoPause = 'B', kKeyboardOff = 'b', kPrompt = 'P', kNotice = 'p',
    kNoticeOf = 'q', kGoto = 'g', kFindChar = 'c', kFindText = 'w', kKeyWaiting = 'k',
    kReadKey = 'l', kEvaluate = 'K', kCut = 'Z', kSet = '!', kArith = '=', kSaveStack = '>',
    kLoadStack = '<',
    // Undo and redo as the keys do. Every byte already means a key or a
    // character (a file's 25 types Ctrl-Y, its 26 is Alt-F6), so these two
    // keys are kept as control words.
    kUndo = 'U', kRedo = 'Y',
    kRepeat = 254,  // back to the start of the file, and play on
    kEnd = 255,     // the end of the demac
};

// A played byte is a special key (an editing function) when it is in this
// set, whatever it was meant as; every other byte is a character.
bool is_special_code(int code);

// The index of a library: a first word that is not used, a word with the
// number n of members in decimal, then n entry words: one character that is
// not part of the name (a mark), the member name (which holds no blank), one
// blank and the decimal byte offset of the member's first byte from the
// start of the file. The members follow the index, so an offset lies from
// the end of the index to the end of the file (an empty last member there).
struct IndexEntry {
    std::string name;
    long offset = 0;
};
struct LibraryIndex {
    std::vector<IndexEntry> entries;
    long end = 0;       // the first byte after the index
    std::string fault;  // why the index does not hold; empty when it does

    bool holds() const { return fault.empty(); }
    // The first entry of that name, without regard to case; none when the
    // index does not hold (a lying index finds no member at all).
    const IndexEntry* find(std::string_view name) const;
};
// next_byte gives the file's bytes from its first, -1 at its end; size is
// the file's length in bytes.
LibraryIndex read_index(const std::function<int()>& next_byte, long size);
LibraryIndex read_index(std::string_view library);

// Member names are compared as DOS compares file names.
bool same_member_name(std::string_view a, std::string_view b);

}  // namespace demac_format
