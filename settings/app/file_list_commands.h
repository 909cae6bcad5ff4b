// The commands the wallpaper and application lists share: moves, delete and clear on
// the selected row, and the open-file dialog of both add commands.
#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "common/setting_access.h"
#include "settings/app/file_list_model.h"
#include "settings/app/file_list_view.h"
#include "settings/services/chooser_start.h"

namespace kestrine::settings {

void MoveSelectedUp(TListView& view, TFileListModel& model);
void MoveSelectedDown(TListView& view, TFileListModel& model);
// The row after the deleted one is selected, after the last one the row before it.
void DeleteSelected(TListView& view, TFileListModel& model);
// Asks first (No is the default); Yes empties the list.
void ClearAfterAsking(TFileListModel& model, QWidget* owner, std::string_view titleKey,
                      std::string_view textKey);

// Where a chooser whose folder is remembered under "History" `historyName` opens.
ChooserStart ChooserStartOf(const SettingAccess& access, std::string_view historyName);

// Several existing files, starting where ChooserStartOf says; "History" `historyName`
// then remembers the folder of the first one chosen. Empty when cancelled.
std::vector<std::string> ChooseFiles(QWidget* owner, const QString& objectName,
                                     const QString& filter, const SettingAccess& access,
                                     std::string_view historyName);

}  // namespace kestrine::settings
