// The legacy unit's pages through the running main window over the stored
// legacy project: the unit page (what it shows, its command buttons by the
// unit's flags, rename, address change, the address labels the model sets),
// the debounce page (the driver's rescaling, the pending entry, the pulse
// debounce label) and the unit details page.
#include "FixtureProjects.h"
#include "common/TestSupport.h"

#include "app/TarvixStartup.h"
#include "app/dialogs/UnitDetailsForm.h"
#include "app/dialogs/UnitTypeForm.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/DebouncePage.h"
#include "app/pages/PageHost.h"
#include "app/pages/UnitDetailsPage.h"
#include "app/pages/UnitPage.h"
#include "app/pages/UnitsSerial.h"
#include "foundation/settings/ConfigDBObject.h"
#include "gateways/images/GatewayConfig.h"
#include "legacy/image240c/GatewayImages.h"
#include "legacy/image240c/Maps240c.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/tables/RowListModel.h"
#include "views/tree/ProjectTreeModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>

namespace tarvix::test {
namespace {

class UnitPages : public TProgramServicesTest
{
protected:
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        // The driver libraries beside the program.
        ASSERT_TRUE(QFile::link((tarvix::test::TestBinDir() + QStringLiteral("/Drivers")),
                                ProgramFolder() + QStringLiteral("/Drivers")));
        // The 240-C offers a fieldbus interface too (the shipped settings
        // give those to the 240-G).
        QByteArray settings = ReadFileBytes(SettingsPath());
        ASSERT_TRUE(settings.contains("[PROFIBUS_TYPES]\n"));
        settings.replace("[PROFIBUS_TYPES]\n", "[PROFIBUS_TYPES]\n240C=1\n");
        WriteFileBytes(SettingsPath(), settings);
        FreeConfigDB();
        CreateConfigDBs();
        const QString folder = Scratch.filePath(QStringLiteral("legacy"));
        ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), folder));
        OpenProjectThroughWindow(*Window, folder);
        ASSERT_NE(Window->Session->Project(), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
        TestPrompt().Clear();
    }

    static TTreeNode* Child(TTreeNode* node, const QString& caption)
    {
        for (int index = 0; node && index < node->GetCount(); ++index)
            if (node->GetChild(index)->GetText() == caption)
                return node->GetChild(index);
        return nullptr;
    }
    // The node of the unit (a serial unit under its host's "Serial Units").
    TTreeNode* UnitNode(const QString& name) const
    {
        TTreeNode* units = Child(Window->Tree->ProjectNode(), QStringLiteral("Units"));
        if (TTreeNode* node = Child(units, name))
            return node;
        for (int index = 0; units && index < units->GetCount(); ++index)
            if (TTreeNode* node = Child(Child(units->GetChild(index), QStringLiteral("Serial Units")), name))
                return node;
        return nullptr;
    }
    static QStringList Captions(TTreeNode* node)
    {
        QStringList captions;
        for (int index = 0; node && index < node->GetCount(); ++index)
            captions.append(node->GetChild(index)->GetText());
        return captions;
    }
    TUnit* UnitNamed(const QString& name) const
    {
        for (TUnit* unit : Window->Session->Units()->Units())
            if (unit->GetUnitName() == name)
                return unit;
        return nullptr;
    }
    void Select(TTreeNode* node)
    {
        ASSERT_NE(node, nullptr);
        Window->Tree->SelectNode(node);
        QCoreApplication::processEvents();
    }
    TUnitPage* ShowUnitPage(const QString& name)
    {
        Select(UnitNode(name));
        return Window->Pages->PageAs<TUnitPage>(NodeKinds::Unit);
    }
    TDebouncePage* ShowDebouncePage(const QString& name)
    {
        Select(Child(UnitNode(name), QStringLiteral("Debounce")));
        return Window->Pages->PageAs<TDebouncePage>(NodeKinds::Debounce);
    }
    // A unit added to the open project at the address, under the host when
    // given; its node rebuilt into the tree.
    TUnit* AddUnit(const QString& model, int address, TUnit* host = nullptr, quint16 protocol = 0xFFFF)
    {
        TUnits* units = Window->Session->Units();
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = address;
        TUnit* unit = host ? units->AddUnitUnder(units->GetCount(), model, host, protocol)
                           : units->AddUnit(units->GetCount(), model, protocol);
        EXPECT_NE(unit, nullptr) << model.toStdString();
        Window->Tree->BuildProjectTree(*Window->Session->Project(), true);
        return unit;
    }
};

