// DM's key codes and the table that makes them of PC keys: the key reader
// of the editor and the key tester (module ACT) translate with the same
// table, so what the tester shows is what the editor receives.
#pragma once
#include <cstdint>

#include "platform/keyboard.h"

namespace platform {

// Key codes with the special-key flag set: the editing functions.
enum KeyCode : std::uint8_t {
    CODE_PREFIX = 1, CODE_PREV = 2, CODE_UNDO = 3, CODE_ERASE = 5, CODE_NEXT = 6, CODE_BACKSP = 8,
    CODE_TAB = 9, CODE_HOME = 11, CODE_KEYCODE = 12, CODE_RETURN = 13, CODE_INSLINE = 14,
    CODE_INSERT = 18, CODE_DELLINE = 23, CODE_REDO = 25, CODE_KEYACTIV = 26, CODE_RIGHT = 28, CODE_LEFT = 29,
    CODE_UP = 30, CODE_DOWN = 31, CODE_NONE = 32, CODE_DELETE = 127, CODE_EXEC = 128,
    CODE_HELP = 144, CODE_F6 = 176, CODE_COPYLINE = 177, CODE_EXIT = 178, CODE_FIND = 179,
    CODE_F3 = 180, CODE_SHADOW = 181, CODE_REF = 182, CODE_DISK = 183, CODE_BLOCK = 185,
    CODE_END = 186, CODE_WORDS = 187, CODE_BACKTAB = 220,
};

// The PC scan code of an extended key -> its key code (32 for the rest).
std::uint8_t translate_scan_code(std::uint8_t scan);

struct TranslatedKey {
    std::uint8_t code = 0;
    bool special = false;  // an editing function, not a character to type
};

// Who reads the key: the main loop, for the next command, or a command
// that takes keys of its own (a prompt, a question, the key after F2).
enum class KeyReader { MainLoop, Command };

// A PC key as the key reader gives it on: Esc is CODE_EXEC, Backspace, Tab
// and Enter are themselves, an extended key goes through the scan code
// table; all of these are special. Any other character is itself. Undo
// and redo are the main loop's: there Ctrl-Z and Alt-Backspace are
// CODE_UNDO and Ctrl-Y CODE_REDO (special); a command gets them as the
// system's table has them, the characters 26 and 25 and a key of no
// function (CODE_NONE).
TranslatedKey translate_key(PcKey key, KeyReader reader = KeyReader::MainLoop);

}  // namespace platform
