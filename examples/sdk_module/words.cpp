// WORDS: a module of DM written in C++ on the installed SDK.
//     WORDS some words   writes the words after WORDS in the reverse order
//                        on the line below and says how many there were
#include <cstdint>
#include <string>
#include <vector>

#include "dalmo_version.h"
#include "modules/sdk/activated_line.h"
#include "modules/sdk/module.h"

int main(int argc, char** argv) {
    dalmo_sdk::Module m;
    if (!m.attach(argc, argv)) return 1;  // not started by DM: attach said why
    const std::uint16_t n = module_line::activated_line_number(m);
    const std::vector<std::string> words = module_line::activated_words(m);
    if (n == 0 || words.size() < 2) {
        m.notice("WORDS: no words after WORDS");
        m.set_result(2);  // redraw the activated line
        return 0;
    }
    if (n >= m.ed2()) {
        m.notice("WORDS: no line below this one");
        m.set_result(2);
        return 0;
    }
    std::string text;
    for (std::size_t i = words.size() - 1; i >= 1; --i) text += (text.empty() ? "" : " ") + words[i];
    m.write_line(n + 1, 1, text);
    m.notice("WORDS (SDK " DALMO_VERSION "): " + std::to_string(words.size() - 1) + " words turned round");
    m.set_result(1);  // redraw the screen
    return 0;
}
