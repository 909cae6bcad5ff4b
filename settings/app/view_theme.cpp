#include "settings/app/view_theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include "settings/services/dialog_settings.h"
#include "settings/services/program_settings.h"

namespace kestrine::settings {
namespace {

struct ThemeColours {
    const char* name;
    const char* window;     // window and button faces
    const char* barTop;     // menu bar, toolbars and status bar: gradient top
    const char* barBottom;  // and bottom
    const char* menu;       // popup background
    const char* gutter;     // the strip left of menu items
    const char* hot;        // highlighted item
    const char* hotBorder;  // and its frame
    const char* hotText;    // and its text
    const char* border;     // popup frame
    const char* highlight;  // selection in lists
};

// Colours of our own for each registered name; "Default" keeps the style's palette.
constexpr ThemeColours kThemes[] = {
    {"Default", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr},
    {"Dream", "#f4eefa", "#fbf7ff", "#ddc9f0", "#fdfbff", "#ece0f8", "#e8d4fb", "#8a56c2",
     "#3b1f5c", "#a58bc4", "#9a6fcf"},
    {"Office2003", "#eef3fb", "#e3effe", "#9ebef5", "#fcfcf9", "#c9dbf6", "#ffeec2", "#000080",
     "#000000", "#7f9db9", "#316ac5"},
    {"OfficeXP", "#f2f1ed", "#fafaf7", "#e5e2d9", "#fcfcfc", "#e8e6df", "#c1d2ee", "#316ac5",
     "#000000", "#8a867a", "#316ac5"},
};

// Null for "Default" and unknown names: the style's own colours.
const ThemeColours* ColoursOf(const QString& theme) {
    for (const ThemeColours& colours : kThemes) {
        if (theme == QLatin1String(colours.name)) return colours.window ? &colours : nullptr;
    }
    return nullptr;
}

AppliedLook& Applied() {
    static AppliedLook look;
    return look;
}

// The style the program started with: the desktop's own. Asked before the first
// style sheet, which puts a proxy without a name in front of the style.
const QString& DesktopStyleName() {
    static const QString name = QApplication::style()->name();
    return name;
}

QString& ActiveStyleName() {
    static QString name = DesktopStyleName();
    return name;
}

const QPalette& DesktopPalette() {
    static const QPalette palette = QApplication::palette();
    return palette;
}

QPalette PaletteOf(const ThemeColours* colours) {
    QPalette palette = QApplication::style()->standardPalette();
    if (!colours) return palette;
    const QColor window(QLatin1String(colours->window));
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::Highlight, QColor(QLatin1String(colours->highlight)));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

}  // namespace

QString ThemeStyleSheet(const QString& theme, bool flatMenus) {
    const ThemeColours* c = ColoursOf(theme);
    QString sheet;
    if (c) {
        auto colour = [](const char* value) { return QLatin1String(value); };
        const QString bar =
            QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
                .arg(colour(c->barTop), colour(c->barBottom));
        sheet += QStringLiteral("QMenuBar, QToolBar, QStatusBar { background: %1; }\n").arg(bar);
        sheet += QStringLiteral("QDockWidget::title { background: %1; padding: 3px; }\n").arg(bar);
        sheet += QStringLiteral("QMenuBar::item { background: transparent; padding: 3px 8px; }\n");
        sheet += QStringLiteral(
                     "QMenuBar::item:selected { background: %1; color: %2; border: 1px solid %3; "
                     "}\n")
                     .arg(colour(c->hot), colour(c->hotText), colour(c->hotBorder));
        sheet += QStringLiteral(
                     "QMenu { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, "
                     "stop:0.12 %1, stop:0.121 %2, stop:1 %2); }\n")
                     .arg(colour(c->gutter), colour(c->menu));
        sheet += QStringLiteral("QMenu::item { padding: 4px 24px 4px 30px; color: black; }\n");
        sheet += QStringLiteral(
                     "QMenu::item:selected { background: %1; color: %2; border: 1px solid %3; }\n")
                     .arg(colour(c->hot), colour(c->hotText), colour(c->hotBorder));
        sheet += QStringLiteral("QMenu::item:disabled { color: gray; }\n");
        sheet += QStringLiteral(
                     "QMenu::separator { height: 1px; background: %1; margin: 3px 4px "
                     "3px 30px; }\n")
                     .arg(colour(c->border));
        sheet += flatMenus
                     ? QStringLiteral("QMenu { border: 1px solid %1; }\n").arg(colour(c->border))
                     : QStringLiteral("QMenu { border: 3px outset %1; }\n").arg(colour(c->gutter));
    } else if (!flatMenus) {
        sheet += QStringLiteral("QMenu { border: 3px outset palette(button); }\n");
    }
    return sheet;
}

void ApplyLook(bool desktopStyle, FlatMenuMode flatMenus, const QString& theme) {
    const QString wanted = desktopStyle ? DesktopStyleName() : QStringLiteral("Fusion");
    (void)DesktopPalette();
    if (ActiveStyleName().compare(wanted, Qt::CaseInsensitive) != 0) {
        if (QStyle* style = QStyleFactory::create(wanted)) {
            QApplication::setStyle(style);
            ActiveStyleName() = wanted;
        }
    }
    // Every desktop here draws its menus flat, so "automatic" is flat.
    const bool flat = flatMenus != FlatMenuMode::Never;
    const ThemeColours* colours = ColoursOf(theme);
    QPalette palette =
        colours ? PaletteOf(colours) : (desktopStyle ? DesktopPalette() : PaletteOf(nullptr));
    // A selection looks the same whether or not its list has the focus; Fusion would
    // draw an unfocused one white on light grey.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    }
    QApplication::setPalette(palette);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Never an empty sheet: Qt drops its sheet style for one and, taking a sheet again,
        // keeps widgets destroyed meanwhile in its caches (a crash at a later change).
        const QString sheet = ThemeStyleSheet(theme, flat);
        app->setStyleSheet(sheet.isEmpty() ? QStringLiteral("* {}") : sheet);
    }
    Applied() = {ActiveStyleName(), theme, flat};
}

void ApplyViewSettings() {
    // What cannot be read gives the default look, not none; the error is still told.
    std::exception_ptr error;
    const TViewSettings stored = ReadViewSettings(ProgramSettings(), error);
    ApplyLook(stored.enableXPStyles, FlatMenuModeOf(stored.flatMenuStyles),
              QString::fromStdString(ThemeToApply(stored.currentTheme, RegisteredThemes())));
    if (error) std::rethrow_exception(error);
}

AppliedLook CurrentLook() {
    return Applied();
}

}  // namespace kestrine::settings
