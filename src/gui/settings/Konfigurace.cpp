#include "gui/settings/Konfigurace.h"

#include "Resources.h"
#include "base/settings/ConfigFile.h"
#include "base/settings/DataDir.h"
#include "gui/common/OwnedWindow.h"
#include "gui/common/Twips.h"

#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QSlider>

using namespace Qt::StringLiterals;

namespace posterak {

using twips::px;

namespace {

constexpr int STARTING_POPTIMEOUT = 2000;
constexpr int STARTING_TIMEOUT = 1000;
constexpr int STEP = 500;

QString configFile()
{
    return DataDir::filePath(u"config.cfg"_s);
}

void centreOnScreen(QWidget* window)
{
    const QRect screen = window->screen()->availableGeometry();
    window->move(screen.center() - window->rect().center());
}

} // namespace

Konfigurace::Konfigurace(QWidget* owner) : QWidget(owner, Qt::Dialog)
{
    setObjectName(u"Konfigurace"_s);
    setWindowTitle(u"Konfigurace"_s);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(builtinIcon(u"settings"_s));
    setFixedSize(px(5280), px(1275));

    QFont labelFont(u"Verdana"_s);
    labelFont.setPointSizeF(8.25);
    const auto addLabel = [&](const char* name, const QString& text, int top) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QLatin1StringView(name));
        label->setGeometry(px(120), px(top), px(4935), px(255));
        label->setFont(labelFont);
    };
    const auto addSlider = [this](const char* name, int top, int value) {
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QLatin1StringView(name));
        slider->setGeometry(px(120), px(top), px(5055), px(255));
        slider->setRange(MINIMUM, MAXIMUM);
        slider->setSingleStep(STEP);
        slider->setPageStep(STEP);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setTickInterval(STEP);
        slider->setValue(value);
        return slider;
    };
    addLabel("Label1", u"POP3 TimeOut (doba, jakou mám max. čekat na odezvu)"_s, 120);
    m_slider1 = addSlider("Slider1", 360, STARTING_POPTIMEOUT);
    addLabel("Label2", u"Doba, po jakou mám zobrazovat informační bublinu"_s, 720);
    m_slider2 = addSlider("Slider2", 960, STARTING_TIMEOUT);

    centreOnScreen(this);
    load();
}

Konfigurace* Konfigurace::open(QWidget* owner, const std::function<void(qint32, qint32)>& onApplied)
{
    if (Konfigurace* existing = raiseOpenWindow<Konfigurace>(owner)) {
        return existing;
    }
    auto* window = new Konfigurace(owner);
    connect(window, &Konfigurace::applied, owner, onApplied);
    window->show();
    return window;
}

// A stored value outside the sliders' range shows at the nearer end, and is stored so when the window closes.
void Konfigurace::load()
{
    const std::optional<ConfigFile::Values> values = ConfigFile::read(configFile());
    if (!values) {
        return;
    }
    if (values->first) {
        m_slider1->setValue(*values->first);
    }
    if (values->second) {
        m_slider2->setValue(*values->second);
    }
}

void Konfigurace::closeEvent(QCloseEvent* event)
{
    const qint32 poptimeout = m_slider1->value();
    const qint32 timeout = m_slider2->value();
    // A config.cfg the user made read-only is a choice: it stays, silently, and the running values with it.
    if (ConfigFile::write(configFile(), poptimeout, timeout).isEmpty()) {
        Q_EMIT applied(poptimeout, timeout);
    }
    QWidget::closeEvent(event);
}

} // namespace posterak
