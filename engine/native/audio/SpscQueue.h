#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace Vantorel {

// A bounded single-producer, single-consumer queue without locks: one thread
// pushes, one other thread pops, neither ever waits for the other. Capacity
// is a power of two.
template <typename T, std::size_t Capacity> class SpscQueue {
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "a power of two");

  public:
    // False when full.
    bool Push(const T& item)
    {
        const std::size_t tail = writeAt.load(std::memory_order_relaxed);
        if (tail - readAt.load(std::memory_order_acquire) == Capacity)
            return false;
        slots[tail & (Capacity - 1)] = item;
        writeAt.store(tail + 1, std::memory_order_release);
        return true;
    }

    // False when empty.
    bool Pop(T& item)
    {
        const std::size_t head = readAt.load(std::memory_order_relaxed);
        if (head == writeAt.load(std::memory_order_acquire))
            return false;
        item = slots[head & (Capacity - 1)];
        readAt.store(head + 1, std::memory_order_release);
        return true;
    }

  private:
    std::array<T, Capacity> slots{};
    alignas(64) std::atomic<std::size_t> writeAt{0};
    alignas(64) std::atomic<std::size_t> readAt{0};
};

} // namespace Vantorel
