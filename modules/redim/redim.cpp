// REDIM: gives the edit field new dimensions. The activated line reads
// "REDIM lines columns [shadow lines]"; the field is written with the new
// dimensions to the recovery file (tempdisk + DALMO.EDT, or the name DM
// gives, modules/sdk/recovery_file.h), which DM then loads. Nothing that is
// written in the field may be lost: when text or shadow lines would not fit,
// the change is refused and the first byte of the field is set to 0, DM's
// sign that nothing was changed and its cue to put the byte back and give
// the result -1. The result word itself stays 1: DM takes a result below 0
// for a module that did not start, and would then not put the byte back.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "modules/sdk/activated_line.h"
#include "modules/sdk/edit_file_writer.h"
#include "modules/sdk/module.h"
#include "modules/sdk/recovery_file.h"
#include "modules/sdk/run_module.h"
#include "platform/bounded_int.h"
#include "platform/dosfs.h"

namespace {

// An edit file header "DALMO62ED ed1 ed2 V1 Sed3" needs lines of at least
// this length for the usual sizes; shorter lines could not be saved at all.
constexpr long kMinLineLength = 24;
constexpr long kMaxLineLength = 253;
constexpr long kMaxFieldBytes = 65535;

struct Dims {
    long lines = 0, ed1 = 0, shadows = 0;
};

struct Field {
    const dalmo_sdk::Module& m;
    long ed1, ed2, ed3;

