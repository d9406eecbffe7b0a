// Numbered places that running programs hold: place n of a lock file is a
// write lock on its byte n, taken on an open file description of its own
// (Linux's OFD locks), so the kernel lets it go when the holder ends,
// however it ends, and two holders in one process are told apart too.
#pragma once
#include <string>

namespace platform {

class SlotLock {
public:
    SlotLock() = default;
    ~SlotLock();
    SlotLock(const SlotLock&) = delete;
    SlotLock& operator=(const SlotLock&) = delete;
    SlotLock(SlotLock&& other) noexcept;
    SlotLock& operator=(SlotLock&& other) noexcept;

    // Takes the lowest place of 0 .. count-1 that nobody holds in the lock
    // file at host_path (created when missing; a link is not followed).
    // Returns the place; -1 when the file cannot be opened or locked (errno
    // set), -2 when every place is held. A place held before is let go
    // first.
    int claim(const std::string& host_path, int count);
    void release();
    // Whether another open file description holds place n of the lock file
    // at host_path: this lock's own place is not another's. No lock file:
    // nobody holds it.
    bool held_elsewhere(const std::string& host_path, int place) const;
    bool held() const { return fd_ >= 0; }
    int place() const { return place_; }

private:
    int fd_ = -1;
    int place_ = -1;
};

}  // namespace platform
