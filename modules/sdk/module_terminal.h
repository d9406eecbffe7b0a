// The terminal part of the module SDK: the screen cells flushed to the
// terminal by the platform's renderer, and keys read through its decoder.
// A module that asks the user more than "Press any key!" links it
// (dmsdk_terminal) besides the core; one that never draws links the core
// alone and no terminal library.
#pragma once
#include <memory>

#include "modules/sdk/module.h"
#include "modules/sdk/pc_key.h"

namespace dalmo_sdk {

class Terminal {
public:
    explicit Terminal(Module& m);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Sends the cells that changed (all of them the first time) and the
    // cursor to the terminal.
    void flush();
    // Flushes, then waits for one PC key; a hang-up or an interrupt reads as
    // Esc.
    PcKey read_key();

private:
    struct Screen;  // the platform's renderer and key decoder
    Module& m_;
    std::unique_ptr<Screen> screen_;
};

}  // namespace dalmo_sdk