    const std::uint8_t* line(long n) const { return m.field() + (n - 1) * ed1; }
    // The shadow slot of edit line j as a field line number, or 0. An index
    // entry that does not name a taken slot counts as none.
    long shadow_of(long j) const {
        const long s = m.shadow_index()[j];
        if (s <= ed2 || s > ed2 + ed3 || line(s)[0] == 0) return 0;
        return s;
    }
};

bool columns_blank(const std::uint8_t* p, long from, long to) {
    for (long k = from; k <= to; ++k)
        if (p[k] != ' ') return false;
    return true;
}

// The fewest lines a field may have, as DM holds them for INIT and LOAD: a
// window of the parameter er3 must fit in it, and with er3=0 (as many lines
// as the terminal holds) the window follows the field and one line is
// enough. The window in force (slot ER3) is no measure: a terminal smaller
// than er3 shows fewer lines, and er3=0 shows what the terminal holds. The
// parameter is read from the parameter text as DM reads it: the first
// "er3=", its value as a number, 23 when there is none.
long least_field_lines(const dalmo_sdk::Module& m) {
    const char* apu = m.text(dalmo::SLOT_APU_TEXT);
    if (!apu) return 1;
    const std::string_view text(apu, strnlen(apu, sizeof(dalmo::Region::apu_text)));
    const std::size_t at = text.find("er3=");
    long er3 = 23;
    if (at != std::string_view::npos) {
        const std::string_view value = text.substr(at + 4, text.find('\n', at) - at - 4);
        er3 = static_cast<long>(platform::bounded_int(value, -99999, 99999));
    }
    return er3 > 0 ? er3 : 1;
}

std::string check_arguments(const std::vector<std::string>& words, const dalmo_sdk::Module& m,
                            Dims& d) {
    long columns = 0;
    if (words.size() < 3 || !module_line::parse_count(words[1], d.lines) ||
        !module_line::parse_count(words[2], columns))
        return "Use: REDIM lines columns [shadow lines]";
    d.shadows = m.ed3();
    if (words.size() > 3 && !module_line::parse_count(words[3], d.shadows))
        return "Use: REDIM lines columns [shadow lines]";
    d.ed1 = columns + 1;
    if (d.ed1 < kMinLineLength || d.ed1 > kMaxLineLength)
        return "Columns must be " + std::to_string(kMinLineLength - 1) + " to " +
               std::to_string(kMaxLineLength - 1) + "!";
    const long least = least_field_lines(m);
    if (d.lines < least)
        return least > 1 ? "At least " + std::to_string(least) + " lines (er3 of the parameter file)!"
                         : std::string("At least 1 line!");
    if ((d.lines + d.shadows) * d.ed1 > kMaxFieldBytes)
        return "Too large: (lines + shadow lines) x (columns + 1) > 65535!";
    return {};
}

// Everything written must survive: text right of the new last column, lines
// below the new last line and shadow lines beyond the new pool.
std::string check_fit(const Field& f, const Dims& d) {
    const long kept = std::min(f.ed2, d.lines);
    long shadowed = 0;
    for (long j = 1; j <= kept; ++j) {
        if (d.ed1 < f.ed1 && !columns_blank(f.line(j), d.ed1, f.ed1 - 1))
            return "Line " + std::to_string(j) + " has text beyond column " + std::to_string(d.ed1 - 1) + "!";
        if (f.shadow_of(j)) ++shadowed;
    }
    for (long j = d.lines + 1; j <= f.ed2; ++j) {
        const std::uint8_t* p = f.line(j);
        if (p[0] != '*' || !columns_blank(p, 1, f.ed1 - 1) || f.shadow_of(j))
            return "Line " + std::to_string(j) + " is not empty: it would be lost!";
    }
    const long slots = std::min(d.shadows, d.lines);
    if (shadowed > slots)
        return std::to_string(shadowed) + " lines have shadow lines, room for " + std::to_string(slots) + "!";
    return {};
}

// Copies ed1 bytes of a line into a line of another length, cut or padded
// with blanks.
void copy_line(std::uint8_t* to, long to_len, const std::uint8_t* from, long from_len) {
    const long n = std::min(to_len, from_len);
    std::memcpy(to, from, static_cast<std::size_t>(n));
    if (to_len > n) std::memset(to + n, ' ', static_cast<std::size_t>(to_len - n));
}

// The field with the new dimensions: lines kept, cut or padded; new lines
// '*' and blanks; shadow lines carried into consecutive slots.
void build(const Field& f, const Dims& d, std::vector<std::uint8_t>& field,
           std::vector<std::uint16_t>& index) {
    field.assign(static_cast<std::size_t>((d.lines + d.shadows) * d.ed1), 0);
    index.assign(static_cast<std::size_t>(d.lines + 1), 0);
    long next_slot = d.lines + 1;
    for (long j = 1; j <= d.lines; ++j) {
        std::uint8_t* to = field.data() + (j - 1) * d.ed1;
        if (j > f.ed2) {
            to[0] = '*';
            std::memset(to + 1, ' ', static_cast<std::size_t>(d.ed1 - 1));
            continue;
        }
        copy_line(to, d.ed1, f.line(j), f.ed1);
        const long s = f.shadow_of(j);
        if (s && next_slot <= d.lines + d.shadows) {
            copy_line(field.data() + (next_slot - 1) * d.ed1, d.ed1, f.line(s), f.ed1);
            index[static_cast<std::size_t>(j)] = static_cast<std::uint16_t>(next_slot++);
        }
    }
}

std::string write_field(const dalmo_sdk::Module& m, const Field& f, const Dims& d) {
    const std::string dos = dalmo_sdk::recovery_dos_path(m.text(dalmo::SLOT_TEMPDISK));
    const auto host = platform::DosFs::instance().host_path(dos);
    if (!host) return "Cannot write " + dos + ": no such directory!";
    const std::string kept = dalmo_sdk::keep_earlier_field(*host);
    if (!kept.empty()) return "Cannot keep the field that " + dos + " holds from the run before! (" + kept + ")";
    std::vector<std::uint8_t> field;
    std::vector<std::uint16_t> index;
    build(f, d, field, index);
    const dalmo_sdk::FieldImage img{field.data(), index.data(), static_cast<std::uint16_t>(d.ed1),
                                    static_cast<std::uint16_t>(d.lines),
                                    static_cast<std::uint16_t>(d.shadows)};
    const std::string error = dalmo_sdk::write_edit_file(*host, img);
    return error.empty() ? error : "Edit field cannot be loaded/saved! (" + error + ")";
}

std::string redim(const dalmo_sdk::Module& m) {
    const Field f{m, m.ed1(), m.ed2(), m.ed3()};
    if (!m.field() || !m.shadow_index() || f.ed1 < 2 || f.ed1 > kMaxLineLength || f.ed2 < 1 || (f.ed2 + f.ed3) * f.ed1 > kMaxFieldBytes)
        return "The edit field has impossible dimensions!";
    Dims d;
    std::string error = check_arguments(module_line::activated_words(m), m, d);
    if (error.empty()) error = check_fit(f, d);
    if (error.empty()) error = write_field(m, f, d);
    return error;
}

}  // namespace

static int module_main(dalmo_sdk::Module& m) {
    const std::string error = redim(m);
    if (!error.empty()) {
        module_line::complain(m, error);
        if (std::uint8_t* field = m.field()) field[0] = 0;
    }
    return 0;
}

int main(int argc, char** argv) {
    return dalmo_sdk::run_module(argc, argv, module_main);
}
