#include "modules/sdk/demac_text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>

#include "modules/sdk/demac_format.h"
#include "platform/codepage.h"

namespace demac_text {
namespace {

using namespace demac_format;

struct Label {
    int code;
    const char* name;
};
// The first name of a code is the one written; the others are read too.
constexpr Label kLabels[] = {
    {1, "F2"},        {2, "PgUp"},     {5, "Ctrl-End"},   {6, "PgDn"},        {8, "BackSp"},
    {9, "Tab"},       {11, "Home"},    {12, "Alt-F7"},    {13, "Enter"},      {14, "Alt-F9"},
    {18, "Ins"},      {23, "Alt-F10"}, {26, "Alt-F6"},    {28, "Right"},      {29, "Left"},
    {30, "Up"},       {31, "Down"},    {127, "Del"},      {128, "Esc"},       {144, "F1"},
    {176, "F6"},      {177, "Alt-F3"}, {178, "F8"},       {179, "Alt-F5"},    {180, "F3"},
    {181, "F5"},      {182, "F7"},     {183, "F4"},       {185, "Alt-F4"},    {186, "End"},
    {187, "Alt-F2"},  {220, "Shift-Tab"},
    {kUserKey, "User"}, {kQuiet, "Quiet"}, {kSkip, "Skip"},
    {8, "Backspace"}, {13, "Return"},  {18, "Insert"},    {127, "Delete"},    {2, "PageUp"},
    {6, "PageDown"},  {128, "Escape"},
};

const char* label_of(unsigned char c) {
    // The first match wins, and so the order of the table picks the name that is written: 8 gives
    // "BackSp", while "Backspace" is only read.
    for (const Label& l : kLabels)
        if (l.code == c) return l.name;
    return nullptr;
}

// Labels, control word and parameter names: any case.
bool same_name(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads b as far as a is long. The casts keep
    // bytes above 127 from reaching tolower as negative values.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

int code_of(std::string_view name) {
    for (const Label& l : kLabels)
        if (same_name(name, l.name)) return l.code;
    // An unknown name is -1 and not 0, because 0 is the code of "User".
    return -1;
}

// The control words: the letter, its name in the text and its parameters.
// Layouts other than a fixed list of words:
//   I   a type byte (no '@') before its words
//   J   the value, case words up to an empty word, one target per case and
//       one more
//   V   time and keys, then one target per character of the keys
//   g   three words, two more when the third is a constant that begins
//       with '!' (the word C!...; the player looks at the parameter's value)
enum class Layout { Words, If, Case, Keys, Goto };
struct ControlWord {
    int letter;
    const char* name;
    Layout layout;
    std::vector<const char*> params;
};
const std::vector<ControlWord>& control_words() {
    static const std::vector<ControlWord> words = {
        {kJump, "Jump", Layout::Words, {"target"}},
        {kLabel, "Label", Layout::Words, {"name"}},
        {kRemark, "Remark", Layout::Words, {"text"}},
        {kErrorDemac, "ErrorDemac", Layout::Words, {"name"}},
        {kIf, "If", Layout::If, {"type", "a", "b", "less", "equal", "greater"}},
        {kCase, "Case", Layout::Case, {"value"}},
        {kKeys, "Keys", Layout::Keys, {"time", "keys"}},
        {kSkipIf, "Skip", Layout::Words, {"chars", "value"}},
        {kWait, "Wait", Layout::Words, {"count"}},
        {kDisplay, "Display", Layout::Words, {"mode"}},
        {kSpeed, "Speed", Layout::Words, {"delay"}},
        {kDelay, "Delay", Layout::Words, {"value"}},
        {kFaster, "Faster", Layout::Words, {"by"}},
        {kNoPause, "NoPause", Layout::Words, {"flag"}},
        {kKeyboardOff, "KeyboardOff", Layout::Words, {"flag"}},
        {kPrompt, "Prompt", Layout::Words, {"row", "column", "text"}},
        {kNotice, "Notice", Layout::Words, {"text"}},
        {kNoticeOf, "NoticeOf", Layout::Words, {"value"}},
        {kGoto, "Goto", Layout::Goto, {"p1", "p2", "p3"}},
        {kFindChar, "FindChar", Layout::Words, {"value"}},
        {kFindText, "FindText", Layout::Words, {"value"}},
        {kKeyWaiting, "KeyWaiting", Layout::Words, {}},
        {kReadKey, "ReadKey", Layout::Words, {}},
        {kEvaluate, "Evaluate", Layout::Words, {}},
        {kCut, "Cut", Layout::Words, {"n"}},
        {kSet, "Set", Layout::Words, {"n", "value"}},
        {kArith, "Arith", Layout::Words, {"n", "a", "op", "b"}},
        {kSaveStack, "SaveStack", Layout::Words, {"name"}},
        {kLoadStack, "LoadStack", Layout::Words, {"name"}},
        {kUndo, "Undo", Layout::Words, {}},
        {kRedo, "Redo", Layout::Words, {}},
        {kRepeat, "Repeat", Layout::Words, {}},
        {kEnd, "End", Layout::Words, {}},
    };
    return words;
}

const ControlWord* control_by_letter(unsigned char c) {
    // Case counts for the letter, unlike for the name: 'C' is Skip and 'c' is FindChar.
    for (const ControlWord& w : control_words())
        if (w.letter == c) return &w;
    return nullptr;
}
const ControlWord* control_by_name(std::string_view name) {
    for (const ControlWord& w : control_words())
        if (same_name(name, w.name)) return &w;
    return nullptr;
}

using Params = std::vector<std::pair<std::string, std::string>>;

// GOTO's third parameter: its value beginning with '!' brings two more. Only
// a constant (C!...) is known before the demac runs; an entry number is
// taken as the three-word form.
bool goto_takes_five(const std::string& p3) { return p3.size() >= 2 && p3[0] == 'C' && p3[1] == '!'; }

// --- bytes to text ---------------------------------------------------

// A byte in a key position (keys) or inside a value.
void put_char(std::string& out, unsigned char c, bool keys) {
    // Doubled in keys and values alike, since a single '{' opens an escape when the text is read.
    if (c == '{') {
        out += "{{";
    } else if (c == '"' && !keys) {
        // Inside a value a single quote would end it; in a key position it stands for itself.
        out += "\"\"";
    } else if (c >= 32 && c < 127) {
        out += static_cast<char>(c);
    } else if (const char* l = label_of(c); keys && l) {
        // Labels are written for keys only: byte 13 is {Enter} as a key but {#13} in a value, and
        // 128 is {Esc} as a key but a code page character in a value.
        out += std::string("{") + l + "}";
    } else if (c >= 128 && c < 255 && platform::unicode_to_cp437(platform::cp437_to_unicode(c)) == c) {
        // Written as a character only if the code page gives the same byte back, or reading the
        // text would change the demac. 255 is excluded and becomes {#255}.
        platform::append_utf8(out, platform::cp437_to_unicode(c));
    } else {
        out += "{#" + std::to_string(c) + "}";
    }
}

// Reads a word at i (bytes up to '@'); false when the file ends first.
bool take_word(std::string_view b, std::size_t& i, std::string& word) {
    // When no '@' follows, i and word stay as they were. Otherwise i ends up behind the '@': in
    // "AB@C" from 0 the word is "AB" and i becomes 3. An empty word is a valid result.
    const std::size_t at = b.find(static_cast<char>(kWordEnd), i);
    if (at == std::string_view::npos) return false;
    word.assign(b.substr(i, at - i));
    i = at + 1;
    return true;
}

// The control word after F2 T at i, with its parameters; nothing when the
// letter is not one or the file ends inside it.
std::optional<std::pair<const ControlWord*, Params>> take_control(std::string_view b, std::size_t& i) {
    if (i >= b.size()) return std::nullopt;
    const ControlWord* w = control_by_letter(static_cast<unsigned char>(b[i]));
    if (!w) return std::nullopt;
    // The parse moves j, and i follows only at the end. After a failure the caller still stands
    // where it was and can write the bytes as plain keys.
    std::size_t j = i + 1;
    Params p;
    std::string word;
    const auto words = [&](const char* name, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) {
            if (!take_word(b, j, word)) return false;
            p.emplace_back(name, word);
        }
        return true;
    };
    std::size_t first = 0;
    if (w->layout == Layout::If) {
        if (j >= b.size()) return std::nullopt;
        // The type is a single byte without '@', so it is taken by hand and the loop over the
        // fixed parameters starts at the second one.
        p.emplace_back("type", std::string(1, b[j++]));
        first = 1;
    }
    for (std::size_t k = first; k < w->params.size(); ++k)
        if (!words(w->params[k], 1)) return std::nullopt;
    if (w->layout == Layout::Case) {
        std::size_t cases = 0;
        // For "5@1@2@@a@b@c@" the value 5 is already taken; the loop takes the cases 1 and 2 and
        // stops at the empty word, then cases + 1 = 3 targets follow: a, b and c.
        for (;;) {
            if (!take_word(b, j, word)) return std::nullopt;
            if (word.empty()) break;
            p.emplace_back("case", word);
            ++cases;
        }
        if (!words("target", cases + 1)) return std::nullopt;
    } else if (w->layout == Layout::Keys) {
        // p[1] is the keys word. Each byte of it has a target, so "10@YN@a@b@" has two and an
        // empty keys word has none.
        if (!words("target", p[1].second.size())) return std::nullopt;
    } else if (w->layout == Layout::Goto) {
        if (goto_takes_five(p[2].second) && !words("p4", 1)) return std::nullopt;
        if (goto_takes_five(p[2].second) && !words("p5", 1)) return std::nullopt;
    }
    i = j;
    return std::make_pair(w, p);
}

// --- text to bytes ---------------------------------------------------

class Reader {
public:
    Reader(std::string_view t, Error& e) : t_(t), e_(e) {}

