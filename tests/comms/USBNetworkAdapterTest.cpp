// The USB network adapter of a unit: found through sysfs fixtures, given its
// address by LinkPrep (a fake one that records its arguments).
#include "comms/n8/USBNetworkAdapter.h"

#include "common/ScriptedPrompt.h"
#include "common/TestSupport.h"
#include "foundation/core/Exceptions.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace tarvix::test;

namespace {

const QString Vendor = QStringLiteral("0525");
const QStringList Products = {QStringLiteral("a4a2"), QStringLiteral("A4A5")};

TEST(USBNetworkAdapter, TheAdaptersOfTheUnitsIdsAreFound)
{
    struct TCase
    {
        const char* Root;
        QList<int> Indexes;
    };
    // The numbers are interface indexes; the 5 found in "one" is what LinkPrep gets after /byindex
    // in the setup tests.
    for (const TCase& test : {TCase{"none", {}}, TCase{"one", {5}}, TCase{"two", {5, 7}}})
        EXPECT_EQ(FindUSBNetworkAdapters(Vendor, Products, FixturePath(QStringLiteral("sysfs/") + test.Root)),
                  test.Indexes)
            << test.Root;
    // An empty product list finds nothing; it does not stand for all products of the vendor.
    EXPECT_EQ(FindUSBNetworkAdapters(Vendor, {}, FixturePath(QStringLiteral("sysfs/one"))), QList<int>());
    // The same fixture also holds interface 6 under other ids, which the search with the unit's
    // ids left out.
    EXPECT_EQ(FindUSBNetworkAdapters(QStringLiteral("1d6b"), {QStringLiteral("0104")},
                                     FixturePath(QStringLiteral("sysfs/one"))),
              QList<int>{6});
    EXPECT_EQ(FindUSBNetworkAdapters(Vendor, Products, QStringLiteral("/nonexistent/sys")), QList<int>());
}

TEST(USBNetworkAdapter, SysfsIdTexts)
{
    EXPECT_EQ(SysfsIdText("0525\n"), QStringLiteral("0525"));
    EXPECT_EQ(SysfsIdText("A4A2"), QStringLiteral("a4a2"));
    // Refused are an empty text, a lone line end, a 0x prefix, eleven digits and letters that are
    // not hex; each gives an empty text, not an error.
    for (const char* bad : {"", "\n", "0x8086", "12345678901", "zz"})
        EXPECT_EQ(SysfsIdText(bad), QString()) << bad;
}

TEST(USBNetworkAdapter, TheAddressTableOfThePc)
{
    // The loopback address is always there.
    const TIPAddressTable table = GetIpAddressTable(true);
    EXPECT_TRUE(std::any_of(table.begin(), table.end(), [](const TIPAddressRow& row) {
        return row.Address == 0x7F000001 && row.Mask == 0xFF000000;
    }));
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end(),
                               [](const TIPAddressRow& a, const TIPAddressRow& b) { return a.Address < b.Address; }));
    EXPECT_TRUE(HasLocalAddress(0x7F000001, 0xFF000000));
    // The address and the mask must both match.
    const TIPAddressTableSource held = [] { return TIPAddressTable{{USBAdapterAddress, 0xFFFF0000, 3}}; };
    EXPECT_FALSE(HasLocalAddress(USBAdapterAddress, USBAdapterNetMask, held));
}

class USBAdapterSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Log = Dir.filePath(QStringLiteral("linkprep.log"));
        // The fake LinkPrep is a program of its own and learns the log file and its exit code from
        // the environment, which it inherits.
        qputenv("TARVIX_FAKE_LINKPREP_LOG", Log.toLocal8Bit());
        qunsetenv("TARVIX_FAKE_LINKPREP_EXIT");
        Setup.ProgramFolder = QStringLiteral(FAKE_LINKPREP_PROGRAM_DIR);
        // Just the loopback address is held, so the adapter's address is missing and LinkPrep has
        // to run unless a test puts in another table.
        Setup.AddressTable = [] { return TIPAddressTable{{0x7F000001, 0xFF000000, 1}}; };
        Setup.Progress = [this] { ++ProgressCalls; };
    }
    void TearDown() override
    {
        // The environment belongs to the whole test process; left set, the exit code would reach
        // later tests.
        qunsetenv("TARVIX_FAKE_LINKPREP_LOG");
        qunsetenv("TARVIX_FAKE_LINKPREP_EXIT");
    }
    TUSBAdapterState SetUpFor(const char* root)
    {
        Setup.SysfsRoot = FixturePath(QStringLiteral("sysfs/") + root);
        return SetUpUSBNetworkAdapter(Vendor, Products, QStringLiteral("N8-Radio"), Setup, Status);
    }
    // No log file means that LinkPrep was not run, so empty bytes stand for that in the tests.
    QByteArray LinkPrepArguments() const { return QFile::exists(Log) ? ReadFileBytes(Log) : QByteArray(); }

    QTemporaryDir Dir;
    QString Log;
    TUSBAdapterSetup Setup;
    QString Status;
    int ProgressCalls = 0;
};

