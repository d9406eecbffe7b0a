// The memory that DM shares with its modules: one anonymous memory file of
// fixed size, created by DM and inherited by every module it starts (its
// descriptor is named in DALMO_SHM_FD). Every variable that the module
// pointer table reaches lives here, so a module works on DM's state in place
// while DM waits. A "far pointer" in a table slot is the byte offset of its
// target from the start of the region; 0 is the null pointer.
//
// This header is the one definition of the layout; DM and the module SDK both
// include it, and modules/sdk/PROTOCOL.md documents it for other languages.
// It stands alone (the C++ standard library only), so a module can be built
// against it without the rest of the tree.
#pragma once
#include <cstddef>
#include <cstdint>

#include "protocol/type_ahead.h"
#include "protocol/video_cells.h"

namespace dalmo {

inline constexpr char kRegionMagic[8] = {'D', 'A', 'L', 'M', 'O', '6', '2', 0};
inline constexpr std::uint32_t kLayoutVersion = 2;
inline constexpr int kTableSlots = 59;
// The largest field the 16-bit addressing allows (65,535 bytes) and the
// largest shadow index (ed2 + 1 entries; ed1 is at least 2, so ed2 < 32,768).
inline constexpr std::uint32_t kFieldCapacity = 65536;
inline constexpr std::uint32_t kIndexCapacity = 65536;  // entries
inline constexpr int kLabelBytes = 16;

enum Slot : int {
    SLOT_ED1 = 0, SLOT_ED2 = 1, SLOT_FIELD = 2, SLOT_CUR_ROW = 3, SLOT_FIRST_LINE = 4,
    SLOT_LAST_LINE = 5, SLOT_ER3 = 6, SLOT_CUR_COL = 7, SLOT_FIRST_COL = 8, SLOT_LAST_COL = 9,
    SLOT_EC3 = 10, SLOT_EDISK = 11, SLOT_SYSDRIVE = 12, SLOT_EOUT = 13, SLOT_DEMAC_MODE = 14,
    SLOT_DEMAC_PATH = 15, SLOT_DEMAC_DELAY = 16, SLOT_DEMAC_DISPLAY = 17,
    SLOT_DEMAC_MODULE_FLAG = 18, SLOT_DEMAC_POS = 19, SLOT_SHADOW_INDEX = 20,
    SLOT_SHADOW_MAX = 21, SLOT_RUN_MODE = 22, SLOT_ED3 = 23, SLOT_RESULT = 24,
    SLOT_APU_TEXT = 25, SLOT_MODULE_INFO = 26, SLOT_KEY_LABELS = 27, SLOT_AREA360 = 28,
    SLOT_EMPTY_TEXT = 29, SLOT_NULL = 30, SLOT_SPECLIST = 31, SLOT_SPECMAX = 32,
    SLOT_AREA64 = 33, SLOT_SCALE_CHECK = 34, SLOT_ACCURACY = 35, SLOT_RESULTS = 36,
    SLOT_DISPLAY_TYPE = 37, SLOT_DISPLAY_MEM = 38, SLOT_AREA20 = 39, SLOT_ATTR_TABLE = 40,
    SLOT_TUTSTACK = 41, SLOT_CRT_EXIT = 42, SLOT_MSG_SHADOW = 43, SLOT_MSG_TOP = 44,
    SLOT_SPACE_BREAK = 45, SLOT_DEMAC_LEVEL = 46, SLOT_BLOCK_LINE1 = 47,
    SLOT_BLOCK_LINE2 = 48, SLOT_TEMPDISK = 49, SLOT_WORD50 = 50, SLOT_BLANKS = 51,
    SLOT_SPEED_FACTOR = 52, SLOT_EDIT_FILE_NAME = 53, SLOT_ESYSD = 54, SLOT_UNSET = 55,
    SLOT_SCREEN_OFF = 56, SLOT_ALARM_GIVEN = 57, SLOT_HEADER_TITLE = 58,
};

// The text-mode screen (VideoCells, ScreenCells, kScreenCols, kWideColsMax,
// kScreenRowsMax, cell_at) is protocol/video_cells.h's. `screen` is the
// whole terminal, which DM draws and the renderer shows; `video` (slot 38)
// is the PC's 80 columns of it: DM copies the left 80 columns of `screen`
// there before each module start, and after the module every cell of
// `video` the module changed (and the cursor, if it moved it) goes back
// into `screen`.

struct Region {
    char magic[8];
    std::uint32_t layout_version;
    std::uint32_t size;                 // bytes of the whole region
    std::uint32_t table_offset;         // where the module pointer table stands
    std::uint32_t editor_pid;

    // The module pointer table: 59 offsets, filled by DM before each start.
    std::uint32_t table[kTableSlots];
    std::int16_t result_word;           // slot 24; 1 before each start

    // Dimensions and window (slots 0, 1, 23, 5, 9, 6, 10, 4, 3, 8, 7, 21).
    std::uint16_t ed1, ed2, ed3, last_line, last_col, er3, ec3;
    std::uint16_t first_line, cur_row, first_col, cur_col, shadow_max;