    bool run(std::string& out) {
        // Each round consumes at least one byte or fails, which ends the loop. After a failure out
        // still holds the bytes made before the error.
        while (i_ < t_.size()) {
            const char c = t_[i_];
            if (c == '\n') {
                ++i_;
            } else if (c == '\r' && i_ + 1 < t_.size() && t_[i_ + 1] == '\n') {
                // Only the CR of a CR LF pair is layout. A lone CR goes on to plain(), which
                // refuses it as a control character.
                ++i_;
            } else if (c == '{') {
                if (!brace(out)) return false;
            } else if (!plain(out, true)) {
                return false;
            }
        }
        return true;
    }

private:
    std::string_view t_;
    Error& e_;
    // Byte offset of the next unread character, shared by all the reading methods: each one
    // expects it on its own first character and leaves it behind its last when it succeeds.
    std::size_t i_ = 0;

    // The line and the column (in characters) of byte `at` of the text.
    bool fail(std::size_t at, std::string m) {
        // The position is worked out only here, from the start of the text, so the readers need to
        // carry nothing but a byte offset. Always returns false, which lets callers write "return
        // fail(...)".
        const std::string_view before = t_.substr(0, std::min(at, t_.size()));
        e_.line = 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
        const std::size_t nl = before.rfind('\n');
        const std::string_view in_line = before.substr(nl == std::string_view::npos ? 0 : nl + 1);
        // UTF-8 continuation bytes (binary 10xxxxxx) are left out, so a letter of two bytes counts
        // as one column.
        e_.column = 1 + static_cast<int>(std::count_if(in_line.begin(), in_line.end(), [](char c) {
                            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
                        }));
        e_.message = std::move(m);
        return false;
    }