// The page of each unit of the project and of the two 360 kinds (Tx power
// and Ain calibration): the address, the secondary address shown for units
// without outputs, and the command buttons as the unit's flags say.
TEST_F(UnitPages, TheUnitPageShowsEachUnitWithTheButtonsItsFlagsAllow)
{
    AddUnit(QStringLiteral("360-2"), 20)->SetUnitName(QStringLiteral("Repeater"));
    AddUnit(QStringLiteral("360-K"), 22)->SetUnitName(QStringLiteral("Tank Level"));
    Window->Tree->BuildProjectTree(*Window->Session->Project(), true);
    struct TCase
    {
        const char* Name;
        const char* Type;
        const char* Address;
        bool Secondary;
        bool Program;
        bool Firmware;
        bool Tone;
        bool Frequency;
        const char* TxCaption; // nullptr: disabled
        bool ReadInputs;
        bool Diagnostics;
    };
    const TCase cases[] = {
        {"Pump House", "240-2", "5", true, true, false, false, false, nullptr, false, true},
        {"Reservoir", "720R-MT", "12", true, true, true, false, false, nullptr, true, true},
        {"Control Room", "240-C", "3", false, true, false, false, false, nullptr, false, true},
        {"Well Pump", "240-1", "8", false, true, false, false, false, nullptr, false, true},
        {"Flow Meter", "240-1", "100", true, true, false, false, false, nullptr, false, true},
        {"Repeater", "360-2", "20", true, true, true, true, true, "Tx Power", true, true},
        {"Tank Level", "360-K", "22", true, true, true, true, false, "Ain Calibration", true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TUnitPage* page = ShowUnitPage(QLatin1String(c.Name));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Window->PageControl_Panels->currentWidget(), page);
        EXPECT_TRUE(page->Unit_ScrollBox->isVisible());
        EXPECT_EQ(page->UnitName_Edit->text(), QLatin1String(c.Name));
        EXPECT_EQ(page->Unit_Label->text(), QLatin1String(c.Name));
        EXPECT_EQ(page->UnitType_Label->text(), QLatin1String(c.Type));
        EXPECT_EQ(page->UnitAddress_Label->text(), QLatin1String(c.Address));
        EXPECT_EQ(page->SecAddrVal_Panel->isVisible(), c.Secondary);
        EXPECT_EQ(page->SecAddr_Label->isVisible(), c.Secondary);
        EXPECT_EQ(page->ProgramUnit_BitBtn->isEnabled(), c.Program);
        EXPECT_EQ(page->LoadUnit_BitBtn->isEnabled(), c.Program);
        EXPECT_EQ(page->FirmwareVersion_BitBtn->isEnabled(), c.Firmware);
        EXPECT_EQ(page->UnitToneReversals_BitBtn->isEnabled(), c.Tone);
        EXPECT_EQ(page->Frequency_BitBtn->isEnabled(), c.Frequency);
        EXPECT_EQ(page->TxPower_BitBtn->isEnabled(), c.TxCaption != nullptr);
        if (c.TxCaption) {
            EXPECT_EQ(page->TxPower_BitBtn->text(), QLatin1String(c.TxCaption));
        }
        EXPECT_EQ(page->ReadInputs_BitBtn->isEnabled(), c.ReadInputs);
        EXPECT_EQ(page->Diagnostics_BitBtn->isEnabled(), c.Diagnostics);
        EXPECT_TRUE(page->UnitSummary_BitBtn->isEnabled());
        EXPECT_TRUE(page->MappingSummary_BitBtn->isEnabled());
    }
}

