#pragma once

#include "platform/core/LargePagePool.h"

#include <cstddef>
#include <new>

namespace plat {

// A standard allocator over LargePagePool, for the nodes of lists whose items lie there too.
template <typename T>
class LargePagePoolAllocator {
public:
    using value_type = T;

    LargePagePoolAllocator() noexcept = default;
    template <typename U>
    LargePagePoolAllocator(const LargePagePoolAllocator<U>&) noexcept {}

    T* allocate(size_t count)
    {
        if (count > static_cast<size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(LargePagePool::allocate(count * sizeof(T)));
    }
    void deallocate(T* block, size_t count) noexcept { LargePagePool::deallocate(block, count * sizeof(T)); }

    template <typename U>
    bool operator==(const LargePagePoolAllocator<U>&) const noexcept { return true; }
};

}  // namespace plat
