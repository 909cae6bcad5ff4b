#include "convert/placement_rows.h"

#include <algorithm>
#include <cstring>

#include "convert/paint.h"
#include "core/checked.h"
#include "resample/source_rows.h"

namespace rastrel {
namespace {

// Rows copied at their own size are handed over this many at a time.
constexpr std::uint32_t kCopyRows = 16;

}  // namespace

bool PlacementRows::Begin(const RowLayout& layout) {
    std::optional<PlannedCanvas> plan;
    try {
        plan = planner_(layout.width, layout.height);
    } catch (...) {
        return false;
    }
    if (!plan || layout.width == 0 || layout.height == 0) return false;
    const Placement& p = plan->placement;
    // Tiles use the picture again and again; they need it whole.
    if (p.cols != 1 || p.rows != 1) return false;
    std::optional<FilterIndex> filter;
    if (p.resample) {
        filter = FilterFromArgument(filter_);
        if (!filter || p.copyW <= 0 || p.copyH <= 0 || p.copyW > kMaxDimension ||
            p.copyH > kMaxDimension) {
            return false;
        }
    } else if (p.replaceCanvas) {
        return false;
    }
    if (p.replaceCanvas && observer_) return false;
    plan_ = *plan;
    layout_ = layout;
    const auto newW = static_cast<std::uint32_t>(p.copyW);
    const auto newH = static_cast<std::uint32_t>(p.copyH);
    if (p.resample && p.replaceCanvas) {
        canvas_ = Bitmap(newW, newH, PixelFormat::Bgr24);
    } else {
        // The background goes in row by row, beside each row of the picture as
        // it comes (on the worker threads), as PaintPlacement has it: the
        // background colour where the placement fills, else white.
        // Its rows are written on the worker threads, page faults and all.
        canvas_ =
            Bitmap(plan_.width, plan_.height, PixelFormat::Bgra32, Bitmap::Pages::OnFirstTouch);
        const PaletteEntry c = p.fill ? ResolveColor(backColor_) : PaletteEntry{255, 255, 255};
        background_ = std::uint32_t{c.blue} | (std::uint32_t{c.green} << 8) |
                      (std::uint32_t{c.red} << 16) | (0xFFu << 24);
        // Before the resampler: its workers make the rows whose windows hold
        // no source rows (every weight 0) as soon as they start.
        if (observer_) observer_->Started(canvas_);
    }
    if (p.resample) {
        RowSink sink;
        if (p.replaceCanvas) {
            sink = [this, newW](std::uint32_t j, const std::uint8_t* row) {
                std::memcpy(canvas_.row(j), row, std::size_t{newW} * 3);
            };
        } else {
            sink = [this, newW](std::uint32_t j, const std::uint8_t* row) {
                const std::int64_t y = plan_.placement.y + j;
                if (y >= 0 && y < canvas_.height()) {
                    PutRow(static_cast<std::uint32_t>(y), row, newW);
                }
            };
        }
        resampler_ =
            std::make_unique<WindowResampler>(layout.width, layout.height, layout.format,
                                              layout.palette, newW, newH, *filter, std::move(sink));
    } else {
        const std::size_t stride = Bitmap::Stride(layout.width, layout.format);
        rows_.assign(MulOrThrow(stride, kCopyRows, "bitmap"), 0);
        bgr_.resize(MulOrThrow(layout.width, 3, "bitmap"));
        lent_.resize(kCopyRows);
        for (std::uint32_t i = 0; i < kCopyRows; ++i) lent_[i] = rows_.data() + i * stride;
    }
    started_ = true;
    if (p.resample && p.replaceCanvas) return true;
    // The rows the picture does not reach are background alone.
    const std::int64_t h = canvas_.height();
    const std::int64_t copyH = p.resample ? p.copyH : layout.height;
    const auto top = static_cast<std::uint32_t>(std::clamp<std::int64_t>(p.y, 0, h));
    const auto bottom = static_cast<std::uint32_t>(std::clamp<std::int64_t>(p.y + copyH, 0, h));
    for (std::uint32_t y = 0; y < canvas_.height(); ++y) {
        if (y < top || y >= bottom) FillSpan(y, 0, canvas_.width());
    }
    if (observer_) {
        observer_->Final(0, top);
        observer_->Final(bottom, static_cast<std::uint32_t>(h - bottom));
    }
    return true;
}

void PlacementRows::FillSpan(std::uint32_t y, std::int64_t from, std::int64_t to) {
    from = std::max<std::int64_t>(from, 0);
    to = std::min<std::int64_t>(to, canvas_.width());
    if (from >= to) return;
    auto* row = reinterpret_cast<std::uint32_t*>(canvas_.row(y));
    std::fill(row + from, row + to, background_);
}

void PlacementRows::PutRow(std::uint32_t y, const std::uint8_t* bgr, std::uint32_t width) {
    const std::int64_t x = plan_.placement.x;
    FillSpan(y, 0, x);
    FillSpan(y, x + width, canvas_.width());
    CopyBgr24Row(canvas_, bgr, width, x, y);
    if (observer_) observer_->Final(y, 1);
}

std::span<std::uint8_t* const> PlacementRows::Lend(std::uint32_t wanted) {
    if (resampler_) return resampler_->Lend(wanted);
    return std::span<std::uint8_t* const>(lent_).first(std::clamp(wanted, 1u, kCopyRows));
}

void PlacementRows::Written(std::uint32_t count) {
    if (resampler_) {
        resampler_->Written(count);
        return;
    }
    const Placement& p = plan_.placement;
    for (std::uint32_t i = 0; i < count; ++i, ++next_) {
        const std::int64_t y = p.y + next_;
        if (y < 0 || y >= canvas_.height()) continue;
        const std::uint8_t* row =
            RowAsBgr24(lent_[i], layout_.width, layout_.format, layout_.palette, bgr_.data());
        PutRow(static_cast<std::uint32_t>(y), row, layout_.width);
    }
}

Bitmap PlacementRows::Finish() {
    if (resampler_) {
        resampler_->Finish();
        resampler_.reset();
    }
    return std::move(canvas_);
}

}  // namespace rastrel
