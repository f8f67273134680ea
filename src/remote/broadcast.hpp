#pragma once
// The phone broadcast channel: a bounded ring of the last 64 texts shared by
// every subscribed phone session. A send never waits for a phone and never
// copies the text per phone: each text is stored once, behind a shared
// pointer, and released as soon as every receiver has taken it. A text equal
// to the latest held one of its size shares that one's bytes: a storm of the
// same full state, megabytes each, held for a phone that lags, costs one
// copy, not 64.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tavelmo::remote {

using SharedText = std::shared_ptr<const std::string>;

class Broadcast {
public:
    static constexpr std::size_t capacity = 64;

    class Receiver;

    struct Taken {
        enum class Kind { text, empty, lagged };
        Kind kind = Kind::empty;
        SharedText text;  // set for Kind::text
    };

    Broadcast() = default;
    Broadcast(const Broadcast&) = delete;
    Broadcast& operator=(const Broadcast&) = delete;

    // Puts the text on the channel for every current subscriber. Answers false
    // (and keeps nothing) when nobody is subscribed.
    bool send(std::string text);

    // A new receiver sees every text sent after this call. `on_send` is called
    // after each send, on the sender's thread, outside the channel's lock; it
    // must not block (the server only posts a wake-up to its own thread).
    // The channel must outlive its receivers.
    std::shared_ptr<Receiver> subscribe(std::function<void()> on_send = {});

    std::size_t subscriber_count() const;
    // Texts held in the ring right now (taken-by-all texts are released).
    std::size_t held_count() const;
    // Bytes those texts take, each shared text counted once.
    std::size_t held_bytes() const;

    class Receiver {
    public:
        Receiver(const Receiver&) = delete;
        Receiver& operator=(const Receiver&) = delete;
        ~Receiver();
        // Takes the next text, or reports that none is waiting, or that more
        // than `capacity` texts arrived since this receiver last took one (the
        // oldest are gone; the receiver stays lagged).
        Taken take();
        // True when more than `capacity` texts are waiting untaken.
        bool lagged() const;

    private:
        friend class Broadcast;
        Receiver(Broadcast& channel, std::uint64_t next, std::function<void()> on_send)
            : m_channel(channel), m_next(next), m_on_send(std::move(on_send)) {}
        Broadcast& m_channel;
        std::uint64_t m_next;  // sequence number of the next text to take (guarded by the channel)
        std::function<void()> m_on_send;
    };

private:
    struct Slot {
        SharedText text;
        std::size_t untaken;  // receivers that have yet to take it
    };
    void release_front();  // drops fully taken slots; lock held

    mutable std::mutex m_mutex;
    std::deque<Slot> m_ring;       // ring.back() has sequence number m_next_seq - 1
    std::uint64_t m_next_seq = 0;  // sequence number the next send gets
    std::vector<std::pair<Receiver*, std::weak_ptr<Receiver>>> m_receivers;
};

}  // namespace tavelmo::remote