// Rename: the unit, the caption above the page and the node follow; the
// project is no longer backed up. Change address: the picked address shows.
TEST_F(UnitPages, RenameAndAddressChangeReachTheUnitTheNodeAndThePage)
{
    TUnitPage* page = ShowUnitPage(QStringLiteral("Well Pump"));
    ASSERT_NE(page, nullptr);
    TUnit* unit = UnitNamed(QStringLiteral("Well Pump"));
    Window->Session->Project()->SetBackedUp(true);
    page->UnitName_Edit->selectAll();
    QTest::keyClicks(page->UnitName_Edit, QStringLiteral("Bore"));
    EXPECT_EQ(unit->GetUnitName(), QStringLiteral("Bore"));
    EXPECT_EQ(page->Unit_Label->text(), QStringLiteral("Bore"));
    EXPECT_EQ(Window->Tree->Selected()->GetText(), QStringLiteral("Bore"));
    EXPECT_FALSE(Window->Session->Project()->GetBackedUp());

    Dialogs.PickAnswer = true;
    Dialogs.PickedAddress = 9;
    page->ChangeAddr_BitBtn->click();
    EXPECT_EQ(unit->GetLowestAddress(), 9);
    EXPECT_EQ(page->UnitAddress_Label->text(), QStringLiteral("9"));
    // A cancelled pick changes nothing.
    Dialogs.PickAnswer = false;
    page->ChangeAddr_BitBtn->click();
    EXPECT_EQ(page->UnitAddress_Label->text(), QStringLiteral("9"));
    // A double click on the address asks too.
    Dialogs.PickAnswer = true;
    Dialogs.PickedAddress = 11;
    QTest::mouseDClick(page->Panel_UnitAddress, Qt::LeftButton);
    EXPECT_EQ(page->UnitAddress_Label->text(), QStringLiteral("11"));
}

// The gateway's protocol changed in the unit type dialog's protocol mode: a
// fieldbus protocol then offers "Enable Serial Expansion", which sets the
// gateway image's bit. A type without other protocols disables the choice.
TEST_F(UnitPages, TheGatewaysProtocolChangesAndAFieldbusOffersSerialExpansion)
{
    TUnitPage* page = ShowUnitPage(QStringLiteral("Well Pump"));
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->ChangeProtocol_Button->isEnabled());
    EXPECT_FALSE(page->ProtocolType_Panel->isEnabled());
    EXPECT_EQ(page->ProtocolType_Label->text(), QStringLiteral("None"));
    EXPECT_TRUE(page->KAVROSerial_CheckBox->isHidden());

    page = ShowUnitPage(QStringLiteral("Control Room"));
    TUnit* gateway = UnitNamed(QStringLiteral("Control Room"));
    const QStringList order = Captions(Child(Window->Tree->ProjectNode(), QStringLiteral("Units")));
    ASSERT_NE(order.indexOf(QStringLiteral("Control Room")), order.size() - 1) << "not last before the change";
    EXPECT_TRUE(page->ChangeProtocol_Button->isEnabled());
    EXPECT_EQ(page->ProtocolType_Label->text(), QStringLiteral("Repeater"));

    TScriptedModal modal;
    modal.Expect<TTheUnitType_Form>([](TTheUnitType_Form& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Select the Protocol Type"));
        EXPECT_TRUE(form.UnitTypes_ComboBox->isHidden());
        form.ProtocolTypes_ComboBox->setCurrentIndex(
            form.ProtocolTypes_ComboBox->findText(QStringLiteral("Profibus Slave")));
        form.OK_BitBtn->click();
    });
    TestPrompt().Answer(mrOk); // "Are you sure you want to change the Protocol Type ..."
    page->ChangeProtocol_Button->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_FALSE(TheUnitType_Form()->ProtocolOnly);
    EXPECT_EQ(gateway->GetProtocolTypeIndex(), 4);
    // The unit's node is made again in its place in the tree's order, and shown.
    TTreeNode* units = Child(Window->Tree->ProjectNode(), QStringLiteral("Units"));
    EXPECT_EQ(Window->Tree->Selected(), units->GetChild(order.indexOf(QStringLiteral("Control Room"))));
    EXPECT_EQ(Window->Tree->Selected()->GetText(), QStringLiteral("Control Room"));
    EXPECT_EQ(Captions(units), order);
    EXPECT_EQ(Window->PageControl_Panels->currentWidget(), page);
    EXPECT_EQ(page->ProtocolType_Label->text(), QStringLiteral("Profibus Slave"));
    ASSERT_FALSE(page->KAVROSerial_CheckBox->isHidden());
    EXPECT_FALSE(page->KAVROSerial_CheckBox->isChecked());

    page->KAVROSerial_CheckBox->click();
    auto* maps = dynamic_cast<TMaps240c*>(gateway->GetMaps());
    ASSERT_NE(maps, nullptr);
    ASSERT_NE(maps->GetGatewayConfig(), nullptr);
    EXPECT_TRUE(maps->GetGatewayConfig()->SerialExpansionEnabled());
    ShowUnitPage(QStringLiteral("Pump House"));
    page = ShowUnitPage(QStringLiteral("Control Room"));
    EXPECT_TRUE(page->KAVROSerial_CheckBox->isChecked());
}

