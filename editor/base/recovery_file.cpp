/*
 * Picks one numbered place in tempdisk for this run and derives the names of the recovery file,
 * its backup and its marker from it. claim_recovery_file does this once for a tempdisk and fills
 * the shared recovery state; the name, notice and earlier-field functions call it first, so they
 * can be called in any order. The earlier-field functions compare the files with the identity
 * recorded at the claim, so the claim has to come before this run's first save.
 */
#include "editor/base/recovery_file.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

#include "editor/base/state.h"
#include "modules/sdk/load_back.h"
#include "modules/sdk/recovery_file.h"
#include "platform/dosfs.h"

namespace dm {

RecoveryState recovery;

namespace {

constexpr const char* kLockFile = "DALMO.LCK";

// False once tempdisk has changed since the claim, which sends the next caller through a new one.
bool claimed_here() { return !recovery.dir.empty() && recovery.dir == shm->tempdisk; }

std::optional<std::string> host(const std::string& dos) { return platform::DosFs::instance().host_path(dos); }

platform::FileId id_of(const std::string& dos) {
    const auto h = host(dos);
    return h ? platform::file_id(*h) : platform::FileId{};
}

// Nanoseconds count only when the seconds are equal: 100 s 5 ns is later than 100 s 2 ns, and
// equal times are not later.
bool later(const platform::FileId& a, const platform::FileId& b) {
    return a.mtime_s > b.mtime_s || (a.mtime_s == b.mtime_s && a.mtime_ns > b.mtime_ns);
}

// This run's marker holds its pid. One that cannot be written is no
// fault of the editing: the tempdisk's saves say what is wrong.
void write_run_marker(const std::string& path) {
    // O_TRUNC drops the pid of the run before, and O_NOFOLLOW refuses a symbolic link in the
    // marker's place.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return;
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%ld\n", static_cast<long>(::getpid()));
    const bool written = n > 0 && ::write(fd, text, static_cast<std::size_t>(n)) == n;
    ::close(fd);
    // A marker that was not written in full is removed: its mere existence would tell the next run
    // that this one never ended properly.
    if (written) recovery.marker = path;
    else ::unlink(path.c_str());
}

}  // namespace

bool ended_without_exit(const platform::SlotLock& lock, const std::string& lock_file, int place,
                        const std::string& marker) {
    return platform::file_id(marker).exists && !lock.held_elsewhere(lock_file, place);
}

void drop_run_marker() {
    if (!recovery.marker.empty()) ::unlink(recovery.marker.c_str());
    recovery.marker.clear();
}

std::string recovery_file_name(int place, const char* extension) {
    return place == 0 ? std::string("DALMO") + extension : "DALMO" + std::to_string(place) + extension;
}

void claim_recovery_file() {
    if (!shm || shm->tempdisk[0] == 0 || claimed_here()) return;
    // The marker's path is part of the state reset on the next line, so the file has to go first.
    drop_run_marker();
    recovery = RecoveryState{};
    recovery.dir = shm->tempdisk;
    const auto lock = host(recovery.dir + kLockFile);
    const int place = lock ? recovery.lock.claim(*lock, kRecoveryNames) : -1;
    // A tempdisk that takes no lock file takes no saves either: the name
    // stays, and the save says what is wrong.
    recovery.all_held = place == -2;
    recovery.place = place > 0 ? place : 0;
    // recovery_path calls claim_recovery_file again. dir is set by now, so that inner call returns
    // at once; place must be final here as well, since the name is built from it.
    recovery.earlier = id_of(recovery_path());
    // A DM that shares DALMO.EDT holds no place of its own: the marker there
    // is the holder's.
    if (place < 0) return;
    const auto marker = host(recovery.dir + recovery_file_name(recovery.place, ".RUN"));
    if (!marker) return;
    // Both tests come before write_run_marker, which would make the marker exist and give it a new
    // time. The old marker's time stands for the start of the run before.
    recovery.unended = ended_without_exit(recovery.lock, *lock, recovery.place, *marker);
    recovery.unended_saved = recovery.unended && recovery.earlier.exists &&
                             later(recovery.earlier, platform::file_id(*marker));
    write_run_marker(*marker);
}

std::string recovery_name() {
    claim_recovery_file();
    return recovery_file_name(claimed_here() ? recovery.place : 0, ".EDT");
}

std::string recovery_path() { return std::string(shm->tempdisk) + recovery_name(); }

std::string recovery_backup_path() { return dalmo_sdk::recovery_backup_dos_path(recovery_path()); }

namespace {

// A path without a host form matches nothing, not even itself.
bool same_host_path(const char* a, const std::string& b) {
    const auto ha = host(a), hb = host(b);
    return ha && hb && *ha == *hb;
}

}  // namespace

bool is_recovery_file(const char* dos_path) { return same_host_path(dos_path, recovery_path()); }

bool is_recovery_path(const char* dos_path) {
    return is_recovery_file(dos_path) || same_host_path(dos_path, recovery_backup_path());
}

std::string recovery_notice() {
    claim_recovery_file();
    if (recovery.all_held)
        return "DALMO.EDT to DALMO" + std::to_string(kRecoveryNames - 1) +
               ".EDT are all in use: this DM shares DALMO.EDT";
    if (recovery.place == 0) return {};
    return "DALMO.EDT is in use by another DM: this one keeps its field in " + recovery_file_name(recovery.place, ".EDT");
}

std::string unended_run_notice() {
    claim_recovery_file();
    if (!recovery.unended) return {};
    const std::string lead = "The DM before ended without its exit";
    if (!recovery.unended_saved) return lead + "; it saved no field to " + recovery_name();
    const std::string file = recovery_path();
    const std::string load = load_back::command(file, shm->esysd);
    return lead + "; its last autosave: " + (load.empty() ? file : load);
}

bool earlier_field_pending() {
    claim_recovery_file();
    if (!recovery.earlier.exists) return false;
    // Once this run has replaced the file it is no longer the one found at the claim, so a later
    // save does not put this run's own field over the backup.
    return id_of(recovery_path()).same_file(recovery.earlier) &&
           !id_of(recovery_backup_path()).same_content_as(recovery.earlier);
}

bool earlier_field_kept() {
    claim_recovery_file();
    return recovery.earlier.exists && id_of(recovery_backup_path()).same_content_as(recovery.earlier);
}

void keep_earlier_field() {
    if (!earlier_field_pending()) return;
    const auto file = host(recovery_path());
    const auto backup = host(recovery_backup_path());
    recovery.keep_error = file && backup ? platform::keep_as_backup(*file, *backup) : "no such directory";
}

void publish_recovery_file() {
    if (!shm) return;
    // The variables show the state at this call only; the backup's variable goes at the first call
    // after the field was kept.
    setenv(dalmo_sdk::kRecoveryFileEnv, recovery_path().c_str(), 1);
    if (earlier_field_pending()) setenv(dalmo_sdk::kRecoveryBackupEnv, recovery_backup_path().c_str(), 1);
    else unsetenv(dalmo_sdk::kRecoveryBackupEnv);
}

}  // namespace dm
