// Writes an edit file: records of ed1 bytes - the header "DALMO62ED ed1 ed2
// V1 S<ed3>", the ed2 lines as they are in memory, then, when any line has a
// shadow line, the "Sha" record, one record per shadow line (owner as 16-bit
// little-endian, then the shadow columns 0 .. ed1-3) and the "END" record.
#pragma once
#include <cstdint>
#include <string>

namespace dalmo_sdk {

struct FieldImage {
    const std::uint8_t* field;         // (ed2 + ed3) * ed1 bytes
    const std::uint16_t* shadow_index; // ed2 + 1 entries
    std::uint16_t ed1, ed2, ed3;
};

// Writes the file at host_path through a temporary file in the same
// directory, so a failed write never damages an existing file. Returns an
// empty string, or what went wrong.
std::string write_edit_file(const std::string& host_path, const FieldImage& img);
// The bytes of the file (for tests and the build tool).
std::string edit_file_bytes(const FieldImage& img, std::string& error);

}  // namespace dalmo_sdk
