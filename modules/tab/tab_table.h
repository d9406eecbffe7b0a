// Tables of counts, as TAB writes them: the distinct values of a column
// range counted over lines, one way (value, count, percent, cumulative
// percent) or crossed with a second range (rows by columns). The texts here
// are plain code page 437 lines without a control column; the module puts
// them into the field.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tab {

// Text columns a..b of a line (1-based, the control column being 0).
struct Columns {
    unsigned from = 0, to = 0;
};

// The value of a column range on a line (control column first): its text
// with the blanks around it taken away.
std::string value_of(const std::string& line, Columns c);

// What decides the listing.
struct Limits {
    unsigned specmax = 100;  // distinct values listed per range; the rest is one row
    unsigned results = 70;   // percent of the lines the marked rows cover (0: no marks)
    unsigned width = 100;    // characters a line holds
};

// Values in the order of a table: more often first, equal counts by value
// (numbers by their size before other texts, texts byte by byte).
bool value_before(const std::string& a, const std::string& b);

// The shares of the counts in tenths of a percent, rounded so that they add
// up to exactly 1000 (the largest remainders get the tenths left over;
// equal remainders go to the earlier row).
std::vector<unsigned> tenths(const std::vector<unsigned long>& counts);

struct Table {
    std::vector<std::string> lines;
    std::string notice;  // the report for the message line
};

// A one-way table of the values (one per line read); `title` names the
// columns as the command wrote them ("23-30").
Table one_way(const std::vector<std::string>& values, const std::string& title, const Limits& limits,
              const std::string& lines_note);

// A cross table: rows the values of the first range, columns those of the
// second, counts, row and column totals.
Table cross(const std::vector<std::string>& rows, const std::vector<std::string>& cols,
            const std::string& title, const Limits& limits, const std::string& lines_note);

}  // namespace tab
