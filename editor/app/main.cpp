// DM: the program. Sets up the platform (shared region, terminal, keyboard,
// DOS drives), derives the system directory and runs the editor.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "editor/app/startup.h"
#include "editor/base/params.h"
#include "editor/base/region.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "platform/dosfs.h"
#include "platform/keyboard.h"
#include "platform/shared_region.h"
#include "platform/terminal_caps.h"
#include "platform/user_dirs.h"
#include "dalmo_version.h"

namespace {

// Goes to stdout for --help and to stderr after a wrong command line. The 252 columns and 64 KB
// repeat the limits of check_dimensions in setup.cpp (ed1 at most 253, one place of it the control
// character; at most 65535 bytes for the field), so a change there needs one here.
const char kUsage[] =
    "Usage: DM [/S:parameter-file] [-e] [--] [file | demac]\n"
    "       DM --help | --version\n"
    "The full-screen editor of the system. It reads DALMO.APU from its own\n"
    "directory (or the file named with /S:), loads START.EDT and waits for keys.\n"
    "DM FILE edits a text file: FILE is an existing file (from the working\n"
    "directory) that is not a demac (its extension is not .TUT, or the name\n"
    "holds a '/'). Its lines fill a field made large enough for them (lines of\n"
    "252 columns and 64 KB at most); a file that does not fit is refused and left\n"
    "alone. The header shows its name; SAVEP alone writes it back, and F8 asks\n"
    "\"Write FILE (Y/N/Esc)?\" first when the field differs from the file. The\n"
    "lines you did not change are written as the file has them (tabs, UTF-8 or\n"
    "code page 437 bytes, CR LF); changed ones take the file's line end.\n"
    "Any other name names a demac. A demac is a recorded key sequence (a .TUT\n"
    "file) that DM plays as if typed; one named here starts at once, in place of\n"
    "START.EDT.\n"
    "Esc on a line runs the command written on it; F1 gives help. Ctrl-Z (or\n"
    "Alt-Backspace) undoes the last step: a run of typing on a line, an editing\n"
    "key, a command or module that changed the field, a demac run; Ctrl-Y redoes\n"
    "it, UNDO n and REDO n on a line move n steps (the last 200 are kept). They\n"
    "no longer type the characters 26 and 25: Alt-F7 types any code. F8 (or Ctrl-C)\n"
    "asks \"Exit from DALMO 62K (Y/N)?\" and leaves on Y, saving the field to\n"
    "DALMO.EDT in tempdisk (the system directory unless DALMO.APU says\n"
    "otherwise); the line it leaves names the LOAD that brings it back. A DM\n"
    "started while another runs there saves to DALMO1.EDT (DALMO2.EDT ...) and\n"
    "says so. The field an earlier run left in the file is kept once as\n"
    "DALMO.BAK (DALMO1.BAK ...).\n"
    "File names typed to LOAD, SAVE, LOADP, SAVEP, FILE and TUT are DOS paths\n"
    "(C:\\DATA\\NOTES.TXT), or host paths beginning with /, ./, ../ or ~/, which\n"
    "reach the file through the drive that holds its directory. A name ending\n"
    "with '.' has no extension, as on DOS.\n"
    "An installed DM (its directory holds INSTALLED, or you cannot write it)\n"
    "keeps your files in your own directories unless DALMO.APU names others:\n"
    "the data directory edisk is $XDG_DATA_HOME/dalmo (~/.local/share/dalmo),\n"
    "tempdisk with DALMO.EDT is $XDG_STATE_HOME/dalmo (~/.local/state/dalmo).\n"
    "  -e, --edit  edit FILE as a text file, even a demac; a new one is made by\n"
    "              the first write\n"
    "  --          the next argument is the name, even when it begins with -\n"
    "  --help, -h  this text\n"
    "  --version   the version of DM\n"
    "Text pasted into the terminal goes into the field as new lines below the\n"
    "cursor's line; nothing in it is a key.\n"
    "Environment: DALMO_DRIVES maps drive letters to directories, e.g.\n"
    "  DALMO_DRIVES='C=/home/ann/dalmo;D=/mnt/data' (default: C: is /).\n"
    "  NO_COLOR=1 sends no colour (reverse video and bold instead). TERM must name\n"
    "  a terminal that can place its cursor (not dumb).\n";

// The DOS form of the directory that holds the running DM, ending with '\'.
bool system_directory(std::string& esysd, std::string& host_dir, std::string& why) {
    // The link names the running program itself, so the result depends neither on the working
    // directory nor on how DM was called. readlink writes no closing 0; one byte is kept free for
    // it.
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) {
        why = "DM cannot find its own program file";
        return false;
    }
    buf[n] = 0;
    // An alias: the caller's host_dir is filled through it.
    std::string& dir = host_dir;
    dir = buf;
    // The '/' stays: "/opt/dalmo/DM" becomes "/opt/dalmo/". user_directories appends "D/" to it
    // directly.
    dir.erase(dir.rfind('/') + 1);
    auto dos = platform::DosFs::instance().dos_path(dir);
    if (!dos) {
        why = "The directory of DM (" + dir + ") lies on no drive; set DALMO_DRIVES";
        return false;
    }
    esysd = *dos;
    // File names are appended to esysd without a separator, as in esysd + "DM.EXE", so it must end
    // with '\'.
    if (esysd.empty() || esysd.back() != '\\') esysd += '\\';
    // Room for the longest file names the system appends (".\TAB\TAB.EXE").
    if (esysd.size() > 48) {
        // 48 characters and the 13 of ".\TAB\TAB.EXE" make 61, which still fits in 64. A drive
        // mapped to the directory itself shortens the DOS form, hence the advice.
        why = "The system directory " + esysd +
              " is too long for DOS paths of 64 characters.\nMap a drive to it, e.g. "
              "DALMO_DRIVES='C=" + dir + "', or move the system directory";
        return false;
    }
    return true;
}

