// "&Load into New" through the running main window against simulated units
// whose address another unit of the project holds, or that no unit of their
// type may take: the new unit keeps the address the unit answers at and is
// named after it, or the load ends without a unit, without "Loading
// Complete." and with every project file as it was.
#include "FixtureProjects.h"

#include "app/dialogs/UnitTypeForm.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/mainwindow/UnitController.h"
#include "app/pages/PageHost.h"
#include "app/pages/UnitPage.h"
#include "devices/r720/Unit720RMT.h"
#include "devices/units/UnitClass.h"
#include "foundation/settings/ComPorts.h"
#include "peers/LegacyUnitSimulator.h"
#include "peers/R720UnitSimulator.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "views/tree/ProjectTreeModel.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace tarvix::test {
namespace {

constexpr int LoadPort = 73;

class LoadIntoNewAddress : public TProjectCopyTest
{
protected:
    void TearDown() override
    {
        UnregisterComPort(LoadPort);
        TProjectCopyTest::TearDown();
    }
    void UsePort(const std::string& slavePath)
    {
        RegisterComPort(LoadPort, QString::fromStdString(slavePath));
        ChooseComPortFromMenu(*Window, LoadPort);
        ASSERT_EQ(Window->Session->Project()->GetCommPort(), LoadPort);
    }
    // "&Load into New" of the type; the new unit is first made at 4 (the
    // address picked by hand), as the user picks it.
    void LoadIntoNew(const QString& type)
    {
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = 4;
        TScriptedModal modal;
        modal.Expect<TTheUnitType_Form>([type](TTheUnitType_Form& form) {
            form.UnitTypes_ComboBox->setCurrentIndex(form.UnitTypes_ComboBox->findText(type));
            if (form.ProtocolTypes_ComboBox->count() > 0)
                form.ProtocolTypes_ComboBox->setCurrentIndex(0);
            form.OK_BitBtn->click();
        });
        Window->UnitOptions_LoadNew->trigger();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    TUnitPage* UnitPage() const { return qobject_cast<TUnitPage*>(Window->Pages->MadePageOfKind(NodeKinds::Unit)); }
    // Every unit by name with its addresses and secondary address.
    QStringList UnitsAndAddresses() const
    {
        QStringList units;
        for (int i = 0; i < Units().GetCount(); ++i) {
            const TUnit* unit = Units().UnitItem(i);
            units << unit->GetUnitName() + QLatin1Char('@') + unit->GetAddresses()->AddressListText() +
                         QLatin1Char('/') + QString::number(unit->GetSecondaryAddress());
        }
        units.sort();
        return units;
    }
    QString Prompts() const { return TestPrompt().Texts().join(u'\n'); }
};

// A 240-2 answering at 5, Pump House's address: asked whether to load it
// anyway. No leaves the project as it was; Yes adds the unit at 5 named
// after that address, in the window, the tables and after a reopen.
TEST_F(LoadIntoNewAddress, A2402AtAnotherUnitsAddressIsLoadedThereOnlyWhenTheUserSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("legacy")));
    ASSERT_NO_FATAL_FAILURE(LinkDrivers());
    peers::TLegacyUnitSimulator line;
    line.ActAs240Unit("240 02");
    ASSERT_NO_FATAL_FAILURE(UsePort(line.SlavePath()));
    // Pump House written into the simulated unit from its unit page.
    TUnit* pump = Named(QStringLiteral("Pump House"));
    ASSERT_NE(pump, nullptr);
    ASSERT_EQ(pump->GetLowestAddress(), 5);
    ASSERT_TRUE(Click(Window->Tree->FindNodeOfUnit(pump)));
    ASSERT_NE(UnitPage(), nullptr);
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes);
    UnitPage()->ProgramUnit_BitBtn->click();
    ASSERT_TRUE(TestPrompt().Texts().contains(
        QStringLiteral("Programming Complete. Please power down the unit to complete programming.")))
        << Prompts().toStdString();

    const QMap<QString, QByteArray> files = FolderFiles();
    const QStringList units = UnitsAndAddresses();
    const QString question = QStringLiteral("but a required address is used by radio unit Pump House");
    // No: nothing is added. (The first answer is to picking the new unit's
    // address by hand.)
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes).Answer(mrNo);
    LoadIntoNew(QStringLiteral("240-2"));
    EXPECT_TRUE(Prompts().contains(question)) << Prompts().toStdString();
    EXPECT_FALSE(TestPrompt().Texts().contains(QStringLiteral("Loading Complete."))) << Prompts().toStdString();
    EXPECT_EQ(UnitsAndAddresses(), units);
    EXPECT_EQ(ChangedFiles(files), QStringList());
    EXPECT_TRUE(Window->isEnabled());

    // Yes: the new unit keeps the address it answers at.
    TestPrompt().Clear();
    TestPrompt().SetLenient(true);
    TestPrompt().Answer(mrYes).Answer(mrYes);
    LoadIntoNew(QStringLiteral("240-2"));
    EXPECT_TRUE(Prompts().contains(question)) << Prompts().toStdString();
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Loading Complete."))) << Prompts().toStdString();
    TUnit* read = Named(QStringLiteral("240-2#5"));
    ASSERT_NE(read, nullptr) << UnitsAndAddresses().join(u' ').toStdString();
    EXPECT_EQ(read->GetAddresses()->AddressListText(), QStringLiteral("5"));
    EXPECT_EQ(Window->Units->SelectedUnit(), read);
    EXPECT_EQ(Window->Tree->Selected()->GetText(), QStringLiteral("240-2#5"));
    ASSERT_NE(UnitPage(), nullptr);
    EXPECT_EQ(UnitPage()->UnitAddress_Label->text(), QStringLiteral("5"));
    const QStringList loaded = UnitsAndAddresses();
    EXPECT_EQ(loaded.size(), units.size() + 1);

    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(UnitsAndAddresses(), loaded);
}

