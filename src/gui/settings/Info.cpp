/*
 * Builds the about dialog from fixed twip coordinates, which px converts to pixels. The
 * constructor creates every widget as a child, so the dialog owns and deletes them. open reuses
 * the owner's open dialog through raiseOpenWindow. The web button goes through the stored opener,
 * which tests can replace.
 */
#include "gui/settings/Info.h"

#include "Resources.h"
#include "base/Version.h"
#include "base/common/ProjectInfo.h"
#include "gui/common/OwnedWindow.h"
#include "gui/common/Twips.h"
#include "gui/common/WindowSetup.h"

#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

using namespace Qt::StringLiterals;

namespace posterak {

using twips::px;

Info::Info(QWidget* owner, UrlOpener openUrl)
    : QDialog(owner), m_openUrl(openUrl ? std::move(openUrl) : [](const QUrl& url) { QDesktopServices::openUrl(url); })
{
    setUpFixedWindow(this, u"Info"_s, tr("O programu POP3 Posterak"));
    setWindowIcon(builtinIcon(u"program"_s));
    // 4680 by 3090 twips; the widgets below are placed inside that area.
    setFixedSize(px(4680), px(3090));

    const QFont verdana = designFont(u"Verdana"_s, 8.25);

    auto* image1 = new QLabel(this);
    image1->setObjectName(u"Image1"_s);
    image1->setGeometry(px(120), px(120), px(480), px(480));
    image1->setPixmap(builtinIcon(u"program"_s).pixmap(px(480), px(480)));

    auto* label1 = new QLabel(u"POP3 Posterak"_s, this);
    label1->setObjectName(u"Label1"_s);
    label1->setGeometry(px(840), px(120), px(3615), px(315));
    label1->setFont(designFont(u"Verdana"_s, 9.75, true));

    auto* label2 = new QLabel(versionLine(), this);
    label2->setObjectName(u"Label2"_s);
    label2->setGeometry(px(840), px(420), px(3615), px(255));
    label2->setFont(designFont(u"Arial"_s, 8.25, true));

    auto* frame1 = new QFrame(this);
    frame1->setObjectName(u"Frame1"_s);
    frame1->setGeometry(px(120), px(840), px(4455), px(1455));
    frame1->setFrameShape(QFrame::Box);
    frame1->setFrameShadow(QFrame::Sunken);
    // A child of frame1, so (120, 600) is relative to the frame: it sits 840 + 600 = 1440 twips
    // from the dialog's top.
    auto* label3 = new QLabel(tr("Svobodný program pro kontrolu pošty POP3."), frame1);
    label3->setObjectName(u"Label3"_s);
    label3->setGeometry(px(120), px(600), px(4215), px(255));
    label3->setAlignment(Qt::AlignCenter);
    label3->setFont(verdana);

    // Only the prefix is translated; WEB_ADDRESS is appended as it is, and the ampersand makes N
    // the mnemonic.
    auto* command2 = new QPushButton(tr("&Navštívit ") + WEB_ADDRESS, this);
    command2->setObjectName(u"Command2"_s);
    command2->setGeometry(px(120), px(2520), px(3255), px(375));
    command2->setFont(verdana);
    // With autoDefault off, Enter goes to the OK button, which is the default.
    command2->setAutoDefault(false);
    connect(command2, &QPushButton::clicked, this, &Info::Command2_Click);

    auto* command1 = new QPushButton(tr("OK"), this);
    command1->setObjectName(u"Command1"_s);
    command1->setGeometry(px(3480), px(2520), px(1080), px(375));
    command1->setFont(verdana);
    command1->setDefault(true);
    // OK closes the dialog rather than accepting it, so no result code is set.
    connect(command1, &QPushButton::clicked, this, &Info::close);

    // Moved before it is shown, so the dialog does not centre itself on its owner instead.
    centreOnScreen(this);
}

Info* Info::open(QWidget* owner)
{
    if (Info* existing = raiseOpenWindow<Info>(owner)) {
        return existing;
    }
    // The dialog is shown without modality, so open returns at once.
    auto* info = new Info(owner);
    info->show();
    return info;
}

QString Info::versionLine()
{
    // Each arg fills the lowest remaining placeholder, so the parts land in %1, %2 and %3 in this
    // order.
    return tr("Verze %1.%2 (sestavení: %3)").arg(VERSION_MAJOR).arg(VERSION_MINOR).arg(VERSION_REVISION);
}

void Info::Command2_Click()
{
    m_openUrl(QUrl(QString(WEB_ADDRESS)));
}

} // namespace posterak
