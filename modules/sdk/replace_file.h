// Writing a text file so that a failure never costs the old one: the text
// goes to a new file in the target's directory, which is flushed to the
// disk and renamed over the target only when every byte is there. A link
// is followed (the link stays, its file is replaced); a device or pipe
// (the null device, a terminal) is written in place.
#pragma once
#include <string>
#include <string_view>

namespace replace_file {

// Empty on success, else why not (the C library's text for the error).
std::string write(const std::string& host_path, std::string_view data);

}  // namespace replace_file
