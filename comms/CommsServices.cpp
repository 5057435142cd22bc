/*
 * Connects the serial code to the rest of the program by filling two seams, one with the factory
 * for module links and one with a function that lists ports afresh at each call.
 */
#include "comms/CommsServices.h"

#include "comms/VVCommModuleLink.h"
#include "foundation/services/ModuleLink.h"
#include "foundation/services/Seam.h"
#include "foundation/settings/ComPorts.h"

#include <QSerialPortInfo>

namespace {

// The device paths of the serial ports the serial port library finds.
QStringList SerialPortInfoDevices()
{
    QStringList devices;
    // systemLocation gives the full path, such as /dev/ttyS0, not the bare port name.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        devices.append(info.systemLocation());
    return devices;
}

} // namespace

void RegisterCommsServices(TServiceScope& services)
{
    services.BeginSubsystem(QStringLiteral("comms"));
    services.Install(ModuleLinkSeam(), CommsModuleLinkFactory());
    services.Install(ComPortQuerySeam(), &SerialPortInfoDevices);
}
