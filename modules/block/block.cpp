// BLOCK: carries out a block that the block keys marked. The block record
// in the module info string names the block, its form and its target: a
// corner block is copied there (and stays marked for further copies), a
// word block moved there; target line -1 erases the block or deletes the
// words, and target line and column -1 make the module ask for the target.
// An operation that would push text past the last column or line is refused
// with a message and changes nothing.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "modules/block/block_ops.h"
#include "modules/sdk/block_record.h"
#include "modules/sdk/field_lines.h"
#include "modules/sdk/module.h"
#include "modules/sdk/module_terminal.h"
#include "modules/sdk/run_module.h"
#include "platform/bounded_int.h"

namespace {

// Refusals and errors: in the message area until a key is pressed; one
// too long for the line goes on in the rows above it.
void report(dalmo_sdk::Module& m, dalmo_sdk::Terminal& term, const char* text) {
    m.show_message(text, '1', "Press any key!");
    term.read_key();
}

const char* message_of(block::Result r) {
    using block::Result;
    switch (r) {
        case Result::Done: return "";
        case Result::PastColumn: return "Not done: text would be pushed past the last column!";
        case Result::PastLine: return "Not done: text would be pushed past the last line!";
        case Result::NoShadowLines: return "Not done: not space enough for special display lines!";
        case Result::TargetOutside: return "Not done: the target lies outside the edit field!";
        case Result::TargetInside: return "Not done: the target lies inside the block!";
        case Result::BadMarks: return "The block marks lie outside the edit field!";
    }
    return "";
}

// Reads "line" or "line,column" (or "line column") on the message line.
// Empty or Esc: no target.
std::optional<std::pair<int, int>> ask_target(dalmo_sdk::Module& m, dalmo_sdk::Terminal& term, bool words) {
    const std::string prompt = words ? "Move the words to line,column: " : "Copy the block to line,column: ";
    std::string answer;
    for (;;) {
        m.show_on_message_row(prompt + answer, '1');
        const dalmo_sdk::PcKey k = term.read_key();
        if (k.ch == 27) return std::nullopt;
        if (k.ch == 13) break;
        if (k.ch == 8) {
            if (!answer.empty()) answer.pop_back();
        } else if (((k.ch >= '0' && k.ch <= '9') || k.ch == ',' || k.ch == ' ') && answer.size() < 12) {
            answer.push_back(static_cast<char>(k.ch));
        }
    }
    // Numbers are capped: the typed digits may name no line at all.
    std::vector<int> numbers;
    for (std::size_t i = 0; i < answer.size();) {
        const platform::BoundedInt n = platform::read_int(std::string_view(answer).substr(i), 0, 99999);
        if (n.length == 0) {
            ++i;
            continue;
        }
        numbers.push_back(static_cast<int>(n.value));
        i += n.length;
    }
    if (numbers.empty()) return std::nullopt;
    return std::make_pair(numbers[0], numbers.size() > 1 ? numbers[1] : 1);
}

// A target the user typed must fit the record's 16-bit fields before it is
// checked against the field.
std::uint16_t clamp16(int v) { return static_cast<std::uint16_t>(std::clamp(v, 0, 65535)); }

}  // namespace

static int module_main(dalmo_sdk::Module& m) {
    dalmo_sdk::Terminal term(m);
    char* info = m.module_info();
    if (!info) return 1;
    const block::FieldLines field(m);
    if (info[0] != ' ' || !field.valid()) {
        info[0] = 0;
        report(m, term, "BLOCK works on a block marked with the block keys!");
        m.set_result(-1);
        return 0;
    }
    const block_record::Record r = block_record::read(info);
    const bool words = r.form == 1;
    if (!block::marks_valid(field, r)) {
        info[0] = 0;
        report(m, term, message_of(block::Result::BadMarks));
        m.set_result(-1);
        return 0;
    }

    int line = r.target_line, col = r.target_col;
    bool erase = line < 0;
    if (line == -1 && col == -1) {
        const auto target = ask_target(m, term, words);
        if (!target) {
            info[0] = 0;
            return 0;
        }
        std::tie(line, col) = *target;
        erase = false;
    }

    block::Result res;
    if (erase) res = words ? block::delete_words(field, r) : block::erase_corner_block(field, r);
    else if (words) res = block::move_words(field, r, clamp16(line), clamp16(col));
    else res = block::copy_corner_block(field, r, clamp16(line), clamp16(col));

    // Only a corner copy to a target on the screen may be repeated; one that
    // did not fit leaves the block marked for another place.
    if (erase || words || r.target_line < 0) info[0] = 0;
    if (res != block::Result::Done) {
        report(m, term, message_of(res));
        m.set_result(-1);
    }
    return 0;
}

int main(int argc, char** argv) {
    return dalmo_sdk::run_module(argc, argv, module_main);
}
