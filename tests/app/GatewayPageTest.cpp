// The gateway images' pages through the running main window on the stored
// gateway project (a Modbus master, a Profibus, a Modbus Plus, a DeviceNet
// and an Ethernet gateway): each image node shows its groups filled from the
// image, what the user changes is in the image file once the node is left,
// the page's edits check what is typed, and the Ethernet page's network
// buttons program and load a framed module peer and run the loopback test
// against a Modbus TCP server.
#include "ColumnTexts.h"
#include "FixtureProjects.h"

#include "app/TarvixStartup.h"
#include "app/dialogs/AboutBox.h"
#include "app/legacy/ImageEditForm.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/ConfigImagePage.h"
#include "app/pages/GatewayConfigPage.h"
#include "app/pages/LegacyIOPages.h"
#include "app/pages/PageHost.h"
#include "comms/framed/DebugSocket.h"
#include "comms/framed/FramedLink.h"
#include "devices/gateway240/Unit240C.h"
#include "gateways/GSDTestSupport.h"
#include "gateways/fieldbus/AnybusInterfaces.h"
#include "gateways/fieldbus/EthernetConfig.h"
#include "gateways/images/BlockMappings.h"
#include "gateways/images/SensConfig.h"
#include "gateways/profibus/ProfibusDatabase.h"
#include "gateways/profibus/ProfibusMasterConfig.h"
#include "legacy/image240c/GatewayImages.h"
#include "legacy/image240c/Maps240c.h"
#include "peers/FramedModule.h"
#include "peers/ModbusTcpServer.h"
#include "project/folder/ProjectObject.h"
#include "project/images/UserConfigBinFile.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/ViewsServices.h"
#include "views/commslog/TheCommsForm.h"
#include "views/commslog/TheLoopbackForm.h"
#include "views/commslog/TheSocketForm.h"
#include "views/gateway/BlockSensitivityForm.h"
#include "views/gateway/GatewayModuleConfiguration.h"
#include "views/gateway/ImageLcnForm.h"
#include "views/gateway/RegisterCells.h"
#include "views/gateway/UserCfgAddForm.h"
#include "views/profibus/ProfibusListWidget.h"
#include "views/profibus/ProfibusNetworkForm.h"
#include "views/tables/RowListModel.h"
#include "views/tree/ProjectTreeModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

namespace tarvix::test {
namespace {

// Drives the gateway pages as a user would: a copy of the stored project is opened in the running
// window, a tree node is selected, and the page that comes up is typed into and clicked. Values
// travel from page to image object to image file, many of them when the node is left, so the tests
// compare the image in memory, the bytes on disk and the page shown again. Prompt answers and
// dialog scripts must be queued before the click that needs them, because the dialogs run inside
// that click. Tests that talk to a module or server first put the peer's port into the form that
// connects. GatewayCommands builds on the same fixture with helpers for reopening the project and
// reaching the sensitivity nodes.
class GatewayPages : public TProgramServicesTest
{
protected:
    // The project is copied into the scratch folder before it is opened, as the tests write into
    // its image files and the stored fixture must keep its contents. A failed copy or open ends
    // the set-up with a fatal failure, so the test body does not run against a window without a
    // project.
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        const QString folder = Scratch.filePath(QStringLiteral("gateway"));
        ASSERT_TRUE(CopyFixtureProject(QStringLiteral("gateway"), folder));
        OpenProjectThroughWindow(*Window, folder);
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
        Folder = folder;
    }
    // Path of the scratch copy, set only once the project has opened; ReopenProject opens this
    // same folder again, which is how a test sees what really reached the files.
    QString Folder;

    // The node of the unit's configuration image of the kind (20 the image,
    // 21 its settings).
    TTreeNode* ImageNode(const QString& unitName, int kind) const
    {
        // Walks the whole tree and returns the first node that fits. The checks stand in an order
        // that matters: the unit is known to be non-null before its name is read, and the maps
        // before their gateway image is compared. Comparing the image pointer is what tells the
        // gateway's image from another image of the same unit.
        for (TTreeNode* node : Window->Tree->TreeModel()->AllNodes()) {
            TUserConfig* image = node->GetUserConfig();
            auto* unit = image ? dynamic_cast<TUnit*>(image->GetUnit()) : nullptr;
            // The gateway's image, not its block mappings.
            if (unit && unit->GetUnitName() == unitName && Window->Tree->NodeKind(node) == kind &&
                TMaps240c::Of(unit) && image == TMaps240c::Of(unit)->GetGatewayImage())
                return node;
        }
        // Null when no node fits; the callers check for it before they select anything.
        return nullptr;
    }
    // Gives null both when no unit has the name and when the object found is no TUnit, since a
    // dynamic_cast of null is null.
    TUnit* Unit(const QString& name) const { return dynamic_cast<TUnit*>(Window->Session->Units()->FindByName(name)); }
    // The "Profibus Slave" gateway made a Profibus master, its nodes rebuilt.
    void MakeProfibusMaster(TUnit*& unit)
    {
        // The unit is handed back through the reference because the ASSERT macros return from the
        // function and so need it to be void. Callers wrap the call in ASSERT_NO_FATAL_FAILURE, as
        // a fatal failure in here would otherwise end only this helper and not the test.
        unit = Unit(QStringLiteral("Profibus Slave"));
        ASSERT_NE(TMaps240c::Of(unit), nullptr);
        // The image is changed first and the child nodes rebuilt second, so that the nodes are
        // made from the Profibus master's image. Node pointers below this unit taken before the
        // call must be looked up again.
        TMaps240c::Of(unit)->ChangeGatewayConfig(ptProfibusMaster);
        ASSERT_TRUE(Window->Tree->RebuildUnitChildNodes(unit));
    }
    // Selects the unit's mappings node and returns the page that the selection brought up. It
    // reports a missing node with EXPECT and returns null, since ASSERT cannot be used in a
    // function that returns a value.
    TConfigImagePage* ShowImage(const QString& unitName)
    {
        TTreeNode* node = ImageNode(unitName, NodeKinds::ImageMappings);
        EXPECT_NE(node, nullptr) << unitName.toStdString();
        if (!node || !Window->Tree->SelectNode(node))
            return nullptr;
        // The cast gives null when the selection brought up a page of another type, so callers
        // test the result before they use it.
        return qobject_cast<TConfigImagePage*>(Window->Pages->CurrentPage());
    }
    // Works as ShowImage does, but for the settings node of the "Ethernet" unit, which has a page
    // type of its own. The two nodes belong to the same gateway image.
    TGatewayConfigPage* ShowEthernetSettings()
    {
        TTreeNode* node = ImageNode(QStringLiteral("Ethernet"), NodeKinds::GatewayConfiguration);
        EXPECT_NE(node, nullptr);
        if (!node || !Window->Tree->SelectNode(node))
            return nullptr;
        return qobject_cast<TGatewayConfigPage*>(Window->Pages->CurrentPage());
    }
    // Leaves the image's node for its unit's node.
    bool Leave(const QString& unitName)
    {
        // Selecting the unit's node takes the selection off the image's node, and that is the
        // moment the tests expect the page's pending values in the image and its file. The result
        // is false when the selection could not be made, so it is worth asserting.
        return Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(Unit(unitName)));
    }
    static void FocusOut(QWidget* widget)
    {
        // The event is sent straight to the widget and handled before sendEvent returns. The
        // edit's leaving check therefore runs at once, whether or not the test window has the
        // keyboard focus.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(widget, &out);
    }
    static void Retype(QLineEdit* edit, const QString& keys)
    {
        // The old text is removed by a key of its own before the new keys are typed. That way an
        // empty `keys` leaves an empty edit, which the octet cases need, and the edit's per-key
        // check starts from nothing.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, keys);
    }
    // Types the image's address 127.0.0.1 into the page's four address fields.
    static void TypeLocalHost(TGatewayConfigPage& ethernet)
    {
        // One text for each of the four octet edits, in the order in which IP_Edits holds them.
        // With this address the module and server peers on the same machine can be reached.
        const QStringList localHost = {QStringLiteral("127"), QStringLiteral("0"), QStringLiteral("0"),
                                       QStringLiteral("1")};
        for (int i = 0; i < 4; ++i)
            Retype(ethernet.IP_Edits[std::size_t(i)], localHost[i]);
    }
};

// Goes through five kinds of gateway and checks both what is shown and what is not: each of the
// seven groups is looked up on the page for each unit, and its visibility must equal its
// membership in the case's list. A group left over from the previously shown image would fail
// here.
TEST_F(GatewayPages, EachImageNodeShowsItsGroupsFilledFromTheImage)
{
    struct TCase
    {
        QString Unit;
        QStringList Shown;
    };
    const QStringList all = {QStringLiteral("MM_GroupBox"),
                             QStringLiteral("Profibus_GroupBox"),
                             QStringLiteral("ModbusPlus_GroupBox"),
                             QStringLiteral("DeviceNet_GroupBox"),
                             QStringLiteral("FieldbusOptions_GroupBox"),
                             QStringLiteral("Sensitivity_GroupBox"),
                             QStringLiteral("DF1Options_GroupBox")};
    const std::vector<TCase> cases = {
        {QStringLiteral("Line Master"), {QStringLiteral("MM_GroupBox")}},
        {QStringLiteral("Profibus Slave"),
         {QStringLiteral("Profibus_GroupBox"), QStringLiteral("FieldbusOptions_GroupBox")}},
        {QStringLiteral("Modbus Plus"),
         {QStringLiteral("ModbusPlus_GroupBox"), QStringLiteral("FieldbusOptions_GroupBox")}},
        {QStringLiteral("DeviceNet"),
         {QStringLiteral("DeviceNet_GroupBox"), QStringLiteral("FieldbusOptions_GroupBox")}},
        {QStringLiteral("Ethernet"), {QStringLiteral("FieldbusOptions_GroupBox")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Unit.toStdString());
        TConfigImagePage* page = ShowImage(c.Unit);
        ASSERT_NE(page, nullptr);
        for (const QString& name : all) {
            auto* group = page->findChild<QGroupBox*>(name);
            ASSERT_NE(group, nullptr) << name.toStdString();
            // Visibility is asked relative to the page, so the answer depends on the group and
            // what lies between it and the page, not on whether the window itself is on screen.
            EXPECT_EQ(group->isVisibleTo(page), c.Shown.contains(name)) << name.toStdString();
        }
        TUserConfig* image = page->CurrentImage();
        ASSERT_NE(image, nullptr);
        if (c.Shown.contains(QStringLiteral("FieldbusOptions_GroupBox"))) {
            // The expected texts are taken from the image's header words, not from fixed numbers,
            // so the check holds for whatever the stored project contains. Word 2 is the status
            // location, and bit 0x2000 of word 1 is set in word address mode.
            EXPECT_EQ(page->StatusLcn_Edit->text(), QString::number(image->HeaderWord(2)));
            EXPECT_EQ(page->AddSerialMapping_BitBtn->text(), QStringLiteral("New Fieldbus Mapping"));
            EXPECT_EQ(page->AddressModeWord_RadioButton->isChecked(), (image->HeaderWord(1) & 0x2000) != 0);
        }
        EXPECT_EQ(page->ModbusAddrMode_CheckBox->isVisibleTo(page), c.Unit == QLatin1String("Ethernet"));
    }
    // For the Modbus master, header word 0 is shown as the baud rate and word 4 as the poll delay;
    // the same spin box has its caption set by the page to fit.
    TConfigImagePage* page = ShowImage(QStringLiteral("Line Master"));
    EXPECT_EQ(page->MM_GroupBox->title(), QStringLiteral("Modbus Master Settings"));
    EXPECT_EQ(page->MM_Serial_Baud->currentText(), QString::number(page->CurrentImage()->HeaderWord(0)));
    EXPECT_EQ(page->MM_Number_Label->text(), QStringLiteral("Poll Delay (msec)"));
    EXPECT_EQ(page->MM_Number_SpinEdit->value(), page->CurrentImage()->HeaderWord(4));
    page = ShowImage(QStringLiteral("Modbus Plus"));
    // The global data count is the high byte of header word 22 and the offset the low byte. A word
    // of 0x021E, for example, is shown as count 2 and offset 30.
    EXPECT_EQ(page->MBP_Count_SpinEdit->value(), page->CurrentImage()->HeaderWord(22) >> 8);
    EXPECT_EQ(page->MBP_EnSwitch_CheckBox->text(), QStringLiteral("Enable Rotary Switch Address"));
    page = ShowImage(QStringLiteral("DeviceNet"));
    EXPECT_EQ(page->DeviceNet_GroupBox->title(), QStringLiteral("DeviceNet Settings"));
    EXPECT_EQ(page->DN_EnSwitch_CheckBox->text(), QStringLiteral("Enable Switch Address"));

    TGatewayConfigPage* ethernet = ShowEthernetSettings();
    ASSERT_NE(ethernet, nullptr);
    auto* image = dynamic_cast<TEthernetConfig*>(ethernet->CurrentImage());
    ASSERT_NE(image, nullptr);
    const quint32 ip = image->GetIPAddress();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ethernet->IP_Edits[std::size_t(i)]->text(), QString::number((ip >> (24 - 8 * i)) & 0xFF));
    EXPECT_TRUE(ethernet->MBOptions_GroupBox->isEnabled());
    EXPECT_TRUE(ethernet->WebOptions_GroupBox->isEnabled());
    EXPECT_TRUE(ethernet->EthernetIP_GroupBox->isEnabled());
    EXPECT_EQ(ethernet->ModbusTCP_CheckBox->text(),
              QStringLiteral("Enable Modbus Server.............................."));
    // The switch address greys the three address panels.
    ethernet->EnEthSwitch_CheckBox->click();
    // These two expectations take the first click as switching the switch address on, so the
    // stored image has to start with it off. The second click puts the box back and must enable
    // the panels again.
    EXPECT_FALSE(ethernet->IP_Panel->isEnabled());
    EXPECT_FALSE(ethernet->Gateway_Panel->isEnabled());
    ethernet->EnEthSwitch_CheckBox->click();
    EXPECT_TRUE(ethernet->Subnet_Panel->isEnabled());
}

