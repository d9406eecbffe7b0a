// The start every module makes, in one call: attach to the region, check
// what the module needs of the field, run its body, and turn a refusal
// into the result -1 and its complaint.
//
//     int main(int argc, char** argv) {
//         return dalmo_sdk::run_module(argc, argv, {dalmo_sdk::Needs::activated_line,
//                                                   "The edit field is not in order!"},
//                                      [](dalmo_sdk::Module& m) { ... });
//     }
//
// The body may return nothing (the module ends with 0) or an int, the exit
// status. Anywhere below it, `throw dalmo_sdk::Refusal{"text"}` abandons
// the command: the text is shown as a complaint ("Press any key!" and one
// key) and the result word becomes -1; an empty text refuses silently.
#pragma once
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "modules/sdk/activated_line.h"
#include "modules/sdk/field_lines.h"
#include "modules/sdk/line_refs.h"
#include "modules/sdk/module.h"

namespace dalmo_sdk {

// A command that cannot run, with the complaint for the user (empty: none).
struct Refusal {
    std::string text;
};

// What a module needs before its body runs.
enum class Needs : std::uint8_t {
    region,          // the region attached, nothing more
    field,           // dimensions that describe a field the arena holds (field_sane)
    activated_line,  // a field whose lines and shadow index lie in the region
                     // (FieldLines::valid), and a window that names an edit line
};

struct Prologue {
    Prologue(Needs n = Needs::region, std::string complaint = {}) : needs(n), refusal(std::move(complaint)) {}
    Needs needs;
    // The complaint when the field is not as needed; empty: the result -1
    // without a word.
    std::string refusal;
};

// Whether the region holds what `needs` asks for.
inline bool prologue_met(const Module& m, Needs needs) {
    switch (needs) {
        case Needs::region: return true;
        case Needs::field: return field_sane(m);
        case Needs::activated_line:
            return FieldLines(m).valid() && module_line::activated_line_number(m) != 0;
    }
    return false;
}

// The refusal as the user meets it: the complaint, then the result -1.
inline void report_refusal(Module& m, const Refusal& r) {
    if (!r.text.empty()) module_line::complain(m, r.text);
    m.set_result(-1);
}

// Attaches, checks, runs the body. Returns the module's exit status: 1 when
// it was not started by DM (attach said why on standard error), else 0 or
// what the body returned.
template <class Body>
int run_module(int argc, char** argv, const Prologue& prologue, Body&& body) {
    Module m;
    if (!m.attach(argc, argv)) return 1;
    try {
        if (!prologue_met(m, prologue.needs)) throw Refusal{prologue.refusal};
        if constexpr (std::is_void_v<std::invoke_result_t<Body&, Module&>>) {
            body(m);
            return 0;
        } else {
            return static_cast<int>(body(m));
        }
    } catch (const Refusal& r) {
        report_refusal(m, r);
        return 0;
    }
}

template <class Body>
int run_module(int argc, char** argv, Body&& body) {
    return run_module(argc, argv, Prologue{}, std::forward<Body>(body));
}

}  // namespace dalmo_sdk
