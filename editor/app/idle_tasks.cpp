/*
 * Does the editor's background work while it waits for a key. Once a second the idle hook redraws
 * the header, checks the alarm and saves the field when autosave is due; after disp_wait minutes
 * it hands over to the version banner, whose loop carries on with these tasks until a key comes.
 * Both measure the autosave interval from keys.save_time.
 */
#include "editor/app/idle_tasks.h"

#include <cstdio>

#include "editor/activate/edit_file.h"
#include "editor/base/key_input.h"
#include "editor/base/params.h"
#include "editor/base/recovery_file.h"
#include "editor/base/screen.h"
#include "editor/edit/edit_display.h"
#include "editor/edit/field_display.h"
#include "dalmo_version.h"
#include "platform/clock.h"
#include "platform/keyboard.h"

namespace dm {

const char* const kVersion = DALMO_VERSION_DIGITS;
const char* const kMakerNotice = "\nDM editor for Linux terminals\n(the system's front end, ported from MS-DOS)";

IdleTasks idle_tasks;

namespace {

void nothing() {}

// saved tells whether this idle stretch has already had its automatic save, so that an untouched
// field is not written again in every round of the loop.
void version_banner(bool saved) {
    keys.banner_now = 0;
    clear_screen(kShadowOutside);
    for (;;) {
        if (!saved && settings.autosave != 0 &&
            platform::now_seconds() - keys.save_time > 60L * settings.autosave) {
            autosave(recovery_name().c_str());
            saved = true;
        }
        char b[64];
        // The first digit is set off by a point: digits "123" would show as "Ver.1.23".
        std::snprintf(b, sizeof b, "\nRUZIDI Ver.%c.%s", kVersion[0], kVersion + 1);
        dos_print(b);
        dos_print(kMakerNotice);
        dos_print("\n\nPress any key!");
        if (wait_with_clock(2000, nothing, true)) break;
        // Text and blank screen take turns, and a key ends the loop in either phase.
        clear_screen(kShadowOutside);
        time_string(keys.time_text);
        alarm_check();
        if (wait_with_clock(500, nothing, true)) break;
    }
    platform::Keyboard::instance().read();  // the key that ends the banner is not passed on
    // The autosave interval starts afresh when the user comes back.
    keys.save_time = platform::now_seconds();
    redraw();
    cursor_for_mode();
}

}  // namespace

void typing_pause() {
    idle_tasks.typing_slowly = true;
    draw_header_columns();
    alarm_check();
}

void draw_header_columns_if_typing_slowly() {
    if (!idle_tasks.typing_slowly) return;
    // Cleared here, so the next key draws the columns only after another pause.
    idle_tasks.typing_slowly = false;
    draw_header_columns();
}

// Returns true when the banner was shown, which also used up the key that ended it; false when the
// wait simply goes on.
bool idle_second(std::int64_t idle) {
    hide_cursor();
    draw_header();
    alarm_check();
    place_cursor(shm->cur_row, shm->cur_col);
    std::int64_t t = platform::now_seconds();
    bool saved = false;
    if (settings.autosave != 0 && idle > 3 && t - keys.save_time > 60L * settings.autosave) {
        autosave(recovery_name().c_str());
        saved = true;
    }
    // With disp_wait 1 the banner comes at 61 idle seconds; banner_now brings it at once.
    if (idle <= 60L * settings.disp_wait && !keys.banner_now) {
        cursor_for_mode();
        return false;
    }
    version_banner(saved);
    return true;
}

void alarm_check() {
    char value[256];
    if (!get_param("alarm", value, sizeof value) || shm->alarm_given != 0) return;
    time_string(keys.time_text);
    const char* now = keys.time_text + 11;
    // Compares as text from the left, so the value needs leading zeros. For "12:30" the time
    // 12:29:59 returns at '3' > '2'; at 12:30:00 five characters agree, the value ends and the
    // alarm is due. Any later time is due as well.
    for (int i = 0; i < 8; ++i) {
        if (value[i] == 0) break;  // a shorter value is due from that point on
        if (static_cast<unsigned char>(value[i]) > static_cast<unsigned char>(now[i])) return;
        if (value[i] < now[i]) break;
    }
    shm->screen_off = 0;
    dos_print("\a");
    {
        MessageShadow alarm(Kind::Question);
        show_message("\n ALARM!!!     Press # ");
    }
    // Other keys are read and dropped until '#' comes.
    while (direct_key().ch != '#') {
    }
    ++shm->alarm_given;
    redraw();
}

}  // namespace dm
