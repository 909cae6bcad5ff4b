// AVX2 kernels of the fast form. Same integer sums as the portable kernels;
// the quotient comes from QuotientByReciprocal, or for the rare larger divisor
// from a division in double, which is exact here: a non-integer quotient of
// 32-bit integers lies at least 1/total from the next integer, far more than
// the rounding error below 256, and larger quotients are clamped anyway.
#include <immintrin.h>

#include <cstring>

#include "resample/passes.h"

// Lets the compiler use AVX2 and FMA in the marked functions alone, so the rest of the file needs
// no special flags. Helpers carry it too, because the intrinsics can only be inlined into
// functions with the same target. A caller has to check HasAvx2Path first.
#define RASTREL_AVX2 __attribute__((target("avx2,fma")))

namespace rastrel::resample_detail {
namespace {

// Four 32-bit sums divided, truncated toward zero and clamped to 0..255.
RASTREL_AVX2 inline __m128i Finish4(__m128i sums, __m256d divisor) {
    // Every 32-bit integer is exact in a double, so the division is the only step that rounds.
    const __m256d q = _mm256_div_pd(_mm256_cvtepi32_pd(sums), divisor);
    const __m256d t = _mm256_round_pd(q, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d c = _mm256_min_pd(_mm256_max_pd(t, _mm256_setzero_pd()), _mm256_set1_pd(255.0));
    return _mm256_cvttpd_epi32(c);
}

// Four sums through the reciprocal: the quotients, clamped to 0..255.
RASTREL_AVX2 inline __m128i Reciprocal4(__m128i sums, const QuotientByReciprocal& q) {
    // Negative sums end as 0. A sum above the cap would end as 255 anyway, because cap / divisor
    // is 256: with divisor 256, a sum of 70000 becomes 65536, then 256, then 255.
    const __m128i s =
        _mm_min_epi32(_mm_max_epi32(sums, _mm_setzero_si128()), _mm_set1_epi32(q.cap));
    // The bias is half of 1/divisor. It lifts a whole quotient that the rounded reciprocal left
    // slightly too small, yet cannot carry any other quotient to the next integer, which is at
    // least 1/divisor away. With divisor 3, a sum of 6 gives about 2.17 and so 2, while 5 gives
    // about 1.83 and so 1.
    const __m128 f =
        _mm_fmadd_ps(_mm_cvtepi32_ps(s), _mm_set1_ps(q.reciprocal), _mm_set1_ps(q.bias));
    return _mm_min_epi32(_mm_cvttps_epi32(f), _mm_set1_epi32(255));
}

// Reciprocal4 for eight sums, with the constants already spread so that a loop need not reload
// them. Elements keep their places.
RASTREL_AVX2 inline __m256i Reciprocal8(__m256i sums, __m256i cap, __m256 reciprocal, __m256 bias) {
    const __m256i s = _mm256_min_epi32(_mm256_max_epi32(sums, _mm256_setzero_si256()), cap);
    const __m256 f = _mm256_fmadd_ps(_mm256_cvtepi32_ps(s), reciprocal, bias);
    return _mm256_min_epi32(_mm256_cvttps_epi32(f), _mm256_set1_epi32(255));
}

}  // namespace

// Needs taps packed with spread, and a multiple of four taps per pixel. It reads up to 4 bytes
// past the last tap's pixel in ext and writes one byte past the last pixel in out, so both buffers
// need spare room.
RASTREL_AVX2 void HorizontalRowAvx2(const std::uint8_t* ext, const PackedRowTaps& taps,
                                    std::uint8_t* out) {
    // Two neighbouring pixels' blue, green, red as 16-bit pairs (b0 b1 g0 g1 r0 r1 0 0),
    // pixels 0 and 1 in the low lane, 2 and 3 in the high lane.
    const __m256i pairs = _mm256_setr_epi8(0, -128, 3, -128, 1, -128, 4, -128, 2, -128, 5, -128,
                                           -128, -128, -128, -128, 6, -128, 9, -128, 7, -128, 10,
                                           -128, 8, -128, 11, -128, -128, -128, -128, -128);
    const std::uint32_t n = taps.taps;
    for (std::uint32_t i = 0; i < taps.count; ++i) {
        const std::uint8_t* p = ext + 3 * std::size_t{taps.start[i]};
        // The spread form holds two 32-bit entries for each weight, hence the factor 2.
        const std::int32_t* w = taps.spread.data() + 2 * std::size_t{i} * n;
        __m256i acc0 = _mm256_setzero_si256();
        __m256i acc1 = _mm256_setzero_si256();
        std::size_t k = 0;
        // Eight taps are 24 bytes: px0 supplies pixels k to k+3, and px1, starting 12 bytes on,
        // pixels k+4 to k+7.
        for (; k + 8 <= n; k += 8) {
            const __m256i px0 = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 3 * k)));
            const __m256i px1 = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 3 * k + 12)));
            const __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + 2 * k));
            const __m256i w1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + 2 * k + 8));
            // The multiply-add forms b0*w0 + b1*w1 as one 32-bit sum, and likewise for green and
            // red. Separate accumulators keep the two additions of a step from waiting on each
            // other.
            acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_shuffle_epi8(px0, pairs), w0));
            acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_shuffle_epi8(px1, pairs), w1));
        }
        // Because the tap count is a multiple of four, the remainder is exactly four taps or none.
        if (k < n) {
            const __m256i px0 = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 3 * k)));
            const __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + 2 * k));
            acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_shuffle_epi8(px0, pairs), w0));
        }
        const __m256i acc = _mm256_add_epi32(acc0, acc1);
        // Folding the high lane onto the low one leaves the blue, green and red sums, then a zero.
        const __m128i sums =
            _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
        const QuotientByReciprocal& quotient = taps.quotient[i];
        const __m128i q = quotient.exact ? Reciprocal4(sums, quotient)
                                         : Finish4(sums, _mm256_set1_pd(quotient.divisor));
        const __m128i bytes = _mm_packus_epi16(_mm_packus_epi32(q, q), q);
        const int v = _mm_cvtsi128_si32(bytes);
        // Copies 4 bytes for a 3-byte pixel. The extra one is 0 and the next pixel's blue
        // overwrites it, so pixels have to be written in ascending order.
        std::memcpy(out + 3 * std::size_t{i}, &v, 4);
    }
}

