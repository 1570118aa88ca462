/*
 * Builds the configuration window from fixed twip coordinates: two sliders with live value labels,
 * then a check box. The constructor reads the values in effect through two ConfigSlider objects
 * and the check box from posterak.ini through IniSettings. Nothing is stored until closeEvent,
 * which writes config.cfg only when a slider differs from its opening value, and always sets the
 * check box and syncs the ini. Each store succeeds or fails on its own, and each signal fires only
 * when its store succeeded. open reuses an open window, whose signals stay connected to the
 * callbacks of the call that created it.
 */
#include "gui/settings/Konfigurace.h"

#include "Resources.h"
#include "base/checking/CheckingSettings.h"
#include "base/settings/ConfigFile.h"
#include "base/settings/IniSettings.h"
#include "base/text/DisplayText.h"
#include "gui/common/OwnedWindow.h"
#include "gui/common/Twips.h"
#include "gui/common/WindowSetup.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QSlider>

using namespace Qt::StringLiterals;

namespace posterak {

using twips::px;

namespace {

// Milliseconds per single step, page step and tick: half a second.
constexpr int STEP = 500;
// The sliders were drawn 5055 twips wide; they leave the right end of that room to their value in seconds.
constexpr int SLIDER_WIDTH = 4215;
// The value label starts 60 twips after the slider's end (120 + 4215 = 4335) and ends at 4395 +
// 780 = 5175, which is 120 + 5055, the slider's drawn room.
constexpr int VALUE_LEFT = 4395;
constexpr int VALUE_WIDTH = 780;
// The spacing between a label and its slider (120 to 360), reused for the check box's row (960 +
// 360 = 1320).
constexpr int CHECK_ROW = 360;

} // namespace

Konfigurace::Konfigurace(QWidget* owner, IniSettings& ini, const QString& configFile, qint32 poptimeout, qint32 timeout)
    : QWidget(owner, Qt::Dialog), m_ini(ini), m_configFile(configFile), m_poptimeout(poptimeout), m_timeout(timeout)
{
    setUpFixedWindow(this, u"Konfigurace"_s, tr("Konfigurace"));
    setWindowIcon(builtinIcon(u"settings"_s));
    // The check box below the sliders takes one more row of the same spacing.
    setFixedSize(px(5280), px(1275 + CHECK_ROW));

    const QFont labelFont = designFont(u"Verdana"_s, 8.25);
    // Both lambdas capture by reference and run only inside the constructor.
    const auto addLabel = [&](const char* name, const QString& text, int top) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QLatin1StringView(name));
        label->setGeometry(px(120), px(top), px(4935), px(255));
        label->setFont(labelFont);
        return label;
    };
    const auto addSlider = [&](const char* name, const char* valueName, QLabel* label, int top, int value) {
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QLatin1StringView(name));
        slider->setGeometry(px(120), px(top), px(SLIDER_WIDTH), px(255));
        slider->setRange(ConfigSlider::MINIMUM, ConfigSlider::MAXIMUM);
        slider->setSingleStep(STEP);
        slider->setPageStep(STEP);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setTickInterval(STEP);
        // Ties each caption to its slider, so they belong together for focus and accessibility.
        label->setBuddy(slider);
        auto* shown = new QLabel(this);
        shown->setObjectName(QLatin1StringView(valueName));
        shown->setGeometry(px(VALUE_LEFT), px(top), px(VALUE_WIDTH), px(255));
        shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        shown->setFont(labelFont);
        // The connection comes before setValue, so moves update the shown seconds from then on.
        connect(slider, &QSlider::valueChanged, shown, [shown](int ms) { shown->setText(displaytext::seconds(ms)); });
        slider->setValue(value);
        // Set explicitly because setValue emits nothing when the value is already the slider's
        // current one (for example the minimum). It reads back value() because setValue clamps to
        // MINIMUM..MAXIMUM.
        shown->setText(displaytext::seconds(slider->value()));
        return slider;
    };
    QLabel* label1 = addLabel("Label1", tr("POP3 TimeOut (doba, jakou mám max. čekat na odezvu)"), 120);
    // opening() gives the position the slider starts at for the value in effect.
    m_slider1 = addSlider("Slider1", "Value1", label1, 360, m_poptimeout.opening());
    QLabel* label2 = addLabel("Label2", tr("Doba, po jakou mám zobrazovat informační bublinu"), 720);
    m_slider2 = addSlider("Slider2", "Value2", label2, 960, m_timeout.opening());
    m_check1 = new QCheckBox(tr("Upozorňovat jen na nové zprávy"), this);
    m_check1->setObjectName(u"Check1"_s);
    m_check1->setGeometry(px(120), px(960 + CHECK_ROW), px(4935), px(255));
    m_check1->setFont(labelFont);
    // The box starts from the stored setting, not from the running state.
    m_check1->setChecked(CheckingSettings::announceOnlyNew(m_ini.settings()));

    centreOnScreen(this);
}

Konfigurace* Konfigurace::open(QWidget* owner, IniSettings& ini, const QString& configFile, qint32 poptimeout,
                               qint32 timeout, const std::function<void(qint32, qint32)>& onApplied,
                               const std::function<void(bool)>& onAnnounceOnlyNew)
{
    if (Konfigurace* existing = raiseOpenWindow<Konfigurace>(owner)) {
        return existing;
    }
    auto* window = new Konfigurace(owner, ini, configFile, poptimeout, timeout);
    // With owner as the context, the callbacks are disconnected when the owner is destroyed.
    connect(window, &Konfigurace::applied, owner, onApplied);
    connect(window, &Konfigurace::announceOnlyNewApplied, owner, onAnnounceOnlyNew);
    window->show();
    return window;
}

void Konfigurace::closeEvent(QCloseEvent* event)
{
    // Left as they opened, the sliders change nothing, and config.cfg stays as it is (or missing).
    if (m_poptimeout.changes(m_slider1->value()) || m_timeout.changes(m_slider2->value())) {
        // chosen() turns each slider position into the value to store. Both are written together
        // even when only one slider moved.
        const qint32 poptimeout = m_poptimeout.chosen(m_slider1->value());
        const qint32 timeout = m_timeout.chosen(m_slider2->value());
        // A config.cfg the user made read-only is a choice: it stays, silently, and the running values with it.
        if (ConfigFile::write(m_configFile, poptimeout, timeout).ok()) {
            Q_EMIT applied(poptimeout, timeout);
        }
    }
    // The check box is stored on every close, whether or not a slider moved.
    const bool onlyNew = m_check1->isChecked();
    CheckingSettings::setAnnounceOnlyNew(m_ini.settings(), onlyNew);
    // If the sync fails, the setting stays changed in memory, but the owner is not told.
    if (m_ini.sync().ok()) {
        Q_EMIT announceOnlyNewApplied(onlyNew);
    }
    // The base handler accepts the event, so the window closes.
    QWidget::closeEvent(event);
}

} // namespace posterak
