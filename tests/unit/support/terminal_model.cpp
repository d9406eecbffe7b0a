/*
 * Plays a terminal in memory, so that a test can check what a program's output would show. feed()
 * runs the bytes through a small state machine: plain characters go to print(), escape sequences
 * to escape() and csi(), which move the cursor, change the pen or alter the cells. Rows and
 * columns count from 0 inside, while the sequences count from 1. Sequences the model does not know
 * are noted by note_unknown() and do not stop the feed.
 */
#include "support/terminal_model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace dmtest {

TerminalModel::TerminalModel(int cols, int rows)
    : cols_(cols), rows_(rows), cells_(static_cast<std::size_t>(cols * rows)), bottom_(rows - 1) {}

void TerminalModel::note_unknown(const std::string& what) {
    // The cap keeps a long run of bad output from filling memory; the first 20 notes are kept.
    if (unknown_.size() < 20) unknown_.push_back(what);
}

ModelCell TerminalModel::blank() const {
    // Erased cells take the current background (back colour erase).
    ModelCell c;
    c.pen.fg = pen_.fg;
    c.pen.bg = pen_.bg;
    return c;
}

// Steps over i semicolons and reads the number there. A missing or empty parameter gives the
// fallback, a written 0 does not: in "5;;7" parameter 1 is the fallback and parameter 2 is 7.
int TerminalModel::param(std::size_t i, int fallback) const {
    std::size_t start = 0;
    for (std::size_t k = 0; k < i; ++k) {
        start = params_.find(';', start);
        if (start == std::string::npos) return fallback;
        ++start;
    }
    const std::size_t end = params_.find(';', start);
    const std::string p = params_.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (p.empty()) return fallback;
    return std::atoi(p.c_str());
}

// Positions outside the screen stop at its edge, so callers can pass sums unchecked. An explicit
// move also cancels a waiting wrap.
void TerminalModel::move_to(int row, int col) {
    row_ = std::clamp(row, 0, rows_ - 1);
    col_ = std::clamp(col, 0, cols_ - 1);
    pending_ = false;
}

void TerminalModel::scroll_up(int top, int bottom, int n) {
    for (int k = 0; k < n; ++k) {
        // Copies from the top down, so that each row is read before it is overwritten;
        // scroll_down() goes the other way for the same reason.
        for (int r = top; r < bottom; ++r)
            for (int c = 0; c < cols_; ++c) cells_[static_cast<std::size_t>(r * cols_ + c)] = at(r + 1, c);
        erase(bottom, 0, cols_);
    }
}

void TerminalModel::scroll_down(int top, int bottom, int n) {
    for (int k = 0; k < n; ++k) {
        for (int r = bottom; r > top; --r)
            for (int c = 0; c < cols_; ++c) cells_[static_cast<std::size_t>(r * cols_ + c)] = at(r - 1, c);
        erase(top, 0, cols_);
    }
}

// `to` is exclusive, and both column ends are cut to the screen; the row must already be valid.
void TerminalModel::erase(int row, int from, int to) {
    for (int c = std::max(from, 0); c < std::min(to, cols_); ++c) cells_[static_cast<std::size_t>(row * cols_ + c)] = blank();
}

void TerminalModel::line_feed() {
    // Only the bottom margin scrolls. Below the region the cursor moves down to the last row of
    // the screen and then stays there.
    if (row_ == bottom_) scroll_up(top_, bottom_, 1);
    else if (row_ < rows_ - 1) ++row_;
}

void TerminalModel::print(char32_t ch) {
    if (graphics_ && ch >= 0x5F && ch <= 0x7E) note_unknown("DEC line drawing used");
    // A character in the last column leaves the cursor on it and only marks a wrap as due. On 80
    // columns the 80th character lands in column 79, and the 81st first moves to column 0 of the
    // next line. A full last row therefore does not scroll by itself.
    if (pending_ && autowrap_) {
        col_ = 0;
        line_feed();
    }
    pending_ = false;
    if (insert_) {
        // Runs from the right edge so that each cell is copied before its neighbour replaces it;
        // the last cell of the row drops out.
        for (int c = cols_ - 1; c > col_; --c)
            cells_[static_cast<std::size_t>(row_ * cols_ + c)] = at(row_, c - 1);
    }
    ModelCell& cell = cells_[static_cast<std::size_t>(row_ * cols_ + col_)];
    cell.ch = ch;
    cell.pen = pen_;
    last_ = ch;
    if (col_ == cols_ - 1) pending_ = true;
    else ++col_;
}

