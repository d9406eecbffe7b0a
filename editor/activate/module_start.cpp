#include "editor/activate/module_start.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "editor/activate/field_file.h"
#include "editor/base/edit_field.h"
#include "editor/base/key_input.h"
#include "editor/base/params.h"
#include "editor/base/recovery_file.h"
#include "editor/base/screen.h"
#include "editor/base/hooks.h"
#include "editor/edit/edit_state.h"
#include "editor/edit/field_display.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/user_dirs.h"

namespace dm {

namespace {

char g_module_name[33] = "";
ModuleEnd g_last_end;

// Counts changes of the clock second, looking for a key every 50 ms. The first second may be
// partly gone, so 2 waits between one and two seconds.
void wait_child_seconds(int seconds) {
    for (int i = 0; i < seconds; ++i) {
        std::int64_t s = platform::now_seconds();
        while (platform::now_seconds() == s) {
            if (wait_with_clock(50, [] {}, true)) {
                direct_key();  // the key ends the wait and is consumed
                return;
            }
        }
    }
}

// The canonical host form of a directory, or empty when it does not exist.
std::string real_directory(const std::string& host) {
    char buf[PATH_MAX];
    if (!realpath(host.c_str(), buf)) return {};
    return buf;
}

}  // namespace

namespace {

// True when the host program lies in the directory (a DOS path) or below it,
// every link and ".." on the way resolved.
bool inside_directory(const std::string& host, const char* dos_dir) {
    auto sys = platform::DosFs::instance().host_path(dos_dir);
    if (!sys) return false;
    std::string root = real_directory(*sys);
    std::size_t slash = host.find_last_of('/');
    if (root.empty() || slash == std::string::npos) return false;
    // The directory that holds the program, with every link and ".." on the
    // way resolved; the program itself may be a link installed there.
    std::string dir = real_directory(slash == 0 ? "/" : host.substr(0, slash));
    if (dir.empty()) return false;
    if (root.back() != '/') root += '/';
    return (dir + '/').compare(0, root.size(), root) == 0;
}

}  // namespace

bool in_system_directory(const std::string& host) { return inside_directory(host, shm->esysd); }

UserModule find_user_module(const char* prefix, const char* name) {
    UserModule u;
    const std::string dir = settings.user_modules;
    if (dir.empty() || std::strcmp(prefix, "!") != 0 || !name[0] || std::strpbrk(name, ":\\")) return u;
    const std::string dos = dir + (dir.back() == '\\' || dir.back() == ':' ? "" : "\\") + "!" + name + ".EXE";
    const std::string host = resolve_program(dos);
    if (host.empty() || !inside_directory(host, dir.c_str())) return u;
    // A directory or a program that somebody else may change would run his
    // code as the user's.
    const std::string host_dir = real_directory(*platform::DosFs::instance().host_path(dir));
    const std::string in_dir = platform::unsafe_for_programs(host_dir);
    const std::string in_file = platform::unsafe_for_programs(host);
    if (!in_dir.empty()) {
        u.refused = "\nModule directory not used (" + in_dir + "):\n" + dir;
        return u;
    }
    if (!in_file.empty()) {
        u.refused = "\nModule not used (" + in_file + "):\n" + dos;
        return u;
    }
    u.dos = dos;
    u.host = host;
    return u;
}

const ModuleEnd& last_module_end() { return g_last_end; }

void set_module_name(const char* name) { copy_text(g_module_name, name); }
const char* module_name() { return g_module_name; }

// With esysd "C:\DM\", prefix "!" and name "CLEAR" the path is "C:\DM\!CLEAR.EXE". A path over 65
// characters comes back empty, which resolve_program passes on and start_module treats as a
// program not found.
std::string module_program_path(const char* prefix, const char* name) {
    std::string p;
    if (!(name[0] && name[1] == ':')) p = shm->esysd;
    p += prefix;
    p += name;
    p += ".EXE";
    if (p.size() > 65) return {};
    return p;
}

std::string resolve_program(const std::string& dos_path) {
    auto& fs = platform::DosFs::instance();
    if (dos_path.empty()) return {};
    auto h = fs.host_path(dos_path);
    // This asks only whether the name exists; whether it can run shows when it is started.
    if (h && access(h->c_str(), F_OK) == 0) return *h;
    if (dos_path.size() > 4 && strcasecmp(dos_path.c_str() + dos_path.size() - 4, ".EXE") == 0) {
        h = fs.host_path(dos_path.substr(0, dos_path.size() - 4));
        if (h && access(h->c_str(), F_OK) == 0) return *h;
    }
    return {};
}

void start_failure_report(int dos_error) {
    const char* text = dos_error == 12                     ? "\nNot enough memory!\n"
                       : dos_error == 2 || dos_error == 8 ? "\nOperation not available!\n"
                                                          : "";
    report_and_wait(text, Kind::Error);
}

int start_module(const char* prefix, void (*meanwhile)()) {
    // A playing demac's keys are not typed ahead: what the user typed
    // meanwhile stays for the player (its speed keys, '.').
    const bool demac_playing = shm->demac_mode == 2;
    demac_before_module();
    g_module_name[32] = 0;
    std::string path = module_program_path(prefix, g_module_name);
    shm->result_word = 1;
    shm->table_offset = dalmo::offset_of(*shm, shm->table);
    dalmo::fill_module_table(*shm);
    char address[16];
    std::snprintf(address, sizeof address, "%ld", static_cast<long>(static_cast<std::int32_t>(shm->table_offset)));
    std::uint16_t ed1 = shm->ed1, ed2 = shm->ed2, ed3 = shm->ed3;

    platform::RunResult rr;
    std::string host = resolve_program(path);
    // A typed name never reaches a host program outside the system directory,
    // or the user's modules directory for a module the system does not have.
    if (!host.empty() && !in_system_directory(host)) host.clear();
    std::string refused;
    if (host.empty()) {
        UserModule u = find_user_module(prefix, g_module_name);
        host = u.host;
        if (!host.empty()) path = u.dos;
        refused = u.refused;
    }
    const std::uint32_t editor_pid = shm->editor_pid;
    char esysd[sizeof shm->esysd];
    copy_text(esysd, shm->esysd);
    if (host.empty()) {
        rr.dos_error = 2;
        if (meanwhile) meanwhile();
    } else {
        shm->terminal_touched = 0;
        // The help path in force (QPATH changes it) is not in the region.
        setenv("DALMO_QPATH", settings.qpath, 1);
        // REPLACE and REDIM write this DM's recovery file, not another's.
        publish_recovery_file();
        give_video_view();
        // The keys typed ahead go to the module, which reads them before
        // the terminal (what does not fit in the area stays, in order,
        // behind what comes back).
        shm->type_ahead.count = 0;
        if (!demac_playing) platform::Keyboard::instance().hand_over(shm->type_ahead, platform::Keyboard::HandOver::ModuleStart);
        if (console) console->release_for_child(false);
        rr = platform::run_module(host, {path, address}, meanwhile);
        // What it did not use comes back, ahead of what the terminal sends;
        // a module that does not know the area leaves the keys there.
        platform::Keyboard::instance().take_back(shm->type_ahead);
        // What a module wrote into the 80 columns of slot 38 shows.
        take_video_view();
        field_file_is_known_now();
        // A module that died, or failed and said why on its standard error
        // (a Python traceback), may have drawn without saying so.
        if (console)
            console->reclaim_after_child(shm->terminal_touched != 0 || rr.signal != 0 || rr.exit_status != 0);
    }
    const bool region_mended = restore_region_header(editor_pid, esysd);
    const bool demac_mended = demac_after_module();
    // Shadow-line editing holds the slot of the line below meanwhile.
    const bool mended = restore_invariants(ed1, ed2, ed3, &edit.shadow_edit_line, &edit.saved_shadow_entry);
    g_last_end = ModuleEnd{rr.dos_error == 0 && rr.signal == 0 && rr.exit_status == 0, false};
    resume_demac();      // the demac goes on where the module left it
    hang_up_if_asked();  // a SIGTERM or SIGHUP ended the wait
    if (settings.child_wait > 0) wait_child_seconds(settings.child_wait);
    if (rr.dos_error) {
        if (shm->run_mode) {
            shm->run_mode = 0;
        } else {
            if (!refused.empty()) {
                report(refused, Kind::Error);
            }
            start_failure_report(rr.dos_error);
            g_last_end.reported = true;
        }
        return -1;
    }
    if (rr.signal) {
        place_cursor(shm->er3 + 1, 1);
        reportf_and_wait(Kind::Error, "\nModule %.32s ended abnormally (signal %d)!", g_module_name, rr.signal);
        g_last_end.reported = true;
        return -1;
    }
    if (region_mended || demac_mended || mended) {
        // Three reports with the longest names pass the message buffer.
        char report[400] = "";
        const auto say = [&](const char* what) {
            const std::size_t used = std::strlen(report);
            std::snprintf(report + used, sizeof report - used, "\nModule %.32s %s", g_module_name, what);
        };
        if (region_mended) say("damaged the shared region's header or key labels; restored!");
        if (demac_mended) say("left the demac state out of order; restored!");
        if (mended) say("left the window or the field out of order; corrected!");
        place_cursor(shm->er3 + 1, 1);
        report_and_wait(report, Kind::Error);
    }
    take_module_notice();
    return shm->result_word;
}

void take_module_notice() {
    const std::size_t n = sizeof kNoticePrefix - 1;
    if (std::strncmp(shm->module_info, kNoticePrefix, n) != 0) return;
    // Kept whole: the notice line cuts it with a mark, F1 shows the rest.
    std::snprintf(screen.notice_buf, sizeof screen.notice_buf, "%.*s",
                  static_cast<int>(sizeof shm->module_info - n), shm->module_info + n);
    shm->module_info[0] = 0;
    screen.notice_text = screen.notice_buf;
    screen.notice_shadow = kShadowError;
    screen.notice_until_key = true;
    draw_notice(screen.notice_shadow);
}

void drop_module_notice() {
    if (!screen.notice_until_key) return;
    screen.notice_until_key = false;
    // If another text has taken the notice line since, it stays; only the wait for a key is over.
    if (screen.notice_text != screen.notice_buf) return;
    screen.notice_text = nullptr;
    draw_notice(screen.notice_shadow);
}

int load_key_labels(void (*meanwhile)()) {
    copy_text(shm->module_info, "?KEY LABELS");
    set_module_name("CLEAR");
    start_module("!", meanwhile);
    // CLEAR has to replace the request, so a '?' still in front means it did not start or did not
    // deliver. That is why the result of start_module is not looked at.
    if (shm->module_info[0] == '?') {
        dos_print("\nDALMO.LAB missing!");
        direct_key();
        return -1;
    }
    return 1;
}

}  // namespace dm
