// This DM's recovery file (modules/sdk/recovery_file.h): where the field
// goes when DM ends, hangs up or autosaves. It is DALMO.EDT in tempdisk,
// unless another running DM holds that name: each DM holds its name by a
// lock on DALMO.LCK beside it (platform/slot_lock.h), which the kernel lets
// go when that DM ends, however it ends; the first free of DALMO1.EDT ...
// DALMO99.EDT is taken then. Beside the file each DM keeps a marker
// (DALMO.RUN for DALMO.EDT, DALMO1.RUN ...) from its start to its proper
// end: a marker whose place nobody holds is a run that ended without its
// exit, and the next DM that takes the place says so. The field an earlier run left in the file is
// kept as the backup (DALMO.BAK, DALMO1.BAK ...) once, before this run
// first replaces it, by DM or by a module.
#pragma once
#include <string>

#include "platform/file_backup.h"
#include "platform/slot_lock.h"

namespace dm {

// DALMO.EDT, DALMO1.EDT ... DALMO99.EDT.
inline constexpr int kRecoveryNames = 100;

struct RecoveryState {
    platform::SlotLock lock;
    std::string dir;          // the tempdisk (DOS) the name was chosen in; empty: none yet
    int place = 0;            // 0: DALMO.EDT, n: DALMOn.EDT
    bool all_held = false;    // every name was held: this DM shares DALMO.EDT
    platform::FileId earlier; // the recovery file as this run found it
    std::string keep_error;   // why the earlier field could not be kept, if it could not
    std::string marker;       // host path of the marker this DM wrote; empty: none
    bool unended = false;     // the run before in this place ended without its exit
    bool unended_saved = false; // ... and wrote the recovery file after its start
};
extern RecoveryState recovery;

// The file name of a place with an extension (".EDT", ".BAK").
std::string recovery_file_name(int place, const char* extension);

// Chooses the name in tempdisk unless it was chosen there already: at
// start-up and SETUP, and whenever tempdisk has changed since.
void claim_recovery_file();
// The name in force ("DALMO.EDT", "DALMO1.EDT" ...), and the DOS paths:
// tempdisk + the name, and its backup.
std::string recovery_name();
std::string recovery_path();
std::string recovery_backup_path();
// Whether a DOS path names the recovery file; the recovery file or its
// backup.
bool is_recovery_file(const char* dos_path);
bool is_recovery_path(const char* dos_path);
// Said at start-up when another DM holds DALMO.EDT; empty otherwise.
std::string recovery_notice();

// A run's marker says it ended without its exit when it is there and no
// other description holds its place of the lock file (host paths).
bool ended_without_exit(const platform::SlotLock& lock, const std::string& lock_file, int place,
                        const std::string& marker);
// Said at start-up when the run before in this place ended without its
// exit: with the LOAD of its last save when it wrote the recovery file
// after its start; empty otherwise.
std::string unended_run_notice();
// At every proper end of DM (and when the name moves to another
// tempdisk): the marker goes.
void drop_run_marker();

// The field an earlier run left is still the file, and the backup does not
// hold it yet.
bool earlier_field_pending();
// The backup holds the field an earlier run left (this run kept it).
bool earlier_field_kept();
// Before DM's own save replaces the recovery file: keeps the earlier field
// when it is pending (a failure is kept in recovery.keep_error).
void keep_earlier_field();
// The environment of the modules: DALMO_EDT, and DALMO_BAK while the
// earlier field is pending, so REPLACE and REDIM write the same file and
// keep the earlier field first.
void publish_recovery_file();

}  // namespace dm
