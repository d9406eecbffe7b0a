/*
 * Turns a PC key into a code and a special flag, in an order that matters: the main loop's undo
 * and redo keys first, then control characters, then the scan code table. Codes overlap with
 * characters, so callers must read both fields: Up is 30 with the flag set, a typed character 30
 * has it clear.
 */
#include "platform/key_code_table.h"

namespace platform {

std::uint8_t translate_scan_code(std::uint8_t scan) {
    switch (scan) {
        case 15: return CODE_BACKTAB;
        case 59: return CODE_HELP;
        case 60: return CODE_PREFIX;
        case 61: return CODE_F3;
        case 62: return CODE_DISK;
        case 63: return CODE_SHADOW;
        case 64: return CODE_F6;
        case 65: return CODE_REF;
        case 66: return CODE_EXIT;
        case 67: return CODE_INSERT;
        case 68: return CODE_DELETE;
        case 71: return CODE_HOME;
        case 72: return CODE_UP;
        case 73: return CODE_PREV;
        case 75: return CODE_LEFT;
        case 77: return CODE_RIGHT;
        case 79: return CODE_END;
        case 80: return CODE_DOWN;
        case 81: return CODE_NEXT;
        case 82: return CODE_INSERT;
        case 83: return CODE_DELETE;
        case 105: return CODE_WORDS;
        case 106: return CODE_COPYLINE;
        case 107: return CODE_BLOCK;
        case 108: return CODE_FIND;
        case 109: return CODE_KEYACTIV;
        case 110: return CODE_KEYCODE;
        case 112: return CODE_INSLINE;
        case 113: return CODE_DELLINE;
        case 117: return CODE_ERASE;
        default: return CODE_NONE;
    }
}

TranslatedKey translate_key(PcKey k, KeyReader reader) {
    if (reader == KeyReader::MainLoop) {
        // Tested before the switch, which would pass 26 on as a plain character and turn scan code
        // 14 into CODE_NONE.
        if (k.ch == 26 || (k.ch == 0 && k.scan == 14)) return {CODE_UNDO, true};  // Ctrl-Z, Alt-Backspace
        if (k.ch == 25) return {CODE_REDO, true};                                // Ctrl-Y
    }
    switch (k.ch) {
        case 27: return {CODE_EXEC, true};
        case 8: case 9: case 13: return {k.ch, true};
        // The flag is set even for an unlisted scan code, so its CODE_NONE (32) is not taken for a
        // typed space.
        case 0: return {translate_scan_code(k.scan), true};
        default: return {k.ch, false};
    }
}

}  // namespace platform
