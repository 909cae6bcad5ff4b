#include "settings/app/file_list_commands.h"

#include <QFileDialog>
#include <filesystem>
#include <system_error>

#include "platform/system_info.h"
#include "settings/app/error_dialog.h"
#include "settings/app/qt_helpers.h"
#include "settings/services/settings_store.h"

namespace kestrine::settings {

void MoveSelectedUp(TListView& view, TFileListModel& model) {
    const int row = view.SelectedRow();
    if (row < 0) return;
    view.SelectRow(static_cast<int>(model.MoveUp(static_cast<std::size_t>(row))));
}

void MoveSelectedDown(TListView& view, TFileListModel& model) {
    const int row = view.SelectedRow();
    if (row < 0) return;
    view.SelectRow(static_cast<int>(model.MoveDown(static_cast<std::size_t>(row))));
}

void DeleteSelected(TListView& view, TFileListModel& model) {
    const int row = view.SelectedRow();
    if (row < 0) return;
    if (const auto next = model.Delete(static_cast<std::size_t>(row))) {
        view.SelectRow(static_cast<int>(*next));
    }
}

void ClearAfterAsking(TFileListModel& model, QWidget* owner, std::string_view titleKey,
                      std::string_view textKey) {
    const auto answer =
        ShowMessageBox(QText(textKey), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                       QText(titleKey), owner, QMessageBox::No);
    if (answer == QMessageBox::Yes) model.Clear();
}

ChooserStart ChooserStartOf(const SettingAccess& access, std::string_view historyName) {
    const auto isFolder = [](const std::string& path) {
        std::error_code error;
        return std::filesystem::is_directory(path, error);
    };
    return ChooseStartFolder(ReadHistoryFolder(access, historyName),
                             platform::StandardFolderPath("PICTURES", "0"),
                             platform::StandardFolderPath("HOME", "0").value_or("/"), isFolder);
}

std::vector<std::string> ChooseFiles(QWidget* owner, const QString& objectName,
                                     const QString& filter, const SettingAccess& access,
                                     std::string_view historyName) {
    QFileDialog dialog(owner, QString(), FromFileBytes(ChooserStartOf(access, historyName).folder));
    dialog.setObjectName(objectName);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(filter);
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted) return {};
    std::vector<std::string> names;
    for (const QString& file : dialog.selectedFiles()) names.push_back(ToFileBytes(file));
    if (!names.empty()) {
        // A folder that cannot be remembered is no reason to drop what was chosen.
        Guarded([&] {
            WriteHistoryFolder(access, historyName, TFileInfo::FromFullName(names.front()).Path);
        });
    }
    return names;
}

}  // namespace kestrine::settings
