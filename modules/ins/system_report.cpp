/*
 * Builds the text lines of a status report from three sources: the module's slots and field, the
 * parameter text held in a slot, and environment variables. Small readers turn a missing source
 * into an empty string or no value, so the report still gets its line, such as "(not set)". Paths
 * go through one formatter that maps the DOS path to a host path and checks it on the disk.
 * Nothing in the field is changed here.
 */
#include "modules/ins/system_report.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "modules/sdk/data_path.h"
#include "platform/dosfs.h"

namespace ins {

namespace {

// Reads at most cap - 1 characters, so a slot without a closing NUL cannot run on; a null slot
// gives an empty text.
std::string text_of(const dalmo_sdk::Module& m, int slot, std::size_t cap) {
    const char* t = m.text(slot);
    return t ? std::string(t, strnlen(t, cap - 1)) : std::string();
}

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// A parameter as the editor looks it up: the first "name=" anywhere in
// apu_text, its value up to the line end.
std::optional<std::string> param(const dalmo_sdk::Module& m, const std::string& name) {
    const std::string apu = text_of(m, dalmo::SLOT_APU_TEXT, 1024);
    const std::size_t at = apu.find(name + "=");
    if (at == std::string::npos) return std::nullopt;
    const std::size_t from = at + name.size() + 1;
    // Without a further line end, find gives npos; the count is then larger than what is left, and
    // substr stops at the end of the text.
    return apu.substr(from, apu.find('\n', from) - from);
}

// "name      DOS path = host path", saying when the host has no such file.
std::string path_line(const std::string& name, const std::string& dos) {
    std::string line = name;
    // Pads to 10 columns so the paths line up: "eout" gets six blanks, while the 14 letters of
    // "Parameter file" get one.
    line.resize(std::max<std::size_t>(10, name.size() + 1), ' ');
    if (dos.empty()) return line + "(not set)";
    line += dos;
    const std::optional<std::string> host = platform::DosFs::instance().host_path(dos);
    if (!host) return line + " (no host path: the drive or a directory is missing)";
    struct stat st{};
    line += " = " + *host;
    if (dos.back() == '\\' && host->back() != '/') line += '/';
    if (::stat(host->c_str(), &st) != 0) line += " (missing)";
    return line;
}

}  // namespace

std::vector<std::string> system_report(const dalmo_sdk::Module& m, const dalmo_sdk::FieldLines& f) {
    std::vector<std::string> out;
    const std::string version = env(kVersionEnv);
    out.push_back("Version: DM " + (version.empty() ? std::string("(not known)") : version));

    out.push_back("Field: ed1=" + std::to_string(f.ed1()) + " (" + std::to_string(f.last_col()) +
                  " text columns), ed2=" + std::to_string(f.ed2()) + " lines, ed3=" + std::to_string(m.ed3()) +
                  " shadow slots");
    const std::uint16_t used = f.last_text_line();
    out.push_back(used ? "Used lines: " + std::to_string(used) + " (the last line with text)"
                       : std::string("Used lines: none (the field holds no text)"));
    int free_slots = 0;
    for (std::uint16_t s = 1; s <= f.shadow_max(); ++s)
        free_slots += m.line(static_cast<std::uint16_t>(f.ed2() + s))[0] == 0;
    out.push_back("Free shadow slots: " + std::to_string(free_slots) + " of " + std::to_string(f.shadow_max()));

    const std::string esysd = text_of(m, dalmo::SLOT_ESYSD, 64);
    out.push_back(path_line("edisk", text_of(m, dalmo::SLOT_EDISK, 64)));
    out.push_back(path_line("tempdisk", text_of(m, dalmo::SLOT_TEMPDISK, 64)));
    out.push_back(path_line("eout", text_of(m, dalmo::SLOT_EOUT, 64)));
    out.push_back(path_line("esysd", esysd));
    // The demac search: the data directory, demacpath, the system's TUT.
    out.push_back(path_line("demacpath", param(m, "demacpath").value_or("").substr(0, 63)));
    // An empty esysd stays empty, so the line says "(not set)" instead of showing a bare "TUT\".
    out.push_back(path_line("demacs", esysd.empty() ? std::string() : esysd + "TUT\\"));
    // The help path names a file: the one the help module opens is checked.
    std::string qpath = env(kQpathEnv);
    // The parameter text is asked only when the environment gives nothing, and the default under
    // esysd applies only when it has no "qpath=" either.
    if (qpath.empty()) qpath = param(m, "qpath").value_or(esysd + "Q\\EDQ");
    out.push_back(path_line("qpath", data_path::help_file(qpath)));
    const std::string apu = env(kParamFileEnv);
    out.push_back(apu.empty() ? std::string("Parameter file: none (no parameter file was read)")
                              : path_line("Parameter file", apu));
    return out;
}

}  // namespace ins