// Three kinds of change take the same path: change the page, leave the node, compare the image and
// its file, then show the node again. The file is compared as bytes with a copy read before the
// change, so a value that only reached memory is noticed.
TEST_F(GatewayPages, WhatTheUserChangesIsInTheImageFileAfterLeaving)
{
    // An octet of the Ethernet image's address.
    TGatewayConfigPage* ethernet = ShowEthernetSettings();
    ASSERT_NE(ethernet, nullptr);
    // This pointer is read again after the node has been left, since the image belongs to the
    // unit's maps and not to the page that shows it.
    TEthernetConfig* image = dynamic_cast<TEthernetConfig*>(ethernet->CurrentImage());
    const QString file = image->GetFileName();
    QByteArray before = ReadFileBytes(file);
    Retype(ethernet->IP_Edits[3], QStringLiteral("77"));
    ASSERT_TRUE(Leave(QStringLiteral("Ethernet")));
    EXPECT_EQ(image->GetIPAddress() & 0xFF, 77u);
    EXPECT_NE(ReadFileBytes(file), before);
    ASSERT_NE(ShowEthernetSettings(), nullptr);
    EXPECT_EQ(ethernet->IP_Edits[3]->text(), QStringLiteral("77"));

    // The address mode of the Profibus image.
    TConfigImagePage* page = ShowImage(QStringLiteral("Profibus Slave"));
    ASSERT_NE(page, nullptr);
    TUserConfig* profibus = page->CurrentImage();
    // The present mode is read first and the other button is clicked, so the test makes a real
    // change whichever mode the stored project has.
    const bool wordMode = (profibus->HeaderWord(1) & 0x2000) != 0;
    before = ReadFileBytes(profibus->GetFileName());
    (wordMode ? page->AddressModeByte_RadioButton : page->AddressModeWord_RadioButton)->click();
    // The mode bit follows the click at once. The file is compared only after the node is left.
    EXPECT_EQ((profibus->HeaderWord(1) & 0x2000) != 0, !wordMode);
    ASSERT_TRUE(Leave(QStringLiteral("Profibus Slave")));
    EXPECT_NE(ReadFileBytes(profibus->GetFileName()), before);
    page = ShowImage(QStringLiteral("Profibus Slave"));
    EXPECT_EQ(page->AddressModeWord_RadioButton->isChecked(), !wordMode);

    // The Modbus Plus global data: offset 30 and count 5 leave count 2.
    page = ShowImage(QStringLiteral("Modbus Plus"));
    ASSERT_NE(page, nullptr);
    TUserConfig* modbusPlus = page->CurrentImage();
    // The two fields depend on each other and are checked when they lose the focus, so the offset
    // is committed before the count is typed. With offset 30 a count of 5 is brought down to 2,
    // which makes the two add up to 32.
    page->MBP_Offset_SpinEdit->setValue(30);
    FocusOut(page->MBP_Offset_SpinEdit);
    page->MBP_Count_SpinEdit->setValue(5);
    FocusOut(page->MBP_Count_SpinEdit);
    EXPECT_EQ(page->MBP_Count_SpinEdit->value(), 2);
    ASSERT_TRUE(Leave(QStringLiteral("Modbus Plus")));
    // Count and offset share one word: 2 in the high byte and 30 in the low byte make 0x021E, or
    // 542.
    EXPECT_EQ(modbusPlus->HeaderWord(22), (2 << 8) | 30);
    page = ShowImage(QStringLiteral("Modbus Plus"));
    EXPECT_EQ(page->MBP_Offset_SpinEdit->value(), 30);
    EXPECT_EQ(page->MBP_Count_SpinEdit->value(), 2);
}

// The Profibus slave's station address takes 1 to 125: what is typed
// beyond either end is refused, and 125 is kept as the high byte of its
// header word. A stored address the field does not take (a new image's 0)
// shows as 1, which the image keeps once the page is left.
TEST_F(GatewayPages, TheProfibusStationAddressTakesOneTo125)
{
    TConfigImagePage* page = ShowImage(QStringLiteral("Profibus Slave"));
    ASSERT_NE(page, nullptr);
    // The zero is put straight into the image, as the spin box itself would not take it. The node
    // is then left and shown again, so that the page is filled anew.
    page->CurrentImage()->SetHeaderWord(21, 0);
    ASSERT_TRUE(Leave(QStringLiteral("Profibus Slave")));
    page = ShowImage(QStringLiteral("Profibus Slave"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->PB_Address_SpinEdit->value(), 1);
    ASSERT_TRUE(Leave(QStringLiteral("Profibus Slave")));
    page = ShowImage(QStringLiteral("Profibus Slave"));
    ASSERT_NE(page, nullptr);
    // The shown 1 has to come back as the high byte, 1 x 256 = 0x0100, although nobody typed
    // anything.
    EXPECT_EQ(page->CurrentImage()->HeaderWord(21), 0x0100) << "the address shown";
    // The page's enable switch decides whether the address field can be edited, so it is unticked
    // first. The click is made only when the box is ticked, since a click on a clear box would
    // tick it.
    if (page->PBEnSwitch_CheckBox->isChecked())
        page->PBEnSwitch_CheckBox->click();
    QSpinBox* address = page->PB_Address_SpinEdit;
    ASSERT_TRUE(address->isEnabled());
    // Types over the whole field, commits with Return and then with the loss of focus, and gives
    // back what the spin box holds afterwards. Accepted and refused entries go through the same
    // steps, so only the value differs.
    const auto type = [address](const QString& keys) {
        address->setFocus();
        address->selectAll();
        QTest::keyClicks(address, keys);
        QTest::keyClick(address, Qt::Key_Return);
        FocusOut(address);
        return address->value();
    };
    EXPECT_EQ(type(QStringLiteral("125")), 125);
    // Just past each end the test demands only that the value is not taken; what the field holds
    // instead is left open.
    EXPECT_NE(type(QStringLiteral("126")), 126);
    EXPECT_NE(type(QStringLiteral("0")), 0);
    EXPECT_EQ(address->minimum(), 1);
    EXPECT_EQ(address->maximum(), 125);
    // The address is typed once more because the refused entries before it may have left another
    // value in the field, and the check after leaving needs a known one.
    EXPECT_EQ(type(QStringLiteral("125")), 125);
    TUserConfig* image = page->CurrentImage();
    ASSERT_TRUE(Leave(QStringLiteral("Profibus Slave")));
    // 125 in the high byte is 125 x 256 = 32000 = 0x7D00, with the low byte zero.
    EXPECT_EQ(image->HeaderWord(21), 0x7D00);
}

// Covers the two moments at which an edit checks its text: while keys are typed, where an
// impossible result is undone, and when the edit is left, where an unusable text is replaced by a
// default.
TEST_F(GatewayPages, TheEditsCheckWhatIsTyped)
{
    TGatewayConfigPage* ethernet = ShowEthernetSettings();
    ASSERT_NE(ethernet, nullptr);
    QLineEdit* octet = ethernet->Subnet_Edits[2];
    struct TOctet
    {
        QString Start;
        QString Typed;
        QString Shown;     // after typing
        QString AfterExit; // after leaving the edit
    };
    // With "300" the keys give 3, then 30, and the last key would make 300, above 255, so it is
    // undone. "25" followed by "6" would make 256 and stays 25. An empty edit and the letter "a"
    // are let through while typing but become 255 on leaving, while " 7" is still read as a number
    // and stays as typed.
    const std::vector<TOctet> octets = {
        {QString(), QStringLiteral("300"), QStringLiteral("30"), QStringLiteral("30")},
        {QStringLiteral("25"), QStringLiteral("6"), QStringLiteral("25"), QStringLiteral("25")},
        {QString(), QStringLiteral("255"), QStringLiteral("255"), QStringLiteral("255")},
        {QString(), QString(), QString(), QStringLiteral("255")},
        {QString(), QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("255")},
        {QString(), QStringLiteral(" 7"), QStringLiteral(" 7"), QStringLiteral(" 7")},
    };
    for (const TOctet& c : octets) {
        SCOPED_TRACE((c.Start + u'|' + c.Typed).toStdString());
        Retype(octet, c.Start);
        // The cursor is put at the end so that the keys extend the starting text; typed elsewhere,
        // "6" would make another number out of "25".
        octet->end(false);
        QTest::keyClicks(octet, c.Typed);
        EXPECT_EQ(octet->text(), c.Shown);
        FocusOut(octet);
        EXPECT_EQ(octet->text(), c.AfterExit);
    }

    TConfigImagePage* page = ShowImage(QStringLiteral("Line Master"));
    ASSERT_NE(page, nullptr);
    struct TBaud
    {
        QString Typed;
        QString Shown;
        bool Error;
    };
    // The accepted rates stand at 300 and 38400 and refused ones lie outside them, at 250 and
    // 57600. A refused text, "fast" included, is replaced by 9600 with a message, and the accepted
    // ones must pass without that message.
    for (const TBaud& c : {TBaud{QStringLiteral("57600"), QStringLiteral("9600"), true},
                           TBaud{QStringLiteral("250"), QStringLiteral("9600"), true},
                           TBaud{QStringLiteral("fast"), QStringLiteral("9600"), true},
                           TBaud{QStringLiteral("38400"), QStringLiteral("38400"), false},
                           TBaud{QStringLiteral("300"), QStringLiteral("300"), false}}) {
        SCOPED_TRACE(c.Typed.toStdString());
        TestPrompt().Clear();
        page->MM_Serial_Baud->setEditText(c.Typed);
        // Setting the text from code does not finish an edit in Qt, so the signal that starts the
        // check is emitted by hand.
        emit page->MM_Serial_Baud->lineEdit()->editingFinished();
        EXPECT_EQ(page->MM_Serial_Baud->currentText(), c.Shown);
        // The value behind the page has to agree with the combo box. A correction made only on the
        // screen would otherwise leave the refused rate to be saved.
        EXPECT_EQ(page->Controls().Serial.Baud, c.Shown);
        EXPECT_EQ(TestPrompt().Texts().contains(QStringLiteral("Invalid Baud Rate. Default value used.")), c.Error);
    }

    // The status dump location is edited only while the dump is enabled.
    page = ShowImage(QStringLiteral("DeviceNet"));
    ASSERT_NE(page, nullptr);
    // Disabled, enabled, disabled: this order passes through both changes whatever the stored
    // state is, and it ends disabled, which the reopened page is then expected to show.
    for (const bool disabled : {true, false, true}) {
        // The box is clicked only when it differs from the state wanted, since each click turns it
        // over.
        if (page->DisableStatusDump_CheckBox->isChecked() != disabled)
            page->DisableStatusDump_CheckBox->click();
        EXPECT_EQ(page->StatusLcn_Edit->isEnabled(), !disabled);
        EXPECT_EQ(page->StatusLcn_BitBtn->isEnabled(), !disabled);
    }
    ASSERT_TRUE(Leave(QStringLiteral("DeviceNet")));
    page = ShowImage(QStringLiteral("DeviceNet"));
    EXPECT_TRUE(page->DisableStatusDump_CheckBox->isChecked());
    EXPECT_FALSE(page->StatusLcn_Edit->isEnabled());
    page->DisableStatusDump_CheckBox->click();
    // A keystroke that makes no register number is undone.
    page->StatusLcn_Edit->setText(QStringLiteral("9999"));
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(page->StatusLcn_Edit, &in);
    page->StatusLcn_Edit->end(false);
    // The fifth 9 would make 99999, which is no register, so the text returns to 9999. The letter
    // typed next has to be undone in the same way, leaving the text unchanged.
    QTest::keyClicks(page->StatusLcn_Edit, QStringLiteral("9"));
    EXPECT_EQ(page->StatusLcn_Edit->text(), QStringLiteral("9999"));
    QTest::keyClicks(page->StatusLcn_Edit, QStringLiteral("x"));
    EXPECT_EQ(page->StatusLcn_Edit->text(), QStringLiteral("9999"));
}

// Sends the configuration to a module peer and reads it back over a real local connection. The
// question is first answered No to show that it guards the transfer, then Yes.
TEST_F(GatewayPages, ProgramAndLoadUnitGoThroughTheDebugSocket)
{
    peers::TFramedTcpModule module;
    // The peer's state is read and changed inside With throughout these tests, by handing it a
    // function that works on the core.
    module.With([](peers::TFramedModuleCore& core) { core.Mode = peers::TFramedModuleCore::TMode::Debug; });
    TGatewayConfigPage* ethernet = ShowEthernetSettings();
    ASSERT_NE(ethernet, nullptr);
    TypeLocalHost(*ethernet);
    ASSERT_NE(TheSocketForm(), nullptr);
    // The connection uses the port of the socket settings form, so the peer's port goes there. The
    // "Debug Port" field on the page is a value stored for the module and does not steer this
    // connection.
    TheSocketForm()->SetDebugPort(module.Port());
    auto* image = dynamic_cast<TEthernetConfig*>(ethernet->CurrentImage());
    TMaps240c* maps = image->GetMaps();
    ASSERT_NE(maps, nullptr);

    // No: nothing is sent.
    TestPrompt().Clear();
    TestPrompt().Answer(mrNo);
    ethernet->EthProgram_BitBtn->click();
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList{QStringLiteral("Write Configuration to Unit at IP Address: 127.0.0.1")});
    // The module's side is asked too: after No, nothing may have been uploaded.
    EXPECT_TRUE(module.With([](peers::TFramedModuleCore& c) { return c.Uploaded; }).empty());

    TestPrompt().Clear();
    TestPrompt().Answer(mrYes);
    ethernet->EthProgram_BitBtn->click();
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Programming Complete.")))
        << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_FALSE(module.With([](peers::TFramedModuleCore& c) { return c.Uploaded; }).empty());
    EXPECT_EQ(image->GetIPAddress(), 0x7F000001u);
    // A copy of the header words as they were sent, kept to be compared with what comes back from
    // the module.
    const TWordArrayDynamic written = image->GetHeaderWords();

    // The module hands the configuration back.
    TGatewayModuleConfiguration configuration(*maps);
    // The answer of the module is made from the same image: gateway configuration, block mappings
    // and mapping configuration, in this order, turned into sections. What is read should
    // therefore equal what was written.
    const QByteArray stream =
        configuration.LinesToSections(configuration.GatewayConfigurationLines() + configuration.BlockMappingLines() +
                                      configuration.MappingConfigurationLines());
    module.With([&](peers::TFramedModuleCore& c) { c.Configuration = stream.toStdString(); });
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes);
    ethernet->EthRead_BitBtn->click();
    // value(0) gives an empty string when nothing was asked, so the expectation fails with a
    // readable message where plain indexing would go out of range.
    EXPECT_EQ(TestPrompt().Texts().value(0), QStringLiteral("Read Configuration from Unit at IP Address: 127.0.0.1"));
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Loading Complete.")))
        << TestPrompt().Texts().join(u'\n').toStdString();
    // The image is fetched again through the unit and not through the earlier pointer, so the
    // check applies to the image the unit has after the load, even if loading replaced the object.
    TUserConfig* reread = TMaps240c::Of(Unit(QStringLiteral("Ethernet")))->GetGatewayImage();
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->GetHeaderWords(), written);
}

// Runs the loopback form twice against the same server, once while it echoes and once while it
// does not, so that both the success line and the timeout line are seen.
TEST_F(GatewayPages, TheLoopbackTestRunsAgainstAModbusTcpServer)
{
    peers::TModbusTcpServer server(2048);
    server.SetLoopback(TTheLoopback_Form::WriteBase);
    TGatewayConfigPage* ethernet = ShowEthernetSettings();
    ASSERT_NE(ethernet, nullptr);
    TypeLocalHost(*ethernet);
    // Entering the network debug options gives the socket the image's address.
    ethernet->SetSocketIPAddress();
    EXPECT_EQ(TheSocketForm()->GetIPAddressText(), QStringLiteral("127.0.0.1"));
    ASSERT_NE(TheLoopback_Form(), nullptr);
    // The form's port and waiting times are set before it is shown. Shorter waits keep the failing
    // pass brief.
    TheLoopback_Form()->ModbusPort = server.Port();
    TheLoopback_Form()->FailedIterationMs = 50;
    // The timeouts are read, one field is changed and the whole is written back, which keeps the
    // link's other waiting times as they were.
    TFramedTimeouts timeouts = TheLoopback_Form()->Link().Timeouts();
    timeouts.FlushMs = 10;
    TheLoopback_Form()->Link().SetTimeouts(timeouts);
    QStringList results;
    for (const bool echoing : {true, false}) {
        // The base address switches the echo on and -1 switches it off, so the second pass writes
        // to a server that never answers with the written values.
        server.SetLoopback(echoing ? TTheLoopback_Form::WriteBase : -1);
        TScriptedModal modal;
        modal.Expect<TTheLoopback_Form>([&results](TTheLoopback_Form& form) {
            form.Timeout_SpinEdit->setValue(1000);
            form.LoopbackExecute_BitBtn->click();
            // The result stands in the last line but one of the list, because one more line
            // follows it. It is read before the form is closed.
            results.append(form.Comms_ListBox->item(form.Comms_ListBox->count() - 2)->text());
            form.Close_BitBtn->click();
        });
        ethernet->Loopback_Button->click();
    }
    ASSERT_EQ(results.size(), 2);
    EXPECT_TRUE(results[0].contains(QStringLiteral(": Success. Elapsed time = "))) << results[0].toStdString();
    EXPECT_TRUE(results[1].contains(QStringLiteral(": Loopback timed out. Elapsed time = ")))
        << results[1].toStdString();
}

