/*
 * Gives each device number a small slot index in one process-wide table that readers can use
 * without a lock. It also implements TFileName's assignments, which keep a name either inside its
 * 16 bytes or on the heap. DeviceSlotOf adds devices under the mutex and writes each one into a
 * fixed block. DeviceOfSlot reads a device back from its block without locking.
 */
#include "engine/DuplicateTypes.h"

#include <mutex>
#include <new>
#include <ostream>
#include <unordered_map>

namespace quorvel {

namespace {

// Blocks that never move once made, so that reading a slot needs no lock
// (the read-ahead workers read devices while the table may grow).
constexpr uint32_t BlockBits = 12;
constexpr uint32_t BlockSize = 1u << BlockBits;
// There are 4096 blocks of 4096 slots each: slot 5000, for example, lies in block 1 at position
// 904.
constexpr uint32_t MostSlots = 1u << 24;

struct DeviceTable {
    std::atomic<uint64_t*> blocks[MostSlots / BlockSize] = {};
    std::mutex mutex;
    // Slot 0 is preset for device 0, so the first new device gets slot 1 from the map's size.
    std::unordered_map<uint64_t, uint32_t> slots{{0, 0}};
};

DeviceTable& Devices() {
    static DeviceTable* table = new DeviceTable; // lives as long as any record
    return *table;
}

} // namespace

uint32_t DeviceSlotOf(uint64_t device) {
    if (device == 0) return 0;
    // Nearly every file lies on the device of the one before.
    thread_local uint64_t lastDevice = 0;
    thread_local uint32_t lastSlot = 0;
    if (device == lastDevice) return lastSlot;
    DeviceTable& table = Devices();
    std::lock_guard lock(table.mutex);
    auto [it, added] = table.slots.try_emplace(device, static_cast<uint32_t>(table.slots.size()));
    if (added) {
        const uint32_t slot = it->second;
        try {
            if (slot >= MostSlots) throw std::bad_alloc();
            std::atomic<uint64_t*>& block = table.blocks[slot >> BlockBits];
            if (!block.load(std::memory_order_relaxed))
                block.store(new uint64_t[BlockSize], std::memory_order_release);
            block.load(std::memory_order_relaxed)[slot & (BlockSize - 1)] = device;
        } catch (...) {
            // Removing the entry on failure keeps the map's size equal to the next free slot, so a
            // later call hands out the same number.
            table.slots.erase(it);
            throw;
        }
    }
    lastDevice = device;
    lastSlot = it->second;
    return lastSlot;
}

uint64_t DeviceOfSlot(uint32_t slot) noexcept {
    if (slot == 0) return 0;
    const uint64_t* block = Devices().blocks[slot >> BlockBits].load(std::memory_order_acquire);
    return block[slot & (BlockSize - 1)];
}

TFileName& TFileName::operator=(TFileName&& other) noexcept {
    if (this != &other) {
        Free();
        // Copying all 16 bytes takes over any heap pointer, and emptying `other` keeps its
        // destructor from freeing that pointer.
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.SetEmpty();
    }
    return *this;
}

TFileName& TFileName::assign(std::string_view text) {
    // `text` may lie in this name: the old bytes go only once copied.
    if (text.size() <= InlineRoom) {
        char copy[InlineRoom];
        if (!text.empty()) std::memcpy(copy, text.data(), text.size());
        Free();
        if (!text.empty()) std::memcpy(bytes_, copy, text.size());
        if (text.size() < InlineRoom) bytes_[text.size()] = '\0';
        // For "abc" the last byte becomes 12, and size() gives 15 - 12 = 3. A 15-byte name leaves
        // 0 there, which doubles as its NUL.
        bytes_[InlineRoom] = static_cast<char>(InlineRoom - text.size());
        return *this;
    }
    // The heap size is kept in 32 bits just after the pointer.
    if (text.size() > UINT32_MAX) throw std::bad_alloc();
    char* heap = new char[text.size() + 1];
    std::memcpy(heap, text.data(), text.size());
    heap[text.size()] = '\0';
    // The new copy is made before Free, so a failing new leaves the name unchanged.
    Free();
    const auto size = static_cast<uint32_t>(text.size());
    std::memcpy(bytes_, &heap, sizeof heap);
    std::memcpy(bytes_ + sizeof heap, &size, sizeof size);
    bytes_[InlineRoom] = static_cast<char>(HeapTag);
    return *this;
}

std::ostream& operator<<(std::ostream& out, const TFileName& name) {
    return out << name.view();
}

} // namespace quorvel