    // Demac variables (slots 14, 16, 17, 18, 19, 46) and the run mode (22).
    std::int16_t demac_mode, demac_delay, demac_display, demac_module_flag;
    std::int32_t demac_pos;
    std::int16_t demac_level;
    std::int16_t run_mode;

    // Values taken over from the parameter file for modules (31-37).
    std::int16_t speclist, specmax, scale_check, accuracy, results, display_type;

    // Message output and other 16-bit state (43-45, 47, 48, 50, 52, 56, 57).
    std::int16_t msg_shadow, msg_top, space_break_flag;
    std::int16_t block_line1, block_line2, word50, speed_factor, screen_off, alarm_given;
    std::int16_t terminal_touched;      // set by a module that wrote to the terminal

    // Texts (slots 11, 12, 13, 15, 49, 54, 53, 42, 25, 26, 41, 51, 58, 29).
    char edisk[64], sysdrive[64], eout[64], demac_path[64], tempdisk[64], esysd[64];
    char edit_file_name[80];
    char crt_exit[32];
    char apu_text[1024];
    char module_info[254];
    char empty_text[2];
    char tutstack[256];
    char blanks[257];
    char header_title[17];
    char pad_texts[2];

    // The key label table (slot 27): 256 offsets of label texts; the texts
    // themselves normally stand in key_label_text, one per code.
    std::uint32_t key_labels[256];
    char key_label_text[256][kLabelBytes];

    // Areas DM provides but does not use (slots 28, 33, 39).
    char area360[360];
    char area64[64];
    char area20[20];

    std::uint8_t attr_table[256];       // slot 40 points here

    // Carving of the arena by alloc_field: slots 2 and 20 carry these.
    std::uint32_t field_offset;
    std::uint32_t shadow_index_offset;

    VideoCells video;                   // slot 38 points at video.cells

    alignas(16) std::uint8_t arena[kFieldCapacity + 2 * kIndexCapacity];

    // Since layout version 2: the whole terminal's screen (no slot).
    ScreenCells screen;

