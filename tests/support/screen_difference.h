// What the Wayland sessions' tests share to judge a screenshot: how far it is
// from the reference picture made for it, and whether the engine stays idle.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include "platform/wallpaper/bmp_pixels.h"

namespace kestrine::e2e {

// The mean difference per channel and the share of pixels off by more than
// the place's limit in one channel; the defaults are as far as it gets.
struct ScreenDifference {
    double mean = 1e9;
    double farShare = 1;
    bool within(const ScreenDifference& limit) const {
        return mean < limit.mean && farShare < limit.farShare;
    }
};
std::ostream& operator<<(std::ostream& out, const ScreenDifference& d);

// Where the reference stands in the shot: its top-left pixel there, `step`
// of the shot's pixels to one of the reference's, which of the reference's
// rows count, and how far a channel may be off before its pixel is far off.
struct ReferencePlace {
    uint32_t left = 0, top = 0, step = 1;
    uint32_t firstRow = 0, endRow = std::numeric_limits<uint32_t>::max();
    int farAbove = 16;
};

// As far as it gets where the reference does not fit in the shot or no row counts.
ScreenDifference CompareWithReference(const platform::BmpPixels& shot,
                                      const platform::BmpPixels& ref, const ReferencePlace& place);

// A screenshot's PNG read by way of a BMP file beside it, which the
// reader takes.
std::optional<platform::BmpPixels> ReadPngThroughBmp(const std::string& png,
                                                     const std::string& bmp);

// The CPU ticks the process uses in 2 s, after half a second to settle.
long CpuTicksInTwoSeconds(pid_t pid);

}  // namespace kestrine::e2e
