/*
 * Builds a complete editor inside the test process and drives it from a key queue. Set-up runs in
 * a fixed order, because the console, the window and the field are built on the shared region made
 * before them; release() takes the global pointers back down before that region goes. Tests queue
 * keys, run_keys() passes them one step at a time to the editor's main loop, and the outcome is
 * read from the field lines and the screen cells. The editor's state is global, so one
 * HeadlessEditor can be in use at a time.
 */
#include "support/headless_editor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <stdexcept>
#include <unistd.h>

#include "editor/app/startup.h"
#include "editor/base/edit_field.h"
#include "editor/base/region.h"
#include "editor/base/key_input.h"
#include "editor/base/params.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/base/window_size.h"
#include "editor/edit/char_entry.h"
#include "editor/app/dispatcher.h"
#include "editor/edit/edit_display.h"
#include "editor/edit/edit_state.h"
#include "editor/edit/field_display.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dosfs.h"
#include "support/screen_cells.h"

namespace dmtest {

namespace {
// Owns the console; dm::console is a plain pointer to it and has to be cleared before this is
// reset.
std::unique_ptr<platform::Console> g_console;

// DM's end in a test: back to exit_status with the status, in place of the
// process's end.
struct Ended {
    int status;
};
// Stands in dm::end_process. The throw unwinds the editor's calls up to exit_status(); from a bare
// run_keys() the Ended would reach the test itself.
[[noreturn]] void end_in_test(int status) { throw Ended{status}; }
}

HeadlessEditor::HeadlessEditor(Shape shape) {
    try {
        set_up(shape);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the globals set
        // so far have to be taken back here.
        release();  // the directory goes with dir_
        throw;
    }
}

void HeadlessEditor::set_up(Shape shape) {
    // Time stands still unless a test moves it or a key is typed later.
    platform::use_test_clock(static_cast<std::int64_t>(std::time(nullptr)));
    // Comes before dos_path() below, which asks the same instance for the DOS form of this
    // directory.
    platform::DosFs::instance().configure(nullptr, dir_.path());
    dm::reset_editor();
    dm::end_process = end_in_test;
    std::string esysd = *platform::DosFs::instance().dos_path(dir_.path() + "/");
    if (!dm::create_region(mem_, esysd.c_str())) throw std::runtime_error("shm");
    auto& r = *dm::shm;
    dm::copy_text(r.edisk, esysd.c_str());
    dm::copy_text(r.tempdisk, esysd.c_str());
    // The headless console works on the region's own screen, so the region must exist first and
    // must outlive the console.
    g_console = platform::make_headless_console(r.screen);
    dm::console = g_console.get();
    platform::Keyboard::instance().open_headless();
    // The window as the parameters er3 and ec3 ask for it, on a pretend
    // terminal that holds it.
    dm::window_size.er3_param = shape.er3;
    dm::window_size.ec3_param = shape.ec3;
    // At least 25 rows, and more for a tall window: er3 = 23 gives 25, er3 = 40 gives 42.
    platform::set_headless_size(*g_console, 80, std::max(25, shape.er3 + 2));
    r.ed1 = shape.ed1; r.ed2 = shape.ed2; r.ed3 = shape.ed3; r.er3 = shape.er3; r.ec3 = shape.ec3;
    r.last_line = r.ed2;
    // Column 0 is the control column, so an ed1 of 101 makes 100 the last column.
    r.last_col = r.ed1 - 1;
    r.screen.rows = static_cast<std::uint16_t>(r.er3 + 2);
    if (dm::new_field() < 0) throw std::runtime_error("new_field");
    dm::redraw();
}

HeadlessEditor::~HeadlessEditor() { release(); }

// Also runs after a set-up that stopped half-way. The console goes before the region whose screen
// it uses, and the pointers into the region are cleared before the memory is released.
void HeadlessEditor::release() {
    platform::use_real_clock();
    dm::console = nullptr;
    g_console.reset();
    dm::shm = nullptr;
    dm::field = nullptr;
    dm::shadow_index = nullptr;
    const int fd = mem_.fd;  // release_shared_memory forgets it
    platform::release_shared_memory(mem_);
    if (fd >= 0) close(fd);
}

// A key is a pair of character and scan code; an extended key has character 0, as in ext().
void HeadlessEditor::key(std::uint8_t ch) { platform::Keyboard::instance().inject({ch, 0}); }
void HeadlessEditor::key_after(int seconds, std::uint8_t ch) {
    platform::Keyboard::instance().inject_after(seconds * 1000, {ch, 0});
}
void HeadlessEditor::ext(std::uint8_t scan) { platform::Keyboard::instance().inject({0, scan}); }
void HeadlessEditor::text(const std::string& s) {
    for (unsigned char c : s) key(c);
}

void HeadlessEditor::paste(const std::string& t) { platform::Keyboard::instance().inject_paste(t); }

void HeadlessEditor::run_keys() {
    // Each step gets the key the step before returned, and prev_key keeps it between calls. When a
    // step ends DM, the exception skips both that assignment and the header update below.
    auto& kb = platform::Keyboard::instance();
    while (kb.paste_waiting() || kb.key_waiting()) dm::keys.prev_key = static_cast<std::int16_t>(dm::main_loop_step(dm::keys.prev_key));
    // The pause after the keys: the header's column fields catch up.
    dm::draw_header_columns();
}

int HeadlessEditor::leave() {
    return exit_status([this] { run_keys(); });
}

// Catches Ended alone, so other exceptions still fail the test.
int HeadlessEditor::exit_status(const std::function<void()>& work) {
    try {
        work();
    } catch (const Ended& e) {
        return e.status;
    }
    return -1;
}

// The explicit length keeps zero bytes and the blanks at the end, so compare the result with
// pad(text).
std::string HeadlessEditor::line(std::uint16_t n) const {
    return std::string(reinterpret_cast<const char*>(dm::line_ptr(n)), dm::shm->ed1);
}

void HeadlessEditor::set_line(std::uint16_t n, const std::string& t) {
    std::uint8_t* p = dm::line_ptr(n);
    // Writes exactly ed1 bytes: shorter text is filled with blanks, longer text is cut. The screen
    // is not redrawn.
    for (std::size_t i = 0; i < dm::shm->ed1; ++i) p[i] = i < t.size() ? static_cast<std::uint8_t>(t[i]) : ' ';
}

std::string HeadlessEditor::row(int screen_row) const {
    return dmtest::screen_row(screen_row);
}

std::uint8_t HeadlessEditor::attr(int screen_row, int col) const { return dmtest::screen_attr(screen_row, col); }

// Copies the cells, lets redraw() overwrite them, copies the fresh ones and then puts the first
// copy and the cursor back, so that the check leaves the screen as it found it.
std::string HeadlessEditor::diff_with_redraw() const {
    auto& v = dmtest::screen();
    const std::size_t row_bytes = static_cast<std::size_t>(dmtest::screen_cols()) * 2;
    const std::string now = dmtest::screen_bytes(v.rows);
    const std::size_t bytes = now.size();
    auto cur_row = v.cursor_row, cur_col = v.cursor_col;
    auto first = v.cursor_first, last = v.cursor_last;
    // The clock ticks: compare the header without its date and time.
    dm::redraw();
    const std::string fresh = dmtest::screen_bytes(v.rows);
    for (int r = 1; r <= v.rows; ++r)
        std::memcpy(platform::cell_at(v, r, 1), now.data() + static_cast<std::size_t>(r - 1) * row_bytes, row_bytes);
    v.cursor_row = cur_row; v.cursor_col = cur_col; v.cursor_first = first; v.cursor_last = last;
    for (std::size_t i = 0; i < bytes; ++i) {
        // A cell is two bytes, character then attribute. With 80 columns a row has 160 bytes, so i
        // = 163 is row 2, column 2, and being odd, its attribute.
        int row = static_cast<int>(i / row_bytes) + 1, col = static_cast<int>(i % row_bytes) / 2 + 1;
        if (row == 1 && col >= 28 && col <= 51) continue;
        if (now[i] != fresh[i]) {
            return "row " + std::to_string(row) + " col " + std::to_string(col) +
                   (i % 2 ? " attribute" : " character") + ": shown '" + now[i] + "', redraw '" + fresh[i] + "'";
        }
    }
    return {};
}

// Asks the console now installed, so a SpyConsole in place answers with its own count.
int HeadlessEditor::bells() const { return dm::console ? dm::console->bell_count() : 0; }

bool HeadlessEditor::screen_shows(const std::string& text) const {
    for (int r = 1; r <= dmtest::screen().rows; ++r)
        if (row(r).find(text) != std::string::npos) return true;
    return false;
}

void HeadlessEditor::place(std::uint16_t first_line, std::uint16_t cur_row, std::uint16_t first_col,
                           std::uint16_t cur_col) {
    dm::shm->first_line = first_line;
    dm::shm->cur_row = cur_row;
    dm::shm->first_col = first_col;
    dm::shm->cur_col = cur_col;
    dm::redraw();
}

std::string pad(const std::string& text) {
    std::string s = text;
    // Cuts text longer than ed1 as well; needs a live region for the length.
    s.resize(dm::shm->ed1, ' ');
    return s;
}

std::string shadow(std::uint16_t n) {
    if (!dm::shadow_index[n]) return "";
    return std::string(reinterpret_cast<const char*>(dm::shadow_of(n)), dm::shm->ed1);
}

}  // namespace dmtest
