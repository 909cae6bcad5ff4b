// The information window: thumbnails and paths of the neighbouring wallpapers
// with links to change to them, and the statistics, refreshed twice a second.
// At most one exists; it closes by Esc, by its close button, or a second after
// the pointer has left it.
#pragma once

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/info_preview.h"
#include "engine/core/ports.h"
#include "engine/core/thumbnail_loader.h"

namespace kestrine::engine {

// A thumbnail box: the picture in the box's size, or black.
class ThumbnailBox final : public QWidget {
  public:
    explicit ThumbnailBox(QWidget* parent);
    void setImage(QImage image);
    void clear();
    const QImage& image() const { return image_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QImage image_;
};

// Blue and bold with the hand pointer; underlined while the pointer is on it.
class LinkLabel final : public QLabel {
  public:
    LinkLabel(QWidget* parent, std::function<void()> clicked);

  protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    void setUnderline(bool on);
    std::function<void()> clicked_;
};

struct InfoSources {
    SettingsStore& settings;
    const Texts& texts;
    WallpaperList& list;
    std::string libraryPath;
    std::function<std::string()> statisticsText;
    std::function<void(ChangeDirection)> change;
};

class InfoWindow final : public QWidget {
  public:
    // `startLoad` runs a thumbnail load elsewhere and hands its result back
    // through thumbnailArrived.
    using StartLoad = std::function<void(int generation, bool next, ThumbnailRequest request)>;
    InfoWindow(const InfoSources& sources, StartLoad startLoad, std::function<void()> closed);

    bool previewShown() const { return preview_ != nullptr; }
    bool previewSelected() const { return preview_ && pages_->currentWidget() == preview_; }
    QTabWidget& pages() { return *pages_; }
    ThumbnailBox& previousBox() { return *previousBox_; }
    ThumbnailBox& nextBox() { return *nextBox_; }
    QLabel& pathText() { return *pathText_; }
    QLabel& statistics() { return *statistics_; }
    LinkLabel& previousLink() { return *previousLink_; }
    LinkLabel& nextLink() { return *nextLink_; }

    void refreshStatistics();
    // Paths and thumbnails of the neighbours; the thumbnails arrive later.
    void refreshPreview();
    // A finished load, on the main thread; stale ones are dropped.
    void thumbnailArrived(int generation, bool next, std::optional<Thumbnail> thumbnail);
    void placeOnScreen();

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void loadThumbnail(bool next, const std::string& path);

    const InfoSources& sources_;
    StartLoad startLoad_;
    std::function<void()> closed_;
    QTabWidget* pages_;
    QWidget* preview_ = nullptr;
    QLabel* pathText_ = nullptr;
    ThumbnailBox* previousBox_ = nullptr;
    ThumbnailBox* nextBox_ = nullptr;
    LinkLabel* previousLink_ = nullptr;
    LinkLabel* nextLink_ = nullptr;
    QLabel* statistics_;
    QTimer statsTimer_;
    QTimer closeTimer_;
    int generation_ = 0;
};

// Opens the window unless one is open, and keeps it following the changes.
class InfoWindowHost final : public QObject {
  public:
    explicit InfoWindowHost(InfoSources sources);
    ~InfoWindowHost() override;

    void showInfoWindow();
    void refreshPreview();
    bool infoWindowOpen() const { return window_ != nullptr; }
    InfoWindow* window() const { return window_; }

    // The thumbnail loaders: two threads of the lowest priority.
    QThreadPool& loaders() { return loaders_; }

  private:
    InfoSources sources_;
    QPointer<InfoWindow> window_;
    QThreadPool loaders_;
};

}  // namespace kestrine::engine