// A host path as the user knows it: his home as "~".
std::string shown_path(std::string path) {
    // path is a copy, so cutting its closing '/' does not touch the caller's string.
    const char* env = std::getenv("HOME");
    std::string home = env ? env : "";
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    if (!path.empty() && path.back() == '/') path.pop_back();
    // Home must match up to a '/': with HOME=/home/ann, "/home/ann/x" is shown as "~/x" but
    // "/home/anna/x" in full. A home of "/" is not abbreviated, and neither is the home directory
    // itself.
    if (home.size() > 1 && home[0] == '/' && path.compare(0, home.size(), home) == 0 && path.size() > home.size() &&
        path[home.size()] == '/')
        return "~" + path.substr(home.size());
    return path;
}

// The notice of the first screen after a start that made the user's
// directories or gave him the system's data set: the longest text first,
// the others for a narrower notice line.
void tell_what_was_made(const std::vector<std::string>& made, const std::string& data,
                        const std::vector<std::string>& copied) {
    // On an ordinary start nothing was made or copied, and first_notice is left alone.
    if (made.empty() && copied.empty()) return;
    std::string set;
    for (const std::string& n : copied) {
        // Files that differ only in their extension are named once, by the part before the first
        // '.'.
        const std::string stem = n.substr(0, n.find('.'));
        if (set.find(stem) == std::string::npos) set += (set.empty() ? "" : ", ") + stem;
    }
    std::string text;
    if (!made.empty()) {
        text = "Made ";
        for (std::size_t i = 0; i < made.size(); ++i) {
            text += (i ? " and " : "") + shown_path(made[i]);
            // The copied set is named beside the data directory when that was made in this start.
            // When it existed already but was empty, the set gets its own clause below.
            if (made[i] == data && !set.empty()) text += " (with " + set + ")";
        }
        const bool data_made = std::find(made.begin(), made.end(), data) != made.end();
        if (!set.empty() && !data_made) text += "; " + set + " copied into " + shown_path(data);
        dm::startup.first_notice = {text + ", for you only", text};
    } else {
        text = "The data set " + set + " was copied into " + shown_path(data);
        dm::startup.first_notice = {text};
    }
    // Must follow the assignments above, which replace the whole list; as the last entry it is the
    // fallback for the narrowest line.
    dm::startup.first_notice.push_back("Made your directories for DM; INSTALLED? on a line tells where");
}

// In a shared system directory (installed, or not writable: see
// platform/user_dirs.h) the user's data and temporary files get directories
// of their own, which must be DOS paths of the same rules as the system
// directory's. Their DOS forms become the defaults of edisk and tempdisk;
// the modules directory in the data directory is the default of
// user_modules. A data directory without files gets the data set of the
// system directory's D.
bool user_directories(const std::string& sysdir, std::string& why) {
    // user_edisk stays empty here, and init_editor takes that as the sign to keep data and
    // temporary files in the system directory.
    if (!platform::system_directory_shared(sysdir)) return true;
    const auto dirs = platform::user_dirs(std::getenv("XDG_DATA_HOME"), std::getenv("XDG_STATE_HOME"),
                                          std::getenv("HOME"));
    if (!dirs) {
        why = "The system directory " + sysdir +
              " is shared and you have no home directory for your files;\nset HOME, or XDG_DATA_HOME "
              "and XDG_STATE_HOME";
        return false;
    }
    // The members are references: storing into d.dos below sets dm::settings directly, and host
    // refers into dirs, which must outlive the table. variable is only for the messages.
    const struct {
        const std::string& host;
        const char* variable;
        std::string& dos;
    } each[] = {{dirs->data, "XDG_DATA_HOME", dm::settings.user_edisk},
                {dirs->state, "XDG_STATE_HOME", dm::settings.user_tempdisk}};
    std::vector<std::string> made;
    for (const auto& d : each) {
        // The DOS form is checked before the directory is made, so a directory that is refused is
        // not created. If the second one fails, the first remains on the disk.
        const auto dos = platform::DosFs::instance().dos_path(d.host);
        if (!dos) {
            why = "Your directory " + d.host + " lies on no drive; add a drive for it to DALMO_DRIVES, e.g. U=" +
                  d.host.substr(0, d.host.size() - 1);
            // The suggested drive mapping above leaves off the last character of the host path,
            // its closing '/'.
            return false;
        }
        if (dos->find_first_of(" ,") != std::string::npos) {
            why = "Your directory " + d.host + " has a blank or a comma, which DOS paths cannot hold;\nset " +
                  d.variable + " to another directory";
            return false;
        }
        // The same room for file names as in the system directory.
        if (dos->size() > 48) {
            why = "Your directory " + *dos + " is too long for DOS paths of 64 characters.\nSet " + d.variable +
                  " to a shorter directory, or add a drive for it to DALMO_DRIVES, e.g. U=" +
                  d.host.substr(0, d.host.size() - 1);
            return false;
        }
        bool new_dir = false;
        if (!platform::make_private_dir(d.host, &new_dir)) {
            why = "Cannot create the directory " + d.host + " for your files: " + std::strerror(errno);
            return false;
        }
        // Only directories made in this start go into the notice; one that was there before is
        // used without a word.
        if (new_dir) made.push_back(d.host);
        d.dos = *dos;
    }
    // Needs the loop to have filled user_edisk, and relies on its closing '\' since the name is
    // appended directly.
    dm::settings.user_modules_default = dm::settings.user_edisk + "modules\\";
    // The copy runs only after both directories have been accepted, since its target must exist by
    // then. Its result, the names of the copied files, feeds the notice.
    tell_what_was_made(made, dirs->data, platform::copy_data_set(sysdir + "D/", dirs->data));
    return true;
}

}  // namespace