// Selecting the network node does not open the editor on the spot: it opens after the selection
// change has ended. The test replaces the editor and the reload with counters, so it can tell the
// two apart in time without showing a dialog.
TEST_F(GatewayPages, AProfibusMasterOpensItsNetworkEditorThenTheMappingsAreLoadedAgain)
{
    TUnit* unit = nullptr;
    ASSERT_NO_FATAL_FAILURE(MakeProfibusMaster(unit));
    int edited = 0;
    TScopedInstall<TProfibusNetworkEditor> editor(ProfibusNetworkEditorSeam(), [&edited](TProfibusMstrConfig&) {
        ++edited;
        return false;
    });
    TTreeNode* network = ImageNode(QStringLiteral("Profibus Slave"), NodeKinds::GatewayConfiguration);
    ASSERT_NE(network, nullptr);
    int reloaded = 0;
    // A copy of the host is changed and installed for the test. The lambda takes the original
    // function into its capture before the member is overwritten, so reload() runs the real one
    // and not itself.
    TProjectHost host = ProjectHostSeam().Get();
    host.ReloadMappings = [&reloaded, reload = host.ReloadMappings] {
        ++reloaded;
        reload();
    };
    TScopedInstall<TProjectHost> counting(ProjectHostSeam(), host);
    ASSERT_TRUE(Window->Tree->SelectNode(network));
    // Nothing opens while the selection moves.
    EXPECT_EQ(edited, 0);
    // Once the selection change has ended: the unit's node is selected, the
    // editor opens over it, and then the mappings are made and loaded again.
    TTreeNode* unitNode = Window->Tree->FindNodeOfUnit(unit);
    // WaitUntil gives the deferred opening time to run. The three waits check the editor, the
    // selected node and the reload in turn, each with its own limit.
    EXPECT_TRUE(WaitUntil([&] { return edited == 1; }, 5000));
    EXPECT_TRUE(WaitUntil([&] { return Window->Tree->Selected() == unitNode; }, 5000));
    EXPECT_TRUE(WaitUntil([&] { return reloaded == 1; }, 5000));
    // Asked again after the reload, since selecting the unit's node and rebuilding the mappings
    // must not open the editor a second time.
    EXPECT_EQ(edited, 1);
}

// Nodes that go (the unit's child nodes rebuilt, the project closed) move
// the tree's selection from node to node; only a node the user selects opens
// the network editor.
TEST_F(GatewayPages, TheNetworkEditorNeverOpensWhileNodesAreRemoved)
{
    TUnit* unit = nullptr;
    ASSERT_NO_FATAL_FAILURE(MakeProfibusMaster(unit));
    int edited = 0;
    // A counting editor takes the place of the real one, so an unwanted opening shows as a number
    // and does not stop the test in a dialog.
    TScopedInstall<TProfibusNetworkEditor> editor(ProfibusNetworkEditorSeam(), [&edited](TProfibusMstrConfig&) {
        ++edited;
        return false;
    });
    TTreeNode* unitNode = Window->Tree->FindNodeOfUnit(unit);
    ASSERT_NE(unitNode, nullptr);
    // Every child node before the network node, selected in turn: the
    // selection moves onto the network node when its neighbours go.
    QList<TTreeNode*> before;
    // Collects the children in front of the network node by stopping at its caption. Only the last
    // of them is used: it is the direct neighbour, from which the selection would slide onto the
    // network node when it is removed.
    for (int index = 0; index < unitNode->GetCount(); ++index) {
        TTreeNode* child = unitNode->GetChild(index);
        if (child->GetText() == TProfibusMstrConfig::NetworkNodeCaption)
            break;
        before.append(child);
    }
    ASSERT_FALSE(before.isEmpty());
    ASSERT_TRUE(Window->Tree->SelectNode(before.last()));
    ASSERT_TRUE(Window->Tree->RebuildUnitChildNodes(unit));
    // An opening would be deferred to the event loop, so pending events are run before the counter
    // is read. Without this a zero would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(edited, 0);

    // The last node of the unit selected: the project's nodes go from the
    // last one up.
    TTreeNode* last = unitNode->GetChild(unitNode->GetCount() - 1);
    // The starting node must not be the network node itself, as selecting that one is meant to
    // open the editor and would spoil the count.
    ASSERT_NE(last->GetText(), TProfibusMstrConfig::NetworkNodeCaption);
    ASSERT_TRUE(Window->Tree->SelectNode(last));
    Window->Projects->CloseProject();
    QCoreApplication::processEvents();
    EXPECT_EQ(edited, 0);
    EXPECT_FALSE(ProgramValues().ProjectOpen);
}

// Fills the about box with the project open and again after it is closed. The second filling must
// leave the driver list empty, so FillBox has to replace the former rows and not add to them.
TEST_F(GatewayPages, TheAboutBoxListsTheDriversAndItsLinks)
{
    TAboutBox* box = TheAboutBox();
    ASSERT_NE(box, nullptr);
    box->FillBox();
    EXPECT_EQ(box->Label_ProductName->text(), ProgramValues().ApplicationTitle);
    EXPECT_EQ(box->Label_Uses->text(), ProgramValues().ApplicationTitle + QStringLiteral(" uses:"));
    EXPECT_TRUE(box->Version_Label->text().startsWith(QStringLiteral("Version: ")));
    EXPECT_TRUE(box->Build_Label->text().startsWith(QStringLiteral("Build: ")));
    EXPECT_EQ(box->Drivers_ListView->headerItem()->text(0), QStringLiteral("Name"));
    EXPECT_EQ(box->Drivers_ListView->headerItem()->text(2), QStringLiteral("Build"));
    const int withProject = box->Drivers_ListView->topLevelItemCount();
    Window->Projects->CloseProject();
    box->FillBox();
    EXPECT_EQ(box->Drivers_ListView->topLevelItemCount(), 0);
    EXPECT_GE(withProject, 0);
}

} // namespace
} // namespace tarvix::test

namespace tarvix::test {
namespace {

TEST(AboutBoxLinks, OnlyWebAndMailAddressesBecomeLinksThatOpen)
{
    struct TCase
    {
        QString Value;
        bool Link;     // shown as a link
        bool Openable; // opened on a click
    };
    const std::vector<TCase> cases = {
        {QStringLiteral("abc"), false, false},
        {QStringLiteral("  ab  "), false, false},
        {QStringLiteral("https://www.example.org"), true, true},
        {QStringLiteral(" http://example.org/help "), true, true},
        {QStringLiteral("mailto:support@example.org"), true, true},
        {QStringLiteral("file:///etc/passwd"), true, false},
        {QStringLiteral("/usr/bin/xterm"), true, false},
        {QStringLiteral("javascript:alert(1)"), true, false},
        {QStringLiteral("http://"), true, false},
    };
    QWidget parent;
    auto* label = new QLabel(&parent);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Value.toStdString());
        TAboutBox::SetLinkLabel(label, c.Value);
        EXPECT_EQ(label->text(), c.Link ? c.Value.trimmed() : QString());
        EXPECT_EQ(label->font().underline(), c.Link);
        EXPECT_EQ(label->cursor().shape(), c.Link ? Qt::PointingHandCursor : Qt::ArrowCursor);
        EXPECT_EQ(label->palette().color(QPalette::WindowText) == QColor(Qt::blue), c.Link);
        EXPECT_EQ(TAboutBox::IsOpenableLink(c.Value), c.Openable);
        // Only values that must not open are clicked. The others are checked through
        // IsOpenableLink alone, so the test starts no browser or mail program.
        if (!c.Openable) {
            EXPECT_FALSE(TAboutBox::Label_WebsiteClick(label));
        }
    }
}

// Follows one register through two nested dialogs: the register grid reads it from the module, a
// double click hands it to the edit dialog, and OK sends the new value back and refreshes the
// cell.
TEST_F(GatewayPages, ARegisterOfTheDebugGridIsEditedInTheRegisterDialog)
{
    peers::TFramedTcpModule module;
    module.With([](peers::TFramedModuleCore& core) {
        core.Mode = peers::TFramedModuleCore::TMode::Debug;
        // Register 312 lies on the page chosen with number 3, in row 1 and column 2 of the grid:
        // 300 + 1 x 10 + 2.
        core.Registers[312] = 0x0010;
    });
    TGatewayConfigPage* ethernet = ShowEthernetSettings();
    ASSERT_NE(ethernet, nullptr);
    TypeLocalHost(*ethernet);
    ASSERT_NE(TheSocketForm(), nullptr);
    TheSocketForm()->SetDebugPort(module.Port());

    // The cell's value in the dialog, kept when the format changes; the
    // value typed goes to the module's register.
    QString label;
    QString shown;
    QString decimal;
    QString cellAfter;
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes);
    {
        TScriptedModal modal;
        // The scripts are used in the order queued. DoubleClickCell opens the edit dialog while
        // this first script is still running, so the second script runs inside that call, and the
        // cell read after it already shows the outcome.
        modal.Expect<TImageLcn_Form>([&](TImageLcn_Form& form) {
            form.SuspendRead()->setChecked(true);
            form.ConnectClick();
            form.SelectPageByUser(3);
            form.ReadClick();
            form.DoubleClickCell(1, 2);
            cellAfter = form.CellText(1, 2);
            form.done(mrCancel);
        });
        modal.Expect<TImageEdit_Form>([&](TImageEdit_Form& form) {
            label = form.Register_Label->text();
            shown = form.RegisterValue_Edit->text();
            // Changing the format rewrites the text but keeps the value: 0010 in Hex becomes 16 in
            // Decimal. The text set next is then read as Decimal, so 4660 means 0x1234.
            form.Decimal_RadioButton->click();
            decimal = form.RegisterValue_Edit->text();
            form.RegisterValue_Edit->setText(QStringLiteral("4660"));
            form.OK_BitBtn->click();
        });
        ethernet->EthDebug_BitBtn->click();
    }
    EXPECT_EQ(label, QStringLiteral("312"));
    EXPECT_EQ(shown, QStringLiteral("0010"));
    EXPECT_EQ(decimal, QStringLiteral("16"));
    // The module's register is checked apart from the grid, since a cell could show the new value
    // without it having been written.
    EXPECT_EQ(module.With([](peers::TFramedModuleCore& c) { return c.Registers[312]; }), 4660);
    // Written in the grid's format (Hex) and read again.
    EXPECT_EQ(cellAfter, QStringLiteral("0x1234"));
}

// What the register dialog returns is the value written, whatever the
// grid's format and the format the dialog was switched to: a Discrete 1 is
// 0xFFFF, a value typed in Decimal is that value, and an untouched OK keeps
// the register as it was read (not the bit 15 a Discrete cell shows).
TEST_F(GatewayPages, TheDebugGridWritesTheValueEnteredInEachFormat)
{
    // One case is a register value, the formats of grid and dialog, the text typed, the text first
    // shown and the value the module must hold in the end.
    struct TCase
    {
        int GridFormat;
        quint16 Before;
        int DialogFormat;  // -1: left as opened
        const char* Typed; // nullptr: left as shown
        const char* Shown;
        quint16 Written;
    };
    // In the Discrete cases 1 is written as 0xFFFF and 0 as 0x0000. 0x8001 is shown as 1 but must
    // come back as 0x8001 when nothing is typed. In the mixed cases the dialog's own format
    // decides: "1234" typed in Decimal is 1234, typed in Hex it is 0x1234, whatever format the
    // grid has.
    const TCase cases[] = {
        {cfDiscrete, 0x0000, -1, "1", "0", 0xFFFF},         {cfDiscrete, 0xFFFF, -1, "0", "1", 0x0000},
        {cfDiscrete, 0x0000, cfDecimal, "1234", "0", 1234}, {cfDiscrete, 0x8001, -1, nullptr, "1", 0x8001},
        {cfHex, 0x0010, -1, "00FF", "0010", 0x00FF},        {cfHex, 0x0010, cfDiscrete, "1", "0010", 0xFFFF},
        {cfDecimal, 7, -1, "65535", "7", 0xFFFF},           {cfDecimal, 7, cfHex, "1234", "7", 0x1234},
    };
    peers::TFramedTcpModule module;
    module.With([](peers::TFramedModuleCore& core) { core.Mode = peers::TFramedModuleCore::TMode::Debug; });
    TGatewayConfigPage* ethernet = ShowEthernetSettings();
    ASSERT_NE(ethernet, nullptr);
    TypeLocalHost(*ethernet);
    ASSERT_NE(TheSocketForm(), nullptr);
    TheSocketForm()->SetDebugPort(module.Port());

    QStringList shown;
    // Filled with the module's register after each case and compared after the dialogs have
    // closed, so that a failure names its case.
    std::vector<quint16> written;
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes);
    {
        TScriptedModal modal;
        modal.Expect<TImageLcn_Form>([&](TImageLcn_Form& form) {
            // A flush before each frame need not wait for the module's
            // unread answers as long as the program does: the cases fit the
            // script's time.
            const TFramedTimeouts before = form.Link().Timeouts();
            TFramedTimeouts timeouts = before;
            timeouts.FlushMs = 50;
            form.Link().SetTimeouts(timeouts);
            form.SuspendRead()->setChecked(true);
            form.ConnectClick();
            form.SelectPageByUser(3);
            // Each case sets the register in the module, chooses the grid's format and reads, in
            // this order, so the cell shows the new value before the double click. The edit dialog
            // has closed and written by the time the register is read back.
            for (const TCase& c : cases) {
                module.With([&c](peers::TFramedModuleCore& core) { core.Registers[312] = c.Before; });
                form.SetDisplayFormat(c.GridFormat);
                form.ReadClick();
                form.DoubleClickCell(1, 2);
                written.push_back(module.With([](peers::TFramedModuleCore& core) { return core.Registers[312]; }));
            }
            // The earlier waiting times are put back while the form is at hand, since its link is
            // not made anew for this test.
            form.Link().SetTimeouts(before);
            form.done(mrCancel);
        });
        // One script is queued for each case, after the grid's own, and each double click uses up
        // the next. The case is captured by value and the list of shown texts by reference, as the
        // scripts run later than this loop.
        for (const TCase& c : cases)
            modal.Expect<TImageEdit_Form>([&shown, c](TImageEdit_Form& form) {
                shown.append(form.RegisterValue_Edit->text());
                // A format of -1 matches none of the branches, so the dialog stays as it was
                // opened.
                if (c.DialogFormat == cfDecimal)
                    form.Decimal_RadioButton->click();
                else if (c.DialogFormat == cfHex)
                    form.Hex_RadioButton->click();
                else if (c.DialogFormat == cfDiscrete)
                    form.Discrete_RadioButton->click();
                // With no text given the edit is not touched at all, which is the case that checks
                // an untouched OK.
                if (c.Typed)
                    form.RegisterValue_Edit->setText(QLatin1String(c.Typed));
                form.OK_BitBtn->click();
            });
        ethernet->EthDebug_BitBtn->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    // Both sizes must agree before the loop below indexes `written`.
    ASSERT_EQ(written.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown.value(int(i)), QLatin1String(cases[i].Shown));
        EXPECT_EQ(written[i], cases[i].Written);
    }
}

