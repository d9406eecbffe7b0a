// A module for the tests: does what its module info string asks.
//   RESULT n     sets the result word to n
//   CRASH        ends by a signal (SIGABRT)
//   WILD         writes values outside every invariant into the window
//   LINE n text  writes text into field line n from column 1
//   SLOTS        writes a report of the table into the module info string
//   TABLE        reads every slot into the report and writes a mark into
//                every writable target (see the test for the values)
//   SET n v ...  writes the 16-bit value v into the target of slot n, for
//                each pair
//   FILL n k c   writes k bytes of the character c into the target of slot n
//   SHARE a b    gives line b the shadow slot of line a as well
//   FREE n       gives the shadow slot of line n back (control byte 0, entry 0)
//   TAKE n c     gives line n the lowest free slot of the pool, its columns
//                set to the shadow character c, as a module that colours a
//                line does
//   HEADER       breaks the region's header words and every key label offset
//                and points esysd at another directory
//   HOSTILE s    writes values chosen by a generator seeded with s into the
//                header, the key label offsets, the dimensions, the window,
//                the shadow index, the carving and the texts
//   SAVE ...     ends with exit status 1 without writing, as a save module
//                that could not attach does
// Every start writes its argv[0] into the 64-byte area of slot 33. Without
// a request the words after the first on the activated line are the request
// (a line "PROBE LINE 7 hello" asks LINE 7 hello).
//   CELLS n c    writes the character c over the text of line n, and the
//                shadow character c over its shadow line when it has one
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "modules/sdk/activated_line.h"
#include "modules/sdk/module.h"

namespace {

// A slot the probe relies on: DM fills it, and a null one ends the probe
// with the slot's number, which the test that started it sees.
template <class T>
T* filled(T* p, const char* what) {
    if (!p) {
        std::fprintf(stderr, "probe: %s is null\n", what);
        std::abort();
    }
    return p;
}

// Values a module should never leave behind, and now and then a fair one.
void hostile(dalmo_sdk::Module& m, unsigned seed) {
    using namespace dalmo;
    std::mt19937 gen(seed);
    auto chance = [&](int n) { return gen() % n == 0; };
    auto any16 = [&] { return static_cast<std::uint16_t>(gen()); };
    Region& r = m.region();
    auto pick = [&](std::uint16_t& v, std::initializer_list<std::uint32_t> bad) {
        if (!chance(2)) return;
        const std::uint32_t i = gen() % (bad.size() + 2);
        if (i < bad.size()) v = static_cast<std::uint16_t>(bad.begin()[i]);
        else if (i == bad.size()) v = any16();
        else v = static_cast<std::uint16_t>(v + (chance(2) ? 1 : -1));
    };
    const std::uint16_t ed1 = r.ed1, ed2 = r.ed2;
    pick(r.ed1, {0, 1, 254, 0x8000, 0xFFFF});
    pick(r.ed2, {0, 0x8000, 0xFFFF, 2000});
    pick(r.ed3, {0, 0x8000, 0xFFFF, 2000});
    pick(r.last_line, {0, 0xFFFF});
    pick(r.last_col, {0, 0xFFFF});
    pick(r.er3, {0, 1, 99, 0xFFFF, ed2});
    pick(r.ec3, {0, 1, 73, 0xFFFF, ed1});
    pick(r.first_line, {0, ed2, 0xFFFF});
    pick(r.cur_row, {0, 0xFFFF, 24});
    pick(r.first_col, {0, ed1, 0xFFFF});
    pick(r.cur_col, {0, 73, 74, ed1, 0xFFFF});
    pick(r.shadow_max, {0, 0xFFFF, 7});
    std::uint16_t top = static_cast<std::uint16_t>(r.msg_top);
    pick(top, {0, 26, 0xFFFF});
    r.msg_top = static_cast<std::int16_t>(top);
    if (chance(3)) r.magic[gen() % 8] = static_cast<char>(gen());
    if (chance(3)) r.layout_version = gen();
    if (chance(3)) r.size = chance(2) ? 0 : gen();
    if (chance(3)) r.table_offset = gen();
    if (chance(3)) r.editor_pid = gen();
    if (chance(2)) {
        for (int k = gen() % 40; k >= 0; --k) r.key_labels[gen() % 256] = chance(2) ? gen() : 0xFFFFFFFFu;
    }
    if (chance(2)) std::memset(r.key_label_text[gen() % 256], 'k', kLabelBytes);
    if (chance(3)) r.field_offset = gen();
    if (chance(3)) r.shadow_index_offset = gen();
    std::uint16_t* index = m.shadow_index();
    if (chance(2)) {
        std::vector<std::uint16_t> taken;
        for (std::uint16_t j = 1; j <= ed2; ++j)
            if (index[j]) taken.push_back(index[j]);
        for (int k = gen() % 8; k >= 0; --k) {
            const std::uint16_t j = static_cast<std::uint16_t>(1 + gen() % ed2);
            const std::uint32_t i = gen() % 4;
            if (i == 0) index[j] = any16();
            else if (i == 1 && !taken.empty()) index[j] = taken[gen() % taken.size()];  // a slot twice
            else index[j] = static_cast<std::uint16_t>(ed2 + 1 + gen() % 8);
        }
    }
    if (chance(3)) r.video.rows = any16();
    if (chance(3)) r.video.cursor_row = any16();
    if (chance(3)) r.video.cursor_col = any16();
    if (chance(3)) r.screen.rows = any16();
    if (chance(3)) r.screen.cols = any16();
    if (chance(3)) r.screen.cursor_row = any16();
    if (chance(3)) r.screen.cursor_col = any16();
    auto fill = [&](char* t, std::size_t n) {
        if (chance(4)) std::memset(t, 'x', n);
    };
    fill(r.module_info, sizeof r.module_info);
    fill(r.tutstack, sizeof r.tutstack);
    fill(r.edit_file_name, sizeof r.edit_file_name);
    fill(r.apu_text, sizeof r.apu_text);
    fill(r.crt_exit, sizeof r.crt_exit);
    fill(r.blanks, sizeof r.blanks);
    if (chance(4)) m.set_result(static_cast<std::int16_t>(gen()));
}

}  // namespace

