/*
 * Sets the editor up from its parameter file and runs it until the user leaves or the terminal
 * goes. run_editor chooses the parameter file and what to start with, init_editor fills the region
 * and the settings, and main_loop passes each key to the dispatcher or to character entry. The
 * order in init_editor matters: the parameters are read first, the dimensions are checked before a
 * field is made from them, and defaults are set before the parameters that may replace them. A
 * confirmed exit and a hang-up both leave by throwing ProgramExit.
 */
#include "editor/core/startup.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "editor/activate/activation.h"
#include "editor/activate/edit_file.h"
#include "editor/activate/module_start.h"
#include "editor/core/edit_field.h"
#include "editor/core/key_input.h"
#include "editor/core/params.h"
#include "editor/core/screen.h"
#include "editor/demac/demac_hooks.h"
#include "editor/edit/char_entry.h"
#include "editor/edit/dispatcher.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/process.h"

namespace dm {

StartupState startup;

namespace {

std::int16_t clamp16(std::int16_t v, int lo, int hi) {
    return static_cast<std::int16_t>(v < lo ? lo : v > hi ? hi : v);
}

void take_text(const char* name, char* var, std::size_t cap) {
    char v[256];
    // When get_param finds nothing, var keeps the default that the caller put there.
    if (get_param(name, v, sizeof v)) copy_text(var, cap, v);
}

int timed_speed_factor() {
    using clk = std::chrono::steady_clock;
    // The system timer ticked in steps; the steady clock needs no wait for
    // a step, but the figure keeps its formula.
    auto t0 = clk::now();
    // volatile forces every step of the count to be carried out; otherwise the loop could be
    // optimised away and nothing would be timed.
    volatile std::uint32_t counter = 0;
    for (int i = 0; i < 2000; ++i)
        for (int k = 0; k < 100; ++k) counter = counter + 1;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clk::now() - t0).count();
    // The 10 keeps the divisor from being zero. 0 ms gives 501, 40 ms gives 101, and a very slow
    // run still gives 1.
    return static_cast<int>(5000 / (ms + 10) + 1);
}

// The parameters that set the field and the window must make a field the
// editor can address and a screen the terminal can show.
bool check_dimensions() {
    char msg[200];
    const dalmo::Region& r = *shm;
    // ed3 counts as lines beside ed2: the defaults give (100 + 20) * 101 = 12120 bytes. Only the
    // first rule broken below is reported.
    long bytes = (static_cast<long>(r.ed2) + r.ed3) * r.ed1;
    if (r.ed1 < 2 || r.ed1 > 253)
        std::snprintf(msg, sizeof msg, "\nParameter ed1=%d is outside 2..253!", r.ed1);
    else if (r.ec3 < 1 || r.ec3 > 72)
        std::snprintf(msg, sizeof msg, "\nParameter ec3=%d is outside 1..72!", r.ec3);
    else if (r.er3 < 1 || r.er3 > platform::kScreenRowsMax - 2)
        std::snprintf(msg, sizeof msg, "\nParameter er3=%d is outside 1..%d!", r.er3, platform::kScreenRowsMax - 2);
    else if (r.ed2 < r.er3)
        std::snprintf(msg, sizeof msg, "\nParameter ed2=%d is smaller than er3=%d!", r.ed2, r.er3);
    else if (bytes > 65535)
        std::snprintf(msg, sizeof msg, "\nParameters ed1, ed2, ed3 give a field of %ld bytes, more than 65535!", bytes);
    else
        return true;
    dos_print(msg);
    // Waits for a key so that the message can be read before the caller goes on.
    direct_key();
    return false;
}

}  // namespace

