// The keyboard of the running editor: the terminal's bytes through the key
// decoder, or the headless backend's queue of keys, and the signals that
// surface at it (platform/signals.cpp). The key reader sleeps in poll() on
// the terminal and the signals' self-pipe, so a signal wakes it and is
// handled there, never inside the handler.
#include "platform/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <limits>

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/signals.h"

namespace platform {

struct Keyboard::State {
    struct Item {
        PcKey key;
        bool interrupt;  // Ctrl-C at this place in the typed keys
        std::string bytes;  // what the terminal sent, while bytes are kept
        std::shared_ptr<Paste> paste = nullptr;  // a paste at this place
    };

    int fd = -1;
    std::unique_ptr<KeyDecoder> decoder;
    std::deque<PcKey> pushed;  // in front of everything, last pushed first
    std::deque<Item> queue;    // decoded and injected keys, in order
    // Headless: keys typed later, each with the clock time it is due at.
    std::deque<std::pair<std::uint64_t, Item>> scheduled;
    bool input_ended = false;  // end of input or a read error: the terminal is gone
    bool hangup = false;       // SIGHUP or SIGTERM seen
    int rejected = 0;
    std::string dropped;  // UTF-8 of the rejected characters without a form
    bool keep_bytes = false;
    std::string last_bytes;

    bool key_ready() const {
        return !pushed.empty() || (!queue.empty() && !queue.front().interrupt && !queue.front().paste);
    }
    bool paste_next() const { return pushed.empty() && !queue.empty() && queue.front().paste; }

    // A paste where none is taken: its first line is typed, without the
    // control characters (a line end, Esc, Tab ...), so that it answers no
    // question and leaves no prompt; what does not get typed is refused.
    void type_paste() {
        const std::shared_ptr<Paste> p = std::move(queue.front().paste);
        queue.pop_front();
        const std::string& t = p->text;
        std::size_t end = t.find_first_of("\r\n");
        const bool more = end != std::string::npos && t.find_first_not_of("\r\n", end) != std::string::npos;
        if (end == std::string::npos) end = t.size();
        std::deque<Item> typed;
        for (std::size_t i = 0; i < end;) {
            const auto c = static_cast<unsigned char>(t[i]);
            std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (i + n > end) n = end - i;
            char32_t u = n == 1 ? c : c & (0x7F >> n);
            for (std::size_t k = 1; k < n; ++k) u = (u << 6) | (static_cast<unsigned char>(t[i + k]) & 0x3F);
            i += n;
            if (u < 32 || u == 127) continue;
            const int ch = unicode_to_cp437(u);
            if (ch < 0) {
                ++rejected;
                if (dropped.size() < kDroppedTextCap) append_utf8(dropped, u);
                continue;
            }
            typed.push_back({PcKey{static_cast<std::uint8_t>(ch), 0}, false, {}});
        }
        if (more || p->lost) ++rejected;
        queue.insert(queue.begin(), typed.begin(), typed.end());
    }

    // Reads what the terminal has without blocking. The descriptor itself
    // stays blocking (it may share its file description with the output);
    // a read follows only when poll() has said there is something.
    void read_available() {
        if (fd < 0 || input_ended) return;
        unsigned char buf[4096];
        for (int round = 0; round < 16; ++round) {
            pollfd p{fd, POLLIN, 0};
            const int r = poll(&p, 1, 0);
            if (r < 0 && errno == EINTR) continue;
            if (r == 0) {
                decoder->input_drained();
                return;
            }
            if (r < 0 || (p.revents & POLLNVAL)) {
                input_ended = true;
                return;
            }
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) {
                decoder->feed(buf, static_cast<std::size_t>(n), monotonic_ms());
                continue;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
            input_ended = true;
            return;
        }
    }

    void pump() {
        while (!scheduled.empty() && scheduled.front().first <= monotonic_ms()) {
            queue.push_back(std::move(scheduled.front().second));
            scheduled.pop_front();
        }
        if (!decoder) return;
        read_available();
        // At the end of input nothing more can complete a pending sequence.
        decoder->resolve_timeouts(input_ended ? std::numeric_limits<std::uint64_t>::max() : monotonic_ms());
        collect(*decoder, queue);
    }

