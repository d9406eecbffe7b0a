// A temporary directory that is removed with everything in it when its
// owner goes, however the test ends (a failed assertion, an exception, a
// constructor that throws half-way).
#pragma once
#include <string>

namespace dmtest {

class TempDir {
public:
    // A fresh directory under $TMPDIR (or /tmp) named prefix-XXXXXX.
    explicit TempDir(const char* prefix = "dmtest");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A file's bytes, whole ("" when it cannot be read), and a file written
// with exactly these bytes.
std::string slurp(const std::string& path);
void spit(const std::string& path, const std::string& bytes);

}  // namespace dmtest
