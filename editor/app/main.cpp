// DM: the program. Sets up the platform (shared region, terminal, keyboard,
// DOS drives), derives the system directory and runs the editor.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

#include "editor/app/startup.h"
#include "editor/base/params.h"
#include "editor/base/region.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "platform/codepage.h"
#include "platform/dosfs.h"
#include "platform/keyboard.h"
#include "platform/shared_region.h"
#include "platform/terminal_caps.h"
#include "platform/user_dirs.h"

namespace {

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
    "\"Write FILE (Y/N/Esc)?\" first when the field differs from the file.\n"
    "Any other name names a demac. A demac is a recorded key sequence (a .TUT\n"
    "file) that DM plays as if typed; one named here starts at once, in place of\n"
    "START.EDT.\n"
    "Esc on a line runs the command written on it; F1 gives help. F8 (or Ctrl-C)\n"
    "asks \"Exit from DALMO 62K (Y/N)?\" and leaves on Y, saving the field to\n"
    "DALMO.EDT in tempdisk (the system directory unless DALMO.APU says\n"
    "otherwise); LOAD with that path brings it back. A DM started while another\n"
    "runs there saves to DALMO1.EDT (DALMO2.EDT ...) and says so. The field an\n"
    "earlier run left in the file is kept once as DALMO.BAK (DALMO1.BAK ...).\n"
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
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) {
        why = "DM cannot find its own program file";
        return false;
    }
    buf[n] = 0;
    std::string& dir = host_dir;
    dir = buf;
    dir.erase(dir.rfind('/') + 1);
    auto dos = platform::DosFs::instance().dos_path(dir);
    if (!dos) {
        why = "The directory of DM (" + dir + ") lies on no drive; set DALMO_DRIVES";
        return false;
    }
    esysd = *dos;
    if (esysd.empty() || esysd.back() != '\\') esysd += '\\';
    // Room for the longest file names the system appends (".\TAB\TAB.EXE").
    if (esysd.size() > 48) {
        why = "The system directory " + esysd +
              " is too long for DOS paths of 64 characters.\nMap a drive to it, e.g. "
              "DALMO_DRIVES='C=" + dir + "', or move the system directory";
        return false;
    }
    return true;
}

// In a shared system directory (installed, or not writable: see
// platform/user_dirs.h) the user's data and temporary files get directories
// of their own, which must be DOS paths of the same rules as the system
// directory's. Their DOS forms become the defaults of edisk and tempdisk.
bool user_directories(const std::string& sysdir, std::string& why) {
    if (!platform::system_directory_shared(sysdir)) return true;
    const auto dirs = platform::user_dirs(std::getenv("XDG_DATA_HOME"), std::getenv("XDG_STATE_HOME"),
                                          std::getenv("HOME"));
    if (!dirs) {
        why = "The system directory " + sysdir +
              " is shared and you have no home directory for your files;\nset HOME, or XDG_DATA_HOME "
              "and XDG_STATE_HOME";
        return false;
    }
    const struct {
        const std::string& host;
        const char* variable;
        std::string& dos;
    } each[] = {{dirs->data, "XDG_DATA_HOME", dm::settings.user_edisk},
                {dirs->state, "XDG_STATE_HOME", dm::settings.user_tempdisk}};
    for (const auto& d : each) {
        const auto dos = platform::DosFs::instance().dos_path(d.host);
        if (!dos) {
            why = "Your directory " + d.host + " lies on no drive; add a drive for it to DALMO_DRIVES, e.g. U=" +
                  d.host.substr(0, d.host.size() - 1);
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
        if (!platform::make_private_dir(d.host)) {
            why = "Cannot create the directory " + d.host + " for your files: " + std::strerror(errno);
            return false;
        }
        d.dos = *dos;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const dm::CommandLine cl = dm::parse_command_line(argc - 1, argv + 1);
    if (!cl.error.empty()) {
        std::fprintf(stderr, "DM: %s\n%s", cl.error.c_str(), kUsage);
        return 2;
    }
    if (cl.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (cl.version) {
        std::puts("DM 6.2 (DALMO 62K editor for Linux terminals)");
        return 0;
    }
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
    dm::reset_editor();
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) std::strcpy(cwd, "/");
    platform::DosFs::instance().configure(std::getenv("DALMO_DRIVES"), cwd);
    std::string esysd, sysdir, why;
    if (!system_directory(esysd, sysdir, why) || !user_directories(sysdir, why)) {
        std::fprintf(stderr, "DM: %s\n", why.c_str());
        return 2;
    }

    // Before the first write: a file-size limit makes writes fail (and be
    // reported) instead of ending DM with SIGXFSZ.
    platform::install_signal_handlers();
    platform::SharedMemory mem;
    if (!dm::create_region(mem, esysd.c_str())) {
        const int e = errno;
        std::fprintf(stderr, "DM: no shared memory for the modules: %s\n", std::strerror(e));
        if (e == EFBIG)
            std::fprintf(stderr, "DM: the file-size limit (ulimit -f) is below the %zu bytes of the region\n",
                         sizeof(dalmo::Region));
        return 2;
    }

    static std::unique_ptr<platform::Console> console;
    dm::open_screen = [] {
        console = platform::make_terminal_console(dm::shm->video);
        dm::console = console.get();
        platform::Keyboard::instance().open_terminal(0, std::getenv("TERM"));
    };

    int status = 0;
    bool failed_start = false;
    try {
        status = dm::run_editor(cl);
        failed_start = status != 0;
    } catch (const dm::ProgramExit& e) {
        status = e.status;
    }
    if (console) console->shutdown();
    dm::console = nullptr;
    dm::open_screen = nullptr;
    if (failed_start && dm::printed_log()[0]) {
        // The start-up messages were shown on the screen; leave them on the
        // terminal too.
        std::string text = platform::cp437_to_utf8(dm::printed_log()) + "\n";
        if (::write(1, text.data(), text.size()) < 0) {
        }
    }
    if (!dm::startup.farewell.empty()) std::fprintf(stderr, "%s\n", dm::startup.farewell.c_str());
    return status;
}
