#include "settings/app/page_wallpapers.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

#include "common/text1251.h"
#include "settings/app/dlg_search_walls.h"
#include "settings/app/error_dialog.h"
#include "settings/app/file_list_commands.h"
#include "settings/app/qt_helpers.h"
#include "settings/app/translate_form.h"
#include "settings/services/format_table.h"
#include "settings/services/language_service.h"
#include "settings/services/placement.h"
#include "settings/services/settings_store.h"

namespace kestrine::settings {
namespace {

constexpr const char* kDockName = "DockRight";
constexpr int kDockedWidth = 200;

// The busy pointer for as long as a handler runs, also when it throws.
struct BusyPointer {
    BusyPointer() { SetBusyPointer(true); }
    ~BusyPointer() { SetBusyPointer(false); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

// Wide enough for the largest size the column groups, 9,999,999 KB, in the list's font,
// with the margins a cell keeps around its text.
int WidestSizeWidth(const QTreeView& view) {
    const QString widest = FileSizeCellText(9'999'999LL * 1024);
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    return view.fontMetrics().horizontalAdvance(widest + QLatin1Char(' ')) + 2 * margin;
}

}  // namespace

TPageWallpapers::TPageWallpapers(TPageHost& host, QWidget* parent)
    : TPage(host, QStringLiteral("PageSettingsList"), parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    PanelWalls = new QMainWindow(this);
    PanelWalls->setObjectName(QStringLiteral("PanelWalls"));
    PanelWalls->setWindowFlags(Qt::Widget);
    PanelWalls->setDockOptions(QMainWindow::AnimatedDocks);
    layout->addWidget(PanelWalls);

    Wallpapers = new TListView(PanelWalls);
    Wallpapers->setObjectName(QStringLiteral("Wallpapers"));
    PanelWalls->setCentralWidget(Wallpapers);
    model_ = new TFileListModel(
        TFileListModel::Kind::Wallpapers, host_.State().wallpapers, &host_.FormatExts(), probe_,
        [this](const RowIcon& icon) {
            return icon.system ? SystemImages().Icon(icon.index) : host_.OwnImage(icon.index);
        },
        this);
    Wallpapers->setModel(model_);
    QHeaderView* header = Wallpapers->header();
    header->setSectionsClickable(true);
    const int widths[] = {40, 100, 200, 50};
    for (int c = 0; c < 4; ++c) header->resizeSection(c, widths[c]);
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int column) { Guarded([&] { WallpapersHeaderClick(column); }); });
    connect(Wallpapers->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        Guarded([this] { WallpapersChange(); });
        host_.UpdateActions();
    });
    Wallpapers->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Wallpapers, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QMenu* menu = host_.Menu("MenuWallpapers")) {
            menu->popup(Wallpapers->viewport()->mapToGlobal(at));
        }
    });

    PanelPreview = new QDockWidget(PanelWalls);
    PanelPreview->setObjectName(QStringLiteral("PanelPreview"));
    PanelPreview->setAllowedAreas(Qt::RightDockWidgetArea);
    PanelPreview->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    Preview = new TImageView(PanelPreview);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setMinimumSize(150, 120);
    PanelPreview->setWidget(Preview);
    PanelWalls->addDockWidget(Qt::RightDockWidgetArea, PanelPreview);
    PanelWalls->resizeDocks({PanelPreview}, {kDockedWidth}, Qt::Horizontal);
    // A floating panel may be a window of its own while its page is hidden.
    connect(PanelPreview, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible && isVisible()) panelShown_ = true;
    });
    Preview->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Preview, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QMenu* menu = host_.Menu("MenuPreview")) menu->popup(Preview->mapToGlobal(at));
    });

    // Pictures decode on the loader's thread; the result is shown on this one.
    loader_ = std::make_unique<PreviewLoader>([this](LoadedPicture picture) {
        auto shared = std::make_shared<LoadedPicture>(std::move(picture));
        QMetaObject::invokeMethod(
            this, [this, shared] { ShowPicture(std::move(*shared)); }, Qt::QueuedConnection);
    });
    FillPreviewMenu();
}

TPageWallpapers::~TPageWallpapers() {
    // The loader's thread ends before the widgets it delivers to.
    loader_.reset();
}

