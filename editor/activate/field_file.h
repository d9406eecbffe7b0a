// The field's text file: DM started on a text file (DM notes.txt) shows its
// lines in a field made to hold them, names it in the header, writes it
// back for SAVEP alone (the module, which finds it in DALMO_TEXT_FILE) and
// asks before the exit question when the field differs from the file.
// A .CSV or .TSV file is read and written as records, as LOADP and SAVEP
// do (csv_file.h): the field holds them in columns under header lines.
// LOAD, SETUP and INIT put another field in its place and end the tie;
// REDIM keeps it (the same text in a field of another size).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>

#include "modules/sdk/text_file.h"

namespace dm {

// What identifies the file's contents on disk: a write by a module (SAVEP)
// or by another program shows as a change here.
struct FileStamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtime_ns = 0;
    bool operator==(const FileStamp&) const = default;
};

struct FieldFile {
    bool active = false;
    std::string dos_path;   // the file's DOS path (the drive table's)
    std::string name;       // its last name, code page 437, for the header and the question
    char delimiter = 0;     // a file of records: ',' or tab (csv_file::delimiter_of); 0: text
    std::string synced;     // the text the file had when the field last matched it
    FileStamp stamp;        // the file at that moment
    FileStamp known;        // the file as DM last read or wrote it, or a module of its left it
    char saved_title[17] = {};
    // The tie as it was made, one object for as long as it stands: what
    // undo and redo of the command that ended it put back.
    std::shared_ptr<const FieldFile> tie;
};
extern FieldFile field_file;

// A text file read for the field, before anything is shown.
struct TextFileRead {
    std::string why;              // empty when it can be taken
    bool exists = false;          // false: a new file (DM -e), made by the first write
    text_file::Decoded decoded;   // a file of records: its header lines and records, as the field shows them
    std::size_t longest = 0;      // columns of the longest line, blanks at its end not counted
    std::size_t header_columns = 0;  // a file of records: the line length its header lines are laid out for
    std::string table_report;     // a file of records: what was read (csv_file::read_report)
};
// Reads and decodes the file at a DOS path and checks it against the limits
// of every edit field (lines of 252 columns, 65,535 bytes in all); `shown`
// names it in the reasons. A missing file is a reason unless may_be_new.
TextFileRead read_text_file(const std::string& dos_path, const std::string& shown, bool may_be_new);

// The dimensions of a field for a text of `lines` lines whose longest has
// `longest` columns, starting from the configured ed1, ed2 and ed3: lines
// grow to hold the longest (narrowed back toward it only when the lines
// would not fit otherwise), ed2 grows to the lines and room below them, and
// shadow lines give way last. `least` is the fewest lines a field may have.
struct FieldFit {
    bool ok = false;
    std::uint16_t ed1 = 0, ed2 = 0, ed3 = 0;
};
FieldFit fit_text_field(std::size_t lines, std::size_t longest, long ed1, long ed2, long ed3, long least);

// The field becomes the text read (a new field of the fitted size), the
// file its text file; the notice line says what was read. -1 when no field
// could be made (reported).
int take_text_file(const std::string& dos_path, const TextFileRead& read);

// The field's text as the file would get it now; a file of records whose
// lines cannot be written as records gives "" and the reason in why.
std::string current_field_text(std::string* why = nullptr);
// True when the field's text differs from the file (the file as DM last
// read or wrote it, or as it is now when someone has written it since), or
// cannot be written as its records.
bool field_file_changed();
// Writes the field's text to the file (a new file that takes the old one's
// place, its mode kept), the lines not changed as the file on disk has
// them (text_rewrite.h); empty on success, else why not.
std::string write_field_file();
// The field is no longer the text file's.
void forget_field_file();
// The tie for the undo journal (set_journal_tie): the one it stands on,
// null when the field has none; and a tie put back as a step had it.
std::shared_ptr<const void> field_file_tie();
void put_back_field_file_tie(const std::shared_ptr<const void>& tie);

// Before the exit question: a field that differs from its text file asks
// "Write NAME (Y/N/Esc)?". Y writes it, N does not, and both go on to the
// exit question (true); Esc, or a write that failed (reported), goes back to
// editing (false). The answer is read as the exit question's is: from the
// keyboard for Ctrl-C (interrupt), through the key reader for F8. A file
// that another program changed since DM read or wrote it asks "NAME has
// changed on disk: write over it (Y/N/Esc)?" instead.
bool ask_to_write_field_file(bool interrupt);

// The text file as it is now counts as DM's own doing, not another
// program's: after a module (SAVEP writes it) and when undo puts the tie back.
void field_file_is_known_now();

}  // namespace dm
