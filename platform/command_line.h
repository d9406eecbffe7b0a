// Inside the system's own command interpreter (run_dos_command,
// command_interpreter.h): what its three parts share. command_line.cpp
// reads a line (its words and DOS names, its redirections, which command
// runs it) and holds the output and the breaks; dos_commands.cpp holds the
// commands on files and directories; batch_files.cpp the batch files and
// the batch commands (ECHO, REM, PAUSE, GOTO, SHIFT, IF, CALL).
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "platform/dosfs.h"

namespace platform::interpreter {

// ---- output: UTF-8 on a terminal, code page 437 into a redirected file

void write_all(int fd, std::string_view s);
void say(std::string_view cp437);
void sayln(std::string_view cp437);

// ---- breaks

// The commands run inside the editor's process, so Ctrl-C (SIGINT from the
// cooked terminal) and the editor's end (SIGHUP, SIGTERM, a vanished
// terminal) reach them here: every loop of COPY, TYPE, DIR and the batch
// files asks break_requested() and gives way.
struct Breaks {
    bool ctrl_c = false;      // a command was stopped by Ctrl-C
    bool batch_end = false;   // "Terminate batch job" was answered Y
    bool ending = false;      // the editor is to save and end
};
extern Breaks g_break;

bool broken();
bool break_requested();

// ---- words

char up(char c);
bool is_space(char c);
bool is_sep(char c);
bool ieq(std::string_view a, std::string_view b);
std::string_view trim(std::string_view s);
bool has_wild(std::string_view s);
// Words separated by blanks; double quotes group a name with blanks and are
// dropped.
std::vector<std::string> tokens(std::string_view s);
std::string first_token(std::string_view s);
// The words that are not switches ("/W", "/-Y").
std::vector<std::string> operands(std::string_view rest);

// ---- DOS names

DosFs& dfs();

struct DosSplit {
    std::string dir;   // "", "C:", "\", "A\B\" ...: ready for a name to follow
    std::string name;
};

DosSplit split_dos(std::string_view p);
bool drive_only(std::string_view p);
// A DOS directory as a prefix for names.
std::string dir_prefix(std::string dos);
std::optional<std::string> host_dir(const std::string& dos_dir);
std::string join_host(const std::string& dir, const std::string& name);
std::string base_name(const std::string& host);
bool stat_ok(const std::string& host, struct stat& st);
bool is_dir_host(const std::string& host);
bool same_file(const std::string& a, const std::string& b);
// "C:\DIR>", as the batch files echo their lines.
std::string prompt();

// ---- the interpreter

struct Batch {
    std::vector<std::string> lines;
    std::size_t pc = 0;
    std::vector<std::string> args;  // %0 .. %9
    // A batch file named in a batch file takes over (CALL returns instead).
    std::optional<std::pair<std::string, std::vector<std::string>>> chain;
};

struct Interp {
    bool echo = true;
    int errorlevel = 0;
    int depth = 0;
    Batch* batch = nullptr;
};

// A line with its redirections; a command without them.
int run_line(Interp& in, std::string_view line);
int dispatch(Interp& in, std::string_view text);

// The host path of the batch file that a command word names: X.BAT as
// written, or X when X.BAT exists.
std::optional<std::string> batch_file(const std::string& word);
// Runs a batch file (CALL, or a line outside a batch file) or lets it take
// over the batch file that named it.
int start_batch(Interp& in, const std::string& host, std::string_view text, bool call);

// The built-in commands: `rest` is what follows the command word.
int cmd_copy(Interp&, std::string_view rest);
int cmd_del(Interp&, std::string_view rest);
int cmd_cd(Interp&, std::string_view rest);
int cmd_md(Interp&, std::string_view rest);
int cmd_rd(Interp&, std::string_view rest);
int cmd_ren(Interp&, std::string_view rest);
int cmd_type(Interp&, std::string_view rest);
int cmd_dir(Interp&, std::string_view rest);
int cmd_mode(Interp&, std::string_view rest);
int cmd_cls(Interp&, std::string_view rest);
int cmd_echo(Interp&, std::string_view rest);
int cmd_rem(Interp&, std::string_view rest);
int cmd_pause(Interp&, std::string_view rest);
int cmd_goto(Interp&, std::string_view rest);
int cmd_shift(Interp&, std::string_view rest);
int cmd_if(Interp&, std::string_view rest);
int cmd_call(Interp&, std::string_view rest);

}  // namespace platform::interpreter
