// A mask: the lines below a MASK line, up to the next line without text,
// are a form in which every run of underscores is a field. The form keeps
// the lines' characters; filling a field overwrites its underscores and
// never moves anything else, so the form's lines keep their length, their
// other text and their colours. Pure: the module reads the lines in, hands
// the keys over and writes the lines back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mask {

inline constexpr char kBlank = '_';

struct Field {
    std::size_t row = 0;  // index of the form line
    std::size_t col = 0;  // first text column (1-based, as in the field)
    std::size_t len = 0;

    bool operator==(const Field&) const = default;
};

// The fields of the form lines (each the characters of its columns 0 ..
// last column, the control column first), in reading order: line by line,
// left to right. A line marked hidden ('?' in its control column) shows
// nothing on the screen, so it has no fields.
inline std::vector<Field> find_fields(const std::vector<std::string>& rows) {
    std::vector<Field> out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string& s = rows[r];
        if (!s.empty() && s[0] == '?') continue;
        for (std::size_t c = 1; c < s.size();) {
            if (s[c] != kBlank) {
                ++c;
                continue;
            }
            std::size_t e = c;
            while (e < s.size() && s[e] == kBlank) ++e;
            out.push_back({r, c, e - c});
            c = e;
        }
    }
    return out;
}

enum class Key { Type, Next, Previous, Backspace, Delete, Left, Right, Home, End };

class Form {
public:
    Form(std::vector<std::string> rows, std::vector<Field> fields)
        : rows_(std::move(rows)), fields_(std::move(fields)) {}

    bool empty() const { return fields_.empty(); }
    const std::vector<std::string>& rows() const { return rows_; }
    const std::vector<Field>& fields() const { return fields_; }
    std::size_t current() const { return at_; }
    const Field& field() const { return fields_[at_]; }
    // The place of the cursor in the current field: 0 .. len (len: after
    // its last cell, the field is full there).
    std::size_t pos() const { return pos_; }
    // The column the cursor stands on.
    std::size_t cursor_col() const { return field().col + pos_; }

    // Carries out a key; false when it is refused (the caller sounds the
    // bell): a character past the end of a field, Backspace at its start,
    // a move out of it.
    bool key(Key k, char ch = 0) {
        if (fields_.empty()) return false;
        const Field& f = fields_[at_];
        std::string& row = rows_[f.row];
        switch (k) {
            case Key::Type:
                if (pos_ >= f.len) return false;
                row[f.col + pos_++] = ch;
                return true;
            case Key::Backspace:
                if (pos_ == 0) return false;
                row[f.col + --pos_] = kBlank;
                return true;
            case Key::Delete:
                if (pos_ >= f.len) return false;
                row[f.col + pos_] = kBlank;
                return true;
            case Key::Left:
                if (pos_ == 0) return false;
                --pos_;
                return true;
            case Key::Right:
                if (pos_ >= f.len) return false;
                ++pos_;
                return true;
            case Key::Home: pos_ = 0; return true;
            case Key::End: pos_ = filled_end(f); return true;
            case Key::Next: go((at_ + 1) % fields_.size()); return true;
            case Key::Previous: go((at_ + fields_.size() - 1) % fields_.size()); return true;
        }
        return false;
    }

private:
    void go(std::size_t i) {
        at_ = i;
        pos_ = 0;
    }
    // After the last filled cell of the field (its start when none is).
    std::size_t filled_end(const Field& f) const {
        const std::string& row = rows_[f.row];
        std::size_t e = f.len;
        while (e > 0 && row[f.col + e - 1] == kBlank) --e;
        return e;
    }

    std::vector<std::string> rows_;
    std::vector<Field> fields_;
    std::size_t at_ = 0, pos_ = 0;
};

}  // namespace mask
