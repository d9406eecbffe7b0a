// Builds an edit file from a readable source, one field line per source
// line (UTF-8):
//   %DIMS ed1 ed2 ed3      the dimensions (default 101 100 20), first
//   %SHADOW <text>         the shadow line of the line above: its first
//                          character is the control byte, then one shadow
//                          character per column
//   %% text                a comment
//   anything else          a line: control character, then the text
// Lines not given are '*' and blanks.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "modules/sdk/edit_file_writer.h"
#include "platform/bounded_int.h"
#include "platform/codepage.h"

// Turns the source text into the memory image of an edit file and hands that to write_edit_file.
// The reading loop only collects lines and shadow texts, each shadow with the number of the line
// above it; the image is built afterwards, when the dimensions are final. The target is written as
// the last step, so an error found in the source leaves it untouched. A wrong argument count
// returns 2, other failures 1.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: mkedt source.txt target.EDT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "mkedt: cannot read " << argv[1] << "\n";
        return 1;
    }
    unsigned ed1 = 101, ed2 = 100, ed3 = 20;
    std::vector<std::string> lines;
    std::vector<std::pair<unsigned, std::string>> shadows;
    std::string raw;
    int lineno = 0;
    while (std::getline(in, raw)) {
        ++lineno;
        // Converted before anything is measured or cut: in code page 437 one byte is one column.
        std::string s = platform::utf8_to_cp437(raw);
        if (s.rfind("%%", 0) == 0) continue;
        if (s.rfind("%DIMS", 0) == 0) {
            std::string_view rest = std::string_view(s).substr(5);
            std::int64_t dims[3];
            bool read = true;
            for (std::int64_t& d : dims) {
                const platform::BoundedInt n = platform::read_int(rest, 0, 65536);
                read = read && n.exact;
                d = n.value;
                rest.remove_prefix(n.length);
            }
            ed1 = static_cast<unsigned>(dims[0]);
            ed2 = static_cast<unsigned>(dims[1]);
            ed3 = static_cast<unsigned>(dims[2]);
            // At least 24 columns within 65535 bytes leaves at most 2730 lines and shadows
            // together, so the casts to 16 bits below lose nothing.
            if (!read || ed1 < 24 || ed1 > 253 || (ed2 + ed3) * ed1 > 65535) {
                std::cerr << argv[1] << ":" << lineno << ": bad %DIMS\n";
                return 1;
            }
            continue;
        }
        if (s.rfind("%SHADOW ", 0) == 0) {
            if (lines.empty()) {
                std::cerr << argv[1] << ":" << lineno << ": %SHADOW before any line\n";
                return 1;
            }
            // lines.size() is the number, counted from 1, of the line read last.
            shadows.emplace_back(static_cast<unsigned>(lines.size()), s.substr(8));
            continue;
        }
        lines.push_back(s);
    }
    // Checked before the image is filled: it keeps every owner within index and every slot within
    // field.
    if (lines.size() > ed2 || shadows.size() > ed3) {
        std::cerr << argv[1] << ": more lines or shadows than the dimensions allow\n";
        return 1;
    }
    std::vector<std::uint8_t> field((ed2 + ed3) * ed1, 0);
    std::vector<std::uint16_t> index(ed2 + 1, 0);
    for (unsigned n = 1; n <= ed2; ++n) {
        std::uint8_t* p = &field[(n - 1) * ed1];
        p[0] = '*';
        for (unsigned k = 1; k < ed1; ++k) p[k] = ' ';
        if (n <= lines.size()) {
            const std::string& s = lines[n - 1];
            // Text past column ed1 is cut; an empty source line keeps its '*' and blanks.
            for (unsigned k = 0; k < ed1 && k < s.size(); ++k) p[k] = static_cast<std::uint8_t>(s[k]);
        }
    }
    unsigned slot = 0;
    for (auto& [owner, text] : shadows) {
        ++slot;
        // Shadow rows follow the ed2 lines. With the default dimensions slot 1 starts at byte 100
        // * 101 = 10100 and its owner's index entry becomes 101; entries without a shadow stay 0.
        std::uint8_t* p = &field[(ed2 + slot - 1) * ed1];
        for (unsigned k = 0; k < ed1; ++k) p[k] = k < text.size() ? static_cast<std::uint8_t>(text[k]) : ' ';
        index[owner] = static_cast<std::uint16_t>(ed2 + slot);
    }
    dalmo_sdk::FieldImage img{field.data(), index.data(), static_cast<std::uint16_t>(ed1),
                              static_cast<std::uint16_t>(ed2), static_cast<std::uint16_t>(ed3)};
    std::string err = dalmo_sdk::write_edit_file(argv[2], img);
    if (!err.empty()) {
        std::cerr << "mkedt: " << argv[2] << ": " << err << "\n";
        return 1;
    }
    return 0;
}
