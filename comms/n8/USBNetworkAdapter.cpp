/*
 * Finds a USB network adapter through sysfs and makes sure the PC holds the address used to talk
 * to the unit behind it. SetUpUSBNetworkAdapter drives the rest: FindUSBNetworkAdapters turns
 * vendor and product ids into interface indexes, HasLocalAddress checks the address table, and
 * RunAndWait starts LinkPrep only when the address is absent. The sysfs root, the address table
 * and the progress callback are passed in, so the steps share no state and can run against a
 * folder tree and a table other than the live ones.
 */
#include "comms/n8/USBNetworkAdapter.h"

#include "foundation/core/Exceptions.h"
#include "foundation/services/Prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>

#include <algorithm>

namespace {

constexpr int RunStepMs = 50;
// An id file or an index file is a few bytes.
constexpr qint64 SysfsReadLimit = 64;

// Returns at most SysfsReadLimit bytes. A file that cannot be opened and an empty file both give
// an empty array, which the callers treat as "no value".
QByteArray ReadSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(SysfsReadLimit);
}

// The id file in the device folder or in its parent (a USB interface's
// folder lies inside its device's folder).
QString DeviceId(const QString& deviceFolder, const QString& name)
{
    // The nearer folder wins. An interface folder without its own idVendor gives an empty text,
    // and the loop then tries "/..", the device's folder.
    for (const QString& folder : {deviceFolder, deviceFolder + QStringLiteral("/..")}) {
        const QString id = SysfsIdText(ReadSmallFile(folder + QLatin1Char('/') + name));
        if (!id.isEmpty())
            return id;
    }
    return QString();
}

} // namespace

TIPAddressTable GetIpAddressTable(bool sorted)
{
    TIPAddressTable table;
    for (const QNetworkInterface& adapter : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : adapter.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            table.append({entry.ip().toIPv4Address(), entry.netmask().toIPv4Address(), adapter.index()});
        }
    }
    if (sorted)
        std::sort(table.begin(), table.end(),
                  [](const TIPAddressRow& a, const TIPAddressRow& b) { return a.Address < b.Address; });
    return table;
}

bool HasLocalAddress(quint32 address, quint32 mask, const TIPAddressTableSource& table)
{
    const TIPAddressTable rows = table ? table() : GetIpAddressTable(true);
    return std::any_of(rows.begin(), rows.end(),
                       [&](const TIPAddressRow& row) { return row.Address == address && row.Mask == mask; });
}

QString SysfsIdText(const QByteArray& content)
{
    const QString text = QString::fromLatin1(content).trimmed().toLower();
    // The length limit and the digit test below turn unexpected file content into an empty text,
    // so it cannot match a real id.
    if (text.isEmpty() || text.size() > 8)
        return QString();
    for (const QChar c : text)
        if (!c.isDigit() && (c < QLatin1Char('a') || c > QLatin1Char('f')))
            return QString();
    return text;
}

QList<int> FindUSBNetworkAdapters(const QString& vendorId, const QStringList& productIds, const QString& sysfsRoot)
{
    QList<int> indexes;
    if (productIds.isEmpty())
        return indexes;
    const QString vendor = vendorId.trimmed().toLower();
    QStringList products;
    for (const QString& product : productIds)
        products << product.trimmed().toLower();
    const QDir net(sysfsRoot + QStringLiteral("/class/net"));
    for (const QString& name : net.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        // An adapter that cannot be read is skipped.
        const QString device = QFileInfo(net.filePath(name) + QStringLiteral("/device")).canonicalFilePath();
        // Interfaces without a "device" link, such as loopback, give an empty canonical path and
        // drop out here. Resolving the link first also matters for DeviceId, whose "/.." must lead
        // to the parent of the real device folder.
        if (device.isEmpty() || DeviceId(device, QStringLiteral("idVendor")) != vendor)
            continue;
        if (!products.contains(DeviceId(device, QStringLiteral("idProduct"))))
            continue;
        bool ok = false;
        const int index =
            QString::fromLatin1(ReadSmallFile(net.filePath(name) + QStringLiteral("/ifindex"))).trimmed().toInt(&ok);
        // Interface indexes start at 1, so zero or text that is not a number means that the index
        // could not be read.
        if (ok && index > 0)
            indexes.append(index);
    }
    return indexes;
}

// The result tells only whether the program started; how it ended is in `exitCode`, which stays
// untouched when the start fails. The wait has no overall limit and lasts as long as the program
// runs.
bool RunAndWait(const QString& file, const QStringList& arguments, int& exitCode, const std::function<void()>& progress)
{
    QProcess process;
    process.setProgram(file);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted())
        return false;
    // waitForFinished returns false when a 50 ms step passes without an end, and `progress` runs
    // then. A program that ends within its first step therefore causes no call at all.
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(RunStepMs))
        if (progress)
            progress();
    // A crashed program has no meaningful exit code, so -1 stands in for it;
    // SetUpUSBNetworkAdapter then reports it like any other nonzero code.
    if (process.exitStatus() != QProcess::NormalExit) {
        exitCode = -1;
        return true;
    }
    exitCode = process.exitCode();
    return true;
}

QString LinkPrepPath(const QString& programFolder)
{
    return programFolder + QStringLiteral("/Drivers/LinkPrep");
}

TUSBAdapterState SetUpUSBNetworkAdapter(const QString& vendorId, const QStringList& productIds,
                                        const QString& productName, const TUSBAdapterSetup& setup, QString& status)
{
    const QList<int> adapters = FindUSBNetworkAdapters(vendorId, productIds, setup.SysfsRoot);
    if (adapters.isEmpty()) {
        status = QStringLiteral("Not Connected");
        return TUSBAdapterState::NotConnected;
    }
    if (adapters.size() > 1) {
        status = QStringLiteral("Disabled (Multiple Devices Detected)");
        ShowMessage(QStringLiteral("More than one ") + productName +
                    QStringLiteral(" or similar device has been detected on the USB Bus.") +
                    QStringLiteral("\r\n\r\n") +
                    QStringLiteral("USB Connectivity is not available when more than one of these devices is "
                                   "connected."));
        return TUSBAdapterState::MultipleDevices;
    }
    status = QStringLiteral("Connected");
    if (!HasLocalAddress(USBAdapterAddress, USBAdapterNetMask, setup.AddressTable)) {
        int exitCode = 0;
        // The address text must stay equal to USBAdapterAddress. If the two differed, the check
        // above would not recognise the address LinkPrep had set, and LinkPrep would run again on
        // each call. Success is judged by the exit code alone; the table is not read again.
        if (!RunAndWait(LinkPrepPath(setup.ProgramFolder),
                        {QStringLiteral("/byindex"), QString::number(adapters.front()), QStringLiteral("1.1.1.2")},
                        exitCode, setup.Progress))
            throw Exception(QStringLiteral("Failed to run USB device configuration"));
        if (exitCode != 0)
            throw Exception(QStringLiteral("Failed to set USB device configuration.\r\nErrorCode = ") +
                            QString::number(exitCode));
    }
    return TUSBAdapterState::Connected;
}