    // One character that stands for itself (i_ is on it).
    bool plain(std::string& out, bool keys) {
        // The callers deal with '{', and inside a value with '"', before they come here; both
        // would otherwise be taken as ordinary characters. keys changes only the hint in the
        // message.
        const unsigned char c = static_cast<unsigned char>(t_[i_]);
        if (c < 32 || c == 127) {
            return fail(i_, "a control character (" + std::to_string(c) + ") in the text: write {#" +
                                std::to_string(c) + "}" + (keys && label_of(c) ? " or its label" : ""));
        }
        if (c < 128) {
            out += static_cast<char>(c);
            ++i_;
            return true;
        }
        // One UTF-8 character.
        std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        // n is 0 for a continuation byte in the lead position. The length test has to come before
        // the loop below, which reads n bytes without looking for the end.
        if (n == 0 || i_ + n > t_.size()) return fail(i_, "the text is not UTF-8");
        // The mask drops the length bits of the lead byte. For C3 A9 it leaves 3, and the loop
        // makes (3 << 6) | 0x29 = 0xE9, which is 'é' and byte 130 in code page 437.
        char32_t u = c & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
        for (std::size_t k = 1; k < n; ++k) {
            const unsigned char d = static_cast<unsigned char>(t_[i_ + k]);
            if ((d & 0xC0) != 0x80) return fail(i_, "the text is not UTF-8");
            u = (u << 6) | (d & 0x3F);
        }
        const int b = platform::unicode_to_cp437(u);
        if (b < 0) return fail(i_, "a character that code page 437 does not have");
        out += static_cast<char>(b);
        i_ += n;
        return true;
    }

