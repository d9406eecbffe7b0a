#include "editor/app/startup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "editor/activate/activation.h"
#include "editor/activate/block.h"
#include "editor/activate/edit_file.h"
#include "editor/activate/field_file.h"
#include "editor/activate/module_start.h"
#include "editor/activate/setup.h"
#include "editor/app/dispatcher.h"
#include "editor/app/idle_tasks.h"
#include "editor/app/undo_steps.h"
#include "editor/base/edit_field.h"
#include "editor/base/field_changes.h"
#include "editor/base/hooks.h"
#include "editor/base/key_codes.h"
#include "editor/base/key_input.h"
#include "editor/base/params.h"
#include "editor/base/recovery_file.h"
#include "editor/base/screen.h"
#include "editor/base/window_size.h"
#include "editor/demac/levels.h"
#include "editor/demac/playback.h"
#include "editor/demac/player.h"
#include "editor/demac/recording.h"
#include "editor/demac/prefix_commands.h"
#include "editor/edit/char_entry.h"
#include "editor/edit/edit_state.h"
#include "editor/edit/field_display.h"
#include "editor/edit/undo_journal.h"
#include "modules/sdk/load_back.h"
#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/dosfs.h"
#include "platform/process.h"

namespace dm {

StartupState startup;
void (*end_process)(int status) = [](int status) { std::exit(status); };

namespace {

// Whenever DM ends, the field goes to the recovery file (DALMO.EDT in
// tempdisk, or this DM's own name beside it when another DM holds that), so
// that what was typed since the last SAVE can be brought back with LOAD.
// True when the file was written (or there is no field to lose).
bool save_on_leaving() { return !field || autosave(recovery_name().c_str()) > 0; }

// What the line DM leaves on the terminal adds about the field the saved
// one replaced: where this run kept it, or that it could not.
std::string about_earlier_field() {
    if (earlier_field_kept()) {
        const std::string bak = recovery_backup_path();
        const std::string load = load_back::command(bak, shm->esysd);
        return "; the field it replaced is in " + bak + (load.empty() ? "" : " (" + load + ")");
    }
    if (!recovery.keep_error.empty())
        return "; the field it replaced could not be kept as " + recovery_backup_path() + " (" + recovery.keep_error + ")";
    return {};
}

// The line left on the terminal: where the field went and the command that
// brings it back in the next DM (which may have another data directory:
// none is counted on), and where the field it replaced went.
std::string saved_farewell(const std::string& lead) {
    const std::string file = recovery_path();
    const std::string load = load_back::command(file, shm->esysd);
    return lead + "the edit field was saved to " + file + (load.empty() ? "" : "; " + load + " brings it back") +
           about_earlier_field();
}

// The field could not be saved at a confirmed exit: the user decides.
bool leave_unsaved() {
    MessageShadow shadow(Kind::Error);
    place_cursor(shm->er3 + 1, 1);
    show_message(("\nThe edit field could not be saved to " + recovery_path() + "!").c_str());
    show_message("\nLeave all the same and lose it (Y/N)?");
    const platform::PcKey k = direct_key();
    return k.ch == 'Y' || k.ch == 'y';
}

// The notice line of the first screen until the first key: that another
// DM holds DALMO.EDT (where this one's field goes comes first) and that
// the run before in this one's place ended without its exit, else what
// the start made for the user (his directories, the data set); the longest
// text that fits, the last one cut to the line when none does.
void show_start_notice() {
    std::string about_recovery = recovery_notice();
    const std::string unended = unended_run_notice();
    if (!unended.empty()) about_recovery += (about_recovery.empty() ? "" : "; ") + unended;
    const std::vector<std::string> texts =
        about_recovery.empty() ? startup.first_notice : std::vector<std::string>{about_recovery};
    if (texts.empty()) return;
    const std::size_t width = static_cast<std::size_t>(shm->ec3 + 8);
    for (const std::string& text : texts) {
        if (text.size() > width && &text != &texts.back()) continue;
        std::snprintf(screen.notice_buf, sizeof screen.notice_buf, "%s", text.c_str());
        screen.notice_text = screen.notice_buf;
        screen.notice_shadow = kShadowError;
        screen.notice_until_key = true;
        return;
    }
}

}  // namespace

void leave_dm(int status, bool start_failed) {
    // A proper end: the next start in this place has nothing to tell.
    drop_run_marker();
    if (console) console->shutdown();
    if (start_failed && printed_log()[0]) {
        // The start-up messages were shown on the screen; leave them on the
        // terminal too.
        const std::string text = platform::cp437_to_utf8(printed_log()) + "\n";
        if (::write(1, text.data(), text.size()) < 0) {
        }
    }
    if (!startup.farewell.empty()) std::fprintf(stderr, "%s\n", startup.farewell.c_str());
    end_process(status);
    std::exit(status);
}

void leave_editor(int status) {
    if (save_on_leaving()) {
        startup.farewell = saved_farewell("DM: ");
    } else if (leave_unsaved()) {
        startup.farewell = "DM: the edit field was not saved";
    } else {
        return;
    }
    clear_screen(kShadowOutside);
    set_cursor_shape(6, 7);
    leave_dm(status);
}

int exit_confirm(bool interrupt) {
    keys.in_exit_confirm = true;
    if (!ask_to_write_field_file(interrupt)) {
        keys.in_exit_confirm = false;
        return 0;
    }
    // The exit key may come from a demac, which then answers too; Ctrl-C
    // is the user's, and so is the answer: a playing demac waits meanwhile
    // and a recording does not keep it.
    const Key answer = ask("Exit from DALMO 62K (Y/N)?", interrupt ? Answerer::User : Answerer::Anyone);
    if (answer.is_char('Y') || answer.is_char('y')) leave_editor(0);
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
            startup.farewell = "DM: terminal gone; the edit field could not be saved to " + recovery_path();
            if (save_on_leaving())
                startup.farewell = saved_farewell("DM: terminal gone; ");
        }
    }
    leave_dm(1);
}

