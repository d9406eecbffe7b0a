// Terminal input becomes PC key events: a character code (code page 437), or
// 0 followed by a PC scan code for an extended key, exactly as the PC
// keyboard delivered them. Ctrl-C never arrives as a key: it is the
// interrupt, reported as an event at the key reader.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "protocol/pc_key.h"
#include "protocol/type_ahead.h"

namespace platform {

using dalmo::PcKey;
namespace scan = dalmo::scan;

// How long a sequence begun and not finished waits for its rest.
inline constexpr int kEscTimeoutMs = 25;
// The longest ESCDELAY taken from the environment.
inline constexpr int kMaxEscDelayMs = 10000;
// The text of dropped characters kept for the key reader's notice: plenty
// for a paste's first few, bounded for a paste of a whole foreign text.
inline constexpr std::size_t kDroppedTextCap = 64;

// A bracketed paste: what the terminal sent between its paste marks (CSI
// 200 ~ and CSI 201 ~), handed up whole, so that nothing in it is taken
// for a key. The bytes are kept as sent (UTF-8, CR for a line end).
struct Paste {
    std::string text;       // at most kPasteCap bytes
    std::size_t lost = 0;   // bytes past kPasteCap, not kept
    bool ended = true;      // false: the end mark never came
};
// Far more than any field holds (64 KB): what is past it cannot be one
// paste meant for the field.
inline constexpr std::size_t kPasteCap = 4u << 20;
// A paste whose end mark has not come after this long without a byte has
// ended: a terminal that lost it must not turn every later key into text.
inline constexpr int kPasteTimeoutMs = 1000;

// Byte stream -> key events; knows terminfo's strings for TERM and, besides
// them, the xterm, rxvt, linux console and screen/tmux variants (with and
// without modifier parameters, and ESC-prefixed keys as Alt), the kitty
// keyboard protocol (CSI u) and UTF-8. Pure: no I/O, the caller passes time.
class KeyDecoder {
public:
    explicit KeyDecoder(const char* term);
    ~KeyDecoder();
    void feed(const unsigned char* bytes, std::size_t n, std::uint64_t now_ms);
    // Nothing more is waiting on the terminal. A terminal sends a whole key
    // sequence in one write, so ESC bytes that end its input are the Esc key
    // now; only a sequence begun and not finished waits for its rest. With
    // an escape delay set (ESCDELAY, for links that split sequences) a
    // trailing ESC waits that long too.
    void input_drained();
    // ms < 0: the default (kEscTimeoutMs for an unfinished sequence, none for
    // a trailing ESC); otherwise every pending ESC waits ms milliseconds.
    void set_escape_delay(int ms);
    // A partial sequence that has waited its delay is resolved (a lone ESC
    // becomes the Esc key).
    void resolve_timeouts(std::uint64_t now_ms);
    // Time at which resolve_timeouts must run, or 0 when nothing is pending.
    std::uint64_t pending_deadline() const;
    // With bytes given and bytes kept (keep_bytes), also what the terminal
    // sent for the key.
    bool next(PcKey& key, std::string* bytes = nullptr);
    // Ctrl-C / Ctrl-Break seen since the last call.
    bool take_interrupt(std::string* bytes = nullptr);
    // A paste that comes next (next() and take_interrupt() give nothing
    // before it is taken).
    bool take_paste(Paste& paste);
    // For a key tester: every key keeps the bytes it was made of, and bytes
    // that make no key (a sequence the decoder does not know, a character
    // without a code page 437 form) come out as the key {0, 0} with theirs.
    void keep_bytes(bool on);
    // Characters refused since the last call: those without a code page
    // 437 form and the code page's pictures of the keys Ctrl-C, Backspace,
    // Tab, Enter and Esc. They type nothing. With dropped given, it gets the
    // UTF-8 text of the ones without a form, in the order typed (the first
    // few of a long paste).
    int take_rejected(std::string* dropped = nullptr);
    // The bytes no key has been decoded from yet (an unfinished sequence,
    // an open paste with its start mark), taken out into `bytes` when they
    // are at most `most`; fed to another decoder they go on as here. False,
    // nothing taken, when there are more.
    bool take_undecoded(std::string& bytes, std::size_t most);

    struct Impl;
private:
    std::unique_ptr<Impl> impl_;
};

// ncurses' ESCDELAY (milliseconds): its value, or -1 when it is absent or not
// a number; at most kMaxEscDelayMs.
int escape_delay_from(const char* value);

enum class InputEvent { Key, Timeout, Interrupt, Hangup, Resize, Paste };

// The keyboard of the running editor: the terminal on a file descriptor, or
// a queue of keys for the headless backend. Also the place where signals
// (SIGINT, SIGWINCH, SIGHUP, SIGTERM) surface, through a self-pipe, so the
// editor handles them at the key reader and never in a signal handler.
class Keyboard {
public:
    static Keyboard& instance();

    void open_terminal(int fd, const char* term);
    void open_headless();
    bool headless() const;

