// Activation: Esc on a line runs the command written on it. The first word
// of the command part is matched against the command table
// (modules/sdk/commands.h): the built-in commands, then the module mapping
// rules; anything else names a module.
#pragma once
#include <cstdint>
#include <string>

namespace dm {

// The activation result: what the screen needs afterwards. A built-in
// command returns it; a module leaves it in its result word.
enum ActivationResult : int {
    kActivationFailed = -1,     // (reported) the whole screen is redrawn
    kActivationNone = 0,        // no command on the line; redrawn as well
    kActivationRedraw = 1,      // the whole screen
    kActivationRedrawLine = 2,  // only the activated line again
    kActivationKeyWait = 3,     // "Press any key!", then the line again
    kActivationVideoReset = 4,  // "MODE CO80" and a redraw
};

struct ActivationState {
    char line[257] = "";              // the activated line; words point into it
    char* words[25] = {};
    std::int16_t word_count = 0;
    char module_name[33] = "";        // the first word as typed, without '-'
    char command_word[32] = "";       // upper-case copy, before any mapping
    char saved_command_word[9] = "";  // help context of the last activation
    char prefix[8] = "!";             // between esysd and the module name
    std::int16_t line_jump = 0;       // LOAD and GOTO set it for the run mode
    std::uint16_t activated_line = 0;
};
extern ActivationState activation;

void clear_saved_command_word();
// Activates the current line; returns the activation result code.
int activate();
// "\nIncomplete %s operation!" with the module name, then a key.
std::string incomplete_operation();  // shows the message and gives its text
// The EXEC key: space break around the activation and the screen restore
// its result asks for.
void exec_key();

}  // namespace dm
