// The wallpaper and application lists as item models: thin adapters over the rows the
// settings state holds. A row is examined when the view first asks for its icon, that
// is when it is first painted; every edit goes through the row operations of services.
#pragma once

#include <QAbstractTableModel>
#include <QBrush>
#include <QIcon>
#include <functional>
#include <optional>
#include <vector>

#include "settings/services/file_info.h"
#include "settings/services/file_rows.h"
#include "settings/services/format_exts.h"

namespace kestrine::settings {

// Existence and size from the disk, icons from the desktop's icon theme.
class TDesktopProbe : public DiskProbe {
  public:
    int SystemIconIndex(const std::string& fullName) override;
};

// The four column titles of both file lists, translated; a missing key falls back to
// the form's own title.
QStringList FileListTitles();

class TFileListModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    enum class Kind { Wallpapers, Applications };
    // The icon of a row once examined: from the shared system list or the window's own.
    using IconOf = std::function<QIcon(const RowIcon&)>;

    // `rows` and `formatExts` outlive the model; formatExts is used by the wallpaper list.
    TFileListModel(Kind kind, std::vector<TFileInfo>& rows, TFormatExts* formatExts,
                   FileProbe& probe, IconOf iconOf, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Column titles, already translated.
    void SetTitles(const QStringList& titles);
    // The colour of the number column (the button face of the list's panel).
    void SetNumberColumnBrush(const QBrush& brush);

    const std::vector<TFileInfo>& Rows() const { return rows_; }
    Kind kind() const { return kind_; }

    // The row operations; each returns the row to select afterwards where it has one.
    void Append(const std::vector<std::string>& fullNames);
    std::size_t MoveUp(std::size_t row);
    std::size_t MoveDown(std::size_t row);
    std::optional<std::size_t> Delete(std::size_t row);
    std::size_t DeleteMissing();
    void DeleteDuplicates();
    void Clear();
    void Sort(const SortState& state);
    // Rows replaced from outside (a reload).
    void Reset();

  private:
    TFileInfo& Examined(int row) const;

    Kind kind_;
    std::vector<TFileInfo>& rows_;
    TFormatExts* formatExts_;
    FileProbe& probe_;
    IconOf iconOf_;
    QStringList titles_;
    QBrush numberBrush_;
};

// The Size column's text of `size` bytes, as the list shows it.
QString FileSizeCellText(std::int64_t size);

}  // namespace kestrine::settings