// The state lives in the object, so a sequence or a UTF-8 character may be split between two
// calls.
void TerminalModel::feed(std::string_view bytes) {
    for (unsigned char b : bytes) {
        switch (state_) {
            case State::Ground:
                if (utf8_left_ > 0) {
                    if ((b & 0xC0) != 0x80) {
                        note_unknown("broken UTF-8");
                        // With the unfinished character dropped, this byte goes on to the tests
                        // below and is taken as the start of something new.
                        utf8_left_ = 0;
                    } else {
                        utf8_ = (utf8_ << 6) | (b & 0x3F);
                        if (--utf8_left_ == 0) print(utf8_);
                        continue;
                    }
                }
                if (b == 0x1B) {
                    state_ = State::Escape;
                } else if (b >= 0xC0) {
                    // The lead byte gives the number of bytes to follow and the top bits. For C3
                    // A9, C3 leaves 3 with one byte to come, and (3 << 6) | 0x29 is 0xE9.
                    utf8_left_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
                    utf8_ = b & (b >= 0xF0 ? 0x07 : b >= 0xE0 ? 0x0F : 0x1F);
                } else if (b >= 0x80) {
                    note_unknown("stray UTF-8 continuation");
                } else if (b >= 0x20 && b != 0x7F) {
                    print(b);
                } else if (b == '\r') {
                    col_ = 0;
                    pending_ = false;
                } else if (b == '\n' || b == 0x0B || b == 0x0C) {
                    line_feed();
                    pending_ = false;
                } else if (b == '\b') {
                    if (col_ > 0) --col_;
                    pending_ = false;
                } else if (b == '\t') {
                    // Tab stops stand at every eighth column: from column 10 the cursor goes to
                    // 16, and near the right edge to the last column.
                    move_to(row_, std::min(cols_ - 1, (col_ / 8 + 1) * 8));
                } else if (b == 0x07 || b == 0x0F) {
                    // bell; shift in (the G0 set, which is in use anyway)
                } else {
                    char buf[16];
                    std::snprintf(buf, sizeof buf, "C0 0x%02x", b);
                    note_unknown(buf);
                }
                break;
            case State::Escape:
                escape(static_cast<char>(b));
                break;
            case State::Charset:
                graphics_ = b == '0';
                state_ = State::Ground;
                break;
            case State::Csi:
                if (b >= 0x40 && b <= 0x7E) {
                    // Set before the call, so that the byte after the final one is read as plain
                    // text again.
                    state_ = State::Ground;
                    csi(static_cast<char>(b));
                } else if (b >= 0x20 && b <= 0x2F) {
                    intermediates_ += static_cast<char>(b);
                } else if (params_.empty() && prefix_ == 0 && (b == '?' || b == '>' || b == '<' || b == '=')) {
                    prefix_ = static_cast<char>(b);
                } else {
                    params_ += static_cast<char>(b);
                }
                break;
            case State::Osc:
                // The content of an OSC string is dropped; it ends at BEL or at ESC followed by a
                // backslash.
                if (b == 0x07) state_ = State::Ground;
                else if (b == 0x1B) state_ = State::OscEscape;
                break;
            case State::OscEscape:
                state_ = b == '\\' ? State::Ground : State::Osc;
                break;
            case State::Skip:
                state_ = State::Ground;
                break;
        }
    }
}

