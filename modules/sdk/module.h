// The module side of the protocol, its core: the region and nothing of the
// terminal's libraries. A module is started with two arguments, its program
// path and the decimal offset of the module pointer table in the shared
// region, whose descriptor is named in DALMO_SHM_FD. It works on DM's state
// in place while DM waits, and sets the result word. A module that draws
// more than a message line and reads keys links the terminal part as well
// (modules/sdk/module_terminal.h).
#pragma once
#include <cstdint>
#include <string>

#include "modules/sdk/dalmo_region.h"

namespace dalmo_sdk {

class Module {
public:
    Module();
    ~Module();
    // Maps the region and checks the table address; prints why on standard
    // error and returns false when the module was not started by DM.
    bool attach(int argc, char** argv);

    dalmo::Region& region() { return *r_; }
    // The target of a table slot, typed; null for a null slot.
    template <class T>
    T* slot(int n) const {
        if (n < 0 || n >= dalmo::kTableSlots) return nullptr;
        std::uint32_t off = table_[n];
        if (off == 0 || off >= size_) return nullptr;
        return reinterpret_cast<T*>(reinterpret_cast<char*>(r_) + off);
    }
    // A 16-bit variable of the table: its value (0 for a null slot), or the
    // word itself to change (a null slot gives a word of the module's own,
    // which reaches nothing of DM's).
    std::uint16_t var16(int n) const {
        const std::uint16_t* p = slot<std::uint16_t>(n);
        return p ? *p : 0;
    }
    std::uint16_t& var16(int n) {
        std::uint16_t* p = slot<std::uint16_t>(n);
        if (p) return *p;
        unset_word_ = 0;
        return unset_word_;
    }
    char* text(int n) const { return slot<char>(n); }

    std::uint16_t ed1() const { return var16(dalmo::SLOT_ED1); }
    std::uint16_t ed2() const { return var16(dalmo::SLOT_ED2); }
    std::uint16_t ed3() const { return var16(dalmo::SLOT_ED3); }
    std::uint8_t* field() const { return slot<std::uint8_t>(dalmo::SLOT_FIELD); }
    std::uint16_t* shadow_index() const { return slot<std::uint16_t>(dalmo::SLOT_SHADOW_INDEX); }
    // Field line n (1-based; edit lines then shadow slots), ed1 bytes.
    std::uint8_t* line(std::uint16_t n) const;
    std::string read_line(std::uint16_t n) const;
    void write_line(std::uint16_t n, std::uint16_t column, const std::string& text);
    std::uint16_t current_line() const;

    char* module_info() const { return text(dalmo::SLOT_MODULE_INFO); }
    void set_info(const std::string& s);
    // A report for the user that DM shows on the notice line after the
    // module, until the next key ("NOTICE:" and the text in the info string).
    void notice(const std::string& text) { set_info("NOTICE:" + text); }
    void set_result(std::int16_t v) {
        if (std::int16_t* p = slot<std::int16_t>(dalmo::SLOT_RESULT)) *p = v;
    }

    // Screen: cells of the whole terminal's screen (the region's `screen`,
    // screen_width() columns in use), which DM shows after the module.
    void write_screen(int row, int col, const std::string& text, std::uint8_t attr);
    // The attribute of a shadow character (grey on black without a table).
    std::uint8_t attr(std::uint8_t shadow) const {
        const std::uint8_t* table = slot<std::uint8_t>(dalmo::SLOT_ATTR_TABLE);
        return table ? table[shadow] : 0x07;
    }
    void set_cursor(int row, int col);

    // The message row (er3 + 2) and the width of message rows: the window's
    // text columns and the 8 of its line numbers (ec3 + 8), within
    // 1..kWideColsMax.
    int message_row() const;
    int message_width() const;
    // The columns of the screen in use (at least the PC's 80; ec3 + 8 when
    // the window is wider).
    int screen_width() const;
    // A message in the message area as the editor's message output leaves
    // one: the text wrapped at message_width (a line feed starts a row), its
    // last row on the message row, and for each row before it the rows from
    // msg_top down to the message row scrolled up by one, as the editor's
    // messages scroll. A
    // prompt ("Press any key!") follows two blanks after the text when it
    // fits there and begins a row of its own otherwise: it is never split
    // (unless it is wider than a row). Every row the message takes is
    // blanked over the width in the shadow's colour first; the rows that do
    // not fit between msg_top and the message row are the first ones, so the
    // prompt always shows. The cursor stands behind the message. Returns the
    // first screen row that changed.
    int show_message(const std::string& text, std::uint8_t shadow, const std::string& prompt = "");
    // One row of text on the message row, as a question or a prompt stands
    // there: the row blank over message_width, the text (cut at that
    // width) in the shadow's colour, the cursor behind it.
    void show_on_message_row(const std::string& text, std::uint8_t shadow);

    // A message that waits for the user, without the terminal part: the
    // cells of rows first..last go to the terminal as they stand (ECMA-48
    // cursor position and colours, UTF-8), the cursor to where set_cursor
    // put it, then one key is read and dropped. Marks the terminal touched,
    // so DM repaints it. Without a terminal on standard input and output
    // nothing is shown and nothing waits.
    void show_rows_and_wait(int first, int last);

    // Keys typed ahead (the region's type_ahead) come before the terminal's:
    // one key is taken from there, else read from the terminal, and
    // dropped. A paste there counts as one key. While the terminal part
    // reads the keys (set_key_reader), the key is its next one.
    void drop_next_key();
    // The terminal part's reader, while it holds the keys typed ahead;
    // null again when it gives them back.
    void set_key_reader(void (*read)(void*), void* context) {
        key_reader_ = read;
        key_reader_context_ = context;
    }

private:
    dalmo::Region* r_ = nullptr;
    std::uint32_t* table_ = nullptr;
    std::size_t size_ = 0;  // bytes mapped: the region's own size word is not trusted
    std::uint16_t unset_word_ = 0;  // what var16 of a null slot changes
    void (*key_reader_)(void*) = nullptr;
    void* key_reader_context_ = nullptr;
};

// Reads one key from fd and drops it: its first byte and the rest of an
// escape sequence or of a UTF-8 character that comes with it. Keys typed
// after it stay for whoever reads next. With `typed` given, its bytes come
// before fd's and lose what the key took of them.
void drop_key(int fd, std::string* typed = nullptr);

}  // namespace dalmo_sdk