    // Keys typed ahead (protocol/type_ahead.h; no slot): before each start
    // DM moves what its keyboard holds here, and after the module it takes
    // back whatever the area holds then, in front of what the terminal
    // sends. A module that reads keys takes them from here first and puts
    // back what it has not used; one that does not know the area leaves
    // it, and DM reads the keys after the module.
    TypeAhead type_ahead;
};

// The offsets PROTOCOL.md documents. A change here is a change of the
// protocol: raise kLayoutVersion and print the table again
// (tools/region_layout).
#define DALMO_AT(member, offset) \
    static_assert(offsetof(Region, member) == (offset), "offset of " #member)
DALMO_AT(ed1, 262);  // slot 0
DALMO_AT(ed2, 264);  // slot 1
DALMO_AT(cur_row, 278);  // slot 3
DALMO_AT(first_line, 276);  // slot 4
DALMO_AT(last_line, 268);  // slot 5
DALMO_AT(er3, 272);  // slot 6
DALMO_AT(cur_col, 282);  // slot 7
DALMO_AT(first_col, 280);  // slot 8
DALMO_AT(last_col, 270);  // slot 9
DALMO_AT(ec3, 274);  // slot 10
DALMO_AT(edisk, 336);  // slot 11
DALMO_AT(sysdrive, 400);  // slot 12
DALMO_AT(eout, 464);  // slot 13
DALMO_AT(demac_mode, 286);  // slot 14
DALMO_AT(demac_path, 528);  // slot 15
DALMO_AT(demac_delay, 288);  // slot 16
DALMO_AT(demac_display, 290);  // slot 17
DALMO_AT(demac_module_flag, 292);  // slot 18
DALMO_AT(demac_pos, 296);  // slot 19
DALMO_AT(shadow_max, 284);  // slot 21
DALMO_AT(run_mode, 302);  // slot 22
DALMO_AT(ed3, 266);  // slot 23
DALMO_AT(result_word, 260);  // slot 24
DALMO_AT(apu_text, 832);  // slot 25
DALMO_AT(module_info, 1856);  // slot 26
DALMO_AT(key_labels, 2644);  // slot 27
DALMO_AT(area360, 7764);  // slot 28
DALMO_AT(empty_text, 2110);  // slot 29
DALMO_AT(speclist, 304);  // slot 31
DALMO_AT(specmax, 306);  // slot 32
DALMO_AT(area64, 8124);  // slot 33
DALMO_AT(scale_check, 308);  // slot 34
DALMO_AT(accuracy, 310);  // slot 35
DALMO_AT(results, 312);  // slot 36
DALMO_AT(display_type, 314);  // slot 37
DALMO_AT(video.cells, 8484);  // slot 38
DALMO_AT(area20, 8188);  // slot 39
DALMO_AT(attr_table, 8208);  // slot 40
DALMO_AT(tutstack, 2112);  // slot 41
DALMO_AT(crt_exit, 800);  // slot 42
DALMO_AT(msg_shadow, 316);  // slot 43
DALMO_AT(msg_top, 318);  // slot 44
DALMO_AT(space_break_flag, 320);  // slot 45
DALMO_AT(demac_level, 300);  // slot 46
DALMO_AT(block_line1, 322);  // slot 47
DALMO_AT(block_line2, 324);  // slot 48
DALMO_AT(tempdisk, 592);  // slot 49
DALMO_AT(word50, 326);  // slot 50
DALMO_AT(blanks, 2368);  // slot 51
DALMO_AT(speed_factor, 328);  // slot 52
DALMO_AT(edit_file_name, 720);  // slot 53
DALMO_AT(esysd, 656);  // slot 54
DALMO_AT(screen_off, 330);  // slot 56
DALMO_AT(alarm_given, 332);  // slot 57
DALMO_AT(header_title, 2625);  // slot 58
DALMO_AT(magic, 0);
DALMO_AT(layout_version, 8);
DALMO_AT(size, 12);
DALMO_AT(table_offset, 16);
DALMO_AT(editor_pid, 20);
DALMO_AT(table, 24);
DALMO_AT(key_label_text, 3668);
DALMO_AT(video.rows, 8472);
DALMO_AT(video.cursor_row, 8474);
DALMO_AT(video.cursor_col, 8476);
DALMO_AT(video.cursor_first, 8478);
DALMO_AT(video.cursor_last, 8479);
DALMO_AT(terminal_touched, 334);
DALMO_AT(arena, 24496);         // slot 2: the field, at the start of the arena
DALMO_AT(screen.rows, 221104);
DALMO_AT(screen.cols, 221106);
DALMO_AT(screen.cursor_row, 221108);
DALMO_AT(screen.cursor_col, 221110);
DALMO_AT(screen.cursor_first, 221112);
DALMO_AT(screen.cursor_last, 221113);
DALMO_AT(screen.generation, 221116);
DALMO_AT(screen.cells, 221120);
DALMO_AT(type_ahead, 273920);
DALMO_AT(type_ahead.entries, 273924);
DALMO_AT(type_ahead.text, 278020);
#undef DALMO_AT
static_assert(offsetof(Region, arena) + kFieldCapacity == 90032, "slot 20: the shadow index");
static_assert(sizeof(Region) == 294416, "region size");

inline std::uint32_t offset_of(const Region& r, const void* p) {
    return static_cast<std::uint32_t>(static_cast<const char*>(p) -
                                      reinterpret_cast<const char*>(&r));
}

template <class T>
inline T* at_offset(Region& r, std::uint32_t off) {
    return off ? reinterpret_cast<T*>(reinterpret_cast<char*>(&r) + off) : nullptr;
}

// Fills the module pointer table in slot order. Slot 30 stays null and slot
// 55 is left as it was (undefined for modules).
inline void fill_module_table(Region& r) {
    auto o = [&](const void* p) { return offset_of(r, p); };
    std::uint32_t* t = r.table;
    t[0] = o(&r.ed1); t[1] = o(&r.ed2); t[2] = r.field_offset; t[3] = o(&r.cur_row);
    t[4] = o(&r.first_line); t[5] = o(&r.last_line); t[6] = o(&r.er3); t[7] = o(&r.cur_col);
    t[8] = o(&r.first_col); t[9] = o(&r.last_col); t[10] = o(&r.ec3); t[11] = o(r.edisk);
    t[12] = o(r.sysdrive); t[13] = o(r.eout); t[14] = o(&r.demac_mode); t[15] = o(r.demac_path);
    t[16] = o(&r.demac_delay); t[17] = o(&r.demac_display); t[18] = o(&r.demac_module_flag);
    t[19] = o(&r.demac_pos); t[20] = r.shadow_index_offset; t[21] = o(&r.shadow_max);
    t[22] = o(&r.run_mode); t[23] = o(&r.ed3); t[24] = o(&r.result_word); t[25] = o(r.apu_text);
    t[26] = o(r.module_info); t[27] = o(r.key_labels); t[28] = o(r.area360);
    t[29] = o(r.empty_text); t[30] = 0; t[31] = o(&r.speclist); t[32] = o(&r.specmax);
    t[33] = o(r.area64); t[34] = o(&r.scale_check); t[35] = o(&r.accuracy);
    t[36] = o(&r.results); t[37] = o(&r.display_type); t[38] = o(r.video.cells);
    t[39] = o(r.area20); t[40] = o(r.attr_table); t[41] = o(r.tutstack); t[42] = o(r.crt_exit);
    t[43] = o(&r.msg_shadow); t[44] = o(&r.msg_top); t[45] = o(&r.space_break_flag);
    t[46] = o(&r.demac_level); t[47] = o(&r.block_line1); t[48] = o(&r.block_line2);
    t[49] = o(r.tempdisk); t[50] = o(&r.word50); t[51] = o(r.blanks);
    t[52] = o(&r.speed_factor); t[53] = o(r.edit_file_name); t[54] = o(r.esysd);
    t[56] = o(&r.screen_off); t[57] = o(&r.alarm_given); t[58] = o(r.header_title);
}

}  // namespace dalmo