void start_first_demac() {
    // Only a demac from the command line starts with the bare system drive as data directory; one
    // from the parameter file keeps edisk.
    if (startup.start_mode > 0) copy_text(shm->edisk, shm->sysdrive);
    place_cursor(shm->er3 + 1, 1);
    // As TUTOR with the name: the demac finds "(start)@" in the tutstack.
    player.start_mode = true;
    start_demac_words({"TUTOR", startup.start_demac});
    player.start_mode = false;
    redraw();
}

Key read_command_key(int prev_code) {
    draw_header_columns_if_typing_slowly();
    place_cursor(shm->cur_row, shm->cur_col);
    keys.prev_key = static_cast<std::int16_t>(prev_code);
    return read_key(Wait::BetweenCommands);
}

void carry_out(Key key) {
    shm->module_info[0] = 0;
    // F1 on a notice cut at the screen's edge shows it whole; F1 again is
    // help. A playing demac's F1 is help: nobody would answer the wait.
    const bool whole_notice = key.is(CODE_HELP) && keys.prev_key != CODE_HELP && shm->demac_mode != 2 &&
                              notice_is_cut();
    if (whole_notice) show_whole_notice();
    drop_module_notice();
    if (whole_notice) return;
    if (key.special) dispatch_special(key.code);
    else enter_character(key.code);
}

int main_loop_step(int prev_code) {
    const Key key = read_command_key(prev_code);
    step_before_key(key);
    carry_out(key);
    step_after_key(key);
    return key.code;
}

void main_loop() {
    int code = 0;
    for (;;) {
        if (startup.start_mode != 0) {
            place_cursor(shm->cur_row, shm->cur_col);
            start_first_demac();
            startup.start_mode = 0;
        }
        code = main_loop_step(code);
    }
}

CommandLine parse_command_line(int argc, char** argv) {
    CommandLine cl;
    int i = 0;
    if (argc > 0 && std::strncmp(argv[0], "/S:", 3) == 0) {
        cl.apu = argv[0] + 3;
        i = 1;
    }
    for (; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--") == 0) {
            if (i + 1 < argc) cl.name = argv[i + 1];
            break;
        }
        if (a[0] != '-' || a[1] == 0) {
            cl.name = a;
            break;
        }
        if (std::strcmp(a, "-e") == 0 || std::strcmp(a, "--edit") == 0) cl.edit = true;
        else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) cl.help = true;
        else if (std::strcmp(a, "--version") == 0) cl.version = true;
        else {
            cl.error = std::string("unknown option ") + a;
            return cl;
        }
    }
    if (cl.edit && !cl.name && !cl.help && !cl.version) cl.error = "-e needs the name of a file";
    return cl;
}

