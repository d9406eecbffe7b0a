// Standard input and output of the module programs a test starts. While a
// module runs, its keys come from /dev/null (every wait for a key ends at
// once, as Esc) or from a pseudo-terminal in raw mode with the keys already
// typed, and its output goes to /dev/null (it flushes into the cells only):
// no test may wait on or draw to a real terminal. Both are restored when
// the object goes.
#pragma once
#include <string>

namespace dmtest {

class ModuleIo {
public:
    // Keys from a pseudo-terminal holding `typed`; none typed: /dev/null.
    explicit ModuleIo(const std::string& typed = "");
    // Keys from a descriptor the caller keeps (and closes); -1: /dev/null.
    explicit ModuleIo(int input);
    ~ModuleIo();
    ModuleIo(const ModuleIo&) = delete;
    ModuleIo& operator=(const ModuleIo&) = delete;

private:
    void redirect(int input);

    int saved_in_ = -1, saved_out_ = -1, master_ = -1;
};

}  // namespace dmtest
