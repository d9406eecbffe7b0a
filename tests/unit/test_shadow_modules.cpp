// Shadow slots across module starts: shadow-line editing holds the slot of
// the line below while a module runs, and modules free and take slots of
// their own. After every step no two lines name one slot, no line names a
// free one and no taken slot is lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "editor/activate/module_start.h"
#include "editor/base/edit_field.h"
#include "editor/edit/field_display.h"
#include "editor/base/state.h"
#include "editor/edit/edit_state.h"
#include "editor/edit/shadow_pool.h"
#include "support/headless_editor.h"
#include "support/module_fixture.h"
#include "support/shadow_pool_check.h"

namespace fs = std::filesystem;

namespace {

using dmtest::pad;
using dmtest::shadow;
namespace sc = platform::scan;

void link_probe(const dmtest::HeadlessEditor& ed) {
    fs::create_symlink(DALMO_BINARY_DIR "/test_modules/probe_module", ed.sysdir() + "/!PROBE");
}

int probe(const std::string& request) {
    dm::copy_text(dm::shm->module_info, request.c_str());
    dm::set_module_name("PROBE");
    return dm::start_module("!");
}

// As a user does it: a module activated on line 1 while line 1's shadow is
// being edited in line 2, whose own shadow line is held meanwhile.
TEST(ShadowModules, TheLineBelowKeepsItsSlotThroughAModule) {
    dmtest::HeadlessEditor ed({41, 30, 6, 12, 72});
    link_probe(ed);
    ed.set_line(1, "*PROBE x");
    ed.set_line(2, "*two");
    ed.place(1, 2, 1, 1);
    ed.ext(sc::F2); ed.key('s');  // line 2's shadow shown in line 3
    ed.ext(sc::Down); ed.text("111");
    ed.ext(sc::F2); ed.key('s');
    ed.run_keys();
    ASSERT_EQ(shadow(2), pad(" 111"));
    ed.ext(sc::Up); ed.ext(sc::Up);
    ed.ext(sc::F2); ed.key('s');  // line 1's shadow shown in line 2
    ed.key(27);                   // PROBE on line 1
    // A report that the module left the field out of order would wait for
    // a key nobody queued.
    EXPECT_NO_THROW(ed.run_keys()) << "the module was reported as breaking the field";
    ASSERT_EQ(dm::edit.shadow_edit_line, 2);
    EXPECT_EQ(dmtest::shadow_pool_fault(), "");
    ed.ext(sc::F2); ed.key('s');
    ed.run_keys();
    EXPECT_EQ(dmtest::shadow_pool_fault(), "");
    EXPECT_EQ(shadow(2), pad(" 111"));
    ed.place(1, 5, 1, 1);
    dm::edit.typing_shadow = 3;
    ed.key('y');
    ed.run_keys();
    EXPECT_EQ(dmtest::shadow_pool_fault(), "");
    EXPECT_EQ(shadow(2), pad(" 111")) << "line 5's shadow must not show on line 2";
    EXPECT_EQ(shadow(5), pad(" 3"));
    EXPECT_EQ(ed.diff_with_redraw(), "");
}

// A module that shortens the field below the line showing a shadow line
// ends the editing: that line and the slot held for it are gone.
TEST(ShadowModules, AFieldCutAboveTheShownLineEndsTheEditing) {
    dmtest::HeadlessEditor ed({41, 30, 6, 12, 72});
    link_probe(ed);
    dmtest::shade(30, 1, 3, '2');
    ed.place(19, 11, 1, 1);  // line 29, line 30 below it
    dm::shadow_edit();
    ASSERT_EQ(dm::edit.shadow_edit_line, 30);
    ed.key('k');  // answers the report of the mended field
    probe("SET 1 25 5 25");  // ed2 and last_line
    EXPECT_EQ(dm::shm->ed2, 25);
    EXPECT_EQ(dm::edit.shadow_edit_line, 0);
    EXPECT_EQ(dmtest::shadow_pool_fault(), "");
}

std::uint16_t slot_of(std::uint16_t n) { return dm::shadow_index[n] ? dm::shadow_index[n] - dm::shm->ed2 : 0; }

// Lines 1 to `lines` take slots 1 to `lines`, a typed character each.
void shade_lines(dmtest::HeadlessEditor& ed, std::uint16_t lines) {
    for (std::uint16_t n = 1; n <= lines; ++n) {
        ed.place(1, n, 1, 1);
        dm::edit.typing_shadow = 3;
        ed.key('x');
        ed.run_keys();
        ASSERT_EQ(slot_of(n), n);
    }
    dm::edit.typing_shadow = 0;
}

// However a slot comes free (an edit, a deleted line, a module, the mending
// after a module), the next shadow line takes the lowest free slot, as a
// module that reads the pool expects; a slot a module took is passed by.
TEST(ShadowModules, TheLowestFreeSlotIsTakenNext) {
    struct Case {
        const char* what;
        std::uint16_t taken;  // lines 1.. with slots 1..
        void (*free_some)(dmtest::HeadlessEditor&);
        std::uint16_t want;  // the slot line 20 gets
    } cases[] = {
        {"a blank typed over line 2's only colour", 4,
         [](dmtest::HeadlessEditor& ed) {
             ed.place(1, 2, 1, 1);
             ed.key(' ');
             ed.run_keys();
         }, 2},
        {"line 3 deleted", 4,
         [](dmtest::HeadlessEditor& ed) {
             ed.place(1, 3, 1, 1);
             ed.ext(sc::AltF10);
             ed.run_keys();
         }, 3},
        {"a module frees line 2's slot", 4, [](dmtest::HeadlessEditor&) { probe("FREE 2"); }, 2},
        {"a module gives line 2 line 1's slot", 4,
         [](dmtest::HeadlessEditor& ed) {
             ed.key('k');  // answers the report of the mended index
             probe("SHARE 1 2");
         }, 2},
        {"a module takes the next free slot", 4, [](dmtest::HeadlessEditor&) { probe("TAKE 9 2"); }, 6},
        {"the pool ran full, then line 4 gives its slot back", 6,
         [](dmtest::HeadlessEditor& ed) {
             ed.key('k');  // answers the pool's message
             ASSERT_EQ(dm::attach_shadow_line(7), -1);
             ed.place(1, 4, 1, 1);
             ed.key(' ');
             ed.run_keys();
         }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dmtest::HeadlessEditor ed({41, 30, 6, 12, 72});
        link_probe(ed);
        shade_lines(ed, c.taken);
        c.free_some(ed);
        ASSERT_EQ(dm::attach_shadow_line(20), 1);
        EXPECT_EQ(slot_of(20), c.want);
        EXPECT_EQ(dmtest::shadow_pool_fault(), "");
    }
}

// Random steps: typing with typing shadows, line operations, line copies,
// shadow-line editing on and off, module starts that do nothing, free a
// slot, take one, share one or write a line, and shadow lines attached
// directly, which must take the lowest free slot. The pool is checked after
// every step.
class Steps {
public:
    Steps(dmtest::HeadlessEditor& ed, std::uint32_t seed) : ed_(ed), rng_(seed) {}

    std::string step() {
        const dalmo::Region& r = *dm::shm;
        auto line = [&] { return std::to_string(1 + below(r.ed2)); };
        const int pick = below(100);
        std::string what;
        if (pick < 22) {
            dm::edit.typing_shadow = static_cast<std::int16_t>(below(8));
            const char ch = "ab 1*_!"[below(7)];
            ed_.key(static_cast<std::uint8_t>(ch));
            what = "type " + std::string(1, ch) + " shadow " + std::to_string(dm::edit.typing_shadow);
        } else if (pick < 28) {
            attach_ = static_cast<std::uint16_t>(1 + below(r.ed2));
            what = "attach on line " + std::to_string(attach_);
        } else if (pick < 40) {
            static const std::uint8_t moves[] = {sc::Up, sc::Down, sc::Left, sc::Right, sc::Home, sc::End,
                                                 sc::PgUp, sc::PgDn};
            ed_.ext(moves[below(8)]);
            what = "move";
        } else if (pick < 44) {
            ed_.key(13);
            what = "RETURN";
        } else if (pick < 48) {
            ed_.ext(sc::Del);
            what = "DELETE";
        } else if (pick < 51) {
            ed_.ext(sc::CtrlEnd);
            what = "ERASE";
        } else if (pick < 56) {
            ed_.ext(sc::AltF9);
            what = "INSLINE";
        } else if (pick < 61) {
            ed_.ext(sc::AltF10);
            what = "DELLINE";
        } else if (pick < 64) {
            ed_.ext(sc::F6);
            what = "F6";
        } else if (pick < 68) {
            static const char* const answers[] = {"1", "END", "CUR-1", "cur+1", "3"};
            const char* a = answers[below(5)];
            ed_.ext(sc::AltF3);
            ed_.text(a);
            ed_.key(13);
            what = std::string("COPYLINE ") + a;
        } else if (pick < 80) {
            ed_.ext(sc::F2);
            ed_.key('s');
            what = "SHADOW EDIT";
        } else {
            static const char* const kinds[] = {"", "FREE", "TAKE", "SHARE", "LINE"};
            const std::string kind = kinds[below(5)];
            if (kind == "FREE") module_ = "FREE " + line();
            else if (kind == "TAKE") module_ = "TAKE " + line() + " " + std::string(1, "1234 "[below(5)]);
            else if (kind == "SHARE") module_ = "SHARE " + line() + " " + line();
            else if (kind == "LINE") module_ = "LINE " + line() + " xyz";
            else module_ = "RESULT 1";
            what = "module " + module_;
        }
        for (int i = 0; i < 3; ++i) ed_.ext(sc::ShiftTab);  // spare keys for a "Press any key!"
        return what;
    }

    // The module request of the step, once.
    std::string take_module() {
        std::string m;
        m.swap(module_);
        return m;
    }
    // The line to attach a shadow line to directly, once; 0 for none.
    std::uint16_t take_attach() { return std::exchange(attach_, 0); }

private:
    int below(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }
    dmtest::HeadlessEditor& ed_;
    std::mt19937 rng_;
    std::string module_;
    std::uint16_t attach_ = 0;
};

// The slot attach_shadow_line must take: the lowest free one, 0 for none.
std::uint16_t lowest_free() {
    for (std::uint16_t s = 1; s <= dm::shm->shadow_max; ++s)
        if (dm::line_ptr(static_cast<std::uint16_t>(dm::shm->ed2 + s))[0] == 0) return s;
    return 0;
}

TEST(ShadowModules, RandomStepsKeepThePoolSound) {
    const dmtest::Shape shapes[] = {{41, 30, 6, 12, 72}, {101, 60, 20, 23, 72}, {12, 20, 30, 5, 10}};
    std::uint32_t seed = 7;
    for (const dmtest::Shape& shape : shapes) {
        SCOPED_TRACE("ed1=" + std::to_string(shape.ed1) + " ed2=" + std::to_string(shape.ed2) +
                     " ed3=" + std::to_string(shape.ed3));
        dmtest::HeadlessEditor ed(shape);
        link_probe(ed);
        Steps steps(ed, seed++);
        std::vector<std::string> recent;
        for (int i = 0; i < 600; ++i) {
            recent.push_back(steps.step());
            if (recent.size() > 10) recent.erase(recent.begin());
            const std::string request = steps.take_module();
            const std::uint16_t attach = steps.take_attach();
            std::string fault;
            const int status = ed.exit_status([&] {
                if (attach && !dm::shadow_index[attach]) {
                    const std::uint16_t want = lowest_free();
                    const int r = dm::attach_shadow_line(attach);
                    if (want ? r != 1 || dm::shadow_index[attach] != dm::shm->ed2 + want : r != -1)
                        fault = "attach took slot " + std::to_string(slot_of(attach)) + ", the lowest free is " +
                                std::to_string(want);
                }
                if (!request.empty()) {
                    probe(request);
                    dm::redraw();  // as after an activation
                }
                ed.run_keys();
            });
            if (status >= 0) FAIL() << "waited for a key nobody queued at step " << i;
            if (fault.empty()) fault = dmtest::shadow_pool_fault();
            if (fault.empty()) fault = ed.diff_with_redraw();
            if (!fault.empty()) {
                std::string trail;
                for (const auto& w : recent) trail += " [" + w + "]";
                FAIL() << fault << " at step " << i << ", last steps:" << trail;
            }
        }
    }
}

}  // namespace