void TerminalModel::escape(char c) {
    // Ground is the default; the sequences that need more bytes set their own state below.
    state_ = State::Ground;
    switch (c) {
        case '[':
            state_ = State::Csi;
            params_.clear();
            intermediates_.clear();
            prefix_ = 0;
            return;
        case ']': state_ = State::Osc; return;
        case '(': state_ = State::Charset; return;
        case ')':
        case '*':
        case '+':
        case '#': state_ = State::Skip; return;
        case '7': saved_ = {row_, col_, pending_, pen_, graphics_}; return;
        case '8':
            row_ = saved_.row;
            col_ = saved_.col;
            pending_ = saved_.pending;
            pen_ = saved_.pen;
            graphics_ = saved_.graphics;
            return;
        case 'M':
            // The mirror of line_feed(): at the top margin the region scrolls down, elsewhere the
            // cursor goes up a row.
            if (row_ == top_) scroll_down(top_, bottom_, 1);
            else if (row_ > 0) --row_;
            pending_ = false;
            return;
        case 'D': line_feed(); pending_ = false; return;
        case 'E': col_ = 0; line_feed(); pending_ = false; return;
        case '=':
        case '>': return;  // keypad modes
        default: note_unknown(std::string("ESC ") + c);
    }
}

void TerminalModel::sgr() {
    std::vector<int> ps;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = params_.find(';', start);
        // An empty parameter reads as 0, so a bare CSI m resets the pen.
        ps.push_back(std::atoi(params_.substr(start, end == std::string::npos ? std::string::npos : end - start).c_str()));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    for (std::size_t i = 0; i < ps.size(); ++i) {
        const int p = ps[i];
        if (p == 0) pen_ = ModelPen{};
        else if (p == 1) pen_.bold = true;
        else if (p == 7) pen_.reverse = true;
        else if (p == 8) pen_.invisible = true;
        else if (p == 22) pen_.bold = false;
        else if (p == 27) pen_.reverse = false;
        else if (p == 28) pen_.invisible = false;
        else if (p >= 30 && p <= 37) pen_.fg = p - 30;
        else if (p == 39) pen_.fg = -1;
        else if (p >= 40 && p <= 47) pen_.bg = p - 40;
        else if (p == 49) pen_.bg = -1;
        else if (p >= 90 && p <= 97) pen_.fg = p - 90 + 8;
        else if (p >= 100 && p <= 107) pen_.bg = p - 100 + 8;
        else if ((p == 38 || p == 48) && i + 2 < ps.size() && ps[i + 1] == 5) {
            (p == 38 ? pen_.fg : pen_.bg) = ps[i + 2];
            // Skips the 5 and the colour number just used. Without this, "48;5;1" would also note
            // an unknown 5 and turn on bold.
            i += 2;
        } else if (p == 10) {
            // the linux console's normal font
        } else {
            note_unknown("SGR " + std::to_string(p));
        }
    }
}

void TerminalModel::private_mode(bool set) {
    // The -1 fallback marks the end of the list, so one sequence can set several modes, as in
    // "?7;25h".
    for (std::size_t i = 0; param(i, -1) != -1; ++i) {
        const int p = param(i, -1);
        if (p == 7) {
            autowrap_ = set;
        } else if (p == 1049 || p == 47 || p == 1047) {
            if (set) {
                saved_ = {row_, col_, pending_, pen_, graphics_};
                for (int r = 0; r < rows_; ++r) erase(r, 0, cols_);
            }
        } else if (p == 6) {
            if (set) note_unknown("origin mode");
        }
        // 1 cursor keys, 12 blinking, 25 the cursor, 1034 meta, 2004 paste ...
    }
}

