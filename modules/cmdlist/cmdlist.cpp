// T, the command list of F3: a window over the edit window with every
// command word (the built-in commands, the words of the modules present in
// the system directory, the demacs the demac search finds) and a line of
// help each, from the help file. The arrows, PgUp, PgDn, Home and End
// move; typing narrows the list to the words that begin with the typed
// text, then those that contain it; Backspace widens it again. Enter writes
// the chosen word at the start of the current line, in front of its text
// (which moves right, with its colours), and leaves; Esc leaves the field
// as it was.
#include <algorithm>
#include <string>
#include <vector>

#include "modules/cmdlist/command_words.h"
#include "modules/sdk/activated_line.h"
#include "modules/sdk/field_lines.h"
#include "modules/sdk/module.h"
#include "modules/sdk/module_terminal.h"
#include "modules/sdk/run_module.h"
#include "platform/video.h"

namespace {

constexpr std::size_t kMaxTyped = 24;

class CommandList {
public:
    CommandList(dalmo_sdk::Module& m, std::vector<cmdlist::Word> words)
        : m_(m), term_(m), words_(std::move(words)) {
        const long ec3 = m.var16(dalmo::SLOT_EC3);
        width_ = static_cast<int>(std::clamp(ec3 + 8, 20L, long{dalmo::kWideColsMax}));
        const long rows_max = std::min<long>(m.region().screen.rows, dalmo::kScreenRowsMax);
        const long er3 = std::clamp<long>(m.var16(dalmo::SLOT_ER3), 1, std::max(1L, rows_max - 2));
        message_row_ = static_cast<int>(er3) + 2;
        titled_ = er3 >= 2;
        first_row_ = titled_ ? 3 : 2;
        rows_ = static_cast<int>(er3) - (titled_ ? 1 : 0);
        word_width_ = 8;
        for (const auto& w : words_) word_width_ = std::max(word_width_, static_cast<int>(w.word.size()));
        word_width_ = std::min(word_width_ + 2, width_ / 2);
        shown_ = cmdlist::narrow(words_, "");
    }

    // The chosen word, or empty for Esc.
    std::string run() {
        for (;;) {
            draw();
            const dalmo_sdk::PcKey k = term_.read_key();
            if (k.ch == 27) return {};
            if (k.ch == 13) {
                if (!shown_.empty()) return words_[shown_[static_cast<std::size_t>(at_)]].word;
                continue;
            }
            if (k.ch == 8) {
                if (!typed_.empty()) typed_.pop_back();
                renarrow();
            } else if (k.ch >= 32 && k.ch != 127 && k.ch != 255) {
                if (typed_.size() < kMaxTyped) typed_ += static_cast<char>(k.ch);
                renarrow();
            } else if (k.ch == 0) {
                switch (k.scan) {
                    case dalmo_sdk::scan::Up: move(-1); break;
                    case dalmo_sdk::scan::Down: move(1); break;
                    case dalmo_sdk::scan::PgUp: move(-rows_); break;
                    case dalmo_sdk::scan::PgDn: move(rows_); break;
                    case dalmo_sdk::scan::Home: move(-at_); break;
                    case dalmo_sdk::scan::End: move(static_cast<int>(shown_.size())); break;
                    default: break;
                }
            }
        }
    }

private:
    void renarrow() {
        shown_ = cmdlist::narrow(words_, typed_);
        at_ = top_ = 0;
    }
    void move(int by) {
        const int n = static_cast<int>(shown_.size());
        if (n == 0) return;
        at_ = std::clamp(at_ + by, 0, n - 1);
        if (at_ < top_) top_ = at_;
        if (at_ >= top_ + rows_) top_ = at_ - rows_ + 1;
    }

    void fill(int row, std::string text, std::uint8_t attr) const {
        text.resize(static_cast<std::size_t>(width_), ' ');
        m_.write_screen(row, 1, text, attr);
    }