void TPageWallpapers::FillPreviewMenu() {
    QMenu* menu = host_.Menu("MenuPreview");
    if (menu == nullptr) return;
    auto add = [&](std::initializer_list<int> items) {
        for (int item : items) menu->addAction(host_.Action(static_cast<ActionId>(item)));
    };
    add({ActPreview});
    menu->addSeparator();
    add({ActPreviewOrig, ActPreviewScale, ActPreviewResize, ActPreviewStretch});
    menu->addSeparator();
    // The spin item: its caption is the action's text, which the form's translation sets.
    MenuPreviewScale = new QWidgetAction(menu);
    MenuPreviewScale->setObjectName(QStringLiteral("MenuPreviewScale"));
    MenuPreviewScale->setText(
        FromCp1251(DesignTexts().LanguageText("Main.MenuPreviewScale.Caption")));
    auto* item = new QWidget(menu);
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(24, 2, 8, 2);
    auto* caption = new QLabel(MenuPreviewScale->text(), item);
    scaleSpin_ = new QSpinBox(item);
    scaleSpin_->setObjectName(QStringLiteral("MenuPreviewScaleEdit"));
    scaleSpin_->setRange(kPreviewScaleMin, kPreviewScaleMax);
    scaleSpin_->setSuffix(QStringLiteral(" %"));
    scaleSpin_->setMinimumWidth(60);
    row->addWidget(caption);
    row->addStretch();
    row->addWidget(scaleSpin_);
    MenuPreviewScale->setDefaultWidget(item);
    connect(MenuPreviewScale, &QAction::changed, caption,
            [caption, this] { caption->setText(MenuPreviewScale->text()); });
    // MenuPreviewScaleValueChange.
    connect(scaleSpin_, &QSpinBox::valueChanged, this, [this](int value) {
        if (!scaleSpin_->isEnabled()) return;
        BusyPointer busy;
        SetPreviewScale(value / 100.0);
        host_.State().previewScale = value / 100.0;
    });
    scaleSpin_->installEventFilter(this);
    menu->addAction(MenuPreviewScale);
    menu->addSeparator();
    add({ActPreviewTopLeft, ActPreviewCenter, ActPreviewTile});
    menu->addSeparator();
    add({ActPreviewFilterNearest, ActPreviewFilterDraft, ActPreviewFilterLinear,
         ActPreviewFilterCosine, ActPreviewFilterSpline, ActPreviewFilterLanczos,
         ActPreviewFilterMitchell});
    menu->addSeparator();
    add({ActPreviewBackNormal, ActPreviewBackColor, ActPreviewBackPaint});
    connect(menu, &QMenu::aboutToShow, this, [this] { MenuPreviewPopup(); });
}

bool TPageWallpapers::eventFilter(QObject* watched, QEvent* event) {
    // Enter ends the edit of the scale: the box would pass the key on to the menu, which
    // then triggers its highlighted item.
    if (watched == scaleSpin_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            scaleSpin_->interpretText();
            if (QMenu* menu = host_.Menu("MenuPreview")) menu->close();
            return true;
        }
    }
    return TPage::eventFilter(watched, event);
}

void TPageWallpapers::MenuPreviewPopup() {
    const bool enabled =
        host_.Action(ActPreview)->isChecked() && host_.Action(ActPreviewScale)->isChecked();
    scaleSpin_->setEnabled(false);
    scaleSpin_->setValue(static_cast<int>(std::lround(Preview->Scale() * 100)));
    scaleSpin_->setEnabled(enabled);
    MenuPreviewScale->setEnabled(enabled);
}

void TPageWallpapers::LoadPage(const TSettingsState& state) {
    model_->Reset();
    model_->SetTitles(FileListTitles());
    // The number column in the button face of the list's panel.
    model_->SetNumberColumnBrush(PanelWalls->palette().brush(QPalette::Button));
    QHeaderView* header = Wallpapers->header();
    for (std::size_t c = 0; c < state.wallpaperColumns.size() && c < 4; ++c) {
        const std::int32_t width = state.wallpaperColumns[c];
        header->resizeSection(static_cast<int>(c),
                              width == kColumnWidthUnstored ? WidestSizeWidth(*Wallpapers) : width);
    }
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    loadedPlacement_ = FitPanelPlacement(state.previewPanel, screen.width(), screen.height());
    ApplyPanelPlacement(loadedPlacement_);
    SetListBackground(Wallpapers, "Wallpapers", true);
    BackColorChanged(state.backColor);
}