TEST_F(USBAdapterSetupTest, NoAdapterIsNotConnected)
{
    EXPECT_EQ(SetUpFor("none"), TUSBAdapterState::NotConnected);
    EXPECT_EQ(Status, QStringLiteral("Not Connected"));
    EXPECT_EQ(LinkPrepArguments(), QByteArray());
}

TEST_F(USBAdapterSetupTest, OneAdapterGetsItsAddressFromLinkPrep)
{
    EXPECT_EQ(SetUpFor("one"), TUSBAdapterState::Connected);
    EXPECT_EQ(Status, QStringLiteral("Connected"));
    EXPECT_EQ(LinkPrepArguments(), QByteArray("/byindex\n5\n1.1.1.2\n"));
}

TEST_F(USBAdapterSetupTest, AnAddressThePcHoldsAlreadySkipsLinkPrep)
{
    // The row's 9 differs from the adapter's index 5, so address and mask alone decide.
    Setup.AddressTable = [] { return TIPAddressTable{{USBAdapterAddress, USBAdapterNetMask, 9}}; };
    EXPECT_EQ(SetUpFor("one"), TUSBAdapterState::Connected);
    EXPECT_EQ(LinkPrepArguments(), QByteArray());
}

TEST_F(USBAdapterSetupTest, TwoAdaptersAreRefused)
{
    EXPECT_EQ(SetUpFor("two"), TUSBAdapterState::MultipleDevices);
    EXPECT_EQ(Status, QStringLiteral("Disabled (Multiple Devices Detected)"));
    EXPECT_EQ(LinkPrepArguments(), QByteArray());
    // Two adapters are reported by one message and the returned state, without an exception.
    ASSERT_EQ(TestPrompt().Records().size(), 1u);
    EXPECT_EQ(TestPrompt().Records().front().Text,
              QStringLiteral("More than one N8-Radio or similar device has been detected on the USB Bus.\r\n\r\nUSB "
                             "Connectivity is not available when more than one of these devices is connected."));
}

TEST_F(USBAdapterSetupTest, LinkPrepFailuresAreRaised)
{
    qputenv("TARVIX_FAKE_LINKPREP_EXIT", "3");
    try {
        SetUpFor("one");
        FAIL() << "no exception";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Failed to set USB device configuration.\r\nErrorCode = 3"));
    }
    // The status was written before the exception came, so it tells that the adapter is there, not
    // that its address was set.
    EXPECT_EQ(Status, QStringLiteral("Connected"));

    // LinkPrep cannot be started from here, which has a message of its own without a code; the
    // exit code 3 still set plays no part.
    Setup.ProgramFolder = Dir.path(); // no Drivers/LinkPrep there
    try {
        SetUpFor("one");
        FAIL() << "no exception";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Failed to run USB device configuration"));
    }
}

TEST(LinkPrep, RefusesBadArgumentsAndUnknownInterfaces)
{
    const QString linkPrep = LinkPrepPath(tarvix::test::TestBinDir());
    struct TCase
    {
        QStringList Arguments;
        QList<int> Codes;
    };
    // Code 1 covers missing arguments, a wrong switch, an index that is no number, an address part
    // above 255 and text after the address.
    const std::vector<TCase> cases = {
        {{}, {1}},
        {{QStringLiteral("/byname"), QStringLiteral("5"), QStringLiteral("1.1.1.2")}, {1}},
        {{QStringLiteral("/byindex"), QStringLiteral("five"), QStringLiteral("1.1.1.2")}, {1}},
        {{QStringLiteral("/byindex"), QStringLiteral("5"), QStringLiteral("1.1.1.256")}, {1}},
        {{QStringLiteral("/byindex"), QStringLiteral("5"), QStringLiteral("1.1.1.2; reboot")}, {1}},
        // No interface has this index: nothing changes (3 without the
        // capability to change anything).
        {{QStringLiteral("/byindex"), QStringLiteral("2147483000"), QStringLiteral("1.1.1.2")}, {2, 3}},
    };
    for (const TCase& test : cases) {
        // -1 is in none of the lists, so a code that was not filled in fails the case.
        int exitCode = -1;
        ASSERT_TRUE(RunAndWait(linkPrep, test.Arguments, exitCode));
        EXPECT_TRUE(test.Codes.contains(exitCode)) << test.Arguments.join(' ').toStdString() << " gave " << exitCode;
    }
}

} // namespace