// A host whose polling and sending the test sets.
class TSerialHostUnit : public TTestUnit
{
public:
    bool Polled = true;
    bool Sends = true;
    bool CanBePolled() const override { return Polled; }
    bool CanSendComms() const override { return Sends; }
};

TEST(UnitPageSerialHost, TheWarningSaysWhatTheHostCannotDo)
{
    struct TCase
    {
        bool Polled;
        bool Sends;
        const char* Text; // nullptr: hidden
    };
    const TCase cases[] = {
        {false, false, "Warning: 'Tower' - serial expansion is not available!"},
        {false, true, "Warning: 'Tower' - serial expansion is not available!"},
        {true, false, "Warning: 'Tower' - serial expansion is disabled!"},
        {true, true, nullptr},
    };
    for (const TCase& c : cases) {
        TSerialHostUnit host;
        host.TUnitBase::SetUnitName(QStringLiteral("Tower"));
        host.Polled = c.Polled;
        host.Sends = c.Sends;
        QLabel label;
        label.setVisible(true);
        TUnitPage::ShowSerialHostAvailability(label, &host);
        EXPECT_EQ(label.isVisibleTo(nullptr) || !label.isHidden(), c.Text != nullptr);
        if (c.Text) {
            EXPECT_EQ(label.text(), QLatin1String(c.Text));
        }
    }
    // Without a host nothing changes.
    QLabel label(QStringLiteral("before"));
    TUnitPage::ShowSerialHostAvailability(label, nullptr);
    EXPECT_EQ(label.text(), QStringLiteral("before"));
}

// The serial unit's page with a host that polls and sends shows no warning.
TEST_F(UnitPages, ASerialUnitOfAWorkingHostShowsNoWarning)
{
    TUnitPage* page = ShowUnitPage(QStringLiteral("Flow Meter"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->Label_SerialHostWarning->isHidden());
    page = ShowUnitPage(QStringLiteral("Well Pump"));
    EXPECT_TRUE(page->Label_SerialHostWarning->isHidden());
}

// A fieldbus gateway hosting a serial unit: while its serial expansion is
// off, the host and its serial unit warn; ticking "Enable Serial Expansion"
// ends both warnings. A gateway whose protocol is no fieldbus cannot poll.
TEST_F(UnitPages, AGatewayHostsSerialUnitsOnlyWithSerialExpansion)
{
    TUnit* gate = AddUnit(QStringLiteral("240-G"), 30, nullptr, 4);
    ASSERT_NE(gate, nullptr);
    gate->SetUnitName(QStringLiteral("Gate"));
    AddUnit(QStringLiteral("240-1"), 105, gate)->SetUnitName(QStringLiteral("Meter"));
    TUnit* serialGate = AddUnit(QStringLiteral("240-G"), 32, nullptr, 0);
    ASSERT_NE(serialGate, nullptr);
    serialGate->SetUnitName(QStringLiteral("Old Gate"));
    AddUnit(QStringLiteral("240-1"), 106, serialGate)->SetUnitName(QStringLiteral("Old Meter"));
    Window->Tree->BuildProjectTree(*Window->Session->Project(), true);

    TUnitPage* page = ShowUnitPage(QStringLiteral("Gate"));
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->Label_SerialHostWarning->isHidden());
    EXPECT_EQ(page->Label_SerialHostWarning->text(), QStringLiteral("Warning: Serial Expansion is disabled"));
    ShowUnitPage(QStringLiteral("Meter"));
    EXPECT_FALSE(page->Label_SerialHostWarning->isHidden());
    EXPECT_EQ(page->Label_SerialHostWarning->text(), QStringLiteral("Warning: 'Gate' - serial expansion is disabled!"));

    ShowUnitPage(QStringLiteral("Gate"));
    ASSERT_FALSE(page->KAVROSerial_CheckBox->isHidden());
    page->KAVROSerial_CheckBox->click();
    EXPECT_TRUE(page->Label_SerialHostWarning->isHidden());
    ShowUnitPage(QStringLiteral("Meter"));
    EXPECT_TRUE(page->Label_SerialHostWarning->isHidden());

    ShowUnitPage(QStringLiteral("Old Gate"));
    EXPECT_EQ(page->Label_SerialHostWarning->text(), QStringLiteral("Warning: Serial Expansion is not available"));
    EXPECT_TRUE(page->KAVROSerial_CheckBox->isHidden());
    ShowUnitPage(QStringLiteral("Old Meter"));
    EXPECT_EQ(page->Label_SerialHostWarning->text(),
              QStringLiteral("Warning: 'Old Gate' - serial expansion is not available!"));
}