// The comms-fail box changes a single setting in an image that holds several, so neighbouring
// settings are given known values first and compared after each click.
TEST_F(GatewayPages, TheResetBoxOfA240GSetsOnlyItsBitOfTheImage)
{
    auto* gateway = dynamic_cast<TUnit240G*>(Unit(QStringLiteral("Line Master")));
    ASSERT_NE(gateway, nullptr);
    TUserConfig* image = gateway->GetSensitivityImage();
    ASSERT_NE(image, nullptr);
    // This setting is switched on beforehand because a write that replaced the whole word would
    // clear it; left off, the loss could not be seen.
    SetBufferEmptyResetA(image, true);
    const int transmissions = GetTransmissions(image);
    // Selects the unit's reset times node and returns the page made for that kind, or null when
    // the node is missing or cannot be selected. It is called again after leaving, so the box is
    // filled from the image once more.
    const auto showPage = [this, gateway]() -> TResetTimesPage* {
        TTreeNode* node = Window->Tree->FindUnitChildNode(gateway, NodeKinds::ResetTimes);
        if (!node || !Window->Tree->SelectNode(node))
            return nullptr;
        return qobject_cast<TResetTimesPage*>(Window->Pages->MadePageOfKind(NodeKinds::ResetTimes));
    };
    TResetTimesPage* page = showPage();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->CommsFailReset_CheckBox->isHidden());
    EXPECT_EQ(page->EditDropTime_BitBtn->text(), QStringLiteral("Edit Comms Fail Time"));
    EXPECT_EQ(page->CommsFailReset_CheckBox->isChecked(), GetCommsFailReset(image));
    // The steps that follow need the setting off at the start, because the first click must switch
    // it on.
    ASSERT_FALSE(GetCommsFailReset(image));

    page->CommsFailReset_CheckBox->click();
    EXPECT_TRUE(GetCommsFailReset(image));
    EXPECT_TRUE(GetBufferEmptyResetA(image)) << "the other bits of the word stay";
    EXPECT_EQ(GetTransmissions(image), transmissions);
    // Shown again, the box follows the image.
    ASSERT_TRUE(Leave(QStringLiteral("Line Master")));
    page = showPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->CommsFailReset_CheckBox->isChecked());
    // The way back is checked too: the click clears this setting alone and leaves the neighbouring
    // one set.
    page->CommsFailReset_CheckBox->click();
    EXPECT_FALSE(GetCommsFailReset(image));
    EXPECT_TRUE(GetBufferEmptyResetA(image));
}

} // namespace
} // namespace tarvix::test

// ---- The debug socket settings, the comms-fail reset and the page's commands --------------------

