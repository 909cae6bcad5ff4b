#include "tests/support/screen_difference.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "tests/e2e_engine/harness.h"

namespace kestrine::e2e {

using namespace std::chrono_literals;

std::ostream& operator<<(std::ostream& out, const ScreenDifference& d) {
    return out << "mean " << d.mean << ", far " << d.farShare * 100 << " %";
}

ScreenDifference CompareWithReference(const platform::BmpPixels& shot,
                                      const platform::BmpPixels& ref, const ReferencePlace& place) {
    ScreenDifference d;
    const uint64_t step = place.step;
    if (place.left + ref.width * step > shot.width || place.top + ref.height * step > shot.height) {
        return d;
    }
    double sum = 0;
    std::size_t far = 0, n = 0;
    for (uint32_t y = place.firstRow; y < place.endRow && y < ref.height; ++y) {
        for (uint32_t x = 0; x < ref.width; ++x, ++n) {
            const uint32_t a =
                shot.rows[(place.top + y * step) * shot.width + place.left + x * step];
            const uint32_t b = ref.rows[std::size_t(y) * ref.width + x];
            int worst = 0;
            for (int shift : {0, 8, 16}) {
                const int diff = std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
                sum += diff;
                worst = std::max(worst, diff);
            }
            if (worst > place.farAbove) ++far;
        }
    }
    if (n == 0) return d;
    d.mean = sum / double(3 * n);
    d.farShare = double(far) / double(n);
    return d;
}

std::optional<platform::BmpPixels> ReadPngThroughBmp(const std::string& png,
                                                     const std::string& bmp) {
    if (runToEnd({"convert", png, "-type", "TrueColor", "BMP3:" + bmp}) != 0) return std::nullopt;
    std::string error;
    return platform::readBmpFile(bmp, error);
}

long CpuTicksInTwoSeconds(pid_t pid) {
    // User and system time, fields 14 and 15 of the process's stat line.
    auto ticks = [pid] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string field;
        long sum = 0;
        for (int i = 1; i <= 15 && stat >> field; ++i) {
            if (i == 14 || i == 15) sum += std::stol(field);
        }
        return sum;
    };
    std::this_thread::sleep_for(500ms);
    const long before = ticks();
    std::this_thread::sleep_for(2s);
    return ticks() - before;
}

}  // namespace kestrine::e2e
