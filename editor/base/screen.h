// The screen's primitives: cells of the shared region written with the
// attribute of a shadow character (attr_table), the cursor, scrolling, and
// the message output, which writes at the cursor with wrapping and
// scrolling, as the BIOS TTY did. What the header, the edit window and the
// notice line show is drawn by editor/edit/field_display.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "editor/base/key.h"
#include "editor/base/state.h"

namespace dm {

// The editor's own shadow characters (indexes of attr_table): the message
// shadow character (shm->msg_shadow) and the parts of the screen.
inline constexpr std::uint8_t kShadowNormal = ' ';
inline constexpr std::uint8_t kShadowError = '1';       // errors, prompts, the notice line
inline constexpr std::uint8_t kShadowLineNumber = '2';
inline constexpr std::uint8_t kShadowHeader = '4';      // and the word block
inline constexpr std::uint8_t kShadowQuestion = '5';    // questions, the alarm
inline constexpr std::uint8_t kShadowOutside = '7';     // outside the text, the corner block
inline constexpr std::uint8_t kShadowDemacHeader = '8'; // the header while a demac runs

// What a message is, by the message shadow character it is shown in.
enum class Kind : std::uint8_t {
    Normal = kShadowNormal,
    Error = kShadowError,        // errors and prompts
    Question = kShadowQuestion,  // questions
    Info = kShadowOutside,       // information
};

// The last message given with report or ask, as it was given.
struct Reported {
    std::string text;
    Kind kind = Kind::Normal;
};

struct ScreenState {
    const char* notice_text = nullptr;  // text of the notice line, or none
    std::uint8_t notice_shadow = '1';
    std::int16_t insert_mode = 0;
    std::uint8_t prefix_mark = ' ';
    std::uint16_t saved_row = 1, saved_col = 1;  // save_cursor
    char notice_buf[256] = {};                   // owned storage for notices
    // The notice is a module's report ("NOTICE:" in the info string): it
    // goes at the next key.
    bool notice_until_key = false;
    Reported last_report;
};
extern ScreenState screen;

// Primitives (rows and columns 1-based).
void write_screen(const char* text, int n, std::uint8_t shadow, int row, int col);
// n blanks in the shadow's attribute, as write_screen writes text (a row of
// the whole width too).
void write_blanks(int n, std::uint8_t shadow, int row, int col);
void set_cursor(int row, int col);
void get_cursor(int& row, int& col);
void move_cursor(int rows, int cols);
void save_cursor();
void restore_cursor();
void set_cursor_shape(int first, int last);
void cursor_for_mode();  // insert shape 4..7 or normal 6..7
void hide_cursor();
void scroll_area(int n, int top, int left, int bottom, int right, std::uint8_t attr);
// Whole rows, the header counted as row 0; direction > 0 scrolls up.
void scroll_rows(int first, int last, int n, int direction);
void clear_screen(std::uint8_t shadow);
void clear_to_eol(std::uint8_t shadow);
void bell();

// The columns of the screen in use (ec3 + 8, at least 80): the header's
// width, the typing shadow's digit in its last column.
int screen_width();
// The window's geometry (the field's drawing is editor/edit/field_display).
int visible_columns();  // min(last_col - first_col + 1, ec3)
void place_cursor(int r, int c);
int is_blank(const char* text, int n);
void select_shadow(std::uint8_t ch);

// Message output. At a space break (space_break_flag and a space typed)
// show_message asks "Continue operation (Y/N)?"; N leaves (hooks.leave).
void show_message(const char* text);
void put_text(const char* text, bool newline);
// "\nPress any key!" with the message output, then one key read directly
// from the keyboard (a playing demac does not answer it).
void press_any_key();

// The message shadow character for the time of a scope: the kind's shadow
// from its start, ' ' again at its end however the scope ends.
class MessageShadow {
public:
    explicit MessageShadow(Kind kind) { shm->msg_shadow = static_cast<std::uint8_t>(kind); }
    explicit MessageShadow(std::uint8_t shadow) { shm->msg_shadow = shadow; }
    ~MessageShadow() { shm->msg_shadow = kShadowNormal; }
    MessageShadow(const MessageShadow&) = delete;
    MessageShadow& operator=(const MessageShadow&) = delete;
};

// One way to report: the text with the message output in the kind's
// shadow (at the cursor; a message that starts with a line feed goes to a
// row of its own), the shadow ' ' afterwards. report_and_wait adds the
// "Press any key!" wait in the same shadow. The f forms format as printf
// does, cut at 255 characters as every message is.
void report(const std::string& text, Kind kind);
void report_and_wait(const std::string& text, Kind kind);
void reportf(Kind kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
void reportf_and_wait(Kind kind, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Who answers a question: anyone the key reader hears (a playing demac
// too), or the user at the keyboard.
enum class Answerer { Anyone, User };
// The question on the message line in the question shadow, from window
// column 1 of a row blanked in that shadow first, and the key that answers
// it; the shadow is ' ' again when the answer is back.
Key ask(const std::string& question, Answerer who);

// Text for "standard output": the DOS console wrote it at the cursor of the
// screen; before the screen exists (and for a start-up failure) it goes to
// the real standard output as UTF-8.
void dos_print(const char* text);
// Start-up output that must also reach the real standard output after the
// terminal is restored (the start-up failures).
const char* printed_log();
void forget_printed_log();

// The PC's display memory of slot 38 (shm->video, 80 cells a row) is a view
// of the screen for the modules that write it directly. Before a module
// starts, give_video_view copies the left 80 columns of the screen, its
// cursor and cursor shape there and keeps the copy; afterwards
// take_video_view puts every cell that differs from the copy, and the cursor
// and its shape if the module moved or changed them, into the screen. True
// when anything came back.
void give_video_view();
bool take_video_view();
// The screen's rows and columns in use and its cursor within the cells,
// whatever a module left there (the window's fit then sets the rows and
// columns of the window in force).
void keep_screen_in_cells();

// The default attribute table (normal, messages, line numbers, header ...).
void default_attributes();

}  // namespace dm
