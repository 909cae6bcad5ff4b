#include "settings/app/dlg_about.h"

#include <QFont>
#include <QPixmap>

#include "settings/app/translate_form.h"

namespace kestrine::settings {

TDlgAbout::TDlgAbout(QWidget* owner)
    : TCommonForm(owner, QStringLiteral("TDlgAbout"), BorderKind::Dialog) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    SetClientSize(450, 190);

    logo_ = new QLabel(this);
    logo_->setObjectName(QStringLiteral("Logo"));
    logo_->setGeometry(10, 30, 130, 130);
    logo_->setPixmap(QPixmap(QStringLiteral(":/settings/images/logo.png"))
                         .scaled(130, 130, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    title_ = new QLabel(QStringLiteral("Kestrine UI v2.0"), this);
    title_->setObjectName(QStringLiteral("Title"));
    title_->setGeometry(150, 10, 290, 30);
    title_->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(16);
    font.setBold(true);
    title_->setFont(font);

    copyright_ = new QLabel(this);
    copyright_->setObjectName(QStringLiteral("Copyright"));
    copyright_->setGeometry(150, 50, 290, 95);
    copyright_->setWordWrap(true);
    copyright_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    ok_ = new QPushButton(this);
    ok_->setObjectName(QStringLiteral("OK"));
    ok_->setGeometry(340, 155, 100, 25);
    ok_->setDefault(true);
    QObject::connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    TranslateDialog(this, "DlgAbout");
}

void ShowAbout(QWidget* owner) {
    TDlgAbout about(owner);
    about.exec();
}

}  // namespace kestrine::settings
