// Resampling a picture whose rows arrive one after another, holding only the
// rows its windows still need: the whole picture is never in memory. Each
// source row goes through the horizontal pass into a ring of work rows soon
// after it arrives, and each target row is made as soon as the rows of its
// window are there. The bytes are those of ResampleToRows of the whole picture.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/bitmap.h"
#include "resample/filters.h"
#include "resample/resample.h"

namespace rastrel {

class WindowResampler {
  public:
    // Source rows are `width` pixels of `format` (palette formats looked up in
    // `palette`, alpha dropped), `height` of them, top-down. Target rows go to
    // `sink`, from worker threads too, each once, in no fixed order.
    WindowResampler(std::uint32_t width, std::uint32_t height, PixelFormat format,
                    std::vector<PaletteEntry> palette, std::uint32_t newWidth,
                    std::uint32_t newHeight, FilterIndex filter, RowSink sink,
                    const ResampleOptions& options = {});
    // Stops the workers and waits for them: safe at any point.
    ~WindowResampler();
    WindowResampler(const WindowResampler&) = delete;
    WindowResampler& operator=(const WindowResampler&) = delete;

    // Room for the next source rows: at most `wanted`, at least one, waiting
    // while every slot is taken. Errors of the workers surface here.
    std::span<std::uint8_t* const> Lend(std::uint32_t wanted);
    // The first `count` rows of the last Lend are written.
    void Written(std::uint32_t count);
    // After the last source row: every target row is made before it returns.
    void Finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace rastrel
