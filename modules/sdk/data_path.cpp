// Typed file names as paths: the part that asks the drive table.
#include "modules/sdk/data_path.h"

#include "platform/dosfs.h"

namespace data_path {

// A host word (a name that begins with "/", "./", "../" or "~/") that no
// drive reaches: the message that says so. Empty for every other name.
std::string unreachable(std::string_view name) {
    if (!platform::is_host_word(name)) return {};
    const platform::HostWord w = platform::DosFs::instance().host_word(name);
    return w.kind == platform::HostWord::Dos ? std::string() : platform::host_word_refusal(w);
}

// A host word is the DOS path of its host file (the name itself when no
// drive reaches it: see unreachable).
std::string compose(const dalmo_sdk::Module& m, std::string_view name) {
    if (platform::is_host_word(name)) {
        const platform::HostWord w = platform::DosFs::instance().host_word(name);
        return w.kind == platform::HostWord::Dos ? w.dos : std::string(name);
    }
    if (name.find(':') != std::string_view::npos) return std::string(name);
    if (!name.empty() && name[0] == '.') {
        std::string sys = region_text(m, dalmo::SLOT_ESYSD);
        if (!sys.empty() && sys.back() == '\\') sys.pop_back();
        return sys + std::string(name.substr(1));
    }
    return region_text(m, dalmo::SLOT_EDISK) + std::string(name);
}

}  // namespace data_path
