// The interface themes of the settings program: style sheets and palettes of our
// own for menus, the menu bar, toolbars, the status bar and docked panels, the flat
// or raised menus, and the desktop's own style or Fusion.
#pragma once

#include <QString>

#include "settings/services/view_settings.h"

namespace kestrine::settings {

// Applies a look to the whole program at once; every open window repaints.
void ApplyLook(bool desktopStyle, FlatMenuMode flatMenus, const QString& theme);

// Reads "EnableXPStyles", "FlatMenuStyles" and "CurrentTheme" and applies them
// (an unknown theme as "Office2003").
void ApplyViewSettings();

// What ApplyLook last applied, for tests and screenshots.
struct AppliedLook {
    QString styleName;
    QString theme;
    bool flatMenus = true;
};
AppliedLook CurrentLook();

// The style sheet of a theme with flat or raised menus (exposed for tests).
QString ThemeStyleSheet(const QString& theme, bool flatMenus);

}  // namespace kestrine::settings
