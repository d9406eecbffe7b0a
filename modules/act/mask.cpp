// MASK: the form below the MASK line filled in on the screen. The module
// draws the window as DM does (line numbers, control column, text in its
// colours) over the same lines, moving it only when the field at the
// cursor would be out of sight, and marks the field at the cursor in the
// colour of shadow '4'. The lines go back into the field when Esc ends the
// form: only the cells of the fields change, so their colours, the other
// text and the shadow lines stay as they were.
#include "modules/act/mask.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "modules/act/mask_form.h"
#include "modules/act/screen_area.h"
#include "modules/sdk/activated_line.h"
#include "modules/sdk/field_lines.h"
#include "modules/sdk/line_refs.h"
#include "modules/sdk/module_terminal.h"
#include "platform/keyboard.h"

namespace act {
namespace {

constexpr const char* kHint = " Tab, Enter: next field   Shift-Tab: previous   Esc: the form is done";

class MaskView {
public:
    MaskView(dalmo_sdk::Module& m, const dalmo_sdk::FieldLines& lines, dalmo_sdk::LineRange range,
             const mask::Form& form)
        : m_(m), lines_(lines), range_(range), form_(form), area_(screen_area(m)) {
        last_col_ = lines.last_col();
        const long rows = area_.er3;
        const long max_first = std::max(1L, static_cast<long>(lines.ed2()) - rows + 1);
        first_line_ = std::clamp<long>(m.var16(dalmo::SLOT_FIRST_LINE), 1, max_first);
        first_col_ = std::clamp<long>(m.var16(dalmo::SLOT_FIRST_COL), 1, last_col_);
        // The whole form with its MASK line, when it fits the window: the
        // window moves up just so far that the form's last line shows.
        const long mask_line = static_cast<long>(range.from) - 1;
        if (range.to > first_line_ + rows - 1 && range.to - mask_line + 1 <= rows)
            first_line_ = std::clamp<long>(range.to - rows + 1, 1, max_first);
    }

    void draw() {
        follow_cursor();
        const mask::Field& f = form_.field();
        for (int i = 0; i < area_.er3; ++i) draw_line(first_line_ + i, i + 2, f);
        m_.write_screen(area_.message_row(), 1, fit(kHint, area_.width), m_.attr('7'));
        const long j = static_cast<long>(range_.from + f.row);
        const long c = std::min<long>(static_cast<long>(form_.cursor_col()), last_col_);
        m_.set_cursor(static_cast<int>(j - first_line_ + 2), static_cast<int>(c - first_col_ + 9));
    }

private:
    // The window moves as little as it must to show the cursor, and the
    // whole field at the cursor when it is no wider than the window.
    void follow_cursor() {
        const mask::Field& f = form_.field();
        const long j = static_cast<long>(range_.from + f.row);
        if (j < first_line_) first_line_ = j;
        if (j > first_line_ + area_.er3 - 1) first_line_ = j - area_.er3 + 1;
        const long end = static_cast<long>(f.col + f.len - 1);
        if (end > first_col_ + area_.ec3 - 1 && static_cast<long>(f.len) <= area_.ec3)
            first_col_ = end - area_.ec3 + 1;
        if (static_cast<long>(f.col) < first_col_ && static_cast<long>(f.len) <= area_.ec3)
            first_col_ = static_cast<long>(f.col);
        const long c = std::min<long>(static_cast<long>(form_.cursor_col()), last_col_);
        if (c < first_col_) first_col_ = c;
        if (c > first_col_ + area_.ec3 - 1) first_col_ = c - area_.ec3 + 1;
    }

    void draw_line(long j, int y, const mask::Field& current) const {
        if (j > lines_.ed2()) {
            m_.write_screen(y, 1, fit("", area_.width), m_.attr('7'));
            return;
        }
        const dalmo_sdk::Line line = lines_.read(static_cast<std::uint16_t>(j));
        const bool in_form = j >= range_.from && j <= range_.to;
        const std::size_t row = in_form ? static_cast<std::size_t>(j - range_.from) : 0;
        auto ch = [&](long k) -> std::uint8_t {
            return static_cast<std::uint8_t>(in_form ? form_.rows()[row][static_cast<std::size_t>(k)]
                                                     : line.cells[static_cast<std::size_t>(k)].ch);
        };
        if (ch(0) == '?') {
            m_.write_screen(y, 1, fit("", area_.width), m_.attr(' '));
            return;
        }
        char label[32];
        std::snprintf(label, sizeof label, "%6u ", static_cast<unsigned>(j));
        label[7] = static_cast<char>(ch(0));
        m_.write_screen(y, 1, std::string(label, 8), m_.attr('2'));
        const long n = std::min<long>(area_.ec3, last_col_ - first_col_ + 1);
        if (n < area_.ec3) m_.write_screen(y, 9 + static_cast<int>(n), fit("", area_.ec3 - static_cast<int>(n)), m_.attr('7'));
        bool dotted = true;
        for (long i = 0; i < n && dotted; ++i) dotted = ch(first_col_ + i) == '.';
        const bool marked_row = in_form && row == current.row;
        for (long i = 0; i < n; ++i) {
            const long k = first_col_ + i;
            std::uint8_t c = dotted ? 205 : ch(k);
            std::uint8_t sh = line.whole ? line.whole : line.cells[static_cast<std::size_t>(k)].sh;
            if (marked_row && k >= static_cast<long>(current.col) &&
                k < static_cast<long>(current.col + current.len))
                sh = '4';
            m_.write_screen(y, 9 + static_cast<int>(i), std::string(1, static_cast<char>(c)),
                            m_.attr(dotted ? ' ' : sh));
        }
    }

