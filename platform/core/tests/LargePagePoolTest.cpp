#include "platform/core/LargePagePool.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

using plat::LargePagePool;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

// Every size up to the largest the pool keeps, and past it: each block is aligned, holds what
// is written into it without touching another, and is the pool's own only up to the largest.
TEST(LargePagePoolTest, BlocksOfEverySizeAreAlignedSeparateAndThePoolsUpToTheLargest)
{
    std::vector<std::pair<unsigned char*, size_t>> blocks;
    for (size_t size = 1; size <= LargePagePool::kLargest + 40; size += 7) {
        for (int copy = 0; copy < 3; ++copy) {
            auto* block = static_cast<unsigned char*>(LargePagePool::allocate(size));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % LargePagePool::kAlignment, 0u) << size;
            EXPECT_EQ(LargePagePool::Holds(block), kPooled && size <= LargePagePool::kLargest) << size;
            std::memset(block, static_cast<int>(blocks.size() & 0xFF), size);
            blocks.emplace_back(block, size);
        }
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto [block, size] = blocks[i];
        const auto fill = static_cast<unsigned char>(i & 0xFF);
        EXPECT_TRUE(std::all_of(block, block + size, [fill](unsigned char b) { return b == fill; })) << size;
        LargePagePool::deallocate(block, size);
    }
    LargePagePool::deallocate(nullptr, 8);
    LargePagePool::deallocate(nullptr);
}

// A freed block goes to the next request of its size, whether it was given back with its size
// or without (as when a constructor throws), and a block of operator new given back without
// its size goes back there.
TEST(LargePagePoolTest, AFreedBlockIsTheNextOfItsSizeWithOrWithoutItsSize)
{
    if (!kPooled)
        GTEST_SKIP() << "under AddressSanitizer every block comes from operator new";
    void* const sized = LargePagePool::allocate(80);
    LargePagePool::deallocate(sized, 80);
    EXPECT_EQ(LargePagePool::allocate(75), sized);

    void* const unsized = LargePagePool::allocate(240);
    void* const other = LargePagePool::allocate(80);
    LargePagePool::deallocate(unsized);
    void* const fresh = LargePagePool::allocate(80);
    EXPECT_NE(fresh, unsized);
    EXPECT_EQ(LargePagePool::allocate(240), unsized);
    LargePagePool::deallocate(fresh, 80);

    void* const large = LargePagePool::allocate(LargePagePool::kLargest + 1);
    EXPECT_FALSE(LargePagePool::Holds(large));
    LargePagePool::deallocate(large);
    LargePagePool::deallocate(sized, 80);
    LargePagePool::deallocate(unsized, 240);
    LargePagePool::deallocate(other, 80);
}

// Once every object of a run of one size is freed, the run serves another size: the memory of
// a closed piece is there for the next, whatever it is made of.
TEST(LargePagePoolTest, TheRoomOfFreedObjectsServesObjectsOfAnotherSize)
{
    if (!kPooled)
        GTEST_SKIP() << "under AddressSanitizer every block comes from operator new";
    constexpr size_t kFreed = 496;
    constexpr size_t kLater = 464;
    std::vector<char*> freed;
    for (int i = 0; i < 1000; ++i)
        freed.push_back(static_cast<char*>(LargePagePool::allocate(kFreed)));
    const char* const lowest = *std::min_element(freed.begin(), freed.end());
    const char* const highest = *std::max_element(freed.begin(), freed.end()) + kFreed;
    for (char* block : freed)
        LargePagePool::deallocate(block, kFreed);
    // Past whatever run of the other size is under way, its objects go into the freed runs.
    std::vector<char*> later;
    for (int i = 0; i < 300; ++i)
        later.push_back(static_cast<char*>(LargePagePool::allocate(kLater)));
    EXPECT_TRUE(std::any_of(later.begin(), later.end(), [&](char* b) { return b >= lowest && b < highest; }));
    for (char* block : later)
        LargePagePool::deallocate(block, kLater);
}

// Objects made one after another lie together, even where the room they take was freed in
// another order: a piece read into memory a closed piece left is walked in the order it lies.
TEST(LargePagePoolTest, ObjectsMadeInTurnLieTogetherWhateverOrderTheirRoomWasFreedIn)
{
    if (!kPooled)
        GTEST_SKIP() << "under AddressSanitizer every block comes from operator new";
    constexpr size_t kSize = 80;
    std::vector<char*> made;
    for (int i = 0; i < 20000; ++i)
        made.push_back(static_cast<char*>(LargePagePool::allocate(kSize)));
    // Freed in an order that leaps across all of them.
    for (size_t i = 0; i < made.size(); ++i)
        LargePagePool::deallocate(made[i * 7919 % made.size()], kSize);
    std::vector<char*> again;
    std::set<uintptr_t> pages;
    for (int i = 0; i < 1000; ++i) {
        again.push_back(static_cast<char*>(LargePagePool::allocate(kSize)));
        pages.insert(reinterpret_cast<uintptr_t>(again.back()) / 4096);
    }
    // 80 KB of objects: some twenty 4 KB pages, not hundreds over the 1.6 MB freed.
    EXPECT_LT(pages.size(), 64u);
    for (char* block : again)
        LargePagePool::deallocate(block, kSize);
}

