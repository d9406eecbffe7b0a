// Programs started from the activated line and from keys: CHILD, DOS and
// ">" lines, the help module and the mask module.
#pragma once
#include "modules/sdk/words.h"

namespace dm {

using dalmo_sdk::Words;

int cmd_child(const Words& words);
int cmd_dos(const Words& words);
int cmd_help(const Words& words);    // HELP: the help module with the topic "HELP"
int cmd_help_f(const Words& words);  // F: the help module with the topic "F"
int help_module_start(const char* topic);
int mask_module_start(const char* request);
// A demac named on the activated line ("/NAME" or TUTOR NAME).
int start_named_demac(const char* name);

}  // namespace dm
