#include "settings/app/page_applications.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QVBoxLayout>

#include "settings/app/error_dialog.h"
#include "settings/app/qt_helpers.h"
#include "settings/services/language_service.h"
#include "settings/services/settings_store.h"

namespace kestrine::settings {

TPageApplications::TPageApplications(TPageHost& host, QWidget* parent)
    : TPage(host, QStringLiteral("PageSettingsApps"), parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    Applications = new TListView(this);
    Applications->setObjectName(QStringLiteral("Applications"));
    layout->addWidget(Applications);
    model_ = new TFileListModel(
        TFileListModel::Kind::Applications, host_.State().applications, nullptr, probe_,
        [this](const RowIcon& icon) {
            return icon.system ? SystemImages().Icon(icon.index) : host_.OwnImage(icon.index);
        },
        this);
    Applications->setModel(model_);
    // The list is never sorted: its headers resize but take no clicks.
    Applications->header()->setSectionsClickable(false);
    const int widths[] = {40, 140, 300, 70};
    for (int c = 0; c < 4; ++c) Applications->header()->resizeSection(c, widths[c]);
    connect(Applications->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { host_.UpdateActions(); });
    Applications->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Applications, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QMenu* menu = host_.Menu("MenuApplications")) {
            menu->popup(Applications->viewport()->mapToGlobal(at));
        }
    });
}

void TPageApplications::LoadPage(const TSettingsState& state) {
    model_->Reset();
    model_->SetTitles(FileListTitles());
    model_->SetNumberColumnBrush(palette().brush(QPalette::Button));
    for (std::size_t c = 0; c < state.applicationColumns.size() && c < 4; ++c) {
        Applications->header()->resizeSection(static_cast<int>(c), state.applicationColumns[c]);
    }
    SetListBackground(Applications, "Applications", true);
}

void TPageApplications::SavePage(TSettingsState& state) {
    state.applicationColumns.assign(4, 0);
    for (int c = 0; c < 4; ++c) {
        state.applicationColumns[static_cast<std::size_t>(c)] =
            Applications->header()->sectionSize(c);
    }
}

void TPageApplications::PageShown() {
    const int row = SelectedRow();
    if (row >= 0) {
        Applications->scrollTo(model_->index(row, kColumnName));
    } else if (model_->rowCount() > 0) {
        SelectNode(Applications, model_->index(0, kColumnName));
    }
}

int TPageApplications::SelectedRow() const {
    return Applications->SelectedRow();
}

void TPageApplications::AddApplications() {
    QFileDialog dialog(host_.Window(), QString(),
                       FromFileBytes(ReadHistoryFolder(host_.Access(), kBrowseAddApps)));
    dialog.setObjectName(QStringLiteral("AddApplicationsDialog"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(QtFileFilter(FromCp1251(LanguageText("AppsFilter"))));
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted) return;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return;
    std::vector<std::string> names;
    for (const QString& file : chosen) names.push_back(ToFileBytes(file));
    WriteHistoryFolder(host_.Access(), kBrowseAddApps, TFileInfo::FromFullName(names.front()).Path);
    Applications->setUpdatesEnabled(false);
    model_->Append(names);
    Applications->setUpdatesEnabled(true);
    host_.ShowPage(2);
    host_.UpdateActions();
}

void TPageApplications::MoveUp() {
    const int row = SelectedRow();
    if (row < 0) return;
    Applications->SelectRow(static_cast<int>(model_->MoveUp(static_cast<std::size_t>(row))));
    host_.UpdateActions();
}

void TPageApplications::MoveDown() {
    const int row = SelectedRow();
    if (row < 0) return;
    Applications->SelectRow(static_cast<int>(model_->MoveDown(static_cast<std::size_t>(row))));
    host_.UpdateActions();
}

void TPageApplications::DeleteRow() {
    const int row = SelectedRow();
    if (row < 0) return;
    if (const auto next = model_->Delete(static_cast<std::size_t>(row))) {
        Applications->SelectRow(static_cast<int>(*next));
    }
    host_.UpdateActions();
}

void TPageApplications::Clear() {
    const auto answer =
        ShowMessageBox(QText("SureClearApplicationList"), QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No, QText("ClearApplicationListTitle"),
                       host_.Window(), QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    model_->Clear();
    host_.UpdateActions();
}

}  // namespace kestrine::settings
