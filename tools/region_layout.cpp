// Prints the layout of the shared region as a Markdown table, for
// modules/sdk/PROTOCOL.md.
#include <cstddef>
#include <cstdio>

#include "modules/sdk/dalmo_region.h"

// Builds a shared region in the program's own memory, lets the SDK fill its module table, and
// writes to standard output the Markdown table of slots, followed by the offsets of the region's
// fixed parts. The slot rows come from the filled table at run time, while the figures after them
// are computed from the struct definitions by sizeof and offsetof. A change to the region's
// structs therefore shows up after a rebuild, but the slot names and the wording are plain text
// kept by hand.
int main() {
    // Static storage starts the region out as all zeros and keeps the whole block off the stack.
    static dalmo::Region r;
    // The field is laid at the very start of the arena and the shadow index kFieldCapacity
    // elements behind it. Both offsets are set before fill_module_table gets the region, so they
    // are in place when it runs.
    r.field_offset = dalmo::offset_of(r, r.arena);
    r.shadow_index_offset = dalmo::offset_of(r, r.arena + dalmo::kFieldCapacity);
    dalmo::fill_module_table(r);
    // A name's position is its slot number: "ed1" is slot 0, "er3" slot 6, "ec3" slot 10. A new
    // slot needs its name at the same position, since one inserted too early shifts all later
    // labels. Too many names do not compile, but too few leave null pointers for the %s below.
    const char* names[dalmo::kTableSlots] = {
        "ed1", "ed2", "field (the block itself)", "cur_row", "first_line", "last_line", "er3",
        "cur_col", "first_col", "last_col", "ec3", "edisk", "sysdrive", "eout", "demac_mode",
        "demac_path", "demac_delay", "demac_display", "demac_module_flag", "demac_pos",
        "shadow_index (the table itself)", "shadow_max", "run mode flag", "ed3", "result word",
        "apu_text", "module info string", "key label table", "area (360 bytes)", "empty text",
        "null", "speclist", "specmax", "area (64 bytes)", "scale_check", "accuracy", "results",
        "display_type", "video cells (the memory itself)", "area (20 bytes)",
        "attr_table (the table itself)", "tutstack", "crt_exit", "message shadow character",
        "msg_top", "space-break flag", "demac_level", "block_line1", "block_line2", "tempdisk",
        "word (unused by DM)", "blanks", "speed_factor", "edit_file_name", "esysd", "undefined",
        "screen_off", "alarm_given", "header_title"};
    std::printf("| Slot | Target | Offset |\n|---|---|---|\n");
    for (int i = 0; i < dalmo::kTableSlots; ++i)
        std::printf("| %d | %s | %u |\n", i, names[i], r.table[i]);
    // A member of a nested struct is given from the start of the region: the struct's offset in
    // Region plus the member's offset in the struct. The arguments must follow the order of the
    // placeholders, because two swapped %zu values still compile and print under the wrong label.
    std::printf("\nRegion size: %zu bytes. Table at offset %zu. Video: rows at %zu, cursor row %zu, "
                "cursor col %zu, cursor shape %zu/%zu, cells at %zu. Key label texts at %zu "
                "(256 x %d bytes). terminal_touched at %zu.\n"
                "\nThe screen (layout version 2): rows at %zu, columns in use at %zu, cursor row %zu, "
                "cursor col %zu, cursor shape %zu/%zu, generation at %zu, cells at %zu, %d cells a row.\n"
                "\nThe keys typed ahead (layout version 2): count at %zu, text used at %zu, entries at %zu, "
                "%d of %zu bytes, text at %zu, %d bytes.\n",
                sizeof r, offsetof(dalmo::Region, table), offsetof(dalmo::Region, video),
                offsetof(dalmo::Region, video) + offsetof(dalmo::VideoCells, cursor_row),
                offsetof(dalmo::Region, video) + offsetof(dalmo::VideoCells, cursor_col),
                offsetof(dalmo::Region, video) + offsetof(dalmo::VideoCells, cursor_first),
                offsetof(dalmo::Region, video) + offsetof(dalmo::VideoCells, cursor_last),
                offsetof(dalmo::Region, video) + offsetof(dalmo::VideoCells, cells),
                offsetof(dalmo::Region, key_label_text), dalmo::kLabelBytes,
                offsetof(dalmo::Region, terminal_touched),
                offsetof(dalmo::Region, screen) + offsetof(dalmo::ScreenCells, rows),
                offsetof(dalmo::Region, screen) + offsetof(dalmo::ScreenCells, cols),
                offsetof(dalmo::Region, screen) + offsetof(dalmo::ScreenCells, cursor_row),
                offsetof(dalmo::Region, screen) + offsetof(dalmo::ScreenCells, cursor_col),
                offsetof(dalmo::Region, screen) + offsetof(dalmo::ScreenCells, cursor_first),
                offsetof(dalmo::Region, screen) + offsetof(dalmo::ScreenCells, cursor_last),
                offsetof(dalmo::Region, screen) + offsetof(dalmo::ScreenCells, generation),
                offsetof(dalmo::Region, screen) + offsetof(dalmo::ScreenCells, cells), dalmo::kWideColsMax,
                offsetof(dalmo::Region, type_ahead) + offsetof(dalmo::TypeAhead, count),
                offsetof(dalmo::Region, type_ahead) + offsetof(dalmo::TypeAhead, text_used),
                offsetof(dalmo::Region, type_ahead) + offsetof(dalmo::TypeAhead, entries),
                dalmo::kTypeAheadEntries, sizeof(dalmo::TypedEntry),
                offsetof(dalmo::Region, type_ahead) + offsetof(dalmo::TypeAhead, text), dalmo::kTypeAheadText);
}
