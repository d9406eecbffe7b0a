// What every benchmark shares: the clock, medians, where the build lies, a
// PATH lookup for the peers, and the one line format that bench/run.sh puts
// into its table:
//     figure <TAB> unit <TAB> subject=value <TAB> subject=value ...
// Any other line a benchmark prints is a note and is shown as it is.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace bench {

using Clock = std::chrono::steady_clock;

inline double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

using Cells = std::vector<std::pair<std::string, std::string>>;

inline void print_row(const std::string& figure, const std::string& unit, const Cells& cells) {
    std::string line = figure + "\t" + unit;
    for (const auto& [who, value] : cells) line += "\t" + who + "=" + value;
    std::puts(line.c_str());
    std::fflush(stdout);
}

inline void note(const std::string& text) {
    std::puts(text.c_str());
    std::fflush(stdout);
}

// The build directory: benchmarks live in <build>/bench, so the system
// directory is <build>/system wherever the build was made.
inline std::filesystem::path build_dir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path() / "build";
    return exe.parent_path().parent_path();
}

inline std::filesystem::path system_dir() { return build_dir() / "system"; }
inline std::filesystem::path bench_binary(const char* name) { return build_dir() / "bench" / name; }

// The full path of a program found on PATH, or empty.
inline std::string find_program(const std::string& name) {
    const char* env = std::getenv("PATH");
    std::string_view rest = env ? env : "/usr/bin:/bin";
    for (;;) {
        const std::size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        std::string full(dir.empty() ? std::string_view(".") : dir);
        full.append(1, '/').append(name);
        if (access(full.c_str(), X_OK) == 0) return full;
        if (colon == std::string_view::npos) return {};
        rest.remove_prefix(colon + 1);
    }
}

// posix_spawn of a program with the inherited environment, then waitpid:
// the bare cost of starting a child and waiting for it.
inline bool spawn_and_wait(const std::string& path, const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, args.data(), environ) != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A fresh directory under /tmp, removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/dmbench-XXXXXX";
        if (mkdtemp(tmpl)) path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    bool ok() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace bench