// How many of the pages the blocks lie on are in memory; a page not mapped is not.
size_t ResidentPages(const std::vector<char*>& blocks, size_t size)
{
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::set<uintptr_t> pages;
    for (const char* block : blocks) {
        pages.insert(reinterpret_cast<uintptr_t>(block) / page);
        pages.insert(reinterpret_cast<uintptr_t>(block + size - 1) / page);
    }
    size_t resident = 0;
    unsigned char in = 0;
    for (const uintptr_t at : pages) {
        if (mincore(reinterpret_cast<void*>(at * page), page, &in) == 0)
            resident += in & 1;
        else
            EXPECT_EQ(errno, ENOMEM);
    }
    return resident;
}

// Once the objects of a piece are freed and the pool gives back what is empty, the room they
// took is no longer in memory: whole blocks are unmapped, and of an empty run in a block still
// in use no more than the page of its head stays. Objects made afterwards lie in memory the pool
// holds again, each keeping what is written into it.
TEST(LargePagePoolTest, TheRoomOfFreedObjectsGoesBackToTheSystemAndServesAgain)
{
    if (!kPooled)
        GTEST_SKIP() << "under AddressSanitizer every block comes from operator new";
    constexpr size_t kSize = 240;
    constexpr size_t kCount = (size_t{48} << 20) / kSize;
    std::vector<char*> freed;
    freed.reserve(kCount);
    for (size_t i = 0; i < kCount; ++i) {
        freed.push_back(static_cast<char*>(LargePagePool::allocate(kSize)));
        std::memset(freed.back(), 1, kSize);
    }
    const size_t pagesBefore = ResidentPages(freed, kSize);
    for (char* block : freed)
        LargePagePool::deallocate(block, kSize);
    LargePagePool::GiveBack();

    // Of 64 KB runs of 4 KB pages, one page in 16 at most; the run under way keeps its pages.
    EXPECT_GT(pagesBefore, size_t{10000});
    EXPECT_LT(ResidentPages(freed, kSize), pagesBefore / 16 + 32);
    const auto unmapped = std::count_if(freed.begin(), freed.end(), [](const char* b) { return !LargePagePool::Holds(b); });
    EXPECT_GT(static_cast<size_t>(unmapped), kCount / 2);

    // The same room, and more, for objects of another size.
    constexpr size_t kLater = 96;
    std::vector<uint64_t*> later;
    for (size_t i = 0; i < kCount; ++i) {
        auto* block = static_cast<uint64_t*>(LargePagePool::allocate(kLater));
        ASSERT_TRUE(LargePagePool::Holds(block));
        for (size_t word = 0; word < kLater / sizeof(uint64_t); ++word)
            block[word] = i * 16 + word;
        later.push_back(block);
    }
    size_t wrong = 0;
    for (size_t i = 0; i < later.size(); ++i) {
        for (size_t word = 0; word < kLater / sizeof(uint64_t); ++word)
            wrong += later[i][word] != i * 16 + word;
        LargePagePool::deallocate(later[i], kLater);
    }
    EXPECT_EQ(wrong, 0u);
    LargePagePool::GiveBack();
}

// Objects are made on one thread and freed on another, as a closed piece is, while others
// make and free their own: no block is handed out twice, and none loses what it holds.
TEST(LargePagePoolTest, ThreadsMakingAndFreeingAtOnceNeverShareABlock)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 20;
    constexpr size_t kCount = 2000;
    std::vector<std::thread> threads;
    std::vector<int> faults(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &faults] {
            for (int round = 0; round < kRounds; ++round) {
                std::vector<uint64_t*> made;
                for (size_t i = 0; i < kCount; ++i) {
                    const size_t size = 16 + (i % 12) * 16;
                    auto* block = static_cast<uint64_t*>(LargePagePool::allocate(size));
                    for (size_t word = 0; word < size / sizeof(uint64_t); ++word)
                        block[word] = (static_cast<uint64_t>(t) << 48) | (i << 8) | word;
                    made.push_back(block);
                }
                std::thread freeing([&made, t, &faults] {
                    for (size_t i = 0; i < made.size(); ++i) {
                        const size_t size = 16 + (i % 12) * 16;
                        for (size_t word = 0; word < size / sizeof(uint64_t); ++word)
                            faults[t] += made[i][word] != ((static_cast<uint64_t>(t) << 48) | (i << 8) | word);
                        LargePagePool::deallocate(made[i], size);
                    }
                });
                freeing.join();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(faults[t], 0) << "thread " << t;
}

// A child of fork() made while another thread works in the pool can still make objects: the
// other thread never holds the pool's lock across the fork.
TEST(LargePagePoolTest, AChildForkedWhileAnotherThreadWorksInThePoolCanMakeObjects)
{
    std::atomic<bool> stop{false};
    std::thread busy([&stop] {
        while (!stop.load()) {
            void* block = LargePagePool::allocate(48);
            LargePagePool::deallocate(block, 48);
        }
    });
    int stuck = 0;
    for (int child = 0; child < 40; ++child) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // A child that waits on the lock forever is ended by the alarm.
            alarm(10);
            void* block = LargePagePool::allocate(48);
            LargePagePool::deallocate(block, 48);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        stuck += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    stop = true;
    busy.join();
    EXPECT_EQ(stuck, 0);
}

}  // namespace
