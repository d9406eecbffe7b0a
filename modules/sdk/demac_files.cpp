/*
 * Searches an ordered list of DOS directories, built from the module's text slots and the
 * demacpath parameter, for demac files. Listing and single lookup share that list, so its order
 * decides which of two files with the same name wins. The lookup tries the composed data path
 * first and turns to the later directories only when that fails and the name is no host path. DOS
 * paths become host paths only for the check on disk, and callers get DOS paths back. No results
 * are kept between calls.
 */
#include "modules/sdk/demac_files.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

#include "modules/sdk/data_path.h"
#include "platform/dosfs.h"

namespace dalmo_sdk {

namespace {

// Reads at most cap bytes, so a slot without a terminating zero within cap is cut there; a null
// slot gives an empty text.
std::string text_of(const Module& m, int slot, std::size_t cap) {
    const char* t = m.text(slot);
    return t ? std::string(t, strnlen(t, cap)) : std::string();
}

struct Place {
    std::string dir;  // DOS directory, ending with '\' (or a drive and ':')
    const char* what;
};

// The directories of the search, in its order.
std::vector<Place> places(const Module& m) {
    const std::string esysd = text_of(m, dalmo::SLOT_ESYSD, 64);
    // The data directory must stay at index 0: find_demac skips that entry because it has already
    // tried the composed data path.
    std::vector<Place> p = {{text_of(m, dalmo::SLOT_EDISK, 64), "data directory"}};
    if (std::string dp = parameter(m, "demacpath"); !dp.empty()) p.push_back({dp, "demacpath"});
    p.push_back({esysd + "DM\\", "system DM\\"});
    p.push_back({esysd + "TUT\\", "system TUT\\"});
    return p;
}

bool is_file(const std::string& dos, long long& size, std::time_t& time) {
    const auto host = platform::DosFs::instance().host_path(dos);
    struct stat st;
    if (!host || stat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = st.st_size;
    time = st.st_mtime;
    return true;
}

}  // namespace

std::string parameter(const Module& m, const char* name) {
    const std::string apu = text_of(m, dalmo::SLOT_APU_TEXT, 1024);
    const std::string key = std::string(name) + "=";
    const std::size_t at = apu.find(key);
    if (at == std::string::npos) return {};
    // The last line may lack a newline; the value then runs to the end of the text.
    const std::size_t from = at + key.size(), end = apu.find('\n', from);
    std::string v = apu.substr(from, end == std::string::npos ? std::string::npos : end - from);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\r')) v.pop_back();
    return v;
}

std::string data_path(const Module& m, const std::string& name) { return ::data_path::compose(m, name); }

std::string with_extension(std::string path, const std::string& ext) {
    // Only a point after the last separator counts as an extension: "C:\A.B\X" becomes
    // "C:\A.B\X.TUT", while "X.TXT" stays as it is.
    const std::size_t last = path.find_last_of("\\/:");
    if (path.find('.', last == std::string::npos ? 0 : last + 1) == std::string::npos) path += ext;
    return path;
}

std::vector<DemacFile> demac_files(const Module& m) {
    std::vector<DemacFile> found;
    const platform::DosFs& fs = platform::DosFs::instance();
    for (const Place& p : places(m)) {
        std::vector<std::string> names = fs.list(p.dir, "*.TUT");
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return strcasecmp(a.c_str(), b.c_str()) < 0;
        });
        for (const std::string& n : names) {
            DemacFile d;
            d.name = n.substr(0, n.size() - 4);
            d.path = p.dir + n;
            d.place = p.what;
            // A name with a '-' plays a library member, not this file.
            if (d.name.empty() || d.name.find_first_of("- ") != std::string::npos) continue;
            if (!is_file(d.path, d.size, d.time)) continue;
            // Places are walked in search order, so whatever is already in found takes precedence
            // over this file.
            const bool hidden = std::any_of(found.begin(), found.end(), [&](const DemacFile& e) {
                return platform::DosFs::same_name(e.name, d.name);
            });
            if (!hidden) found.push_back(d);
        }
    }
    return found;
}

std::string find_demac(const Module& m, const std::string& name) {
    if (name.empty()) return {};
    long long size = 0;
    std::time_t time = 0;
    const std::string first = with_extension(data_path(m, name), ".TUT");
    if (is_file(first, size, time)) return first;
    // A host path names one file, not a name to look for elsewhere.
    if (platform::is_host_word(name)) return {};
    const std::string tut = with_extension(name, ".TUT");
    const std::vector<Place> p = places(m);
    // Here the name is appended to each directory as given, without the data path composition used
    // for the first try.
    for (std::size_t k = 1; k < p.size(); ++k)
        if (is_file(p[k].dir + tut, size, time)) return p[k].dir + tut;
    return {};
}

}  // namespace dalmo_sdk