namespace tarvix::test {
namespace {

// Adds to the page fixture what the command tests share: an Ethernet page ready for a local peer,
// the nodes of sensitivity images and reset times, reopening the project, and double clicks on
// list rows. It runs on the same copied project and the same set-up.
class GatewayCommands : public GatewayPages
{
protected:
    // The Ethernet settings with the image's address 127.0.0.1 and the debug
    // socket on `debugPort`.
    TGatewayConfigPage* ShowEthernetOnLocalHost(quint16 debugPort)
    {
        // A missing page is passed on as null before anything is typed. The address goes into the
        // page, while the port goes into the socket settings form, which is what the connection
        // reads.
        TGatewayConfigPage* ethernet = ShowEthernetSettings();
        if (!ethernet)
            return nullptr;
        TypeLocalHost(*ethernet);
        TheSocketForm()->SetDebugPort(debugPort);
        return ethernet;
    }
    // The node of the unit's sensitivity image.
    TTreeNode* SensitivityNode(const QString& unitName) const
    {
        // Found by the type of the node's image and the name of its unit. A node without an image
        // gives a null cast and is passed over.
        for (TTreeNode* node : Window->Tree->TreeModel()->AllNodes()) {
            auto* image = dynamic_cast<TSensConfig*>(node->GetUserConfig());
            auto* unit = image ? dynamic_cast<TUnit*>(image->GetUnit()) : nullptr;
            if (unit && unit->GetUnitName() == unitName)
                return node;
        }
        return nullptr;
    }
    // Shows the unit's reset times page, or returns null after reporting a missing node. It reads
    // the page that is current, so the selection has to have taken effect first.
    TResetTimesPage* ShowCommsFailTimes(const QString& unitName)
    {
        TTreeNode* node = Window->Tree->FindUnitChildNode(Unit(unitName), 11);
        EXPECT_NE(node, nullptr) << unitName.toStdString();
        if (!node || !Window->Tree->SelectNode(node))
            return nullptr;
        return qobject_cast<TResetTimesPage*>(Window->Pages->CurrentPage());
    }
    // Closes the project and reads it again from the same folder, so whatever is seen afterwards
    // came from the files. Callers fetch their pages, nodes, units and images again, as those they
    // held belong to the closed project.
    void ReopenProject()
    {
        Window->Projects->CloseProject();
        OpenProjectThroughWindow(*Window, Folder);
        ASSERT_TRUE(ProgramValues().ProjectOpen);
    }
    // A single click selects the row before the double click, as with a real mouse. The cell's
    // rectangle is in the coordinates of the viewport, so both clicks go to the viewport and not
    // to the view; the row has to be in sight.
    static void DoubleClickRow(TRowListView* view, int row)
    {
        const QRect cell = view->visualRect(view->model()->index(row, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    }
};

// What is typed into an octet edit and what it shows, then after leaving it.
struct TOctetCase
{
    QString Start;
    QString Typed;
    QString Shown;
    QString AfterExit;
};

// Serves the page's octet edits and those of the socket dialog alike, so both are held to the same
// rules. The last case leaves the edit at 255, and callers that need another address set it
// afterwards.
void CheckOctetCases(QLineEdit* octet)
{
    // A third digit that would pass 255 is undone at once, as in 300 or 256. Texts that are no
    // number, such as "a" or "12x", stay while the edit has the focus and turn into 255 when it is
    // left, just as an empty edit does.
    const std::vector<TOctetCase> cases = {
        {QString(), QStringLiteral("300"), QStringLiteral("30"), QStringLiteral("30")},
        {QStringLiteral("25"), QStringLiteral("6"), QStringLiteral("25"), QStringLiteral("25")},
        {QString(), QStringLiteral("255"), QStringLiteral("255"), QStringLiteral("255")},
        {QString(), QString(), QString(), QStringLiteral("255")},
        {QString(), QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("255")},
        {QStringLiteral("12"), QStringLiteral("x"), QStringLiteral("12x"), QStringLiteral("255")},
    };
    for (const TOctetCase& c : cases) {
        SCOPED_TRACE((octet->objectName() + u' ' + c.Start + u'|' + c.Typed).toStdString());
        // The starting text is set from code, and the keys that follow are what the edit has to
        // judge.
        octet->setText(c.Start);
        octet->end(false);
        QTest::keyClicks(octet, c.Typed);
        EXPECT_EQ(octet->text(), c.Shown);
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(octet, &out);
        EXPECT_EQ(octet->text(), c.AfterExit);
    }
}

// Follows the address from the page through the image to the socket settings, then through the
// settings dialog to the socket itself, and ends with the dialog being refused while a connection
// is open.
TEST_F(GatewayCommands, TheSocketSettingsEditTheirAddressLikeThePageAndAreRefusedWhileConnected)
{
    TGatewayConfigPage* ethernet = ShowEthernetSettings();
    ASSERT_NE(ethernet, nullptr);
    CheckOctetCases(ethernet->Gateway_Edits[1]);

    // Entering the network debug options gives the socket the image's
    // address, which the image keeps.
    QApplication::setActiveWindow(Window);
    // Setting the focus sends a focus event only in an active window, and the step below depends
    // on that event, so the test waits until the window is active.
    ASSERT_TRUE(WaitUntil([this] { return Window->isActiveWindow(); }, 5000));
    Retype(ethernet->IP_Edits[0], QStringLiteral("10"));
    Retype(ethernet->IP_Edits[3], QStringLiteral("4"));
    ethernet->EthDebugEnable_CheckBox->setFocus();
    EXPECT_TRUE(WaitUntil([] { return TheSocketForm()->GetIPAddressText().startsWith(QStringLiteral("10.")); }, 5000))
        << TheSocketForm()->GetIPAddressText().toStdString();
    EXPECT_TRUE(TheSocketForm()->GetIPAddressText().endsWith(QStringLiteral(".4")));
    auto* image = dynamic_cast<TEthernetConfig*>(ethernet->CurrentImage());
    ASSERT_NE(image, nullptr);
    // The image has the new first octet although its node is still selected, so entering the debug
    // options also takes the page's address over into the image.
    EXPECT_EQ(image->GetIPAddress() >> 24, 10u);
    EXPECT_EQ(TheSocketForm()->Socket().GetAddress(), TheSocketForm()->GetIPAddressText());

    // "Settings": the same octet handling in the dialog; its OK gives the
    // debug socket the address typed.
    TScriptedModal modal;
    // The script runs the octet cases on all four edits, which leaves them at 255, then sets 10,
    // 20, 30 and 40 with 10 * (i + 1). The last edit gets one more key before OK to show that the
    // check also works on a text set from code.
    modal.Expect<TTheSocket_Form>([](TTheSocket_Form& form) {
        for (int i = 0; i < 4; ++i)
            CheckOctetCases(form.IPByteEdit(i));
        for (int i = 0; i < 4; ++i)
            form.IPByteEdit(i)->setText(QString::number(10 * (i + 1)));
        QTest::keyClicks(form.IPByteEdit(3), QStringLiteral("9"));
        EXPECT_EQ(form.IPByteEdit(3)->text(), QStringLiteral("40")) << "409 is undone";
        form.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    ethernet->Settings_Button->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(TheSocketForm()->Socket().GetAddress(), QStringLiteral("10.20.30.40"));

    // While the debug socket is connected the settings are not shown.
    peers::TFramedTcpModule module;
    TheSocketForm()->SetIPAddressText(QStringLiteral("127.0.0.1"));
    TheSocketForm()->SetDebugPort(module.Port());
    // The settings are applied from the form to the socket before it is opened; the texts set
    // above belong to the form until then.
    TheSocketForm()->ApplySocketSettings();
    ASSERT_TRUE(TheSocketForm()->OpenConnection(nullptr));
    TestPrompt().Clear();
    TestPrompt().Answer(mrOk);
    ethernet->Settings_Button->click();
    // The list must hold this one message and nothing more. No dialog script is queued, so the
    // refusal has to come in place of the settings dialog.
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Connection must be closed before altering settings.")});
    // The form and its socket serve the whole program, so the connection is closed again before
    // the module peer goes away.
    TheSocketForm()->CloseConnection();
}

// Checks that the reset setting reaches the file on the click itself, belongs to one gateway alone
// and survives closing and opening the project, both when it is set and when it is cleared.
TEST_F(GatewayCommands, TheCommsFailResetIsSavedInTheSensitivityImageAndShownAfterAReopen)
{
    TResetTimesPage* page = ShowCommsFailTimes(QStringLiteral("Line Master"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->CommsFailReset_CheckBox->isVisibleTo(page));
    EXPECT_EQ(page->CommsFailReset_CheckBox->text(), QStringLiteral("Reset Registers on Comm's Fail"));
    EXPECT_FALSE(page->CommsFailReset_CheckBox->isChecked());
    auto* gateway = dynamic_cast<TUnit240G*>(Unit(QStringLiteral("Line Master")));
    ASSERT_NE(gateway, nullptr);
    TUserConfig* image = gateway->GetSensitivityImage();
    ASSERT_NE(image, nullptr);
    const QString file = image->GetFileName();
    // The file's bytes before the click, for comparison while the node is still selected.
    const QByteArray before = ReadFileBytes(file);

    // Saved at once, before the node is left.
    page->CommsFailReset_CheckBox->click();
    EXPECT_TRUE(GetCommsFailReset(image));
    EXPECT_NE(ReadFileBytes(file), before);
    ASSERT_TRUE(Leave(QStringLiteral("Line Master")));
    // Another gateway's image keeps its own.
    page = ShowCommsFailTimes(QStringLiteral("DeviceNet"));
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->CommsFailReset_CheckBox->isChecked());

    ReopenProject();
    page = ShowCommsFailTimes(QStringLiteral("Line Master"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->CommsFailReset_CheckBox->isChecked());
    // Cleared the same way.
    page->CommsFailReset_CheckBox->click();
    // The project is closed straight after the click, without leaving the node first, so clearing
    // the box also has to be in the file by then.
    ReopenProject();
    page = ShowCommsFailTimes(QStringLiteral("Line Master"));
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->CommsFailReset_CheckBox->isChecked());
}

// Takes one mapping through adding, editing and deleting, and watches the image's entry count and
// the page's row count together, as the two have to stay in step.
TEST_F(GatewayCommands, TheEntryButtonsAndADoubleClickAddEditAndDeleteEntries)
{
    TConfigImagePage* page = ShowImage(QStringLiteral("Line Master"));
    ASSERT_NE(page, nullptr);
    TUserConfig* image = page->CurrentImage();
    // The image may already hold entries, so the counts and rows below are taken relative to this
    // number; the new entry's row index is equal to it.
    const int start = image->GetCount();
    TScriptedModal modal;
    modal.Expect<TUserCfgAdd_Form>([](TUserCfgAdd_Form& form) {
        EXPECT_EQ(form.CurrentPanel()->objectName(), QStringLiteral("MMaster_Panel"));
        form.MMCommand()->setCurrentIndex(1);
        form.MMDataKind(1)->click();
        form.MMSlaveLcn()->setValue(12);
        // Setting the value from code does not emit editingFinished in Qt, so it is emitted by
        // hand to have the form take the location over.
        emit form.MMSlaveLcn()->editingFinished();
        form.findChild<QPushButton*>(QStringLiteral("OK_BitBtn"))->click();
    });
    page->AddSerialMapping_BitBtn->click();
    ASSERT_EQ(image->GetCount(), start + 1);
    ASSERT_EQ(page->ListModel()->Count(), start + 1);
    const int row = start;
    // The location is stored counting from zero: 12 in the dialog is 11 in word 5. The edit below
    // turns 20 into 19 the same way.
    EXPECT_EQ(image->GetEntry(row)->GetWord(5), 11);

    // Edit without a selected row does nothing (no dialog is scripted).
    page->UserCfg_ListView->clearSelection();
    // Both buttons are pressed with nothing selected. Neither may open a dialog or change the
    // count.
    page->Edit_SerialMapping_BitBtn->click();
    page->Delete_SerialMapping_BitBtn->click();
    EXPECT_EQ(image->GetCount(), start + 1);

    // A double click edits the row's entry.
    int shownLocation = 0;
    modal.Expect<TUserCfgAdd_Form>([&shownLocation](TUserCfgAdd_Form& form) {
        shownLocation = form.MMSlaveLcn()->value();
        form.MMSlaveLcn()->setValue(20);
        emit form.MMSlaveLcn()->editingFinished();
        form.findChild<QPushButton*>(QStringLiteral("OK_BitBtn"))->click();
    });
    DoubleClickRow(page->UserCfg_ListView, row);
    EXPECT_TRUE(modal.ScriptUsedUp());
    // The stored 11 has to be shown as 12 again, which shows that the dialog converts in both
    // directions.
    EXPECT_EQ(shownLocation, 12);
    EXPECT_EQ(image->GetEntry(row)->GetWord(5), 19);
    EXPECT_EQ(image->GetCount(), start + 1);

    // Delete asks first; No keeps the row.
    page->ListModel()->SelectAndShow(row);
    // The texts are cleared so that the exact list can be compared. The answer No has to leave the
    // row in place, and the same click with Yes then removes it.
    TestPrompt().Clear();
    TestPrompt().Answer(mrNo);
    page->Delete_SerialMapping_BitBtn->click();
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Delete the selected Mappings?")});
    EXPECT_EQ(image->GetCount(), start + 1);
    TestPrompt().Answer(mrYes);
    page->Delete_SerialMapping_BitBtn->click();
    EXPECT_EQ(image->GetCount(), start);
    EXPECT_EQ(page->ListModel()->Count(), start);

    // Of three rows the chosen first one goes alone, although the view
    // selects the next row as one is taken away.
    for (int location : {12, 13, 14}) {
        // Each pass queues its script and clicks once, giving three rows at locations 12, 13 and
        // 14 that can be told apart by their stored values.
        modal.Expect<TUserCfgAdd_Form>([location](TUserCfgAdd_Form& form) {
            form.MMCommand()->setCurrentIndex(1);
            form.MMDataKind(1)->click();
            form.MMSlaveLcn()->setValue(location);
            emit form.MMSlaveLcn()->editingFinished();
            form.findChild<QPushButton*>(QStringLiteral("OK_BitBtn"))->click();
        });
        page->AddSerialMapping_BitBtn->click();
    }
    ASSERT_EQ(image->GetCount(), start + 3);
    page->ListModel()->SelectAndShow(start);
    page->Delete_SerialMapping_BitBtn->click();
    EXPECT_EQ(image->GetCount(), start + 2);
    EXPECT_EQ(page->ListModel()->Count(), start + 2);
    // Stored as 11, 12 and 13, the three entries lose the first, so 12 and 13 remain in this
    // order. Deleting by the selection as it moves on would take more than one.
    EXPECT_EQ(image->GetEntry(start)->GetWord(5), 12);
    EXPECT_EQ(image->GetEntry(start + 1)->GetWord(5), 13);
}

// Two switches that change how an image is read: Modbus TCP addressing on the Ethernet image and
// scaling on a sensitivity image. The first must survive a reopen; the second must keep the
// existing block through each change of layout.
TEST_F(GatewayCommands, TheModbusTcpAddressModeAndEnableScalingChangeTheirImages)
{
    // The Modbus TCP addressing of the Ethernet image, kept in its file.
    TConfigImagePage* page = ShowImage(QStringLiteral("Ethernet"));
    ASSERT_NE(page, nullptr);
    auto* ethernet = dynamic_cast<TEthernet_TCP*>(page->CurrentImage());
    ASSERT_NE(ethernet, nullptr);
    ASSERT_TRUE(page->ModbusAddrMode_CheckBox->isEnabled());
    // The stored state is read first and its opposite expected, so the test does not depend on how
    // the project was saved.
    const bool was = ethernet->IsModbusTCPAddressMode();
    EXPECT_EQ(page->ModbusAddrMode_CheckBox->isChecked(), was);
    page->ModbusAddrMode_CheckBox->click();
    EXPECT_EQ(ethernet->IsModbusTCPAddressMode(), !was);
    EXPECT_EQ(page->ModbusAddrMode_CheckBox->isChecked(), !was);
    ASSERT_TRUE(Leave(QStringLiteral("Ethernet")));
    ReopenProject();
    page = ShowImage(QStringLiteral("Ethernet"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ModbusAddrMode_CheckBox->isChecked(), !was);

    // Scaling of a sensitivity image with one block.
    TTreeNode* node = SensitivityNode(QStringLiteral("Line Master"));
    ASSERT_NE(node, nullptr);
    auto* sens = dynamic_cast<TSensConfig*>(node->GetUserConfig());
    ASSERT_FALSE(sens->IsScaled());
    // AppendEntry gives the index of the new entry, which is fetched and cast at once. The block
    // is filled before its node is selected, so the page already finds it when it is first shown.
    auto* block = dynamic_cast<TSensConfigEntry*>(sens->GetEntry(sens->AppendEntry()));
    ASSERT_NE(block, nullptr);
    block->SetWord(0, 10);
    block->SetCount(2);
    block->SetWord(2, 5);
    ASSERT_TRUE(Window->Tree->SelectNode(node));
    page = qobject_cast<TConfigImagePage*>(Window->Pages->CurrentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->Sensitivity_GroupBox->isVisibleTo(page));
    EXPECT_FALSE(page->EnableScaling_CheckBox->isChecked());
    EXPECT_EQ(page->AddSerialMapping_BitBtn->text(), QStringLiteral("New Sensitivity Block"));

    page->EnableScaling_CheckBox->click();
    EXPECT_TRUE(sens->IsScaled());
    EXPECT_EQ(page->AddSerialMapping_BitBtn->text(), QStringLiteral("New Sens / Scale Block"));
    // Switching to the scaled layout must carry the block over: still one entry, starting at 10
    // and with a count of 2.
    ASSERT_EQ(sens->GetCount(), 1);
    EXPECT_EQ(sens->GetEntry(0)->GetWord(0), 10);
    EXPECT_EQ(dynamic_cast<TSensConfigEntry*>(sens->GetEntry(0))->GetCount(), 2);

    // Switching off asks; Cancel keeps the scaling and the box.
    TestPrompt().Clear();
    TestPrompt().Answer(mrCancel);
    page->EnableScaling_CheckBox->click();
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Continue and delete all Scaling information?")});
    // After Cancel the image stays scaled and the box is ticked again, although the click had
    // already cleared it. The two must not drift apart.
    EXPECT_TRUE(sens->IsScaled());
    EXPECT_TRUE(page->EnableScaling_CheckBox->isChecked());
    TestPrompt().Answer(mrOk);
    page->EnableScaling_CheckBox->click();
    EXPECT_FALSE(sens->IsScaled());
    EXPECT_FALSE(page->EnableScaling_CheckBox->isChecked());
    // Only the scaling is given up; the block and its count are still there in the plain layout.
    ASSERT_EQ(sens->GetCount(), 1);
    EXPECT_EQ(dynamic_cast<TSensConfigEntry*>(sens->GetEntry(0))->GetCount(), 2);
}

// The location of a new fieldbus mapping of the Ethernet gateway: a single
// bit without an I/O instance under Modbus TCP addressing is a Modbus bit,
// and the location dialog says which bits are selected in the place of the
// bit order, with the location list captioned "Location+"; the same bit with
// an instance has its bit order between the arrows that point the way the
// bits fill, and its location list is captioned as the bits.
TEST_F(GatewayCommands, TheLocationDialogShowsTheModbusBitSelectionOrTheBitOrder)
{
    TConfigImagePage* page = ShowImage(QStringLiteral("Ethernet"));
    ASSERT_NE(page, nullptr);
    auto* ethernet = dynamic_cast<TEthernet_TCP*>(page->CurrentImage());
    ASSERT_NE(ethernet, nullptr);
    // The dialog's Modbus caption depends on this mode, so it is switched on when the stored image
    // has it off.
    if (!ethernet->IsModbusTCPAddressMode())
        page->ModbusAddrMode_CheckBox->click();
    ASSERT_TRUE(ethernet->IsModbusTCPAddressMode());
    // EtherNet/IP on: the editor offers the I/O instance and its switch.
    auto* withInstances = dynamic_cast<TEthernet_TCP_IT_IP*>(ethernet);
    ASSERT_TRUE(withInstances && withInstances->IsEthernetIPEnabled());

    struct TShown
    {
        QString LocationCaption;
        bool ModbusShown = false;
        QString ModbusText;
        QString GroupTitle;
        QStringList Arrows;
        QStringList OrderTexts;
    };
    // Collects what the location dialog shows while it is open, since its widgets cannot be read
    // that way after it has closed. Widgets are found by object name; a missing or hidden one
    // counts as not shown.
    const auto read = [](TImageLcn_Form& form) {
        TShown shown;
        auto* locations = form.findChild<QTreeWidget*>(QStringLiteral("SelectedLcn_ListView"));
        shown.LocationCaption = locations ? locations->headerItem()->text(0) : QString();
        auto* modbus = form.findChild<QLabel*>(QStringLiteral("ModbusSelction_Label"));
        shown.ModbusShown = modbus && modbus->isVisible();
        shown.ModbusText = modbus ? modbus->text() : QString();
        auto* group = form.findChild<QGroupBox*>(QStringLiteral("BitUsage_GroupBox"));
        shown.GroupTitle = group ? group->title() : QString();
        for (const char* name :
             {"Left_RightArrow_Image", "Left_LeftArrow_Image", "Right_RightArrow_Image", "Right_LeftArrow_Image"}) {
            auto* arrow = form.findChild<QLabel*>(QString::fromLatin1(name));
            if (arrow && arrow->isVisible())
                shown.Arrows.append(QString::fromLatin1(name));
        }
        for (const char* name : {"MSBitFirst_Label", "LSBitFirst_Label"}) {
            auto* label = form.findChild<QLabel*>(QString::fromLatin1(name));
            if (label && label->isVisible())
                shown.OrderTexts.append(label->text());
        }
        return shown;
    };
    TShown modbusBit;
    TShown instanceBit;
    TScriptedModal modal;
    // The scripts for the location dialog are queued from inside the script of the mapping dialog,
    // each just before the click that opens it. The same location is asked for twice, and only the
    // instance switch differs between the two.
    modal.Expect<TUserCfgAdd_Form>([&](TUserCfgAdd_Form& form) {
        form.ABCommand()->setCurrentIndex(1);
        for (QRadioButton* mode : form.findChildren<QRadioButton*>())
            if (mode->text() == QStringLiteral("Single Bit Mode"))
                mode->click();
        form.ABIOCount()->setValue(3);
        // Ticked means the mapping has no I/O instance, the Modbus bit case. The later click on
        // the same box unticks it, which gives the case with an instance.
        if (!form.DisableIP()->isChecked())
            form.DisableIP()->click();
        modal.Expect<TImageLcn_Form>([&](TImageLcn_Form& location) {
            location.ClickCell(0, 4);
            modbusBit = read(location);
            location.reject();
        });
        QTest::mouseClick(form.ABLocation(), Qt::LeftButton);
        form.DisableIP()->click();
        modal.Expect<TImageLcn_Form>([&](TImageLcn_Form& location) {
            location.ClickCell(0, 4);
            instanceBit = read(location);
            location.reject();
        });
        QTest::mouseClick(form.ABLocation(), Qt::LeftButton);
        form.reject();
    });
    page->AddSerialMapping_BitBtn->click();
    EXPECT_TRUE(modal.ScriptUsedUp());

    EXPECT_EQ(modbusBit.LocationCaption, QStringLiteral("Location+"));
    EXPECT_TRUE(modbusBit.ModbusShown);
    // The two numbers are captured and only their distance is compared, so the test does not
    // depend on where the cell lies. Three bits cover first to first + 2, for example 5 - 7.
    const QRegularExpression selected(QStringLiteral("^BIT Locations (\\d+) - (\\d+) are Selected\\.$"));
    const QRegularExpressionMatch match = selected.match(modbusBit.ModbusText);
    ASSERT_TRUE(match.hasMatch()) << modbusBit.ModbusText.toStdString();
    EXPECT_EQ(match.captured(2).toInt() - match.captured(1).toInt(), 2) << "three bits";
    EXPECT_TRUE(modbusBit.GroupTitle.startsWith(QStringLiteral("Usage for BIT Locations ")))
        << modbusBit.GroupTitle.toStdString();
    EXPECT_TRUE(modbusBit.Arrows.isEmpty()) << modbusBit.Arrows.join(u' ').toStdString();
    EXPECT_TRUE(modbusBit.OrderTexts.isEmpty());

    EXPECT_TRUE(instanceBit.LocationCaption.startsWith(QStringLiteral("Bits ")))
        << instanceBit.LocationCaption.toStdString();
    EXPECT_FALSE(instanceBit.ModbusShown);
    // Exactly one of the two order labels may be visible, and its text says which way the arrows
    // must point.
    ASSERT_EQ(instanceBit.OrderTexts.size(), 1);
    const bool msBitFirst = instanceBit.OrderTexts[0].startsWith(QStringLiteral("Bits are filled from Most"));
    EXPECT_EQ(instanceBit.Arrows,
              msBitFirst
                  ? (QStringList{QStringLiteral("Left_RightArrow_Image"), QStringLiteral("Right_RightArrow_Image")})
                  : (QStringList{QStringLiteral("Left_LeftArrow_Image"), QStringLiteral("Right_LeftArrow_Image")}));
}

// Opens the picker twice, first cancelled and then confirmed, as only OK may change the edit.
TEST_F(GatewayCommands, TheStatusLocationPickerPutsTheChosenRegisterInTheEdit)
{
    TConfigImagePage* page = ShowImage(QStringLiteral("DeviceNet"));
    ASSERT_NE(page, nullptr);
    // The picker's button is enabled only while the status dump is on, so the box is unticked
    // first where needed.
    if (page->DisableStatusDump_CheckBox->isChecked())
        page->DisableStatusDump_CheckBox->click();
    const QString before = page->StatusLcn_Edit->text();
    int chosen = -1;
    TScriptedModal modal;
    modal.Expect<TImageLcn_Form>([](TImageLcn_Form& form) { form.reject(); });
    page->StatusLcn_BitBtn->click();
    EXPECT_EQ(page->StatusLcn_Edit->text(), before) << "cancelled";

    modal.Expect<TImageLcn_Form>([&chosen](TImageLcn_Form& form) {
        form.SelectPageByUser(1);
        form.ClickCell(2, 3);
        // The location is taken from the dialog itself and not worked out from the page and cell
        // numbers, so the test follows the dialog's own numbering.
        chosen = form.GetSelectedLocation();
        form.OKButton()->click();
    });
    page->StatusLcn_BitBtn->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    ASSERT_GT(chosen, 0);
    EXPECT_EQ(page->StatusLcn_Edit->text(), QString::number(chosen));
    // The page's own record of the value must match the edit. Once the node is left, the same
    // number stands in header word 2.
    EXPECT_EQ(page->Controls().Fieldbus.StatusLcn, QString::number(chosen));
    TUserConfig* image = page->CurrentImage();
    ASSERT_TRUE(Leave(QStringLiteral("DeviceNet")));
    EXPECT_EQ(image->HeaderWord(2), chosen);
}

// The status dump location takes an I/O register and the default
// sensitivity a word from 1: a key that would make anything else is undone,
// and the number each edit shows is the one its image file holds once the
// node is left and the one the page shows after the project is opened again;
// nothing typed is ever cut into a word.
TEST_F(GatewayCommands, TheCheckedEditsStoreTheNumberTheyShow)
{
    struct TTyped
    {
        QString Typed;
        QString Shown;
    };
    // Types over the edit's text by key (the first key replaces it all),
    // leaves the node, and looks at the file and the page after a reopen.
    const auto check = [this](const std::vector<TTyped>& cases, const std::function<QLineEdit*()>& show,
                              const std::function<TUserConfig*()>& image, int word, const QString& unitName) {
        // The cases run one after another on the same project, so each starts from the number the
        // one before it stored.
        for (const TTyped& c : cases) {
            SCOPED_TRACE(c.Typed.toStdString());
            QLineEdit* edit = show();
            ASSERT_NE(edit, nullptr);
            ASSERT_TRUE(edit->isEnabled());
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, c.Typed);
            EXPECT_EQ(edit->text(), c.Shown);
            ASSERT_TRUE(Leave(unitName));
            // The file is read before the project is reopened, so it shows what leaving the node
            // wrote. toUShort turns the shown text into the word expected there.
            EXPECT_EQ(StoredHeaderWords(*image(), word, 1), QList<quint16>{c.Shown.toUShort()});
            ASSERT_NO_FATAL_FAILURE(ReopenProject());
            // The edit is fetched again because the project was closed in between; the pointer
            // from before must not be used.
            edit = show();
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->text(), c.Shown);
        }
    };

    // "Profibus Slave" > Fieldbus with "Disable" unticked.
    const auto showStatus = [this]() -> QLineEdit* {
        TConfigImagePage* page = ShowImage(QStringLiteral("Profibus Slave"));
        if (!page)
            return nullptr;
        if (page->DisableStatusDump_CheckBox->isChecked())
            page->DisableStatusDump_CheckBox->click();
        return page->StatusLcn_Edit;
    };
    // A function and not a pointer, as the project is reopened after each case and the image has
    // to be looked up anew.
    const auto fieldbusImage = [this] {
        return TMaps240c::Of(Unit(QStringLiteral("Profibus Slave")))->GetGatewayImage();
    };
    // The register number may have four digits here: 12345 stops at 1234, 70000 at 7000 and 99999
    // at 9999, each by undoing the last key. Zero is accepted for this edit.
    check({{QStringLiteral("12345"), QStringLiteral("1234")},
           {QStringLiteral("70000"), QStringLiteral("7000")},
           {QStringLiteral("99999"), QStringLiteral("9999")},
           {QStringLiteral("0"), QStringLiteral("0")}},
          showStatus, fieldbusImage, 2, QStringLiteral("Profibus Slave"));

    // "Line Master" > Sensitivities.
    const auto showSensitivity = [this]() -> QLineEdit* {
        // Returns null when the node or its page is missing, which the checking function turns
        // into a failure. The node is searched on each call, since a reopen makes new nodes.
        TTreeNode* node = SensitivityNode(QStringLiteral("Line Master"));
        if (!node || !Window->Tree->SelectNode(node))
            return nullptr;
        auto* page = qobject_cast<TConfigImagePage*>(Window->Pages->CurrentPage());
        return page ? page->DefaultSens_Edit : nullptr;
    };
    const auto sensitivityImage = [this] {
        return dynamic_cast<TUnit240G*>(Unit(QStringLiteral("Line Master")))->GetSensitivityImage();
    };
    // 70000 is above 65535, the largest word, so its last key is undone and 7000 stays; 65536
    // stops at 6553 likewise. The "0" relies on the case before it: the key would replace 7000 by
    // 0, which is refused, so 7000 is shown and stored again.
    check({{QStringLiteral("250"), QStringLiteral("250")},
           {QStringLiteral("70000"), QStringLiteral("7000")},
           {QStringLiteral("0"), QStringLiteral("7000")},
           {QStringLiteral("65536"), QStringLiteral("6553")}},
          showSensitivity, sensitivityImage, 1, QStringLiteral("Line Master"));
}

// The same register dialog serves two debug buttons. The test uses it over the debug socket, then
// over Modbus TCP, then over the socket again, to see that each opening sets it up for its own
// purpose.
TEST_F(GatewayCommands, TheDebugButtonsShowTheRegisterImageOverTheSocketAndModbusTcp)
{
    peers::TFramedTcpModule module;
    module.With([](peers::TFramedModuleCore& core) {
        core.Mode = peers::TFramedModuleCore::TMode::Debug;
        // Registers 300 to 399 get three times their offset, so a cell's value tells which
        // register was read. Cell (0, 1) of page 3 is register 301 and must show 0x0003.
        for (int i = 0; i < 100; ++i)
            core.Registers[std::uint16_t(300 + i)] = std::uint16_t(i * 3);
    });
    TGatewayConfigPage* ethernet = ShowEthernetOnLocalHost(module.Port());
    ASSERT_NE(ethernet, nullptr);

    // No: nothing is shown.
    TestPrompt().Clear();
    TestPrompt().Answer(mrNo);
    ethernet->EthDebug_BitBtn->click();
    // No dialog script is queued yet, so after No the register dialog may not appear.
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Debug Unit at IP Address: 127.0.0.1")});

    // "Debug I/O Reg's": the unit's registers over the debug socket.
    QString cell;
    TScriptedModal modal;
    modal.Expect<TImageLcn_Form>([&cell](TImageLcn_Form& form) {
        form.ConnectClick();
        EXPECT_EQ(form.StatusText(), QStringLiteral("Connected"));
        form.SelectPageByUser(3);
        form.ReadClick();
        cell = form.CellText(0, 1);
        form.reject();
    });
    TestPrompt().Answer(mrYes);
    ethernet->EthDebug_BitBtn->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(cell, QStringLiteral("0x0003"));
    EXPECT_FALSE(DebugSocket().IsOpen()) << "closing the dialog closes the connection";

    // "ModbusTCP Debug": the tester against a Modbus TCP server.
    peers::TModbusTcpServer server;
    for (int i = 0; i < 10; ++i)
        server.SetHoldingRegister(i, std::uint16_t(0x100 + i));
    // The Modbus port is kept apart from the debug port and is set on the dialog before the button
    // opens it.
    TheImageLcnForm()->SetModbusPort(server.Port());
    bool requested = false;
    modal.Expect<TImageLcn_Form>([&](TImageLcn_Form& form) {
        // The first row is captioned 1 in this mode; in the debug window opened later the first
        // caption must be another.
        EXPECT_EQ(form.RowCaption(0), QStringLiteral("1")) << "Modbus addresses";
        form.ConnectClick();
        EXPECT_EQ(form.StatusText(), QStringLiteral("Connected"));
        form.ExecuteClick();
        // Asked while the dialog is still open, so the request counted is the one that Execute
        // sent.
        requested = !server.Requests().empty();
        form.reject();
    });
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes);
    ethernet->ModbusTCPTest_BitBtn->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(TestPrompt().Texts().value(0), QStringLiteral("Debug Unit at IP Address: 127.0.0.1"));
    EXPECT_TRUE(requested);

    // Afterwards the register dialog is a debug window over the socket again.
    modal.Expect<TImageLcn_Form>([](TImageLcn_Form& form) {
        EXPECT_NE(form.RowCaption(0), QStringLiteral("1"));
        form.reject();
    });
    TestPrompt().Answer(mrYes);
    ethernet->EthDebug_BitBtn->click();
}

// The log window stays open beside the main window, so its Debug I/O button is pressed while
// different tree nodes are selected. What it shows depends on the selection at the moment of the
// click.
TEST_F(GatewayCommands, MonitorCommsShowsTheLogInNetworkModeAndItsDebugIOOpensTheRegisterImage)
{
    TGatewayConfigPage* ethernet = ShowEthernetOnLocalHost(1);
    ASSERT_NE(ethernet, nullptr);
    TTheComms_Form* log = TheComms_Form();
    ASSERT_NE(log, nullptr);
    TestPrompt().Clear();
    TestPrompt().Answer(mrNo);
    ethernet->MonitorComms_BitBtn->click();
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList{QStringLiteral("Monitor Radio Communications from Unit at IP Address: 127.0.0.1")});
    EXPECT_FALSE(log->isVisible());

    // The earlier answer No left the window closed; the same click now shows it without the
    // connection choice, as the connection is already settled by the button used.
    TestPrompt().Answer(mrYes);
    ethernet->MonitorComms_BitBtn->click();
    ASSERT_TRUE(log->isVisible());
    EXPECT_FALSE(log->findChild<QWidget*>(QStringLiteral("Connection_RadioGroup"))->isVisibleTo(log));
    EXPECT_EQ(log->GetConnection(), 1);
    auto* debugIO = log->findChild<QPushButton*>(QStringLiteral("DebugIO_Button"));
    ASSERT_NE(debugIO, nullptr);
    EXPECT_TRUE(debugIO->isEnabled()) << "a 240-G is bound";

    // Debug I/O: the register image of the unit selected in the tree (the
    // settings node selected is no unit: nothing is shown, no dialog is
    // scripted).
    debugIO->click();
    // Leaving the settings node selects the gateway's unit node, and with a unit selected the same
    // button opens the register image.
    ASSERT_TRUE(Leave(QStringLiteral("Ethernet")));
    int pages = 0;
    TScriptedModal modal;
    modal.Expect<TImageLcn_Form>([&pages](TImageLcn_Form& form) {
        pages = form.PageCount();
        form.reject();
    });
    debugIO->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_GT(pages, 0);

    // Without a selected unit nothing is shown.
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->TreeModel()->AllNodes().value(0)));
    debugIO->click();
    // The closing is not finished when this call returns, so the test waits for the window to
    // disappear.
    log->EndAndClose();
    EXPECT_TRUE(WaitUntil([log] { return !log->isVisible(); }, 5000));
}

} // namespace
} // namespace tarvix::test

