/*
 * Runs the add-folder command: a folder chooser, then a dialog of search options whose OK starts
 * the search. The constructor fills the controls from the stored options; Execute writes them back
 * and calls Search, which reads the controls again. Search hands the walk to a FolderSearchJob and
 * waits in a nested event loop, so the windows keep painting while the job works. The folder must
 * be set before Execute, and the names found stay in result_ until the next run clears them.
 */
#include "settings/app/dlg_search_walls.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QProgressDialog>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>
#include <limits>

#include "common/text1251.h"
#include "settings/app/error_dialog.h"
#include "settings/app/qt_helpers.h"
#include "settings/app/translate_form.h"

namespace kestrine::settings {

bool BrowseForFolder(QWidget* owner, const QString& title, const ChooserStart& from,
                     std::string& folder) {
    folder.clear();
    std::string start = from.folder;
    // The size test keeps the root: "/home/a/" becomes "/home/a", but "/" stays as it is instead
    // of turning into an empty path.
    if (start.size() > 1 && start.back() == '/') start.pop_back();
    QFileDialog dialog(owner, title, FromFileBytes(start));
    dialog.setObjectName(QStringLiteral("BrowseForFolder"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (from.remembered) dialog.selectFile(FromFileBytes(start));
    // A zero timer fires inside exec's event loop, once the dialog has been shown and has its
    // final size; before that, width and height would not be the ones to centre with. On a 1920 by
    // 1080 screen a dialog of 800 by 600 moves to 560, 240.
    QTimer::singleShot(0, &dialog, [&dialog] {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        dialog.move((screen.width() - dialog.width()) / 2, (screen.height() - dialog.height()) / 2);
    });
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return false;
    folder = ToFileBytes(chosen.first());
    // A chooser of local folders; anything longer than a path can be is refused.
    if (folder.empty() || folder.size() > 4096) {
        // The refused name is cleared as well, so that false goes with an empty `folder` on each
        // way out.
        folder.clear();
        return false;
    }
    return true;
}

TDlgSearchWalls::TDlgSearchWalls(QWidget* owner, const SettingAccess& access)
    : TCommonForm(owner, QStringLiteral("TDlgSearchWalls"), BorderKind::Dialog), access_(access) {
    SetClientSize(350, 400);
    auto* layout = new QVBoxLayout(this);

    GroupOptions = new QGroupBox(this);
    GroupOptions->setObjectName(QStringLiteral("GroupOptions"));
    auto* options = new QVBoxLayout(GroupOptions);
    auto box = [&](QCheckBox*& field, const char* name) {
        field = new QCheckBox(GroupOptions);
        field->setObjectName(QString::fromLatin1(name));
        options->addWidget(field);
    };
    box(IncludeSubDirs, "IncludeSubDirs");
    box(IncludeReadOnlyFiles, "IncludeReadOnlyFiles");
    box(IncludeArchiveFiles, "IncludeArchiveFiles");
    box(IncludeHiddenFiles, "IncludeHiddenFiles");
    box(IncludeSystemFiles, "IncludeSystemFiles");
    layout->addWidget(GroupOptions);

    GroupExts = new QGroupBox(this);
    GroupExts->setObjectName(QStringLiteral("GroupExts"));
    auto* exts = new QVBoxLayout(GroupExts);
    Exts = new QListWidget(GroupExts);
    Exts->setObjectName(QStringLiteral("Exts"));
    Exts->setUniformItemSizes(true);
    exts->addWidget(Exts);
    layout->addWidget(GroupExts, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OK = new QPushButton(this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setDefault(true);
    Cancel = new QPushButton(this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    buttons->addWidget(OK);
    buttons->addWidget(Cancel);
    layout->addLayout(buttons);
    connect(OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);

    TranslateDialog(this, "DlgSearch");

    formats_ = ImageFormats(LibraryFormatSource());
    // The number of formats goes in with the read, because the stored flags are matched to the
    // formats by position.
    const TSearchOptions o = ReadSearchOptions(access_, static_cast<int>(formats_.size()));
    const std::vector<bool> checked = CheckedImageTypes(o.searchExts, formats_.size());
    for (std::size_t i = 0; i < formats_.size(); ++i) {
        const std::string& ext = formats_[i].extension;
        // Drops the first character of the extension and takes at most 16 after it: ".bmp" is
        // shown as "BMP - " and the description. The min keeps substr from throwing on an empty
        // extension, where position 1 would lie past the end.
        const std::string shown =
            UpperCase1251(std::string_view(ext).substr(std::min<std::size_t>(1, ext.size()), 16)) +
            " - " + formats_[i].description;
        // Rows are added in the order of formats_, so row i stands for formats_[i]. Flags and
        // Search rely on that; sorting the list or leaving a format out would tick the wrong
        // types.
        auto* item = new QListWidgetItem(FromCp1251(shown), Exts);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checked[i] ? Qt::Checked : Qt::Unchecked);
    }
    // The selected row is drawn in bold.
    connect(Exts, &QListWidget::currentItemChanged, this,
            [](QListWidgetItem* current, QListWidgetItem* previous) {
                for (auto [item, bold] : {std::pair{previous, false}, std::pair{current, true}}) {
                    // There is no previous item at the first selection, and no current one when
                    // the list is emptied.
                    if (item == nullptr) continue;
                    QFont font = item->font();
                    font.setBold(bold);
                    item->setFont(font);
                }
            });

    IncludeSubDirs->setChecked(o.includeSubDirs);
    IncludeReadOnlyFiles->setChecked(o.includeReadOnlyFiles);
    IncludeArchiveFiles->setChecked(o.includeArchiveFiles);
    IncludeHiddenFiles->setChecked(o.includeHiddenFiles);
    IncludeSystemFiles->setChecked(o.includeSystemFiles);
}

TSearchOptions TDlgSearchWalls::Options() const {
    TSearchOptions o;
    o.searchExts = Flags();
    o.includeSubDirs = IncludeSubDirs->isChecked();
    o.includeReadOnlyFiles = IncludeReadOnlyFiles->isChecked();
    o.includeArchiveFiles = IncludeArchiveFiles->isChecked();
    o.includeHiddenFiles = IncludeHiddenFiles->isChecked();
    o.includeSystemFiles = IncludeSystemFiles->isChecked();
    return o;
}

// Turns the tick marks into the text form that is stored, one entry per row in row order.
// CheckedImageTypes reads the same form back, in the constructor and in Search.
std::string TDlgSearchWalls::Flags() const {
    std::vector<bool> checked(static_cast<std::size_t>(Exts->count()));
    for (int i = 0; i < Exts->count(); ++i) {
        checked[static_cast<std::size_t>(i)] = Exts->item(i)->checkState() == Qt::Checked;
    }
    return ImageTypeFlags(checked);
}

bool TDlgSearchWalls::Execute() {
    result_.clear();
    if (exec() != QDialog::Accepted) return false;
    // Options that cannot be stored still hold for this search.
    Guarded([this] { WriteSearchOptions(access_, Options()); });
    Search();
    return true;
}

void TDlgSearchWalls::Search() {
    result_.clear();
    // The flags are spread over formats_.size() entries, so each format has its own answer in the
    // vector given to WantedExtensions.
    std::vector<bool> checked = CheckedImageTypes(Flags(), formats_.size());
    WantedExtensions wanted(formats_, checked);

    // The loop outlives the job, whose thread posts the end of the walk to it.
    QEventLoop loop;
    // The callback runs on the job's thread, so it may not end the loop directly. The queued call
    // is delivered by the loop's own thread, and if the walk ends just before loop.exec, the
    // posted call waits and ends the loop as soon as it runs.
    FolderSearchJob job(folder_, std::move(wanted), Options(), [&loop] {
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });

    // When Execute gets here this dialog is already closed, so the progress window belongs to the
    // dialog's parent where there is one.
    QProgressDialog progress(parentWidget() != nullptr ? parentWidget() : this);
    progress.setObjectName(QStringLiteral("SearchProgress"));
    // It names the folders it reads.
    auto* label = new QLabel(&progress);
    ShowPlainText(label);
    progress.setLabel(label);
    progress.setWindowTitle(windowTitle());
    progress.setCancelButtonText(Cancel->text());
    // An empty range shows a busy bar, as the number of folders is not known beforehand.
    progress.setRange(0, 0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumWidth(420);
    // Keeps QProgressDialog from showing itself by its own estimate; the 300 ms timer below
    // decides that alone.
    progress.setMinimumDuration(std::numeric_limits<int>::max());

    auto showProgress = [&] {
        progress.setLabelText(QFormat("SearchProgress", {QString::number(job.Progress().Found()),
                                                         FromFileBytes(job.Progress().Folder())}));
        // A second way out of the loop, beside the job's own callback: a finished job is noticed
        // at the next 100 ms tick.
        if (job.Finished()) loop.quit();
    };
    QTimer poll;
    poll.setInterval(100);
    connect(&poll, &QTimer::timeout, &loop, showProgress);
    // A quick search ends before the window would appear.
    QTimer::singleShot(300, &progress, [&] {
        if (job.Finished()) return;
        showProgress();
        progress.show();
    });
    connect(&progress, &QProgressDialog::canceled, &loop, [&] {
        // Asks the walk to stop and leaves the loop without waiting for the callback; control then
        // goes on to TakeResult as after a full search, which is how a cancelled search still
        // gives its names.
        job.Progress().Cancel();
        loop.quit();
    });
    // A job that has already ended needs no loop, and the window is never shown.
    if (!job.Finished()) {
        poll.start();
        loop.exec();
    }
    poll.stop();
    progress.hide();
    result_ = job.TakeResult();
    // The list cannot hold such names; they are said to be left out rather than lost at
    // the next save.
    if (const std::size_t leftOut = job.Progress().LeftOut(); leftOut > 0) {
        ShowMessageBox(QFormat("SearchNamesLeftOut", {QString::number(leftOut)}),
                       QMessageBox::Information, QMessageBox::Ok, windowTitle(),
                       parentWidget() != nullptr ? parentWidget() : this);
    }
}

}  // namespace kestrine::settings
