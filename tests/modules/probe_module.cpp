// A module for the tests: does what its module info string asks.
//   RESULT n     sets the result word to n
//   CRASH        ends by a signal
//   WILD         writes values outside every invariant into the window
//   LINE n text  writes text into field line n from column 1
//   SLOTS        writes a report of the table into the module info string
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
        std::raise(SIGSEGV);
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
