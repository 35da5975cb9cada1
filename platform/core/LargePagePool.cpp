#include "platform/core/LargePagePool.h"

#include "platform/core/LargePages.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

namespace plat {

namespace {

constexpr size_t kClasses = LargePagePool::kLargest / LargePagePool::kAlignment;
constexpr size_t kRun = size_t{64} << 10;
// A block is mapped whole, aligned to a huge page, so its runs lie on their own 64 KB
// boundaries and the run of an object is found from its address.
constexpr size_t kBlock = LargePages::kThreshold;
static_assert(kBlock % kRun == 0 && LargePages::kHugePage % kRun == 0);
constexpr size_t kRunsPerBlock = kBlock / kRun;
// 64 GB of blocks: more cannot be had here.
constexpr size_t kMostBlocks = 16384;

// The head of every run, then a bit for each of its places that is free; the objects follow.
// A run holds objects of one size, and serves any size again once nothing in it is used.
// The lowest free place is always taken: objects made one after another lie in the order of
// their addresses, whatever order the places were freed in, and a walk over them in that
// order is one the processor sees coming.
struct Run {
    size_t size;
    size_t capacity;
    size_t used;
    // No word of the bits below this one has a free place.
    size_t lowest;
    // In its size's list of runs with room, or a list of empty runs.
    Run* prev;
    Run* next;
    bool listed;
};
constexpr size_t kRunFields = 64;
constexpr size_t kMostPlaces = (kRun - kRunFields) / LargePagePool::kAlignment;
constexpr size_t kWords = (kMostPlaces + 63) / 64;
constexpr size_t kRunHead = kRunFields + kWords * sizeof(uint64_t);
static_assert(sizeof(Run) <= kRunFields && kRunHead % LargePagePool::kAlignment == 0);

uint64_t* bitsOf(Run* run)
{
    return reinterpret_cast<uint64_t*>(reinterpret_cast<char*>(run) + kRunFields);
}

char* placesOf(Run* run)
{
    return reinterpret_cast<char*>(run) + kRunHead;
}

struct RunList {
    Run* head = nullptr;

