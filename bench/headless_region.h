// The editor on the headless backend, as the benchmarks that time the
// editor's own calls need it: a fresh shared region with a field of the
// given shape, cells in memory, keys from a queue, and a temporary system
// directory (esysd, edisk and tempdisk) to put module programs into.
#pragma once
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench/bench_util.h"
#include "editor/app/startup.h"
#include "editor/base/edit_field.h"
#include "editor/base/region.h"
#include "editor/base/key_input.h"
#include "editor/base/params.h"
#include "editor/base/screen.h"
#include "editor/edit/edit_state.h"
#include "editor/edit/field_display.h"
#include "platform/console.h"
#include "platform/dosfs.h"
#include "platform/keyboard.h"
#include "platform/shared_region.h"

namespace bench {

struct Shape {
    std::uint16_t ed1 = 101, ed2 = 100, ed3 = 20, er3 = 23, ec3 = 72;
};

class HeadlessRegion {
public:
    explicit HeadlessRegion(Shape shape) {
        if (!dir_.ok()) return;
        platform::DosFs::instance().configure(nullptr, dir_.path().string());
        dm::reset_editor();
        auto esysd = platform::DosFs::instance().dos_path(dir_.path().string() + "/");
        if (!esysd || !dm::create_region(mem_, esysd->c_str())) return;
        dalmo::Region& r = *dm::shm;
        dm::copy_text(r.edisk, esysd->c_str());
        dm::copy_text(r.tempdisk, esysd->c_str());
        console_ = platform::make_headless_console(r.screen);
        dm::console = console_.get();
        platform::Keyboard::instance().open_headless();
        r.ed1 = shape.ed1;
        r.ed2 = shape.ed2;
        r.ed3 = shape.ed3;
        r.er3 = shape.er3;
        r.ec3 = shape.ec3;
        r.last_line = r.ed2;
        r.last_col = r.ed1 - 1;
        r.screen.rows = static_cast<std::uint16_t>(r.er3 + 2);
        if (dm::new_field() < 0) return;
        dm::redraw();
        ok_ = true;
    }
    ~HeadlessRegion() {
        dm::console = nullptr;
        console_.reset();
        dm::shm = nullptr;
        dm::field = nullptr;
        dm::shadow_index = nullptr;
        platform::release_shared_memory(mem_);
        if (mem_.fd >= 0) close(mem_.fd);
    }
    HeadlessRegion(const HeadlessRegion&) = delete;
    HeadlessRegion& operator=(const HeadlessRegion&) = delete;

    bool ok() const { return ok_; }
    // The host directory behind esysd.
    const std::filesystem::path& dir() const { return dir_.path(); }
    // Makes a program reachable as esysd + name.
    bool link_program(const std::filesystem::path& program, const std::string& name) const {
        std::error_code ec;
        std::filesystem::create_symlink(std::filesystem::absolute(program), dir_.path() / name, ec);
        return !ec;
    }

private:
    TempDir dir_;
    platform::SharedMemory mem_;
    std::unique_ptr<platform::Console> console_;
    bool ok_ = false;
};

}  // namespace bench
