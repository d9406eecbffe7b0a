#include "editor/activate/setup.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "editor/activate/activation.h"
#include "editor/activate/module_start.h"
#include "editor/base/edit_field.h"
#include "editor/base/key_input.h"
#include "editor/base/params.h"
#include "editor/base/recovery_file.h"
#include "editor/base/screen.h"
#include "editor/base/window_size.h"
#include "editor/edit/shadow_pool.h"
#include "platform/clock.h"

namespace dm {

namespace {

std::int16_t clamp16(std::int16_t v, int lo, int hi) {
    return static_cast<std::int16_t>(v < lo ? lo : v > hi ? hi : v);
}

void take_text(const char* name, char* var, std::size_t cap) {
    char v[256];
    if (get_param(name, v, sizeof v)) copy_text(var, cap, v);
}

int timed_speed_factor() {
    using clk = std::chrono::steady_clock;
    // The system timer ticked in steps; the steady clock needs no wait for
    // a step, but the figure keeps its formula.
    auto t0 = clk::now();
    volatile std::uint32_t counter = 0;
    for (int i = 0; i < 2000; ++i)
        for (int k = 0; k < 100; ++k) counter = counter + 1;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clk::now() - t0).count();
    return static_cast<int>(5000 / (ms + 10) + 1);
}

// The parameters that set the field and the window must make a field the
// editor can address and a window the screen can hold (er3 and ec3 are the
// most the window shows; 0 lets the terminal decide).
bool check_dimensions(long ed1, long ed2, long ed3, long er3, long ec3) {
    char msg[200];
    long bytes = (ed2 + ed3) * ed1;
    if (ed1 < 2 || ed1 > 253)
        std::snprintf(msg, sizeof msg, "\nParameter ed1=%ld is outside 2..253!", ed1);
    else if (ec3 < 0 || ec3 > kMaxWindowCols)
        std::snprintf(msg, sizeof msg, "\nParameter ec3=%ld is outside 0..%d!", ec3, kMaxWindowCols);
    else if (er3 < 0 || er3 > kMaxWindowRows)
        std::snprintf(msg, sizeof msg, "\nParameter er3=%ld is outside 0..%d!", er3, kMaxWindowRows);
    else if (ed2 < 1)
        std::snprintf(msg, sizeof msg, "\nParameter ed2=%ld is smaller than 1!", ed2);
    else if (ed2 < er3)
        std::snprintf(msg, sizeof msg, "\nParameter ed2=%ld is smaller than er3=%ld!", ed2, er3);
    else if (ed3 < 0)
        std::snprintf(msg, sizeof msg, "\nParameter ed3=%ld is negative!", ed3);
    else if (bytes > 65535)
        std::snprintf(msg, sizeof msg, "\nParameters ed1, ed2, ed3 give a field of %ld bytes, more than 65535!", bytes);
    else
        return true;
    dos_print(msg);
    direct_key();
    return false;
}

// A parameter file that is refused (missing, too large, sizes out of
// range, no key labels, no room) leaves the parameters the editor had:
// their text, which every later question for a parameter reads, and the
// name modules learn it by.
class ParamsKept {
public:
    ParamsKept() : text_(shm->apu_text, sizeof shm->apu_text) {
        if (const char* env = std::getenv(kParamFileEnv)) file_ = env;
    }
    ParamsKept(const ParamsKept&) = delete;
    ParamsKept& operator=(const ParamsKept&) = delete;
    ~ParamsKept() {
        if (taken_) return;
        std::memcpy(shm->apu_text, text_.data(), sizeof shm->apu_text);
        if (file_) setenv(kParamFileEnv, file_->c_str(), 1);
        else unsetenv(kParamFileEnv);
    }
    void take() { taken_ = true; }

private:
    std::string text_;
    std::optional<std::string> file_;
    bool taken_ = false;
};

}  // namespace

void report_no_field_space() {
    MessageShadow shadow(Kind::Error);
    dos_print("\nNot space enough for the edit field!");
    press_any_key();
}

int init_editor(const char* path, bool first) {
    std::memset(shm->blanks, ' ', 256);
    shm->blanks[256] = 0;
    clear_saved_command_word();
    ParamsKept kept;
    if (read_params(path) < 0) return -1;
    std::int16_t ibm = param_number("IBM", shm->display_type);
    shm->display_type = ibm == 0 ? 1 : ibm;
    // The screen is opened (at start-up) and the processor timed while CLEAR
    // reads the key labels: the figure is the same, the wait is shorter.
    static int timed;
    timed = 0;
    if (load_key_labels([] {
            ensure_screen();
            timed = timed_speed_factor();
        }) < 0)
        return -1;
    shm->speed_factor = static_cast<std::int16_t>(timed);
    shm->msg_shadow = kShadowNormal;
    // A refused parameter file leaves the field the editor has (SETUP).
    // Sizes are read wide, so that a value past 16 bits is refused by the
    // limits instead of being taken at the end of the range.
    screen.notice_text = nullptr;
    const long ed1 = param_size("ed1", 101), ed2 = param_size("ed2", 100), ed3 = param_size("ed3", 20);
    const long er3 = param_size("er3", 23), ec3 = param_size("ec3", 72);
    if (!check_dimensions(ed1, ed2, ed3, er3, ec3)) return -1;
    shm->ed1 = static_cast<std::uint16_t>(ed1);
    shm->ed2 = shm->last_line = static_cast<std::uint16_t>(ed2);
    shm->ed3 = static_cast<std::uint16_t>(ed3);
    shm->last_col = static_cast<std::uint16_t>(ed1 - 1);
    // new_field fits the window in force to them and to the terminal.
    window_size.er3_param = static_cast<std::uint16_t>(er3);
    window_size.ec3_param = static_cast<std::uint16_t>(ec3);
    if (new_field() < 0) {
        report_no_field_space();
        return -1;
    }
    kept.take();
    forget_shadow_edit();
    copy_text(settings.last_disk, "Y:");
    char drive[3] = {shm->esysd[0], ':', 0};
    copy_text(shm->sysdrive, drive);
    // A shared system directory sends the user's files to his own
    // directories, the module results among them.
    const bool per_user = !settings.user_edisk.empty();
    // The results go to RESULTS beside the data, in the system directory
    // (where DOS ran DM from, so that "C:RESULTS" named it there); a system
    // directory too long for that keeps the drive's RESULTS.
    const char* results_base = per_user ? settings.user_edisk.c_str() : shm->esysd;
    if (std::strlen(results_base) + std::strlen("RESULTS") >= sizeof shm->eout) results_base = shm->sysdrive;
    copy_text(shm->eout, results_base);
    append_text(shm->eout, "RESULTS");
    copy_text(settings.qpath, shm->esysd);
    append_text(settings.qpath, "Q\\EDQ");
    copy_text(shm->tempdisk, per_user ? settings.user_tempdisk.c_str() : shm->esysd);
    char edisk[256];
    if (get_param("edisk", edisk, sizeof edisk)) {
        copy_text(shm->edisk, edisk);
    } else if (per_user) {
        copy_text(shm->edisk, settings.user_edisk.c_str());
    } else {
        copy_text(shm->edisk, shm->esysd);
        append_text(shm->edisk, "D\\");
    }
    take_text("tempdisk", shm->tempdisk, sizeof shm->tempdisk);
    claim_recovery_file();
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
    copy_text(settings.user_modules, settings.user_modules_default.c_str());
    take_text("user_modules", settings.user_modules, sizeof settings.user_modules);
    settings.break_demac[0] = 0;
    take_text("break_demac", settings.break_demac, sizeof settings.break_demac);
    return 1;
}

}  // namespace dm
