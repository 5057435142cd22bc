// The N8 connection frame: the connection kinds and their stored names, the
// Ethernet address list, the USB adapter detection and the file picker.
#include "n8model/N8UnitTestSupport.h"

#include "comms/n8/ConnectionHistory.h"
#include "foundation/text/Utilities.h"
#include "n8model/network/Networks.h"
#include "views/n8connect/UnitConnectionFrame.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace tarvix::test;

// Gives each test one N8 unit, its connection history and a counter for the frame's change
// notices. Load can be called again in the same test: it builds a new frame over the same unit, so
// changed interfaces or history show up in it.
class TConnectionFrameTest : public TN8ProjectTest
{
protected:
    QByteArray ExtraSettings() const override
    {
        return "USB_DEV_VID=0525\nUSB_DEV_PID=a4a2\nUSB_DEV_PIDs=a4a5\nDEVICE_INFO_Product_Name=N8 Unit\n";
    }
    void SetUp() override
    {
        TN8ProjectTest::SetUp();
        Unit = AddN8(1);
        // A fatal failure in SetUp makes googletest skip the test body, so the tests use Unit and
        // History without checking them again. TearDown still runs.
        ASSERT_NE(Unit, nullptr);
        History = ConnectionHistoryOf(Unit);
        ASSERT_NE(History, nullptr);
    }
    void TearDown() override
    {
        // The frame was given the unit, so it goes before the base class tears down. Left to the
        // member's destructor it would go only after TearDown had returned.
        Frame.reset();
        TN8ProjectTest::TearDown();
    }
    TFrame_ViewUnitConnection& Load()
    {
        Frame = std::make_unique<TFrame_ViewUnitConnection>(nullptr, Unit);
        // The constructor argument is not enough: LoadView throws unless this field is set first,
        // as WithoutUnitLoadViewFails shows.
        Frame->Unit = Unit;
        // Hooked up before LoadView, so loading itself may already move the counter. Tests
        // therefore compare Changes with a value taken just before the step they check.
        Frame->OnChange = [this](TFrame_ViewUnitConnection*) { ++Changes; };
        Frame->LoadView();
        return *Frame;
    }
    QStringList EthernetList() const
    {
        QStringList items;
        for (int i = 0; i < Frame->ComboEthernetAddr->count(); ++i)
            items.append(Frame->ComboEthernetAddr->itemText(i));
        return items;
    }
    void SetInterface(quint8 kind, const QString& address)
    {
        TNetwork* network = Unit->GetNetworks()->FindByKind(kind, 0);
        ASSERT_NE(network, nullptr);
        network->SetIPAddress(TextToIPAddress(address));
    }

    TUnitN8* Unit = nullptr;
    TConnectionHistory* History = nullptr;
    std::unique_ptr<TFrame_ViewUnitConnection> Frame;
    int Changes = 0;
};

TEST_F(TConnectionFrameTest, KindsHaveTheirCaptionsAndStoredNamesAndOnlyThreeAreOffered)
{
    Load();
    const QStringList captions = {"Ethernet (Local)", "USB Externally Powered", "USB Boot (Config Only)", "File",
                                  "Ethernet (Over Radio)"};
    // The position in both lists is the kind's number. This one has a sixth entry, for the unknown
    // kind 5.
    const QStringList names = {"asEthernet", "asUSB_Ext", "asUSB_boot", "asFile", "asRadio", "asUnknown"};
    for (int kind = 0; kind < 5; ++kind)
        EXPECT_EQ(Frame->RadioButton(kind)->text(), captions[kind]);
    for (int kind = 0; kind < 6; ++kind) {
        EXPECT_EQ(ConnectionKindName(kind), names[kind]);
        EXPECT_EQ(ConnectionKindOfName(names[kind]), kind);
    }
    EXPECT_EQ(ConnectionKindName(9), "asUnknown");
    // isHidden tells whether a child was hidden on its own account. isVisible would be false for
    // every child while the window itself is not shown.
    EXPECT_FALSE(Frame->rbEthernet->isHidden());
    EXPECT_FALSE(Frame->rbUSB_External->isHidden());
    EXPECT_FALSE(Frame->rbFile->isHidden());
    EXPECT_TRUE(Frame->rbUSB_Boot->isHidden());
    EXPECT_TRUE(Frame->rbRadio->isHidden());
    EXPECT_TRUE(Frame->btnFind->isHidden());
    EXPECT_EQ(Frame->Kind, ckEthernet);
    EXPECT_EQ(Frame->pcMethod->currentIndex(), 0);
}

