// A bounded mailbox between two threads: one side puts items in, the other
// takes all of them at once. Either side holds the lock only to add one item
// or to swap the whole batch out, so neither waits for the other's work.
// Closed, it refuses everything; closing empties it, as items meant for one
// run of the bus would come late to the next. A full box refuses and counts.
// The taking side may ask to be woken when an item comes into an empty box
// (it takes everything at once, so one wake-up covers a burst).
//
//   HandOver<int> box(2); box.SetOpen(true);
//   box.Put(1) -> true; box.Put(2) -> true; box.Put(3) -> false, Dropped() == 1
//   box.TakeAll(v) -> v == {1, 2}
//   box.SetOpen(false); box.Put(4) -> false (not counted: nobody was to take it)
//   box.CloseAndTake(v) -> closed, v holds what was left in it
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace zarnsim {

template <typename Item> class HandOver {
  public:
    explicit HandOver(size_t capacity, bool open = false) : m_capacity(capacity), m_open(open) {}
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;

    // False, with nothing kept, when the box is closed or full.
    bool Put(const Item& item) { return Add(item, false); }
    // Kept even in a full box (false only when closed): for the rare items
    // that must not be lost, each put by a call of its own.
    bool PutPastCapacity(const Item& item) { return Add(item, true); }

    // Called (under the box's lock) when an item comes into an empty box;
    // empty to stop.
    void SetWake(std::function<void()> wake) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_wake = std::move(wake);
    }

    // Moves every item into `into` (cleared first).
    void TakeAll(std::vector<Item>& into) {
        into.clear();
        std::lock_guard<std::mutex> hold(m_lock);
        into.swap(m_items);
    }

    void SetOpen(bool open) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_open = open;
        if (!open) {
            m_items.clear();
        }
    }

    // Closes the box and moves the items still in it into `into` (cleared
    // first): from here on nothing comes in, and nothing that came is lost
    // unseen.
    void CloseAndTake(std::vector<Item>& into) {
        into.clear();
        std::lock_guard<std::mutex> hold(m_lock);
        m_open = false;
        into.swap(m_items);
    }

    // Runs `call` holding the box's lock (a test seam: a thread that dies in
    // it leaves the box locked).
    template <typename Call> void RunLocked(const Call& call) {
        std::lock_guard<std::mutex> hold(m_lock);
        call();
    }

    // Items refused because the box was full.
    uint64_t Dropped() const { return m_dropped.load(std::memory_order_relaxed); }

  private:
    bool Add(const Item& item, bool pastCapacity) {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_open) {
            return false;
        }
        if (!pastCapacity && m_items.size() >= m_capacity) {
            m_dropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        m_items.push_back(item);
        if (m_items.size() == 1 && m_wake) {
            m_wake(); // must not block: it only signals the taking thread
        }
        return true;
    }

    const size_t m_capacity;
    std::mutex m_lock;
    std::vector<Item> m_items;
    bool m_open;
    std::atomic<uint64_t> m_dropped{0};
    std::function<void()> m_wake;
};

} // namespace zarnsim
