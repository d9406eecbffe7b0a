// The key tester: a window over the edit window that shows, for every key,
// the bytes the terminal sent (hex and as text), the PC key the decoder made
// of them and DM's key code with its label from the key label table, the
// newest at the bottom of a scrolling history. Bytes that make no key (a
// sequence nobody knows, a character without a code page 437 form) and
// Ctrl-C, which is the interrupt and no key, have their lines too. Esc
// pressed twice in a row ends it.
#include "modules/act/key_tester.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "modules/act/key_text.h"
#include "modules/act/screen_area.h"
#include "modules/sdk/module_terminal.h"
#include "platform/keyboard.h"

namespace act {
namespace {

// The columns of a line: the bytes, the text, the PC key and the key code,
// which needs this much room for its longest texts.
struct Columns {
    int bytes = 21, text = 13, pc = 9;
    static constexpr int kCode = 29;

    // In a window narrower than all four at their widths, the bytes and
    // the text give way, so the key code is always there to read.
    explicit Columns(int width) {
        if (width - kCode - pc >= bytes + text) return;
        pc = 6;  // "0 117"
        const int spare = width - kCode - pc;
        bytes = std::max(6, spare * 21 / 34);
        text = std::max(4, spare - bytes);
    }
    std::string line(const std::string& a, const std::string& b, const std::string& c,
                     const std::string& d) const {
        return fit(a, bytes) + fit(b, text) + fit(c, pc) + d;
    }
};

// The label of a key code from the table DM filled at start-up (slot 27);
// a label that begins with a blank stands for the character itself.
std::string label_of(dalmo_sdk::Module& m, std::uint8_t code) {
    const std::uint32_t* table = m.slot<std::uint32_t>(dalmo::SLOT_KEY_LABELS);
    const std::size_t size = m.region().size;
    if (!table || table[code] == 0 || table[code] >= size) return keytext::glyph(code);
    const char* text = reinterpret_cast<const char*>(&m.region()) + table[code];
    std::string s(text, strnlen(text, std::min<std::size_t>(32, size - table[code])));
    if (s.empty()) return keytext::glyph(code);
    if (s[0] == ' ') s = keytext::glyph(code) + s.substr(1);
    return s;
}

class Tester {
public:
    explicit Tester(dalmo_sdk::Module& m)
        : m_(m), term_(m), area_(screen_area(m)), boxed_(area_.er3 >= 5 && area_.width >= 20),
          cols_((boxed_ ? area_.width - 2 : area_.width) - 1) {
        history_rows_ = boxed_ ? area_.er3 - 4 : std::max(1, area_.er3 - 1);
    }

    int run() {
        auto& kb = platform::Keyboard::instance();
        kb.keep_bytes(true);
        if (isatty(0)) kb.open_terminal(0, std::getenv("TERM"));
        else kb.open_headless();
        bool esc_before = false;
        draw(esc_before);
        for (;;) {
            term_.flush();
            keytext::Entry e;
            const platform::InputEvent ev = kb.wait(-1);
            if (ev == platform::InputEvent::Hangup) break;
            if (ev == platform::InputEvent::Resize || ev == platform::InputEvent::Timeout) continue;
            if (ev == platform::InputEvent::Interrupt) {
                e.kind = keytext::Entry::Kind::Interrupt;
            } else {
                e.key = kb.read();
                if (e.key.ch == 0 && e.key.scan == 0) e.kind = keytext::Entry::Kind::NoKey;
            }
            e.bytes = kb.last_bytes();
            add(e);
            // The interrupt stands for Esc here, as in every module.
            const bool esc = e.kind == keytext::Entry::Kind::Interrupt ||
                             (e.kind == keytext::Entry::Kind::Key && e.key.ch == 27);
            const bool done = esc && esc_before;
            esc_before = esc && !done;
            draw(esc_before);
            if (done) break;
        }
        kb.keep_bytes(false);
        return 1;
    }

private:
    void add(const keytext::Entry& e) {
        const auto label = [this](std::uint8_t c) { return label_of(m_, c); };
        history_.push_back(cols_.line(keytext::hex(e.bytes, static_cast<std::size_t>(cols_.bytes - 1)),
                                      keytext::shown(e.bytes, static_cast<std::size_t>(cols_.text - 1)),
                                      keytext::pc_key(e), keytext::key_code(e, label)));
        while (static_cast<int>(history_.size()) > history_rows_) history_.pop_front();
    }

    void draw(bool esc_before) const {
        const std::uint8_t normal = m_.attr(' '), title = m_.attr('4'), newest = m_.attr('2');
        const int w = area_.width;
        int y = 2;
        const int inner = boxed_ ? w - 2 : w;
        auto row = [&](const std::string& text, std::uint8_t attr) {
            if (boxed_) {
                m_.write_screen(y, 1, "\xBA", normal);
                m_.write_screen(y, 2, fit(text, inner), attr);
                m_.write_screen(y, w, "\xBA", normal);
            } else {
                m_.write_screen(y, 1, fit(text, inner), attr);
            }
            ++y;
        };
        if (boxed_) {
            std::string top = "\xC9\xCD Key tester ";
            top += std::string(static_cast<std::size_t>(std::max(0, w - 1 - static_cast<int>(top.size()))), '\xCD');
            m_.write_screen(y++, 1, fit(top, w - 1) + "\xBB", normal);
            row(" Press keys to see what the terminal sends. Esc twice ends.", normal);
        }
        if (area_.er3 >= 2) row(" " + cols_.line(cols_.bytes > 12 ? "Bytes (hex)" : "Bytes", "Text", "PC key", "Key code"), title);
        for (int i = 0; i < history_rows_; ++i) {
            const bool has = i < static_cast<int>(history_.size());
            const bool last = has && i + 1 == static_cast<int>(history_.size());
            row(has ? " " + history_[static_cast<std::size_t>(i)] : "", last ? newest : normal);
        }
        if (boxed_) m_.write_screen(y, 1, "\xC8" + std::string(static_cast<std::size_t>(w - 2), '\xCD') + "\xBC", normal);
        const std::string note = esc_before ? " Esc once more ends the key tester." : "";
        m_.write_screen(area_.message_row(), 1, fit(note, w), m_.attr('7'));
        m_.set_cursor(area_.message_row(), static_cast<int>(note.size()) + 1 > w ? w : static_cast<int>(note.size()) + 1);
    }

    dalmo_sdk::Module& m_;
    dalmo_sdk::Terminal term_;
    ScreenArea area_;
    bool boxed_ = false;
    Columns cols_;
    int history_rows_ = 1;
    std::deque<std::string> history_;
};

}  // namespace

int run_key_tester(dalmo_sdk::Module& m) { return Tester(m).run(); }

}  // namespace act
