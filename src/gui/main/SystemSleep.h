#pragma once

#include <QObject>
#include <memory>

namespace posterak {

class MachineState;

// Tells the machine state when the system goes to sleep and wakes: logind's PrepareForSleep signal on the
// system bus on Linux, the power broadcasts a Windows program's windows receive on Windows. Where the system
// tells nothing, nothing changes.
class SystemSleep : public QObject
{
    Q_OBJECT
public:
    explicit SystemSleep(MachineState& state, QObject* parent = nullptr);
    ~SystemSleep() override;

    // Starts listening; false when the system's source cannot be reached.
    bool start();

private:
    struct Source;
    std::unique_ptr<Source> m_source;
};

} // namespace posterak
