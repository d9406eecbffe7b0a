// The tutstack: one text of at most 255 characters in the shared region
// (shm->tutstack) holding entries that each end with '@', numbered from 1.
// Demacs, prefix commands and modules pass values through it.
#pragma once
#include <cstddef>
#include <string>

namespace dm {

inline constexpr std::size_t kTutstackMax = 255;

// The text of entry n (n below 1 stands for 1); empty when there are fewer
// entries. The text ends at the entry's '@' or at the end of the tutstack.
std::string tut_entry(int n);
// The number of entries (texts ended by '@').
int tut_count();
// Appends text and '@'; "\nTutstack overflow!" and a key when the result
// would pass 255 characters (the tutstack stays). 1 done, -1 refused.
int tut_append(const std::string& text);
// Makes text entry n, with empty entries before it where there are too few.
int set_entry(const std::string& text, int n);
// Keeps the first n - 1 entries (control word Z).
void tut_cut(int n);
// Joins ('&'), computes in whole numbers ('+', '-', '*', '%') or hands the
// operands to the module ZUVOZER ("ARIT:%s&%s&%s": a point in an operand,
// '/', or an operator the editor does not know). A remainder by 0 gives
// "ERR", as ZUVOZER's answers to what cannot be computed do.
std::string arith(const std::string& a, const std::string& b, const std::string& op);
// Starts ZUVOZER (system directory, no file-name prefix) with the request
// already in the module info string. A start that failed with a report
// ("Operation not available!", an abnormal end) redraws the screen once
// the report is answered: the demac goes on over a whole screen.
void start_zuvozer();
// 0 a < b, 1 equal, 2 a > b, for decimal texts with sign and fraction.
int compare_numbers(const char* a, const char* b);
// Under tempdisk. 1 done; -1 after "\nCannot %s tutstack %s!" and a key,
// and all playback has ended. A file longer than 255 bytes is cut there.
int save_tutstack(const char* name);
int load_tutstack(const char* name);
void tut_overflow();

}  // namespace dm
