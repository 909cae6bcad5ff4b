// TMain: the settings window. Six pages switched only by the page actions, the 47
// actions with their menus, the status bar, and the control of the engine.
#pragma once

#include <QActionGroup>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "settings/app/common_form.h"
#include "settings/app/page.h"
#include "settings/services/settings_store.h"
#include "settings/services/startup_errors.h"

namespace kestrine::settings {

class TPageWallSettings;
class TPageWallpapers;
class TPageApplications;
class TPageShortCuts;
class TPageOther;
class TPageStatistics;

// What the window needs from outside; the program passes the real things, tests their own.
struct TMainEnvironment {
    std::string programFolder;  // with a trailing "/"
    TSettingsPlaces places;
    std::unique_ptr<TEngineLink> engine;
    std::function<void(int level)> setPriority;
    std::function<bool(const QUrl&)> openUrl;

    // The running program's: the user's folders, the endpoint, the desktop's opener.
    static TMainEnvironment ForProgram(const std::string& programFolder);
};

// A settings-program value beside the shared ones: the address ActHomePage opens;
// empty means the program's own help page.
inline constexpr schema::StringValue kHomePage{"HomePage", "", ""};

class TMain final : public TCommonForm, public TPageHost {
  public:
    explicit TMain(TMainEnvironment environment);
    ~TMain() override;

    // TPageHost.
    TSettingsState& State() override { return state_; }
    const SettingAccess& Access() const override;
    const std::string& ProgramFolder() const override { return env_.programFolder; }
    QWidget* Window() override { return this; }
    QAction* Action(ActionId id) const override { return actions_[static_cast<std::size_t>(id)]; }
    QMenu* Menu(std::string_view name) const override;
    QIcon OwnImage(int index) const override;
    TFormatExts& FormatExts() override { return formatExts_; }
    TEngineLink& Engine() override { return *env_.engine; }
    const std::string& CategoryText(int actionIndex) const override {
        return categories_.at(static_cast<std::size_t>(actionIndex));
    }
    void SetStatusText(const QString& text) override;
    void UpdateActions() override;
    void ApplyShortCuts() override;
    void ShowPage(int page) override { ActSettingsWallExecute(page); }

    void LoadSettings();
    void SaveSettings();
    // The shared handler of the six page actions: shows page `tag`, then PagesChange.
    void ActSettingsWallExecute(int tag);
    void PagesChange();
    // The page shown, -1 when none is.
    int CurrentPage() const;
    QString StatusText() const;

    TPageWallSettings* pageWallSettings() const { return pageWallSettings_; }
    TPageWallpapers* pageWallpapers() const { return pageWallpapers_; }
    TPageApplications* pageApplications() const { return pageApplications_; }
    TPageShortCuts* pageShortCuts() const { return pageShortCuts_; }
    TPageOther* pageOther() const { return pageOther_; }
    TPageStatistics* pageStatistics() const { return pageStatistics_; }
    QMenuBar* menuBar() const { return menuMain_; }

  protected:
    bool IsMainForm() const override { return true; }
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void CreateActions();
    void CreateMenus();
    void PreparePages();
    void TranslateCategories();
    // ActionsExecute, then the action's own handler, errors to the error dialog.
    void Execute(int index);
    void RunAction(int index);
    void ActNextWallExecute(bool next);
    void ActStayOnTopExecute();
    void ActPreviewExecute();
    QUrl HelpPage() const;
    void ActHelpExecute();
    void ActHomePageExecute();
    void ApplyPreviewModes();
    void FormDestroy();

    TMainEnvironment env_;
    TSettingsState state_;
    TFormatExts formatExts_;
    std::array<QAction*, kActionCount> actions_{};
    std::array<std::string, kActionCount> categories_;
    QMenuBar* menuMain_ = nullptr;
    QMenu* menuWallpapers_ = nullptr;
    QMenu* menuApplications_ = nullptr;
    QMenu* menuPreview_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QWidget* noPage_ = nullptr;
    QStatusBar* status_ = nullptr;
    QTimer* timerStatus_ = nullptr;
    TPageWallSettings* pageWallSettings_ = nullptr;
    TPageWallpapers* pageWallpapers_ = nullptr;
    TPageApplications* pageApplications_ = nullptr;
    TPageShortCuts* pageShortCuts_ = nullptr;
    TPageOther* pageOther_ = nullptr;
    TPageStatistics* pageStatistics_ = nullptr;
    std::array<TPage*, kPageCount> pageList_{};
    bool destroyed_ = false;
};

// The window as the program starts it: built, then shown, and only then the first of
// the errors met on the way (kept by `errors`, which also learns of a store that
// could not be read), once.
std::unique_ptr<TMain> OpenMainWindow(TMainEnvironment environment, TStartupErrors& errors);

}  // namespace kestrine::settings
