#include "settings/app/main_window.h"

#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QStatusTipEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>
#include <cerrno>
#include <random>

#include "common/help_page.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/priority.h"
#include "settings/app/dlg_about.h"
#include "settings/app/dlg_languages.h"
#include "settings/app/dlg_report.h"
#include "settings/app/dlg_theme.h"
#include "settings/app/error_dialog.h"
#include "settings/app/key_table.h"
#include "settings/app/page_applications.h"
#include "settings/app/page_other.h"
#include "settings/app/page_shortcuts.h"
#include "settings/app/page_statistics.h"
#include "settings/app/page_wall_settings.h"
#include "settings/app/page_wallpapers.h"
#include "settings/app/qt_helpers.h"
#include "settings/app/translate_form.h"
#include "settings/app/view_theme.h"
#include "settings/services/exception_info.h"
#include "settings/services/language_service.h"
#include "settings/services/program_settings.h"

namespace kestrine::settings {
namespace {

constexpr int kStatusClearMs = 7500;
const QString kCaption = QStringLiteral("Kestrine UI v2.0");

std::mt19937_64& Shuffler() {
    // Seeded from the clock once, as the window's unit is when it starts.
    static std::mt19937_64 generator(
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    return generator;
}

}  // namespace

TMainEnvironment TMainEnvironment::ForProgram(const std::string& programFolder) {
    TMainEnvironment env;
    env.programFolder = programFolder;
    try {
        const std::string folder = platform::DataFolder();
        if (::access(folder.c_str(), W_OK | X_OK) != 0) {
            platform::ThrowSystemError("cannot write folder \"" + folder + "\"", errno);
        }
        env.places.listFolder = folder;
    } catch (const platform::PlatformError&) {
        // The window still opens; the load shows why and the save leaves the lists.
        env.places.listFolderError = std::current_exception();
        try {
            env.places.listFolder =
                platform::ResolveUserFolders(platform::CurrentUserEnvironment()).data;
        } catch (const platform::PlatformError&) {
        }
    }
    env.places.logonName = platform::LogonName();
    env.places.engineCommand = programFolder + "kestrine";
    env.places.draw = UniformDraws(Shuffler());
    env.places.firstLanguage = FirstStartLanguage(LanguageFolder(), UserLocales());
    env.engine = MakeEngineLink();
    env.setPriority = platform::SetProcessPriorityLevel;
    env.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return env;
}

TMain::TMain(TMainEnvironment environment)
    : TCommonForm(nullptr, QStringLiteral("TMain"), BorderKind::Single),
      env_(std::move(environment)) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    SetClientSize(600, 495);
    if (!env_.places.readable) {
        env_.places.readable = [this](std::string_view name) { return formatExts_.Reads(name); };
    }

    // 1. This program's own priority.
    Guarded([this] {
        if (env_.setPriority) env_.setPriority(Access().Read(schema::kUIPriority));
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CreateActions();
    CreateMenus();
    layout->setMenuBar(menuMain_);
    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("Pages"));
    layout->addWidget(pages_, 1);
    status_ = new QStatusBar(this);
    status_->setObjectName(QStringLiteral("Status"));
    status_->setSizeGripEnabled(false);
    status_->setFixedHeight(20);
    layout->addWidget(status_);

    // 2.
    PreparePages();
    // 3.
    Guarded([] { ApplyViewSettings(); });
    // 4. Design-time texts, then the chosen language.
    TranslateForm(this, "Main", DesignTexts());
    TranslateForm(this, "Main");
    TranslateCategories();
    // 5. The hint hook is event(); exceptions reach ApplicationException.
    // 6.
    setWindowTitle(kCaption);
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        icon.addFile(QStringLiteral(":/settings/images/icon-%1.png").arg(size));
    }
    setWindowIcon(icon);
    QApplication::setWindowIcon(icon);
    // 7.
    LoadSettings();