namespace tarvix::test {
namespace {

// A port of 127.0.0.1 that nobody listens on (a module that was there).
quint16 UnreachablePort()
{
    // The peer is given a port by starting up and is destroyed on return. The number is taken
    // before that, so the caller gets a port whose listener has just gone.
    peers::TFramedTcpModule gone;
    return gone.Port();
}

// Guards the order of a load: what the module sends must reach the image, its file and the page,
// and older values still standing in the page's fields must not be saved over it.
TEST_F(GatewayCommands, LoadUnitShowsWhatTheModuleHoldsAndNoStalePageIsWrittenOverIt)
{
    peers::TFramedTcpModule module;
    module.With([](peers::TFramedModuleCore& core) { core.Mode = peers::TFramedModuleCore::TMode::Debug; });
    TGatewayConfigPage* ethernet = ShowEthernetOnLocalHost(module.Port());
    ASSERT_NE(ethernet, nullptr);
    auto* image = dynamic_cast<TEthernetConfig*>(ethernet->CurrentImage());
    ASSERT_NE(image, nullptr);
    TUnit* unit = Unit(QStringLiteral("Ethernet"));
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes);
    ethernet->EthProgram_BitBtn->click();
    ASSERT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Programming Complete.")))
        << TestPrompt().Texts().join(u'\n').toStdString();
    // The words as programmed, needed below to put the image back after it has served to build the
    // module's answer.
    const TWordArrayDynamic written = image->GetHeaderWords();

    // The module holds other settings: debug port 0xAFF1, connect timeout
    // 90 s, Modbus timeout 45 s, telnet off.
    const QList<quint16> moduleWords = {0xAFF1, 0x5A00, 0x002D, 0x0008};
    // The four words go to header words 29 to 32. 0xAFF1 is the port 45041, 0x5A00 carries 90 in
    // its high byte, and 0x002D is 45. The image is only borrowed here to have the stream made in
    // the right form.
    for (int i = 0; i < moduleWords.size(); ++i)
        image->SetHeaderWord(29 + i, moduleWords[i]);
    TGatewayModuleConfiguration configuration(*image->GetMaps());
    const QByteArray stream =
        configuration.LinesToSections(configuration.GatewayConfigurationLines() + configuration.BlockMappingLines() +
                                      configuration.MappingConfigurationLines());
    // The image gets its own words back before the load. Otherwise it would already hold the
    // module's values and the test could not tell a load from no load.
    for (int i = 0; i < moduleWords.size(); ++i)
        image->SetHeaderWord(29 + i, written[29 + i]);
    // The file, too, must still differ from the module's words, or the checks after the load would
    // pass by themselves.
    ASSERT_NE(StoredHeaderWords(*image, 29, 4), moduleWords);
    module.With([&](peers::TFramedModuleCore& c) { c.Configuration = stream.toStdString(); });

    // The user changes the page, then loads the unit. While "Loading
    // Complete." shows, the focus comes back into the network debug group.
    ethernet->ConnectTimeout_SpinEdit->setValue(20);
    ethernet->DebugPort_SpinEdit->setValue(1234);
    QList<quint16> whileShown;
    TestPrompt().Clear();
    // The function runs while the message is on the screen. It records the file at that moment and
    // then calls what entering the debug group calls, which otherwise takes the page's values into
    // the image.
    TestPrompt().WhileAsking(QStringLiteral("Loading Complete."), [&] {
        whileShown = StoredHeaderWords(*image, 29, 4);
        ethernet->SetSocketIPAddress();
    });
    TestPrompt().Answer(mrYes);
    ethernet->EthRead_BitBtn->click();
    ASSERT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Loading Complete.")))
        << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(whileShown, moduleWords);
    EXPECT_EQ(StoredHeaderWords(*image, 29, 4), moduleWords) << "nothing wrote the page over what was read";

    // The views were rebuilt from the unit's node; the page shows the
    // module's values, and leaving it untouched keeps them.
    TTreeNode* unitNode = Window->Tree->FindNodeOfUnit(unit);
    EXPECT_EQ(Window->Tree->Selected(), unitNode);
    ethernet = ShowEthernetSettings();
    ASSERT_NE(ethernet, nullptr);
    // The page must now show the module's words in their fields: the whole of word 29, the high
    // byte of word 30 as 90 seconds and word 31 as 45.
    EXPECT_EQ(ethernet->DebugPort_SpinEdit->value(), 0xAFF1);
    EXPECT_EQ(ethernet->ConnectTimeout_SpinEdit->value(), 90);
    EXPECT_EQ(ethernet->MB_ConTimeout_SpinEdit->value(), 45);
    EXPECT_FALSE(ethernet->Telnet_CheckBox->isChecked());
    EXPECT_TRUE(ethernet->HTTP_CheckBox->isChecked());
    ethernet->SetSocketIPAddress();
    ASSERT_TRUE(Leave(QStringLiteral("Ethernet")));
    EXPECT_EQ(StoredHeaderWords(*image, 29, 4), moduleWords);

    // What the user changes afterwards is still saved.
    ethernet = ShowEthernetSettings();
    ASSERT_NE(ethernet, nullptr);
    ethernet->ConnectTimeout_SpinEdit->setValue(33);
    ASSERT_TRUE(Leave(QStringLiteral("Ethernet")));
    // 33 is 0x21 and is kept in the high byte of word 30, so the stored word is 0x2100. This shows
    // that the page saves again after the load.
    EXPECT_EQ(StoredHeaderWords(*image, 30, 1), QList<quint16>{0x2100});
}

// Tries both transfer buttons and the register dialog's Connect against a port without a listener.
// Each must name the address and port it failed to reach.
TEST_F(GatewayCommands, AModuleThatCannotBeReachedEndsInAMessageNeverInSilence)
{
    const quint16 port = UnreachablePort();
    TGatewayConfigPage* ethernet = ShowEthernetOnLocalHost(port);
    ASSERT_NE(ethernet, nullptr);
    const QString where = QStringLiteral("Unable to connect to 127.0.0.1 port %1").arg(port);
    struct TCase
    {
        QPushButton* Button;
        QString Failure;
        QString Success;
    };
    // The two buttons share the same steps and differ only in their texts, the success text being
    // listed so that its absence can be checked.
    for (const TCase& c :
         {TCase{ethernet->EthProgram_BitBtn, QStringLiteral("Socket Write Error. Unable to Programme module."),
                QStringLiteral("Programming Complete.")},
          TCase{ethernet->EthRead_BitBtn, QStringLiteral("Socket Read Error. Unable to Read Configuration."),
                QStringLiteral("Loading Complete.")}}) {
        SCOPED_TRACE(c.Failure.toStdString());
        TestPrompt().Clear();
        TestPrompt().Answer(mrYes);
        c.Button->click();
        const QStringList texts = TestPrompt().Texts();
        // Exactly two texts: the question answered Yes, then the error. A second error or a
        // success message would change the number.
        ASSERT_EQ(texts.size(), 2) << texts.join(u'\n').toStdString();
        EXPECT_TRUE(texts[1].startsWith(c.Failure)) << texts[1].toStdString();
        EXPECT_TRUE(texts[1].contains(where)) << texts[1].toStdString();
        EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1);
        EXPECT_FALSE(texts.contains(c.Success));
        // A failed attempt must not leave the socket open, as the next button starts its own
        // connection.
        EXPECT_FALSE(DebugSocket().IsOpen());
    }

