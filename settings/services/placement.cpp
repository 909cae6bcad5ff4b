#include "settings/services/placement.h"

#include <algorithm>

#include "common/settings_schema.h"

namespace kestrine::settings {
namespace {

std::string Name(std::string_view className, std::string_view suffix) {
    return std::string(className) + std::string(suffix);
}

std::int32_t Within(std::int32_t value, std::int32_t least, std::int32_t most) {
    return std::max(least, std::min(value, std::max(least, most)));
}

}  // namespace

std::int32_t PlaceOnAxis(std::int32_t stored, std::int32_t size, std::int32_t screenSize) {
    if (stored == schema::kPositionCentred) return (screenSize - size) / 2;
    if (stored < 0) return 0;
    if (static_cast<std::int64_t>(stored) + size > screenSize) return screenSize - size;
    return stored;
}

TFormPlacement LoadFormPlacement(const SettingAccess& a, std::string_view className, bool withSize,
                                 std::int32_t currentWidth, std::int32_t currentHeight,
                                 std::int32_t screenWidth, std::int32_t screenHeight,
                                 std::exception_ptr* firstError) {
    const std::string_view key = schema::kPositionsSubkey;
    bool storeFailed = false;
    auto read = [&](std::string_view suffix, std::int32_t fallback) {
        if (!firstError) return a.ReadSettingInteger(key, Name(className, suffix), fallback);
        // After the store itself failed, every further read would wait for it again.
        if (storeFailed) return fallback;
        try {
            return a.ReadSettingInteger(key, Name(className, suffix), fallback);
        } catch (const WrongTypeError&) {
            if (!*firstError) *firstError = std::current_exception();
        } catch (...) {
            if (!*firstError) *firstError = std::current_exception();
            storeFailed = true;
        }
        return fallback;
    };
    TFormPlacement p;
    p.width = currentWidth;
    p.height = currentHeight;
    if (withSize) {
        p.width = read(schema::kPositionWidth, schema::kDefaultWidth);
        p.height = read(schema::kPositionHeight, schema::kDefaultHeight);
        // A size no screen shows would put the window out of reach.
        p.width = Within(p.width, 1, screenWidth);
        p.height = Within(p.height, 1, screenHeight);
    }
    p.left =
        PlaceOnAxis(read(schema::kPositionLeft, schema::kPositionCentred), p.width, screenWidth);
    p.top =
        PlaceOnAxis(read(schema::kPositionTop, schema::kPositionCentred), p.height, screenHeight);
    p.windowState = read(schema::kPositionWindowState, schema::kDefaultWindowState);
    return p;
}

TPanelPlacement FitPanelPlacement(TPanelPlacement p, std::int32_t screenWidth,
                                  std::int32_t screenHeight) {
    p.width = Within(p.width, kPanelMinWidth, screenWidth);
    p.height = Within(p.height, kPanelMinHeight, screenHeight);
    p.floatingWidth = Within(p.floatingWidth, kPanelMinWidth, screenWidth);
    p.floatingHeight = Within(p.floatingHeight, kPanelMinHeight, screenHeight);
    p.floatingLeft = Within(p.floatingLeft, 0, screenWidth - p.floatingWidth);
    p.floatingTop = Within(p.floatingTop, 0, screenHeight - p.floatingHeight);
    return p;
}

void SaveFormPlacement(const SettingAccess& a, std::string_view className, bool withSize,
                       const TFormPlacement& p) {
    const std::string_view key = schema::kPositionsSubkey;
    a.WriteSettingInteger(key, Name(className, schema::kPositionLeft), p.left);
    a.WriteSettingInteger(key, Name(className, schema::kPositionTop), p.top);
    if (withSize) {
        a.WriteSettingInteger(key, Name(className, schema::kPositionWidth), p.width);
        a.WriteSettingInteger(key, Name(className, schema::kPositionHeight), p.height);
    }
    a.WriteSettingInteger(key, Name(className, schema::kPositionWindowState), p.windowState);
}

}  // namespace kestrine::settings
