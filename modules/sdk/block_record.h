// The block record: what the block keys hand to the module BLOCK in the
// module info string. 16-bit values are little-endian. Byte 0 is a blank
// when the record is written; the module writes 0 there when a corner copy
// is not to be repeated, so the editor ends the marking. Byte 1 is left as
// it was.
//
//   offset  0  blank (0x20)        offset 10  target line (-1: erase form)
//           2  block_line1                12  target column
//           4  block_col1                 14  insert_mode
//           6  block_line2                16  block_form (0 corner, 1 word)
//           8  block_col2
//
// A target of line -1 and column -1 asks the module for the target.
#pragma once
#include <cstdint>

namespace block_record {

inline constexpr int kSize = 18;

struct Record {
    std::uint16_t line1 = 0, col1 = 0, line2 = 0, col2 = 0;
    std::int16_t target_line = 0, target_col = 0;
    std::uint16_t insert_mode = 0, form = 0;
};

inline void put16(char* p, std::uint16_t v) {
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>(v >> 8);
}
inline std::uint16_t get16(const char* p) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(p[0]) |
                                      static_cast<std::uint8_t>(p[1]) << 8);
}

// The info string must hold at least kSize bytes.
inline void write(char* info, const Record& r) {
    info[0] = ' ';
    put16(info + 2, r.line1);
    put16(info + 4, r.col1);
    put16(info + 6, r.line2);
    put16(info + 8, r.col2);
    put16(info + 10, static_cast<std::uint16_t>(r.target_line));
    put16(info + 12, static_cast<std::uint16_t>(r.target_col));
    put16(info + 14, r.insert_mode);
    put16(info + 16, r.form);
}

inline Record read(const char* info) {
    Record r;
    r.line1 = get16(info + 2);
    r.col1 = get16(info + 4);
    r.line2 = get16(info + 6);
    r.col2 = get16(info + 8);
    r.target_line = static_cast<std::int16_t>(get16(info + 10));
    r.target_col = static_cast<std::int16_t>(get16(info + 12));
    r.insert_mode = get16(info + 14);
    r.form = get16(info + 16);
    return r;
}

}  // namespace block_record
