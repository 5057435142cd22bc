// The PC's side of a unit on USB: the unit appears as a USB network adapter,
// found through sysfs by its vendor and product ids; the adapter gets the
// address 1.1.1.2/24 from LinkPrep (Drivers/LinkPrep beside the program,
// which needs the network-administration capability; the program itself
// never runs as root), and the unit then answers on 1.1.1.1.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One address of the PC's IP address table.
struct TIPAddressRow
{
    quint32 Address = 0; // first octet most significant
    quint32 Mask = 0;
    int InterfaceIndex = 0;
};
using TIPAddressTable = QList<TIPAddressRow>;
using TIPAddressTableSource = std::function<TIPAddressTable()>;

// The IPv4 addresses of the PC's interfaces (sorted by address when asked).
TIPAddressTable GetIpAddressTable(bool sorted);
// Some row of the table has that address and that mask (whichever adapter).
bool HasLocalAddress(quint32 address, quint32 mask, const TIPAddressTableSource& table = {});

// The interface indexes of the network adapters whose USB device has the
// vendor id and one of the product ids (hex texts, case ignored), in the
// order of their interface names. No product ids: none.
QList<int> FindUSBNetworkAdapters(const QString& vendorId, const QStringList& productIds,
                                  const QString& sysfsRoot = QStringLiteral("/sys"));
// The hex id in a sysfs id file ("0525\n"), lower-cased; empty when it is no id.
QString SysfsIdText(const QByteArray& content);

// Starts the program (no shell) and waits for its end in 50 ms steps,
// calling `progress` after each; false when it cannot be started.
bool RunAndWait(const QString& file, const QStringList& arguments, int& exitCode,
                const std::function<void()>& progress = {});

// The adapter address LinkPrep gives, and the unit's.
constexpr quint32 USBAdapterAddress = 0x01010102; // 1.1.1.2
constexpr quint32 USBAdapterNetMask = 0xFFFFFF00; // 255.255.255.0
constexpr quint32 USBUnitAddress = 0x01010101;    // 1.1.1.1

struct TUSBAdapterSetup
{
    QString SysfsRoot = QStringLiteral("/sys");
    // The folder of the program, whose Drivers folder holds LinkPrep.
    QString ProgramFolder;
    // The PC's address table (GetIpAddressTable unless replaced).
    TIPAddressTableSource AddressTable;
    // Called while LinkPrep runs (the window thread lets its messages through).
    std::function<void()> Progress;
};

enum class TUSBAdapterState
{
    NotConnected,
    Connected,
    MultipleDevices,
};

// Finds the unit's adapter and, when the PC does not hold 1.1.1.2/24 yet,
// has LinkPrep give it that address. `status` gets "Not Connected",
// "Connected" or "Disabled (Multiple Devices Detected)" (the last also shows
// a message naming the product). Raises "Failed to run USB device
// configuration" or "Failed to set USB device configuration.\r\nErrorCode = "
// with LinkPrep's exit code.
TUSBAdapterState SetUpUSBNetworkAdapter(const QString& vendorId, const QStringList& productIds,
                                        const QString& productName, const TUSBAdapterSetup& setup, QString& status);
// Drivers/LinkPrep in the program folder.
QString LinkPrepPath(const QString& programFolder);
