// A file kept under a second name before it is replaced (the editor's
// recovery file and its backup), and the identity that tells whether a
// name still holds the file it held.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

struct FileId {
    bool exists = false;
    std::uint64_t dev = 0, ino = 0;
    std::int64_t size = 0, mtime_s = 0, mtime_ns = 0;
    // The very file, unchanged since.
    bool same_file(const FileId& other) const;
    // The same file, or a copy of it made by keep_as_backup (its size and
    // its time).
    bool same_content_as(const FileId& other) const;
};

// The file a path names now (links followed); exists false when none.
FileId file_id(const std::string& path);

// Makes `backup` hold what `file` holds, in place of an older backup,
// leaving `file` as it is: a second name for the same file where the file
// system has them, else a copy with the file's time; through a temporary
// name and a rename either way, so no half-written backup is ever seen.
// Empty when done (or when there is no file to keep), otherwise what went
// wrong.
std::string keep_as_backup(const std::string& file, const std::string& backup);

}  // namespace platform
