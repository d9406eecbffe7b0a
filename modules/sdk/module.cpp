/*
 * Connects a module process to the shared region and then edits that memory in place: field lines,
 * the info string, screen cells and the cursor. attach() has to succeed first, because it sets the
 * region pointer, the table pointer and the mapped size that the other methods work through.
 * Writes land directly in the region, so there is no step that hands changes back.
 */
#include "modules/sdk/module.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <climits>

#include "platform/dosfs.h"
#include "platform/shared_region.h"

namespace dalmo_sdk {

Module::Module() = default;

Module::~Module() = default;

bool Module::attach(int argc, char** argv) {
    // A write past the file-size limit fails (and the module reports it)
    // rather than ending the module with SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);
    platform::SharedMemory mem;
    if (argc < 2 || !platform::attach_shared_memory(mem)) {
        std::fprintf(stderr, "%s: this is a module of DM and runs only when DM starts it\n",
                     argc > 0 ? argv[0] : "module");
        return false;
    }
    r_ = static_cast<dalmo::Region*>(mem.base);
    // Text that is not a number parses as 0, which the off <= 0 test refuses.
    long off = std::strtol(argv[1], nullptr, 10);
    // The SDK reaches the fields by the layout: a smaller memory file is not DM's.
    if (mem.size < sizeof(dalmo::Region) ||
        std::memcmp(r_->magic, dalmo::kRegionMagic, sizeof dalmo::kRegionMagic) != 0 ||
        r_->layout_version != dalmo::kLayoutVersion || r_->size > mem.size || off <= 0 ||
        static_cast<std::size_t>(off) + sizeof(std::uint32_t) * dalmo::kTableSlots > mem.size) {
        std::fprintf(stderr, "%s: the shared region is not DM's\n", argv[0]);
        return false;
    }
    table_ = reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(r_) + off);
    size_ = mem.size;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) std::strcpy(cwd, "/");
    platform::DosFs::instance().configure(std::getenv("DALMO_DRIVES"), cwd);
    return true;
}

std::uint8_t* Module::line(std::uint16_t n) const {
    return field() + static_cast<std::uint16_t>((n - 1) * ed1());
}

// A null byte ends the text early; trailing blanks stay in it.
std::string Module::read_line(std::uint16_t n) const {
    const std::uint8_t* p = line(n);
    std::size_t len = strnlen(reinterpret_cast<const char*>(p), ed1());
    return std::string(reinterpret_cast<const char*>(p), len);
}

// The rest of the line stays as it was. With ed1 80 and column 75 at most five bytes are written.
void Module::write_line(std::uint16_t n, std::uint16_t column, const std::string& text) {
    if (n < 1 || n > ed2() + ed3() || column > ed1()) return;
    std::size_t len = std::min<std::size_t>(text.size(), ed1() - column);
    std::memcpy(line(n) + column, text.data(), len);
}

std::uint16_t Module::current_line() const {
    return static_cast<std::uint16_t>(var16(dalmo::SLOT_FIRST_LINE) + var16(dalmo::SLOT_CUR_ROW) - 1);
}

// Cuts at 253 bytes plus the terminator; the "NOTICE:" that notice() puts in front counts towards
// them.
void Module::set_info(const std::string& s) {
    char* info = module_info();
    std::size_t n = std::min<std::size_t>(s.size(), 253);
    std::memcpy(info, s.data(), n);
    info[n] = 0;
}

void Module::write_screen(int row, int col, const std::string& text, std::uint8_t a) {
    dalmo::ScreenCells& v = r_->screen;
    if (row < 1 || row > dalmo::kScreenRowsMax) return;
    for (std::size_t i = 0; i < text.size() && col + static_cast<int>(i) <= dalmo::kWideColsMax; ++i) {
        // With col -1 the first two characters are skipped and the third lands in column 1.
        if (col + static_cast<int>(i) < 1) continue;  // column 0 would be the row before
        std::uint8_t* cell = dalmo::cell_at(v, row, col + static_cast<int>(i));
        cell[0] = static_cast<std::uint8_t>(text[i]);
        cell[1] = a;
    }
}

void Module::set_cursor(int row, int col) {
    r_->screen.cursor_row = static_cast<std::uint16_t>(row);
    r_->screen.cursor_col = static_cast<std::uint16_t>(col);
}

}  // namespace dalmo_sdk