// Returns 1, or -1 when the parameters, the key labels, the dimensions or the new field fail. The
// flag first only decides whether demac_path is reset; a later call keeps it.
int init_editor(const char* path, bool first) {
    std::memset(shm->blanks, ' ', 256);
    shm->blanks[256] = 0;
    clear_saved_command_word();
    if (read_params(path) < 0) return -1;
    std::int16_t ibm = param_number("IBM", shm->display_type);
    shm->display_type = ibm == 0 ? 1 : ibm;
    // The screen is opened (at start-up) and the processor timed while CLEAR
    // reads the key labels: the figure is the same, the wait is shorter.
    static int timed;
    // The lambda captures nothing and reaches this variable because it is static; being static, it
    // must be cleared on each call.
    timed = 0;
    if (load_key_labels([] {
            ensure_screen();
            timed = timed_speed_factor();
        }) < 0)
        return -1;
    shm->speed_factor = static_cast<std::int16_t>(timed);
    shm->msg_shadow = ' ';
    // A refused parameter file leaves the field the editor has (SETUP).
    const std::uint16_t old_dims[7] = {shm->ed1, shm->ed2, shm->ed3, shm->er3, shm->ec3,
                                       shm->last_line, shm->last_col};
    // The defaults go in first, so a parameter missing from the file falls back to them and not to
    // the value of the previous file.
    shm->ed1 = 101; shm->ed2 = 100; shm->ed3 = 20; shm->er3 = 23; shm->ec3 = 72;
    screen.notice_text = nullptr;
    shm->ed1 = param_number("ed1", shm->ed1);
    shm->ed2 = param_number("ed2", shm->ed2);
    shm->ed3 = param_number("ed3", shm->ed3);
    shm->er3 = param_number("er3", shm->er3);
    shm->ec3 = param_number("ec3", shm->ec3);
    shm->last_line = shm->ed2;
    shm->last_col = shm->ed1 - 1;
    if (!check_dimensions()) {
        // These values must go on describing the field that is still in memory, so last_line and
        // last_col go back together with the sizes.
        shm->ed1 = old_dims[0]; shm->ed2 = old_dims[1]; shm->ed3 = old_dims[2];
        shm->er3 = old_dims[3]; shm->ec3 = old_dims[4];
        shm->last_line = old_dims[5]; shm->last_col = old_dims[6];
        return -1;
    }
    shm->video.rows = static_cast<std::uint16_t>(shm->er3 + 2);
    if (console) console->set_required_size(shm->ec3 + 8, shm->er3 + 2);
    // Needs the checked dimensions, and so comes after them.
    if (new_field() < 0) return -1;
    copy_text(settings.last_disk, "Y:");
    char drive[3] = {shm->esysd[0], ':', 0};
    copy_text(shm->sysdrive, drive);
    copy_text(shm->eout, shm->sysdrive);
    append_text(shm->eout, "RESULTS");
    copy_text(settings.qpath, shm->esysd);
    append_text(settings.qpath, "Q\\EDQ");
    copy_text(shm->tempdisk, shm->esysd);
    char edisk[256];
    if (get_param("edisk", edisk, sizeof edisk)) {
        copy_text(shm->edisk, edisk);
    } else {
        copy_text(shm->edisk, shm->esysd);
        append_text(shm->edisk, "D\\");
    }
    take_text("tempdisk", shm->tempdisk, sizeof shm->tempdisk);
    take_text("eout", shm->eout, sizeof shm->eout);
    take_text("last_disk", settings.last_disk, sizeof settings.last_disk);
    take_text("qpath", settings.qpath, sizeof settings.qpath);
    shm->speclist = param_number("speclist", 2000);
    shm->specmax = param_number("specmax", 100);
    shm->scale_check = param_number("scale_check", 0);
    shm->accuracy = clamp16(param_number("accuracy", 7), 4, 16);
    shm->results = clamp16(param_number("results", 70), 0, 100);
    settings.insert_type = param_number("insert_type", 0);
    settings.insert_lines = param_number("insert_lines", 0);
    shm->crt_exit[0] = 0;
    take_text("crt_exit", shm->crt_exit, sizeof shm->crt_exit);
    settings.disp_wait = param_number("disp_wait", 1);
    if (settings.disp_wait < 1) settings.disp_wait = 1;
    settings.child_wait = param_number("child_wait", 0);
    settings.autosave = param_number("autosave", 0);
    keys.save_time = platform::now_seconds();
    shm->edit_file_name[0] = 0;
    if (first) copy_text(shm->demac_path, "-");
    shm->tutstack[0] = 0;
    settings.space_break = param_number("space_break", 1);
    settings.demacpath[0] = 0;
    take_text("demacpath", settings.demacpath, sizeof settings.demacpath);
    settings.break_demac[0] = 0;
    take_text("break_demac", settings.break_demac, sizeof settings.break_demac);
    return 1;
}

