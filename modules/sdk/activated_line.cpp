// The activated line's words: the count, read by the platform's bounded
// decimal conversion.
#include "modules/sdk/activated_line.h"

#include "platform/bounded_int.h"

namespace module_line {

bool parse_count(const std::string& s, long& value) {
    std::int64_t v = 0;
    if (!platform::read_count(s, 10000000, v)) return false;
    value = static_cast<long>(v);
    return true;
}

}  // namespace module_line
