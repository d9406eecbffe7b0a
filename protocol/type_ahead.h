// Keys typed ahead of a module: what DM's keyboard held when the module
// started, handed to the module through the shared region (its
// `type_ahead`), and what the module's keyboard had not used when it
// ended, handed back the same way. Keys that were already decoded travel
// as keys, not bytes; a Ctrl-C and a bracketed paste keep their place
// among them; the bytes of a key that is not complete yet come last, so
// the reader puts them in front of what the terminal sends next.
#pragma once
#include <cstdint>

namespace dalmo {

inline constexpr int kTypeAheadEntries = 512;
inline constexpr int kTypeAheadText = 16384;  // bytes of the pastes and the undecoded bytes

enum TypedKind : std::uint8_t {
    kTypedKey = 1,        // a PC key: ch, or 0 and scan
    kTypedInterrupt = 2,  // Ctrl-C (Ctrl-Break)
    kTypedPaste = 3,      // a bracketed paste: its bytes as sent (UTF-8, CR line ends)
    kTypedBytes = 4,      // bytes no key was decoded from yet (the beginning of one); the last entry
};

// Flags of a paste.
inline constexpr std::uint8_t kPasteUnended = 1;  // its end mark never came
inline constexpr std::uint8_t kPasteCut = 2;      // bytes of it were not kept

struct TypedEntry {
    std::uint8_t kind;           // TypedKind; any other value is passed over
    std::uint8_t ch;             // a key: its character code, 0 for an extended key
    std::uint8_t scan;           // an extended key: its scan code
    std::uint8_t flags;          // a paste: kPasteUnended, kPasteCut
    std::uint16_t text_at;       // a paste, bytes: where they stand in `text`
    std::uint16_t text_length;
};

struct TypeAhead {
    std::uint16_t count;      // entries in use, the first typed first; 0: nothing typed ahead
    std::uint16_t text_used;  // bytes of `text` in use, from its start
    TypedEntry entries[kTypeAheadEntries];
    char text[kTypeAheadText];
};

// The bytes of an entry, when they lie within the area's text.
inline bool typed_text_fits(const TypedEntry& e) {
    return static_cast<std::uint32_t>(e.text_at) + e.text_length <= static_cast<std::uint32_t>(kTypeAheadText);
}

}  // namespace dalmo