TEST_F(TConnectionFrameTest, SelectKindByNameIgnoresCaseReachesHiddenKindsAndKeepsTheKindOtherwise)
{
    struct TCase
    {
        const char* Name;
        int Start;
        int Expected;
    };
    // The rows for unknown names start from File as well as Ethernet, so keeping the kind can be
    // told from falling back to Ethernet: asSerial from File has to stay File.
    const TCase cases[] = {
        {"asEthernet", ckFile, ckEthernet},    {"ASUSB_EXT", ckEthernet, ckUSBExternal},
        {"asusb_boot", ckEthernet, ckUSBBoot}, {"AsFile", ckEthernet, ckFile},
        {"asRadio", ckEthernet, ckRadio},      {"asUnknown", ckFile, ckFile},
        {"", ckEthernet, ckEthernet},          {"asSerial", ckFile, ckFile},
        {"asUnknown", ckEthernet, ckEthernet},
    };
    Load();
    for (const TCase& c : cases) {
        Frame->RadioButton(c.Start)->click();
        ASSERT_EQ(Frame->Kind, c.Start);
        const int before = Changes;
        Frame->SelectKindByName(QString::fromLatin1(c.Name));
        EXPECT_EQ(Frame->Kind, c.Expected) << c.Name;
        EXPECT_TRUE(Frame->RadioButton(c.Expected)->isChecked()) << c.Name;
        EXPECT_EQ(Frame->pcMethod->currentIndex(), c.Expected) << c.Name;
        // A known name gives one change notice. A name that maps to ckUnknown and leaves the kind
        // alone gives none: ASUSB_EXT counts 1, asSerial 0.
        EXPECT_EQ(Changes - before, c.Expected == c.Start && ConnectionKindOfName(c.Name) == ckUnknown ? 0 : 1)
            << c.Name;
    }
}

TEST_F(TConnectionFrameTest, EthernetListFollowsInterfacesThenHistoryWithoutZeroOrDuplicates)
{
    // Nothing known: an empty list (an N8 has no radio interface).
    ASSERT_EQ(Unit->GetNetworks()->FindByKind(TNetwork::nkRadio, 0), nullptr);
    SetInterface(TNetwork::nkEthernet, "0.0.0.0");
    Load();
    EXPECT_TRUE(EthernetList().isEmpty());
    EXPECT_EQ(Frame->GetAddress(), QString());

    // Interface, last successful, last programmed; an address found twice
    // stays at its first place.
    SetInterface(TNetwork::nkEthernet, "192.168.1.20");
    History->SetEthernetIPAddressLastSuccessful(TextToIPAddress("10.0.0.5"));
    History->SetEthernetIPAddressLastProgrammed(TextToIPAddress("192.168.1.20"));
    Load();
    EXPECT_EQ(EthernetList(), (QStringList{"192.168.1.20", "10.0.0.5"}));
    EXPECT_EQ(Frame->GetAddress(), "10.0.0.5");

    // Both history addresses new: the last programmed one is selected.
    History->SetEthernetIPAddressLastSuccessful(TextToIPAddress("172.16.0.1"));
    History->SetEthernetIPAddressLastProgrammed(TextToIPAddress("192.168.1.99"));
    Load();
    EXPECT_EQ(EthernetList(), (QStringList{"192.168.1.20", "172.16.0.1", "192.168.1.99"}));
    EXPECT_EQ(Frame->GetAddress(), "192.168.1.99");
}

TEST_F(TConnectionFrameTest, FilePathsComeFromTheHistoryAndTheAddressFollowsTheKind)
{
    History->SetFileSaveLoadLastSuccessful(QStringLiteral("/data/unit.xml"));
    History->SetUSBMSDPathLastSuccessful(QStringLiteral("/media/usb"));
    Load();
    EXPECT_EQ(Frame->edEthernetFileName->text(), "/data/unit.xml");
    EXPECT_EQ(Frame->ComboUSBPath->currentText(), "/media/usb");
    Frame->rbFile->click();
    EXPECT_EQ(Frame->GetAddress(), "/data/unit.xml");
    Frame->SelectKindByName(QStringLiteral("asUSB_boot"));
    EXPECT_EQ(Frame->GetAddress(), "/media/usb");
    Frame->rbUSB_External->click();
    EXPECT_EQ(Frame->GetAddress(), "1.1.1.1");

    // The picker starts at the current path and keeps it when cancelled.
    TestPrompt().SetLenient(false);
    // The answers are used in order: nullopt stands for a cancelled picker, the path for a chosen
    // file. ScriptUsedUp below then proves that each click really asked.
    TestPrompt().AnswerText(std::nullopt).AnswerText(QStringLiteral("/data/other.xml"));
    Frame->btnSelectEthernetFile->click();
    EXPECT_EQ(Frame->edEthernetFileName->text(), "/data/unit.xml");
    Frame->btnSelectEthernetFile->click();
    EXPECT_EQ(Frame->edEthernetFileName->text(), "/data/other.xml");
    EXPECT_TRUE(TestPrompt().ScriptUsedUp());
    TestPrompt().SetLenient(true);
}

TEST_F(TConnectionFrameTest, WithoutUnitLoadViewFails)
{
    // Load is bypassed because it would set Frame->Unit.
    Frame = std::make_unique<TFrame_ViewUnitConnection>(nullptr, Unit);
    try {
        Frame->LoadView();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "fUnit not defined in TFrame_ViewUnitConnection");
    }
}

