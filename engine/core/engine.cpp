#include "engine/core/engine.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "common/current_monitors.h"
#include "engine/core/guard.h"
#include "engine/core/image_library.h"
#include "engine/core/monitor_plan.h"
#include "engine/core/statistics.h"

namespace kestrine::engine {
namespace {

// The folders above the bitmap and the log are made on demand, private to
// the user.
void makeParentFolders(const std::string& file) {
    for (std::size_t slash = file.find('/', 1); slash != std::string::npos;
         slash = file.find('/', slash + 1))
        mkdir(file.substr(0, slash).c_str(), 0700);
}

// The bitmap the desktop showed until now, kept open while its successor is
// made and shown: replacing the last name of a file of tens of megabytes
// frees its cached pages on the spot, which would delay the new picture.
class HeldFile {
  public:
    explicit HeldFile(const std::string& path)
        : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~HeldFile() {
        if (fd_ >= 0) close(fd_);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

  private:
    int fd_;
};

// The picture "CurrentMonitors" names for a monitor, when it is still there to read.
std::string currentPictureOf(const std::vector<MonitorPicture>& monitors,
                             const std::string& monitor) {
    for (const MonitorPicture& m : monitors) {
        if (m.monitor == monitor && !m.picture.empty() && access(m.picture.c_str(), R_OK) == 0) {
            return m.picture;
        }
    }
    return {};
}

}  // namespace

Engine::Engine(EngineServices services, EnginePaths paths, EngineHooks hooks)
    : services_(services),
      paths_(std::move(paths)),
      hooks_(std::move(hooks)),
      scheduler_(services_.settings, services_.texts, services_.clock, services_.intervalTimer,
                 services_.pauseTimer,
                 Scheduler::Hooks{[this](ChangeDirection d) { changeWallpaper(d); },
                                  [this](const std::string& text) {
                                      if (hooks_.countdown) hooks_.countdown(text);
                                  }}),
      sizes_(paths_.library) {}

void Engine::countStart() {
    incrementCounter(services_.settings, schema::kExecCount.name);
}

void Engine::reloadSettings(bool restart) {
    StoreOperation operation(services_.settings);
    if (hooks_.applyPriority) hooks_.applyPriority(services_.settings.read(kCorePriorityChoice));
    if (hooks_.registerHotKeys) hooks_.registerHotKeys();
    if (restart) scheduler_.restartSchedule();
}

protocol::ChangeAnswer Engine::changeWallpaper(ChangeDirection direction) {
    using Outcome = WallpaperList::Pick::Outcome;
    StoreOperation operation(services_.settings);
    scheduler_.holdForChange();
    std::optional<platform::MonitorLayout> layout;
    if (hooks_.monitorLayout) layout = hooks_.monitorLayout();
    WallpaperList::SetPick pick;
    if (ownPictures(layout)) {
        std::vector<Shape> shapes;
        for (const platform::Monitor* m : PictureOrder(*layout)) {
            shapes.push_back(ShapeOf(m->bounds.width(), m->bounds.height()));
        }
        pick = services_.list.pickSet(direction, shapes,
                                      services_.settings.read(schema::kMatchOrientation),
                                      [this](const std::string& p) { return sizes_.shape(p); });
        sizes_.release();
    } else {
        WallpaperList::Pick one = services_.list.pick(direction);
        pick.outcome = one.outcome;
        if (one.outcome == Outcome::Picture) pick.paths = {std::move(one.path)};
    }
    if (pick.outcome == Outcome::EmptyList) return protocol::ChangeAnswer::EmptyList;
    if (pick.outcome == Outcome::StoreBusy) {
        // A store held elsewhere that gave nothing to go on is no empty list: the
        // schedule goes on and the next change tries again.
        std::fprintf(stderr,
                     "kestrine: the settings store is held by another program; "
                     "the wallpaper was not changed\n");
        scheduler_.resumeAfterChange();
        return protocol::ChangeAnswer::StoreBusy;
    }
    protocol::ChangeAnswer answer = protocol::ChangeAnswer::NoPicture;
    if (pick.outcome == Outcome::Picture && !pick.paths.empty()) {
        answer = applyPictures(pick.paths, layout);
        // A change leaves tens of megabytes freed but still held by the
        // allocator; they go back to the system, so the idle engine stays small.
        malloc_trim(0);
    }
    scheduler_.resumeAfterChange();
    if (hooks_.refreshInfoWindow) hooks_.refreshInfoWindow();
    // A failed change changed nothing, and the count says how many were made.
    if (answer == protocol::ChangeAnswer::Changed || answer == protocol::ChangeAnswer::Guarded) {
        incrementCounter(services_.settings, schema::kChangesCount.name);
    }
    if (services_.settings.read(schema::kCloseAfterChange) && hooks_.postClose) hooks_.postClose();
    return answer;
}

void Engine::tellFailure(protocol::ChangeAnswer answer, const std::string& text) {
    if (toldFailure_ == answer) return;
    toldFailure_ = answer;
    notifyUser(services_.texts.text("ChangeWallError"), text, IconKind::Error);
}

bool Engine::ownPictures(const std::optional<platform::MonitorLayout>& layout) {
    return layout && layout->monitors.size() > 1 &&
           MonitorModeFrom(services_.settings.read(kMonitorModeChoice)) == MonitorMode::OwnPictures;
}

protocol::ChangeAnswer Engine::applyWallpaper(const std::string& path) {
    std::optional<platform::MonitorLayout> layout;
    if (hooks_.monitorLayout) layout = hooks_.monitorLayout();
    return applyPictures({path}, layout);
}

protocol::ChangeAnswer Engine::applyPictures(const std::vector<std::string>& paths,
                                             const std::optional<platform::MonitorLayout>& layout) {
    SettingsStore& settings = services_.settings;
    const std::string& path = paths.front();
    const Texts& texts = services_.texts;

    std::string foreground = services_.foreground.path();
    if (std::optional<std::string> entry =
            guardedEntry(settings.read(schema::kApplications), foreground)) {
        LocalDateTime when = localDateTimeNow();
        makeParentFolders(paths_.log);
        if (!appendLogLine(paths_.log, abortLogLine(texts, when.date, when.time, foreground)))
            std::fprintf(stderr, "kestrine: cannot write %s\n", paths_.log.c_str());
        lastChangeTick_ = services_.clock.nowMs();
        return protocol::ChangeAnswer::Guarded;
    }

    Painted painted = paint(paths, layout);
    const std::string& failed = painted.image.empty() ? path : painted.image;
    switch (painted.converted) {
        case ConvertOutcome::LibraryMissing:
            notifyUser(texts.text("UnableToLoad"),
                       texts.format("LoadCoreError", {kImageLibraryFile}), IconKind::Error);
            if (!painted.detail.empty())
                std::fprintf(stderr, "kestrine: %s\n", painted.detail.c_str());
            return protocol::ChangeAnswer::NoImageLibrary;
        case ConvertOutcome::ExportMissing:
            notifyUser(texts.text("UnableToLoad"),
                       texts.format("LoadConvToWallError", {kImageLibraryFile}), IconKind::Error);
            return protocol::ChangeAnswer::NoImageLibrary;
        case ConvertOutcome::Failed:
            std::fprintf(stderr, "kestrine: %s: %s\n", failed.c_str(), painted.detail.c_str());
            return protocol::ChangeAnswer::NotConverted;
        case ConvertOutcome::NoScreen:
            std::fprintf(stderr, "kestrine: %s: %s\n", failed.c_str(), painted.detail.c_str());
            tellFailure(protocol::ChangeAnswer::NoScreen,
                        texts.format("NoScreenSize", {painted.detail}));
            return protocol::ChangeAnswer::NoScreen;
        case ConvertOutcome::Written:
            break;
    }

    lastChangeTick_ = services_.clock.nowMs();
    // A desktop that refused the bitmap has not changed: "Current" names the
    // picture on the desktop, and saying (or sounding) that it changed would be false.
    if (!painted.shown && !services_.wallpaper.unserved().empty()) {
        // Nothing changes that while the engine runs: said once, not at every change.
        if (!toldUnserved_) {
            notifyUser(texts.text("ChangeWallError"),
                       texts.format("DesktopUnserved", {services_.wallpaper.unserved()}),
                       IconKind::Error);
        }
        toldUnserved_ = true;
        return protocol::ChangeAnswer::NotShown;
    }
    if (!painted.shown) {
        std::fprintf(stderr, "kestrine: the %s desktop did not take %s\n",
                     services_.wallpaper.name(), paths_.bitmap.c_str());
        tellFailure(protocol::ChangeAnswer::NotShown,
                    texts.format("WallpaperNotShown", {"\"" + path + "\""}));
        return protocol::ChangeAnswer::NotShown;
    }
    toldFailure_.reset();
    settings.writeString(schema::kCurrent.name, path);
    settings.writeString(schema::kCurrentMonitors.name, painted.monitorsText);
    if (paths.size() > 1) {
        std::string list;
        for (const auto& [name, picture] : painted.monitors) {
            if (!list.empty()) list += "\r\n";
            list += texts.format("MonitorWallpaper", {name, "\"" + picture + "\""});
        }
        notifyUser("", texts.format("WallChangesMonitors", {list}), IconKind::Information);
    } else {
        notifyUser("", texts.format("WallChanges", {"\"" + path + "\""}), IconKind::Information);
    }
    if (settings.read(schema::kPlaySound) && hooks_.playSound) {
        hooks_.playSound(settings.read(schema::kSoundFile));
    }
    return protocol::ChangeAnswer::Changed;
}

Engine::Painted Engine::paint(const std::vector<std::string>& paths,
                              const std::optional<platform::MonitorLayout>& layout) {
    SettingsStore& settings = services_.settings;
    ConvertRequest request;
    request.image = paths.front();
    request.bitmap = paths_.bitmap;
    request.largeViewType = settings.read(kLargeViewTypeChoice);
    request.smallViewType = settings.read(kSmallViewTypeChoice);
    request.filter = settings.read(kFilterChoice);
    request.backColor = settings.read(schema::kBackColor);
    request.useWorkArea = settings.read(schema::kTaskBarSize);
    makeParentFolders(paths_.bitmap);

    knownLayout_ = layout;
    const MonitorMode mode = MonitorModeFrom(settings.read(kMonitorModeChoice));
    const MonitorPlan plan = PlanMonitors(layout, mode, request.useWorkArea, paths_.bitmap);
    const bool own = mode == MonitorMode::OwnPictures && !plan.single();
    std::vector<std::string> images;
    for (std::size_t k = 0; own && k < plan.canvases.size(); ++k) {
        images.push_back(paths[k % paths.size()]);
    }

    Painted painted;
    const HeldFile shownBefore(paths_.bitmap);
    if (layout) {
        const std::vector<const platform::Monitor*> order = PictureOrder(*layout);
        for (std::size_t k = 0; k < order.size(); ++k) {
            const std::string& picture = own ? paths[k % paths.size()] : paths.front();
            painted.monitors.emplace_back(order[k]->name, picture);
            painted.monitorsText += CurrentMonitorsLine(order[k]->name, picture);
        }
    }
    if (plan.single() && plan.singleScreen) {
        painted.converted =
            convertForScreens(paths_.library, request, {*plan.singleScreen}, painted.detail);
    } else {
        painted.converted = plan.single()
                                ? convertWithLibrary(paths_.library, request, painted.detail)
                                : convertForScreens(paths_.library, request, plan.canvases,
                                                    painted.detail, images, &painted.image);
    }
    if (painted.converted != ConvertOutcome::Written) return painted;
    settings.writeDesktopInteger(schema::kTileWallpaper, 0);
    settings.writeDesktopInteger(schema::kWallpaperStyle, 0);
    settings.writeDesktopString(schema::kWallpaper, plan.wallpaperFile);
    painted.shown = plan.single() ? services_.wallpaper.apply(paths_.bitmap)
                                  : services_.wallpaper.applyMonitors(plan.pictures);
    // Files of an earlier layout go once the desktop no longer shows them.
    if (painted.shown) RemoveStaleMonitorFiles(plan, paths_.bitmap);
    return painted;
}

void Engine::monitorsChanged() {
    if (!hooks_.monitorLayout) return;
    StoreOperation operation(services_.settings);
    std::optional<platform::MonitorLayout> layout = hooks_.monitorLayout();
    const bool first = !knownLayout_;
    if (!first && *knownLayout_ == layout) return;
    knownLayout_ = layout;
    if (first) return;
    const std::string current = services_.settings.read(schema::kCurrent);
    if (current.empty() || access(current.c_str(), R_OK) != 0) return;
    std::vector<std::string> pictures = {current};
    // Pictures of their own stay with their monitors; a new monitor gets the primary's.
    // A list whose first line is not "Current" is from before another program changed it.
    const std::vector<MonitorPicture> known =
        ParseCurrentMonitors(services_.settings.read(schema::kCurrentMonitors));
    if (FollowsCurrent(known, current) && ownPictures(layout)) {
        pictures.clear();
        for (const platform::Monitor* m : PictureOrder(*layout)) {
            std::string picture = currentPictureOf(known, m->name);
            pictures.push_back(picture.empty() ? current : picture);
        }
    }
    const Painted painted = paint(pictures, layout);
    if (painted.converted != ConvertOutcome::Written) {
        std::fprintf(stderr, "kestrine: %s: %s\n", current.c_str(), painted.detail.c_str());
    } else if (!painted.shown) {
        // A desktop nobody serves said why at its first change.
        if (services_.wallpaper.unserved().empty()) {
            std::fprintf(stderr, "kestrine: the %s desktop did not take the new layout\n",
                         services_.wallpaper.name());
        }
    } else {
        services_.settings.writeString(schema::kCurrentMonitors.name, painted.monitorsText);
    }
}

void Engine::notifyUser(const std::string& title, const std::string& text, IconKind kind) {
    if (!services_.settings.read(schema::kShowBaloons)) return;
    services_.balloons.showBalloon(title.empty() ? "Kestrine" : "Kestrine - " + title, text, kind);
}

int64_t Engine::handleRequest(const protocol::CommandRequest& request) {
    StoreOperation operation(services_.settings);
    switch (protocol::ClassifyEngineRequest(request)) {
        case protocol::EngineRequest::ChangePrevious:
        case protocol::EngineRequest::ChangeNext: {
            const protocol::ChangeAnswer answer = changeWallpaper(
                protocol::ClassifyEngineRequest(request) == protocol::EngineRequest::ChangeNext
                    ? ChangeDirection::Next
                    : ChangeDirection::Previous);
            // Other programs have always had 0 for a change, whatever became of it.
            if (request.lParam == protocol::kAskChangeAnswer) return int64_t(answer);
            break;
        }
        case protocol::EngineRequest::ShowSettings:
            if (hooks_.showSettingsProgram) hooks_.showSettingsProgram();
            break;
        case protocol::EngineRequest::ConfigureHotKeys:
            return hooks_.configureHotKeys && hooks_.configureHotKeys() ? 1 : 0;
        case protocol::EngineRequest::QueryUptime:
            return protocol::UptimeAnswer(uint64_t(services_.clock.nowMs()), uint64_t(startTick_));
        case protocol::EngineRequest::Reload:
            // First, so that what the reload reports is in the language just chosen.
            if (hooks_.reloadTexts) hooks_.reloadTexts();
            reloadSettings(true);
            break;
        case protocol::EngineRequest::Close:
            if (hooks_.postClose) hooks_.postClose();
            break;
        case protocol::EngineRequest::Ignored:
            break;
    }
    return 0;
}

void Engine::accountWorkTime() {
    int64_t now = services_.clock.nowMs();
    addWorkTime(services_.settings, now - workCountedTo_);
    workCountedTo_ = now;
}

void Engine::close() {
    accountWorkTime();
}

void Engine::endSession() {
    accountWorkTime();
}

std::string Engine::statisticsText() {
    StoreOperation operation(services_.settings);
    LocalDateTime when = localDateTimeNow();
    StatisticsMoment m{services_.clock.nowMs(), startTick_, lastChangeTick_, when.date, when.time};
    return kestrine::engine::statisticsText(services_.settings, services_.texts, m);
}

std::string Engine::remainingTimeText(int64_t now) {
    StoreOperation operation(services_.settings);
    return kestrine::engine::remainingTimeText(services_.settings, services_.texts, lastChangeTick_,
                                               now);
}

}  // namespace kestrine::engine