// Needs an even number of rows, each readable up to the next multiple of 16 bytes. All bytes of a
// row share the same weights, so channels need no separate handling.
RASTREL_AVX2 void VerticalRowAvx2(const ColumnTaps& taps, std::uint8_t* out, std::size_t bytes) {
    const __m256d divisor = _mm256_set1_pd(taps.quotient.divisor);
    const __m256i cap = _mm256_set1_epi32(taps.quotient.cap);
    const __m256 reciprocal = _mm256_set1_ps(taps.quotient.reciprocal);
    const __m256 bias = _mm256_set1_ps(taps.quotient.bias);
    alignas(16) std::uint8_t tail[16];
    for (std::size_t x = 0; x < bytes; x += 16) {
        __m256i lo = _mm256_setzero_si256();
        __m256i hi = _mm256_setzero_si256();
        for (std::uint32_t k = 0; k < taps.count; k += 2) {
            const __m256i a = _mm256_cvtepu8_epi16(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps.rows[k] + x)));
            const __m256i b = _mm256_cvtepu8_epi16(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps.rows[k + 1] + x)));
            std::int32_t pair;
            // Two neighbouring 16-bit weights become one 32-bit value with the first in the low
            // half, matching the unpacking below, which puts row k before row k + 1.
            std::memcpy(&pair, taps.weights + k, 4);
            const __m256i w = _mm256_set1_epi32(pair);
            lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), w));
            hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), w));
        }
        // In-lane unpacking: lo holds bytes 0-3 and 8-11, hi bytes 4-7 and 12-15.
        __m128i result;
        if (taps.quotient.exact) {
            const __m256i words = _mm256_packus_epi32(Reciprocal8(lo, cap, reciprocal, bias),
                                                      Reciprocal8(hi, cap, reciprocal, bias));
            const __m256i packed = _mm256_packus_epi16(words, words);
            // The byte pack works within lanes, so bytes 0-7 sit in quarter 0 and bytes 8-15 in
            // quarter 2. The selector 0x08 brings these two together.
            result = _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08));
        } else {
            // Taken in the order low lo, low hi, high lo, high hi, which restores bytes 0 to 15.
            const __m128i q0 = Finish4(_mm256_castsi256_si128(lo), divisor);
            const __m128i q1 = Finish4(_mm256_castsi256_si128(hi), divisor);
            const __m128i q2 = Finish4(_mm256_extracti128_si256(lo, 1), divisor);
            const __m128i q3 = Finish4(_mm256_extracti128_si256(hi, 1), divisor);
            result = _mm_packus_epi16(_mm_packus_epi32(q0, q1), _mm_packus_epi32(q2, q3));
        }
        if (x + 16 <= bytes) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), result);
        } else {
            // The last piece goes through a buffer so that nothing past the row is touched: the
            // target may be part of a larger image. For 21 bytes, the second step copies 5.
            _mm_store_si128(reinterpret_cast<__m128i*>(tail), result);
            std::memcpy(out + x, tail, bytes - x);
        }
    }
}

}  // namespace rastrel::resample_detail