    // What the decoder has made, onto the end of `to`.
    void collect(KeyDecoder& d, std::deque<Item>& to) {
        for (;;) {
            PcKey k;
            std::string bytes;
            Paste p;
            if (d.next(k, &bytes)) to.push_back({k, false, std::move(bytes)});
            else if (d.take_interrupt(&bytes)) to.push_back({PcKey{}, true, std::move(bytes)});
            else if (d.take_paste(p)) to.push_back({PcKey{}, false, {}, std::make_shared<Paste>(std::move(p))});
            else break;
        }
        std::string more;
        rejected += d.take_rejected(&more);
        if (dropped.size() < kDroppedTextCap) dropped += more;
    }

    // The event that is ready now, if any. Keys typed before a Ctrl-C come
    // before the interrupt; signals wait until the typed keys are read.
    bool ready_event(InputEvent& ev, bool pastes) {
        if (paste_next()) {
            if (pastes) {
                ev = InputEvent::Paste;
                return true;
            }
            type_paste();
        }
        if (key_ready()) {
            ev = InputEvent::Key;
            return true;
        }
        if (!queue.empty()) {
            last_bytes = std::move(queue.front().bytes);
            queue.pop_front();
            ev = InputEvent::Interrupt;
            return true;
        }
        if (take_interrupt_signal()) {
            last_bytes.clear();
            ev = InputEvent::Interrupt;
            return true;
        }
        if (take_hangup_signal()) hangup = true;
        if (hangup || input_ended || (fd < 0 && scheduled.empty())) {
            ev = InputEvent::Hangup;
            return true;
        }
        if (take_resize_signal()) {
            ev = InputEvent::Resize;
            return true;
        }
        return false;
    }