// The order of the steps matters: questions answered from the command line come first, then the
// tests of the terminal, then drives, directories, signal handlers and the shared region, and the
// editor last. A start that is refused ends with status 2 and a message on stderr.
int main(int argc, char** argv) {
    const dm::CommandLine cl = dm::parse_command_line(argc - 1, argv + 1);
    if (!cl.error.empty()) {
        std::fprintf(stderr, "DM: %s\n%s", cl.error.c_str(), kUsage);
        return 2;
    }
    // Help and version are answered before the terminal test, so their output can go into a pipe
    // or a file.
    if (cl.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (cl.version) {
        std::puts("DM " DALMO_VERSION " (DALMO 62K editor for Linux terminals)");
        return 0;
    }
    // Tested while the terminal is still untouched, so the message appears as ordinary text.
    if (!isatty(0) || !isatty(1)) {
        std::fputs("DM: standard input and output must be a terminal\n", stderr);
        return 2;
    }
    if (const char* term = std::getenv("TERM"); !platform::terminal::cursor_addressing(term)) {
        std::fprintf(stderr,
                     "DM: the terminal (TERM=%s) cannot place its cursor; DM needs a full-screen terminal, "
                     "such as TERM=xterm-256color\n",
                     term);
        return 2;
    }
    // Has to come before user_directories, which leaves its results in dm::settings and
    // dm::startup.
    dm::reset_editor();
    char cwd[PATH_MAX];
    // getcwd fails, for example, when the working directory has been removed; DM then starts from
    // the root.
    if (!getcwd(cwd, sizeof cwd)) std::strcpy(cwd, "/");
    // The drive map must stand before the next step, because both directory functions ask it for
    // DOS paths.
    platform::DosFs::instance().configure(std::getenv("DALMO_DRIVES"), cwd);
    std::string esysd, sysdir, why;
    // The second call needs the sysdir that the first one fills, and is skipped when the first
    // fails; why then holds the message of the one that failed.
    if (!system_directory(esysd, sysdir, why) || !user_directories(sysdir, why)) {
        std::fprintf(stderr, "DM: %s\n", why.c_str());
        return 2;
    }

    // Before the first write: a file-size limit makes writes fail (and be
    // reported) instead of ending DM with SIGXFSZ.
    platform::install_signal_handlers();
    platform::SharedMemory mem;
    if (!dm::create_region(mem, esysd.c_str())) {
        // Saved at once, since the fprintf below may change errno before it is compared with
        // EFBIG.
        const int e = errno;
        std::fprintf(stderr, "DM: no shared memory for the modules: %s\n", std::strerror(e));
        if (e == EFBIG)
            std::fprintf(stderr, "DM: the file-size limit (ulimit -f) is below the %zu bytes of the region\n",
                         sizeof(dalmo::Region));
        return 2;
    }

    // Static, so that the lambda can use it without a capture and the console outlives the call
    // that makes it. dm::console is a plain pointer to it and owns nothing.
    static std::unique_ptr<platform::Console> console;
    // Only stored here and called later, when the editor opens its screen. It reads dm::shm, so
    // the region must have been created by then.
    dm::open_screen = [] {
        console = platform::make_terminal_console(dm::shm->screen);
        dm::console = console.get();
        platform::Keyboard::instance().open_terminal(0, std::getenv("TERM"));
    };

    // No return follows: when run_editor comes back, main ends with status 0.
    dm::run_editor(cl);
}
