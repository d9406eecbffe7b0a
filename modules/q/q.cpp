// Q, the help module. The module info string is the topic, ">" and the help
// path (qpath); the help file is the help path with ".HLP" unless its name
// has an extension of its own. An empty topic (a command word with a '?'
// in it) takes the topic from the activated line. The text is shown in the
// edit window, where PgUp, PgDn, the arrows, Home and End move through it;
// Esc or Enter goes back to the field, which DM redraws. A topic the file
// does not know shows the index of topics. "%LOADBACK%" in the text is the
// command that brings back the field DM saves when it ends, "%LOADBACKUP%"
// the one of its backup.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "modules/sdk/activated_line.h"
#include "modules/sdk/data_path.h"
#include "modules/sdk/load_back.h"
#include "modules/q/help_text.h"
#include "modules/sdk/module.h"
#include "modules/sdk/module_terminal.h"
#include "modules/sdk/recovery_file.h"
#include "modules/sdk/run_module.h"
#include "platform/dosfs.h"
#include "platform/video.h"

namespace {

constexpr std::size_t kMaxHelpFile = 4u << 20;

struct Request {
    std::string topic;  // as asked, before the lookup
    std::string qpath;
};

std::string trim_right(std::string s) {
    const std::size_t e = s.find_last_not_of(' ');
    s.erase(e == std::string::npos ? 0 : e + 1);
    return s;
}

Request read_request(const dalmo_sdk::Module& m) {
    const char* info = m.module_info();
    const std::string text(info, strnlen(info, 253));
    Request r;
    const std::size_t gt = text.find('>');
    r.topic = text.substr(0, gt);
    if (gt != std::string::npos) r.qpath = trim_right(text.substr(gt + 1));
    if (r.qpath.empty()) {
        const char* esysd = m.text(dalmo::SLOT_ESYSD);
        r.qpath = std::string(esysd, strnlen(esysd, 64)) + "Q\\EDQ";
    }
    // A command word with a '?' in it sends no topic: it is the word itself,
    // or the word after it when the word is nothing but '?'s.
    if (r.topic.empty()) {
        const std::vector<std::string> words = module_line::activated_words(m);
        if (!words.empty()) r.topic = words[0];
        if (help::topic_name(r.topic).empty() && words.size() > 1) r.topic = words[1];
    }
    return r;
}

bool read_file(const std::string& dos, std::string& text) {
    std::FILE* f = platform::DosFs::instance().open(dos, "rb");
    if (!f) return false;
    char buf[8192];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() < kMaxHelpFile) text.append(buf, n);
    std::fclose(f);
    return true;
}

// The commands for "%LOADBACK%" and "%LOADBACKUP%": LOAD of the file DM
// saves the field to when it ends (its recovery file,
// modules/sdk/recovery_file.h) and of its backup, as typed in the next DM.
struct LoadBack {
    std::string field, backup;
};

LoadBack exit_load_back(const dalmo_sdk::Module& m) {
    const std::string file = dalmo_sdk::recovery_dos_path(m.text(dalmo::SLOT_TEMPDISK));
    const std::string esysd = data_path::region_text(m, dalmo::SLOT_ESYSD);
    const auto command = [&](const std::string& path, const char* named) {
        const std::string load = load_back::command(path, esysd);
        return load.empty() ? std::string("LOAD and the path DM names ") + named + " (no word reaches " + path + ")"
                            : load;
    };
    return {command(file, "as it ends"), command(dalmo_sdk::recovery_backup_dos_path(file), "for it")};
}

void put_in(std::vector<std::string>& lines, const std::string& name, const std::string& value) {
    for (std::string& l : lines)
        for (std::size_t at = l.find(name); at != std::string::npos; at = l.find(name, at + value.size()))
            l.replace(at, name.size(), value);
}

struct Page {
    std::string title;
    std::vector<help::Row> rows;
};

Page make_page(const help::HelpFile& file, const std::string& asked, std::size_t width, const LoadBack& load_back) {
    const std::string name = help::topic_name(asked);
    Page p;
    std::vector<std::string> lines;
    const help::Topic* t = help::find_topic(file, name);
    if (t) {
        p.title = "Help: " + t->names[0];
        lines = t->lines;
        put_in(lines, "%LOADBACKUP%", load_back.backup);
        put_in(lines, "%LOADBACK%", load_back.field);
    } else {
        p.title = "Help: index of topics";
        if (!name.empty()) lines.push_back("There is no help on " + name.substr(0, 32) + ". The topics are:");
        else lines.push_back("The topics are:");
        lines.emplace_back();
    }
    if (!t || t->names[0] == "INDEX") {
        if (t) lines.insert(lines.end(), {"", "All topics:", ""});
        for (std::string& l : help::index_lines(file, width > 2 ? width - 2 : 1)) lines.push_back("  " + l);
    }
    p.rows = help::layout(lines, width);
    return p;
}

