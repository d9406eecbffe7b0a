// The report of SYSTEM: what the editor runs with, a line each.
#pragma once
#include <string>
#include <vector>

#include "modules/sdk/field_lines.h"
#include "modules/sdk/module.h"

namespace ins {

// The environment variables in which DM names, for its modules, what the
// region does not hold: its version, the parameter file it read last and
// the help path in force (which the QPATH command changes).
inline constexpr const char* kVersionEnv = "DALMO_VERSION";
inline constexpr const char* kParamFileEnv = "DALMO_APU";
inline constexpr const char* kQpathEnv = "DALMO_QPATH";

// The lines of the report (code page 437, not cut to the line length).
std::vector<std::string> system_report(const dalmo_sdk::Module& m, const dalmo_sdk::FieldLines& f);

}  // namespace ins
