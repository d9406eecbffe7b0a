/*
 * Builds the byte image of an edit file from a field in memory and puts it on disk under its final
 * name only once it is complete. edit_file_bytes assembles the image as a string and does no file
 * work; write_edit_file calls it first, so an image that cannot be built creates no file, and then
 * writes, flushes, syncs, closes and renames in that order.
 */
#include "modules/sdk/edit_file_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace dalmo_sdk {

std::string edit_file_bytes(const FieldImage& img, std::string& error) {
    const std::size_t l = img.ed1;
    char header[64];
    int hl = std::snprintf(header, sizeof header, "DALMO62ED %u %u V1 S%u", unsigned(img.ed1),
                           unsigned(img.ed2), unsigned(img.ed3));
    // With ed1 80, ed2 200 and ed3 100 the header is "DALMO62ED 80 200 V1 S100", 24 characters, so
    // it needs lines of at least 24 bytes. Passing this check also keeps l - 2 below from
    // wrapping.
    if (static_cast<std::size_t>(hl) > l) {
        error = "lines of " + std::to_string(img.ed1) + " bytes are too short for an edit file header";
        return {};
    }
    std::string out(header, static_cast<std::size_t>(hl));
    out.resize(l, '\0');
    out.append(reinterpret_cast<const char*>(img.field), l * img.ed2);
    bool any = false;
    for (std::uint32_t j = 1; j <= img.ed2; ++j) {
        std::uint16_t s = img.shadow_index[j];
        // Index entries count lines from 1 across text and shadow lines: with ed2 200 and ed3 100
        // only 201 to 300 name a shadow line, and 201 starts at byte 200 * l.
        if (!s || s <= img.ed2 || s > img.ed2 + img.ed3) continue;
        if (!any) {
            std::string rec(l, '\0');
            std::memcpy(rec.data(), "Sha", 3);
            out += rec;
            any = true;
        }
        std::string rec(l, '\0');
        rec[0] = static_cast<char>(j & 0xFF);
        rec[1] = static_cast<char>(j >> 8);
        std::memcpy(rec.data() + 2, img.field + (s - 1) * l, l - 2);
        out += rec;
    }
    if (any) {
        std::string rec(l, '\0');
        std::memcpy(rec.data(), "END", 3);
        out += rec;
    }
    return out;
}

std::string write_edit_file(const std::string& host_path, const FieldImage& img) {
    std::string error;
    std::string bytes = edit_file_bytes(img, error);
    if (!error.empty()) return error;
    std::string tmp = host_path + ".tmp~";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return std::strerror(errno);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Saved at once, because the fclose and unlink that follow may change errno.
    int e = errno;
    // On the disk before it takes the name: a crash never leaves the name
    // on a file that is not all there.
    if (ok && (std::fflush(f) != 0 || fsync(fileno(f)) != 0)) {
        ok = false;
        e = errno;
    }
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (!ok || std::rename(tmp.c_str(), host_path.c_str()) != 0) {
        if (ok) e = errno;
        unlink(tmp.c_str());
        return std::strerror(e);
    }
    return {};
}

}  // namespace dalmo_sdk
