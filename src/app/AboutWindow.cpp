/*
 * Builds a small dialog in its constructor from the "About" group of the installation's INI file.
 * The texts are read first, because the labels and buttons are created with them, and the layouts
 * then arrange the finished widgets. The home page address is kept in a member, which both the
 * button's visibility and its click handler consult later.
 */
#include "app/AboutWindow.h"

#include "db/Settings.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace ly {

XT_frmAbout::XT_frmAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("XT_frmAbout"));
    setWindowTitle(QStringLiteral("澜岳ERP5.0-rozidu"));
    // Closing destroys the dialog, so it must be created with new, and pointers to it or its
    // widgets are dead afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    QSettings install(InstallSettings::path(), QSettings::IniFormat);
    install.beginGroup(QStringLiteral("About"));
    // The built-in text stands in only when the key is absent; a key present but empty gives an
    // empty label.
    const QString notice = install.value(QStringLiteral("Notice"), QStringLiteral("澜岳IC企业销售管理系统")).toString();
    const QString disclaimer =
        install
            .value(QStringLiteral("Disclaimer"),
                   QStringLiteral("警告：本计算机程序受著作权法和国际公约的保护。未经授权擅自复制或散发本程序的"
                                  "全部或部分，将受到严厉的民事及刑事制裁，并将在法律许可的范围内受到最大可能的起诉。"))
            .toString();
    // Trimming makes an address of blanks alone count as none, which hides the button below.
    homePage_ = install.value(QStringLiteral("HomePage")).toString().trimmed();
    const QString homeCaption = install.value(QStringLiteral("HomePageCaption"), QStringLiteral("访问主页")).toString();
    install.endGroup();

    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    lblTitle = new QLabel(QStringLiteral("系统版本信息\n\nV5.0 For Windows9X/2000/NT"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblVersion = new QLabel(notice, this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setWordWrap(true);
    lblDisclaimer = new QLabel(disclaimer, this);
    lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    lblDisclaimer->setWordWrap(true);
    // Plain text keeps markup in the configured texts from being interpreted: "<b>" shows as
    // typed.
    for (QLabel *l : {lblTitle, lblVersion, lblDisclaimer})
        l->setTextFormat(Qt::PlainText);

    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::close);
    cmdQmlrHomePage = new QPushButton(homeCaption, this);
    cmdQmlrHomePage->setObjectName(QStringLiteral("cmdQmlrHomePage"));
    cmdQmlrHomePage->setVisible(!homePage_.isEmpty());
    connect(cmdQmlrHomePage, &QPushButton::clicked, this, [this] {
        if (!homePage_.isEmpty())
            QDesktopServices::openUrl(QUrl::fromUserInput(homePage_));
    });

    // Each call makes a new frame, since one widget can hold only one place in the layout.
    auto line = [this] {
        auto *f = new QFrame(this);
        f->setFrameShape(QFrame::HLine);
        f->setFrameShadow(QFrame::Sunken);
        return f;
    };
    // The two rows have no parent until addLayout hands them to the dialog's main layout.
    auto *top = new QHBoxLayout;
    top->addWidget(image, 0, Qt::AlignTop);
    top->addWidget(lblTitle, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdQmlrHomePage);
    buttons->addWidget(cmdOK);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(line());
    layout->addWidget(lblVersion);
    layout->addWidget(line());
    layout->addWidget(lblDisclaimer);
    layout->addLayout(buttons);
    setFixedWidth(420);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace ly