void TPageWallpapers::SavePage(TSettingsState& state) {
    QHeaderView* header = Wallpapers->header();
    state.wallpaperColumns.assign(4, 0);
    for (int c = 0; c < 4; ++c) {
        state.wallpaperColumns[static_cast<std::size_t>(c)] = header->sectionSize(c);
    }
    state.previewPanel = PanelPlacement();
    state.previewScale = Preview->Scale();
}

void TPageWallpapers::ApplyPanelPlacement(const TPanelPlacement& p) {
    if (SameText1251(p.dock, "None")) {
        PanelPreview->setFloating(true);
        PanelPreview->setGeometry(p.floatingLeft, p.floatingTop, std::max(150, p.floatingWidth),
                                  std::max(120, p.floatingHeight));
        return;
    }
    // A dock this window does not have leaves the panel where it is.
    if (!SameText1251(p.dock, kDockName)) return;
    PanelPreview->setFloating(false);
    PanelWalls->resizeDocks({PanelPreview}, {std::max(150, p.width)}, Qt::Horizontal);
}

TPanelPlacement TPageWallpapers::PanelPlacement() const {
    TPanelPlacement p = loadedPlacement_;
    if (!panelShown_) return p;
    if (PanelPreview->isFloating()) {
        p.dock = "None";
        const QRect g = PanelPreview->geometry();
        p.floatingLeft = g.left();
        p.floatingTop = g.top();
        p.floatingWidth = g.width();
        p.floatingHeight = g.height();
        return p;
    }
    p.dock = kDockName;
    // Hidden with the page, the panel still has the size it was last shown with.
    const QRect g = PanelPreview->geometry();
    if (g.width() > 0 && g.height() > 0) {
        p.left = g.left();
        p.top = g.top();
        p.width = g.width();
        p.height = g.height();
    }
    p.dockPos = 0;
    p.dockRow = 0;
    return p;
}

void TPageWallpapers::PageShown() {
    const int row = SelectedRow();
    if (row >= 0) {
        Wallpapers->scrollTo(model_->index(row, 0));
    } else if (model_->rowCount() > 0) {
        SelectNode(Wallpapers, model_->index(0, 0));
    }
}

int TPageWallpapers::SelectedRow() const {
    return Wallpapers->SelectedRow();
}

std::uint64_t TPageWallpapers::PreviewGeneration() const {
    return loader_->Latest();
}

void TPageWallpapers::WallpapersChange() {
    if (!host_.Action(ActPreview)->isChecked()) return;
    const int row = SelectedRow();
    if (row < 0) {
        loader_->Drop();
        Preview->SetPicture({});
        return;
    }
    // A row selected before it was painted is examined now.
    (void)model_->index(row, kColumnName).data(Qt::DecorationRole);
    const TFileInfo& info = host_.State().wallpapers[static_cast<std::size_t>(row)];
    if (info.ImageIndex < 0) {
        loader_->Drop();
        Preview->SetPicture({});
        return;
    }
    loader_->Request(info.FullName());
}

void TPageWallpapers::ShowPicture(LoadedPicture picture) {
    // A picture asked for before the latest selection is never shown.
    if (picture.generation != loader_->Latest()) return;
    switch (picture.outcome) {
        case LoadedPicture::Outcome::Picture: {
            // The image owns the buffer from here (no copy of the pixels is made) and
            // gives it back to the loader's pool when it is dropped.
            struct Owned {
                PixelBuffer buffer;
                std::shared_ptr<PixelPool> pool;
            };
            auto* owned = new Owned{std::move(picture.pixels), loader_->Pool()};
            QImage image(
                reinterpret_cast<uchar*>(owned->buffer.data()), picture.width, picture.height,
                static_cast<qsizetype>(picture.width) * 4, QImage::Format_RGB32,
                [](void* p) {
                    auto* o = static_cast<Owned*>(p);
                    o->pool->Give(std::move(o->buffer));
                    delete o;
                },
                owned);
            Preview->SetPicture(std::move(image));
            return;
        }
        case LoadedPicture::Outcome::NoReader:
            Preview->SetPicture({});
            return;
        case LoadedPicture::Outcome::Failed:
            // The preview keeps what it showed; the error goes to the error dialog.
            ApplicationException(std::make_exception_ptr(
                TNamedError(std::move(picture.errorClass), picture.errorMessage)));
            return;
    }
}

