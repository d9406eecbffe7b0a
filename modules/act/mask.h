// MASK: the lines below the MASK line, up to the next line without text,
// are a form to fill in (modules/act/mask_form.h).
#pragma once
#include "modules/sdk/module.h"

namespace act {

// The form filled in and written back; the result word's value.
int run_mask(dalmo_sdk::Module& m);

}  // namespace act
