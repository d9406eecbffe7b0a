#pragma once
#include <string>

#include "modules/sdk/module.h"

namespace clear_jobs {

// "?KEY LABELS": DALMO.LAB in the system directory fills the key label
// table; the leading '?' of the request is replaced when it succeeds.
void load_key_labels(dalmo_sdk::Module& m);
// "SAVE path n1 n2": the edit file in the layout the editor loads.
void save_field(dalmo_sdk::Module& m, const std::string& args);
// The command words on the activated line: CLEAR and COPY work on line
// ranges; SET, OUTPUT and CHECK are not available in this system.
void command(dalmo_sdk::Module& m);
// Parses DALMO.LAB text: code=label lines. Returns the number of labels
// taken; labels[c] stays empty for codes the file does not name.
int parse_labels(const std::string& text, std::string labels[256]);

}  // namespace clear_jobs