class Viewer {
public:
    Viewer(dalmo_sdk::Module& m, Page page) : m_(m), term_(m), page_(std::move(page)) {
        const long ec3 = m.var16(dalmo::SLOT_EC3);
        width_ = static_cast<int>(std::clamp(ec3 + 8, 9L, long{platform::kWideColsMax}));
        const long rows_max = std::min<long>(m.region().screen.rows, platform::kScreenRowsMax);
        const long er3 = std::clamp<long>(m.var16(dalmo::SLOT_ER3), 1, std::max(1L, rows_max - 2));
        message_row_ = static_cast<int>(er3) + 2;
        titled_ = er3 >= 2;
        first_text_row_ = titled_ ? 3 : 2;
        text_rows_ = static_cast<int>(er3) - (titled_ ? 1 : 0);
    }

    void run() {
        for (;;) {
            draw();
            const dalmo_sdk::PcKey k = term_.read_key();
            if (k.ch == 27 || k.ch == 13) return;
            if (k.ch == ' ') move(text_rows_);
            if (k.ch != 0) continue;
            switch (k.scan) {
                case dalmo_sdk::scan::PgUp: move(-text_rows_); break;
                case dalmo_sdk::scan::PgDn: move(text_rows_); break;
                case dalmo_sdk::scan::Up: move(-1); break;
                case dalmo_sdk::scan::Down: move(1); break;
                case dalmo_sdk::scan::Home: top_ = 0; break;
                case dalmo_sdk::scan::End: top_ = last_top(); break;
                default: break;
            }
        }
    }

private:
    int last_top() const { return std::max(0, static_cast<int>(page_.rows.size()) - text_rows_); }
    void move(int by) { top_ = std::clamp(top_ + by, 0, last_top()); }

    void fill(int row, std::string text, std::uint8_t attr) const {
        text.resize(static_cast<std::size_t>(width_), ' ');
        m_.write_screen(row, 1, text, attr);
    }

    void draw() const {
        const std::uint8_t normal = m_.attr(' '), ref = m_.attr('2');
        if (titled_) {
            std::string title = " " + page_.title;
            const int total = static_cast<int>(page_.rows.size());
            if (total > text_rows_) {
                const std::string where = "lines " + std::to_string(top_ + 1) + "-" +
                                          std::to_string(std::min(total, top_ + text_rows_)) + " of " +
                                          std::to_string(total) + " ";
                if (title.size() + where.size() + 1 < static_cast<std::size_t>(width_))
                    title.resize(static_cast<std::size_t>(width_) - where.size(), ' ');
                title += where;
            }
            fill(2, title, m_.attr('4'));
        }
        for (int i = 0; i < text_rows_; ++i) {
            const int row = first_text_row_ + i;
            const std::size_t n = static_cast<std::size_t>(top_ + i);
            fill(row, "", normal);
            if (n >= page_.rows.size()) continue;
            const help::Row& r = page_.rows[n];
            for (std::size_t c = 0; c < r.text.size() && c + 2 <= static_cast<std::size_t>(width_); ++c)
                m_.write_screen(row, static_cast<int>(c) + 2, std::string(1, r.text[c]), r.reference[c] ? ref : normal);
        }
        fill(message_row_, "PgUp PgDn  Esc: back", m_.attr('1'));
        m_.set_cursor(message_row_, 21);
    }

    dalmo_sdk::Module& m_;
    dalmo_sdk::Terminal term_;
    Page page_;
    int width_ = 80, message_row_ = 25, first_text_row_ = 3, text_rows_ = 22, top_ = 0;
    bool titled_ = true;
};

}  // namespace

static int module_main(dalmo_sdk::Module& m) {
    const Request req = read_request(m);
    const std::string path = help::help_file_path(req.qpath);
    std::string text;
    if (!read_file(path, text)) {
        module_line::refuse(m, "Help file " + path.substr(0, 48) + " not found!");
        return 0;
    }
    const help::HelpFile file = help::parse_help(text);
    const long ec3 = m.var16(dalmo::SLOT_EC3);
    const std::size_t width = static_cast<std::size_t>(std::clamp(ec3 + 8, 9L, long{platform::kWideColsMax})) - 2;
    platform::VideoState& v = m.region().screen;
    const std::uint8_t first = v.cursor_first, last = v.cursor_last;
    v.cursor_first = 16;  // no text cursor while the help is up
    v.cursor_last = 16;
    Viewer(m, make_page(file, req.topic, width, exit_load_back(m))).run();
    v.cursor_first = first;
    v.cursor_last = last;
    m.set_result(1);
    return 0;
}

int main(int argc, char** argv) {
    return dalmo_sdk::run_module(argc, argv, module_main);
}