// A repeater image is a serial one: neither the 240-C nor a 240-G with the
// Repeater protocol offers "Enable Serial Expansion", the repeater image's
// bytes 2 to 9 stay zero, and no serial unit may be added under the 240-G.
TEST_F(UnitPages, ARepeaterOffersNoSerialExpansion)
{
    TUnit* relay = AddUnit(QStringLiteral("240-G"), 34, nullptr, ptRepeater);
    ASSERT_NE(relay, nullptr);
    relay->SetUnitName(QStringLiteral("Relay"));
    Window->Tree->BuildProjectTree(*Window->Session->Project(), true);
    for (const QString& name : {QStringLiteral("Control Room"), QStringLiteral("Relay")}) {
        SCOPED_TRACE(name.toStdString());
        TUnitPage* page = ShowUnitPage(name);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->ProtocolType_Label->text(), QStringLiteral("Repeater"));
        EXPECT_TRUE(page->KAVROSerial_CheckBox->isHidden());
        auto* image = dynamic_cast<TGatewayConfig*>(TMaps240c::Of(UnitNamed(name))->GetGatewayConfig());
        ASSERT_NE(image, nullptr);
        image->ApplySerialExpansion(true);
        EXPECT_EQ(image->HeaderWord(1), 0);
        EXPECT_FALSE(UnitNamed(name)->CanBePolled());
    }
    Select(Child(UnitNode(QStringLiteral("Relay")), QStringLiteral("Serial Units")));
    auto* frame = Window->findChild<TFrame_UnitsSerial*>();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->AddSerialUnit_BitBtn->isEnabled());
    EXPECT_EQ(frame->Message_Label->text(), TFrame_UnitsSerial::UnsupportedMessage);
}

// The driver rounds a debounce to its step: a rounded one is told with the
// driver's range and stored rounded; one already on the step is stored as
// typed without a word.
TEST_F(UnitPages, ADebounceTheDriverAdjustsIsToldAndStoredAdjusted)
{
    struct TCase
    {
        const char* Unit;
        bool Digital;
        const char* Typed;
        const char* Stored;
        const char* Message; // nullptr: none
    };
    const TCase cases[] = {
        {"Pump House", true, "0.5", "0.52", "The digital debounce has been rescaled/adjusted (Max = 8.00 Min = 0.10)"},
        {"Pump House", true, "1.05", "1.05", nullptr},
        {"Pump House", false, "2", "2.03", "The analogue debounce has been rescaled/adjusted (Max = 8.00 Min = 0.10)"},
        {"Well Pump", true, "20", "8.00", "The digital debounce has been rescaled/adjusted (Max = 8.00 Min = 0.10)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Unit) + " " + c.Typed);
        TDebouncePage* page = ShowDebouncePage(QLatin1String(c.Unit));
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->Debounce_ScrollBox->isVisible());
        QLineEdit* edit = c.Digital ? page->DebounceDigital_Edit : page->DebounceAnalogue_Edit;
        edit->selectAll();
        QTest::keyClicks(edit, QLatin1String(c.Typed));
        EXPECT_FALSE(Window->Pages->EntriesSettled);
        EXPECT_EQ(Window->Pages->PendingEntryName,
                  c.Digital ? QStringLiteral("Digital Debounce") : QStringLiteral("Analogue Debounce"));
        TestPrompt().Clear();
        (c.Digital ? page->DinDebOK_SpeedButton : page->DebAinOK_SpeedButton)->click();
        EXPECT_EQ(TestPrompt().Texts(), c.Message ? QStringList{QLatin1String(c.Message)} : QStringList{});
        EXPECT_EQ(edit->text(), QLatin1String(c.Stored));
        TUnit* unit = UnitNamed(QLatin1String(c.Unit));
        EXPECT_EQ(c.Digital ? unit->GetDinDebounce() : unit->GetAinDebounce(), QLatin1String(c.Stored));
        EXPECT_TRUE(Window->Pages->EntriesSettled);
    }
}

