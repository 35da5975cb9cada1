#pragma once

#include "platform/core/PlatCoreExport.h"

#include <cstddef>
#include <new>

namespace plat {

// Memory for the small objects a piece is made of by the hundred thousand: its elements and
// their data. They are carved from blocks of LargePages, so a long piece lies on a few huge
// pages instead of thousands of small ones, and a walk over it does not wait on the
// processor's page tables every few objects. Objects of one size share runs of 64 KB; a freed
// object's room goes to the next of its size, and empty runs are kept for the next piece until
// GiveBack returns them to the system. Larger requests go to operator new. Under
// AddressSanitizer every request goes to operator new, so that its checks still see each
// object. Safe from any thread.
class PLATCORE_API LargePagePool {
public:
    // Requests of more bytes go to operator new.
    static constexpr size_t kLargest = 512;
    // Every block handed out is aligned to this.
    static constexpr size_t kAlignment = 16;

    // Throws std::bad_alloc when the memory cannot be had.
    static void* allocate(size_t bytes);
    // Null when the memory cannot be had.
    static void* allocate(size_t bytes, const std::nothrow_t&) noexcept;
    // bytes is the size given to allocate.
    static void deallocate(void* block, size_t bytes) noexcept;
    // For a block whose size is not known: that of an object whose constructor threw.
    static void deallocate(void* block) noexcept;
    // Whether block is the pool's own room rather than operator new's.
    static bool Holds(const void* block) noexcept;
    // Gives the memory of empty runs back to the system: a block whose runs are all empty is
    // unmapped, and an empty run in a block still in use keeps only the page of its head until
    // it is used again. For the moment much has been freed at once (a piece is gone): the
    // lock is held while the runs are sorted out, not while the system takes their pages.
    static void GiveBack() noexcept;
};

}  // namespace plat
