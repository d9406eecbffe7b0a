// Programs started from the activated line and from keys: CHILD, DOS and
// ">" lines, the help module and the mask module.
#pragma once

namespace dm {

int cmd_child();
int cmd_dos();
int cmd_help();    // HELP: the help module with the topic "HELP"
int cmd_help_f();  // F: the help module with the topic "F"
int help_module_start(const char* topic);
int mask_module_start(const char* request);
// A demac named on the activated line ("/NAME" or TUTOR NAME).
int start_named_demac(const char* name);

}  // namespace dm
