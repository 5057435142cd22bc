// The connection history kept with an N8 unit in the project XML.
#include "comms/n8/ConnectionHistory.h"

#include "common/TestSupport.h"
#include "foundation/objects/ObjectListBase.h"
#include "foundation/text/Utilities.h"
#include "foundation/xml/XMLProject.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace tarvix::test;

namespace {

// Checks that an N8 unit's connection history starts empty, loads from the unit's XML element, is
// written back under fixed element names, and marks the project modified only on a real change.
// Each test works on its own copy of a fixture project in a temporary directory, so a save never
// reaches the fixture. Open takes a project through load, bind and history load, then clears the
// modified flag, so what a test sees in that flag comes from its own setters. The bound history
// refers to the caller's project, which is therefore declared first and destroyed last.
class ConnectionHistoryTest : public ::testing::Test
{
protected:
    // Opens the project file and binds a new history to its unit, loaded.
    std::unique_ptr<TConnectionHistory> Open(TXMLProject& project)
    {
        // The skip flag and the file name must be in place before Load, which reads the project
        // from that path.
        project.SetSkipVersionCheck(true);
        project.SetFileNameIfClosed(Path());
        project.Load();
        auto history = std::make_unique<TConnectionHistory>(nullptr);
        // Binding has to follow Load, because the unit's node exists only once the XML has been
        // read. The child call picks the first Unit element under the units node.
        history->BindDatabaseNode(&project, project.UnitsNode().child("Unit"));
        history->LoadFromDatabase(true);
        // Clearing the flag last drops anything the load or the binding did to it; the test for
        // equal values relies on starting from false.
        project.SetModified(false);
        return history;
    }
    QString Path() const { return Dir.filePath(QStringLiteral("Project.xml")); }
    void SetUp() override
    {
        // A failed copy is fatal here, and googletest then skips the test body instead of running
        // it without a project file.
        ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("xml/ConnectionHistory.xml")), Path()));
        // QFile::copy carries the source's permissions over, so a read-only fixture would give a
        // copy that cannot be saved.
        QFile::setPermissions(Path(), QFile::ReadOwner | QFile::WriteOwner);
    }

    // Googletest builds a new fixture object for each test, so each gets an empty directory,
    // removed again with the object.
    QTemporaryDir Dir;
};

// With no project bound, the text fields read as empty and the addresses as 0; only the default
// password has a value from the start.
TEST_F(ConnectionHistoryTest, AFreshHistory)
{
    const TConnectionHistory history(nullptr);
    EXPECT_EQ(history.GetPasswordDefault(), QStringLiteral("vosk"));
    EXPECT_EQ(history.GetPasswordLastProgrammed(), QString());
    EXPECT_EQ(history.GetPasswordLastSuccessful(), QString());
    EXPECT_EQ(history.GetOpProgLast(), QString());
    EXPECT_EQ(history.GetEthernetIPAddressLastProgrammed(), 0u);
    EXPECT_EQ(history.GetEthernetIPAddressLastSuccessful(), 0u);
    EXPECT_EQ(history.GetRadioIPAddrLastProg(), 0u);
    EXPECT_EQ(history.GetEthernetConfigFile(), QString());
    EXPECT_EQ(history.GetDatabaseElementName(), QStringLiteral("ConnectionHistory"));
    // The names are compared as one list, so a name added, dropped or moved fails as well as a
    // misspelt one. OpDiagLast and OpProgLast hold such names as text.
    const QStringList kinds = {QStringLiteral("asEthernet"), QStringLiteral("asUSB_Ext"), QStringLiteral("asUSB_boot"),
                               QStringLiteral("asFile"),     QStringLiteral("asRadio"),   QStringLiteral("asUnknown")};
    EXPECT_EQ(ConnectionKindNames, kinds);
}