    // Headless: queue a key (behind a key typed later, at the same time as
    // it).
    void inject(PcKey key);
    // Headless: queue a bracketed paste of the text, as inject queues a key.
    void inject_paste(const std::string& text);
    // Headless: a key typed pause_ms after the keys queued before it (after
    // now when none waits). Until it is due the input has not ended: wait()
    // lets the clock run to it (platform/clock.h).
    void inject_after(int pause_ms, PcKey key);
    // Waits at most timeout_ms (-1 = no limit) for a key. Returns Key when
    // one is ready for read(); the other events are reported once each. In
    // headless mode an empty queue is a Hangup (the input has ended).
    //
    // Pastes: with `pastes` set, a paste that comes next is the event Paste,
    // taken with take_paste(). Everywhere else (a question, a prompt, a
    // module's keys) a paste is typed as its first line's characters, no
    // control character among them, so that nothing in it answers Esc or
    // Enter; the rest of it is refused (take_rejected).
    InputEvent wait(int timeout_ms, bool pastes = false);
    // The paste that wait() reported; false when none comes next.
    bool take_paste(Paste& paste);
    // A paste comes next (wait(..., true) reports it).
    bool paste_waiting();
    // The key-waiting test: a non-blocking look.
    bool key_waiting();
    // The next key; call after wait() returned Key or key_waiting() was true.
    PcKey read();
    // One key of push-back in front of the decoder (a small queue).
    void push_back(PcKey key);
    // Signals since the last call; key_waiting/wait report them too.
    bool take_pending_interrupt();

    // Characters refused since the last call (KeyDecoder::take_rejected):
    // the caller sounds the bell, and says which had no code page 437 form.
    // A wait() that saw new ones ends at once, as a Timeout, so the caller
    // can do so while the typist still looks.
    int take_rejected(std::string* dropped = nullptr);

    // For a key tester (KeyDecoder::keep_bytes): what the terminal sent for
    // the key read() returned last, or for the interrupt wait() reported
    // last. Empty for a key that was not typed (injected, pushed back).
    void keep_bytes(bool on);
    const std::string& last_bytes() const;

    // Type-ahead across a module start (protocol/type_ahead.h). hand_over
    // moves what the keyboard holds into the area, in order: keys, Ctrl-Cs
    // and pastes, then the bytes of a key not yet complete. At a module's
    // start (ModuleStart) the terminal is read first, and what does not fit
    // stays here in its order, behind what take_back puts in front of it.
    // At a module's end (ModuleEnd) nothing more is read, and a paste too
    // long for the room left is cut to it (marked kPasteCut). False when
    // something was not handed. take_back puts the area's entries in front
    // of what the keyboard holds (the bytes go to the decoder, ahead of the
    // terminal's next ones) and empties the area; entries it cannot read
    // are passed over. Headless, keys scheduled for later are not typed yet
    // and stay.
    enum class HandOver { ModuleStart, ModuleEnd };
    bool hand_over(dalmo::TypeAhead& area, HandOver how);
    void take_back(dalmo::TypeAhead& area);

private:
    Keyboard();
    struct State;
    std::unique_ptr<State> s_;
};

// Installs the handlers for SIGINT, SIGWINCH, SIGHUP, SIGTERM and SIGCHLD
// (each only sets a flag and writes the self-pipe) and ignores SIGPIPE,
// SIGTSTP, SIGTTIN, SIGTTOU, SIGQUIT (Ctrl-\ never ends the editor) and
// SIGXFSZ (a write past the file-size limit fails and is reported).
void install_signal_handlers();

// The signals as the rest of the platform sees them: the command
// interpreter, which runs inside the editor, polls them in its loops, and
// the wait for a child program watches them.
//
// SIGINT (Ctrl-C on a cooked terminal) since the last call; takes it, so
// the key reader does not see it again.
bool take_interrupt_signal();
// SIGHUP or SIGTERM has arrived, or the terminal was found gone: the
// editor is to save the field and end. Stays set.
bool termination_requested();
// SIGHUP or SIGTERM, the signal that asked for the end; 0 for none.
int termination_signal();
// How many SIGHUP and SIGTERM signals have arrived so far.
int termination_count();
// The terminal gave an I/O error: as a hang-up.
void note_terminal_gone();
// SIGQUIT is caught (until the next change of its disposition) and
// reported by take_quit_signal: the wait for a module does so.
void catch_quit_signal();
bool take_quit_signal();
// The read end of the self-pipe that every caught signal writes (-1 when
// the handlers are not installed), and the emptying of it.
int signal_wake_fd();
void drain_signal_wake();
// One byte from fd, waited for in poll() together with the self-pipe:
// the byte, -1 at the end of input or an error, -2 when a SIGINT is
// pending or the end was asked for (the SIGINT is left for the caller).
int read_byte_or_signal(int fd);
// Blocks/unblocks delivery around a child process; the child gets defaults.
enum class PendingSignal { None, Interrupt, Resize, Hangup };

}  // namespace platform