    // The register debug's Connect says so as well.
    TScriptedModal modal;
    modal.Expect<TImageLcn_Form>([&](TImageLcn_Form& form) {
        // The question that opened this dialog is cleared from the record, so the counts below
        // concern Connect alone.
        TestPrompt().Clear();
        form.ConnectClick();
        EXPECT_EQ(form.StatusText(), QStringLiteral("Disconnected"));
        EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1);
        EXPECT_TRUE(TestPrompt().Texts().join(u'\n').contains(where)) << TestPrompt().Texts().join(u'\n').toStdString();
        form.reject();
    });
    TestPrompt().Answer(mrYes);
    ethernet->EthDebug_BitBtn->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
}

// The Profibus master's network editor, opened from the gateway's node:
// every panel caption and station list cell shows whole (a slave whose GSD
// file is missing too), the project tree shows the master's image name
// whole, and "View GSD File" says so when no program can show the file.
TEST_F(GatewayCommands, TheNetworkEditorShowsWholeTextsAndSaysWhenAFileCannotBeShown)
{
    // The test works with a GSD folder of its own, filled with the real files, so that one slave's
    // file can be found and the other's not.
    TTestGSDFolder gsd;
    gsd.CopyRealFiles();
    TUnit* unit = nullptr;
    ASSERT_NO_FATAL_FAILURE(MakeProfibusMaster(unit));
    {
        auto* master = dynamic_cast<TProfibusMstrConfig*>(TMaps240c::Of(unit)->GetGatewayImage());
        ASSERT_NE(master, nullptr);
        ASSERT_GT(gsd.Library().Count(), 0);
        TProfibusDatabase& database = master->Database();
        database.AddSlave(1, gsd.Library().Files(0));
        // A slave whose file is not installed.
        database.GetSlave(database.AddSlave(2, gsd.Library().Files(0)))
            ->SetRecordWord(ProfibusSlave::IdentNumber, 0x7FFF);
        // The slaves are written to the database file here, because the project is reopened next
        // and only what is in the file comes back.
        database.SaveToFile();
    }
    ReopenProject();
    // The unit is looked up again after the reopen. The cast that follows makes sure it was saved
    // as a Profibus master, without which no network editor would open.
    unit = Unit(QStringLiteral("Profibus Slave"));
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(dynamic_cast<TProfibusMstrConfig*>(TMaps240c::Of(unit)->GetGatewayImage()), nullptr);

    // The image's node in the project tree.
    TTreeNode* mappings = ImageNode(QStringLiteral("Profibus Slave"), NodeKinds::ImageMappings);
    ASSERT_NE(mappings, nullptr);
    Window->Tree->SelectNode(mappings);
    QApplication::processEvents();
    QTreeView* tree = Window->findChild<QTreeView*>(QStringLiteral("TreeView"));
    ASSERT_NE(tree, nullptr);
    const QModelIndex shown = tree->currentIndex();
    ASSERT_TRUE(shown.isValid());
    EXPECT_EQ(shown.data().toString(), QStringLiteral("Profibus Master Configuration"));
    // The pane is narrower than the captions need: the column keeps their
    // width and the view scrolls.
    const int needed = static_cast<const QAbstractItemView*>(tree)->sizeHintForColumn(0);
    // The comparison means something only if the pane is really narrower than the widest caption,
    // so this is required first.
    ASSERT_GT(needed, tree->viewport()->width());
    EXPECT_GE(tree->columnWidth(0), needed) << "the captions are not cut";

    // A label is whole when the drawn width of its text fits into the area inside its margins.
    const auto whole = [](const QLabel* label) {
        return label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
    };
    QStringList cut;
    QStringList viewed;
    // The viewer hook is static and shared, so the present one is kept and put back after the
    // editor has closed. The replacement records the path and returns false, meaning that nothing
    // could show the file.
    const auto viewer = TTheProfiMstr_Form::OnViewFile;
    TTheProfiMstr_Form::OnViewFile = [&viewed](const QString& path) {
        viewed << path;
        return false;
    };
    const QString chosen = gsd.Library().Files(0)->GetPath();
    // The messages shown while the editor is open.
    QStringList texts;
    TScriptedModal modal;
    modal.Expect<TTheProfiMstr_Form>([&](TTheProfiMstr_Form& form) {
        // Pending events are run first so that the layout is finished; the widths measured below
        // would otherwise not be the final ones.
        QApplication::processEvents();
        ASSERT_EQ(form.PanelCount(), 3);
        // Each panel is selected before its caption is measured. Cut texts are gathered in one
        // list, so a failure names them all at once and not just the first.
        for (int index = 0; index < form.PanelCount(); ++index) {
            form.SelectPanel(index);
            const QLabel* caption = form.Panel(index)->findChild<QLabel*>();
            if (!whole(caption))
                cut << caption->text();
        }
        EXPECT_EQ(form.Panel(2)->Caption(), QStringLiteral("(2) GSD File NOT Found!"));
        form.SelectPanel(0);
        TProfibusListWidget* stations = form.StationList();
        for (int row = 0; row < stations->topLevelItemCount(); ++row)
            for (int column = 1; column < stations->columnCount(); ++column) {
                const QString text = stations->topLevelItem(row)->text(column);
                if (stations->fontMetrics().horizontalAdvance(text) > stations->columnWidth(column))
                    cut << text;
            }
        // Row 2 is the second slave, whose identity number matches no installed file; the list has
        // to say so in its fourth column.
        EXPECT_EQ(stations->topLevelItem(2)->text(3), QStringLiteral("Error : GSD File not found"));

        TestPrompt().Clear();
        // The text answer is the path the file question receives. It is queued before the action
        // is triggered.
        TestPrompt().AnswerText(chosen);
        QAction* view = nullptr;
        // The action is found by its caption among the form's menus and triggered directly,
        // without opening a menu.
        for (QMenu* menu : form.findChildren<QMenu*>())
            for (QAction* action : menu->actions())
                if (action->text() == QStringLiteral("View GSD File"))
                    view = action;
        ASSERT_NE(view, nullptr);
        view->trigger();
        // The messages are copied while the form is open and compared after the script has ended,
        // together with the path the viewer was given.
        texts = TestPrompt().Texts();
        form.reject();
    });
    ASSERT_TRUE(Window->Tree->SelectNode(ImageNode(QStringLiteral("Profibus Slave"), NodeKinds::GatewayConfiguration)));
    // The editor opens once the selection change has ended.
    EXPECT_TRUE(WaitUntil([&] { return modal.ScriptUsedUp(); }, 5000));
    TTheProfiMstr_Form::OnViewFile = viewer;

    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'|').toStdString();
    EXPECT_EQ(viewed, QStringList{chosen});
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.last(), QStringLiteral("Unable to show the file ") + chosen +
                                QStringLiteral(".\r\nNo program on this computer is set up to open it."));
}

// "TCP Connection Options" starts on the port a module listens on unless
// its Ethernet settings give another, says which port it is, and the port
// chosen there is the one the program has when it starts again.
TEST_F(GatewayCommands, TheDebugPortIsTheModulesAndIsKeptForTheNextRun)
{
    TGatewayConfigPage* ethernet = ShowEthernetSettings();
    ASSERT_NE(ethernet, nullptr);
    // Read from the page and not assumed, so the comparison holds whatever port the stored image
    // has.
    const int modulePort = ethernet->DebugPort_SpinEdit->value();
    int shown = -1;
    QString hint;
    TScriptedModal modal;
    modal.Expect<TTheSocket_Form>([&](TTheSocket_Form& form) {
        auto* port = form.findChild<QSpinBox*>(QStringLiteral("DebugPort_SpinEdit"));
        auto* label = form.findChild<QLabel*>(QStringLiteral("DebugPort_Label"));
        ASSERT_TRUE(port && label);
        shown = port->value();
        // A hidden hint counts as no text, so the checks on its content also require it to be
        // visible.
        hint = label->isVisible() ? label->text() : QString();
        port->setValue(5021);
        form.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    ethernet->Settings_Button->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(shown, modulePort) << "the page's Debug Port, which the module has unless changed";
    EXPECT_TRUE(hint.contains(QStringLiteral("Debug Port"))) << hint.toStdString();
    EXPECT_TRUE(hint.contains(QString::number(modulePort))) << hint.toStdString();
    EXPECT_EQ(DebugSocket().GetPort(), 5021);

    // The program ends, then starts again with a dialog of its own.
    Window->Menu_FileBackupProjectPrompt->setChecked(false);
    ASSERT_TRUE(Window->close());
    // The window is destroyed before the services it was built on. Both are then made anew, which
    // leaves the saved settings as the only way for the port to come back.
    Form.reset();
    Services.reset();
    Services.emplace();
    RegisterProgramServices(*Services);
    // Registering the program's services puts the real prompt and unit dialogs in place, so the
    // test's own are installed over them before the new window is created.
    Services->Install(PromptSeam(), static_cast<IPrompt*>(&TestPrompt()));
    Services->Install(UnitDialogsSeam(), static_cast<IUnitDialogs*>(&Dialogs));
    // The fixture's window pointer still points to the destroyed form until it is given the new
    // one.
    Window = &CreateForm();
    Window->show();
    ASSERT_NE(TheSocketForm(), nullptr);
    // The freshly made dialog already has the port confirmed in the first run, without any project
    // being opened.
    EXPECT_EQ(TheSocketForm()->GetDebugPort(), 5021);
}

// Sets the page's port and the connection's port against each other: with the right number on the
// page but 0 in the socket settings, nothing may be sent.
TEST_F(GatewayCommands, TheSocketTakesTheSettingsDialogsPortAndRefusesPortZero)
{
    peers::TFramedTcpModule module;
    module.With([](peers::TFramedModuleCore& core) { core.Mode = peers::TFramedModuleCore::TMode::Debug; });
    // The page's "Debug Port" is a module setting: Program Unit connects to
    // the port of "TCP Connection Options".
    TGatewayConfigPage* ethernet = ShowEthernetOnLocalHost(0);
    ASSERT_NE(ethernet, nullptr);
    ethernet->DebugPort_SpinEdit->setValue(module.Port());
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes);
    ethernet->EthProgram_BitBtn->click();
    QStringList texts = TestPrompt().Texts();
    // The question and one refusal. The refusal names the port and the place where it is set, so
    // the user knows which of the two fields is meant.
    ASSERT_EQ(texts.size(), 2) << texts.join(u'\n').toStdString();
    EXPECT_TRUE(texts[1].contains(QStringLiteral("(port 0)"))) << texts[1].toStdString();
    EXPECT_TRUE(texts[1].contains(QStringLiteral("\"TCP Connection Options\""))) << texts[1].toStdString();
    // The module is running on the page's port, so an empty frame list shows that this field was
    // not used to connect.
    EXPECT_TRUE(module.With([](peers::TFramedModuleCore& c) { return c.Frames.empty(); }));

    TheSocketForm()->SetDebugPort(module.Port());
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes);
    ethernet->EthProgram_BitBtn->click();
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Programming Complete.")))
        << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(DebugSocket().GetPort(), module.Port());
}

// ---- One row per stored entry, however often the page shows its image -------------------------------

// What the page's list shows in a cell.
QString Cell(TConfigImagePage& page, int row, int column)
{
    // Reads the text the model gives for display, which is what the user sees in the list.
    QAbstractItemModel* model = page.UserCfg_ListView->model();
    return model->data(model->index(row, column)).toString();
}

// The page's rows are the image's entries, each once and in their order,
// each showing in `column` what `text` says the entry reads now.
void ExpectTheRowsAreTheEntries(TConfigImagePage& page, int column, const std::function<QString(int)>& text)
{
    TUserConfig* image = page.CurrentImage();
    ASSERT_NE(image, nullptr);
    TRowListModel* rows = page.ListModel();
    // A wrong count is reported but does not stop the check. The loop below runs over the rows and
    // guards each access to the entries, so surplus rows are reported one by one.
    EXPECT_EQ(rows->Count(), image->GetCount());
    for (int i = 0; i < rows->Count(); ++i) {
        // The entry behind a row is compared by pointer. Two rows showing the same entry, or rows
        // in another order, fail here even when their texts are alike.
        EXPECT_EQ(rows->RowEntry(rows->Item(i)), i < image->GetCount() ? image->GetEntry(i) : nullptr) << "row " << i;
        if (i < image->GetCount()) {
            EXPECT_EQ(Cell(page, i, column).toStdString(), text(i).toStdString()) << "row " << i;
        }
    }
}