    // {{, {#n}, {Label}, {-- remark} or, inside a value, the same but for
    // control words; i_ is on the '{'.
    bool escape(std::string& out, bool keys) {
        const std::size_t at = i_;
        // Has to be tested before the search for '}', or "{{" would be taken as the start of a
        // label.
        if (i_ + 1 < t_.size() && t_[i_ + 1] == '{') {
            out += '{';
            i_ += 2;
            return true;
        }
        // The search stops at a line break as well, so a forgotten '}' is reported on its own line
        // instead of swallowing the text up to the next brace.
        const std::size_t close = t_.find_first_of("}\n", i_ + 1);
        if (close == std::string_view::npos || t_[close] == '\n')
            return fail(at, "'{' without '}' on its line");
        const std::string_view in = t_.substr(i_ + 1, close - i_ - 1);
        i_ = close + 1;
        // A remark gives no bytes. Inside a value it is not accepted: "--" falls through to the
        // label lookup and fails there.
        if (keys && in.substr(0, 2) == "--") return true;
        if (!in.empty() && in[0] == '#') {
            const std::string_view digits = in.substr(1);
            if (digits.empty() || digits.size() > 3 ||
                !std::all_of(digits.begin(), digits.end(), [](char d) { return d >= '0' && d <= '9'; }))
                return fail(at, "{" + std::string(in) + "}: a byte is {#n} with n from 0 to 255");
            // At most three digits get here, so stoi cannot overflow; leading zeros are accepted,
            // {#065} being 65.
            const int v = std::stoi(std::string(digits));
            if (v > 255) return fail(at, "{" + std::string(in) + "}: a byte is {#n} with n from 0 to 255");
            out += static_cast<char>(v);
            return true;
        }
        // Labels are read in values too, although put_char writes numbers there: {Enter} in a
        // value gives byte 13, just as {#13} does.
        const int code = code_of(in);
        if (code < 0) return fail(at, "unknown key label {" + std::string(in) + "}");
        out += static_cast<char>(code);
        return true;
    }

    bool brace(std::string& out) {
        // The blank or '}' behind the T separates control words from labels: {Tab} begins with
        // "{T" too and has to reach escape().
        if (t_.substr(i_, 3) == "{T " || t_.substr(i_, 3) == "{T}") return control(out);
        return escape(out, true);
    }

