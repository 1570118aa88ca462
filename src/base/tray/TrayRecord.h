#pragma once

#include <QString>

namespace posterak {

// The pictures the program shows in Image1, as the window icon and in the tray. The windows map
// each to a file of the data folder, falling back to a built-in copy.
enum class TrayIcon {
    Program,  // the program's own icon (an orange disc crossed by a red X)
    Check,    // check.ico: an account is being checked
    Error,    // error.ico: idle after a check
    Download, // download.ico: mail handed to the mail client
    NewMail   // the built-in envelope shown with a balloon
};

// The shared tray record: one value kept for the whole run; every tray call passes it as it stands,
// and a field a rebuild does not write keeps its value.
struct TrayRecord
{
    static constexpr quint32 NIF_MESSAGE = 1;
    static constexpr quint32 NIF_ICON = 2;
    static constexpr quint32 NIF_TIP = 4;
    static constexpr quint32 NIF_INFO = 16;
    static constexpr quint32 NIIF_INFO = 1;
    static constexpr int TIP_LENGTH = 127;
    static constexpr int INFO_LENGTH = 255;
    static constexpr int INFO_TITLE_LENGTH = 63;

    quint32 uFlags = 0;
    TrayIcon hIcon = TrayIcon::Program;
    QString szTip;
    QString szInfo;
    qint32 uTimeout = 0;
    QString szInfoTitle;
    quint32 dwInfoFlags = 0;

    // NIF_INFO with an empty text is the envelope without a notification (as an empty szInfo removes a balloon).
    bool showsBalloon() const { return (uFlags & NIF_INFO) != 0 && !szInfo.isEmpty(); }
    friend bool operator==(const TrayRecord&, const TrayRecord&) = default;
};

enum class TrayOperation { Add, Modify, Delete };

// Where tray calls go: the desktop's tray in the program, a recording port in tests.
class TrayPort
{
public:
    virtual ~TrayPort() = default;
    virtual void notifyIcon(TrayOperation operation, const TrayRecord& record) = 0;
};

} // namespace posterak
