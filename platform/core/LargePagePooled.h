#pragma once

#include "platform/core/LargePagePool.h"

#include <cstddef>
#include <new>

namespace plat {

// A base for objects made and freed by the hundred thousand and walked in order, as a piece's
// elements and the events of its playing are: every object of a derived class comes from
// LargePagePool, so they lie together on large pages. It adds nothing to the object.
class LargePagePooled {
public:
    static void* operator new(size_t bytes) { return LargePagePool::allocate(bytes); }
    static void* operator new(size_t bytes, const std::nothrow_t& tag) noexcept
    {
        return LargePagePool::allocate(bytes, tag);
    }
    static void operator delete(void* block, size_t bytes) noexcept { LargePagePool::deallocate(block, bytes); }
    // For an object whose constructor threw in a nothrow new: its size is not passed.
    static void operator delete(void* block, const std::nothrow_t&) noexcept { LargePagePool::deallocate(block); }
};

}  // namespace plat
