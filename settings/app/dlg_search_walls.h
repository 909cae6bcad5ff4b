// The add-folder command's two steps: the folder chooser, and TDlgSearchWalls, where
// the user picks the image types and which files to take before the folder is searched.
// The search runs off the event loop behind a progress window whose Cancel keeps what
// was found so far.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <string>
#include <vector>

#include "common/setting_access.h"
#include "settings/app/common_form.h"
#include "settings/services/chooser_start.h"
#include "settings/services/folder_search.h"

namespace kestrine::settings {

// The desktop's folder chooser, centred on the primary screen where the toolkit draws
// it: a remembered start folder (one trailing separator dropped) is shown chosen, any
// other is opened. False, and `folder` empty, when cancelled.
bool BrowseForFolder(QWidget* owner, const QString& title, const ChooserStart& start,
                     std::string& folder);

class TDlgSearchWalls : public TCommonForm {
    Q_OBJECT

  public:
    TDlgSearchWalls(QWidget* owner, const SettingAccess& access);

    // Set by the caller before Execute.
    void SetFolder(std::string folder) { folder_ = std::move(folder); }
    // Shown modally. OK stores the choices, searches and returns true; Cancel stores
    // nothing and returns false.
    bool Execute();
    // The full names found, in the order found.
    const std::vector<std::string>& Result() const { return result_; }

    // The choices as the controls hold them.
    TSearchOptions Options() const;
    std::string Flags() const;
    // The search after OK, with its progress window (also what Execute runs).
    void Search();

    QGroupBox* GroupOptions;
    QCheckBox* IncludeSubDirs;
    QCheckBox* IncludeReadOnlyFiles;
    QCheckBox* IncludeArchiveFiles;
    QCheckBox* IncludeHiddenFiles;
    QCheckBox* IncludeSystemFiles;
    QGroupBox* GroupExts;
    QListWidget* Exts;
    QPushButton* OK;
    QPushButton* Cancel;

  private:
    const SettingAccess& access_;
    std::vector<ImageFormat> formats_;
    std::string folder_;
    std::vector<std::string> result_;
};

}  // namespace kestrine::settings
