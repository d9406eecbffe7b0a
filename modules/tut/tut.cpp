// TUT: demacs in the edit field. Every command word that begins with TUT
// starts it; the word after TUT (or the rest of the command word, as in
// TUTSHOW) says what to do:
//   TUT LIST                   a "TUTOR name / size, date, place" line for
//                              every demac the demac search finds
//   TUT SHOW name              the demac in its text form (demac_text.h),
//                              laid out in lines of the field; name-member
//                              shows a member of a demac library
//   TUT MAKE name [from [to]]  the lines in that form become name.TUT
//                              (default: the block below the line)
// LIST and SHOW insert their lines below the activated line; what falls
// below moves down. A demac shown and made again is the same file byte for
// byte. Bad input is refused with a message and changes nothing.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "modules/sdk/activated_line.h"
#include "modules/sdk/data_path.h"
#include "modules/sdk/demac_files.h"
#include "modules/sdk/demac_format.h"
#include "modules/sdk/demac_text.h"
#include "modules/sdk/field_lines.h"
#include "modules/sdk/line_refs.h"
#include "modules/sdk/module.h"
#include "modules/sdk/run_module.h"
#include "platform/codepage.h"
#include "platform/dosfs.h"

namespace {

using module_line::refuse;

// A demac larger than the largest field could not be shown anyway.
constexpr long kMaxDemac = 65535;
// The longest path the editor keeps for a demac.
constexpr std::size_t kPathMax = 63;

std::string cut(const std::string& s, std::size_t n) { return s.size() > n ? s.substr(0, n) + "..." : s; }

// Inserts the lines after line `after`, or says why not.
int insert_lines(dalmo_sdk::Module& m, const dalmo_sdk::FieldLines& f, std::uint16_t after,
                 std::vector<dalmo_sdk::Line>& lines) {
    switch (f.insert(after, lines)) {
        case dalmo_sdk::Outcome::Done: dalmo_sdk::show_output(m, static_cast<std::uint16_t>(after + 1)); return 1;
        case dalmo_sdk::Outcome::NoShadowLines:
            refuse(m, "Not space enough for special display lines! (Use REDIM, please!)");
            return -1;
        default:
            refuse(m, "Not room for " + std::to_string(lines.size()) + " lines! (Use REDIM, please!)");
            return -1;
    }
}

std::string date_of(std::time_t t) {
    char buf[32];
    std::tm tm{};
    localtime_r(&t, &tm);
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
    return buf;
}

int list(dalmo_sdk::Module& m, const dalmo_sdk::FieldLines& f, std::uint16_t at) {
    const std::vector<dalmo_sdk::DemacFile> found = dalmo_sdk::demac_files(m);
    if (found.empty()) {
        refuse(m, "No demac files found!");
        return -1;
    }
    std::size_t width = 0;
    for (const auto& d : found) width = std::max(width, d.name.size());
    std::vector<dalmo_sdk::Line> lines;
    for (const auto& d : found) {
        std::string name = d.name;
        name.resize(width, ' ');
        // The '/' ends the command: Esc on the line plays the demac.
        lines.push_back(f.text_line("TUTOR " + name + " / " + std::to_string(d.size) + " bytes, " +
                                    date_of(d.time) + ", " + d.place));
    }
    if (insert_lines(m, f, at, lines) < 0) return -1;
    m.notice(std::to_string(found.size()) + (found.size() == 1 ? " demac" : " demacs") + " found.");
    return 1;
}

bool read_demac(const std::string& dos, std::string& bytes) {
    std::FILE* in = platform::DosFs::instance().open(dos, "rb");
    if (!in) return false;
    char buf[8192];
    std::size_t n;
    bytes.clear();
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0 && bytes.size() <= static_cast<std::size_t>(kMaxDemac))
        bytes.append(buf, n);
    const bool ok = !std::ferror(in);
    std::fclose(in);
    return ok;
}

// A member of a demac library, found as TUTOR finds it: its bytes run from
// its offset to the next member's (or the end of the file).
bool member_of(const std::string& library, const std::string& member, std::string& bytes) {
    const demac_format::LibraryIndex index = demac_format::read_index(library);
    const demac_format::IndexEntry* e = index.find(member);
    if (!e) return false;
    long end = static_cast<long>(library.size());
    for (const demac_format::IndexEntry& o : index.entries)
        if (o.offset > e->offset) end = std::min(end, o.offset);
    bytes = library.substr(static_cast<std::size_t>(e->offset), static_cast<std::size_t>(end - e->offset));
    return true;
}

int show(dalmo_sdk::Module& m, const dalmo_sdk::FieldLines& f, std::uint16_t at, const std::string& name) {
    // name-member names a member of the library name, as for TUTOR.
    const std::size_t dash = name.find('-');
    const std::string file = name.substr(0, dash);
    if (const std::string why = data_path::unreachable(file); !why.empty()) {
        refuse(m, why);
        return -1;
    }
    const std::string path = dalmo_sdk::find_demac(m, file);
    std::string bytes;
    if (path.empty() || !read_demac(path, bytes) ||
        (dash != std::string::npos && !member_of(std::string(bytes), name.substr(dash + 1), bytes))) {
        refuse(m, "Demac " + cut(name, 40) + " not found!");
        return -1;
    }
    if (bytes.size() > static_cast<std::size_t>(kMaxDemac)) {
        refuse(m, "Demac " + cut(name, 40) + " is larger than any edit field!");
        return -1;
    }
    std::vector<std::string> text;
    if (!demac_text::to_lines(bytes, f.last_col(), text)) {
        refuse(m, "The lines are too short for a demac text (" + std::to_string(demac_text::kMinLineWidth) +
                      " columns)! (Use REDIM, please!)");
        return -1;
    }
    // An empty demac is a remark alone, so that MAKE has a line to read.
    if (text.empty()) text.push_back("{-- an empty demac}");
    std::vector<dalmo_sdk::Line> lines;
    for (const std::string& t : text) lines.push_back(f.text_line(platform::utf8_to_cp437(t)));
    const std::size_t shown = lines.size();
    // A blank line keeps the text a block of its own: TUT MAKE on the line
    // takes it back, and nothing more.
    if (at < f.ed2() && !f.blank(static_cast<std::uint16_t>(at + 1))) lines.push_back(f.fresh());
    if (insert_lines(m, f, at, lines) < 0) return -1;
    m.notice(cut(path, 50) + ": " + std::to_string(bytes.size()) + " bytes in " + std::to_string(shown) +
             " lines.");
    return 1;
}

