// A consumer that takes a reader's rows by the window and resamples them to a
// small picture, as a wallpaper conversion does, so that fuzzing reaches the
// readers' row-by-row paths and the window resampler too.
#pragma once

#include <cstdint>
#include <memory>

#include "readers/readers.h"
#include "resample/window.h"

namespace fuzzing {

class WindowConsumer final : public rastrel::RowConsumer {
  public:
    bool Begin(const rastrel::RowLayout& layout) override {
        if (std::uint64_t{layout.width} * layout.height > (std::uint64_t{1} << 22)) return false;
        window_ = std::make_unique<rastrel::WindowResampler>(
            layout.width, layout.height, layout.format, layout.palette, 17, 11,
            rastrel::FilterIndex::FilterLanczos, [](std::uint32_t, const std::uint8_t*) {},
            rastrel::ResampleOptions{rastrel::ResampleOptions::Path::Auto, 2});
        return true;
    }
    std::span<std::uint8_t* const> Lend(std::uint32_t wanted) override {
        return window_->Lend(wanted);
    }
    void Written(std::uint32_t count) override { window_->Written(count); }
    // After a reader returned normally: the rest of the resampling.
    void Finish() {
        if (window_) window_->Finish();
    }

  private:
    std::unique_ptr<rastrel::WindowResampler> window_;
};

}  // namespace fuzzing
