// The control words of a playing demac: F2 T, a letter and its parameters.
#include <algorithm>
#include <cstring>

#include "editor/activate/builtin_commands.h"
#include "editor/activate/module_start.h"
#include "editor/base/edit_field.h"
#include "editor/base/hooks.h"
#include "editor/base/key_codes.h"
#include "editor/base/key_input.h"
#include "editor/base/params.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/demac/demac_file.h"
#include "editor/demac/levels.h"
#include "editor/demac/player.h"
#include "editor/demac/playback.h"
#include "editor/demac/prefix_commands.h"
#include "editor/demac/tutstack.h"
#include "editor/edit/cursor_movement.h"
#include "editor/edit/field_display.h"
#include "editor/edit/undo_journal.h"
#include "modules/sdk/demac_format.h"

namespace dm {

namespace df = demac_format;

namespace {

int num(const std::string& w) { return static_cast<int>(parse_number(w.c_str())); }

// A parameter: "C..." is the constant after the C, anything else the number
// of a tutstack entry.
bool read_param(std::string& value) {
    // False means that no word could be read; value is then untouched and the callers give up the
    // control word. "C12" yields the text "12", while "12" yields what tutstack entry 12 holds. A
    // lone "C" yields an empty text.
    std::string w;
    if (!read_word(w)) return false;
    if (!w.empty() && w[0] == 'C') value = w.substr(1);
    else value = tut_entry(num(w));
    return true;
}

// Reads count targets and jumps to target k; no jump when k >= count.
void choose(int count, int k) {
    // Every target is read before the jump, even once the chosen one is found, so without a jump
    // the file stands behind the whole list and playing goes on there. A target that cannot be
    // read cancels the jump.
    std::string chosen, w;
    for (int i = 0; i < count; ++i) {
        if (!read_word(w)) return;
        if (i == k) chosen = w;
    }
    if (k >= 0 && k < count) go_to(chosen);
}

// An empty text takes the notice away. Clearing notice_until_key lets a demac's notice outlast the
// next key, unlike a module's report.
void set_notice(const std::string& text) {
    screen.notice_until_key = false;
    if (text.empty()) {
        screen.notice_text = nullptr;
    } else {
        // notice_text is only a pointer and the caller's string is a local, so the text, cut at 80
        // characters, is kept in screen.notice_buf.
        copy_text(screen.notice_buf, text.substr(0, 80).c_str());
        screen.notice_text = screen.notice_buf;
    }
    redraw();
}

// Keeps a delay within 0..40 before it is narrowed: 50 becomes 40, and 5 less 8 becomes 0.
std::int16_t clamp_delay(int d) { return static_cast<std::int16_t>(std::clamp(d, 0, 40)); }

// The list holds one character per target, and the key's position in it picks the target. With the
// list "YN", the key N has position 1 and takes the second of two targets. A timeout, a key not in
// the list and player.nowait all take the first.
void timed_choice() {
    std::string t, list;
    if (!read_param(t) || !read_word(list)) return;
    // The parameter counts tenths of a second: 25 gives 2500 ms. Zero or less waits a minute.
    int ms = num(t) * 100;
    if (ms <= 0) ms = 60000;
    int outcome = 0;
    if (!player.nowait && wait_with_clock(ms, refresh_clock, true)) {
        const Key k = keyboard_key();
        // A full stop ends the playing by the user's wish, so the targets are left unread.
        if (k.is_char('.')) {
            stop_by_user();
            return;
        }
        const std::size_t at = list.find(static_cast<char>(k.code));
        outcome = at == std::string::npos ? 0 : static_cast<int>(at);
    }
    choose(static_cast<int>(list.size()), outcome);
}

void prompt_word() {
    std::string row, col, text;
    if (!read_word(row) || !read_word(col) || !read_word(text)) return;
    // Rows up to er3 + 2 are allowed, which is the whole height of the screen in use, not just the
    // edit lines.
    const int r = std::clamp(num(row), 1, int(shm->er3) + 2);
    place_cursor(r, std::max(1, num(col)));
    report(text, Kind::Error);
    place_cursor(shm->cur_row, shm->cur_col);
    // The key the user is to press: the next byte, played after the wait.
    const int next = running_file() ? running_file()->peek_byte() : -1;
    // The byte is only peeked at, so it is still in the file to be played as the next key.
    if (next >= 0) step_wait(next);
    const int line = shm->first_line + r - 1;
    if (r <= shm->er3 && line >= 1 && line <= shm->last_line) refresh_line(static_cast<std::uint16_t>(line));
    else redraw();
}

// GOTO with the parameters as its words, each cut at 31 characters: three,
// or, when the third begins with '!', the first two and two more.
void goto_word() {
    std::string p[5];
    if (!read_param(p[0]) || !read_param(p[1]) || !read_param(p[2])) return;
    const bool five = !p[2].empty() && p[2][0] == '!';
    if (five && (!read_param(p[3]) || !read_param(p[4]))) return;
    // The copies must live until goto_line returns, since words holds pointers into them. With
    // three parameters the last copy is empty and lies beyond the count of 4 given to Words.
    const std::string args[4] = {p[0].substr(0, 31), p[1].substr(0, 31), (five ? p[3] : p[2]).substr(0, 31),
                                 p[4].substr(0, 31)};
    const char* words[5] = {"GOTO", args[0].c_str(), args[1].c_str(), args[2].c_str(), args[3].c_str()};
    goto_line(Words(words, five ? 5 : 4));
    redraw();
}

void find_text_word() {
    std::string v;
    if (!read_param(v) || v.empty()) return;
    const std::uint8_t* l = line_ptr(current_line());
    // Starting one column past the cursor lets a repeated search find the next occurrence instead
    // of the same one. The last start still leaves room for the whole text: with last_col 80 and
    // three characters it is column 78. Without a match the cursor stays.
    const int from = current_column() + 1;
    for (int c = from; c + static_cast<int>(v.size()) - 1 <= shm->last_col; ++c) {
        if (std::memcmp(l + c, v.data(), v.size()) == 0) {
            // cur_col counts from the window's left edge: with first_col 11, a match at column 15
            // gives 5.
            shm->cur_col = static_cast<std::uint16_t>(c - shm->first_col + 1);
            // fit_window brings a column outside the window into it.
            if (c < shm->first_col) {
                shm->first_col = static_cast<std::uint16_t>(c);
                shm->cur_col = 1;
            }
            fit_window();
            return;
        }
    }
}

}  // namespace

// Plays the letter after F2 T, then reads that word's parameters from the running file in the
// order they stand there. A case must consume its words even when it has no use for them, or
// playing would resume in the middle of them. player.end is cleared first, so it is set afterwards
// only if this word set it.
void control_word() {
    player.end = false;
    // A file that ends right after F2 T: the next read ends the level.
    if (!running_file() || running_file()->peek_byte() < 0) return;
    const Key got = play_next_key(Wait::InCommand);
    // Playing the letter can itself end the playback or give no key; nothing more is read then.
    if (shm->demac_mode != 2 || got.code == 0) return;
    const int letter = player.last_byte;
    std::string w, a, b, op;
    switch (letter) {
        case df::kJump: if (read_word(w)) go_to(w); break;
        // The word is read only to step over it.
        case df::kLabel: case df::kRemark: read_word(w); break;
        case df::kErrorDemac:
            if (read_word(w)) copy_text(player.error_name, w.substr(0, 63).c_str());
            break;
        case df::kIf: {
            const int type = next_file_byte();
            if (!read_param(a) || !read_param(b)) break;
            b = b.substr(0, 31);
            int outcome;
            if (type == 'N') outcome = compare_numbers(a.c_str(), b.c_str());
            else if (type == 'A') {
                const int c = std::strcmp(a.c_str(), b.c_str());
                // The outcome is the index of the target: less, equal, greater. "ABC" against
                // "ABD" gives 0 and jumps to the first of the three.
                outcome = c < 0 ? 0 : c == 0 ? 1 : 2;
            } else {
                demac_error();
                break;
            }
            choose(3, outcome);
            break;
        }
        // The values run up to an empty word, followed by one target per value and one more for no
        // match. For "B" with the values "A" and "B", cases is 2 and outcome 1, so the second of
        // three targets is taken; "X" would take the third. Of equal values the first counts.
        case df::kCase: {
            if (!read_param(a)) break;
            int cases = 0, outcome = -1;
            for (;;) {
                if (!read_word(w)) return;
                if (w.empty()) break;
                if (outcome < 0 && a == w.substr(0, 31)) outcome = cases;
                ++cases;
            }
            choose(cases + 1, outcome < 0 ? cases : outcome);
            break;
        }
        case df::kKeys: timed_choice(); break;
        case df::kSkipIf:
            if (!read_word(w) || !read_param(a)) break;
            // One character in common is enough to skip the next word: "YJ" and "J" skip it, "YJ"
            // and "N" do not.
            if (w.find_first_of(a) != std::string::npos && !a.empty()) read_word(b);
            break;
        case df::kWait:
            if (!read_word(w)) break;
            // The wait scales with the playing speed: 3 at a delay of 4 lasts 3 * 4 * 50 = 600 ms.
            // At a delay of 0 or 1, or with display 2, there is no wait and only the clock is
            // refreshed.
            if (shm->demac_delay > 1 && shm->demac_display != 2)
                wait_with_clock(std::max(0, num(w)) * shm->demac_delay * 50, refresh_clock, true);
            else refresh_clock();
            break;
        case df::kDisplay:
            // While the user steps through the demac, the word is read but the display mode stays.
            if (read_word(w) && !player.user_step)
                shm->demac_display = static_cast<std::int16_t>(std::clamp(num(w), 0, 2));
            break;
        case df::kSpeed:
            // A delay of 0 or 1 is left alone here; kDelay sets it whatever it was.
            if (read_word(w) && shm->demac_delay > 1) shm->demac_delay = clamp_delay(num(w));
            break;
        case df::kDelay: if (read_param(a)) shm->demac_delay = clamp_delay(num(a)); break;
        case df::kFaster:
            if (read_word(w) && shm->demac_delay > 0) shm->demac_delay = clamp_delay(shm->demac_delay - num(w));
            break;
        case df::kNoPause: if (read_word(w)) player.no_pause = static_cast<std::int16_t>(num(w)); break;
        case df::kKeyboardOff: if (read_word(w)) player.kbd_off = static_cast<std::int16_t>(num(w)); break;
        case df::kPrompt: prompt_word(); break;
        case df::kNotice: if (read_word(w)) set_notice(w); break;
        case df::kNoticeOf: if (read_param(a)) set_notice(a); break;
        case df::kGoto: goto_word(); break;
        case df::kFindChar: if (read_param(a) && !a.empty()) find_char_in_line(static_cast<std::uint8_t>(a[0])); break;
        case df::kFindText: find_text_word(); break;
        case df::kKeyWaiting: tut_append(key_waiting() ? "1" : "0"); break;
        case df::kReadKey: {
            const platform::PcKey k = direct_key();
            if (k.ch == '@') tut_append("");  // an entry cannot hold '@'
            else tut_append(std::string(1, static_cast<char>(k.ch)));
            break;
        }
        case df::kEvaluate: {
            // The index is handed over as decimal text in module_info, so it must be written
            // before the start and reset only afterwards.
            std::snprintf(shm->module_info, sizeof shm->module_info, "%d", demac.tut_index);
            start_zuvozer();
            demac.tut_index = 0;
            break;
        }
        case df::kCut: if (read_word(w)) tut_cut(num(w)); break;
        case df::kSet:
            // The entry's number comes first in the file, its value second; set_entry takes them
            // the other way round.
            if (read_word(w) && read_param(a)) set_entry(a, num(w));
            break;
        case df::kArith:
            if (read_word(w) && read_param(a) && read_word(op) && read_param(b))
                set_entry(arith(a.substr(0, 31), b.substr(0, 127), op.substr(0, 63)), num(w));
            break;
        case df::kSaveStack: if (read_param(a)) save_tutstack(a.c_str()); break;
        case df::kLoadStack: if (read_param(a)) load_tutstack(a.c_str()); break;
        case df::kRepeat:
            if (DemacFile* f = running_file()) f->rewind();
            break;
        case df::kEnd: player.end = true; break;
        // Undo and redo as the keys do; the demac's step so far ends there.
        case df::kUndo: undo_steps(1); break;
        case df::kRedo: redo_steps(1); break;
        // After an unknown letter the length of its parameters is unknown too, so playback ends at
        // all levels instead of playing them as keys.
        default: end_all_playback(); break;
    }
    player.quiet_prefix = false;
}

}  // namespace dm