    dalmo_sdk::Module& m_;
    const dalmo_sdk::FieldLines& lines_;
    dalmo_sdk::LineRange range_;
    const mask::Form& form_;
    ScreenArea area_;
    long last_col_ = 1, first_line_ = 1, first_col_ = 1;
};

// What a PC key does in the form; Esc (also the interrupt and a terminal
// that went away, as the SDK reads them) ends it.
enum class Step { Key, End, Refused };

Step step_of(dalmo_sdk::PcKey k, mask::Key& key) {
    if (k.ch == 27) return Step::End;
    if (k.ch == 0) {
        switch (k.scan) {
            case dalmo_sdk::scan::ShiftTab: case dalmo_sdk::scan::Up: key = mask::Key::Previous; break;
            case dalmo_sdk::scan::Down: key = mask::Key::Next; break;
            case dalmo_sdk::scan::Left: key = mask::Key::Left; break;
            case dalmo_sdk::scan::Right: key = mask::Key::Right; break;
            case dalmo_sdk::scan::Home: key = mask::Key::Home; break;
            case dalmo_sdk::scan::End: key = mask::Key::End; break;
            case dalmo_sdk::scan::Del: key = mask::Key::Delete; break;
            default: return Step::Refused;
        }
        return Step::Key;
    }
    switch (k.ch) {
        case 9: case 13: key = mask::Key::Next; return Step::Key;
        case 8: key = mask::Key::Backspace; return Step::Key;
        default: break;
    }
    // Control characters (and Ctrl-Backspace, 127) are no text of a form.
    if (k.ch < 32 || k.ch == 127) return Step::Refused;
    key = mask::Key::Type;
    return Step::Key;
}

}  // namespace

int run_mask(dalmo_sdk::Module& m) {
    const dalmo_sdk::FieldLines lines(m);
    if (!lines.valid() || !dalmo_sdk::field_sane(m)) {
        module_line::complain(m, "The edit field is not as DM describes it!");
        return -1;
    }
    const dalmo_sdk::LineRange range = dalmo_sdk::block_below(m);
    std::vector<dalmo_sdk::Line> form_lines;
    std::vector<std::string> rows;
    if (!range.empty()) {
        for (std::uint16_t j = range.from; j <= range.to; ++j) {
            form_lines.push_back(lines.read(j));
            std::string r;
            for (const dalmo_sdk::Cell& c : form_lines.back().cells) r += static_cast<char>(c.ch);
            rows.push_back(std::move(r));
        }
    }
    std::vector<mask::Field> fields = mask::find_fields(rows);
    if (fields.empty()) {
        module_line::complain(m, "No fields below the MASK line! (A field is a run of _ characters.)");
        return 1;
    }
    mask::Form form(std::move(rows), std::move(fields));
    {
        // Every piece of input comes as a key: a character without a code
        // page 437 form, or a key nobody knows, is refused with the bell.
        platform::Keyboard::instance().keep_bytes(true);
        dalmo_sdk::Terminal term(m);
        MaskView view(m, lines, range, form);
        for (;;) {
            view.draw();
            mask::Key key{};
            const dalmo_sdk::PcKey k = term.read_key();
            const Step s = step_of(k, key);
            if (s == Step::End) break;
            if (s == Step::Refused || !form.key(key, static_cast<char>(k.ch))) bell();
        }
    }
    for (std::size_t r = 0; r < form_lines.size(); ++r) {
        std::vector<dalmo_sdk::Cell>& cells = form_lines[r].cells;
        for (std::size_t k = 1; k < cells.size(); ++k)
            cells[k].ch = static_cast<std::uint8_t>(form.rows()[r][k]);
    }
    if (lines.commit(range.from, form_lines) != dalmo_sdk::Outcome::Done) {
        module_line::complain(m, "The form could not be written back!");
        return -1;
    }
    return 1;
}

}  // namespace act
