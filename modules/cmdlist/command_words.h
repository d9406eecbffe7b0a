// The words of the command list: the words of the command table
// (modules/sdk/commands.h) that one writes, the built-in commands always and
// the others when their program stands in the system directory; the
// programs !W that no entry takes; and the demacs the demac search finds.
// Each has a line of help from the help file: a table word the first line
// of its entry's topic.
#pragma once
#include <string>
#include <vector>

#include "modules/sdk/module.h"

namespace cmdlist {

struct Word {
    std::string word;  // as it is written on a line: SAVE, FIND, /TUTORIAL
    std::string help;  // one line, code page 437
};

// The first line of each topic of a help file, by its names.
class HelpLines {
public:
    explicit HelpLines(const std::string& utf8_text);
    // The help of a name: the first line of the topic that has it as its
    // own name, else of one that has it as an alias (but not the topic of
    // the words whose modules are missing: a listed word has its program);
    // the "NAME - " in front of the line is dropped. Empty when none.
    std::string of(const std::string& name) const;
    // The topic of the words whose modules are not available names it.
    bool unavailable(const std::string& name) const;

private:
    struct Topic {
        std::vector<std::string> names;  // upper case, the own name first
        std::string first;
    };
    std::vector<Topic> topics_;
};

// The help file as the help module finds it: the parameter qpath, else
// Q\EDQ in the system directory, with ".HLP" when its last name has no
// extension. Empty when it cannot be read.
std::string read_help_file(const dalmo_sdk::Module& m);

// Every word, the commands sorted by name, then the demacs.
std::vector<Word> command_words(const dalmo_sdk::Module& m, const HelpLines& help);

// The words that begin with `typed`, then those that contain it elsewhere,
// without regard to case; a demac also begins with what its name after the
// '/' begins with. Indexes into `words`, in their order.
std::vector<std::size_t> narrow(const std::vector<Word>& words, const std::string& typed);

}  // namespace cmdlist
