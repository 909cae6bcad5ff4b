/*
 * Wraps an externally defined byte array and its separate length in a span, without copying the
 * bytes.
 */
#include "languages/default_language.h"

#include <cstddef>

extern const unsigned char kestrine_russian_lng[];
extern const std::size_t kestrine_russian_lng_size;

namespace kestrine {

std::span<const unsigned char> DefaultLanguageBytes() {
    return {kestrine_russian_lng, kestrine_russian_lng_size};
}

}  // namespace kestrine