// Replaces what the adapter detection takes from the machine: the sysfs tree, the folder holding
// LinkPrep and the table of IP addresses. The tests can then play through no adapter, one or two
// without any hardware.
class TConnectionFrameUSBTest : public TConnectionFrameTest
{
protected:
    void SetUpUSB(const QString& sysfs, bool addressPresent)
    {
        Load();
        // Set after Load, which makes a new frame, and before the click, so anything the click
        // looks up comes from the fixtures.
        Frame->USBSetup.SysfsRoot = FixturePath(QStringLiteral("sysfs/") + sysfs);
        Frame->USBSetup.ProgramFolder = Folder.path();
        // The flag is captured by value because the frame keeps this function after SetUpUSB has
        // returned.
        Frame->USBSetup.AddressTable = [addressPresent] {
            TIPAddressTable table;
            if (addressPresent)
                table.append({USBAdapterAddress, USBAdapterNetMask, 5});
            return table;
        };
        Frame->rbUSB_External->click();
    }
    // A LinkPrep stand-in that records its arguments and ends with the code.
    void WriteLinkPrep(int exitCode)
    {
        const QString path = LinkPrepPath(Folder.path());
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/sh\necho \"$@\" > \"%1/args\"\nexit %2\n")
                       .arg(Folder.path(), QString::number(exitCode))
                       .toUtf8());
        // Closing writes the buffered text out. Linux also refuses to execute a file that is still
        // open for writing.
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
    QString LinkPrepArguments() const
    {
        QFile file(Folder.path() + QStringLiteral("/args"));
        // The script creates this file only when it runs, so an empty result stands for LinkPrep
        // not having been started. trimmed removes the newline echo adds.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    }
    QTemporaryDir Folder;
};

TEST_F(TConnectionFrameUSBTest, NoAdapterKeepsTheFrameNotReady)
{
    SetUpUSB(QStringLiteral("none"), false);
    EXPECT_FALSE(Frame->IsReady());
    const int before = Changes;
    Frame->btnUsbRefresh->click();
    EXPECT_EQ(Frame->edUSB_Status->text(), "Not Connected");
    EXPECT_FALSE(Frame->IsReady());
    EXPECT_EQ(Changes, before + 1);
    // Readiness is judged for the chosen kind: Ethernet needs no adapter.
    Frame->rbEthernet->click();
    EXPECT_TRUE(Frame->IsReady());
}

TEST_F(TConnectionFrameUSBTest, LinkPrepIsSkippedWhenTheAddressIsPresent)
{
    WriteLinkPrep(0);
    SetUpUSB(QStringLiteral("one"), true);
    Frame->btnUsbRefresh->click();
    EXPECT_EQ(Frame->edUSB_Status->text(), "Connected");
    EXPECT_TRUE(Frame->IsReady());
    // The script was installed, so the missing record means it was skipped, not that it could not
    // be found.
    EXPECT_EQ(LinkPrepArguments(), QString());
}

TEST_F(TConnectionFrameUSBTest, LinkPrepPreparesTheAdapterAndAFailureIsReported)
{
    WriteLinkPrep(0);
    SetUpUSB(QStringLiteral("one"), false);
    Frame->DetectUSBDevice();
    EXPECT_TRUE(Frame->IsReady());
    EXPECT_EQ(LinkPrepArguments(), "/byindex 5 1.1.1.2");

    WriteLinkPrep(3);
    const int before = Changes;
    try {
        // Called directly so that the exception reaches the test. The click further down takes the
        // button's path, which turns it into an error prompt.
        Frame->btnUsbRefreshClick();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Failed to set USB device configuration.\r\nErrorCode = 3");
    }
    // The earlier success does not linger: the failed run takes readiness back, and the exception
    // leaves before the change notice.
    EXPECT_FALSE(Frame->IsReady());
    EXPECT_EQ(Changes, before);
    // The button shows it as an error.
    TestPrompt().Clear();
    Frame->btnUsbRefresh->click();
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1);
    EXPECT_EQ(Changes, before);
}

TEST_F(TConnectionFrameUSBTest, SeveralAdaptersDisableUSB)
{
    SetUpUSB(QStringLiteral("two"), true);
    Frame->btnUsbRefresh->click();
    EXPECT_EQ(Frame->edUSB_Status->text(), "Disabled (Multiple Devices Detected)");
    EXPECT_FALSE(Frame->IsReady());
    EXPECT_TRUE(TestPrompt().Texts().join('\n').contains("More than one N8 Unit or similar device"));
}

TEST_F(TConnectionFrameTest, VersionChoiceShowsOnlyWithSeveralOptions)
{
    Load();
    Frame->SetVersionMode(0);
    EXPECT_TRUE(Frame->ComboBox_SelectConfVersion->isHidden());
    Frame->SetVersionMode(1);
    // The box is filled, but a single entry leaves nothing to choose and it stays hidden.
    // TProgramVersionTest covers the visible case with two options.
    EXPECT_EQ(Frame->ComboBox_SelectConfVersion->count(), 1);
    EXPECT_TRUE(Frame->ComboBox_SelectConfVersion->isHidden());
}

} // namespace
