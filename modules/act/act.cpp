// ACT, the mask module (in .\FI\): DM starts it with the module info string
// "KEY_ACTIV" for Alt-F6, the key tester, and "MASK" for a line whose first
// word begins with MASK, the form below it. Started otherwise (by its path
// on a line), it is the form when the line's word begins with MASK and the
// key tester else.
#include <unistd.h>

#include <cstring>
#include <string>

#include "modules/act/key_tester.h"
#include "modules/act/mask.h"
#include "modules/act/screen_area.h"
#include "modules/sdk/activated_line.h"
#include "modules/sdk/module.h"
#include "modules/sdk/run_module.h"

namespace act {

void bell() {
    if (isatty(1)) (void)!write(1, "\a", 1);
}

}  // namespace act

static int module_main(dalmo_sdk::Module& m) {
    const char* info = m.module_info();
    const std::string request(info, strnlen(info, 253));
    bool form = request.rfind("MASK", 0) == 0;
    if (request.rfind("KEY_ACTIV", 0) != 0 && !form)
        form = module_line::command_word(module_line::activated_words(m)).rfind("MASK", 0) == 0;
    m.set_result(static_cast<std::int16_t>(form ? act::run_mask(m) : act::run_key_tester(m)));
    return 0;
}

int main(int argc, char** argv) {
    return dalmo_sdk::run_module(argc, argv, module_main);
}
