/*
 * Checks how serial devices are given COM numbers and found again by them. The ttyS, ttyUSB and
 * ttyACM devices count from 1, 101 and 201, and a registered port takes its number away from the
 * device that would have it otherwise. The list of present ports joins the registered ones with
 * the devices that a replaceable query returns. Registrations outlive a test, so the fixture
 * clears them before and after it.
 */
#include "foundation/settings/ComPorts.h"

#include "QtPrinters.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

class ComPorts : public ::testing::Test
{
protected:
    void SetUp() override { ClearRegisteredComPorts(); }
    void TearDown() override { ClearRegisteredComPorts(); }
    // The default scan of /dev unless a test installs its own.
    TScopedInstall<TComPortDeviceQuery> FQuery{ComPortQuerySeam(), nullptr};
};

TEST_F(ComPorts, NumbersFromDeviceNamesSortedOnce)
{
    EXPECT_EQ(ComPortNumbersFromNames({QStringLiteral("COM10"), QStringLiteral("COM3"), QStringLiteral("COM3")}),
              (QList<int>{3, 10}));
    // COM7 alone passes: the prefix has to be in capitals with plain digits after it.
    EXPECT_EQ(ComPortNumbersFromNames({QStringLiteral("LPT1"), QStringLiteral("COMX"), QStringLiteral("COM"),
                                       QStringLiteral("COM-2"), QStringLiteral("com4"), QStringLiteral("COM7")}),
              (QList<int>{7}));
    EXPECT_TRUE(ComPortNumbersFromNames({}).isEmpty());
}

TEST_F(ComPorts, NumberingOfLinuxDevices)
{
    const std::pair<int, const char*> cases[] = {
        {1, "/dev/ttyS0"},     {4, "/dev/ttyS3"},     {99, "/dev/ttyS98"},
        {101, "/dev/ttyUSB0"}, {110, "/dev/ttyUSB9"}, {201, "/dev/ttyACM0"},
    };
    for (const auto& [number, device] : cases) {
        EXPECT_EQ(ComPortDevicePath(number), QLatin1String(device)) << number;
        EXPECT_EQ(ComPortNumberOfDevice(QLatin1String(device)), number) << device;
    }
    // 100 and 200 fall between the families: ttyS ends at 99 and ttyUSB starts at 101.
    for (int number : {0, 100, 200, 300, 65535, -1})
        EXPECT_EQ(ComPortDevicePath(number), QString()) << number;
    for (const char* device : {"/dev/ttyS99", "/dev/ttyS", "/dev/pts/3", "/dev/ttyUSB", "ttyS0", ""})
        EXPECT_EQ(ComPortNumberOfDevice(QLatin1String(device)), 0) << device;
    EXPECT_EQ(ComPortName(12), QStringLiteral("COM12"));
}

TEST_F(ComPorts, RegisteredPortsComeFirst)
{
    RegisterComPort(4, QStringLiteral("/dev/pts/7"));
    RegisterComPort(0, QStringLiteral("/dev/pts/8")); // no such number
    EXPECT_EQ(ComPortDevicePath(4), QStringLiteral("/dev/pts/7"));
    EXPECT_EQ(ComPortNumberOfDevice(QStringLiteral("/dev/pts/7")), 4);
    // The device that number 4 would name otherwise has none now.
    EXPECT_EQ(ComPortNumberOfDevice(QStringLiteral("/dev/ttyS3")), 0);
    EXPECT_EQ(RegisteredComPorts().size(), 1);

    const TScopedInstall query(ComPortQuerySeam(), [] {
        return QStringList{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyS3"), QStringLiteral("/x")};
    });
    // 4 comes from the registration and 101 from ttyUSB0; ttyS3 has no number while 4 is taken.
    // After UnregisterComPort the list is the same, but 4 then stands for ttyS3.
    EXPECT_EQ(ListPresentComPorts(), (QList<int>{4, 101}));

    UnregisterComPort(4);
    EXPECT_EQ(ComPortDevicePath(4), QStringLiteral("/dev/ttyS3"));
    EXPECT_EQ(ListPresentComPorts(), (QList<int>{4, 101}));
}

TEST_F(ComPorts, DefaultScanLooksForTheThreeFamilies)
{
    QTemporaryDir dev;
    for (const char* name : {"ttyS0", "ttyUSB1", "ttyACM0", "ttyAMA0", "tty0", "null"})
        tarvix::test::WriteFileBytes(dev.filePath(QLatin1String(name)), QByteArray());
    QStringList found = ScanDevComPorts(dev.path());
    // Makes the comparison independent of the order in which the scan returns the names.
    found.sort();
    EXPECT_EQ(found, (QStringList{dev.filePath(QStringLiteral("ttyACM0")), dev.filePath(QStringLiteral("ttyS0")),
                                  dev.filePath(QStringLiteral("ttyUSB1"))}));
}

} // namespace