    // TimerStatus: once, 7.5 s after creation; nothing starts it again.
    timerStatus_ = new QTimer(this);
    timerStatus_->setObjectName(QStringLiteral("TimerStatus"));
    timerStatus_->setSingleShot(true);
    timerStatus_->setInterval(kStatusClearMs);
    QObject::connect(timerStatus_, &QTimer::timeout, this, [this] { SetStatusText({}); });
    timerStatus_->start();
}

TMain::~TMain() = default;

const SettingAccess& TMain::Access() const {
    return ProgramSettings();
}

void TMain::CreateActions() {
    for (int i = 0; i < kActionCount; ++i) {
        const ActionInfo& info = settings::Action(i);
        auto* action = new QAction(
            QString::fromLatin1(info.name.data(), static_cast<qsizetype>(info.name.size())), this);
        action->setObjectName(action->text());
        action->setCheckable(info.check != CheckKind::None);
        action->setChecked(info.checked);
        addAction(action);
        QObject::connect(action, &QAction::triggered, this, [this, i] { Execute(i); });
        actions_[static_cast<std::size_t>(i)] = action;
    }
    std::array<QActionGroup*, 6> groups{};
    for (int i = 0; i < kActionCount; ++i) {
        const ActionInfo& info = settings::Action(i);
        if (info.check != CheckKind::Radio) continue;
        auto*& group = groups[static_cast<std::size_t>(info.group)];
        if (!group) group = new QActionGroup(this);
        group->addAction(actions_[static_cast<std::size_t>(i)]);
    }
    ApplyShortCuts();
}

void TMain::ApplyShortCuts() {
    for (int i = 0; i < kActionCount; ++i) {
        const TActionShortCuts& keys = state_.shortCuts[static_cast<std::size_t>(i)];
        QList<QKeySequence> sequences;
        for (std::uint16_t value : {keys.primary, keys.secondary}) {
            const QKeySequence sequence = KeySequenceOfShortCut(value);
            // The same key twice would make the action's own shortcuts ambiguous.
            if (!sequence.isEmpty() && !sequences.contains(sequence)) sequences << sequence;
        }
        actions_[static_cast<std::size_t>(i)]->setShortcuts(sequences);
    }
}

void TMain::CreateMenus() {
    menuMain_ = new QMenuBar(this);
    menuMain_->setObjectName(QStringLiteral("MenuMain"));
    menuMain_->setNativeMenuBar(false);
    auto fill = [this](QMenu* menu, std::span<const int> items) {
        for (int item : items) {
            if (item < 0) {
                menu->addSeparator();
            } else {
                menu->addAction(actions_[static_cast<std::size_t>(item)]);
            }
        }
        QObject::connect(menu, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
    };
    for (const MenuLayout& layout : MainMenuLayout()) {
        auto* menu = new QMenu(menuMain_);
        menu->setObjectName(
            QString::fromLatin1(layout.name.data(), static_cast<qsizetype>(layout.name.size())));
        fill(menu, layout.items);
        menuMain_->addMenu(menu);
        if (layout.name == "MenuWalls") {
            menuWallpapers_ = new QMenu(this);
            menuWallpapers_->setObjectName(QStringLiteral("MenuWallpapers"));
            fill(menuWallpapers_, layout.items);
        } else if (layout.name == "MenuApps") {
            menuApplications_ = new QMenu(this);
            menuApplications_->setObjectName(QStringLiteral("MenuApplications"));
            fill(menuApplications_, layout.items);
        }
    }
    menuPreview_ = new QMenu(this);
    menuPreview_->setObjectName(QStringLiteral("MenuPreview"));
    QObject::connect(menuPreview_, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
}

QMenu* TMain::Menu(std::string_view name) const {
    if (name == "MenuWallpapers") return menuWallpapers_;
    if (name == "MenuApplications") return menuApplications_;
    if (name == "MenuPreview") return menuPreview_;
    return nullptr;
}

QIcon TMain::OwnImage(int index) const {
    // Not the plain file icon: that is what a desktop without an icon theme shows for
    // every file it knows.
    return style()->standardIcon(index == 1 ? QStyle::SP_MessageBoxWarning
                                            : QStyle::SP_MessageBoxQuestion);
}

void TMain::PreparePages() {
    pageWallSettings_ = new TPageWallSettings(*this, pages_);
    pageWallpapers_ = new TPageWallpapers(*this, pages_);
    pageApplications_ = new TPageApplications(*this, pages_);
    pageShortCuts_ = new TPageShortCuts(*this, pages_);
    pageOther_ = new TPageOther(*this, pages_);
    pageStatistics_ = new TPageStatistics(*this, pages_);
    pageList_ = {pageWallSettings_, pageWallpapers_, pageApplications_,
                 pageShortCuts_,    pageOther_,      pageStatistics_};
    for (TPage* page : pageList_) pages_->addWidget(page);
    // Shown while no page is: a stored page outside 0..5 until the user picks one.
    noPage_ = new QWidget(pages_);
    pages_->addWidget(noPage_);
    pages_->setCurrentIndex(0);
    pageWallSettings_->onBackColor = [this](std::int32_t value) {
        if (actions_[ActPreviewBackColor]->isChecked()) pageWallpapers_->BackColorChanged(value);
    };
}

void TMain::TranslateCategories() {
    for (int i = 0; i < kActionCount; ++i) {
        categories_[static_cast<std::size_t>(i)] =
            LanguageText(CategoryKey(settings::Action(i).category));
    }
}

int TMain::CurrentPage() const {
    const int index = pages_->currentIndex();
    return index >= 0 && index < kPageCount ? index : -1;
}

QString TMain::StatusText() const {
    return status_->currentMessage();
}

void TMain::SetStatusText(const QString& text) {
    if (text.isEmpty()) {
        status_->clearMessage();
    } else {
        status_->showMessage(text);
    }
}

bool TMain::event(QEvent* event) {
    // ApplicationHint: the hint of what is under the pointer goes to the status bar.
    if (event->type() == QEvent::StatusTip) {
        SetStatusText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return TCommonForm::event(event);
}

void TMain::UpdateActions() {
    ActionContext context;
    context.page = CurrentPage();
    context.previewChecked = actions_[ActPreview]->isChecked();
    context.wallCount = static_cast<int>(state_.wallpapers.size());
    context.wallSelected = pageWallpapers_ ? pageWallpapers_->SelectedRow() : -1;
    context.appCount = static_cast<int>(state_.applications.size());
    context.appSelected = pageApplications_ ? pageApplications_->SelectedRow() : -1;
    for (int i = 0; i < kActionCount; ++i) {
        QAction* action = actions_[static_cast<std::size_t>(i)];
        action->setEnabled(ActionEnabled(settings::Action(i), context));
        action->setVisible(ActionVisible(settings::Action(i), context));
    }
}

void TMain::Execute(int index) {
    // ActionsExecute: remembered for error reports, then the action's own handler.
    RecordLastAction(settings::Action(index).name);
    Guarded([this, index] { RunAction(index); });
    UpdateActions();
}

void TMain::RunAction(int index) {
    const ActionInfo& info = settings::Action(index);
    switch (index) {
        case ActSettingsWall:
        case ActSettingsList:
        case ActSettingsApps:
        case ActSettingsShortCuts:
        case ActSettingsOther:
        case ActStatistic:
            ActSettingsWallExecute(info.tag);
            return;
        case ActClose:
            close();
            return;
        case ActNextWall:
        case ActPrevWall:
            ActNextWallExecute(index == ActNextWall);
            return;
        case ActStayOnTop:
            ActStayOnTopExecute();
            return;
        case ActLanguages:
            RunLanguagesDialog(this);
            return;
        case ActTBXView:
            RunThemeDialog(this);
            return;
        case ActReport:
            RunReportDialog(this);
            return;
        case ActPreview:
            ActPreviewExecute();
            return;
        case ActHelp:
            ActHelpExecute();
            return;
        case ActHomePage:
            ActHomePageExecute();
            return;
        case ActAbout:
            ShowAbout(this);
            return;
        case ActWallsAddFiles:
            pageWallpapers_->AddFiles();
            return;
        case ActWallsAddDir:
            pageWallpapers_->AddFolder();
            return;
        case ActWallsUp:
            pageWallpapers_->MoveUp();
            return;
        case ActWallsDown:
            pageWallpapers_->MoveDown();
            return;
        case ActWallsDelete:
            pageWallpapers_->DeleteRow();
            return;
        case ActWallsDeleteNonExists:
            pageWallpapers_->DeleteMissing();
            return;
        case ActWallsDeleteDuplicates:
            pageWallpapers_->DeleteDuplicates();
            return;
        case ActWallsClear:
            pageWallpapers_->Clear();
            return;
        case ActAppsAdd:
            pageApplications_->AddApplications();
            return;
        case ActAppsUp:
            pageApplications_->MoveUp();
            return;
        case ActAppsDown:
            pageApplications_->MoveDown();
            return;
        case ActAppsDelete:
            pageApplications_->DeleteRow();
            return;
        case ActAppsClear:
            pageApplications_->Clear();
            return;
        default:
            break;
    }
    // The preview's radio groups: the action's tag is the new mode.
    switch (info.group) {
        case 2:
            state_.scaleMode = info.tag;
            pageWallpapers_->SetPreviewScaleMode(info.tag);
            break;
        case 3:
            state_.bitmapAlign = info.tag;
            pageWallpapers_->SetPreviewAlign(info.tag);
            break;
        case 4:
            state_.stretchFilter = info.tag;
            pageWallpapers_->SetPreviewFilter(info.tag);
            break;
        case 5:
            state_.previewBackColor = info.tag;
            pageWallpapers_->SetPreviewBackground(info.tag);
            break;
        default:
            break;
    }
}

void TMain::ActSettingsWallExecute(int tag) {
    if (tag < 0 || tag >= kPageCount) return;
    actions_[static_cast<std::size_t>(tag)]->setChecked(true);
    pages_->setCurrentIndex(tag);
    PagesChange();
}

void TMain::PagesChange() {
    const int page = CurrentPage();
    // 1.
    pageWallpapers_->SetPreviewVisible(actions_[ActPreview]->isChecked() && page == 1);
    // 2, 4, 5, 6: the shortcut editor, the lists' selection, the statistics and their timer.
    for (int i = 0; i < kPageCount; ++i) {
        if (i != page) pageList_[static_cast<std::size_t>(i)]->PageHidden();
    }
    if (page >= 0) pageList_[static_cast<std::size_t>(page)]->PageShown();
    // 3.
    for (QAction* menu : menuMain_->actions()) {
        if (QMenu* submenu = menu->menu()) {
            menu->setVisible(SubmenuVisible(submenu->objectName().toStdString(), page));
        }
    }
    state_.activePage = page;
    UpdateActions();
}

void TMain::LoadSettings() {
    Guarded([this] { settings::LoadSettings(Access(), env_.places, state_); });
    Guarded([this] { formatExts_ = TFormatExts::FromLibrary(); });
    // 1.
    actions_[ActStayOnTop]->setChecked(state_.stayOnTop);
    setWindowFlag(Qt::WindowStaysOnTopHint, state_.stayOnTop);
    actions_[ActPreview]->setChecked(state_.preview);
    for (TPage* page : pageList_) {
        Guarded([&] { page->LoadPage(state_); });
    }
    // 10.
    ApplyShortCuts();
    // 15.
    ApplyPreviewModes();
    // 16.
    if (state_.activePage >= 0 && state_.activePage < kPageCount) {
        Execute(state_.activePage);
    } else {
        for (QAction* page : std::span(actions_).first(kPageCount)) page->setChecked(false);
        pages_->setCurrentWidget(noPage_);
        PagesChange();
        state_.activePage = -1;
    }
}

void TMain::ApplyPreviewModes() {
    const int scaleModeAction[] = {ActPreviewOrig, ActPreviewStretch, ActPreviewScale,
                                   ActPreviewResize};
    auto check = [this](int action) {
        actions_[static_cast<std::size_t>(action)]->setChecked(true);
    };
    check(scaleModeAction[state_.scaleMode]);
    check(ActPreviewTopLeft + state_.bitmapAlign);
    check(ActPreviewFilterNearest + state_.stretchFilter);
    check(ActPreviewBackNormal + state_.previewBackColor);
    pageWallpapers_->SetPreviewScale(state_.previewScale);
    pageWallpapers_->SetPreviewScaleMode(state_.scaleMode);
    pageWallpapers_->SetPreviewAlign(state_.bitmapAlign);
    pageWallpapers_->SetPreviewFilter(state_.stretchFilter);
    pageWallpapers_->SetPreviewBackground(state_.previewBackColor);
}

void TMain::SaveSettings() {
    state_.activePage = CurrentPage();
    state_.stayOnTop = actions_[ActStayOnTop]->isChecked();
    state_.preview = actions_[ActPreview]->isChecked();
    for (TPage* page : pageList_) page->SavePage(state_);
    settings::SaveSettings(Access(), env_.places, state_);
}

void TMain::ActNextWallExecute(bool next) {
    SaveSettings();
    ChangeWallpaper(*env_.engine, env_.programFolder, next);
}

void TMain::ActStayOnTopExecute() {
    const bool on = actions_[ActStayOnTop]->isChecked();
    state_.stayOnTop = on;
    // Through the window itself, so the shown window is neither hidden nor moved.
    if (QWindow* window = windowHandle(); window && isVisible()) {
        window->setFlag(Qt::WindowStaysOnTopHint, on);
    } else {
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
    }
}

void TMain::ActPreviewExecute() {
    state_.preview = actions_[ActPreview]->isChecked();
    pageWallpapers_->SetPreviewVisible(state_.preview && CurrentPage() == 1);
}

QUrl TMain::HelpPage() const {
    // The page of the language the window speaks; a missing one is the opener's to report.
    return QUrl::fromLocalFile(
        FromFileBytes(HelpPagePath(env_.programFolder, LanguageText("Locale"))));
}

void TMain::ActHelpExecute() {
    if (env_.openUrl) env_.openUrl(HelpPage());
}

void TMain::ActHomePageExecute() {
    const QString address = FromFileBytes(Access().Read(kHomePage));
    const QUrl url = address.isEmpty() ? HelpPage() : QUrl::fromUserInput(address);
    if (env_.openUrl) env_.openUrl(url);
}

void TMain::FormDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    Guarded([this] { SaveSettings(); });
    ReloadEngine(*env_.engine);
}

void TMain::closeEvent(QCloseEvent* event) {
    FormDestroy();
    TCommonForm::closeEvent(event);
}

std::unique_ptr<TMain> OpenMainWindow(TMainEnvironment environment, TStartupErrors& errors) {
    struct Collecting {
        explicit Collecting(TStartupErrors& errors) {
            CollectErrors([&errors](const std::exception_ptr& e) { errors.Record(e); });
        }
        ~Collecting() { CollectErrors(nullptr); }
        Collecting(const Collecting&) = delete;
        Collecting& operator=(const Collecting&) = delete;
    };
    std::unique_ptr<TMain> window;
    {
        Collecting collecting(errors);
        window = std::make_unique<TMain>(std::move(environment));
        // Placed from the store as it is shown.
        window->show();
    }
    if (errors.First()) ApplicationException(errors.First());
    return window;
}

}  // namespace kestrine::settings
