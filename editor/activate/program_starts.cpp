#include "editor/activate/program_starts.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "editor/activate/activation.h"
#include "editor/activate/edit_file.h"
#include "editor/activate/module_start.h"
#include "editor/base/edit_field.h"
#include "editor/base/key_input.h"
#include "editor/base/params.h"
#include "editor/base/screen.h"
#include "editor/base/hooks.h"
#include "modules/sdk/words.h"
#include "platform/codepage.h"
#include "platform/command_interpreter.h"
#include "platform/dosfs.h"
#include "platform/process.h"

namespace dm {

namespace {

// The host file of a program named as written: the name itself or, when it
// has no extension, the name with ".EXE".
std::string program_file(const std::string& name) {
    std::string host = resolve_program(name);
    if (!host.empty()) return host;
    std::size_t slash = name.find_last_of("\\:");
    if (name.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos)
        return resolve_program(name + ".EXE");
    return {};
}

void run_child(const std::vector<std::string>& argv) {
    std::string host = program_file(argv[0]);
    platform::RunResult rr;
    if (host.empty()) {
        rr.dos_error = 2;
    } else {
        if (console) console->release_for_child(true);
        rr = platform::run_program(host, argv);
        if (console) console->reclaim_after_child();
        hang_up_if_asked();
    }
    if (rr.dos_error) start_failure_report(rr.dos_error);
}

// While the terminal is still the command's: "Press any key!" under its
// output, and one key, before the editor's screen comes back. True when
// the key was Ctrl-C.
bool hold_output() {
    const char prompt[] = "Press any key!";
    if (::write(1, prompt, sizeof prompt - 1) < 0) {
    }
    termios saved{};
    bool have = isatty(0) && tcgetattr(0, &saved) == 0;
    if (have) {
        termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(0, TCSANOW, &raw);
    }
    // Read straight from the keyboard: the editor's screen is not back yet,
    // so a Ctrl-C here is answered once it is.
    auto& kb = platform::Keyboard::instance();
    bool interrupted = false;
    for (bool done = false; !done;) {
        switch (kb.wait(-1)) {
            case platform::InputEvent::Key: kb.read(); done = true; break;
            case platform::InputEvent::Interrupt: interrupted = done = true; break;
            case platform::InputEvent::Hangup:
                if (have) tcsetattr(0, TCSANOW, &saved);
                hang_up_now();
            default: break;
        }
    }
    if (have) tcsetattr(0, TCSANOW, &saved);
    return interrupted;
}

}  // namespace

int cmd_child(const Words& words) {
    shm->msg_shadow = kShadowNormal;
    ActivationState& a = activation;
    std::vector<std::string> argv;
    if (words.size() == 1) {
        argv.push_back(std::string(shm->esysd) + "DM.EXE");
    } else if (words.size() == 2) {
        argv.push_back(words[1]);
    } else {
        // The line again, split from the word after CHILD on; a "/" there
        // is an argument like any other.
        read_line(a.line, current_line());
        char* first[1];
        if (dalmo_sdk::split_words(a.line + 1, first, 1) < 1) return kActivationRedraw;
        char* rest = first[0] + std::strlen(first[0]);
        if (rest < a.line + shm->ed1) ++rest;
        char* w[25];
        int n = dalmo_sdk::split_words(rest, w, dalmo_sdk::kMaxCommandWords);
        w[n] = nullptr;
        for (int i = 0; i < n; ++i) argv.emplace_back(w[i]);
    }
    if (!argv.empty()) run_child(argv);
    return kActivationRedraw;
}

int cmd_dos(const Words& words) {
    show_message("\n");
    char buf[257];
    read_line(buf, current_line());
    char* w[2];
    int n = dalmo_sdk::split_words(buf + 1, w, 2);
    std::size_t start;
    if (n >= 1 && w[0][0] == '>') {
        start = static_cast<std::size_t>(w[0] - buf) + 1;
    } else {
        if (words.size() < 2 || n < 2) return kActivationFailed;
        start = static_cast<std::size_t>(w[1] - buf);
    }
    read_line(buf, current_line());
    if (shm->demac_mode > 0) suspend_demac();
    std::string command(buf + start);
    while (!command.empty() && command.back() == ' ') command.pop_back();
    int below = shm->cur_row + 2;  // screen row under the activated line
    scroll_area(0, below, 1, shm->er3 + 2, shm->ec3 + 8, shm->attr_table['4']);
    set_cursor(below, 1);
    if (console) console->release_for_child(true);
    platform::run_dos_command(command);
    if (shm->demac_mode > 0) resume_demac();
    hang_up_if_asked();  // the command gave way to a SIGTERM or SIGHUP
    const bool interrupted = !shm->run_mode && shm->demac_mode == 0 && hold_output();
    if (console) console->reclaim_after_child();
    if (interrupted) ask_exit_question();
    return kActivationRedraw;
}

int help_module_start(const char* topic) {
    char t[64];
    copy_text(t, topic);
    if (activation.saved_command_word[0] && topic[0] != '?')
        copy_text(t, activation.saved_command_word[0] == '>' ? "DOS" : activation.saved_command_word);
    copy_text(shm->module_info, t);
    append_text(shm->module_info, ">");
    append_text(shm->module_info, settings.qpath);  // a long qpath is cut
    set_module_name("Q");
    return start_module("C");
}

int cmd_help(const Words&) {
    help_module_start("HELP");
    return kActivationRedraw;
}

int cmd_help_f(const Words&) {
    help_module_start("F");
    return kActivationRedraw;
}

int mask_module_start(const char* request) {
    copy_text(shm->module_info, request);
    set_module_name("ACT");
    return start_module(".\\FI\\");
}

int start_named_demac(const char* name) { return start_demac(name); }

}  // namespace dm
