#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

namespace posterak {

// The about window "O programu POP3 Posterak": name, version, a notice and a button that opens the
// project's web site with the desktop's handler for web addresses.
class Info : public QDialog
{
    Q_OBJECT
public:
    using UrlOpener = std::function<void(const QUrl&)>;

    // openUrl: how the web site is opened (the desktop's handler unless a test watches the calls).
    explicit Info(QWidget* owner, UrlOpener openUrl = {});

    // Shows the owner's about window, opening one when it has none; returns it.
    static Info* open(QWidget* owner);

    // "Verze 2.0 (sestavení: 0)" for the version this program was built as.
    static QString versionLine();

private:
    void Command2_Click();

    UrlOpener m_openUrl;
};

} // namespace posterak
