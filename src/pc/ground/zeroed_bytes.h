// Memory of a fixed size that starts all zero without being written: the
// system's fresh pages are zero already, and a page nothing touches is never
// mapped. The simulated RAM and video memory are mostly left alone by a run.
#pragma once
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace pc {

template <class T>
struct FreshPagesAllocator {
    using value_type = T;
    FreshPagesAllocator() = default;
    template <class U>
    FreshPagesAllocator(const FreshPagesAllocator<U>&) {}

    T* allocate(std::size_t n) {
        void* at = mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED) throw std::bad_alloc();
        return static_cast<T*>(at);
    }
    void deallocate(T* at, std::size_t n) { munmap(at, n * sizeof(T)); }
    // Value-initialising an element leaves the page's zero as it is.
    template <class U>
    void construct(U*) noexcept {}
    template <class U, class... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
    bool operator==(const FreshPagesAllocator&) const = default;
};

// Construct with the size only, ZeroedBytes(n): never resized.
using ZeroedBytes = std::vector<uint8_t, FreshPagesAllocator<uint8_t>>;

}  // namespace pc
