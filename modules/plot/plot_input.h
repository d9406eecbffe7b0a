// What the plotting modules P and GP read: the command line (columns, lines,
// bins, the words ZERO and TO, a title after a lone "/"), the numbers in
// the columns of the lines, and where the output goes in the field.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/plot/plot_scale.h"
#include "modules/sdk/line_refs.h"
#include "modules/sdk/module.h"

namespace plot {

// Text columns first..last (1-based), written "10-14" or "10".
struct Columns {
    int first = 0, last = 0;
};

// The columns a word names, or nullopt with the reason in `error`.
std::optional<Columns> parse_columns(const std::string& word, int last_col, std::string& error);
std::string describe(const Columns& c);                 // "columns 32-36", "column 5"
std::string describe(const dalmo_sdk::LineRange& r);    // "lines 3-362", "line 3"

// The numbers in a piece of a line. Numbers are read as people write them
// (a sign, a decimal point or comma, thousands set apart by single blanks:
// "-1 234,5"); two blanks or more set numbers apart, so the columns may hold
// several. True with no numbers for a blank piece; false when a part of it
// is no number (or too large to compute with).
bool numbers_in(std::string_view text, std::vector<double>& out);

// The numbers in columns c of lines r: every number of every line, with
// the lines that held none (blank there or no number) counted.
struct Reading {
    std::vector<double> values;
    std::size_t without = 0;            // lines without a number there
    std::uint16_t first_without = 0;    // the first of them
};
Reading read_values(const dalmo_sdk::Module& m, const Columns& c, const dalmo_sdk::LineRange& r,
                    std::uint16_t skip_line);

// Pairs (x, y) from two column ranges of the same lines: a line gives as
// many pairs as it holds numbers in both, when it holds as many in each.
struct PairReading {
    std::vector<double> x, y;
    std::size_t without = 0;
    std::uint16_t first_without = 0;
};
PairReading read_pairs(const dalmo_sdk::Module& m, const Columns& x, const Columns& y,
                       const dalmo_sdk::LineRange& r, std::uint16_t skip_line);

// "360 numbers, least -8.2, largest 24.1, mean 9.85" (one number: "1 number,
// 5"); the numbers with six significant digits at most.
std::string value_summary(const std::vector<double>& v);
std::string short_number(double v);

// "3 lines without a number skipped (the first: line 17)"; "" for none.
std::string skipped_note(std::size_t without, std::uint16_t first);

// The command as the modules take it:
//   HISTO cols [from [to [bins]]] [ZERO] [TO name] [/ title]
//   PLOT xcols ycols [from [to]] [ZERO] [TO name] [/ title]
// (TO only for the modules that write files.)
enum class Kind { Histogram, Scatter };
struct Request {
    std::string word;  // the command word, upper case
    Columns x, y;      // y for a scatter plot
    dalmo_sdk::LineRange range;
    bool default_block = false;  // no lines named: the block below the line
    int bins = 0;                // 0: round bins of the module's choice
    bool zero = false;           // ZERO: every axis of values reaches zero
    std::string file;            // after TO; empty: a numbered file
    std::string title;           // the remark after a lone "/", code page 437
    std::uint16_t activated = 0;
    int scale_check = 0;
};

// Reads the request from the activated line. What is wrong is reported
// (a message and a key, result word -1) and the answer is false.
bool read_request(dalmo_sdk::Module& m, Kind kind, bool file_word, Request& r);

// The remark of a command line: the text after a lone "/" of the command
// part, trimmed; "" when there is none.
std::string remark(const std::string& line);

// scale_check on one axis of values (lo..hi as drawn): under Mark a note
// ("y axis starts at 20, not at 0") is added to `notes` and true is
// returned; under Refuse the plot is refused with a message; false means
// refused. `marked` tells whether the axis got a mark.
bool check_axis(dalmo_sdk::Module& m, const Request& r, const std::string& axis, double lo, double hi,
                int decimals, std::vector<std::string>& notes, bool& marked);

// Inserts the output below the activated line, or, when the input was the
// block below it, after the block and a blank line (so the data stays under
// its command and a second run reads the same data). Lines that do not fit
// (text would fall off the end of the field) are refused with "Not room
// for n lines! (Use REDIM, please!)" and nothing changes.
bool insert_output(dalmo_sdk::Module& m, const Request& r, const std::vector<std::string>& texts);

// The numbers a request names (its x columns over its lines), or the
// complaint "No numbers in ..." and false.
bool request_values(dalmo_sdk::Module& m, const Request& r, Reading& rd);
// The pairs a request names, or the complaint "No pairs of numbers in ..."
// and false; the scales of both axes with about so many ticks each.
bool request_pairs(dalmo_sdk::Module& m, const Request& r, int x_ticks, int y_ticks, PairReading& rd,
                   Scale& xs, Scale& ys);
// Whether so many output lines would fit; when not, says so as
// insert_output does (for a module that must know before it writes a file).
bool room_for_output(dalmo_sdk::Module& m, const Request& r, std::size_t texts);

// The text columns an output line may use: the line's, at most `most`.
int output_width(const dalmo_sdk::Module& m, int most);

}  // namespace plot