// The cursor onto a place of the field, when the window shows it.
void point_at(dalmo_sdk::Module& m, std::uint16_t line, int column) {
    const long first_line = m.var16(dalmo::SLOT_FIRST_LINE), er3 = m.var16(dalmo::SLOT_ER3);
    const long first_col = m.var16(dalmo::SLOT_FIRST_COL), ec3 = m.var16(dalmo::SLOT_EC3);
    if (line < first_line || line >= first_line + er3 || column < first_col || column >= first_col + ec3) return;
    m.var16(dalmo::SLOT_CUR_ROW) = static_cast<std::uint16_t>(line - first_line + 1);
    m.var16(dalmo::SLOT_CUR_COL) = static_cast<std::uint16_t>(column - first_col + 1);
}

// Writes the file anew beside the old one, then puts it in the old one's
// place: a failure leaves the old file as it was.
bool write_demac(const std::string& dos, const std::string& bytes) {
    const auto host = platform::DosFs::instance().host_path(dos);
    if (!host || platform::DosFs::is_null_device(dos)) return false;
    const std::string fresh = *host + ".new~";
    std::FILE* out = std::fopen(fresh.c_str(), "wb");
    if (!out) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    ok = std::fflush(out) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    if (ok && std::rename(fresh.c_str(), host->c_str()) == 0) return true;
    std::remove(fresh.c_str());
    return false;
}

int make(dalmo_sdk::Module& m, const dalmo_sdk::FieldLines& f, const std::vector<std::string>& words,
         std::size_t name_at) {
    const std::string name = words[name_at];
    if (const std::string why = data_path::unreachable(name); !why.empty()) {
        refuse(m, why);
        return -1;
    }
    const std::string path = dalmo_sdk::with_extension(dalmo_sdk::data_path(m, name), ".TUT");
    const std::size_t last = path.find_last_of("\\:");
    if (path.find('-', last == std::string::npos ? 0 : last + 1) != std::string::npos) {
        refuse(m, "No '-' in a demac name: TUTOR would play a library member!");
        return -1;
    }
    if (path.size() > kPathMax) {
        refuse(m, "Path " + cut(path, 60) + " is too long!");
        return -1;
    }
    dalmo_sdk::LineRange range;
    if (!dalmo_sdk::range_from_words(m, words, name_at + 1, range)) return -1;
    if (range.empty()) {
        refuse(m, "No lines below for the demac " + cut(name, 40) + "!");
        return -1;
    }
    std::string text;
    for (std::uint16_t j = range.from; j <= range.to; ++j) {
        std::string t = f.read(j).text();
        t.erase(t.find_last_not_of(' ') + 1);
        text += platform::cp437_to_utf8(t) + "\n";
    }
    std::string bytes;
    demac_text::Error e;
    if (!demac_text::from_text(text, bytes, e)) {
        const std::uint16_t line = static_cast<std::uint16_t>(range.from + e.line - 1);
        point_at(m, line, e.column);
        refuse(m, "Line " + std::to_string(line) + " column " + std::to_string(e.column) + ": " + e.message + "!");
        return -1;
    }
    if (!write_demac(path, bytes)) {
        refuse(m, "Cannot create demac " + path + "!");
        return -1;
    }
    m.notice(path + ": " + std::to_string(bytes.size()) + " bytes from lines " + std::to_string(range.from) + "-" +
             std::to_string(range.to) + ".");
    return 1;
}

int run(dalmo_sdk::Module& m) {
    const std::uint16_t at = module_line::activated_line_number(m);
    dalmo_sdk::FieldLines f(m);
    if (!at || !dalmo_sdk::field_sane(m) || !f.valid()) {
        refuse(m, "The edit field is not sane!");
        return -1;
    }
    std::vector<std::string> words = module_line::activated_words(m);
    // TUTSHOW X is TUT SHOW X.
    const std::string word = module_line::command_word(words);
    if (word.size() > 3) words.insert(words.begin() + 1, word.substr(3));
    const std::string what = words.size() > 1 ? module_line::upper(words[1]) : "";
    if (what == "LIST" && words.size() == 2) return list(m, f, at);
    if (what == "SHOW" && words.size() == 3) return show(m, f, at, words[2]);
    if (what == "MAKE" && words.size() >= 3 && words.size() <= 5) return make(m, f, words, 2);
    refuse(m, "Use: TUT LIST, TUT SHOW name, TUT MAKE name [from [to]]");
    return -1;
}

}  // namespace

static int module_main(dalmo_sdk::Module& m) {
    const int r = run(m);
    if (r < 0) m.set_result(-1);
    return 0;
}

int main(int argc, char** argv) {
    return dalmo_sdk::run_module(argc, argv, module_main);
}