    void Push(Run* run)
    {
        run->prev = nullptr;
        run->next = head;
        if (head)
            head->prev = run;
        head = run;
        run->listed = true;
    }
    void Remove(Run* run)
    {
        (run->prev ? run->prev->next : head) = run->next;
        if (run->next)
            run->next->prev = run->prev;
        run->listed = false;
    }
    Run* Pop()
    {
        Run* const run = head;
        if (run)
            Remove(run);
        return run;
    }
};

// Every member is trivially destroyed: objects may still be freed while the program's
// statics are destroyed.
struct Pool {
    std::mutex mutex;
    // Each size's objects come from its current run until it is full.
    std::array<Run*, kClasses> current{};
    // Runs of a size at least half free: one with a few places free would scatter the next
    // objects over many runs.
    std::array<RunList, kClasses> withRoom{};
    RunList empty;
    // Empty runs whose pages but the first were given back to the system: taken after the
    // others, since their pages are fresh again.
    RunList released;
    // The runs of the newest block not yet handed out.
    char* blockAt = nullptr;
    char* blockEnd = nullptr;
    std::array<char*, kMostBlocks> blocks{};
    size_t blockCount = 0;
};

// Constant-initialized, so it is there before any object is made and no thread ever waits
// on its initialization, not even in a child of fork().
constinit Pool thePool;

Pool& pool()
{
    return thePool;
}

// A child of fork() keeps only the thread that forked: the lock is held across the fork, so
// that no other thread holds it there with the pool half changed.
[[gnu::constructor]] void holdThePoolAcrossFork()
{
    pthread_atfork([] { thePool.mutex.lock(); }, [] { thePool.mutex.unlock(); }, [] { thePool.mutex.unlock(); });
}

size_t classOf(size_t bytes)
{
    return (std::max<size_t>(bytes, 1) + LargePagePool::kAlignment - 1) / LargePagePool::kAlignment - 1;
}

Run* runOf(const void* block)
{
    return reinterpret_cast<Run*>(reinterpret_cast<uintptr_t>(block) & ~(kRun - 1));
}

// With the pool's lock held: a run for size taken from the empty ones, or a fresh one.
Run* emptyRun(Pool& p, size_t size)
{
    Run* run = p.empty.Pop();
    if (!run)
        run = p.released.Pop();
    if (!run) {
        if (p.blockAt == p.blockEnd) {
            if (p.blockCount == kMostBlocks)
                throw std::bad_alloc();
            p.blockAt = static_cast<char*>(LargePages::allocate(kBlock));
            p.blockEnd = p.blockAt + kBlock;
            p.blocks[p.blockCount++] = p.blockAt;
        }
        run = reinterpret_cast<Run*>(p.blockAt);
        p.blockAt += kRun;
        run->listed = false;
    }
    run->size = size;
    run->capacity = (kRun - kRunHead) / size;
    run->used = 0;
    run->lowest = 0;
    uint64_t* const bits = bitsOf(run);
    std::fill(bits, bits + kWords, uint64_t{0});
    std::fill(bits, bits + run->capacity / 64, ~uint64_t{0});
    if (run->capacity % 64)
        bits[run->capacity / 64] = (uint64_t{1} << (run->capacity % 64)) - 1;
    return run;
}

// With the pool's lock held.
void* take(Pool& p, size_t slot)
{
    Run* run = p.current[slot];
    if (!run || run->used == run->capacity) {
        // An empty run first, then one at least half free, then one given back or fresh
        // memory.
        const size_t size = (slot + 1) * LargePagePool::kAlignment;
        run = p.empty.head ? emptyRun(p, size) : p.withRoom[slot].Pop();
        if (!run)
            run = emptyRun(p, size);
        p.current[slot] = run;
    }
    uint64_t* const bits = bitsOf(run);
    while (bits[run->lowest] == 0)
        ++run->lowest;
    uint64_t& word = bits[run->lowest];
    const size_t place = run->lowest * 64 + static_cast<size_t>(__builtin_ctzll(word));
    word &= word - 1;
    ++run->used;
    return placesOf(run) + place * run->size;
}

// With the pool's lock held.
void give(Pool& p, void* block)
{
    Run* const run = runOf(block);
    const size_t place = static_cast<size_t>(static_cast<char*>(block) - placesOf(run)) / run->size;
    bitsOf(run)[place / 64] |= uint64_t{1} << (place % 64);
    run->lowest = std::min(run->lowest, place / 64);
    --run->used;
    const size_t slot = classOf(run->size);
    if (run == p.current[slot])
        return;
    if (run->used == 0) {
        if (run->listed)
            p.withRoom[slot].Remove(run);
        p.empty.Push(run);
    } else if (!run->listed && run->used <= run->capacity / 2) {
        p.withRoom[slot].Push(run);
    }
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
    give(p, block);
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
    give(p, block);
#endif
}

bool LargePagePool::Holds(const void* block) noexcept
{
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    return block && inBlocks(p, block);
}

void LargePagePool::GiveBack() noexcept
{
#if !defined(__SANITIZE_ADDRESS__)
    Pool& p = pool();
    // The runs whose pages go, and the blocks that go whole.
    std::vector<Run*> runs;
    std::vector<char*> blocks;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        char** const first = p.blocks.data();
        char** const last = first + p.blockCount;
        std::sort(first, last);
        const auto blockOf = [first, last](const Run* run) {
            return static_cast<size_t>(std::upper_bound(first, last, reinterpret_cast<const char*>(run)) - first) - 1;
        };
        std::vector<size_t> emptyRuns;
        size_t resident = 0;
        for (const Run* run = p.empty.head; run; run = run->next)
            ++resident;
        try {
            emptyRuns.assign(p.blockCount, 0);
            runs.reserve(resident);
            blocks.reserve(p.blockCount);
        } catch (const std::bad_alloc&) {
            return;
        }
        for (const Run* head : {p.empty.head, p.released.head}) {
            for (const Run* run = head; run; run = run->next)
                ++emptyRuns[blockOf(run)];
        }
        // The newest block's runs not yet handed out are as empty as the others.
        const size_t carving = p.blockAt != p.blockEnd ? blockOf(reinterpret_cast<const Run*>(p.blockAt)) : p.blockCount;
        if (carving < p.blockCount)
            emptyRuns[carving] += static_cast<size_t>(p.blockEnd - p.blockAt) / kRun;
        const auto whole = [&emptyRuns, &blockOf](const Run* run) { return emptyRuns[blockOf(run)] == kRunsPerBlock; };
        for (Run* run = p.empty.head; run; run = run->next) {
            if (!whole(run))
                runs.push_back(run);
        }
        p.empty.head = nullptr;
        for (Run* run = p.released.head; run;) {
            Run* const next = run->next;
            if (whole(run))
                p.released.Remove(run);
            run = next;
        }
        if (carving < p.blockCount && emptyRuns[carving] == kRunsPerBlock)
            p.blockAt = p.blockEnd = nullptr;
        size_t kept = 0;
        for (size_t i = 0; i < p.blockCount; ++i) {
            if (emptyRuns[i] == kRunsPerBlock)
                blocks.push_back(p.blocks[i]);
            else
                p.blocks[kept++] = p.blocks[i];
        }
        p.blockCount = kept;
    }
    // Out of every list, the runs and blocks are no one's but this call's.
    for (char* block : blocks)
        LargePages::deallocate(block, kBlock);
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t kept = (kRunHead + page - 1) / page * page;
    for (Run* run : runs) {
        if (kept < kRun)
            madvise(reinterpret_cast<char*>(run) + kept, kRun - kept, MADV_DONTNEED);
    }
    std::lock_guard<std::mutex> lock(p.mutex);
    for (Run* run : runs)
        p.released.Push(run);
#endif
}

}  // namespace plat
