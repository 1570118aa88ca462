#pragma once

#include "base/pop3/Pop3Types.h"

#include <QByteArrayView>
#include <QString>

namespace posterak::pop3 {

// The error the user sees: the code's short Czech text, then what the fault says (with `detail` in it where
// it has a place for one, as the count of AbsurdCount), or else `detail` itself (a text from Qt or the TLS
// library), and the server's own words (untrusted bytes, cleaned for display). Every sentence the engine
// shows is chosen here.
Error sessionError(ErrorCode code, Fault fault = Fault::None, QByteArrayView serverText = {},
                   const QString& detail = {});

// Said of a session whose password crossed the network without TLS.
QString plainLoginNotice();

} // namespace posterak::pop3