    void skip_blanks() {
        while (i_ < t_.size() && t_[i_] == ' ') ++i_;
    }
    // Blanks and line breaks between the parts of a control word; true when
    // a line break was crossed.
    bool skip_space() {
        // The caller uses the result to tell a '}' forgotten on an earlier line from a badly
        // written parameter on the same line.
        bool crossed = false;
        while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\n' || t_[i_] == '\r')) crossed |= t_[i_++] == '\n';
        return crossed;
    }
    // May return an empty string without moving i_; the callers treat that as an error.
    std::string name() {
        const std::size_t s = i_;
        while (i_ < t_.size() && (std::isalnum(static_cast<unsigned char>(t_[i_])) || t_[i_] == '-')) ++i_;
        return std::string(t_.substr(s, i_ - s));
    }
    // "value", i_ on the opening quote.
    bool value(std::string& v) {
        // Appends to v instead of replacing it; this is how control() joins a further "..." piece
        // to the value before it.
        const std::size_t at = i_;
        ++i_;
        for (;;) {
            if (i_ >= t_.size() || t_[i_] == '\n' || t_[i_] == '\r')
                return fail(at, "a value without its closing '\"'");
            if (t_[i_] == '"') {
                // The quotes must touch to stand for one '"': "ab""cd" is a single value holding a
                // quote, while "ab" "cd" with a blank between is two pieces joined to abcd.
                if (i_ + 1 < t_.size() && t_[i_ + 1] == '"') {
                    v += '"';
                    i_ += 2;
                    continue;
                }
                ++i_;
                return true;
            }
            if (t_[i_] == '{') {
                if (!escape(v, false)) return false;
            } else if (!plain(v, false)) {
                return false;
            }
        }
    }

    // {T Name p="v" ...}; the parts may stand on several lines, and a value
    // may go on in further "..." pieces, which are joined.
    bool control(std::string& out) {
        const std::size_t at = i_;
        i_ += 2;
        skip_blanks();
        const std::string n = name();
        const ControlWord* w = control_by_name(n);
        if (!w) return fail(at, "unknown control word {T " + n + "}");
        const std::string unclosed = "{T " + std::string(w->name) + "} without '}'";
        Params p;
        for (;;) {
            // With a line break crossed, or one anywhere behind the '{', running out of text is
            // reported as an unclosed control word; on a single line the general brace message is
            // given.
            const bool crossed = skip_space();
            if (i_ >= t_.size()) return fail(at, crossed || t_.find('\n', at) != std::string_view::npos
                                                     ? unclosed : "'{' without '}' on its line");
            if (t_[i_] == '}') {
                ++i_;
                break;
            }
            // A quote where a parameter name should stand goes on with the last value. Without a
            // parameter before it there is nothing to extend, and it falls through to the error
            // below.
            if (t_[i_] == '"' && !p.empty()) {
                if (!value(p.back().second)) return false;
                continue;
            }
            const std::size_t key_at = i_;
            const std::string key = name();
            if (key.empty() || i_ + 1 >= t_.size() || t_[i_] != '=' || t_[i_ + 1] != '"') {
                // A line that does not go on with a parameter: the '}' was
                // forgotten on the line before.
                if (crossed) return fail(at, unclosed);
                return fail(key_at, "{T " + std::string(w->name) + "}: parameters are written name=\"value\"");
            }
            ++i_;
            std::string v;
            if (!value(v)) return false;
            p.emplace_back(key, v);
        }
        return emit(out, *w, p, at);
    }

