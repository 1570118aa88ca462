#pragma once

#include <QWidget>
#include <functional>

class QSlider;

namespace posterak {

// The window "Konfigurace": two sliders for the POP3 time-out and the balloon time, each with its value in
// seconds beside it, read from config.cfg when the window opens. Closing it is the only way to store and apply them:
// when config.cfg takes the new values, applied() hands them to the owner; when it does not, nothing is applied either.
// The program's exit destroys the window without a close, so it stores nothing.
class Konfigurace : public QWidget
{
    Q_OBJECT
public:
    // Both sliders take whole milliseconds in this range.
    static constexpr int MINIMUM = 1000;
    static constexpr int MAXIMUM = 10000;

    explicit Konfigurace(QWidget* owner);

    // Shows the owner's configuration window, opening one when it has none; returns it.
    static Konfigurace* open(QWidget* owner, const std::function<void(qint32, qint32)>& onApplied);

Q_SIGNALS:
    // config.cfg holds the new values: poptimeout for the main session, timeout for the balloon.
    void applied(qint32 poptimeout, qint32 timeout);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void load();

    QSlider* m_slider1 = nullptr;
    QSlider* m_slider2 = nullptr;
};

} // namespace posterak
