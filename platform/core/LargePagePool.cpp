#include "platform/core/LargePagePool.h"

#include "platform/core/LargePages.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>

namespace plat {

namespace {

constexpr size_t kClasses = LargePagePool::kLargest / LargePagePool::kAlignment;
constexpr size_t kRun = size_t{64} << 10;
// A block is mapped whole, so its runs lie on their own 64 KB boundaries.
constexpr size_t kBlock = LargePages::kThreshold;
static_assert(kBlock % kRun == 0 && LargePages::kHugePage % kRun == 0);
// 64 GB of blocks: more cannot be had here.
constexpr size_t kMostBlocks = 16384;

// The start of every run: the size of its objects. Objects follow at kAlignment.
struct RunHead {
    size_t size;
};
constexpr size_t kRunHead = LargePagePool::kAlignment;
static_assert(sizeof(RunHead) <= kRunHead);

struct FreeRoom {
    FreeRoom* next;
};

// Every member is trivially destroyed: objects may still be freed while the program's
// statics are destroyed.
struct Pool {
    std::mutex mutex;
    std::array<FreeRoom*, kClasses> free{};
    // Each size's current run: its next object and its end.
    std::array<char*, kClasses> runAt{};
    std::array<char*, kClasses> runEnd{};
    // The runs of the newest block not yet handed to a size.
    char* blockAt = nullptr;
    char* blockEnd = nullptr;
    std::array<char*, kMostBlocks> blocks{};
    size_t blockCount = 0;
};

Pool& pool()
{
    static Pool thePool;
    return thePool;
}

size_t classOf(size_t bytes)
{
    return (std::max<size_t>(bytes, 1) + LargePagePool::kAlignment - 1) / LargePagePool::kAlignment - 1;
}

// With the pool's lock held.
void* take(Pool& p, size_t slot)
{
    if (FreeRoom* room = p.free[slot]) {
        p.free[slot] = room->next;
        return room;
    }
    const size_t size = (slot + 1) * LargePagePool::kAlignment;
    if (static_cast<size_t>(p.runEnd[slot] - p.runAt[slot]) < size) {
        if (p.blockAt == p.blockEnd) {
            if (p.blockCount == kMostBlocks)
                throw std::bad_alloc();
            p.blockAt = static_cast<char*>(LargePages::allocate(kBlock));
            p.blockEnd = p.blockAt + kBlock;
            p.blocks[p.blockCount++] = p.blockAt;
        }
        // What is left of the size's last run is too small for one of its objects.
        char* const run = p.blockAt;
        p.blockAt += kRun;
        reinterpret_cast<RunHead*>(run)->size = size;
        p.runAt[slot] = run + kRunHead;
        p.runEnd[slot] = run + kRun;
    }
    void* const room = p.runAt[slot];
    p.runAt[slot] += size;
    return room;
}

// With the pool's lock held.
void give(Pool& p, void* block, size_t slot)
{
    auto* const room = static_cast<FreeRoom*>(block);
    room->next = p.free[slot];
    p.free[slot] = room;
}

bool inBlocks(const Pool& p, const void* block)
{
    const auto at = reinterpret_cast<uintptr_t>(block);
    for (size_t i = 0; i < p.blockCount; ++i) {
        const auto start = reinterpret_cast<uintptr_t>(p.blocks[i]);
        if (at >= start && at < start + kBlock)
            return true;
    }
    return false;
}

}  // namespace

void* LargePagePool::allocate(size_t bytes)
{
#if defined(__SANITIZE_ADDRESS__)
    return ::operator new(bytes);
#else
    if (bytes > kLargest)
        return ::operator new(bytes);
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    return take(p, classOf(bytes));
#endif
}

void* LargePagePool::allocate(size_t bytes, const std::nothrow_t&) noexcept
{
    try {
        return allocate(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void LargePagePool::deallocate(void* block, size_t bytes) noexcept
{
#if defined(__SANITIZE_ADDRESS__)
    (void)bytes;
    ::operator delete(block);
#else
    if (!block)
        return;
    if (bytes > kLargest) {
        ::operator delete(block);
        return;
    }
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    give(p, block, classOf(bytes));
#endif
}

void LargePagePool::deallocate(void* block) noexcept
{
#if defined(__SANITIZE_ADDRESS__)
    ::operator delete(block);
#else
    if (!block)
        return;
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (!inBlocks(p, block)) {
        ::operator delete(block);
        return;
    }
    const auto run = reinterpret_cast<uintptr_t>(block) & ~(kRun - 1);
    give(p, block, classOf(reinterpret_cast<const RunHead*>(run)->size));
#endif
}

bool LargePagePool::Holds(const void* block) noexcept
{
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    return block && inBlocks(p, block);
}

}  // namespace plat
