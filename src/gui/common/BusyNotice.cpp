/*
 * Builds the busy notice as a sunken framed box with a picture and a bold label, all placed and
 * sized in twips. label() lets the window change the text, and showReason() turns the box into a
 * message of text alone.
 */
#include "gui/common/BusyNotice.h"

#include "Resources.h"
#include "gui/common/Twips.h"
#include "gui/common/WindowSetup.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace posterak {

using twips::px;

BusyNotice::BusyNotice(QWidget* window, int left, int top, const QString& icon, const QString& text)
    : QFrame(window), m_image1(new QLabel(this)), m_label4(new QLabel(text, this))
{
    setObjectName(u"Frame1"_s);
    setGeometry(px(left), px(top), px(4815), px(855));
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Sunken);
    setAutoFillBackground(true);
    m_image1->setObjectName(u"Image1"_s);
    m_image1->setGeometry(px(120), px(240), px(480), px(480));
    // The picture is drawn at the pixel size of its 480-twip square, so it fills its label.
    m_image1->setPixmap(builtinIcon(icon).pixmap(px(480), px(480)));
    m_label4->setObjectName(u"Label4"_s);
    m_label4->setGeometry(px(840), px(360), px(3855), px(255));
    // Plain text, so the text and any later reason show as written, never read as markup.
    m_label4->setTextFormat(Qt::PlainText);
    m_label4->setFont(designFont(u"MS Sans Serif"_s, 8.25, true));
}

QLabel* BusyNotice::label() const
{
    return m_label4;
}

void BusyNotice::showReason(const QString& reason)
{
    m_image1->hide();
    // The label takes the picture's left margin and nearly the whole box, tall enough for two
    // lines where it had room for one.
    m_label4->setGeometry(px(120), px(120), px(4575), px(615));
    m_label4->setText(reason);
}

} // namespace posterak