void TPageWallpapers::WallpapersHeaderClick(int column) {
    if (!ClickSortHeader(sort_, column)) return;
    BusyPointer busy;
    model_->Sort(sort_);
    QHeaderView* header = Wallpapers->header();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, sort_.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TPageWallpapers::AddRows(const std::vector<std::string>& fullNames) {
    Wallpapers->setUpdatesEnabled(false);
    model_->Append(fullNames);
    Wallpapers->setUpdatesEnabled(true);
    host_.ShowPage(1);
    host_.UpdateActions();
}

void TPageWallpapers::AddFiles() {
    const std::string filter = WallpapersFilterText(
        LanguageText("WallpapersFilter"), host_.FormatExts(), ImageFormats(LibraryFormatSource()));
    const auto names =
        ChooseFiles(host_.Window(), QStringLiteral("AddFilesDialog"),
                    QtFileFilter(FromCp1251(filter)), host_.Access(), kBrowseAddWalls);
    if (!names.empty()) AddRows(names);
}

void TPageWallpapers::AddFolder() {
    std::string folder;
    if (!BrowseForFolder(host_.Window(), QText("SelectWallsDir"),
                         ChooserStartOf(host_.Access(), kBrowseForWallsDir), folder)) {
        return;
    }
    Guarded([&] { WriteHistoryFolder(host_.Access(), kBrowseForWallsDir, folder); });
    TDlgSearchWalls dialog(host_.Window(), host_.Access());
    dialog.SetFolder(folder);
    if (dialog.Execute()) AddRows(dialog.Result());
}

void TPageWallpapers::MoveUp() {
    MoveSelectedUp(*Wallpapers, *model_);
    host_.UpdateActions();
}

void TPageWallpapers::MoveDown() {
    MoveSelectedDown(*Wallpapers, *model_);
    host_.UpdateActions();
}

void TPageWallpapers::DeleteRow() {
    DeleteSelected(*Wallpapers, *model_);
    host_.UpdateActions();
}

void TPageWallpapers::DeleteMissing() {
    Wallpapers->setUpdatesEnabled(false);
    model_->DeleteMissing();
    Wallpapers->setUpdatesEnabled(true);
    host_.UpdateActions();
}

void TPageWallpapers::DeleteDuplicates() {
    Wallpapers->setUpdatesEnabled(false);
    model_->DeleteDuplicates();
    Wallpapers->setUpdatesEnabled(true);
    host_.UpdateActions();
}

void TPageWallpapers::Clear() {
    ClearAfterAsking(*model_, host_.Window(), "ClearWallpaperListTitle", "SureClearWallpaperList");
    host_.UpdateActions();
}

void TPageWallpapers::SetPreviewVisible(bool visible) {
    PanelPreview->setVisible(visible);
}

void TPageWallpapers::SetPreviewScaleMode(int mode) {
    if (mode < 0 || mode > 3) return;
    BusyPointer busy;
    Preview->SetScaleMode(static_cast<PreviewScaleMode>(mode));
}

void TPageWallpapers::SetPreviewAlign(int align) {
    if (align < 0 || align > 2) return;
    BusyPointer busy;
    Preview->SetAlign(static_cast<PreviewAlign>(align));
}

void TPageWallpapers::SetPreviewFilter(int filter) {
    if (filter < 0 || filter >= kStretchFilterCount) return;
    BusyPointer busy;
    Preview->SetStretchFilter(static_cast<StretchFilter>(filter));
}

void TPageWallpapers::SetPreviewBackground(int background) {
    if (background < 0 || background > 2) return;
    Preview->SetBackground(static_cast<PreviewBackground>(background));
}

void TPageWallpapers::SetPreviewScale(double scale) {
    if (!(scale > 0)) return;
    Preview->SetScale(scale);
}

void TPageWallpapers::BackColorChanged(std::int32_t value) {
    Preview->SetBackColor(ColorOfValue(value));
}

}  // namespace kestrine::settings
