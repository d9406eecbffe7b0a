#include "editor/app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/activate/activation.h"
#include "editor/activate/block.h"
#include "editor/activate/edit_file.h"
#include "editor/activate/module_start.h"
#include "editor/activate/setup.h"
#include "editor/app/dispatcher.h"
#include "editor/app/idle_tasks.h"
#include "editor/base/edit_field.h"
#include "editor/base/hooks.h"
#include "editor/base/key_input.h"
#include "editor/base/params.h"
#include "editor/base/screen.h"
#include "editor/base/window_size.h"
#include "editor/demac/player.h"
#include "editor/demac/prefix_commands.h"
#include "editor/edit/char_entry.h"
#include "editor/edit/edit_state.h"
#include "editor/edit/field_display.h"
#include "platform/process.h"

namespace dm {

StartupState startup;

namespace {

std::string autosave_path() { return std::string(shm->tempdisk) + "DALMO.EDT"; }

// Whenever DM ends, the field goes to the autosave file, so that what was
// typed since the last SAVE can be brought back with LOAD. True when the
// file was written (or there is no field to lose).
bool save_on_leaving() { return !field || autosave("DALMO.EDT") > 0; }

// The field could not be saved at a confirmed exit: the user decides.
bool leave_unsaved() {
    shm->msg_shadow = kShadowError;
    place_cursor(shm->er3 + 1, 1);
    std::snprintf(screen.sbuf, sizeof screen.sbuf, "\nThe edit field could not be saved to %s!",
                  autosave_path().c_str());
    show_message(screen.sbuf);
    show_message("\nLeave all the same and lose it (Y/N)?");
    const platform::PcKey k = direct_key();
    shm->msg_shadow = kShadowNormal;
    return k.ch == 'Y' || k.ch == 'y';
}

}  // namespace

void leave_editor(int status) {
    if (save_on_leaving()) {
        startup.farewell = "DM: the edit field was saved to " + autosave_path() + "; LOAD " + autosave_path() +
                           " brings it back";
    } else if (leave_unsaved()) {
        startup.farewell = "DM: the edit field was not saved";
    } else {
        return;
    }
    clear_screen(kShadowOutside);
    set_cursor_shape(6, 7);
    startup.run_flag = 0;
    throw ProgramExit{status};
}

int exit_confirm(bool interrupt) {
    keys.in_exit_confirm = true;
    shm->msg_shadow = kShadowQuestion;
    place_cursor(shm->er3 + 1, 1);
    show_message("Exit from DALMO 62K (Y/N)?");
    // The exit key may come from a demac, which then answers too; Ctrl-C
    // is the user's, and so is the answer: a playing demac waits meanwhile
    // and a recording does not keep it.
    int code = interrupt ? keyboard_key() : read_key();
    if (!keys.special_key && (code == 'Y' || code == 'y')) leave_editor(0);
    keys.in_exit_confirm = false;
    redraw();
    return 0;
}

void hang_up() {
    if (!keys.hanging_up) {
        keys.hanging_up = true;
        platform::let_children_finish();
        if (field) {
            // Said first: a failing save that waits for a key meets the
            // gone terminal and ends DM from inside the save.
            startup.farewell = "DM: terminal gone; the edit field could not be saved to " + autosave_path();
            if (save_on_leaving()) startup.farewell = "DM: terminal gone; the edit field was saved to " + autosave_path();
        }
    }
    throw ProgramExit{1};
}

void start_first_demac() {
    if (startup.start_mode > 0) copy_text(shm->edisk, shm->sysdrive);
    place_cursor(shm->er3 + 1, 1);
    // As TUTOR with the name: the demac finds "(start)@" in the tutstack.
    player.start_mode = true;
    start_demac_words({"TUTOR", startup.start_demac});
    player.start_mode = false;
    redraw();
}

int main_loop_step(int prev_code) {
    draw_header_columns_if_typing_slowly();
    place_cursor(shm->cur_row, shm->cur_col);
    keys.prev_key = static_cast<std::int16_t>(prev_code);
    keys.main_wait = true;
    const int code = read_key();
    keys.main_wait = false;
    shm->module_info[0] = 0;
    drop_module_notice();
    if (keys.special_key) dispatch_special(code);
    else enter_character(code);
    return code;
}

void main_loop() {
    int code = 0;
    while (startup.run_flag) {
        if (startup.start_mode != 0) {
            place_cursor(shm->cur_row, shm->cur_col);
            start_first_demac();
            startup.start_mode = 0;
        }
        code = main_loop_step(code);
    }
}

int run_editor(int argc, char** argv) {
    copy_text(settings.apu_path, shm->esysd);
    append_text(settings.apu_path, "DALMO.APU");
    if (argc > 0 && std::strncmp(argv[0], "/S:", 3) == 0) {
        copy_text(settings.apu_path, argv[0] + 3);
        ++argv;
        --argc;
    }
    startup.start_mode = static_cast<std::int16_t>(argc > 0 ? 1 : 0);
    if (argc > 0) copy_text(startup.start_demac, argv[0]);
    startup.run_flag = 1;
    if (init_editor(settings.apu_path, true) < 0) return 1;
    copy_text(settings.saved_edisk, shm->edisk);
    if (startup.start_mode == 0) {
        char name[256];
        if (get_param("start_demac", name, sizeof name)) {
            startup.start_mode = -1;
            copy_text(startup.start_demac, name);
        } else {
            char path[80];
            copy_text(path, shm->esysd[0] ? shm->esysd : shm->sysdrive);
            append_text(path, "START.EDT");
            load_edit_file(path);
        }
    }
    redraw();
    main_loop();
    return 0;
}

void install_hooks() {
    hooks = Hooks{};
    hooks.exit_question = [] { exit_confirm(true); };
    hooks.hang_up = hang_up;
    hooks.resize = window_resized;
    hooks.typing_pause = typing_pause;
    hooks.idle_second = idle_second;
    hooks.alarm_check = alarm_check;
    hooks.leave = leave_editor;
    hooks.demac_key = demac_next_hook;
    hooks.record_key = demac_record_hook;
    hooks.suspend_demac = demac_suspend_hook;
    hooks.resume_demac = demac_resume_hook;
    hooks.start_demac = demac_start_hook;
    set_prefix_dispatcher(dispatch_special);
    hooks.block_operation = block_operation;
}

void reset_editor() {
    field = nullptr;
    shadow_index = nullptr;
    settings = Settings{};
    keys = KeyState{};
    screen = ScreenState{};
    window_size = WindowSize{};
    edit = EditState{};
    activation = ActivationState{};
    demac = DemacState{};
    if (player.file) std::fclose(player.file);
    player = DemacPlayer{};
    prefix = PrefixState{};
    take_time(false);
    startup = StartupState{};
    idle_tasks = IdleTasks{};
    set_module_name("");
    forget_printed_log();
    install_hooks();
    // The version for the modules (SYSTEM reports it), as the banner has it.
    const std::string version = std::string(1, kVersion[0]) + "." + (kVersion + 1);
    setenv("DALMO_VERSION", version.c_str(), 1);
}

}  // namespace dm
