#pragma once

#include "base/tray/TrayRecord.h"

#include <QList>

namespace posterak {

// A tray that remembers every call with the record exactly as it was passed, so a test can check the
// order of tray calls and what each one carried.
class RecordingTrayPort : public TrayPort
{
public:
    struct Call
    {
        TrayOperation operation;
        TrayRecord record;
    };

    void notifyIcon(TrayOperation operation, const TrayRecord& record) override { m_calls.append({operation, record}); }

    const QList<Call>& calls() const { return m_calls; }

    QList<TrayOperation> operations() const
    {
        QList<TrayOperation> result;
        for (const Call& call : m_calls) {
            result.append(call.operation);
        }
        return result;
    }

    void clear() { m_calls.clear(); }

private:
    QList<Call> m_calls;
};

} // namespace posterak
