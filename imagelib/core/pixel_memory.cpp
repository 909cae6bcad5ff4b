#include "core/pixel_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace rastrel {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateWrite = 23;  // Linux 5.14 and later
#endif
// Below this, ordinary heap blocks are cheaper than a mapping of their own.
constexpr std::size_t kMappedFrom = std::size_t{1} << 20;

std::size_t MappedSize(std::size_t bytes) {
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

}  // namespace

void* AllocatePixelMemory(std::size_t bytes, bool populate) {
    if (bytes < kMappedFrom) {
        void* p = std::calloc(bytes == 0 ? 1 : bytes, 1);
        if (!p) throw std::bad_alloc();
        return p;
    }
    const std::size_t size = MappedSize(bytes);
    if (size < bytes || size + kHugePage < size) throw std::bad_alloc();
    // Map a huge page more than needed and trim to a 2 MiB aligned run.
    void* raw = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::size_t lead = ((start + kHugePage - 1) & ~(kHugePage - 1)) - start;
    auto* const run = static_cast<std::uint8_t*>(raw) + lead;
    if (lead > 0) ::munmap(raw, lead);
    const std::size_t tail = kHugePage - lead;
    if (tail > 0) ::munmap(run + size, tail);
    // No huge-page advice: where free huge pages are scarce (any desktop that has
    // been running a while, or right after another large program) the kernel
    // compacts memory synchronously for advised regions, which made a 24 MP
    // conversion take twice as long as with ordinary pages.
    // Fault the whole run in at once: one call instead of a fault per huge
    // page, each of which may be slow where a hypervisor has taken the free
    // memory back (measured: the conversion of a 24 MP photo ran up to twice
    // as long without it). Older kernels refuse the advice; the pages then
    // come at first touch as before.
    if (populate) ::madvise(run, size, kPopulateWrite);
    return run;
}

void FreePixelMemory(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    if (bytes < kMappedFrom) {
        std::free(p);
        return;
    }
    ::munmap(p, MappedSize(bytes));
}

void DiscardPixelPages(void* p, std::size_t bytes, std::size_t from, std::size_t to) noexcept {
    if (!p || bytes < kMappedFrom || to > bytes) return;
    static const auto kPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t first = (from + kPage - 1) & ~(kPage - 1);
    const std::size_t last = to & ~(kPage - 1);
    if (last > first) ::madvise(static_cast<std::uint8_t*>(p) + first, last - first, MADV_DONTNEED);
}

}  // namespace rastrel
