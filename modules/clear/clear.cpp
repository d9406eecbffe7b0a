// CLEAR: the module that reads the key labels at start-up, writes edit files
// for the save requests, and clears or copies line ranges for the command
// words CLEAR and COPY.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "modules/clear/clear_jobs.h"
#include "modules/sdk/module.h"
#include "modules/sdk/run_module.h"

static int module_main(dalmo_sdk::Module& m) {
    std::string info = m.module_info();
    if (info.rfind("?KEY LABELS", 0) == 0) {
        clear_jobs::load_key_labels(m);
    } else if (info.rfind("SAVE ", 0) == 0) {
        clear_jobs::save_field(m, info.substr(5));
    } else {
        clear_jobs::command(m);
    }
    return 0;
}

int main(int argc, char** argv) {
    return dalmo_sdk::run_module(argc, argv, module_main);
}