void TerminalModel::csi(char final) {
    const std::string seq = std::string("CSI ") + (prefix_ ? std::string(1, prefix_) : "") + params_ +
                            intermediates_ + final;
    // Tested before the final letter, which means something else when an intermediate byte
    // precedes it.
    if (!intermediates_.empty()) {
        if (intermediates_ == " " && final == 'q') return;  // cursor shape
        note_unknown(seq);
        return;
    }
    if (prefix_ == '?') {
        if (final == 'h' || final == 'l') private_mode(final == 'h');
        else if (final != 'c') note_unknown(seq);  // ?..c: the linux console's cursor
        return;
    }
    if (prefix_ == '>' || prefix_ == '<' || prefix_ == '=') {
        if (final != 'u' && final != 'c' && final != 'm') note_unknown(seq);
        return;
    }
    // A missing count and a count of 0 both mean 1.
    const int n = std::max(1, param(0, 1));
    switch (final) {
        case '@':
            for (int k = 0; k < n; ++k) {
                for (int c = cols_ - 1; c > col_; --c) cells_[static_cast<std::size_t>(row_ * cols_ + c)] = at(row_, c - 1);
                erase(row_, col_, col_ + 1);
            }
            pending_ = false;
            break;
        // A cursor at or below the top margin stops there: from row 5 with top_ = 3, moving up 10
        // gives 3. One already above the margin can reach row 0. The case below does the same for
        // the bottom margin.
        case 'A': move_to(std::max(row_ - n, row_ >= top_ ? top_ : 0), col_); break;
        case 'B': move_to(std::min(row_ + n, row_ <= bottom_ ? bottom_ : rows_ - 1), col_); break;
        case 'C': move_to(row_, col_ + n); break;
        case 'D': move_to(row_, col_ - n); break;
        case 'E': move_to(row_ + n, 0); break;
        case 'F': move_to(row_ - n, 0); break;
        case 'G':
        case '`': move_to(row_, n - 1); break;
        case 'H':
        // A parameter of 0 becomes -1 here, and move_to() brings it back to 0, the same place as
        // 1.
        case 'f': move_to(param(0, 1) - 1, param(1, 1) - 1); break;
        case 'd': move_to(n - 1, col_); break;
        case 'J': {
            const int mode = param(0, 0);
            if (mode == 0) {
                erase(row_, col_, cols_);
                for (int r = row_ + 1; r < rows_; ++r) erase(r, 0, cols_);
            } else if (mode == 1) {
                for (int r = 0; r < row_; ++r) erase(r, 0, cols_);
                erase(row_, 0, col_ + 1);
            } else {
                for (int r = 0; r < rows_; ++r) erase(r, 0, cols_);
            }
            break;
        }
        case 'K': {
            const int mode = param(0, 0);
            if (mode == 0) erase(row_, col_, cols_);
            else if (mode == 1) erase(row_, 0, col_ + 1);
            else erase(row_, 0, cols_);
            break;
        }
        case 'L':
            // The rows from the cursor to the bottom margin move; outside the region no row does.
            if (row_ >= top_ && row_ <= bottom_) scroll_down(row_, bottom_, n);
            col_ = 0;
            pending_ = false;
            break;
        case 'M':
            if (row_ >= top_ && row_ <= bottom_) scroll_up(row_, bottom_, n);
            col_ = 0;
            pending_ = false;
            break;
        case 'P':
            for (int k = 0; k < n; ++k) {
                for (int c = col_; c < cols_ - 1; ++c) cells_[static_cast<std::size_t>(row_ * cols_ + c)] = at(row_, c + 1);
                erase(row_, cols_ - 1, cols_);
            }
            pending_ = false;
            break;
        case 'S': scroll_up(top_, bottom_, n); break;
        case 'T': scroll_down(top_, bottom_, n); break;
        case 'X': erase(row_, col_, col_ + n); pending_ = false; break;
        case 'b':
            // Goes through print(), so the repeats wrap, scroll and take the current pen like
            // typed characters.
            for (int k = 0; k < n; ++k) print(last_);
            break;
        case 'm': sgr(); break;
        case 'r':
            top_ = std::clamp(param(0, 1) - 1, 0, rows_ - 1);
            // Without parameters the region is the whole screen again: the bottom falls back to
            // rows_, which becomes rows_ - 1.
            bottom_ = std::clamp(param(1, rows_) - 1, 0, rows_ - 1);
            move_to(0, 0);
            break;
        case 'h':
        case 'l':
            if (param(0, 0) == 4) insert_ = final == 'h';
            else if (param(0, 0) != 34) note_unknown(seq);  // 34: screen's cursor visibility
            break;
        case 't':
        case 'c':
        case 'n': break;  // window titles, identification, reports
        default: note_unknown(seq);
    }
}

}  // namespace dmtest