    void draw() const {
        const std::uint8_t normal = m_.attr(' '), chosen = m_.attr('4'), title = m_.attr('4');
        const int n = static_cast<int>(shown_.size());
        if (titled_) {
            std::string t = " Commands: " + std::to_string(n) + " of " + std::to_string(words_.size());
            if (!typed_.empty()) t += "    typed: " + typed_;
            fill(2, t, title);
        }
        for (int i = 0; i < rows_; ++i) {
            const int k = top_ + i;
            if (k >= n) {
                fill(first_row_ + i, "", normal);
                continue;
            }
            const cmdlist::Word& w = words_[shown_[static_cast<std::size_t>(k)]];
            std::string word = " " + w.word;
            word.resize(static_cast<std::size_t>(word_width_) + 1, ' ');
            fill(first_row_ + i, word + w.help, k == at_ ? chosen : normal);
        }
        fill(message_row_, "Type to narrow  Arrows PgUp PgDn Home End  Enter: write the word  Esc: back",
             m_.attr('1'));
        m_.set_cursor(message_row_, std::min(width_, m_.screen_width()));
    }

    dalmo_sdk::Module& m_;
    dalmo_sdk::Terminal term_;
    std::vector<cmdlist::Word> words_;
    std::vector<std::size_t> shown_;
    std::string typed_;
    int width_ = 80, message_row_ = 25, first_row_ = 3, rows_ = 22, word_width_ = 10, at_ = 0, top_ = 0;
    bool titled_ = true;
};

// The word and a blank in front of the text of the current line; the text
// moves right with its colours. Refused when the line is protected or its
// text would be pushed past the last column.
bool write_word(dalmo_sdk::Module& m, const std::string& word) {
    const std::uint16_t j = module_line::activated_line_number(m);
    dalmo_sdk::FieldLines f(m);
    if (!j || !f.valid()) return false;
    dalmo_sdk::Line line = f.read(j);
    const std::uint8_t control = line.cells[0].ch;
    if (control == '_' || control == '!') {
        module_line::complain(m, "The line is protected: " + word + " not written!");
        return false;
    }
    line.per_column();
    std::vector<dalmo_sdk::Cell> in;
    for (char c : word + " ") in.push_back({static_cast<std::uint8_t>(c), ' ', false});
    const bool empty = f.blank(j);
    if (word.size() > f.last_col()) {
        module_line::complain(m, "The line is too short for " + word + "!");
        return false;
    }
    if (empty) {
        for (std::size_t k = 0; k < in.size() && k + 1 < line.cells.size(); ++k) line.cells[k + 1].ch = in[k].ch;
    } else {
        line.cells.insert(line.cells.begin() + 1, in.begin(), in.end());
    }
    std::vector<dalmo_sdk::Line> lines{line};
    const dalmo_sdk::Outcome r = f.commit(j, lines);
    if (r == dalmo_sdk::Outcome::PastColumn) {
        module_line::complain(m, "No room for " + word + " in front of the text: it would be pushed past the last column!");
        return false;
    }
    if (r != dalmo_sdk::Outcome::Done) {
        module_line::complain(m, "Not space enough for special display lines! (Use REDIM, please!)");
        return false;
    }
    // The cursor after the word and its blank, where the arguments go.
    const long col = static_cast<long>(word.size()) + 2;
    const long first_col = m.var16(dalmo::SLOT_FIRST_COL), ec3 = m.var16(dalmo::SLOT_EC3);
    if (col >= first_col && col < first_col + ec3 && col <= f.last_col())
        m.var16(dalmo::SLOT_CUR_COL) = static_cast<std::uint16_t>(col - first_col + 1);
    return true;
}

}  // namespace

static int module_main(dalmo_sdk::Module& m) {
    const cmdlist::HelpLines help(cmdlist::read_help_file(m));
    std::vector<cmdlist::Word> words = cmdlist::command_words(m, help);
    platform::VideoState& v = m.region().screen;
    const std::uint8_t first = v.cursor_first, last = v.cursor_last;
    v.cursor_first = 16;  // no text cursor while the list is up
    v.cursor_last = 16;
    const std::string chosen = CommandList(m, std::move(words)).run();
    v.cursor_first = first;
    v.cursor_last = last;
    if (!chosen.empty() && !write_word(m, chosen)) {
        m.set_result(-1);
        return 0;
    }
    m.set_result(1);
    return 0;
}

int main(int argc, char** argv) {
    return dalmo_sdk::run_module(argc, argv, module_main);
}