// A click on the row's second cell, as the user selects it.
void ClickRow(TRowListView* view, int row)
{
    // The rectangle of the cell is given in viewport coordinates, so the click goes to the
    // viewport, at the middle of the second column.
    const QRect cell = view->visualRect(view->model()->index(row, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

// A fieldbus page after each change of its address modes: the entries
// listed once each, at the locations they have now; a delete then takes the
// one mapping chosen, also in the image file and after the page is left.
TEST_F(GatewayCommands, AFieldbusPageListsEachMappingOnceAfterEveryModeChange)
{
    struct TCase
    {
        QString Unit;
        // The controls clicked in turn, and whether the click numbers the
        // locations anew.
        std::vector<std::pair<std::function<QAbstractButton*(TConfigImagePage&)>, bool>> Clicks;
    };
    // The controls are given as functions of the page, since the page to click on is known only
    // when the case runs.
    const auto modbusTcp = [](TConfigImagePage& page) -> QAbstractButton* { return page.ModbusAddrMode_CheckBox; };
    const auto word = [](TConfigImagePage& page) -> QAbstractButton* { return page.AddressModeWord_RadioButton; };
    const auto byte = [](TConfigImagePage& page) -> QAbstractButton* { return page.AddressModeByte_RadioButton; };
    // The flag marks the clicks after which the locations must read differently. For Ethernet, the
    // first two clicks are made before Modbus TCP addressing is switched and must renumber; for
    // the later ones the test makes no such demand and checks only that the rows still match the
    // entries.
    const std::vector<TCase> cases = {
        {QStringLiteral("Ethernet"),
         {{word, true}, {byte, true}, {modbusTcp, false}, {word, false}, {modbusTcp, false}}},
        {QStringLiteral("Modbus Plus"), {{word, true}, {byte, true}, {word, true}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Unit.toStdString());
        TConfigImagePage* page = ShowImage(c.Unit);
        ASSERT_NE(page, nullptr);
        auto* image = dynamic_cast<TAnybusConfig*>(page->CurrentImage());
        ASSERT_NE(image, nullptr);
        // Entries already in the image keep their places; the two added here stand at rows `start`
        // and `start + 1`.
        const int start = image->GetCount();
        // Two word mappings, each written from its registers to the first
        // free location.
        for (const int first : {100, 200}) {
            TScriptedModal modal;
            modal.Expect<TUserCfgAdd_Form>([first](TUserCfgAdd_Form& form) {
                form.ABCommand()->setCurrentIndex(1);
                form.findChild<QLineEdit*>(QStringLiteral("AB_IOReg"))->setText(QString::number(first));
                form.ABIOCount()->setValue(2);
                form.findChild<QPushButton*>(QStringLiteral("OK_BitBtn"))->click();
            });
            page->AddSerialMapping_BitBtn->click();
            ASSERT_TRUE(modal.ScriptUsedUp());
        }
        const int count = start + 2;
        ASSERT_EQ(image->GetCount(), count);
        // Asks the image for the location each time it is called, so after a mode change the
        // expected text follows the new numbering while the entries stay the same objects.
        const auto location = [image](int i) {
            return QString::number(
                image->EntryLocation(static_cast<TAnybusConfigEntry*>(image->GetEntry(i))->Record()));
        };
        ExpectTheRowsAreTheEntries(*page, 2, location);
        for (const auto& [control, renumbers] : c.Clicks) {
            QAbstractButton* button = control(*page);
            SCOPED_TRACE(button->text().toStdString());
            ASSERT_TRUE(button->isVisible() && button->isEnabled());
            // Only the two added rows are compared before and after, since their places are known.
            const QStringList before = {Cell(*page, start, 2), Cell(*page, start + 1, 2)};
            button->click();
            ExpectTheRowsAreTheEntries(*page, 2, location);
            if (renumbers) {
                EXPECT_NE((QStringList{Cell(*page, start, 2), Cell(*page, start + 1, 2)}), before)
                    << "the locations as the new mode numbers them";
            }
        }

        // The first of the two, chosen by a click, goes alone.
        ClickRow(page->UserCfg_ListView, start);
        TestPrompt().Clear();
        TestPrompt().Answer(mrYes);
        page->Delete_SerialMapping_BitBtn->click();
        EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Delete the selected Mappings?")});
        ASSERT_EQ(image->GetCount(), count - 1);
        // Word 4 holds the first register, so 200 shows that the mapping from 100 was deleted and
        // its neighbour kept.
        EXPECT_EQ(image->GetEntry(start)->GetWord(4), 200);
        ExpectTheRowsAreTheEntries(*page, 2, location);
        ASSERT_TRUE(Leave(c.Unit));
        // Header word 3 is the entry count. It is read from the file, so a row that vanished only
        // from the list would be noticed.
        EXPECT_EQ(StoredHeaderWords(*image, 3, 1), QList<quint16>{quint16(count - 1)}) << "the entry count stored";
        page = ShowImage(c.Unit);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->ListModel()->Count(), count - 1);
        ExpectTheRowsAreTheEntries(*page, 2, location);
        EXPECT_EQ(Cell(*page, start, 1).toStdString(), "I/O Reg 200");
    }
}

// "Enable Scaling" ticked and unticked, answered OK or Cancel: the page
// lists each block once; a delete afterwards takes the one block chosen,
// also in the image file and after the page is left.
TEST_F(GatewayCommands, EnableScalingListsEachBlockOnce)
{
    TTreeNode* node = SensitivityNode(QStringLiteral("Line Master"));
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(Window->Tree->SelectNode(node));
    auto* page = qobject_cast<TConfigImagePage*>(Window->Pages->CurrentPage());
    ASSERT_NE(page, nullptr);
    auto* image = dynamic_cast<TSensConfig*>(page->CurrentImage());
    ASSERT_NE(image, nullptr);
    // The steps below start from an unscaled image without blocks, so three blocks and their order
    // can be compared with fixed numbers.
    ASSERT_FALSE(image->IsScaled());
    ASSERT_EQ(image->GetCount(), 0);
    for (const int first : {10, 20, 30}) {
        TScriptedModal modal;
        modal.Expect<TTheBlockSensitivity_Form>([first](TTheBlockSensitivity_Form& form) {
            // The three blocks differ only in their first register, 10, 20 and 30, which serves to
            // tell them apart after each change of layout.
            form.IOReg()->setText(QString::number(first));
            form.IOCount()->setValue(2);
            form.Sensitivity()->setValue(5);
            form.OKButton()->click();
        });
        page->AddSerialMapping_BitBtn->click();
        ASSERT_TRUE(modal.ScriptUsedUp());
    }
    ASSERT_EQ(image->GetCount(), 3);
    const auto first = [image](int i) { return QString::number(image->GetEntry(i)->GetWord(0)); };
    ExpectTheRowsAreTheEntries(*page, 1, first);

    struct TStep
    {
        const char* What;
        int Answer; // to the question, when one is asked
        bool Scaled;
    };
    // The steps run on from one another: on, a refused attempt to switch off, a real one, and on
    // again. The answer is set for each step but is used only where a question appears.
    for (const TStep& step : {TStep{"ticked", mrOk, true}, TStep{"unticked, Cancel", mrCancel, true},
                              TStep{"unticked, OK", mrOk, false}, TStep{"ticked again", mrOk, true}}) {
        SCOPED_TRACE(step.What);
        TestPrompt().Clear();
        TestPrompt().Answer(step.Answer);
        page->EnableScaling_CheckBox->click();
        EXPECT_EQ(image->IsScaled(), step.Scaled);
        EXPECT_EQ(page->EnableScaling_CheckBox->isChecked(), step.Scaled);
        ASSERT_EQ(image->GetCount(), 3);
        ExpectTheRowsAreTheEntries(*page, 1, first);
    }

    // The middle block is chosen so that a wrong neighbour being deleted on either side would
    // show; 10 and 30 must remain.
    ClickRow(page->UserCfg_ListView, 1);
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes);
    page->Delete_SerialMapping_BitBtn->click();
    ASSERT_EQ(image->GetCount(), 2);
    EXPECT_EQ(first(0), QStringLiteral("10"));
    EXPECT_EQ(first(1), QStringLiteral("30"));
    ExpectTheRowsAreTheEntries(*page, 1, first);
    ASSERT_TRUE(Leave(QStringLiteral("Line Master")));
    // The two layouts keep their entry counts in different header words. The image is scaled at
    // this point, so word 0 must be zero and word 2 must hold the two blocks.
    const QList<quint16> stored = StoredHeaderWords(*image, 0, 3);
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[0], 0) << "the count of the sensitivity layout";
    EXPECT_EQ(stored[2], 2) << "the count of the scaled layout";
    // The node is selected again without a search, as the project was not reopened and its nodes
    // are the same.
    ASSERT_TRUE(Window->Tree->SelectNode(node));
    page = qobject_cast<TConfigImagePage*>(Window->Pages->CurrentPage());
    ASSERT_NE(page, nullptr);
    ExpectTheRowsAreTheEntries(*page, 1, first);
}

// Every image's list shows each column its image names, in its order:
// nine of the Modbus master, sixteen of the block mappings.
TEST_F(GatewayCommands, EachImageListShowsItsColumns)
{
    const QStringList fieldbus = {QString(),
                                  QStringLiteral("I/O Reg"),
                                  QStringLiteral("Fieldbus Lcn"),
                                  QStringLiteral("I/O Count"),
                                  QStringLiteral("Cmd Type"),
                                  QStringLiteral("BIT Offset")};
    // The captions of the columns shown, in their order.
    const auto shownColumns = [](TConfigImagePage& page) {
        // Hidden columns are passed over, so the result holds only what the user sees. The
        // captions come from the model in column order.
        QStringList captions;
        QAbstractItemModel* model = page.UserCfg_ListView->model();
        for (int column = 0; column < model->columnCount(); ++column)
            if (!page.UserCfg_ListView->isColumnHidden(column))
                captions.append(model->headerData(column, Qt::Horizontal).toString());
        return captions.join(QStringLiteral(" | ")).toStdString();
    };
    // Both sides are joined into one text, so a failure prints the two complete header rows side
    // by side.
    const auto joined = [](const QStringList& captions) { return captions.join(QStringLiteral(" | ")).toStdString(); };
    struct TCase
    {
        QString Unit;
        QStringList Columns;
    };
    const std::vector<TCase> cases = {
        {QStringLiteral("Line Master"),
         {QString(), QStringLiteral("I/O Reg"), QStringLiteral("Cmd Type"), QStringLiteral("Slave Lcn"),
          QStringLiteral("Slave Addr"), QStringLiteral("I/O Count"), QStringLiteral("Retry Delay"),
          QStringLiteral("Max Retries"), QStringLiteral("CF Lcn")}},
        {QStringLiteral("Profibus Slave"), fieldbus},
        {QStringLiteral("DeviceNet"), fieldbus + QStringList{QStringLiteral("I/O Instance")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Unit.toStdString());
        TConfigImagePage* page = ShowImage(c.Unit);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(shownColumns(*page), joined(c.Columns));
    }
    TTreeNode* blocks = nullptr;
    // The block mappings are recognised by their image type, and by belonging to the maps of "Line
    // Master", since other gateways may have mappings too.
    for (TTreeNode* node : Window->Tree->TreeModel()->AllNodes())
        if (auto* image = dynamic_cast<TBlockMappings*>(node->GetUserConfig());
            image && image->GetMaps() == TMaps240c::Of(Unit(QStringLiteral("Line Master"))))
            blocks = node;
    ASSERT_NE(blocks, nullptr);
    ASSERT_TRUE(Window->Tree->SelectNode(blocks));
    auto* page = qobject_cast<TConfigImagePage*>(Window->Pages->CurrentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(shownColumns(*page),
              joined({QString(), QStringLiteral("Inv"), QStringLiteral("Input"), QStringLiteral("Dest Unit"),
                      QStringLiteral("Output"), QStringLiteral("I/O Count"), QStringLiteral("Cmd Type"),
                      QStringLiteral("Period"), QStringLiteral("Offset"), QStringLiteral("Delay"),
                      QStringLiteral("Status Lcn"), QStringLiteral("Repeater 1"), QStringLiteral("Repeater 2"),
                      QStringLiteral("Repeater 3"), QStringLiteral("Repeater 4"), QStringLiteral("Repeater 5")}));
    // The sensitivity layout and the scaled one.
    ASSERT_TRUE(Window->Tree->SelectNode(SensitivityNode(QStringLiteral("Line Master"))));
    page = qobject_cast<TConfigImagePage*>(Window->Pages->CurrentPage());
    ASSERT_NE(page, nullptr);
    const QStringList sensitivity = {QString(), QStringLiteral("I/O Reg"), QStringLiteral("I/O Count"),
                                     QStringLiteral("Sensitivity")};
    EXPECT_EQ(shownColumns(*page), joined(sensitivity));
    // Ticking the box adds the four scaling columns to the list already shown, behind the three
    // known ones.
    page->EnableScaling_CheckBox->click();
    EXPECT_EQ(shownColumns(*page),
              joined(sensitivity + QStringList{QStringLiteral("Radio Min"), QStringLiteral("Radio Max"),
                                               QStringLiteral("Fieldbus Min"), QStringLiteral("Fieldbus Max")}));
}

// Each image's list with an entry added through its page: every column at
// least as wide as the image names it ("Dest Unit" and "Cmd Type" of the
// block mappings 100 pixels), wider where its caption or a text ("Write
// WORDs") needs more, so that every text shows whole.
TEST_F(GatewayCommands, EachImageListShowsItsTextsWholeAndNeverBelowItsWidths)
{
    // Queues the script that adds one fieldbus mapping. The three fieldbus pages share it, as they
    // use the same dialog fields.
    const auto fieldbusEntry = [](TScriptedModal& modal) {
        modal.Expect<TUserCfgAdd_Form>([](TUserCfgAdd_Form& form) {
            form.ABCommand()->setCurrentIndex(1);
            form.findChild<QLineEdit*>(QStringLiteral("AB_IOReg"))->setText(QStringLiteral("100"));
            form.ABIOCount()->setValue(2);
            form.findChild<QPushButton*>(QStringLiteral("OK_BitBtn"))->click();
        });
    };
    // A case holds functions rather than results: the node is searched and the script queued only
    // when the case runs.
    struct TCase
    {
        QString Name;
        std::function<TTreeNode*()> Node;
        std::function<void(TScriptedModal&)> Add;
    };
    // Returns a function that keeps its own copy of the unit's name, so it can be called after
    // this lambda has ended.
    const auto imageNode = [this](const QString& unit) {
        return [this, unit] { return ImageNode(unit, NodeKinds::ImageMappings); };
    };
    const std::vector<TCase> cases = {
        {QStringLiteral("Modbus master"), imageNode(QStringLiteral("Line Master")),
         [](TScriptedModal& modal) {
             modal.Expect<TUserCfgAdd_Form>([](TUserCfgAdd_Form& form) {
                 form.MMCommand()->setCurrentIndex(1);
                 form.MMDataKind(1)->click();
                 form.MMSlaveLcn()->setValue(12);
                 emit form.MMSlaveLcn()->editingFinished();
                 form.findChild<QPushButton*>(QStringLiteral("OK_BitBtn"))->click();
             });
         }},
        {QStringLiteral("Profibus slave"), imageNode(QStringLiteral("Profibus Slave")), fieldbusEntry},
        {QStringLiteral("DeviceNet"), imageNode(QStringLiteral("DeviceNet")), fieldbusEntry},
        {QStringLiteral("Ethernet"), imageNode(QStringLiteral("Ethernet")), fieldbusEntry},
        {QStringLiteral("Block mappings"),
         [this]() -> TTreeNode* {
             for (TTreeNode* node : Window->Tree->TreeModel()->AllNodes())
                 if (auto* image = dynamic_cast<TBlockMappings*>(node->GetUserConfig());
                     image && image->GetMaps() == TMaps240c::Of(Unit(QStringLiteral("Line Master"))))
                     return node;
             return nullptr;
         },
         [](TScriptedModal& modal) {
             modal.Expect<TUserCfgAdd_Form>([](TUserCfgAdd_Form& form) {
                 // The write-words command is chosen for its long text in the "Cmd Type" column,
                 // and a named destination fills "Dest Unit"; both columns are then measured with
                 // real content.
                 form.BMCommand()->setCurrentIndex(TBlockMapping::WriteWords);
                 QListWidget* destinations = form.Destinations();
                 // The destination is looked up by its text, so its place in the list does not
                 // matter.
                 for (int row = 0; row < destinations->count(); ++row)
                     if (destinations->item(row)->text() == QStringLiteral("Modbus Plus"))
                         destinations->setCurrentRow(row);
                 form.findChild<QPushButton*>(QStringLiteral("OK_BitBtn"))->click();
             });
         }},
        {QStringLiteral("Sensitivity"), [this] { return SensitivityNode(QStringLiteral("Line Master")); },
         [](TScriptedModal& modal) {
             modal.Expect<TTheBlockSensitivity_Form>([](TTheBlockSensitivity_Form& form) {
                 form.IOReg()->setText(QStringLiteral("10"));
                 form.IOCount()->setValue(2);
                 form.Sensitivity()->setValue(5);
                 form.OKButton()->click();
             });
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        TTreeNode* node = c.Node();
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(Window->Tree->SelectNode(node));
        auto* page = qobject_cast<TConfigImagePage*>(Window->Pages->CurrentPage());
        ASSERT_NE(page, nullptr);
        const int before = page->ListModel()->Count();
        {
            TScriptedModal modal;
            // The script goes in before the button is clicked. The block around it ends the
            // scripted part before the list is measured.
            c.Add(modal);
            page->AddSerialMapping_BitBtn->click();
            ASSERT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'\n').toStdString();
        }
        ASSERT_EQ(page->ListModel()->Count(), before + 1);
        TRowListView& list = *page->UserCfg_ListView;
        // The numbers of the visible columns, used both for measuring the texts and for finding
        // the widths given.
        QList<int> shown;
        for (int column = 0; column < list.model()->columnCount(); ++column)
            if (!list.isColumnHidden(column))
                shown << column;
        ExpectColumnTextsWhole(list, shown);
        const QList<TListColumn>& given = page->Controls().Columns;
        // The widths are looked up by column number, so the visible columns and the image's column
        // list must be of the same length before the loop indexes it.
        ASSERT_EQ(shown.size(), given.size());
        // The given width is a lower limit, not an exact one, since a column may grow to fit its
        // texts.
        for (int column : shown)
            EXPECT_GE(list.header()->sectionSize(column), given.at(column).Width)
                << given.at(column).Caption.toStdString();
    }
}

} // namespace
} // namespace tarvix::test
