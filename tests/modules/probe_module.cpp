// A module for the tests: does what its module info string asks.
//   RESULT n     sets the result word to n
//   CRASH        ends by a signal (SIGABRT)
//   WILD         writes values outside every invariant into the window
//   LINE n text  writes text into field line n from column 1
//   SLOTS        writes a report of the table into the module info string
//   TABLE        reads every slot into the report and writes a mark into
//                every writable target (see the test for the values)
// Every start writes its argv[0] into the 64-byte area of slot 33.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "modules/sdk/module.h"

int main(int argc, char** argv) {
    dalmo_sdk::Module m;
    if (!m.attach(argc, argv)) return 1;
    std::string info = m.module_info();
    // Which program ran, for the tests of the mapping rules (slot 33 is an
    // area DM does not use itself).
    std::snprintf(m.slot<char>(dalmo::SLOT_AREA64), 64, "%s", argv[0]);
    if (info.rfind("RESULT ", 0) == 0) {
        m.set_result(static_cast<std::int16_t>(std::atoi(info.c_str() + 7)));
    } else if (info == "CRASH") {
        std::abort();  // ends by SIGABRT
    } else if (info == "WILD") {
        m.var16(dalmo::SLOT_FIRST_LINE) = 60000;
        m.var16(dalmo::SLOT_CUR_ROW) = 500;
        m.var16(dalmo::SLOT_CUR_COL) = 400;
        m.var16(dalmo::SLOT_ER3) = 0;
        m.var16(dalmo::SLOT_ED1) = 60000;
        m.shadow_index()[1] = 65535;
    } else if (info.rfind("LINE ", 0) == 0) {
        char* end = nullptr;
        long n = std::strtol(info.c_str() + 5, &end, 10);
        m.write_line(static_cast<std::uint16_t>(n), 1, end + 1);
    } else if (info == "TABLE") {
        using namespace dalmo;
        auto v16 = [&](int n, int value) { *m.slot<std::int16_t>(n) = static_cast<std::int16_t>(value); };
        auto text = [&](int n, const char* t, std::size_t cap) { std::snprintf(m.text(n), cap, "%s", t); };
        char report[254];
        std::uint32_t* labels = m.slot<std::uint32_t>(SLOT_KEY_LABELS);
        const char* f1 = labels[144] ? reinterpret_cast<const char*>(&m.region()) + labels[144] : "";
        std::snprintf(report, sizeof report,
                      "dims %u %u %u %u %u %u %u|null %d|empty '%s'|blanks %zu|title '%s'|apu %d|f1 '%s'|idx %u",
                      m.var16(SLOT_ED1), m.var16(SLOT_ED2), m.var16(SLOT_ED3), m.var16(SLOT_LAST_LINE),
                      m.var16(SLOT_LAST_COL), m.var16(SLOT_ER3), m.var16(SLOT_EC3),
                      m.slot<char>(SLOT_NULL) == nullptr, m.text(SLOT_EMPTY_TEXT),
                      std::strspn(m.text(SLOT_BLANKS), " "), m.text(SLOT_HEADER_TITLE),
                      std::strstr(m.text(SLOT_APU_TEXT), "probe=1") != nullptr, f1,
                      m.shadow_index()[3]);
        m.set_info(report);
        v16(SLOT_CUR_ROW, 2); v16(SLOT_FIRST_LINE, 3); v16(SLOT_CUR_COL, 4); v16(SLOT_FIRST_COL, 1);
        v16(SLOT_DEMAC_DELAY, 16); v16(SLOT_DEMAC_DISPLAY, 17); v16(SLOT_DEMAC_MODULE_FLAG, 18);
        *m.slot<std::int32_t>(SLOT_DEMAC_POS) = 0x12345678;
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
        m.slot<std::uint8_t>(SLOT_ATTR_TABLE)['Q'] = 0x5A;
        std::uint8_t* cells = m.slot<std::uint8_t>(SLOT_DISPLAY_MEM);
        cells[0] = '#';
        cells[1] = 0x4E;
        m.set_result(7);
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