int main(int argc, char** argv) {
    dalmo_sdk::Module m;
    if (!m.attach(argc, argv)) return 1;
    std::string info = m.module_info();
    if (info.empty()) {
        const std::vector<std::string> words = module_line::activated_words(m);
        for (std::size_t i = 1; i < words.size(); ++i) info += (i > 1 ? " " : "") + words[i];
    }
    // Which program ran, for the tests of the mapping rules (slot 33 is an
    // area DM does not use itself).
    std::snprintf(m.slot<char>(dalmo::SLOT_AREA64), 64, "%s", argv[0]);
    if (info.rfind("SAVE ", 0) == 0) {
        return 1;
    } else if (info.rfind("SET ", 0) == 0) {
        std::istringstream in(info.substr(4));
        int n, v;
        while (in >> n >> v) m.var16(n) = static_cast<std::uint16_t>(v);
    } else if (info.rfind("FILL ", 0) == 0) {
        int n = 0, k = 0;
        char c = 0;
        if (std::sscanf(info.c_str() + 5, "%d %d %c", &n, &k, &c) == 3) std::memset(m.slot<char>(n), c, k);
    } else if (info.rfind("SCREEN ", 0) == 0) {
        // The screen's rows, columns and cursor, and slot 38's rows.
        unsigned rows = 0, cols = 0, row = 0, col = 0, video_rows = 0;
        std::sscanf(info.c_str() + 7, "%u %u %u %u %u", &rows, &cols, &row, &col, &video_rows);
        dalmo::Region& r = m.region();
        r.screen.rows = static_cast<std::uint16_t>(rows);
        r.screen.cols = static_cast<std::uint16_t>(cols);
        r.screen.cursor_row = static_cast<std::uint16_t>(row);
        r.screen.cursor_col = static_cast<std::uint16_t>(col);
        r.video.rows = static_cast<std::uint16_t>(video_rows);
        std::memset(r.blanks, 'b', sizeof r.blanks - 1);
    } else if (info.rfind("SHARE ", 0) == 0) {
        int a = 0, b = 0;
        std::sscanf(info.c_str() + 6, "%d %d", &a, &b);
        m.shadow_index()[b] = m.shadow_index()[a];
    } else if (info.rfind("FREE ", 0) == 0) {
        const int n = std::atoi(info.c_str() + 5);
        std::uint16_t& e = m.shadow_index()[n];
        if (e) m.line(e)[0] = 0;
        e = 0;
    } else if (info.rfind("TAKE ", 0) == 0) {
        int n = 0;
        char c = ' ';
        std::sscanf(info.c_str() + 5, "%d %c", &n, &c);
        const dalmo::Region& r = m.region();
        for (std::uint16_t s = 1; s <= r.shadow_max && !m.shadow_index()[n]; ++s) {
            std::uint8_t* slot = m.line(static_cast<std::uint16_t>(r.ed2 + s));
            if (slot[0] != 0) continue;
            std::memset(slot, c, r.ed1);
            slot[0] = ' ';
            m.shadow_index()[n] = static_cast<std::uint16_t>(r.ed2 + s);
        }
    } else if (info.rfind("CELLS ", 0) == 0) {
        int n = 0;
        char c = ' ';
        const dalmo::Region& r = m.region();
        if (std::sscanf(info.c_str() + 6, "%d %c", &n, &c) == 2 && n >= 1 && n <= r.ed2) {
            std::memset(m.line(static_cast<std::uint16_t>(n)) + 1, c, r.ed1 - 1u);
            if (const std::uint16_t e = m.shadow_index()[n]) std::memset(m.line(e) + 1, c, r.ed1 - 1u);
        }
    } else if (info == "HEADER") {
        dalmo::Region& r = m.region();
        std::memset(r.magic, 0, sizeof r.magic);
        r.layout_version = 7;
        r.size = 0xFFFFFFF0u;
        r.table_offset = 3;
        for (std::uint32_t& off : r.key_labels) off = 0xFFFFFF00u;
        std::strcpy(r.esysd, "C:\\BIN\\");  // the next module would be any host program
    } else if (info.rfind("HOSTILE ", 0) == 0) {
        hostile(m, static_cast<unsigned>(std::strtoul(info.c_str() + 8, nullptr, 10)));
    } else if (info.rfind("RESULT ", 0) == 0) {
        m.set_result(static_cast<std::int16_t>(std::atoi(info.c_str() + 7)));
    } else if (info == "CRASH") {
        std::abort();  // ends by SIGABRT
    } else if (info == "WILD") {
        m.var16(dalmo::SLOT_FIRST_LINE) = 60000;
        m.var16(dalmo::SLOT_CUR_ROW) = 500;
        m.var16(dalmo::SLOT_CUR_COL) = 400;
        m.var16(dalmo::SLOT_ER3) = 0;
        m.var16(dalmo::SLOT_ED1) = 60000;
        filled(m.shadow_index(), "the shadow index")[1] = 65535;
    } else if (info.rfind("LINE ", 0) == 0) {
        char* end = nullptr;
        long n = std::strtol(info.c_str() + 5, &end, 10);
        m.write_line(static_cast<std::uint16_t>(n), 1, end + 1);
    } else if (info == "TABLE") {
        using namespace dalmo;
        auto v16 = [&](int n, int value) { *filled(m.slot<std::int16_t>(n), "a 16-bit slot") = static_cast<std::int16_t>(value); };
        auto text = [&](int n, const char* t, std::size_t cap) { std::snprintf(m.text(n), cap, "%s", t); };
        char report[254];
        std::uint32_t* labels = filled(m.slot<std::uint32_t>(SLOT_KEY_LABELS), "the key labels");
        const char* f1 = labels[144] ? reinterpret_cast<const char*>(&m.region()) + labels[144] : "";
        std::snprintf(report, sizeof report,
                      "dims %u %u %u %u %u %u %u|null %d|empty '%s'|blanks %zu|title '%s'|apu %d|f1 '%s'|idx %u",
                      m.var16(SLOT_ED1), m.var16(SLOT_ED2), m.var16(SLOT_ED3), m.var16(SLOT_LAST_LINE),
                      m.var16(SLOT_LAST_COL), m.var16(SLOT_ER3), m.var16(SLOT_EC3),
                      m.slot<char>(SLOT_NULL) == nullptr, m.text(SLOT_EMPTY_TEXT),
                      std::strspn(m.text(SLOT_BLANKS), " "), m.text(SLOT_HEADER_TITLE),
                      std::strstr(m.text(SLOT_APU_TEXT), "probe=1") != nullptr, f1,
                      filled(m.shadow_index(), "the shadow index")[3]);
        m.set_info(report);
        v16(SLOT_CUR_ROW, 2); v16(SLOT_FIRST_LINE, 3); v16(SLOT_CUR_COL, 4); v16(SLOT_FIRST_COL, 1);
        v16(SLOT_DEMAC_DELAY, 16); v16(SLOT_DEMAC_DISPLAY, 2); v16(SLOT_DEMAC_MODULE_FLAG, 18);
        *filled(m.slot<std::int32_t>(SLOT_DEMAC_POS), "the demac position") = 0x12345678;
        v16(SLOT_RUN_MODE, 1); v16(SLOT_SPECLIST, 31); v16(SLOT_SPECMAX, 32); v16(SLOT_SCALE_CHECK, 34);
        v16(SLOT_ACCURACY, 35); v16(SLOT_RESULTS, 36); v16(SLOT_DISPLAY_TYPE, 37); v16(SLOT_MSG_SHADOW, '3');
        v16(SLOT_MSG_TOP, 2); v16(SLOT_BLOCK_LINE1, 47); v16(SLOT_BLOCK_LINE2, 48); v16(SLOT_WORD50, 50);
        v16(SLOT_SPEED_FACTOR, 52); v16(SLOT_ALARM_GIVEN, 57);
        text(SLOT_EDISK, "C:\\SLOT11\\", 64); text(SLOT_SYSDRIVE, "D:", 64); text(SLOT_EOUT, "E:OUT", 64);
        text(SLOT_DEMAC_PATH, "C:\\D.TUT", 64); text(SLOT_TEMPDISK, "C:\\T\\", 64);
        text(SLOT_EDIT_FILE_NAME, "C:\\F.EDT", 80); text(SLOT_CRT_EXIT, "CRT", 32);
        text(SLOT_TUTSTACK, "a@b@", 256);
        std::memset(m.slot<char>(SLOT_AREA360), 'x', 360);
        std::memset(m.slot<char>(SLOT_AREA20), 'y', 20);
        m.line(2)[1] = 'Z';
        filled(m.slot<std::uint8_t>(SLOT_ATTR_TABLE), "the attribute table")['Q'] = 0x5A;
        std::uint8_t* cells = filled(m.slot<std::uint8_t>(SLOT_DISPLAY_MEM), "the cells");
        cells[0] = '#';
        cells[1] = 0x4E;
        m.set_result(7);
    } else if (info == "DIRECT") {
        // Slot 38 alone, as a module that knows nothing of the screen:
        // what it was given on row 1, then "Direct!" on row 3 and a 'Z' in
        // column 80, the cursor behind the text, and "Press any key!".
        std::uint8_t* cells = filled(m.slot<std::uint8_t>(dalmo::SLOT_DISPLAY_MEM), "the cells");
        char given[64];
        std::snprintf(given, sizeof given, "given '%c%c%c' %u,%u", cells[0], cells[2], cells[4],
                      m.region().video.cursor_row, m.region().video.cursor_col);
        m.set_info(given);
        const char* text = "Direct!";
        for (int i = 0; text[i]; ++i) {
            cells[(2 * 80 + i) * 2] = static_cast<std::uint8_t>(text[i]);
            cells[(2 * 80 + i) * 2 + 1] = 0x4E;
        }
        cells[(2 * 80 + 79) * 2] = 'Z';
        m.region().video.cursor_row = 3;
        m.region().video.cursor_col = 8;
        m.set_result(3);
    } else if (info == "SLOTS") {
        char out[200];
        std::snprintf(out, sizeof out, "null30=%d field=%d ed1=%u argv0=%s",
                      m.slot<char>(dalmo::SLOT_NULL) == nullptr,
                      m.slot<std::uint8_t>(dalmo::SLOT_FIELD) == &m.region().arena[0], m.ed1(),
                      argv[0]);
        m.set_info(out);
    }
    return 0;
}
