// What a terminal of the xterm kind (xterm, tmux, the linux console) shows
// after a byte stream: cells with their colours, the cursor, the scroll
// region, autowrap, insert mode and the saved cursor of DECSC. The tests
// feed it what the renderer sent and compare the screen with the cells, so
// a skipped, misplaced or miscoloured cell shows. A sequence it does not
// know is listed in unknown(), so that a test never passes on a stream it
// only half read.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace dmtest {

struct ModelPen {
    int fg = -1, bg = -1;  // colour numbers 0-255; -1 the terminal's default
    bool bold = false, reverse = false, invisible = false;
    bool operator==(const ModelPen&) const = default;
};

struct ModelCell {
    char32_t ch = U' ';
    ModelPen pen;
};

class TerminalModel {
public:
    TerminalModel(int cols, int rows);

    void feed(std::string_view bytes);

    // 0-based.
    const ModelCell& at(int row, int col) const { return cells_[static_cast<std::size_t>(row * cols_ + col)]; }
    int cursor_row() const { return row_; }
    int cursor_col() const { return col_; }
    const std::vector<std::string>& unknown() const { return unknown_; }

private:
    struct Saved {
        int row = 0, col = 0;
        bool pending = false;
        ModelPen pen;
        bool graphics = false;
    };

    void print(char32_t ch);
    void line_feed();
    void scroll_up(int top, int bottom, int n);
    void scroll_down(int top, int bottom, int n);
    void erase(int row, int from, int to);  // columns from..to-1
    void escape(char c);
    void csi(char final);
    void sgr();
    void private_mode(bool set);
    int param(std::size_t i, int fallback) const;
    void move_to(int row, int col);
    void note_unknown(const std::string& what);
    ModelCell blank() const;

    int cols_, rows_;
    std::vector<ModelCell> cells_;
    int row_ = 0, col_ = 0;
    bool pending_ = false;  // the last column was written; the next character wraps
    bool insert_ = false;
    bool autowrap_ = true;
    bool graphics_ = false;  // G0 is the DEC line drawing set
    int top_ = 0, bottom_;
    ModelPen pen_;
    Saved saved_;
    char32_t last_ = U' ';

    enum class State { Ground, Escape, Charset, Csi, Osc, OscEscape, Skip } state_ = State::Ground;
    std::string params_;
    char prefix_ = 0;
    std::string intermediates_;
    char32_t utf8_ = 0;
    int utf8_left_ = 0;
    std::vector<std::string> unknown_;
};

}  // namespace dmtest