// A text that is no number is refused and nothing is stored; the cross puts
// the stored time back and settles the entry.
TEST_F(UnitPages, AnInvalidDebounceIsRefusedAndTheCrossRestoresTheStoredOne)
{
    TDebouncePage* page = ShowDebouncePage(QStringLiteral("Pump House"));
    ASSERT_NE(page, nullptr);
    TUnit* unit = UnitNamed(QStringLiteral("Pump House"));
    const QString stored = unit->GetDinDebounce();
    EXPECT_EQ(page->DebounceDigital_Edit->text(), stored);
    page->DebounceDigital_Edit->selectAll();
    QTest::keyClicks(page->DebounceDigital_Edit, QStringLiteral("fast"));
    page->DinDebOK_SpeedButton->click();
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Invalid Floating Point Number Entry.")});
    EXPECT_EQ(unit->GetDinDebounce(), stored);
    EXPECT_FALSE(Window->Pages->EntriesSettled);
    page->DinDebCan_SpeedButton->click();
    EXPECT_EQ(page->DebounceDigital_Edit->text(), stored);
    EXPECT_TRUE(Window->Pages->EntriesSettled);
}

// Which edits a unit's type allows, and the pulse debounce label of the
// 260S modules, whose pulse debounce is the analogue one.
TEST_F(UnitPages, TheDebounceEditsFollowTheTypeAndA260SShowsThePulseDebounce)
{
    TUnit* host = UnitNamed(QStringLiteral("Well Pump"));
    AddUnit(QStringLiteral("260S-11 (DIO)"), 101, host)->SetUnitName(QStringLiteral("Valve Module"));
    AddUnit(QStringLiteral("260S-12 (AIN)"), 110, host)->SetUnitName(QStringLiteral("Tank Module"));
    Window->Tree->BuildProjectTree(*Window->Session->Project(), true);
    struct TCase
    {
        const char* Unit;
        bool Digital;
        bool Analogue;
        bool Pulse;
    };
    const TCase cases[] = {
        {"Pump House", true, true, false},
        {"Well Pump", true, false, false},
        {"Valve Module", true, true, true},
        {"Tank Module", true, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Unit);
        TDebouncePage* page = ShowDebouncePage(QLatin1String(c.Unit));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->DebounceDigital_Edit->isEnabled(), c.Digital);
        EXPECT_EQ(page->DinDebOK_SpeedButton->isEnabled(), c.Digital);
        EXPECT_EQ(page->DinDebCan_SpeedButton->isEnabled(), c.Digital);
        EXPECT_EQ(page->DebounceAnalogue_Edit->isEnabled(), c.Analogue);
        EXPECT_EQ(page->DebAinOK_SpeedButton->isEnabled(), c.Analogue);
        EXPECT_EQ(page->DebAinCan_SpeedButton->isEnabled(), c.Analogue);
        EXPECT_EQ(page->Label_PulseDebounceTime->isVisible(), c.Pulse);
        EXPECT_TRUE(Window->Pages->EntriesSettled);
    }
    // A type with neither (the gateway has no debounce node): both disabled.
    TDebouncePage* page = Window->Pages->PageAs<TDebouncePage>(NodeKinds::Debounce);
    page->ShowUnit(UnitNamed(QStringLiteral("Control Room")));
    EXPECT_FALSE(page->DebounceDigital_Edit->isEnabled());
    EXPECT_FALSE(page->DinDebOK_SpeedButton->isEnabled());
    EXPECT_FALSE(page->DebounceAnalogue_Edit->isEnabled());
    EXPECT_FALSE(page->DebAinCan_SpeedButton->isEnabled());
}

