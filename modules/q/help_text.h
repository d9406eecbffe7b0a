// The help file of the help module Q and its layout on the screen.
//
// The file is plain UTF-8 text. A line "@TOPIC name [alias ...]" begins a
// topic; the lines after it, up to the next "@TOPIC", are its text. Lines
// before the first topic are remarks for whoever edits the file. In the
// text, "{NAME}" names another topic: it is shown without the braces in the
// colour of line numbers. Names are matched without regard to case.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace help {

struct Topic {
    std::vector<std::string> names;  // the first is the topic's own name
    std::vector<std::string> lines;  // code page 437
};

struct HelpFile {
    std::vector<Topic> topics;
};

HelpFile parse_help(std::string_view utf8);
const Topic* find_topic(const HelpFile& file, std::string_view name);

// The topic a request names: its first word, upper case, without '?'
// characters (a command word such as "SAVE?" asks for SAVE).
std::string topic_name(std::string_view request);

// The help file named by a help path: the path itself when its last name
// has an extension, else the path with ".HLP".
std::string help_file_path(std::string_view qpath);

// A line laid out for a screen row: the characters and, for each of them,
// whether it belongs to a topic reference.
struct Row {
    std::string text;
    std::vector<bool> reference;
};

// The text lines broken into rows of at most width characters, at blanks
// where possible; a broken line goes on with the indentation it began with.
std::vector<Row> layout(const std::vector<std::string>& lines, std::size_t width);

// The topic names, sorted, in as many columns as the width allows.
std::vector<std::string> index_lines(const HelpFile& file, std::size_t width);

// The names of the "{NAME}" references of a text line.
std::vector<std::string> references(std::string_view line);

}  // namespace help