    // The bytes of a control word, after checking its parameters against
    // the letter's layout.
    bool emit(std::string& out, const ControlWord& w, const Params& p, std::size_t at) {
        std::vector<std::string> want;
        std::size_t k = 0;
        for (const char* name : w.params) want.emplace_back(name);
        const auto expect = [&](std::size_t upto) {
            for (; k < want.size() && k < upto; ++k)
                if (k >= p.size() || !same_name(p[k].first, want[k])) return false;
            return true;
        };
        const std::string head = "{T " + std::string(w.name) + "}: ";
        if (!expect(want.size())) return fail(at, head + "wants " + list(want));
        if (w.layout == Layout::Case) {
            std::size_t cases = 0;
            while (k < p.size() && same_name(p[k].first, "case")) {
                if (p[k].second.empty()) return fail(at, head + "a case cannot be empty (the empty word ends the cases)");
                want.emplace_back("case");
                ++k, ++cases;
            }
            for (std::size_t t = 0; t <= cases; ++t) want.emplace_back("target");
        } else if (w.layout == Layout::Keys) {
            for (std::size_t t = 0; t < p[1].second.size(); ++t) want.emplace_back("target");
        } else if (w.layout == Layout::Goto && goto_takes_five(p[2].second)) {
            want.emplace_back("p4");
            want.emplace_back("p5");
        }
        if (!expect(want.size()) || p.size() != want.size()) return fail(at, head + "wants " + list(want));
        if (w.layout == Layout::If && p[0].second.size() != 1)
            return fail(at, head + "the type is one character (N or A)");
        for (std::size_t q = w.layout == Layout::If ? 1 : 0; q < p.size(); ++q)
            if (p[q].second.find('@') != std::string::npos)
                return fail(at, head + "a value cannot hold '@', which ends a word");
        out += static_cast<char>(kPrefix);
        out += static_cast<char>(kControl);
        out += static_cast<char>(w.letter);
        for (std::size_t q = 0; q < p.size(); ++q) {
            out += p[q].second;
            if (w.layout == Layout::If && q == 0) continue;
            out += static_cast<char>(kWordEnd);
            // The empty word that ends the cases comes before the targets.
            if (w.layout == Layout::Case && want[q] != "target" && want[q + 1] == "target")
                out += static_cast<char>(kWordEnd);
        }
        return true;
    }

