// The installer: the command line, the safety questions, the options, the
// installation list and its conditions, the diskette checks, the space
// check after each COPY, the start batch file and the launcher beside it.
// Files are DOS paths (platform/dosfs.h); commands run through the system's
// command interpreter. What needs a person (keys, the screen) goes through
// a Console, so the whole run can be driven from a test.
#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "install/lst_messages.h"

namespace install {

// A list line is read in pieces of at most this many characters.
inline constexpr std::size_t kListPiece = 126;
// The longest installation directory (with its final backslash): the
// system's paths live in 64-byte buffers and must hold a name below it.
inline constexpr std::size_t kMaxInstDir = 48;

enum class ListVariant { Plain, V360, V720, Ruzidi };

struct State {
    std::string inst_dir = "C:\\E\\";
    std::string inst_drive = "C:";
    std::string bat_path = "C:\\DALMO.BAT";
    std::string tmp_path = "C:DALMO.TMP";
    std::string options;
    bool echo_commands = false;
    bool direct_mode = false;
    ListVariant list_variant = ListVariant::Plain;
    bool substitute = false;  // the substitution parameters are set
};

// Key codes besides the characters: the end of input (no more keys will
// come) and Ctrl-C.
inline constexpr int kEndOfInput = -1;
inline constexpr int kCtrlC = 3;

class Console {
public:
    virtual ~Console() = default;
    // Text in code page 437.
    virtual void show(std::string_view text) = 0;
    virtual bool key_waiting() = 0;
    // One key, waited for; kEndOfInput when none can come.
    virtual int read_key() = 0;
    virtual void discard_keys() = 0;
    // One DOS command line through the command interpreter; true when
    // Ctrl-C stopped it.
    virtual bool run_command(const std::string& line) = 0;
};

// ---- the pieces of a list, without side effects

// A list line as read: the pieces of at most kListPiece characters, the
// newline (and a carriage return before it) and then trailing blanks
// removed. False at the end of the file; a Ctrl-Z ends it as in DOS.
bool read_list_line(std::FILE* f, std::string& line);

// "??WORD L" or "??!WORD L" (blanks allowed after "??" and "!").
struct Section {
    bool bang = false;
    std::string word;
    char label = 0;
};
std::optional<Section> parse_section(std::string_view line);
bool section_runs(const Section& s, const std::string& options);

struct CommandLine {
    std::string command;
    std::optional<std::string> condition;
};
CommandLine split_command(std::string_view line);

std::string substitute(std::string command, const State& st);
bool is_copy_command(std::string_view command);

// Checks a whole list before anything of it runs: a binary file, a list
// without a single command, and, once the options are known, a "??" line
// without its word or label where it would be read (not inside a section
// that the options skip). The message of the first fault, or nothing.
std::optional<std::string> check_list(std::FILE* f, const std::string& name, const Messages& m,
                                      const std::string* options = nullptr);

// ---- the command line

enum class ArgsResult { Ok, BadPath };
ArgsResult take_arguments(State& st, const std::vector<std::string>& args);

// ---- the run

class Installer {
public:
    Installer(Console& con, const Messages& m) : con_(con), m_(m) {}

    // The whole run, as `install args...`; returns the exit status: 0 when
    // the installation (or the direct run) was complete, 1 otherwise.
    int run(const std::vector<std::string>& args);

    // The parts, for tests.
    State& state() { return st_; }
    // A command line's condition; true when the command is carried out.
    // False in `stop` when a diskette check met the end of input.
    bool condition_holds(std::string_view condition, bool& stop);
    // The copying of a list; true when it went through.
    bool copy_files(const std::string& list_path);
    void write_start_files();

private:
    void say(const char* fmt, const std::string& a = {}, const std::string& b = {});
    void press_any_key();
    int ask(const char* fmt, const std::string& a = {});
    void error_report(const std::string& text);
    bool diskette_check(const std::string& name);
    bool safety_dialogue();
    void not_all_moved();

    Console& con_;
    const Messages& m_;
    State st_;
};

// The launcher of an installed system on this platform: a POSIX shell
// script that starts DM in its system directory under the drive table of
// the installation. dm_host: the host directory of the system.
std::string launcher_text(const std::string& dm_host, const std::string& drives,
                          const std::string& inst_dir);

}  // namespace install
