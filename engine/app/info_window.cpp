#include "engine/app/info_window.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include "common/settings_schema.h"
#include "engine/app/tray_icon.h"
#include "platform/monitors.h"

namespace kestrine::engine {
namespace {

// The size is passed explicitly, so a zero byte inside the text does not end it. Each CR LF pair
// becomes one LF; a lone CR stays.
QString shown(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString textOr(const Texts& texts, const char* key) {
    return shown(texts.text(key));
}

}  // namespace

// The attribute tells Qt not to erase the background first, so paintEvent must cover the whole
// rectangle in both of its branches.
ThumbnailBox::ThumbnailBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ThumbnailBox::setImage(QImage image) {
    image_ = std::move(image);
    update();
}

// A null image is what paintEvent draws as black.
void ThumbnailBox::clear() {
    setImage({});
}

void ThumbnailBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (image_.isNull())
        p.fillRect(rect(), Qt::black);
    else
        p.drawImage(rect(), image_);
}

LinkLabel::LinkLabel(QWidget* parent, std::function<void()> clicked)
    : QLabel(parent), clicked_(std::move(clicked)) {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(pal);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
}

void LinkLabel::setUnderline(bool on) {
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}

void LinkLabel::enterEvent(QEnterEvent*) {
    setUnderline(true);
}
void LinkLabel::leaveEvent(QEvent*) {
    setUnderline(false);
}

// Accepted, so that the release comes here too.
void LinkLabel::mousePressEvent(QMouseEvent* e) {
    e->accept();
}

// The position is relative to the label, so a press that is dragged off it and released elsewhere
// does not count as a click.
void LinkLabel::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) clicked_();
}

InfoWindow::InfoWindow(const InfoSources& sources, StartLoad startLoad,
                       std::function<void()> closed)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint),
      sources_(sources),
      startLoad_(std::move(startLoad)),
      closed_(std::move(closed)) {
    // Closing also destroys the object, so no one may keep a plain pointer to it past close().
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("DlgSplash"));
    setFixedSize(kInfoClientWidth, kInfoClientHeight);
    setWindowIcon(ProgramIcon());
    const Texts& texts = sources_.texts;
    setWindowTitle(textOr(texts, "DlgSplash.Caption"));

    pages_ = new QTabWidget(this);
    pages_->setGeometry(10, 10, 428, 310);

    // Decided once, from the count at construction. Without the page the preview pointers stay
    // null, which is why later code asks previewShown() or previewSelected() before using them.
    if (PreviewPageShown(sources_.settings.read(schema::kCount))) {
        preview_ = new QWidget;
        pathText_ = new QLabel(preview_);
        // Paths are never markup, which would load the pictures it names.
        pathText_->setTextFormat(Qt::PlainText);
        pathText_->setGeometry(5, 5, 410, 90);
        pathText_->setWordWrap(true);
        pathText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        previousBox_ = new ThumbnailBox(preview_);
        previousBox_->setGeometry(5, 100, kThumbnailWidth, kThumbnailHeight);
        nextBox_ = new ThumbnailBox(preview_);
        nextBox_->setGeometry(215, 100, kThumbnailWidth, kThumbnailHeight);
        previousLink_ =
            new LinkLabel(preview_, [this] { sources_.change(ChangeDirection::Previous); });
        previousLink_->setGeometry(5, 260, 200, 14);
        previousLink_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        previousLink_->setText(textOr(texts, "DlgSplash.PrevWallpaper"));
        nextLink_ = new LinkLabel(preview_, [this] { sources_.change(ChangeDirection::Next); });
        nextLink_->setGeometry(215, 260, 200, 14);
        nextLink_->setText(textOr(texts, "DlgSplash.NextWallpaper"));
        pages_->addTab(preview_, textOr(texts, "DlgSplash.Page1"));
    }
    auto* statsPage = new QWidget;
    statistics_ = new QLabel(statsPage);
    statistics_->setTextFormat(Qt::PlainText);
    statistics_->setGeometry(5, 5, 410, 270);
    statistics_->setWordWrap(true);
    statistics_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pages_->addTab(statsPage, textOr(texts, "DlgSplash.Page2"));
    // Selects the preview where it was built, otherwise the statistics. The first refreshPreview()
    // depends on this, as it does nothing unless the preview is the current page.
    pages_->setCurrentIndex(0);

    statsTimer_.setInterval(kInfoStatsMs);
    QObject::connect(&statsTimer_, &QTimer::timeout, this, [this] { refreshStatistics(); });
    closeTimer_.setInterval(kInfoCloseMs);
    // The timer is not started here but by leaveEvent, so a window the pointer has never entered
    // stays open. It repeats: while the pointer rests on the frame, outside the client area but
    // inside frameGeometry(), each tick leaves the window open and the next one checks again.
    QObject::connect(&closeTimer_, &QTimer::timeout, this, [this] {
        const QRect r = frameGeometry();
        const QPoint p = QCursor::pos();
        if (!PointInside({r.x(), r.y(), r.width(), r.height()}, {p.x(), p.y()})) close();
    });
    statsTimer_.start();
    // Fills the label at once instead of leaving it empty until the first tick.
    refreshStatistics();
}