// The unit's details listed with their values; "Edit Parameter" edits the
// selected one in the unit details dialog and the list shows the new value.
TEST_F(UnitPages, TheUnitDetailsListShowsAndEditsTheUnitsSettings)
{
    Select(Child(UnitNode(QStringLiteral("Pump House")), QStringLiteral("Unit Details")));
    auto* page = Window->Pages->PageAs<TUnitDetailsPage>(NodeKinds::UnitDetails);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->UnitValues_ScrollBox->isVisible());
    EXPECT_EQ(page->UnitWide_Label->text(), QStringLiteral("240-2"));
    TRowListModel* rows = page->Model();
    QStringList captions;
    for (int row = 0; row < rows->Count(); ++row)
        captions.append(rows->Caption(row));
    EXPECT_EQ(captions, QStringList{QStringLiteral("Output Offset")});
    // Nothing selected: nothing to edit.
    page->UnitWide_BitBtn->click();

    const int row = captions.size() - 1;
    rows->SelectAndShow(row);
    // Listed elsewhere meanwhile (as the unit's report does), the details
    // are made anew; the page edits the unit's current one.
    TRowListModel elsewhere;
    UnitNamed(QStringLiteral("Pump House"))->AddUnitDetails(elsewhere);
    TScriptedModal modal;
    TestPrompt().Answer(mrOk); // "Output Offsets are normally generated automatically. ..."
    modal.Expect<TTheUnitDetails_Form>([](TTheUnitDetails_Form& form) {
        form.Edit_Value->setText(QStringLiteral("16"));
        form.OK_BitBtn->click();
    });
    page->UnitWide_BitBtn->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(rows->Count(), captions.size());
    EXPECT_EQ(rows->SubItem(row, 0), QStringLiteral("16")) << TestPrompt().Texts().join(u'\n').toStdString();
}

// A detail the project cannot store is not taken: the unit, the list and
// the unit's row keep the value the files hold.
TEST_F(UnitPages, AUnitDetailTheDiskRefusesKeepsTheStoredValue)
{
    Select(Child(UnitNode(QStringLiteral("Pump House")), QStringLiteral("Unit Details")));
    auto* page = Window->Pages->PageAs<TUnitDetailsPage>(NodeKinds::UnitDetails);
    ASSERT_NE(page, nullptr);
    TRowListModel* rows = page->Model();
    ASSERT_EQ(rows->Count(), 1);
    rows->SelectAndShow(0);
    TUnit* unit = UnitNamed(QStringLiteral("Pump House"));
    const QString stored = unit->GetOutputOffsetText();
    const QString shown = rows->SubItem(0, 0);
    ASSERT_NE(stored, QStringLiteral("16"));
    const QString table = Window->Session->Project()->GetFolder() + QStringLiteral("Units.DBF");
    const QByteArray row = ReadFileBytes(table);
    TScriptedModal modal;
    TestPrompt().Answer(mrOk); // "Output Offsets are normally generated automatically. ..."
    modal.Expect<TTheUnitDetails_Form>([](TTheUnitDetails_Form& form) {
        form.Edit_Value->setText(QStringLiteral("16"));
        form.OK_BitBtn->click();
    });
    {
        TScopedFileSizeLimit full(0);
        ASSERT_TRUE(full.Active());
        page->UnitWide_BitBtn->click();
    }
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1) << TestPrompt().Texts().join(u'\n').toStdString();
    // The project was read again after the failure: the unit is looked up
    // anew.
    unit = UnitNamed(QStringLiteral("Pump House"));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->GetOutputOffsetText(), stored);
    EXPECT_EQ(rows->SubItem(0, 0), shown);
    EXPECT_EQ(ReadFileBytes(table), row);
}

} // namespace
} // namespace tarvix::test
