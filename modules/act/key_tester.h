// KEY_ACTIV (Alt-F6): the key tester.
#pragma once
#include "modules/sdk/module.h"

namespace act {

// Shows every key until Esc is pressed twice in a row; the result word's value.
int run_key_tester(dalmo_sdk::Module& m);

}  // namespace act