TEST_F(ConnectionHistoryTest, TheValuesLoadFromTheUnitsElement)
{
    TXMLProject project;
    const auto history = Open(project);
    EXPECT_EQ(history->GetPasswordLastProgrammed(), QStringLiteral("Programmed1"));
    EXPECT_EQ(history->GetPasswordLastSuccessful(), QStringLiteral("Last2"));
    EXPECT_EQ(history->GetUSBMSDPathLastSuccessful(), QStringLiteral("/media/usb"));
    EXPECT_EQ(history->GetFileSaveLoadLastSuccessful(), QStringLiteral("/home/site/reservoir.xml"));
    // Addresses are kept as 32-bit numbers; comparing them as text keeps this test independent of
    // their byte order.
    EXPECT_EQ(IPAddressToText(history->GetEthernetIPAddressLastProgrammed()), QStringLiteral("192.168.1.50"));
    EXPECT_EQ(IPAddressToText(history->GetEthernetIPAddressLastSuccessful()), QStringLiteral("192.168.1.51"));
    EXPECT_EQ(IPAddressToText(history->GetRadioIPAddrLastProg()), QStringLiteral("10.0.0.7"));
    EXPECT_EQ(IPAddressToText(history->GetRadioIPGateLastProg()), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(history->GetOpDiagLast(), QStringLiteral("asUSB_Ext"));
    EXPECT_EQ(history->GetOpProgLast(), QStringLiteral("asEthernet"));
    // Loading leaves the default password as it is in a fresh history.
    EXPECT_EQ(history->GetPasswordDefault(), QStringLiteral("vosk"));
}

// The inner block destroys the first project and history before the file is opened again, so the
// values read at the end can only have come from the disk.
TEST_F(ConnectionHistoryTest, ChangesAreSavedAndReopenedUnderTheirElementNames)
{
    {
        TXMLProject project;
        const auto history = Open(project);
        history->SetPasswordLastProgrammed(QStringLiteral("NewProg"));
        history->SetPasswordLastSuccessful(QStringLiteral("NewLast"));
        history->SetOpDiagLast(QStringLiteral("asRadio"));
        history->SetOpProgLast(QStringLiteral("asFile"));
        history->SetUSBMSDPathLastSuccessful(QStringLiteral("/media/other"));
        history->SetFileSaveLoadLastSuccessful(QStringLiteral("/tmp/unit.xml"));
        history->SetEthernetIPAddressLastProgrammed(TextToIPAddress(QStringLiteral("172.16.0.2")));
        history->SetEthernetIPAddressLastSuccessful(TextToIPAddress(QStringLiteral("172.16.0.3")));
        history->SetRadioIPAddrLastProg(TextToIPAddress(QStringLiteral("10.1.0.9")));
        history->SetRadioIPGateLastProg(TextToIPAddress(QStringLiteral("10.1.0.1")));
        // Open left the flag false, so the setters alone have raised it.
        EXPECT_TRUE(project.Modified());
        history->SaveToDatabase(false); // saves the file
        project.CloseFile();
    }
    // The raw bytes are checked because a round trip alone would still pass if saving and loading
    // both changed to another element name, while files saved earlier would lose their values.
    const QByteArray saved = ReadFileBytes(Path());
    // Element names differ from the field names: PasswordLastProgrammed is stored as PWProg, and
    // RadioIPGateLastProg as RadioIPAGateLastProg. Ten elements are expected for the twelve
    // fields, as the default password and the Ethernet configuration file are not stored.
    for (const char* element :
         {"<PWProg>NewProg</PWProg>", "<PWLast>NewLast</PWLast>", "<OpDiagLast>asRadio</OpDiagLast>",
          "<OpProgLast>asFile</OpProgLast>", "<USBLast>/media/other</USBLast>",
          "<FilePathLast>/tmp/unit.xml</FilePathLast>", "<EthProg>172.16.0.2</EthProg>",
          "<EthLast>172.16.0.3</EthLast>", "<RadioIPAddrLastProg>10.1.0.9</RadioIPAddrLastProg>",
          "<RadioIPAGateLastProg>10.1.0.1</RadioIPAGateLastProg>"})
        EXPECT_TRUE(saved.contains(element)) << element;
    // Looks for the default password's value as well as the two field names, so it would also be
    // found under some other element.
    for (const char* never : {"PasswordDefault", "EthernetConfigFile", "vosk"})
        EXPECT_FALSE(saved.contains(never)) << never;

    TXMLProject reopened;
    const auto history = Open(reopened);
    EXPECT_EQ(history->GetPasswordLastProgrammed(), QStringLiteral("NewProg"));
    EXPECT_EQ(history->GetPasswordLastSuccessful(), QStringLiteral("NewLast"));
    EXPECT_EQ(history->GetOpDiagLast(), QStringLiteral("asRadio"));
    EXPECT_EQ(history->GetOpProgLast(), QStringLiteral("asFile"));
    EXPECT_EQ(history->GetUSBMSDPathLastSuccessful(), QStringLiteral("/media/other"));
    EXPECT_EQ(history->GetFileSaveLoadLastSuccessful(), QStringLiteral("/tmp/unit.xml"));
    EXPECT_EQ(IPAddressToText(history->GetEthernetIPAddressLastProgrammed()), QStringLiteral("172.16.0.2"));
    EXPECT_EQ(IPAddressToText(history->GetEthernetIPAddressLastSuccessful()), QStringLiteral("172.16.0.3"));
    EXPECT_EQ(IPAddressToText(history->GetRadioIPAddrLastProg()), QStringLiteral("10.1.0.9"));
    EXPECT_EQ(IPAddressToText(history->GetRadioIPGateLastProg()), QStringLiteral("10.1.0.1"));
}

// The three setters cover a password, a numeric address and a connection kind, each given the
// value the fixture already holds.
TEST_F(ConnectionHistoryTest, AnEqualValueDoesNotMarkTheProjectModified)
{
    TXMLProject project;
    const auto history = Open(project);
    history->SetPasswordLastSuccessful(QStringLiteral("Last2"));
    history->SetEthernetIPAddressLastProgrammed(TextToIPAddress(QStringLiteral("192.168.1.50")));
    history->SetOpProgLast(QStringLiteral("asEthernet"));
    EXPECT_FALSE(project.Modified());
    // A real change, from asEthernet to asUSB_Ext, shows that the flag does respond and that the
    // check above did not pass merely because it never moves.
    history->SetOpProgLast(QStringLiteral("asUSB_Ext"));
    EXPECT_TRUE(project.Modified());
}

TEST_F(ConnectionHistoryTest, NothingOfTheHistoryGoesIntoAUnitsConfiguration)
{
    const TConnectionHistory history(nullptr);
    // Goes through the field list rather than named getters, so a field added later is checked
    // too; the index printed on failure tells which one it was.
    for (int i = 0; i < history.GetFieldList()->GetCount(); ++i)
        EXPECT_FALSE(history.GetFieldList()->GetField(i)->GetInConfig()) << i;
    // Pins the twelve fields and their order, including the two that are not saved; adding,
    // removing or moving a field means changing this list.
    const QStringList order = {QStringLiteral("PasswordDefault"),
                               QStringLiteral("PasswordLastProgrammed"),
                               QStringLiteral("PasswordLastSuccessful"),
                               QStringLiteral("USBMSDPathLastSuccessful"),
                               QStringLiteral("FileSaveLoadLastSuccessful"),
                               QStringLiteral("EthernetIPAddressLastProgrammed"),
                               QStringLiteral("EthernetIPAddressLastSuccessful"),
                               QStringLiteral("EthernetConfigFile"),
                               QStringLiteral("RadioIPAddrLastProg"),
                               QStringLiteral("RadioIPGateLastProg"),
                               QStringLiteral("OpDiagLast"),
                               QStringLiteral("OpProgLast")};
    QStringList names;
    for (int i = 0; i < history.GetFieldList()->GetCount(); ++i)
        names << history.GetFieldList()->GetField(i)->GetFieldName();
    EXPECT_EQ(names, order);
}

} // namespace
