// The rewrite of the system parameter file after an installation: the
// directory and device entries get the installation's directory and the
// distribution's printer; every other line passes through byte for byte.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace install {

// The device description file that the options select: the number after
// their first "p" (no digits: 0), 0..7; nothing for another number or no "p".
std::optional<std::string> printer_device(std::string_view options);

// The rewritten text of a parameter file. Lines are read in pieces of at
// most 254 characters; a recognised line is replaced whole, its line end
// kept ("\n" when it had none), and a piece that continues a longer line is
// never taken for the start of one. A Ctrl-Z ends the text: it and what
// follows it pass through as they are.
std::string rewrite_params(std::string_view text, const std::string& inst_dir,
                           const std::string& inst_drive, std::string_view options);

// Rewrites inst_dir + "DALMO.APU" in place: the new text goes to a file
// beside it that is then renamed over it, so the file is whole at every
// moment. Missing: there is no such file, nothing is written. Failed: it
// could not be read or the new one could not be written (a full disk);
// the file is as it was.
enum class ParamsUpdate { Rewritten, Missing, Failed };
ParamsUpdate update_params(const std::string& inst_dir, const std::string& inst_drive,
                           std::string_view options);

}  // namespace install
