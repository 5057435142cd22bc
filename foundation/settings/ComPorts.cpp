/*
 * Converts between COM numbers and Linux device paths and lists the ports present. Both
 * conversions ask the registered ports first and then compute from the family table; one lock
 * guards the registered ports, since several threads may call. Listing runs from device paths to
 * numbers to names, and ListPresentComPorts turns the names back into sorted, distinct numbers.
 */
#include "foundation/settings/ComPorts.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include <algorithm>

namespace {

struct TFamily
{
    const char* Prefix; // device name without its number
    int FirstNumber;    // COM number of device 0
};

// At most 99 devices per family.
constexpr TFamily Families[] = {{"ttyS", 1}, {"ttyUSB", 101}, {"ttyACM", 201}};
// Keeps the families apart: ttyS98 is COM 99, and COM 100 belongs to no family.
constexpr int FamilySize = 99;

// The serial link code may ask from its own threads.
struct TComPortState
{
    QMutex Lock;
    QMap<int, QString> Registered;
};

TComPortState& State()
{
    static TComPortState state;
    return state;
}

} // namespace

QString ComPortDevicePath(int number)
{
    TComPortState& state = State();
    const QMutexLocker locker(&state.Lock);
    const auto registered = state.Registered.constFind(number);
    if (registered != state.Registered.constEnd())
        return *registered;
    // COM 103 lies in 101..199 and gives 103 - 101 = 2, so /dev/ttyUSB2; COM 100 falls between two
    // ranges and gives the empty path.
    for (const TFamily& family : Families)
        if (number >= family.FirstNumber && number < family.FirstNumber + FamilySize)
            return QStringLiteral("/dev/") + QLatin1String(family.Prefix) +
                   QString::number(number - family.FirstNumber);
    return QString();
}

int ComPortNumberOfDevice(const QString& devicePath)
{
    if (devicePath.isEmpty())
        return 0;
    TComPortState& state = State();
    const QMutexLocker locker(&state.Lock);
    // The map runs in ascending order, so a device registered under several numbers answers the
    // lowest.
    for (auto it = state.Registered.constBegin(); it != state.Registered.constEnd(); ++it)
        if (it.value() == devicePath)
            return it.key();
    static const QRegularExpression pattern(QStringLiteral("^/dev/(ttyS|ttyUSB|ttyACM)(\\d{1,2})$"));
    const QRegularExpressionMatch match = pattern.match(devicePath);
    if (!match.hasMatch())
        return 0;
    // The pattern lets 99 through; the test against FamilySize below turns it away, as it would
    // give a number outside its family.
    const int index = match.captured(2).toInt();
    for (const TFamily& family : Families)
        if (match.captured(1) == QLatin1String(family.Prefix) && index < FamilySize) {
            const int number = family.FirstNumber + index;
            // A number given to a registered device belongs to that device.
            return state.Registered.contains(number) ? 0 : number;
        }
    return 0;
}

QString ComPortName(int number)
{
    return QStringLiteral("COM") + QString::number(number);
}

void RegisterComPort(int number, const QString& devicePath)
{
    // A number out of range is dropped without telling the caller; within the range, a later
    // device replaces the earlier one.
    if (number < 1 || number > 65535)
        return;
    const QMutexLocker locker(&State().Lock);
    State().Registered.insert(number, devicePath);
}

void UnregisterComPort(int number)
{
    const QMutexLocker locker(&State().Lock);
    State().Registered.remove(number);
}

void ClearRegisteredComPorts()
{
    const QMutexLocker locker(&State().Lock);
    State().Registered.clear();
}

QMap<int, QString> RegisteredComPorts()
{
    const QMutexLocker locker(&State().Lock);
    // A copy taken under the lock, so callers can walk it without holding the lock.
    return State().Registered;
}

TSeam<TComPortDeviceQuery>& ComPortQuerySeam()
{
    static TSeam<TComPortDeviceQuery> seam;
    return seam;
}

QStringList ScanDevComPorts(const QString& devFolder)
{
    const QDir dev(devFolder);
    QStringList paths;
    // QDir::System is what lets device nodes into the list; QDir::Files alone covers regular
    // files.
    for (const QString& name :
         dev.entryList({QStringLiteral("ttyS*"), QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")},
                       QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        paths.append(dev.filePath(name));
    return paths;
}

QStringList PresentComPortNames()
{
    const TComPortDeviceQuery& query = ComPortQuerySeam().Get();
    const QStringList devices = query ? query() : ScanDevComPorts();
    QStringList names;
    // Number 0 means no COM number and skips the device. A registered device that is also found
    // here is named twice, here and below; ComPortNumbersFromNames drops the repeat.
    for (const QString& device : devices)
        if (const int number = ComPortNumberOfDevice(device))
            names.append(ComPortName(number));
    for (int number : RegisteredComPorts().keys())
        names.append(ComPortName(number));
    return names;
}

QList<int> ComPortNumbersFromNames(const QStringList& names)
{
    QList<int> numbers;
    for (const QString& name : names) {
        if (!name.startsWith(QLatin1String("COM")))
            continue;
        bool ok = false;
        const int number = name.mid(3).toInt(&ok);
        // toInt accepts a sign, so "COM+3" has to be turned away here.
        if (ok && !name.mid(3).startsWith(u'+') && !name.mid(3).startsWith(u'-') && !numbers.contains(number))
            numbers.append(number);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

QList<int> ListPresentComPorts()
{
    return ComPortNumbersFromNames(PresentComPortNames());
}
