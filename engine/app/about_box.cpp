#include "engine/app/about_box.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>

#include "engine/app/tray_icon.h"

namespace kestrine::engine {
namespace {

QString fromUtf8(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

EngineAboutBox::EngineAboutBox(const Texts& texts)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("DlgAbout"));
    setWindowTitle(QStringLiteral("Kestrine - ") + fromUtf8(texts.text("DlgAbout.Caption")));
    setWindowIcon(ProgramIcon());
    setFixedSize(400, 220);

    title_ = new QLabel(QStringLiteral("Kestrine v2.0 - Core Unit"), this);
    title_->setGeometry(10, 10, 380, 30);
    title_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont font(QStringLiteral("Verdana"));
    font.setPointSize(20);
    font.setBold(true);
    title_->setFont(font);

    notice_ = new QLabel(fromUtf8(texts.text("DlgAbout.Copyright")), this);
    notice_->setGeometry(15, 50, 370, 85);
    notice_->setWordWrap(true);
    notice_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    ok_ = new QPushButton(fromUtf8(texts.text("DlgAbout.OK")), this);
    ok_->setGeometry(285, 185, 100, 25);
    ok_->setDefault(true);
    QObject::connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void ShowEngineAboutBox(const Texts& texts) {
    // Application modality would also lock the tray icon; the box waits in a
    // loop of its own instead, and a second request raises the open one.
    static EngineAboutBox* open = nullptr;
    if (open) {
        open->raise();
        open->activateWindow();
        return;
    }
    EngineAboutBox box(texts);
    open = &box;
    QEventLoop loop;
    QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
    box.show();
    box.raise();
    box.activateWindow();
    loop.exec();
    open = nullptr;
}

}  // namespace kestrine::engine
