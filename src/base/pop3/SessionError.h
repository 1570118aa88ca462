#pragma once

#include "base/pop3/Pop3Types.h"

#include <QByteArrayView>
#include <QString>

namespace posterak::pop3 {

// The error the user sees for a code: the code's short Czech text, a detail after a colon when there is one,
// and the server's own words (untrusted bytes, cleaned for display).
Error sessionError(ErrorCode code, const QString& detail = {}, QByteArrayView serverText = {});

} // namespace posterak::pop3
