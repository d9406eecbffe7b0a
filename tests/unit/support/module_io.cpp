/*
 * Swaps descriptors 0 and 1 of the test process itself, so that programs it starts inherit them,
 * and puts the saved duplicates back in the destructor.
 */
#include "support/module_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "support/pty_pair.h"

namespace dmtest {

ModuleIo::ModuleIo(const std::string& typed) {
    int slave = -1;
    if (!typed.empty()) {
        if (!open_pty(master_, slave, true)) {
            ADD_FAILURE() << "no pseudo-terminal";
            master_ = -1;
        } else if (write(master_, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
            ADD_FAILURE() << "pty write";
        }
    }
    redirect(slave);
    // Descriptor 0 is a duplicate of the slave by now and keeps it open.
    if (slave >= 0) close(slave);
}

ModuleIo::ModuleIo(int input) { redirect(input); }

void ModuleIo::redirect(int input) {
    // Text still buffered for the old output would otherwise go to /dev/null after the switch.
    std::fflush(stdout);
    saved_in_ = dup(0);
    saved_out_ = dup(1);
    const int null = open("/dev/null", O_RDWR);
    dup2(input >= 0 ? input : null, 0);
    dup2(null, 1);
    close(null);
}

ModuleIo::~ModuleIo() {
    dup2(saved_in_, 0);
    dup2(saved_out_, 1);
    close(saved_in_);
    close(saved_out_);
    if (master_ >= 0) close(master_);
}

}  // namespace dmtest
