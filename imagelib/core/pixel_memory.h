// Memory for pixel rows. Large blocks come straight from the kernel in 2 MiB
// aligned runs marked for huge pages: a photo's tens of megabytes then take a
// few dozen page faults instead of thousands, and they arrive zeroed, so
// nothing writes them twice. Elements are default-initialised (not zeroed
// again); every block starts zeroed.
#pragma once

#include <cstddef>
#include <new>

namespace rastrel {

// Zeroed; throws std::bad_alloc. Without `populate` the pages come at first
// touch, for memory that other threads fill while this one goes on.
void* AllocatePixelMemory(std::size_t bytes, bool populate = true);
void FreePixelMemory(void* p, std::size_t bytes) noexcept;
// Gives the whole pages within bytes [from, to) of a block of `bytes` back to
// the kernel; they read as zeros if touched again. Small blocks keep theirs.
void DiscardPixelPages(void* p, std::size_t bytes, std::size_t from, std::size_t to) noexcept;

template <class T>
struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    explicit PixelAllocator(bool populatePages) noexcept : populate(populatePages) {}
    template <class U>
    PixelAllocator(const PixelAllocator<U>& other) noexcept : populate(other.populate) {}

    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(AllocatePixelMemory(n * sizeof(T), populate));
    }
    void deallocate(T* p, std::size_t n) noexcept { FreePixelMemory(p, n * sizeof(T)); }

    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(static_cast<Args&&>(args)...);
    }

    // Any allocator frees any block: the flag only says how blocks begin.
    template <class U>
    bool operator==(const PixelAllocator<U>&) const noexcept {
        return true;
    }

    bool populate = true;
};

}  // namespace rastrel
