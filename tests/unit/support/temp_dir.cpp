/*
 * Has mkdtemp choose and create the directory in one step and keeps the path for the recursive
 * removal.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace dmtest {

TempDir::TempDir(const char* prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp " + tmpl);
    path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;  // a destructor does not throw
    std::filesystem::remove_all(path_, ec);
}

}  // namespace dmtest
