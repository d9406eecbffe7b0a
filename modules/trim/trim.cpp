// TRIM: the command words T, T2 and those that begin with TRIM (activation
// starts CTRIM for them, and for any other word of T and one character).
//   T [width]          fills the paragraph below the line to the width
//   T2 [width]         fills it and justifies both margins
//   TRIM [from [to]]   removes the leading blanks of the lines
// The paragraph runs from the line after the activated one to the line
// before the next blank line; the width is at most the line length, which
// is its default. A paragraph that becomes shorter gives its lines back (the
// lines below move up) but for those with a control character other than
// '*', which stay empty after it; one that becomes longer takes lines (the
// lines below move down); when text would fall off the end of the field
// nothing changes.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "modules/sdk/activated_line.h"
#include "modules/sdk/field_lines.h"
#include "modules/sdk/line_refs.h"
#include "modules/sdk/module.h"
#include "modules/sdk/run_module.h"
#include "modules/trim/fill.h"

namespace {

using dalmo_sdk::FieldLines;
using dalmo_sdk::Line;
using dalmo_sdk::LineRange;
using dalmo_sdk::Outcome;
using module_line::refuse;

// The field and the shadow index as they were, so that a change that fails
// half-way (lines moved, then the shadow lines do not suffice) is undone.
class Snapshot {
public:
    explicit Snapshot(const dalmo_sdk::Module& m)
        : m_(m),
          field_(m.field(), m.field() + static_cast<std::size_t>(m.ed2() + m.ed3()) * m.ed1()),
          index_(m.shadow_index(), m.shadow_index() + m.ed2() + 1) {}
    void restore() const {
        std::memcpy(m_.field(), field_.data(), field_.size());
        std::memcpy(m_.shadow_index(), index_.data(), index_.size() * sizeof index_[0]);
    }

private:
    const dalmo_sdk::Module& m_;
    std::vector<std::uint8_t> field_;
    std::vector<std::uint16_t> index_;
};

void fill_command(dalmo_sdk::Module& m, const FieldLines& f, const std::vector<std::string>& words,
                  bool justify) {
    unsigned width = f.last_col();
    if (words.size() > 1) {
        long v = 0;
        if (!module_line::parse_count(words[1], v) || v < 1 || v > f.last_col())
            return refuse(m, "Width must be 1 to " + std::to_string(f.last_col()) + "!");
        width = static_cast<unsigned>(v);
    }
    const LineRange r = dalmo_sdk::block_below(m);
    if (r.empty()) return refuse(m, "No paragraph below the line!");
    std::vector<Line> paragraph;
    std::string controls;
    paragraph.reserve(static_cast<std::size_t>(r.to - r.from) + 1);
    for (std::uint16_t j = r.from; j <= r.to; ++j) {
        paragraph.push_back(f.read(j));
        controls += static_cast<char>(paragraph.back().cells[0].ch);
    }
    std::vector<Line> lines = trim::fill(f, std::move(paragraph), width, justify);
    // A line given back whose control character is not '*' (a label that
    // references name, '_', '?', a tab line) is the user's mark: it stays,
    // emptied, right after the filled lines, the marks in their order. Being
    // blank, it ends the paragraph as the blank line below did.
    const std::size_t old_count = controls.size();
    for (std::size_t k = lines.size(); k < old_count; ++k) {
        if (controls[k] == '*') continue;
        Line kept = f.fresh();
        kept.cells[0].ch = static_cast<std::uint8_t>(controls[k]);
        lines.push_back(std::move(kept));
    }

    const Snapshot before(m);
    if (lines.size() > old_count) {
        const std::size_t more = lines.size() - old_count;
        std::vector<Line> blank(more, f.fresh());
        if (f.insert(r.to, blank) != Outcome::Done)
            return refuse(m, "Not room for " + std::to_string(more) + (more == 1 ? " more line" : " more lines") +
                                 "! (Use REDIM, please!)");
    } else if (lines.size() < old_count) {
        f.remove(static_cast<std::uint16_t>(r.from + lines.size()), r.to);
    }
    if (f.commit(r.from, lines) != Outcome::Done) {
        before.restore();
        return refuse(m, "Not space enough for special display lines!");
    }
}

void trim_command(dalmo_sdk::Module& m, const FieldLines& f, const std::vector<std::string>& words) {
    LineRange r;
    if (!dalmo_sdk::range_from_words(m, words, 1, r)) return;
    if (r.empty()) return refuse(m, "No text below the line!");
    std::vector<Line> lines;
    for (std::uint16_t j = r.from; j <= r.to; ++j) lines.push_back(trim::trim_leading(f.read(j)));
    if (f.commit(r.from, lines) != Outcome::Done) refuse(m, "Not space enough for special display lines!");
}

}  // namespace

static int module_main(dalmo_sdk::Module& m) {
    const FieldLines f(m);
    const std::vector<std::string> words = module_line::activated_words(m);
    const std::string word = module_line::command_word(words);
    if (word.rfind("TRIM", 0) == 0) trim_command(m, f, words);
    else if (word == "T") fill_command(m, f, words, false);
    else if (word == "T2") fill_command(m, f, words, true);
    else refuse(m, "Operation " + word + " not available! (T, T2 or TRIM)");
    return 0;
}

int main(int argc, char** argv) {
    return dalmo_sdk::run_module(argc, argv, {dalmo_sdk::Needs::activated_line, "The edit field is not in order!"}, module_main);
}
