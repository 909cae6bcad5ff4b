// The engine's store and list seams over the shared settings store and list
// files.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "common/engine_settings.h"
#include "common/list_files.h"
#include "engine/core/ports.h"

namespace kestrine::engine {

// Both keys share one state: what a busy store refused is kept and written
// later (common/engine_settings.h), and a damaged store is written no more.
class StoreSettings final : public SettingsStore {
  public:
    explicit StoreSettings(std::filesystem::path storeFile);

    std::string readString(std::string_view name, std::string_view fallback) override;
    int32_t readInteger(std::string_view name, int32_t fallback) override;
    bool readBool(std::string_view name, bool fallback) override;
    void writeString(std::string_view name, std::string_view value) override;
    void writeInteger(std::string_view name, int32_t value) override;
    // The desktop key always exists where the system came from; here it is
    // made on first use, so the values are there for whoever reads them.
    void writeDesktopString(std::string_view name, std::string_view value) override;
    void writeDesktopInteger(std::string_view name, int32_t value) override;
    void addToInteger(std::string_view name, int32_t delta) override;
    void addToNumberText(std::string_view name, int64_t delta) override;
    uint64_t unansweredReads() override { return settings_.UnansweredReads(); }
    void beginOperation() override;
    void endOperation() override;

    // How long the event loop may wait for a store another program holds.
    void setWaitBound(std::chrono::milliseconds bound) { settings_.SetWaitBound(bound); }
    // Called after a write that the store refused, while values wait to be written.
    void onValuesKept(std::function<void()> hook) { onKept_ = std::move(hook); }
    bool writeKeptValues(std::chrono::milliseconds wait) const {
        return settings_.WriteKeptValues(wait);
    }
    bool hasKeptValues() const { return settings_.HasKeptValues(); }
    // Called once when the store is found damaged, with the reason.
    void onDamage(std::function<void(const std::string&)> report) {
        settings_.OnDamage(std::move(report));
    }

    const EngineSettings& engineSettings() const { return settings_; }

  private:
    void noteKept();

    EngineSettings settings_;
    EngineSettings desktop_;
    std::function<void()> onKept_;
    int operations_ = 0;
    std::optional<RegistryStore::ConnectionHold> connection_;
};

// The list files in `listFolder`, reporting through `notify`
// (title, text, icon kind).
class FileWallpaperList final : public WallpaperList, private ListNotifier {
  public:
    using Notify = std::function<void(const std::string&, const std::string&, IconKind)>;
    FileWallpaperList(StoreSettings& settings, const Texts& texts, std::filesystem::path listFolder,
                      std::string logonName, Notify notify);

    Pick pick(ChangeDirection direction) override;
    SetPick pickSet(
        ChangeDirection direction, const std::vector<Shape>& monitors, bool matchShape,
        const std::function<std::optional<Shape>(const std::string&)>& shapeOf) override;
    std::optional<std::string> resolve(int32_t index) override;

  private:
    // The list as a change finds it; `end` set when the change ends there.
    struct Loaded {
        std::optional<Pick::Outcome> end;
        int32_t index = 0;
        int32_t entries = 0;
        int32_t changeType = 0;
        bool unreadable = false;
        std::vector<std::string> lines;
    };
    Loaded load();
    // The existing picture file at `position`; otherwise the user is told.
    std::optional<std::string> pictureAt(std::vector<std::string>& lines, int32_t position);
    void ListError(std::string_view titleKey, std::string_view textKey,
                   const std::optional<std::string>& argument) override;

    StoreSettings& settings_;
    const Texts& texts_;
    std::filesystem::path listFolder_;
    std::string logonName_;
    Notify notify_;
};

}  // namespace kestrine::engine
