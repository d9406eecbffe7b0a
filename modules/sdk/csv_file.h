// Comma- and tab-separated files and the edit field's fixed columns.
//
// Reading follows RFC 4180 as the common readers take it: a field that
// begins with '"' is quoted and may hold the separator, line breaks and
// doubled quotes; a quote inside an unquoted field is a character; what
// follows a closing quote up to the next separator belongs to the field.
// Records end with LF, CR LF or a lone CR. The fields become code page 437
// as text_file reads text (a file that is not UTF-8 is code page 437 bytes);
// a line break inside a field is held as the control byte it is (LF 10,
// shown as the PC's picture of it, CR 13), a tab as 9: a fixed-length line
// cannot hold a break, and the bytes are written back as what they stand
// for.
//
// In the field the records stand in aligned columns, each as wide as its
// widest value, one blank between (two where one blank would join two
// numbers: number_text reads "12 345" as one). Above them stand header lines that name the columns and their
// column ranges, as comments that end with the command mark 0xFE:
//
//   / region 1-5, item 7-16, amount 18-21 ■
//
// A command written after the mark works on the block below it, the records.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace csv_file {

inline constexpr char kMark = '\xFE';
// Columns left after the mark for a command: otherwise it goes on a header
// line of its own.
inline constexpr std::size_t kCommandRoom = 16;

struct Record {
    std::string text;                 // the kept fields one after the other (code page 437)
    std::vector<std::uint32_t> ends;  // where each kept field ends in text
    std::size_t fields = 0;           // the record's fields, kept or not
    std::string_view field(std::size_t k) const {
        const std::uint32_t b = k == 0 ? 0 : ends[k - 1];
        return std::string_view(text).substr(b, ends[k] - b);
    }
    std::size_t kept() const { return ends.size(); }
};

struct Read {
    std::vector<Record> records;   // the first `keep` records that are not empty
    std::size_t record_count = 0;  // every record that is not empty
    std::size_t most_fields = 0;
    // A quoted field that never closes (it would take the rest of the file):
    // the line of the file where it opened; 0: none.
    std::size_t unclosed_at = 0;
    bool utf8 = true;
    // Lost or changed on the way in:
    std::size_t replaced = 0;         // characters without a code page 437 form, as '?'
    std::size_t control = 0;          // NUL and other control characters, as the PC's pictures
    std::size_t empty = 0;            // records without text (blank lines too), left out
    std::size_t trailing_blanks = 0;  // fields of the kept records whose blanks at the end went
    std::size_t pictures = 0;         // the pictures of LF, CR, tab in the text: written back as those
    // Held and written back as they were:
    std::size_t line_breaks = 0;      // LF, and CR not before LF, inside fields
    std::size_t tabs = 0;             // tabs inside fields
    // Not written back:
    std::size_t cr_line_ends = 0;     // records ended by CR LF or a lone CR (SAVEP writes LF)
    bool byte_order_mark = false;
};

// Reads the records; only the first keep_records that hold text are kept,
// each with at most keep_fields fields (the others are counted).
Read read(std::string_view bytes, char delimiter, std::size_t keep_records, std::size_t keep_fields);

// Whether a text reads as a number (number_text), as the data modules read it.
bool is_number(std::string_view cp437);

struct Column {
    std::string name;                // code page 437
    unsigned from = 0, to = 0;       // text columns, 1-based
};

struct Layout {
    std::vector<Column> columns;
    unsigned needed = 0;              // the last text column the columns take
    std::size_t past = 0;             // records with text past the last column
    std::size_t padded = 0;           // records with fewer fields than the columns
    std::vector<std::string> lines;   // the records from first_data on, text columns only
};

// The columns of the records (records[first_data ...] are the data, the
// ones before name the columns) and, when they fit last_col, the data lines.
Layout lay_out(const std::vector<Record>& records, std::size_t first_data, unsigned last_col);

// The header lines of the columns (named: with their names), each at most
// last_col characters; empty when an entry cannot fit a line (too_long: the
// column, 1-based).
std::vector<std::string> header_lines(const std::vector<Column>& columns, bool named, unsigned last_col,
                                      std::size_t& too_long);

struct Header {
    std::vector<Column> columns;
    bool named = false;
    std::size_t lines = 0;     // header lines at the top of the block; 0: none
    std::size_t fault_at = 0;  // the line (0-based) that cannot be read; fault says why
    std::string fault;
};

// The header lines at the top of lines (text columns), as header_lines
// writes them. A block whose first line does not begin with "/" has none.
Header parse_header(const std::vector<std::string>& lines, unsigned last_col);

// The columns of lines without a header: runs of text columns that hold
// text on some line, between columns blank on every line.
std::vector<Column> columns_from_blanks(const std::vector<std::string>& lines);

// The fields of a data line (text columns) in the columns, without their
// trailing blanks (and leading ones when `trim`: columns found by the
// blanks may hold numbers set to the right); the last one reaches to the
// end of the line. Text outside the columns: false, and `at` is its column.
bool split_line(std::string_view line, const std::vector<Column>& columns, bool trim,
                std::vector<std::string>& fields, unsigned& at);

// One record as a line of the file: each field in UTF-8, quoted when it holds the separator, a quote or a line break (or
// when it is the record's only field and empty); LF at the end.
void append_record(std::string& out, const std::vector<std::string>& fields, char delimiter);

// The separator a file's name stands for: ',' for a .CSV file, a tab for a
// .TSV file, in any case and with the dots a name may end with dropped
// ("DATA.CSV." is DATA.CSV); 0 for every other name.
char delimiter_of(std::string_view path);

// A file's records as the field shows them (LOADP, and DM started on the
// file).
struct Table {
    Read read;
    bool header = false;      // the first record names the columns
    std::size_t records = 0;  // the records below it, kept or not
    Layout layout;            // layout.needed > last_col: they do not fit
};
// header: 1 the first record names the columns, 0 it does not, -1 it does
// unless one of its fields is a number. The first keep_records records are
// kept; the data lines are laid out for lines of last_col text columns. A
// quote that never closes (read.unclosed_at) or a file without records
// leaves the layout empty.
Table table(std::string_view bytes, char delimiter, int header, std::size_t keep_records, unsigned last_col);

// The notice of a table read: "12 records and a header read" and what was
// lost or changed on the way in, each only when there is some.
std::string read_report(const Table& t);

// A line of a block to write as records: its number in the field and its
// text columns (a NUL as a blank).
struct BlockLine {
    std::size_t number = 0;
    std::string text;
};

struct Written {
    std::size_t records = 0;  // the lines written as records, not the header's names
    bool header = false;      // the header's names were written as the first record
    std::size_t blanks = 0;   // blank lines, left out
    bool guessed = false;     // no header: the columns are the ones the blanks leave
    std::string fault;        // why nothing can be written ("Line 4 has text in column 30, ...!")
};

// The block as records appended to out: the names of its header (the
// header lines at its top, after any blank lines) as the first record,
// then a record a line in the header's columns; without a header, in the
// columns the blanks leave.
Written write_records(const std::vector<BlockLine>& lines, unsigned last_col, char delimiter, std::string& out);

// The whole field (lines of ed1 bytes, control column first) as records:
// lines 1 up to the last with text, without the lines that hold the
// command SAVEP alone (text_file::is_write_command).
Written field_records(const std::uint8_t* field, std::size_t ed1, std::size_t lines, char delimiter,
                      std::string& out);

}  // namespace csv_file