// A 720R-MT answering at 12 with Reservoir's secondary address, loaded
// anyway: it stays at 12 beside Reservoir, with a secondary address of its
// own, and is named after its address; the same after a reopen.
TEST_F(LoadIntoNewAddress, A720RMTAtAnotherUnitsAddressKeepsThatAddressWithItsOwnSecondary)
{
    ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("legacy")));
    Services->Install(SessionPauseSeam(), [](int) {});
    TUnit* reservoir = Named(QStringLiteral("Reservoir"));
    ASSERT_NE(reservoir, nullptr);
    ASSERT_EQ(reservoir->GetLowestAddress(), 12);
    peers::TR720UnitSimulator line("T720R-MT");
    line.SetByte(R720::RegConfigState, R720::ConfigValid);
    line.SetWord(R720::RegSystemAddress, quint16(Window->Session->Project()->GetSystemAddress()));
    line.SetByte(R720::RegUnitAddress, 12);
    line.SetByte(R720::RegSecondaryAddress, quint8(reservoir->GetSecondaryAddress()));
    ASSERT_NO_FATAL_FAILURE(UsePort(line.SlavePath()));

    TestPrompt().Clear();
    TestPrompt().SetLenient(true);
    TestPrompt().Answer(mrYes).Answer(mrYes);
    LoadIntoNew(QStringLiteral("720R-MT"));
    EXPECT_TRUE(Prompts().contains(QStringLiteral("but a required address is used by radio unit Reservoir")))
        << Prompts().toStdString();
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Loading Complete."))) << Prompts().toStdString();
    TUnit* read = Window->Units->SelectedUnit();
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read, reservoir);
    EXPECT_EQ(read->GetAddresses()->AddressListText(), QStringLiteral("12"));
    EXPECT_NE(read->GetSecondaryAddress(), reservoir->GetSecondaryAddress());
    EXPECT_TRUE(read->GetUnitName().startsWith(QStringLiteral("720R-MT#12"))) << read->GetUnitName().toStdString();
    ASSERT_NE(UnitPage(), nullptr);
    EXPECT_EQ(UnitPage()->UnitAddress_Label->text(), QStringLiteral("12"));
    const QStringList loaded = UnitsAndAddresses();

    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(UnitsAndAddresses(), loaded);
}

