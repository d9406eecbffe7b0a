// DOS paths on a Unix file system. Inside the system every path is a DOS
// path: a drive letter and ':', '\' separators, names compared without
// regard to case. A drive table maps letters to host directories
// (DALMO_DRIVES, e.g. "C=/home/ann/dalmo;D=/mnt/data"; without it C: is the
// host root and its current directory the host working directory). A drive
// letter that is not mapped does not exist.
#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A file name as a Unix user writes it, in a command's file argument or on
// DM's command line: a word that begins with "/", "./", "../" or "~/" is a
// host path, not a DOS one. A lone "/" is none (it is the comment of a
// command line).
bool is_host_word(std::string_view word);

// What a host word names.
struct HostWord {
    enum Kind { Dos, NoDrive, NoHome } kind = NoDrive;
    std::string host;  // the absolute host path ("." and ".." applied, a final '/' kept)
    std::string dos;   // Dos: its DOS path on the drive whose directory holds it
};

// The message for a host word that has no DOS path, the host path cut to
// its last `room` characters: "No drive holds /home/ann/x.txt! (DALMO_DRIVES)".
std::string host_word_refusal(const HostWord& w, std::size_t room = 44);

class DosFs {
public:
    static DosFs& instance();

    // drives: the value of DALMO_DRIVES or null; host_cwd: the working
    // directory, which becomes the current directory of the drive that
    // contains it.
    void configure(const char* drives, const std::string& host_cwd);

    // The host path of a DOS path, resolved as DOS resolves "X.EDT",
    // "C:X.EDT" and "\A\X.EDT" (current drive and directories, "." and
    // ".."). Each existing component is matched without regard to case (an
    // exact match wins); a component that does not exist is kept as written,
    // so a file that is created keeps its case. nullopt when the drive is not
    // mapped or a directory on the way does not exist. "NUL" (any case, any
    // directory, with or without an extension) is /dev/null.
    std::optional<std::string> host_path(std::string_view dos) const;
    static bool is_null_device(std::string_view dos);

    // The DOS form of a host absolute path under the mapped drive with the
    // longest matching root, or nullopt.
    std::optional<std::string> dos_path(const std::string& host_abs) const;

    // The DOS path of a host word (is_host_word): "./" and "../" start
    // from the host working directory given to configure, "~/" from the
    // environment's HOME; the drive is the one whose directory holds the
    // path (dos_path). Every command that takes a file name asks here.
    HostWord host_word(std::string_view word) const;

    char current_drive() const;
    bool set_current_drive(char letter);
    bool drive_mapped(char letter) const;
    // The current directory of a drive as "\A\B" ("\" for the root).
    std::string current_dir(char letter) const;
    bool change_dir(std::string_view dos);

    // fopen on the resolved path; nullptr (errno ENOENT) when it does not
    // resolve.
    std::FILE* open(std::string_view dos, const char* mode) const;
    bool exists(std::string_view dos) const;
    bool is_directory(std::string_view dos) const;
    // Names in a DOS directory that match a DOS wildcard pattern ("*.EDT",
    // "A?.*"), without regard to case; directories excluded unless asked.
    std::vector<std::string> list(std::string_view dos_dir, std::string_view pattern,
                                  bool with_dirs = false) const;
    static bool wildcard_match(std::string_view pattern, std::string_view name);
    // Two DOS names are the same name: equal without regard to case.
    static bool same_name(std::string_view a, std::string_view b);

private:
    DosFs();
    struct State;
    State* s_;
};

}  // namespace platform
