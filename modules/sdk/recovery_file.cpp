/*
 * Works out where the recovery file and its backup lie, and keeps an earlier field before it is
 * overwritten. An environment value that fails plausible counts as not set: the path falls back to
 * tempdisk, and keep_earlier_field returns empty without touching a file.
 */
#include "modules/sdk/recovery_file.h"

#include <cstdlib>
#include <cstring>

#include "platform/dosfs.h"
#include "platform/file_backup.h"

namespace dalmo_sdk {

namespace {

// The size includes a closing NUL, so 63 characters is the longest path accepted.
constexpr std::size_t kPathCap = 64;

bool ends_with(const std::string& s, const char* tail) {
    const std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// A DOS path from the environment: with a drive, short enough, of the kind
// asked for.
bool plausible(const char* value, const char* extension) {
    if (!value) return false;
    const std::string v(value);
    return v.size() < kPathCap && v.find(':') != std::string::npos && ends_with(v, extension);
}

}  // namespace

std::string recovery_dos_path(const char* tempdisk) {
    const char* named = std::getenv(kRecoveryFileEnv);
    if (plausible(named, ".EDT")) return named;
    // strnlen stops at 64 bytes, so a tempdisk array of that size with no NUL is not read past its
    // end.
    return std::string(tempdisk ? tempdisk : "", tempdisk ? strnlen(tempdisk, kPathCap) : 0) + kRecoveryFileName;
}

std::string recovery_backup_dos_path(const std::string& recovery_file) {
    const std::size_t dot = recovery_file.rfind('.');
    const std::size_t name = recovery_file.find_last_of("\\:");
    // A dot counts only after the last backslash or colon: C:\A.B\F becomes C:\A.B\F.BAK, not
    // C:\A.BAK.
    const bool has_extension = dot != std::string::npos && (name == std::string::npos || dot > name);
    return (has_extension ? recovery_file.substr(0, dot) : recovery_file) + ".BAK";
}

std::string keep_earlier_field(const std::string& file) {
    const char* backup = std::getenv(kRecoveryBackupEnv);
    if (!plausible(backup, ".BAK")) return {};
    const auto host = platform::DosFs::instance().host_path(backup);
    if (!host) return "no such directory";
    // After a failure the variable stays set, so another call tries again.
    const std::string error = platform::keep_as_backup(file, *host);
    // Kept once: what this module writes next is its own.
    if (error.empty()) ::unsetenv(kRecoveryBackupEnv);
    return error;
}

}  // namespace dalmo_sdk