    static std::string list(const std::vector<std::string>& names) {
        std::string s;
        for (const std::string& n : names) s += (s.empty() ? "" : " ") + n + "=\"...\"";
        return s.empty() ? "no parameters" : s;
    }
};

}  // namespace

std::string to_text(std::string_view b) {
    std::string out, line;
    const auto flush = [&] {
        if (line.empty()) return;
        if (line.back() == ' ') line.replace(line.size() - 1, 1, "{#32}");
        out += line + "\n";
        line.clear();
    };
    for (std::size_t i = 0; i < b.size();) {
        const unsigned char c = static_cast<unsigned char>(b[i]);
        if (c == kPrefix && i + 1 < b.size() && static_cast<unsigned char>(b[i + 1]) == kControl) {
            std::size_t j = i + 2;
            if (auto cw = take_control(b, j)) {
                flush();
                line = "{T " + std::string(cw->first->name);
                for (const auto& [name, v] : cw->second) {
                    line += " " + name + "=\"";
                    for (unsigned char x : v) put_char(line, x, false);
                    line += "\"";
                }
                line += "}";
                flush();
                i = j;
                continue;
            }
        }
        put_char(line, c, true);
        ++i;
        if (c == 13 || line.size() >= 72) flush();
    }
    flush();
    return out;
}

namespace {

std::size_t chars_of(std::string_view utf8) {
    // Counts the bytes that begin a UTF-8 character, so the width is in characters, not bytes.
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Lines of at most w characters, filled part by part.
class Lines {
public:
    Lines(std::size_t w, std::vector<std::string>& out) : w_(w), out_(out) {}

    // A blank at the end of a line would be lost where trailing blanks are
    // not kept: it is written {#32} there, and room is kept for that.
    void key(const std::string& part) {
        const std::size_t n = chars_of(part);
        // {#32} has 5 characters where the blank has 1, hence the 4 extra. With a width of 20 a
        // blank still goes in at length 15, but at 16 it starts a new line.
        if (len_ + n + (part == " " ? 4 : 0) > w_) flush();
        add(part, n);
    }
    bool fits(std::size_t n) const { return len_ + n <= w_; }
    bool empty() const { return len_ == 0; }
    void add(const std::string& part) { add(part, chars_of(part)); }
    void flush() {
        // Flushing twice, or before anything was added, gives no empty line, so callers may flush
        // freely at each boundary.
        if (line_.empty()) return;
        if (line_.back() == ' ') line_.replace(line_.size() - 1, 1, "{#32}");
        out_.push_back(line_);
        line_.clear();
        len_ = 0;
    }

private:
    void add(const std::string& part, std::size_t n) {
        line_ += part;
        len_ += n;
    }
    std::size_t w_, len_ = 0;
    std::string line_;
    std::vector<std::string>& out_;
};

// One parameter: name="value" and, for the last, the '}' after it. On the
// line when it fits there, else from a new line, its value broken into
// "..." pieces where it is longer than a line.
void lay_parameter(Lines& l, const std::string& name, const std::string& value, bool last) {
    // Each byte is kept as one finished part, so that a break between pieces cannot fall inside an
    // escape, a doubled quote or a UTF-8 character.
    std::vector<std::string> parts;
    for (unsigned char x : value) {
        std::string p;
        put_char(p, x, false);
        parts.push_back(p);
    }
    const std::string close = last ? "\"}" : "\"";
    // The 2 stands for '=' and the opening quote. The + 1 in the test below is the blank before
    // the name, which is needed only when the parameter stays on the current line.
    std::size_t whole = name.size() + 2 + close.size();
    for (const std::string& p : parts) whole += chars_of(p);
    if (l.fits(whole + 1)) {
        l.add(" " + name + "=\"");
    } else {
        l.flush();
        l.add(name + "=\"");
    }
    // A part goes in only if the quote that must follow it still fits. Otherwise the piece is
    // closed, and the value goes on with a new quote on the next line, where the reader joins it
    // again.
    for (std::size_t k = 0; k < parts.size(); ++k) {
        // The last part needs room for the close, the others for a '"'.
        const std::size_t after = k + 1 == parts.size() ? close.size() : 1;
        if (!l.fits(chars_of(parts[k]) + after)) {
            l.add("\"");
            l.flush();
            l.add("\"");
        }
        l.add(parts[k]);
    }
    l.add(close);
}

}  // namespace

bool to_lines(std::string_view b, std::size_t width, std::vector<std::string>& lines) {
    lines.clear();
    if (width < kMinLineWidth) return false;
    Lines l(width, lines);
    for (std::size_t i = 0; i < b.size();) {
        const unsigned char c = static_cast<unsigned char>(b[i]);
        if (c == kPrefix && i + 1 < b.size() && static_cast<unsigned char>(b[i + 1]) == kControl) {
            std::size_t j = i + 2;
            if (auto cw = take_control(b, j)) {
                l.flush();
                const Params& p = cw->second;
                l.add("{T " + std::string(cw->first->name) + (p.empty() ? "}" : ""));
                for (std::size_t k = 0; k < p.size(); ++k) lay_parameter(l, p[k].first, p[k].second, k + 1 == p.size());
                l.flush();
                i = j;
                continue;
            }
        }
        std::string part;
        put_char(part, c, true);
        l.key(part);
        ++i;
        if (c == 13) l.flush();
    }
    l.flush();
    return true;
}

bool from_text(std::string_view text, std::string& bytes, Error& error) {
    // Bytes made before an error stay in the output, so use them only when this returns true.
    bytes.clear();
    return Reader(text, error).run(bytes);
}

bool build_library(const std::vector<Member>& members, std::string& out, std::string& error) {
    for (std::size_t k = 0; k < members.size(); ++k) {
        const std::string& n = members[k].name;
        if (n.empty() || n.size() > 62 || n.find_first_of(" @") != std::string::npos)
            return error = "member name \"" + n + "\": 1 to 62 characters, no blank and no '@'", false;
        for (std::size_t j = 0; j < k; ++j)
            if (same_member_name(members[j].name, n)) return error = "member " + n + " twice", false;
    }
    // The offsets depend on the index's own length: grow until it holds.
    std::string index;
    std::size_t guess = 0;
    for (;;) {
        index = "LIBRARY@" + std::to_string(members.size()) + "@";
        std::size_t at = guess;
        for (const Member& m : members) {
            index += "#" + m.name + " " + std::to_string(at) + "@";
            at += m.bytes.size();
        }
        if (index.size() == guess) break;
        guess = index.size();
    }
    out = index;
    for (const Member& m : members) out += m.bytes;
    return true;
}

}  // namespace demac_text
