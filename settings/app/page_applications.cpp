#include "settings/app/page_applications.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QVBoxLayout>

#include "settings/app/file_list_commands.h"
#include "settings/app/qt_helpers.h"
#include "settings/services/language_service.h"
#include "settings/services/session_hints.h"
#include "settings/services/settings_store.h"

namespace kestrine::settings {

TPageApplications::TPageApplications(TPageHost& host, QWidget* parent)
    : TPage(host, QStringLiteral("PageSettingsApps"), parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    Applications = new TListView(this);
    Applications->setObjectName(QStringLiteral("Applications"));
    layout->addWidget(Applications);
    // The list is kept all the same: it takes effect on a desktop that tells.
    if (kestrine::settings::ForegroundNotTold(SessionHintFacts::fromProcess())) {
        ForegroundNotTold = new QLabel(QText("ForegroundNotTold"), this);
        ForegroundNotTold->setObjectName(QStringLiteral("ForegroundNotTold"));
        ForegroundNotTold->setWordWrap(true);
        layout->addWidget(ForegroundNotTold);
    }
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
        Applications->scrollTo(model_->index(row, 0));
    } else if (model_->rowCount() > 0) {
        SelectNode(Applications, model_->index(0, 0));
    }
}

int TPageApplications::SelectedRow() const {
    return Applications->SelectedRow();
}

void TPageApplications::AddApplications() {
    const auto names =
        ChooseFiles(host_.Window(), QStringLiteral("AddApplicationsDialog"),
                    QtFileFilter(QText("AppsFilter")), host_.Access(), kBrowseAddApps);
    if (names.empty()) return;
    Applications->setUpdatesEnabled(false);
    model_->Append(names);
    Applications->setUpdatesEnabled(true);
    host_.ShowPage(2);
    host_.UpdateActions();
}

void TPageApplications::MoveUp() {
    MoveSelectedUp(*Applications, *model_);
    host_.UpdateActions();
}

void TPageApplications::MoveDown() {
    MoveSelectedDown(*Applications, *model_);
    host_.UpdateActions();
}

void TPageApplications::DeleteRow() {
    DeleteSelected(*Applications, *model_);
    host_.UpdateActions();
}

void TPageApplications::Clear() {
    ClearAfterAsking(*model_, host_.Window(), "ClearApplicationListTitle",
                     "SureClearApplicationList");
    host_.UpdateActions();
}

}  // namespace kestrine::settings