    // Milliseconds poll() may sleep: the caller's limit and the moment a
    // pending escape sequence must be resolved, whichever comes first.
    int sleep_ms(int timeout_ms, std::uint64_t start) const {
        const std::uint64_t now = monotonic_ms();
        long long limit = -1;
        if (timeout_ms >= 0) {
            const std::uint64_t end = start + static_cast<std::uint64_t>(timeout_ms);
            limit = end > now ? static_cast<long long>(end - now) : 0;
        }
        if (const std::uint64_t deadline = decoder->pending_deadline(); deadline != 0) {
            const long long d = deadline > now ? static_cast<long long>(deadline - now) : 0;
            limit = limit < 0 ? d : std::min(limit, d);
        }
        return static_cast<int>(std::min<long long>(limit, std::numeric_limits<int>::max()));
    }
};

Keyboard::Keyboard() : s_(std::make_unique<State>()) {}

Keyboard& Keyboard::instance() {
    static Keyboard keyboard;
    return keyboard;
}

void Keyboard::open_terminal(int fd, const char* term) {
    const bool keep = s_->keep_bytes;
    s_ = std::make_unique<State>();
    s_->fd = fd;
    s_->decoder = std::make_unique<KeyDecoder>(term);
    s_->decoder->set_escape_delay(escape_delay_from(std::getenv("ESCDELAY")));
    keep_bytes(keep);
}

void Keyboard::open_headless() {
    const bool keep = s_->keep_bytes;
    s_ = std::make_unique<State>();
    s_->keep_bytes = keep;
}

bool Keyboard::headless() const { return s_->fd < 0; }

void Keyboard::inject(PcKey key) {
    s_->pump();
    if (!s_->scheduled.empty()) s_->scheduled.push_back({s_->scheduled.back().first, {key, false, {}}});
    else s_->queue.push_back({key, false, {}});
}

void Keyboard::inject_paste(const std::string& text) {
    s_->pump();
    State::Item item{PcKey{}, false, {}, std::make_shared<Paste>()};
    item.paste->text = text;
    if (!s_->scheduled.empty()) s_->scheduled.push_back({s_->scheduled.back().first, std::move(item)});
    else s_->queue.push_back(std::move(item));
}

void Keyboard::inject_after(int pause_ms, PcKey key) {
    State& s = *s_;
    s.pump();
    std::uint64_t due = monotonic_ms();
    if (!s.scheduled.empty()) due = std::max(due, s.scheduled.back().first);
    s.scheduled.push_back({due + static_cast<std::uint64_t>(std::max(pause_ms, 0)), {key, false, {}}});
}

InputEvent Keyboard::wait(int timeout_ms, bool pastes) {
    State& s = *s_;
    const std::uint64_t start = monotonic_ms();
    const int rejected_before = s.rejected;
    for (;;) {
        s.pump();
        InputEvent ev;
        if (s.ready_event(ev, pastes)) return ev;
        if (s.rejected != rejected_before) return InputEvent::Timeout;
        if (timeout_ms >= 0 && monotonic_ms() - start >= static_cast<std::uint64_t>(timeout_ms))
            return InputEvent::Timeout;
        if (s.fd < 0) {
            // Headless: time passes until the next key is due (at once on
            // the test clock).
            std::uint64_t step = s.scheduled.front().first - monotonic_ms();
            if (timeout_ms >= 0) step = std::min(step, start + static_cast<std::uint64_t>(timeout_ms) - monotonic_ms());
            sleep_ms(static_cast<int>(std::min<std::uint64_t>(step, 1u << 30)));
            continue;
        }
        const int wake_fd = signal_wake_fd();
        pollfd fds[2] = {{s.fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
        const nfds_t count = wake_fd >= 0 ? 2 : 1;
        const int r = poll(fds, count, s.sleep_ms(timeout_ms, start));
        if (r < 0 && errno != EINTR && errno != EAGAIN) {
            s.input_ended = true;  // cannot wait on it: gone, rather than spin
            continue;
        }
        if (count == 2 && (fds[1].revents & POLLIN)) drain_signal_wake();
    }
}

bool Keyboard::key_waiting() {
    s_->pump();
    if (s_->paste_next()) s_->type_paste();
    return s_->key_ready();
}

bool Keyboard::paste_waiting() {
    s_->pump();
    return s_->paste_next();
}

bool Keyboard::take_paste(Paste& paste) {
    State& s = *s_;
    if (!s.paste_next()) return false;
    paste = std::move(*s.queue.front().paste);
    s.queue.pop_front();
    return true;
}

PcKey Keyboard::read() {
    State& s = *s_;
    if (!s.key_ready()) s.pump();
    if (s.paste_next()) s.type_paste();
    s.last_bytes.clear();
    if (!s.pushed.empty()) {
        const PcKey k = s.pushed.front();
        s.pushed.pop_front();
        return k;
    }
    if (!s.queue.empty() && !s.queue.front().interrupt) {
        const PcKey k = s.queue.front().key;
        s.last_bytes = std::move(s.queue.front().bytes);
        s.queue.pop_front();
        return k;
    }
    return PcKey{};
}

void Keyboard::push_back(PcKey key) { s_->pushed.push_front(key); }

bool Keyboard::take_pending_interrupt() {
    State& s = *s_;
    s.pump();
    if (take_interrupt_signal()) return true;
    if (s.pushed.empty() && !s.queue.empty() && s.queue.front().interrupt) {
        s.queue.pop_front();
        return true;
    }
    return false;
}

void Keyboard::keep_bytes(bool on) {
    s_->keep_bytes = on;
    if (s_->decoder) s_->decoder->keep_bytes(on);
}

const std::string& Keyboard::last_bytes() const { return s_->last_bytes; }

namespace {

// One entry more at the end of the area, with its bytes (a paste's, the
// undecoded ones); false, the area unchanged, when it has no room for them.
std::size_t text_room(const dalmo::TypeAhead& a) {
    constexpr auto cap = static_cast<std::size_t>(dalmo::kTypeAheadText);
    return a.text_used < cap ? cap - a.text_used : 0;
}

bool add_entry(dalmo::TypeAhead& a, dalmo::TypedEntry e, const std::string& text = {}) {
    if (a.count >= dalmo::kTypeAheadEntries || text.size() > text_room(a)) return false;
    e.text_at = a.text_used;
    e.text_length = static_cast<std::uint16_t>(text.size());
    text.copy(a.text + a.text_used, text.size());
    a.text_used = static_cast<std::uint16_t>(a.text_used + text.size());
    a.entries[a.count++] = e;
    return true;
}

dalmo::TypedEntry key_entry(PcKey k) { return {dalmo::kTypedKey, k.ch, k.scan, 0, 0, 0}; }

}  // namespace

bool Keyboard::hand_over(dalmo::TypeAhead& area, HandOver how) {
    State& s = *s_;
    area.count = 0;
    area.text_used = 0;
    if (how == HandOver::ModuleStart) {
        s.pump();
    } else if (s.decoder) {
        s.collect(*s.decoder, s.queue);
    }
    const bool cut = how == HandOver::ModuleEnd;
    bool all = true;
    while (!s.pushed.empty()) {
        if (!add_entry(area, key_entry(s.pushed.front()))) {
            all = false;
            if (!cut) return false;
        }
        s.pushed.pop_front();
    }
    while (!s.queue.empty()) {
        State::Item& it = s.queue.front();
        bool in;
        if (it.paste) {
            const Paste& p = *it.paste;
            std::uint8_t flags = static_cast<std::uint8_t>((p.ended ? 0 : dalmo::kPasteUnended) | (p.lost ? dalmo::kPasteCut : 0));
            const std::size_t room = text_room(area);
            if (cut && p.text.size() > room) {
                flags |= dalmo::kPasteCut;
                all = false;
                in = add_entry(area, {dalmo::kTypedPaste, 0, 0, flags, 0, 0}, p.text.substr(0, room));
            } else {
                in = add_entry(area, {dalmo::kTypedPaste, 0, 0, flags, 0, 0}, p.text);
            }
        } else if (it.interrupt) {
            in = add_entry(area, {dalmo::kTypedInterrupt, 0, 0, 0, 0, 0});
        } else {
            in = add_entry(area, key_entry(it.key));
        }
        if (!in) {
            all = false;
            if (!cut) return false;  // the rest stays, in its order
        }
        s.queue.pop_front();
    }
    if (s.decoder && all) {
        // The beginning of a key whose rest is still to come: the reader's
        // decoder waits for it as this one would have.
        std::string bytes;
        if (area.count < dalmo::kTypeAheadEntries && s.decoder->take_undecoded(bytes, text_room(area))) {
            if (!bytes.empty()) add_entry(area, {dalmo::kTypedBytes, 0, 0, 0, 0, 0}, bytes);
        } else {
            all = false;
        }
    }
    return all;
}

void Keyboard::take_back(dalmo::TypeAhead& area) {
    State& s = *s_;
    std::deque<State::Item> items;
    std::string tail;
    const int n = std::min<int>(area.count, dalmo::kTypeAheadEntries);
    for (int i = 0; i < n; ++i) {
        const dalmo::TypedEntry& e = area.entries[i];
        const std::string text =
            dalmo::typed_text_fits(e) ? std::string(area.text + e.text_at, e.text_length) : std::string();
        switch (e.kind) {
            case dalmo::kTypedKey: items.push_back({PcKey{e.ch, e.scan}, false, {}}); break;
            case dalmo::kTypedInterrupt: items.push_back({PcKey{}, true, {}}); break;
            case dalmo::kTypedPaste: {
                if (!dalmo::typed_text_fits(e)) break;
                auto p = std::make_shared<Paste>();
                p->text = text;
                p->ended = !(e.flags & dalmo::kPasteUnended);
                p->lost = (e.flags & dalmo::kPasteCut) ? 1 : 0;
                items.push_back({PcKey{}, false, {}, std::move(p)});
                break;
            }
            case dalmo::kTypedBytes:
                if (i == n - 1 && s.decoder) {
                    tail = text;
                } else {
                    // Not at the end, or no terminal here: what they make now.
                    KeyDecoder d(nullptr);
                    d.feed(reinterpret_cast<const unsigned char*>(text.data()), text.size(), 0);
                    d.resolve_timeouts(std::numeric_limits<std::uint64_t>::max());
                    s.collect(d, items);
                }
                break;
            default: break;
        }
    }
    area.count = 0;
    area.text_used = 0;
    s.queue.insert(s.queue.begin(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    if (!tail.empty())
        s.decoder->feed(reinterpret_cast<const unsigned char*>(tail.data()), tail.size(), monotonic_ms());
}

int Keyboard::take_rejected(std::string* dropped) {
    const int n = s_->rejected;
    s_->rejected = 0;
    if (dropped) *dropped = std::move(s_->dropped);
    s_->dropped.clear();
    return n;
}

}  // namespace platform
