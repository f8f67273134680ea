/*
 * Passes texts from senders to receivers by sequence number. send appends a slot that counts the
 * receivers still due its text, then wakes them once the lock is released; each receiver moves its
 * own m_next forward through take. A number's place in the ring is its distance from m_next_seq
 * minus the ring size, so both must change together under the one mutex. A claim on a slot ends in
 * take or in the receiver's destructor.
 */
#include "remote/broadcast.hpp"

#include <algorithm>
#include <set>

namespace tavelmo::remote {

bool Broadcast::send(std::string text) {
    SharedText same_size;
    {
        std::lock_guard lock(m_mutex);
        if (m_receivers.empty()) return false;
        // Newest first, and stops at the first text of equal size even if its content differs, so
        // one send compares at most one pair.
        for (auto slot = m_ring.rbegin(); slot != m_ring.rend(); ++slot)
            if (slot->text && slot->text->size() == text.size()) {
                same_size = slot->text;
                break;
            }
    }
    // Compared outside the lock (megabytes at most once per send); the
    // pointer keeps the held text alive even if its slot is released now.
    SharedText shared =
        same_size && *same_size == text ? std::move(same_size) : std::make_shared<const std::string>(std::move(text));
    std::vector<std::shared_ptr<Receiver>> to_wake;
    {
        std::lock_guard lock(m_mutex);
        // Checked again because the last receiver may have gone between the two locks; a slot with
        // nobody due to take it would have no claim left to release it.
        if (m_receivers.empty()) return false;
        m_ring.push_back(Slot{std::move(shared), m_receivers.size()});
        ++m_next_seq;
        // A full ring overwrites its oldest text; receivers that had not taken
        // it are now more than `capacity` behind and report that they lag.
        if (m_ring.size() > capacity) m_ring.pop_front();
        // Strong references keep each receiver alive through its callback, which runs without the
        // lock and so may itself call take.
        to_wake.reserve(m_receivers.size());
        for (auto& [raw, weak] : m_receivers)
            if (auto strong = weak.lock(); strong && strong->m_on_send) to_wake.push_back(std::move(strong));
    }
    for (auto& receiver : to_wake) receiver->m_on_send();
    return true;
}

std::shared_ptr<Broadcast::Receiver> Broadcast::subscribe(std::function<void()> on_send) {
    std::lock_guard lock(m_mutex);
    std::shared_ptr<Receiver> receiver(new Receiver(*this, m_next_seq, std::move(on_send)));
    // The raw pointer identifies the entry in the destructor, when the weak pointer has already
    // expired.
    m_receivers.emplace_back(receiver.get(), receiver);
    return receiver;
}

std::size_t Broadcast::subscriber_count() const {
    std::lock_guard lock(m_mutex);
    return m_receivers.size();
}

std::size_t Broadcast::held_count() const {
    std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(
        std::count_if(m_ring.begin(), m_ring.end(), [](const Slot& slot) { return slot.text != nullptr; }));
}

std::size_t Broadcast::held_bytes() const {
    std::lock_guard lock(m_mutex);
    std::set<const std::string*> counted;
    std::size_t bytes = 0;
    for (const Slot& slot : m_ring)
        if (slot.text && counted.insert(slot.text.get()).second) bytes += slot.text->size();
    return bytes;
}

void Broadcast::release_front() {
    while (!m_ring.empty() && m_ring.front().untaken == 0) m_ring.pop_front();
}

Broadcast::Receiver::~Receiver() {
    std::lock_guard lock(m_channel.m_mutex);
    auto& list = m_channel.m_receivers;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& entry) { return entry.first == this; }),
               list.end());
    // Give up this receiver's claim on every text it never took.
    const std::uint64_t front_seq = m_channel.m_next_seq - m_channel.m_ring.size();
    // A lagging receiver's m_next can lie before the ring. With m_next_seq 100 and 64 slots the
    // front is 36, so a receiver at 20 starts at 36, slot 0.
    for (std::uint64_t seq = std::max(m_next, front_seq); seq < m_channel.m_next_seq; ++seq) {
        Slot& slot = m_channel.m_ring[seq - front_seq];
        if (slot.untaken > 0 && --slot.untaken == 0) slot.text.reset();
    }
    m_channel.release_front();
}

bool Broadcast::Receiver::lagged() const {
    std::lock_guard lock(m_channel.m_mutex);
    return m_channel.m_next_seq - m_next > capacity;
}

Broadcast::Taken Broadcast::Receiver::take() {
    std::lock_guard lock(m_channel.m_mutex);
    const std::uint64_t waiting = m_channel.m_next_seq - m_next;
    // Tested before any indexing, since the position would underflow for a text already
    // overwritten. At m_next_seq 100, a receiver at 36 has 64 waiting and can still take slot 0;
    // one at 35 lags for good and keeps its claims until destroyed.
    if (waiting > capacity) return Taken{Taken::Kind::lagged, nullptr};
    if (waiting == 0) return Taken{Taken::Kind::empty, nullptr};
    const std::uint64_t front_seq = m_channel.m_next_seq - m_channel.m_ring.size();
    Slot& slot = m_channel.m_ring[m_next - front_seq];
    Taken taken{Taken::Kind::text, slot.text};
    ++m_next;
    if (--slot.untaken == 0) slot.text.reset();
    m_channel.release_front();
    return taken;
}

}  // namespace tavelmo::remote
