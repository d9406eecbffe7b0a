#include "editor/app/undo_steps.h"

#include <cstdint>
#include <cstring>

#include "editor/activate/activation.h"
#include "editor/base/edit_field.h"
#include "editor/base/key_codes.h"
#include "editor/base/key_input.h"
#include "editor/base/state.h"
#include "editor/edit/paste.h"
#include "editor/edit/undo_journal.h"
#include "platform/clock.h"

namespace dm {

namespace {

// A typist who stops for this long begins a new step with the next key.
constexpr std::uint64_t kTypingPauseMs = 1000;

struct StepPolicy {
    std::uint16_t run_line = 0;     // the line the typing run is on
    std::uint64_t last_key_ms = 0;  // when the last key was carried out
    bool in_demac = false;          // the keys come from a demac run
};
StepPolicy policy;

// The keys that type on the line the cursor is on, or move along it.
bool is_typing_key(Key key) {
    if (!key.special) return true;
    switch (key.code) {
        case CODE_BACKSP: case CODE_DELETE: case CODE_INSERT: case CODE_LEFT: case CODE_RIGHT:
        case CODE_HOME: case CODE_END: case CODE_TAB: case CODE_BACKTAB: case CODE_SHADOW:
        case CODE_KEYCODE: case CODE_NONE:
            return true;
        default: return false;
    }
}

std::string demac_step_name() {
    const char* path = shm->demac_path;
    const char* slash = std::strrchr(path, '\\');
    return std::string("Demac ") + (slash ? slash + 1 : path);
}

}  // namespace

std::string key_step_name(int code) {
    switch (code) {
        case CODE_DELLINE: return "Line delete";
        case CODE_INSLINE: return "Line insert";
        case CODE_F6: return "Split or join";
        case CODE_ERASE: return "Ctrl-End";
        case CODE_COPYLINE: return "Line copy";
        case CODE_BLOCK: return "Block";
        case CODE_WORDS: return "Word block";
        case CODE_PREFIX: return "F2 command";
        case CODE_EXEC: return "Esc";
        default: break;
    }
    char label[32];
    key_label(code, label, sizeof label);
    return label[0] > ' ' ? std::string(label) : "Key " + std::to_string(code);
}

void undo_steps_reset() { policy = StepPolicy{}; }

void step_before_key(Key key) {
    if (policy.in_demac && shm->demac_mode != 2) {
        // The run ended while the key reader asked it for this key.
        policy.in_demac = false;
        journal_run_end();
    } else if (!policy.in_demac && shm->demac_mode == 2) {
        // The demac of the start-up.
        policy.in_demac = true;
        journal_run_begin(demac_step_name());
    }
    const bool typing = is_typing_key(key);
    const bool due = !typing || current_line() != policy.run_line ||
                     platform::monotonic_ms() - policy.last_key_ms >= kTypingPauseMs;
    if (due) {
        journal_boundary();
        policy.run_line = current_line();
        journal_gather("Typing");
    }
    if (!typing) {
        journal_gather(key_step_name(key.code));
        if (key.code == CODE_EXEC) activation.command_word[0] = 0;
    }
}

void paste_step(const platform::Paste& paste) {
    journal_boundary();
    journal_gather("Paste");
    paste_into_field(paste);
    journal_boundary();
    policy.run_line = current_line();
    journal_gather("Typing");
}

void step_after_key(Key key) {
    policy.last_key_ms = platform::monotonic_ms();
    if (!is_typing_key(key)) {
        if (key.code == CODE_EXEC && activation.command_word[0] && journal_gathering() == "Esc")
            journal_gather(activation.command_word);
        journal_boundary();
        policy.run_line = current_line();
        journal_gather("Typing");
    }
    if (!policy.in_demac && shm->demac_mode == 2) {
        // This key started a demac.
        policy.in_demac = true;
        journal_run_begin(demac_step_name());
    } else if (policy.in_demac && shm->demac_mode != 2) {
        policy.in_demac = false;
        journal_run_end();
    }
}

}  // namespace dm
