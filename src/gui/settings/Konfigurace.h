#pragma once

#include "base/settings/ConfigSlider.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QSlider;

namespace posterak {

class IniSettings;

// The window "Konfigurace": two sliders for the POP3 time-out and the balloon time, each with its value in
// seconds beside it, opening at the values in effect (ConfigSlider), and below them the check box "Upozorňovat
// jen na nové zprávy", kept in posterak.ini. Closing it is the only way to store and apply them: when a slider
// was moved and config.cfg takes the values, applied() hands them to the owner; when it does not, nothing of
// config.cfg is applied either. The check box goes its own way: stored and handed over with
// announceOnlyNewApplied(), or neither. The program's exit destroys the window without a close, so it stores
// nothing.
class Konfigurace : public QWidget
{
    Q_OBJECT
public:
    // configFile: config.cfg, written when the window closes with a slider moved; poptimeout and timeout: the
    // values in effect, the main session's time-out and the balloon time.
    Konfigurace(QWidget* owner, IniSettings& ini, const QString& configFile, qint32 poptimeout, qint32 timeout);

    // Shows the owner's configuration window, opening one over the values in effect when it has none; returns it.
    static Konfigurace* open(QWidget* owner, IniSettings& ini, const QString& configFile, qint32 poptimeout,
                             qint32 timeout, const std::function<void(qint32, qint32)>& onApplied,
                             const std::function<void(bool)>& onAnnounceOnlyNew);

Q_SIGNALS:
    // config.cfg holds the new values: poptimeout for the main session, timeout for the balloon.
    void applied(qint32 poptimeout, qint32 timeout);
    // posterak.ini holds the check box.
    void announceOnlyNewApplied(bool onlyNew);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    IniSettings& m_ini;
    QString m_configFile;
    ConfigSlider m_poptimeout;
    ConfigSlider m_timeout;
    QSlider* m_slider1 = nullptr;
    QSlider* m_slider2 = nullptr;
    QCheckBox* m_check1 = nullptr;
};

} // namespace posterak
