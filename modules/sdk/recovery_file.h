// The recovery file: the edit field as DM keeps it on disk when it ends,
// hangs up or autosaves, and as REPLACE (before it changes anything) and
// REDIM (with the new dimensions) write it. It is DALMO.EDT in tempdisk;
// a DM that finds that name held by another running DM takes DALMO1.EDT,
// DALMO2.EDT ... and names its own in the environment of its modules. The
// field a run before left there is kept once as the backup beside it
// (DALMO.BAK, DALMO1.BAK ...) before this run first replaces it.
#pragma once
#include <cstddef>
#include <string>

namespace dalmo_sdk {

inline constexpr const char* kRecoveryFileEnv = "DALMO_EDT";   // DOS path of the recovery file
inline constexpr const char* kRecoveryBackupEnv = "DALMO_BAK"; // set while the earlier field waits to be kept
inline constexpr const char* kRecoveryFileName = "DALMO.EDT";

// The DOS path of the recovery file: DALMO_EDT when it holds a DOS path of
// an .EDT file that fits the system's 64-byte paths, else tempdisk +
// DALMO.EDT.
std::string recovery_dos_path(const char* tempdisk);

// The DOS path of the backup beside a recovery file: its name with .BAK
// in place of .EDT (DALMO1.EDT, DALMO1.BAK).
std::string recovery_backup_dos_path(const std::string& recovery_file);

// For a module about to replace the recovery file (its host path): when
// DM asked for the field of an earlier run to be kept (DALMO_BAK), it is
// kept now, once per module run. Empty when done or nothing was asked,
// otherwise why it could not be kept (the module then leaves the file).
std::string keep_earlier_field(const std::string& file);

}  // namespace dalmo_sdk