void InfoWindow::placeOnScreen() {
    std::optional<ScreenRect> area;
    // On X11 the monitor of the tray icon; elsewhere Qt's primary screen.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (std::optional<platform::MonitorLayout> layout = platform::QueryMonitorLayout()) {
            std::optional<ScreenPoint> icon;
            if (std::optional<QPoint> centre = TrayIconCentre())
                icon = ScreenPoint{centre->x(), centre->y()};
            area = InfoWindowArea(*layout, icon);
        }
    }
    // Reached with no area on other platforms, or when the layout query or InfoWindowArea gave
    // none. With no screen either, the window is left where it is.
    if (!area) {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        const QRect r = screen->availableGeometry();
        area = ScreenRect{r.x(), r.y(), r.width(), r.height()};
    }
    const QSize outer = frameGeometry().size();
    const ScreenPoint at = InfoWindowPosition(*area, outer.width(), outer.height());
    move(at.x, at.y);
}

void InfoWindow::refreshStatistics() {
    statistics_->setText(shown(sources_.statisticsText()));
}

void InfoWindow::refreshPreview() {
    // Only a page the user looks at is reloaded; the statistics page alone
    // has nothing to reload.
    if (!previewSelected()) return;
    ++generation_;
    previousBox_->clear();
    nextBox_->clear();
    const int32_t index = sources_.settings.read(schema::kIndex);
    const int32_t count = sources_.settings.read(schema::kCount);
    const Neighbours n = NeighbourPositions(index, count);
    const std::string previous = sources_.list.resolve(n.previous).value_or(std::string());
    const std::string next = sources_.list.resolve(n.next).value_or(std::string());
    if (!previous.empty()) loadThumbnail(false, previous);
    if (!next.empty()) loadThumbnail(true, next);
    pathText_->setText(
        shown(PreviewPathText(sources_.texts, sources_.settings.read(schema::kCurrent), next,
                              previous, sources_.settings.read(schema::kCurrentMonitors))));
}

// The background colour is read here, on the main thread, so the loader needs only the finished
// request and not the settings.
void InfoWindow::loadThumbnail(bool next, const std::string& path) {
    ThumbnailRequest request;
    request.image = path;
    request.backColor = sources_.settings.read(schema::kBackColor);
    startLoad_(generation_, next, std::move(request));
}

void InfoWindow::thumbnailArrived(int generation, bool next, std::optional<Thumbnail> thumbnail) {
    // An empty thumbnail means the load gave no picture; the box then keeps the black that
    // refreshPreview set.
    if (generation != generation_ || !previewShown() || !thumbnail) return;
    QImage image(thumbnail->width, thumbnail->height, QImage::Format_RGB32);
    // Copied row by row because QImage decides its own line addresses, while the source rows are
    // packed at four bytes a pixel. With a width of 200, row 3 starts at byte 3 * 200 * 4 = 2400.
    // The casts make the product size_t before it can overflow an int.
    for (int y = 0; y < thumbnail->height; ++y)
        std::memcpy(image.scanLine(y),
                    thumbnail->bgra.data() + size_t(y) * size_t(thumbnail->width) * 4,
                    size_t(thumbnail->width) * 4);
    (next ? nextBox_ : previousBox_)->setImage(std::move(image));
}

void InfoWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(e);
}

void InfoWindow::enterEvent(QEnterEvent*) {
    closeTimer_.stop();
}
// Starting again gives the full interval after every departure; enterEvent cancels a pending
// close.
void InfoWindow::leaveEvent(QEvent*) {
    closeTimer_.start();
}

void InfoWindow::closeEvent(QCloseEvent* e) {
    statsTimer_.stop();
    closeTimer_.stop();
    ++generation_;
    if (previewShown()) {
        previousBox_->clear();
        nextBox_->clear();
    }
    // Tells the host now, because the deletion on close comes later from the event loop. Its
    // pointer is cleared at once, so a new window can be opened in between.
    if (closed_) closed_();
    e->accept();
}

InfoWindowHost::InfoWindowHost(InfoSources sources) : sources_(std::move(sources)) {
    loaders_.setMaxThreadCount(2);
    loaders_.setThreadPriority(QThread::LowestPriority);
}

// The window goes first, since it refers to sources_. Then the pool is drained, because its tasks
// hold this pointer and post to this object; destruction blocks until the queued loads are done
// too.
InfoWindowHost::~InfoWindowHost() {
    if (window_) delete window_.data();
    loaders_.waitForDone();
}

void InfoWindowHost::showInfoWindow() {
    if (window_) return;
    auto startLoad = [this](int generation, bool next, ThumbnailRequest request) {
        // The library path is copied into the task, so the pool thread does not read sources_.
        loaders_.start(
            [this, generation, next, request = std::move(request), library = sources_.libraryPath] {
                // The scheduler knows no thread priority for ordinary threads; the
                // nice value of this thread alone stands for it.
                setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
                std::optional<Thumbnail> thumbnail = LoadThumbnail(library, request);
                // Queued to the host's thread, where the window lives. window_ is tested inside
                // the posted call, not before it, because the window may close while the load
                // runs.
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, next, thumbnail = std::move(thumbnail)]() mutable {
                        if (window_)
                            window_->thumbnailArrived(generation, next, std::move(thumbnail));
                    },
                    Qt::QueuedConnection);
            });
    };
    window_ = new InfoWindow(sources_, std::move(startLoad), [this] { window_ = nullptr; });
    // Can run before show(), as it asks which page is current and not whether it is visible.
    // Results are queued, so they arrive only after control returns to the event loop.
    window_->refreshPreview();
    // Placed before it is shown, so that it appears where it belongs; moved
    // afterwards, it would first be seen in the screen's corner.
    window_->placeOnScreen();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void InfoWindowHost::refreshPreview() {
    if (window_) window_->refreshPreview();
}

}  // namespace kestrine::engine