int exit_confirm() {
    // The flag is set only while the answer is read, so that other code can tell this key wait
    // from an ordinary one.
    keys.in_exit_confirm = true;
    shm->msg_shadow = '5';
    // Edit row er3 + 1 is screen row er3 + 2, the last one.
    place_cursor(shm->er3 + 1, 1);
    show_message("Exit from DALMO 62K (Y/N)?");
    int code = read_key();
    keys.in_exit_confirm = false;
    // special_key is tested first because the code of a special key could equal that of a letter.
    if (!keys.special_key && (code == 'Y' || code == 'y')) {
        clear_screen('7');
        set_cursor_shape(6, 7);
        startup.run_flag = 0;
        throw ProgramExit{0};
    }
    redraw();
    return 0;
}

void hang_up() {
    // The flag is set before the saving starts, so a call that comes in meanwhile does not save a
    // second time. Without a field there is nothing to save, but the program still ends with
    // status 1.
    if (!keys.hanging_up) {
        keys.hanging_up = true;
        platform::let_children_finish();
        if (field) {
            autosave("DALMO.EDT");
            startup.farewell = std::string("DM: terminal gone; the edit field was saved to ") +
                               shm->tempdisk + "DALMO.EDT";
        }
    }
    throw ProgramExit{1};
}

void hang_up_if_asked() {
    if (platform::termination_requested() && !keys.hanging_up) hang_up();
}

void main_loop() {
    int code = 0;
    while (startup.run_flag) {
        place_cursor(shm->cur_row, shm->cur_col);
        if (startup.start_mode != 0) {
            // Runs in the first pass, with the field drawn and the cursor placed; clearing
            // start_mode afterwards keeps it from starting again.
            start_first_demac();
            startup.start_mode = 0;
        }
        // Taken before the read, so prev_key holds the key before the current one, and 0 in the
        // first pass.
        startup.prev_key = static_cast<std::int16_t>(code);
        code = read_key();
        // Cleared only once a key has come, so the information lasts through the key wait.
        shm->module_info[0] = 0;
        if (keys.special_key) dispatch_special(code);
        else enter_character(code);
    }
}

int run_editor(int argc, char** argv) {
    copy_text(startup.apu_path, shm->esysd);
    append_text(startup.apu_path, "DALMO.APU");
    // argv[0] is the first argument here, not the program's name. /S: replaces the default
    // parameter file and is dropped, so the next argument can name the demac.
    if (argc > 0 && std::strncmp(argv[0], "/S:", 3) == 0) {
        copy_text(startup.apu_path, argv[0] + 3);
        ++argv;
        --argc;
    }
    startup.start_mode = static_cast<std::int16_t>(argc > 0 ? 1 : 0);
    if (argc > 0) copy_text(startup.start_demac, argv[0]);
    startup.run_flag = 1;
    if (init_editor(startup.apu_path, true) < 0) return 1;
    copy_text(startup.saved_edisk, shm->edisk);
    // A demac on the command line (start_mode 1) rules out both the start_demac parameter (-1) and
    // START.EDT, which is loaded only when neither names a demac.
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

}  // namespace dm
