/*
 * Finds the screen size and work area from a process-wide override, from environment text or from
 * the display. CurrentScreenGeometry returns an override whole; otherwise it settles size and area
 * separately, so an area from the environment can replace the one that came with either size. The
 * parsers return nullopt for bad text, which CurrentScreenGeometry turns into an error quoting it.
 * The override is shared state, read and written under its mutex.
 */
#include "convert/screen.h"

#include <charconv>
#include <cstdlib>
#include <mutex>

#include "core/errors.h"

namespace rastrel {
namespace {

std::mutex overrideLock;
std::optional<ScreenGeometry> overrideGeometry;

// A decimal number (optionally negative) taking the whole text.
std::optional<std::int32_t> ParseNumber(std::string_view text) {
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character it cannot use, so "12a" leaves end short and is
    // refused. A value too large for 32 bits sets ec.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

}  // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> ParseScreenSize(std::string_view text) {
    // Splits at the first x, so "1x2x3" leaves "2x3" as the height, which ParseNumber refuses.
    const auto x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    const auto w = ParseNumber(text.substr(0, x));
    const auto h = ParseNumber(text.substr(x + 1));
    if (!w || !h || *w <= 0 || *h <= 0) return std::nullopt;
    return std::pair{static_cast<std::uint32_t>(*w), static_cast<std::uint32_t>(*h)};
}

std::optional<Rect> ParseWorkArea(std::string_view text) {
    std::int32_t v[4];
    for (int i = 0; i < 4; ++i) {
        // Three numbers end at a comma and the fourth takes the rest, so a fifth value leaves a
        // comma in the last piece and fails.
        const auto comma = i < 3 ? text.find(',') : text.size();
        if (comma == std::string_view::npos) return std::nullopt;
        const auto n = ParseNumber(text.substr(0, comma));
        if (!n) return std::nullopt;
        v[i] = *n;
        text.remove_prefix(i < 3 ? comma + 1 : comma);
    }
    if (v[0] >= v[2] || v[1] >= v[3]) return std::nullopt;
    return Rect{v[0], v[1], v[2], v[3]};
}

ScreenGeometry GeometryFromOutput(const Rect& output, std::optional<Rect> workArea) {
    ScreenGeometry g;
    g.width = static_cast<std::uint32_t>(std::max<std::int64_t>(0, output.width()));
    g.height = static_cast<std::uint32_t>(std::max<std::int64_t>(0, output.height()));
    Rect area = output;
    if (workArea) {
        const Rect clipped{
            std::max(workArea->left, output.left), std::max(workArea->top, output.top),
            std::min(workArea->right, output.right), std::min(workArea->bottom, output.bottom)};
        if (clipped.width() > 0 && clipped.height() > 0) area = clipped;
    }
    // Shifts the area to the output's own origin: an output spanning 1920 to 3840 with the same
    // area gives 0 to 1920.
    g.workArea = {area.left - output.left, area.top - output.top, area.right - output.left,
                  area.bottom - output.top};
    return g;
}

void SetScreenGeometryOverride(std::optional<ScreenGeometry> geometry) {
    std::lock_guard lock(overrideLock);
    overrideGeometry = geometry;
}

ScreenGeometry CurrentScreenGeometry() {
    {
        // Held for the copy alone, so a slow display query below does not block
        // SetScreenGeometryOverride.
        std::lock_guard lock(overrideLock);
        if (overrideGeometry) return *overrideGeometry;
    }
    const char* sizeText = std::getenv("RASTREL_SCREEN");
    const char* areaText = std::getenv("RASTREL_WORKAREA");
    std::optional<Rect> area;
    // An empty variable counts as unset. Bad area text raises here, before the display is asked.
    if (areaText && *areaText) {
        area = ParseWorkArea(areaText);
        if (!area) {
            throw Error(
                "EDisplayError",
                std::string("RASTREL_WORKAREA is not left,top,right,bottom: \"") + areaText + "\"");
        }
    }
    ScreenGeometry g;
    if (sizeText && *sizeText) {
        const auto size = ParseScreenSize(sizeText);
        if (!size) {
            throw Error("EDisplayError",
                        std::string("RASTREL_SCREEN is not width x height: \"") + sizeText + "\"");
        }
        g.width = size->first;
        g.height = size->second;
        g.workArea = {0, 0, static_cast<std::int32_t>(g.width),
                      static_cast<std::int32_t>(g.height)};
    } else {
        g = QueryDisplayGeometry();
    }
    if (area) g.workArea = *area;
    return g;
}

}  // namespace rastrel
