// What every page of the main window gets: the window's services (TPageHost) and a
// base with the calls the window makes around loading, saving and page switches.
#pragma once

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QString>
#include <QWidget>
#include <string>
#include <string_view>

#include "common/setting_access.h"
#include "settings/services/action_table.h"
#include "settings/services/engine_control.h"
#include "settings/services/format_exts.h"
#include "settings/services/settings_state.h"

namespace kestrine::settings {

// The main window as its pages see it.
class TPageHost {
  public:
    virtual ~TPageHost() = default;

    // Everything loaded and saved; the lists' rows live here.
    virtual TSettingsState& State() = 0;
    virtual const SettingAccess& Access() const = 0;
    virtual const std::string& ProgramFolder() const = 0;
    virtual QWidget* Window() = 0;

    virtual QAction* Action(ActionId id) const = 0;
    // The popup menus "MenuWallpapers", "MenuApplications" and "MenuPreview"; null otherwise.
    virtual QMenu* Menu(std::string_view name) const = 0;
    // The window's own small icons: 0 a file of an unrecognised type, 1 a missing file.
    virtual QIcon OwnImage(int index) const = 0;
    // FFormatExts, filled from the image library when the settings were loaded.
    virtual TFormatExts& FormatExts() = 0;
    virtual TEngineLink& Engine() = 0;
    // An action's translated category text ("Category" + n; empty when the key is missing).
    virtual const std::string& CategoryText(int actionIndex) const = 0;

    virtual void SetStatusText(const QString& text) = 0;
    // Re-evaluates the actions' enable rules; call it after rows or the selection change.
    virtual void UpdateActions() = 0;
    // Gives the actions the shortcuts now in State().shortCuts.
    virtual void ApplyShortCuts() = 0;
    // Shows a page the way its page action does.
    virtual void ShowPage(int page) = 0;
};

class TPage : public QWidget {
  public:
    TPage(TPageHost& host, const QString& objectName, QWidget* parent = nullptr)
        : QWidget(parent), host_(host) {
        setObjectName(objectName);
    }

    // After LoadSettings filled the state: controls take their values.
    virtual void LoadPage(const TSettingsState& state) { (void)state; }
    // Before SaveSettings: controls give their values back.
    virtual void SavePage(TSettingsState& state) { (void)state; }
    // The window switched to this page / away from it.
    virtual void PageShown() {}
    virtual void PageHidden() {}

  protected:
    TPageHost& host_;
};

}  // namespace kestrine::settings