// A 720R-MR whose address reads 0, which no radio unit may take: the
// range message, then nothing else; no unit, every file as it was, and a
// reopen finds the project as before.
TEST_F(LoadIntoNewAddress, A720RMRAtAnAddressOutOfRangeEndsTheLoadWithoutAUnit)
{
    ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("legacy")));
    Services->Install(SessionPauseSeam(), [](int) {});
    peers::TR720UnitSimulator line("T720R-MR");
    line.SetByte(R720::RegConfigState, R720::ConfigValid);
    line.SetWord(R720::RegSystemAddress, quint16(Window->Session->Project()->GetSystemAddress()));
    line.SetByte(R720::RegUnitAddress, 0);
    ASSERT_NO_FATAL_FAILURE(UsePort(line.SlavePath()));
    const QMap<QString, QByteArray> files = FolderFiles();
    const QStringList units = UnitsAndAddresses();

    TestPrompt().Clear();
    TestPrompt().SetLenient(true);
    LoadIntoNew(QStringLiteral("720R-MR"));
    EXPECT_TRUE(TestPrompt().Texts().contains(
        QStringLiteral("The unit address for this unit type must be within the range 1 and 95")))
        << Prompts().toStdString();
    EXPECT_FALSE(TestPrompt().Texts().contains(QStringLiteral("Loading Complete."))) << Prompts().toStdString();
    EXPECT_EQ(UnitsAndAddresses(), units);
    EXPECT_EQ(ChangedFiles(files), QStringList());
    EXPECT_TRUE(Window->isEnabled());

    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(UnitsAndAddresses(), units);
}

// A 240-3 takes one address, odd or even: written into the simulated unit
// at 21 from its page, it is read back there by Load Unit; answering at 27
// and at 23, Load into New makes it a unit at that address, never at the
// even one below; the same after a reopen.
TEST_F(LoadIntoNewAddress, A2403AtAnOddAddressIsReadAtThatAddress)
{
    ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("legacy")));
    ASSERT_NO_FATAL_FAILURE(LinkDrivers());
    peers::TLegacyUnitSimulator line;
    line.ActAs240Unit("240 03");
    ASSERT_NO_FATAL_FAILURE(UsePort(line.SlavePath()));
    const auto lowered = [this](int address) {
        return Prompts().contains(QStringLiteral("unit address of ") + QString::number(address - 1)) ||
               Prompts().contains(QStringLiteral("The connected units Address is not the same"));
    };

    ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("240-3"), 21));
    TUnit* valves = Named(QStringLiteral("240-3#21"));
    ASSERT_NE(valves, nullptr) << UnitsAndAddresses().join(u' ').toStdString();
    ASSERT_TRUE(Click(Window->Tree->FindNodeOfUnit(valves)));
    ASSERT_NE(UnitPage(), nullptr);
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes);
    UnitPage()->ProgramUnit_BitBtn->click();
    ASSERT_TRUE(TestPrompt().Texts().contains(
        QStringLiteral("Programming Complete. Please power down the unit to complete programming.")))
        << Prompts().toStdString();
    ASSERT_EQ(line.Word('M', 0xB632), 21);

    // Load Unit of the existing unit: read at 21, where it is.
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes); // "Read Configuration From Unit?"
    UnitPage()->LoadUnit_BitBtn->click();
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Loading Complete."))) << Prompts().toStdString();
    EXPECT_FALSE(lowered(21)) << Prompts().toStdString();
    EXPECT_EQ(valves->GetAddresses()->AddressListText(), QStringLiteral("21"));
    ASSERT_NE(UnitPage(), nullptr);
    EXPECT_EQ(UnitPage()->UnitAddress_Label->text(), QStringLiteral("21"));

    // Load into New of the unit answering at odd addresses no unit holds.
    for (const int address : {27, 23}) {
        SCOPED_TRACE(address);
        line.SetWord('M', 0xB632, quint16(address));
        const QString name = QStringLiteral("240-3#") + QString::number(address);
        TestPrompt().Clear();
        TestPrompt().Answer(mrYes); // the new unit's address picked by hand first
        LoadIntoNew(QStringLiteral("240-3"));
        EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Loading Complete."))) << Prompts().toStdString();
        EXPECT_FALSE(lowered(address)) << Prompts().toStdString();
        TUnit* read = Named(name);
        ASSERT_NE(read, nullptr) << UnitsAndAddresses().join(u' ').toStdString();
        EXPECT_EQ(read->GetAddresses()->AddressListText(), QString::number(address));
        EXPECT_EQ(Named(QStringLiteral("240-3#") + QString::number(address - 1)), nullptr);
        EXPECT_EQ(Window->Tree->Selected()->GetText(), name);
        ASSERT_NE(UnitPage(), nullptr);
        EXPECT_EQ(UnitPage()->UnitAddress_Label->text(), QString::number(address));
    }
    const QStringList loaded = UnitsAndAddresses();
    for (const char* unit : {"240-3#21@21/", "240-3#23@23/", "240-3#27@27/"})
        EXPECT_EQ(loaded.filter(QLatin1String(unit)).size(), 1) << loaded.join(u' ').toStdString();

    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(UnitsAndAddresses(), loaded);
}

} // namespace
} // namespace tarvix::test
