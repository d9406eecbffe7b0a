// tutconv: demac files (.TUT) as text for people, and demac libraries.
//   tutconv text FILE.TUT [OUT.txt]       the text form (standard output
//                                         when no OUT is given)
//   tutconv tut SOURCE.txt OUT.TUT        the demac file of a text
//   tutconv lib OUT.TUT [NAME=]FILE ...   a library of members: a FILE that
//                                         ends in .TUT is taken as it is,
//                                         any other as a text source; the
//                                         name is NAME or the file's name
//                                         without directory and extension
//   tutconv index LIB.TUT                 the members of a library: name,
//                                         offset and length
// The text form is described in modules/sdk/demac_text.h.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "modules/sdk/demac_format.h"
#include "modules/sdk/demac_text.h"

namespace {

bool read_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.clear();
    char buf[65536];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) out.append(buf, static_cast<std::size_t>(in.gcount()));
    return !in.bad();
}

bool write_file(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    return static_cast<bool>(out);
}

int fail(const std::string& m) {
    std::cerr << "tutconv: " << m << "\n";
    return 1;
}

bool is_tut(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext == ".TUT";
}

// A text source to bytes, with the error as file:line: message.
bool compile(const std::string& path, std::string& bytes, std::string& error) {
    std::string text;
    if (!read_file(path, text)) return error = "cannot read " + path, false;
    demac_text::Error e;
    if (!demac_text::from_text(text, bytes, e)) return error = path + ":" + std::to_string(e.line) + ": " + e.message, false;
    return true;
}

int usage() {
    std::cerr << "usage: tutconv text FILE.TUT [OUT.txt]\n"
                 "       tutconv tut SOURCE.txt OUT.TUT\n"
                 "       tutconv lib OUT.TUT [NAME=]FILE ...\n"
                 "       tutconv index LIB.TUT\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> a(argv + 1, argv + argc);
    if (a.empty()) return usage();
    const std::string cmd = a[0];
    std::string data, error;
    if (cmd == "text" && (a.size() == 2 || a.size() == 3)) {
        if (!read_file(a[1], data)) return fail("cannot read " + a[1]);
        const std::string text = demac_text::to_text(data);
        if (a.size() == 2) {
            std::cout << text;
            return std::cout.good() ? 0 : 1;
        }
        return write_file(a[2], text) ? 0 : fail("cannot write " + a[2]);
    }
    if (cmd == "tut" && a.size() == 3) {
        if (!compile(a[1], data, error)) return fail(error);
        return write_file(a[2], data) ? 0 : fail("cannot write " + a[2]);
    }
    if (cmd == "lib" && a.size() >= 3) {
        std::vector<demac_text::Member> members;
        for (std::size_t k = 2; k < a.size(); ++k) {
            std::string name, file = a[k];
            const std::size_t eq = file.find('=');
            if (eq != std::string::npos) {
                name = file.substr(0, eq);
                file = file.substr(eq + 1);
            } else {
                name = file.substr(file.find_last_of('/') + 1);
                name = name.substr(0, name.find('.'));
            }
            std::string bytes;
            if (is_tut(file) ? !read_file(file, bytes) : !compile(file, bytes, error))
                return fail(error.empty() ? "cannot read " + file : error);
            members.push_back({name, bytes});
        }
        if (!demac_text::build_library(members, data, error)) return fail(error);
        return write_file(a[1], data) ? 0 : fail("cannot write " + a[1]);
    }
    if (cmd == "index" && a.size() == 2) {
        if (!read_file(a[1], data)) return fail("cannot read " + a[1]);
        const demac_format::LibraryIndex index = demac_format::read_index(data);
        if (!index.holds()) return fail(a[1] + ": " + index.fault);
        const std::vector<demac_format::IndexEntry>& entries = index.entries;
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const long end = k + 1 < entries.size() ? entries[k + 1].offset : static_cast<long>(data.size());
            std::cout << entries[k].name << " " << entries[k].offset << " " << std::max(0L, end - entries[k].offset) << "\n";
        }
        return 0;
    }
    return usage();
}