namespace {

// The name on the command line as a host word: a plain name lies in the
// working directory.
platform::HostWord command_line_file(const char* name) {
    const std::string word = platform::is_host_word(name) ? std::string(name) : std::string("./") + name;
    return platform::DosFs::instance().host_word(word);
}

bool is_demac_name(const char* name) {
    if (std::strchr(name, '/')) return false;
    const char* dot = std::strrchr(name, '.');
    return dot && strcasecmp(dot, ".TUT") == 0;
}

// The text file named on the command line, read and checked before the
// screen opens: a file that no field can hold is refused with nothing
// shown. False with the reason in the farewell.
bool read_command_line_file(const CommandLine& cl, std::string& dos, TextFileRead& read) {
    const platform::HostWord w = command_line_file(cl.name);
    if (w.kind == platform::HostWord::NoHome) {
        startup.farewell = "DM: ~/ names no directory: HOME is not set";
        return false;
    }
    if (w.kind != platform::HostWord::Dos) {
        const std::string dir = w.host.substr(0, std::max<std::size_t>(w.host.rfind('/'), 1));
        startup.farewell = "DM: no drive holds " + w.host + ";\nadd one to DALMO_DRIVES, e.g. DALMO_DRIVES='C=/;H=" +
                           dir + "'";
        return false;
    }
    // The system's paths live in 64-byte buffers.
    if (w.dos.size() >= 64) {
        const std::string dir = w.host.substr(0, std::max<std::size_t>(w.host.rfind('/'), 1));
        startup.farewell = "DM: the DOS path of " + std::string(cl.name) + ", " + w.dos +
                           ", is longer than 63 characters;\nmap a drive to its directory, e.g. "
                           "DALMO_DRIVES='C=/;H=" + dir + "'";
        return false;
    }
    read = read_text_file(w.dos, cl.name, cl.edit);
    if (!read.why.empty()) {
        startup.farewell = "DM: " + read.why + "; nothing was changed";
        return false;
    }
    dos = w.dos;
    return true;
}

// The parameter file of /S:. A DOS path or a plain name (taken in the
// system directory) stands as it is; a host path, as the shell completes
// it (/home/ann/my.apu, ./my.apu, ~/my.apu), reaches the file through the
// drive that holds its directory. False with the reason in the farewell.
bool take_apu_path(const char* apu) {
    if (!platform::is_host_word(apu)) {
        copy_text(settings.apu_path, apu);
        return true;
    }
    const platform::HostWord w = platform::DosFs::instance().host_word(apu);
    const std::string dir = w.host.substr(0, std::max<std::size_t>(w.host.rfind('/'), 1));
    if (w.kind == platform::HostWord::NoHome) {
        startup.farewell = "DM: ~/ names no directory: HOME is not set";
        return false;
    }
    if (w.kind != platform::HostWord::Dos) {
        startup.farewell = "DM: no drive holds the parameter file " + w.host +
                           ";\nadd one to DALMO_DRIVES, e.g. DALMO_DRIVES='C=/;H=" + dir + "'";
        return false;
    }
    if (w.dos.size() >= sizeof settings.apu_path) {
        startup.farewell = "DM: the DOS path of the parameter file " + std::string(apu) + ", " + w.dos +
                           ", is longer than 63 characters;\nmap a drive to its directory, e.g. "
                           "DALMO_DRIVES='C=/;H=" + dir + "'";
        return false;
    }
    copy_text(settings.apu_path, w.dos.c_str());
    return true;
}

}  // namespace

bool names_text_file(const CommandLine& cl) {
    if (!cl.name) return false;
    if (cl.edit) return true;
    const platform::HostWord w = command_line_file(cl.name);
    struct stat st{};
    if (w.host.empty() || ::stat(w.host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return !is_demac_name(cl.name);
}

void run_editor(const CommandLine& cl) {
    copy_text(settings.apu_path, shm->esysd);
    append_text(settings.apu_path, "DALMO.APU");
    if (cl.apu && !take_apu_path(cl.apu)) leave_dm(1, true);
    const bool text = names_text_file(cl);
    std::string text_dos;
    TextFileRead read;
    if (text && !read_command_line_file(cl, text_dos, read)) leave_dm(1, true);
    startup.start_mode = static_cast<std::int16_t>(cl.name && !text ? 1 : 0);
    if (startup.start_mode) copy_text(startup.start_demac, cl.name);
    if (init_editor(settings.apu_path, true) < 0) leave_dm(1, true);
    copy_text(settings.saved_edisk, shm->edisk);
    show_start_notice();
    if (text) {
        // The file takes the place of START.EDT and start_demac.
        if (take_text_file(text_dos, read) < 0) leave_dm(1, true);
    } else if (startup.start_mode == 0) {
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
    hooks.end = [](int status) { leave_dm(status); };
    hooks.demac_key = play_next_key;
    hooks.record_key = write_recorded_key;
    hooks.suspend_demac = suspend_demac_file;
    hooks.resume_demac = resume_demac_file;
    hooks.demac_before_module = before_module;
    hooks.demac_after_module = after_module;
    hooks.start_demac = demac_start_hook;
    set_prefix_dispatcher(dispatch_special);
    hooks.block_operation = block_operation;
    hooks.draw_notice = [] { draw_notice(screen.notice_shadow); };
    hooks.paste = paste_step;
    set_journal_tie({field_file_tie, put_back_field_file_tie});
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
    player = DemacPlayer{};
    prefix = PrefixState{};
    recovery = RecoveryState{};
    field_changes = FieldChanges{};
    journal_reset();
    undo_steps_reset();
    take_time(false);
    startup = StartupState{};
    idle_tasks = IdleTasks{};
    set_module_name("");
    forget_printed_log();
    field_file = FieldFile{};
    unsetenv("DALMO_TEXT_FILE");
    install_hooks();
    // The version for the modules (SYSTEM reports it), as the banner has it.
    const std::string version = std::string(1, kVersion[0]) + "." + (kVersion + 1);
    setenv("DALMO_VERSION", version.c_str(), 1);
}

}  // namespace dm
