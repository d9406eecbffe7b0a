/*
 * Carries out one request per run against the module's region: filling the key label table,
 * writing the field to a file, or dispatching a command word. Label loading parses the whole text
 * into a local array first, so a file that yields no label leaves the table untouched. Problems
 * with a save are reported through refuse, while the range commands are handed on once field_sane
 * has passed.
 */
#include "modules/clear/clear_jobs.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "modules/sdk/activated_line.h"
#include "modules/clear/line_ranges.h"
#include "modules/sdk/edit_file_writer.h"
#include "platform/bounded_int.h"
#include "platform/dosfs.h"

namespace clear_jobs {

using module_line::refuse;

// Lines are split by hand: a string stream would link the C++ locale
// machinery, which is most of a module program's size and start-up.
int parse_labels(const std::string& text, std::string labels[256]) {
    int taken = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::size_t eq = line.find('=');
        // One to three characters must stand before the '=', and the code must end up in 0..255
        // because it indexes labels. Lines that fail are skipped, not reported.
        if (eq == std::string::npos || eq == 0 || eq > 3) continue;
        std::int64_t code = 0;
        if (!platform::read_count(std::string_view(line).substr(0, eq), 256, code) || code > 255) continue;
        // One byte of kLabelBytes stays free for the closing zero. A repeated code overwrites the
        // earlier label.
        labels[code] = line.substr(eq + 1, dalmo::kLabelBytes - 1);
        ++taken;
    }
    return taken;
}

void load_key_labels(dalmo_sdk::Module& m) {
    std::string path = std::string(m.text(dalmo::SLOT_ESYSD)) + "DALMO.LAB";
    std::FILE* f = platform::DosFs::instance().open(path, "rb");
    if (!f) return;  // the request keeps its '?': DM reports the file missing
    std::string text;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() < (1u << 20)) text.append(buf, n);
    std::fclose(f);
    std::string labels[256];
    if (parse_labels(text, labels) == 0) return;
    dalmo::Region& r = m.region();
    std::uint32_t* table = m.slot<std::uint32_t>(dalmo::SLOT_KEY_LABELS);
    for (int c = 0; c < 256; ++c) {
        char* dst = r.key_label_text[c];
        // Codes without a label get a single blank, so all 256 entries are rewritten and no older
        // label survives.
        std::string s = labels[c].empty() ? " " : labels[c];
        std::memset(dst, 0, dalmo::kLabelBytes);
        std::memcpy(dst, s.data(), std::min<std::size_t>(s.size(), dalmo::kLabelBytes - 1));
        table[c] = dalmo::offset_of(r, dst);
    }
    // Marked only after the table is complete; each early return above leaves the request as it
    // came.
    if (char* info = m.module_info()) info[0] = '!';
}

void save_field(dalmo_sdk::Module& m, const std::string& args) {
    // "path first second": the path is everything before the two numbers.
    std::size_t b = args.find_last_not_of(' ');
    std::string s = args.substr(0, b == std::string::npos ? 0 : b + 1);
    // Cutting from the right keeps blanks inside the path: "MY FILE.EDT 1 20" becomes "MY FILE.EDT
    // 1", then "MY FILE.EDT".
    for (int i = 0; i < 2; ++i) {
        std::size_t sp = s.rfind(' ');
        if (sp == std::string::npos) {
            refuse(m, "Save request without a file name!");
            return;
        }
        s.erase(sp);
    }
    auto host = platform::DosFs::instance().host_path(s);
    if (!host) {
        refuse(m, "Edit file " + s + " cannot be saved: no such directory!");
        return;
    }
    dalmo_sdk::FieldImage img{m.field(), m.shadow_index(), m.ed1(), m.ed2(), m.ed3()};
    std::string error = dalmo_sdk::write_edit_file(*host, img);
    if (!error.empty()) {
        refuse(m, "Edit field cannot be loaded/saved! (" + error + ")");
    }
}

void command(dalmo_sdk::Module& m) {
    const std::vector<std::string> words = module_line::activated_words(m);
    const std::string word = module_line::command_word(words);
    // Checked before either range command runs, since both index lines and shadow slots by the
    // field's own sizes.
    if (!field_sane(m)) {
        m.set_result(-1);
    } else if (word == "CLEAR") {
        clear_command(m, words);
    } else if (word == "COPY") {
        copy_command(m, words);
    } else if (word == "SET" || word == "OUTPUT" || word == "CHECK") {
        refuse(m, "Operation not available!");
    } else {
        // Not a request this module knows: nothing changes.
        m.set_result(1);
    }
}

}  // namespace clear_jobs
