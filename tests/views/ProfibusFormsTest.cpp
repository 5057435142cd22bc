// The Profibus network editor and its property dialogs, offscreen: what
// the user's clicks and typing do to the master database, and a picture of
// each window under build/screenshots/.
#include "gateways/ProfibusGatewayTestSupport.h"

#include "gateways/profibus/ProfibusEditing.h"
#include "gateways/profibus/ProfibusMasterConfig.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/folder/ProjectObject.h"
#include "views/profibus/ProfibusListWidget.h"
#include "views/profibus/ProfibusMasterPropertiesForm.h"
#include "views/profibus/ProfibusNetworkForm.h"
#include "views/profibus/ProfibusPropertiesForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace tarvix::test;

namespace {

// A DPV1 slave with every alarm kind, the diagnostic alarm required, and
// four alarm count rows.
QByteArray DPV1Text()
{
    return SlaveText("DPV1_Slave=1\nC1_Max_Data_Len=64\nAlarm_Type_Mode_supp=1\nAlarm_Sequence_Mode_Count=8\n"
                     "Diagnostic_Alarm_supp=1\nDiagnostic_Alarm_required=1\nProcess_Alarm_supp=1\n"
                     "Pull_Plug_Alarm_supp=1\nStatus_Alarm_supp=1\nUpdate_Alarm_supp=1\n"
                     "Manufacturer_Specific_Alarm_supp=1\nCheck_Cfg_Mode=1\nFail_Safe=1\nExtra_Alarm_SAP_supp=1\n"
                     "Sync_Mode_supp=1\nFreeze_Mode_supp=1\nModule=\"M\" 0x10\nEndModule\n")
        .replace("Ident_Number=0x1234", "Ident_Number=0x7010");
}

// A file of an unknown family.
QByteArray FamilyFourteenText()
{
    return SlaveText("Slave_Family=14\nModule=\"M\" 0x10\nEndModule\n")
        .replace("Ident_Number=0x1234", "Ident_Number=0x7011")
        .replace("Model_Name", "Model_Name=\"Odd family\"\nX_Name");
}

void SaveScreenshot(QWidget& widget, const QString& name)
{
    const QString folder = (tarvix::test::TestBinDir() + QStringLiteral("/../screenshots"));
    QDir().mkpath(folder);
    widget.show();
    QApplication::processEvents();
    widget.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    widget.hide();
}

// Every text of the list's shown columns, its caption's included, fits its
// column; with `inView` the columns lie whole inside the list's viewport
// too (no column cut, no horizontal scrolling).
void ExpectTextsWhole(const TProfibusListWidget& list, const QString& what, bool inView = true)
{
    SCOPED_TRACE(what.toStdString());
    const QFontMetrics metrics = list.fontMetrics();
    const int viewport = list.viewport()->width();
    if (inView) {
        EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0);
    }
    for (int column = 0; column < list.columnCount(); ++column) {
        if (list.isColumnHidden(column))
            continue;
        const int left = list.header()->sectionViewportPosition(column);
        const int width = list.header()->sectionSize(column);
        if (inView) {
            EXPECT_LE(left + width, viewport + 1) << "column " << column;
        }
        EXPECT_GE(width, list.header()->sectionSizeHint(column)) << "caption " << column;
        for (int row = 0; row < list.topLevelItemCount(); ++row) {
            const QString text = list.topLevelItem(row)->text(column);
            EXPECT_GE(width, metrics.horizontalAdvance(text) + 8) << text.toStdString();
        }
    }
}

class ProfibusForms : public TProfibusGatewayTest
{
protected:
    ProfibusForms()
    {
        GSD.Write(QStringLiteral("dpv1.gsd"), DPV1Text());
        GSD.Write(QStringLiteral("odd.gsd"), FamilyFourteenText());
        GSD.CopyFixture(QStringLiteral("high_reference_numbers.gsd"));
    }
    void SetUp() override
    {
        TProfibusGatewayTest::SetUp();
        Config = MakeMaster();
        ASSERT_NE(Config, nullptr);
    }
    TProfibusDatabase& Database() { return Config->Database(); }
    TProfibusDatabaseEntry& AddSlave(quint16 ident, int address = -1)
    {
        return *Database().GetSlave(Database().AddSlave(address, File(ident)));
    }

    TProfibusMstrConfig* Config = nullptr;
};

// ---- Master properties ----

TEST_F(ProfibusForms, TheBaudRateTakesEffectAtOnceAndCancelTakesAllBack)
{
    TTheProfiMstrProperties_Form form;
    form.Open(*Config);
    EXPECT_EQ(form.BaudRateList()->currentItem()->text(), QStringLiteral("1500 kBit/sec"));
    form.BaudRateList()->setCurrentRow(8);
    emit form.BaudRateList()->itemClicked(form.BaudRateList()->currentItem());
    EXPECT_EQ(Database().GetBaudRate(), 9);
    EXPECT_EQ(Database().GetMasterWord(ProfibusMaster::TId1), 76);
    form.ProfileList()->setCurrentRow(1);
    emit form.ProfileList()->itemClicked(form.ProfileList()->currentItem());
    EXPECT_TRUE(form.BusParameterEdit(QStringLiteral("Tset_Edit"))->isEnabled());
    SaveScreenshot(form, QStringLiteral("profibus_master_properties"));
    // Cancel puts back the whole set the dialog opened with: the baud
    // rate, its bus parameters and the profile.
    form.ApplyCancel();
    EXPECT_EQ(Database().GetBaudRate(), 6);
    EXPECT_EQ(Database().GetMasterWord(ProfibusMaster::TId1), 37);
    EXPECT_EQ(Config->GetBusParameterProfile(), 0);
    EXPECT_EQ(form.ProfileList()->currentItem()->text(), QStringLiteral("Single Master"));
    EXPECT_EQ(form.BaudRateList()->currentItem()->text(), QStringLiteral("1500 kBit/sec"));
}

// The Group Properties page: each heading stands just above its column of
// check boxes, over the middle of them, however tall the dialog is made.
TEST_F(ProfibusForms, TheGroupHeadingsStandOverTheirCheckBoxes)
{
    TTheProfiMstrProperties_Form form;
    form.Open(*Config);
    form.show();
    form.resize(form.width(), form.height() + 300);
    auto* pages = form.findChild<QTabWidget*>();
    ASSERT_NE(pages, nullptr);
    auto* groups = pages->findChild<QWidget*>(QStringLiteral("TabSheet_Groups"));
    ASSERT_NE(groups, nullptr);
    pages->setCurrentWidget(groups);
    QApplication::processEvents();
    SaveScreenshot(form, QStringLiteral("profibus_master_groups"));
    for (const char* column : {"SYNC", "FREEZE"}) {
        SCOPED_TRACE(column);
        const QString name = QString::fromLatin1(column);
        auto* heading = groups->findChild<QLabel*>(name + QStringLiteral("_Label"));
        const QString box = name.left(1) + name.mid(1).toLower() + QStringLiteral("1_CheckBox");
        auto* first = groups->findChild<QCheckBox*>(box);
        ASSERT_TRUE(heading && first) << box.toStdString();
        // The heading's text is drawn in the middle of its label's height.
        const QRect above = heading->geometry();
        const int line = heading->fontMetrics().height();
        const int textBottom = above.center().y() + line / 2;
        const QRect below = first->geometry();
        EXPECT_GE(below.top(), textBottom);
        EXPECT_LE(below.top() - textBottom, line) << "the heading floats above its boxes";
        EXPECT_GE(below.center().x(), above.left());
        EXPECT_LE(below.center().x(), above.right());
        // The heading shows whole.
        EXPECT_LE(heading->fontMetrics().horizontalAdvance(heading->text()), heading->contentsRect().width());
    }
}

// How a user moves a list's current row from `from` to `to`: a click on
// the row, an arrow key, or a press on one row dragged to the other.
enum class TMove
{
    Click,
    Key,
    Drag
};

void MoveRow(QListWidget* list, int from, int to, TMove how)
{
    list->setFocus();
    const auto centre = [list](int row) { return list->visualItemRect(list->item(row)).center(); };
    switch (how) {
    case TMove::Click:
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre(to));
        break;
    case TMove::Key:
        ASSERT_EQ(list->currentRow(), from);
        for (int row = from; row != to; row += to > from ? 1 : -1)
            QTest::keyClick(list, to > from ? Qt::Key_Down : Qt::Key_Up);
        break;
    case TMove::Drag:
        QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre(from));
        QTest::mouseMove(list->viewport(), centre(to));
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre(to));
        break;
    }
    ASSERT_EQ(list->currentRow(), to);
}

const char* MoveName(TMove how)
{
    return how == TMove::Click ? "click" : how == TMove::Key ? "key" : "drag";
}

// The bus parameters the page shows, as the database holds them.
QStringList ShownBusParameters(TTheProfiMstrProperties_Form& form)
{
    QStringList shown;
    for (const char* name : {"TSlot_Edit", "Tsdr_max_Edit", "Tset_Edit", "HSA_Edit", "Delta_Ttr_Edit"})
        shown << form.BusParameterEdit(QString::fromLatin1(name))->text();
    return shown;
}

QStringList StoredBusParameters(const TProfibusDatabase& database)
{
    using namespace ProfibusMaster;
    return {
        QString::number(database.GetMasterWord(Tsl)), QString::number(database.GetMasterWord(MaxTsdr)),
        QString::number(database.GetMasterByte(Tset)), QString::number(database.GetMasterByte(HSA)),
        QString::number((quint32(database.GetMasterWord(DeltaTtrHigh)) << 16) | database.GetMasterWord(DeltaTtrLow))};
}

// From 6000 to 3000 kBit/sec by a click, a key or a drag: the code is stored
// at once and the Bus Parameters page shows the values OK then keeps.
TEST_F(ProfibusForms, TheBaudRateFollowsItsListByClickKeyAndDrag)
{
    for (const TMove how : {TMove::Click, TMove::Key, TMove::Drag}) {
        SCOPED_TRACE(MoveName(how));
        Database().SetBaudRate(8);
        Database().CalcBusParameters();
        const QStringList at6000 = StoredBusParameters(Database());
        TTheProfiMstrProperties_Form form;
        form.Open(*Config);
        form.show();
        ASSERT_EQ(form.BaudRateList()->currentItem()->text(), QStringLiteral("6000 kBit/sec"));
        MoveRow(form.BaudRateList(), 7, 6, how);
        EXPECT_EQ(Database().GetBaudRate(), 7);
        const QStringList shown = ShownBusParameters(form);
        EXPECT_NE(shown, at6000);
        EXPECT_EQ(shown, StoredBusParameters(Database()));
        if (how == TMove::Key) {
            form.Pages()->setCurrentIndex(1);
            SaveScreenshot(form, QStringLiteral("profibus_master_bus_parameters_3000"));
            form.show();
        }
        EXPECT_TRUE(form.ApplyOK());
        EXPECT_EQ(Database().GetBaudRate(), 7);
        EXPECT_EQ(StoredBusParameters(Database()), shown);
        form.hide();
    }
}

// The profile follows its list however it is moved: "User Defined" enables
// the bus parameter edits and "Recalculate", "Single Master" disables them
// and shows the calculated values, and either is the profile the dialog
// opens with next time.
TEST_F(ProfibusForms, TheProfileFollowsItsListByClickKeyAndDrag)
{
    const auto editable = [](TTheProfiMstrProperties_Form& form) {
        const bool edits = form.BusParameterEdit(QStringLiteral("TSlot_Edit"))->isEnabled();
        const auto* recalculate = form.findChild<QPushButton*>();
        EXPECT_NE(recalculate, nullptr);
        EXPECT_EQ(recalculate != nullptr && recalculate->isEnabled(), edits);
        return edits;
    };
    for (const TMove how : {TMove::Click, TMove::Key, TMove::Drag}) {
        SCOPED_TRACE(MoveName(how));
        Config->SetBusParameterProfile(0);
        TTheProfiMstrProperties_Form form;
        form.Open(*Config);
        form.show();
        EXPECT_FALSE(editable(form));
        MoveRow(form.ProfileList(), 0, 1, how);
        EXPECT_EQ(Config->GetBusParameterProfile(), 1);
        EXPECT_TRUE(editable(form));
        // And back to "Single Master" by the same way.
        MoveRow(form.ProfileList(), 1, 0, how);
        EXPECT_EQ(Config->GetBusParameterProfile(), 0);
        EXPECT_FALSE(editable(form));
        form.hide();
    }

    // "User Defined" by a click, then Up to "Single Master": the edits are
    // disabled, so a Tslot_Init typed there goes nowhere, and OK keeps the
    // calculated values with the single master profile.
    Config->SetBusParameterProfile(0);
    Database().CalcBusParameters();
    const QStringList calculated = StoredBusParameters(Database());
    {
        TTheProfiMstrProperties_Form form;
        form.Open(*Config);
        form.show();
        MoveRow(form.ProfileList(), 0, 1, TMove::Click);
        MoveRow(form.ProfileList(), 1, 0, TMove::Key);
        QLineEdit* tslot = form.BusParameterEdit(QStringLiteral("TSlot_Edit"));
        form.Pages()->setCurrentIndex(1);
        QTest::keyClicks(tslot, QStringLiteral("999"));
        EXPECT_EQ(ShownBusParameters(form), calculated);
        EXPECT_TRUE(form.ApplyOK());
        form.hide();
    }
    EXPECT_EQ(Config->GetBusParameterProfile(), 0);
    EXPECT_EQ(StoredBusParameters(Database()), calculated);
    {
        TTheProfiMstrProperties_Form form;
        form.Open(*Config);
        EXPECT_EQ(form.ProfileList()->currentItem()->text(), QStringLiteral("Single Master"));
    }

    // Typed under "User Defined" (reached by a key), the value is kept by OK
    // and shown again with that profile.
    {
        TTheProfiMstrProperties_Form form;
        form.Open(*Config);
        form.show();
        MoveRow(form.ProfileList(), 0, 1, TMove::Key);
        form.Pages()->setCurrentIndex(1);
        QLineEdit* tslot = form.BusParameterEdit(QStringLiteral("TSlot_Edit"));
        tslot->setFocus();
        tslot->selectAll();
        QTest::keyClicks(tslot, QStringLiteral("999"));
        SaveScreenshot(form, QStringLiteral("profibus_master_user_defined"));
        form.show();
        EXPECT_TRUE(form.ApplyOK());
        form.hide();
    }
    EXPECT_EQ(Config->GetBusParameterProfile(), 1);
    EXPECT_EQ(Database().GetMasterWord(ProfibusMaster::Tsl), 999);
    TTheProfiMstrProperties_Form form;
    form.Open(*Config);
    EXPECT_EQ(form.ProfileList()->currentItem()->text(), QStringLiteral("User Defined"));
    EXPECT_EQ(form.BusParameterEdit(QStringLiteral("TSlot_Edit"))->text(), QStringLiteral("999"));
}

TEST_F(ProfibusForms, UserDefinedBusParametersMustFitTheirFields)
{
    Config->SetBusParameterProfile(1);
    TTheProfiMstrProperties_Form form;
    form.Open(*Config);
    const quint8 tset = Database().GetMasterByte(ProfibusMaster::Tset);
    form.BusParameterEdit(QStringLiteral("Tset_Edit"))->setText(QStringLiteral("300"));
    form.BusParameterEdit(QStringLiteral("TSlot_Edit"))->setText(QStringLiteral("1000"));
    TestPrompt().Clear();
    EXPECT_FALSE(form.ApplyOK());
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1);
    EXPECT_EQ(Database().GetMasterByte(ProfibusMaster::Tset), tset);
    EXPECT_NE(Database().GetMasterWord(ProfibusMaster::Tsl), 1000);

    form.BusParameterEdit(QStringLiteral("Tset_Edit"))->setText(QStringLiteral("20"));
    form.SyncBox(2)->setChecked(true);
    form.NodeAddressList()->setCurrentRow(3);
    EXPECT_TRUE(form.ApplyOK());
    EXPECT_EQ(Database().GetMasterByte(ProfibusMaster::Tset), 20);
    EXPECT_EQ(Database().GetMasterWord(ProfibusMaster::Tsl), 1000);
    EXPECT_EQ(Database().GetMasterByte(ProfibusMaster::SyncGroups), 0x04);
    EXPECT_EQ(Database().GetMasterByte(ProfibusMaster::FDLAdd), 3);
}

TEST_F(ProfibusForms, TheMastersAddressListLeavesOutTheSlaves)
{
    AddSlave(CompactIdent, 1);
    AddSlave(CompactIdent, 3);
    TTheProfiMstrProperties_Form form;
    form.Open(*Config);
    EXPECT_EQ(form.NodeAddressList()->count(), 124);
    EXPECT_TRUE(form.NodeAddressList()->findItems(QStringLiteral("3"), Qt::MatchExactly).isEmpty());
    EXPECT_EQ(form.NodeAddressList()->currentItem()->text(), QStringLiteral("0"));
}

// ---- Slave properties ----

TEST_F(ProfibusForms, AlarmsOfADPV1Slave)
{
    TProfibusDatabaseEntry& slave = AddSlave(0x7010);
    TTheProfiModuleProperties_Form form;
    form.OpenSlave(slave);
    EXPECT_TRUE(form.Pages()->isTabVisible(form.Pages()->indexOf(form.Pages()->widget(1))));
    EXPECT_EQ(form.AlarmCountList()->count(), 4);
    EXPECT_EQ(form.AlarmCountList()->itemText(0), QStringLiteral("1 Alarm of each type"));
    EXPECT_EQ(form.AlarmCountList()->itemText(3), QStringLiteral("8 Alarms in total"));
    QCheckBox* required = form.AlarmBox(TTheProfiModuleProperties_Form::Diagnostic);
    EXPECT_EQ(required->checkState(), Qt::PartiallyChecked);
    required->click();
    EXPECT_EQ(required->checkState(), Qt::PartiallyChecked);
    form.DPV1Box()->setChecked(true);
    form.AlarmBox(TTheProfiModuleProperties_Form::Process)->setChecked(true);
    form.AlarmCountList()->setCurrentIndex(2);
    form.Pages()->setCurrentIndex(1);
    SaveScreenshot(form, QStringLiteral("profibus_slave_properties"));
    form.ApplyOK();
    EXPECT_EQ(slave.GetUserPrmByte(0) & 0xC4, 0xC0); // DPV1 on, Fail_Safe, no 1 ms base
    EXPECT_EQ(slave.GetUserPrmByte(1) & 0x60, 0x60); // the required diagnostic alarm and the process alarm
    EXPECT_EQ(slave.GetUserPrmByte(2) & 0x07, 2);
    EXPECT_EQ(slave.GetRecordByte(ProfibusSlave::AlarmMode), slave.GetUserPrmByte(2));
}

TEST_F(ProfibusForms, AHexadecimalParameterByteAbove0xFFIsRefused)
{
    TProfibusDatabaseEntry& slave = AddSlave(TestModularIdent);
    TTheProfiModuleProperties_Form form;
    form.OpenSlave(slave);
    form.Pages()->setCurrentIndex(2);
    form.show();
    const quint8 before = slave.GetUserPrmByte(1);
    TestPrompt().Clear();
    form.EditHexByte(0, 1);
    ASSERT_TRUE(form.HexEditor()->isVisible());
    form.HexEditor()->setText(QStringLiteral("100"));
    form.EndHexByteEdit();
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1);
    EXPECT_EQ(slave.GetUserPrmByte(1), before);
    form.EditHexByte(0, 1);
    form.HexEditor()->setText(QStringLiteral("7f"));
    form.EndHexByteEdit();
    EXPECT_EQ(slave.GetUserPrmByte(1), 0x7F);
    EXPECT_EQ(form.HexList()->topLevelItem(0)->text(2), QStringLiteral("7F"));
    SaveScreenshot(form, QStringLiteral("profibus_parameters"));
}

// A parameter byte is stored as it is typed: Cancel, Escape and the close
// box put it back, and the dialog opened again shows it as it was.
TEST_F(ProfibusForms, AParameterByteTypedIsPutBackWithoutOK)
{
    TProfibusDatabaseEntry& slave = AddSlave(TestModularIdent);
    const quint8 before = slave.GetUserPrmByte(1);
    ASSERT_NE(before, 0x7F);
    Database().SetModified(false);
    for (const char* closing : {"Cancel", "Escape", "close box"}) {
        SCOPED_TRACE(closing);
        TTheProfiModuleProperties_Form form;
        form.OpenSlave(slave);
        form.Pages()->setCurrentIndex(2);
        form.show();
        const QString shown = form.HexList()->topLevelItem(0)->text(2);
        form.EditHexByte(0, 1);
        form.HexEditor()->setText(QStringLiteral("7f"));
        form.EndHexByteEdit();
        ASSERT_EQ(slave.GetUserPrmByte(1), 0x7F);
        if (QByteArray(closing) == "Cancel")
            QTest::mouseClick(form.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        else if (QByteArray(closing) == "Escape")
            QTest::keyClick(&form, Qt::Key_Escape);
        else
            form.close();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(slave.GetUserPrmByte(1), before);
        EXPECT_FALSE(Database().IsModified());
        form.OpenSlave(slave);
        EXPECT_EQ(form.HexList()->topLevelItem(0)->text(2), shown);
    }
}

TEST_F(ProfibusForms, GroupThreeIsBitTwo)
{
    TProfibusDatabaseEntry& slave = AddSlave(CompactIdent);
    TTheProfiGroups_Form form;
    form.Open(slave);
    form.GroupBox(2)->setChecked(true);
    SaveScreenshot(form, QStringLiteral("profibus_group_assignment"));
    form.ApplyOK();
    EXPECT_EQ(slave.GetRecordByte(ProfibusSlave::GroupIdent), 0x04);
    EXPECT_TRUE(Database().IsModified());
}

// ---- Module properties ----

TEST_F(ProfibusForms, AUniversalModuleTakesItsLayoutAndManufacturerBytes)
{
    TProfibusDatabaseEntry& slave = AddSlave(TestModularIdent);
    // Another module takes input byte 12.
    slave.Slots().AddModule(TestModule(QStringLiteral("In4"))); // inputs 0..3
    TModule& other = slave.Slots().Slot(0);
    ASSERT_TRUE(other.SetInputAddress(12, true));
    auto universal = TGSDModule::CreateUniversal(File(TestModularIdent).get());
    slave.Slots().AddModule(*universal);
    TModule& module = slave.Slots().Slot(1);
    ASSERT_NE(module.UniversalIdentifier(), nullptr);

    TTheProfiModuleProperties_Form form;
    form.OpenModule(module);
    form.show();
    form.IOTypeList()->setCurrentIndex(1); // Input
    EXPECT_TRUE(form.InputGroup()->isVisible());
    EXPECT_FALSE(form.OutputGroup()->isVisible());
    form.InputUnitList()->setCurrentIndex(1);
    form.InputLengthEdit()->setValue(3);
    // 3 words from 10 reach byte 12: the user is asked, and OK takes the
    // next free range.
    TestPrompt().Clear();
    TestPrompt().Answer(mrOk);
    form.InputStartEdit()->setText(QStringLiteral("10"));
    form.InputFieldsChanged();
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtConfirmation), 1);
    EXPECT_EQ(form.InputStartEdit()->text(), QStringLiteral("16"));
    EXPECT_EQ(form.InputEndEdit()->text(), QStringLiteral("21"));
    form.ManufacturerDataEdit()->setText(QStringLiteral("1A,2,3F4"));
    form.ManufacturerDataLeft();
    EXPECT_EQ(form.ManufacturerDataEdit()->text(), QStringLiteral("1A, 02, 3F, 04, "));
    SaveScreenshot(form, QStringLiteral("profibus_module_properties"));
    form.ApplyOK();
    EXPECT_EQ(module.InputLength(), 6);
    EXPECT_EQ(module.InputAddress(), 16);
    EXPECT_EQ(module.Identifier().ManufacturerBytes(), QByteArray::fromHex("1A023F04"));
}

TEST_F(ProfibusForms, ANonNumericStartIsRefusedWithItsWarning)
{
    TProfibusDatabaseEntry& slave = AddSlave(TestModularIdent);
    slave.Slots().AddModule(TestModule(QStringLiteral("In4")));
    TModule& module = slave.Slots().Slot(0);
    TTheProfiModuleProperties_Form form;
    form.OpenModule(module);
    TestPrompt().Clear();
    form.InputStartEdit()->setText(QStringLiteral("x"));
    form.InputFieldsChanged();
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Invalid Input Address. Unable to save.")});
    EXPECT_EQ(form.InputStartEdit()->text(), QStringLiteral("0"));
}

// ---- The network editor ----

TEST_F(ProfibusForms, TheEditorShowsTheNetworkAndItsCatalogue)
{
    AddSlave(CompactIdent, 5);
    AddSlave(0x7010, 6);
    AddSlave(TestModularIdent, 9);
    AddSlave(0x0536, 10);
    TTheProfiMstr_Form form;
    form.Open(*Config);
    ASSERT_EQ(form.PanelCount(), 5);
    EXPECT_EQ(form.SelectedPanel(), 0);
    EXPECT_EQ(form.DescriptionLabel()->text(), QStringLiteral("Master (0) ") + Config->GetUnit()->GetTypeSection());
    // Every panel is as wide as the widest caption needs, and they sit that
    // much further apart; every caption shows whole.
    const int width = form.Panel(0)->width();
    for (int slave = 0; slave < 4; ++slave) {
        EXPECT_EQ(form.Panel(slave + 1)->pos(), SlavePanelPosition(slave, 0, width)) << slave;
        EXPECT_EQ(form.Panel(slave + 1)->width(), width);
    }
    for (int index = 0; index < form.PanelCount(); ++index) {
        const QLabel* caption = form.Panel(index)->findChild<QLabel*>();
        ASSERT_NE(caption, nullptr);
        EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->contentsRect().width())
            << caption->text().toStdString();
    }
    EXPECT_EQ(form.Panel(2)->y() - form.Panel(1)->y(), 65);
    EXPECT_EQ(form.StationList()->RowCount(), 126);
    form.show();
    QApplication::processEvents();
    // The editor takes the main window's size: its list may scroll sideways.
    ExpectTextsWhole(*form.StationList(), QStringLiteral("stations"), false);
    form.SelectPanel(3);
    ExpectTextsWhole(*form.StationList(), QStringLiteral("modules"), false);
    form.SelectPanel(0);
    form.hide();

    QTreeWidgetItem* root = form.Catalogue()->topLevelItem(0);
    QStringList families;
    for (int i = 0; i < root->childCount(); ++i)
        families << root->child(i)->text(0);
    EXPECT_EQ(families.last(), QStringLiteral("Unknown"));
    QTreeWidgetItem* unknown = root->child(root->childCount() - 1);
    ASSERT_EQ(unknown->childCount(), 1);
    EXPECT_EQ(TTheProfiMstr_Form::NodeFile(unknown->child(0))->IdentNumber, 0x7011);
    SaveScreenshot(form, QStringLiteral("profibus_network_editor"));
    form.Finish();
}

// The panels shown selected, by index.
QList<int> ShownSelected(const TTheProfiMstr_Form& form)
{
    QList<int> shown;
    for (int index = 0; index < form.PanelCount(); ++index)
        if (form.Panel(index)->IsShownSelected())
            shown << index;
    return shown;
}

// With the master's station list shown, the station of the current row
// alone is shown selected, whether the row was clicked, reached by a key
// or pressed to start a drag; an empty row shows none. The list stays the
// master's until a panel is clicked.
TEST_F(ProfibusForms, TheCurrentStationRowsPanelAloneIsShownSelected)
{
    AddSlave(CompactIdent, 5);
    AddSlave(TestModularIdent, 6);
    AddSlave(CompactIdent, 9);
    TTheProfiMstr_Form form;
    form.Open(*Config);
    form.show();
    TProfibusListWidget* list = form.StationList();
    const auto centre = [list](int row) { return list->visualItemRect(list->topLevelItem(row)).center(); };
    const auto rowAt = [&](int row) {
        list->scrollToItem(list->topLevelItem(row));
        return centre(row);
    };
    EXPECT_EQ(ShownSelected(form), QList<int>{0});

    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rowAt(5));
    EXPECT_EQ(ShownSelected(form), QList<int>{1});
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->CurrentRow(), 6);
    EXPECT_EQ(ShownSelected(form), QList<int>{2});
    SaveScreenshot(form, QStringLiteral("profibus_network_station_row"));
    form.show();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_TRUE(ShownSelected(form).isEmpty());
    // A press on a row, as a drag of it starts.
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, rowAt(9));
    EXPECT_EQ(ShownSelected(form), QList<int>{3});
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre(9));
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(ShownSelected(form), QList<int>{0});
    EXPECT_EQ(form.SelectedPanel(), 0);
    EXPECT_EQ(list->RowCount(), 126);
    // A panel shown selected and then not reads as one never selected.
    const QColor unselected = form.Panel(1)->palette().color(QPalette::Inactive, QPalette::WindowText);
    for (int index = 1; index < form.PanelCount(); ++index)
        EXPECT_EQ(form.Panel(index)->findChild<QLabel*>()->palette().color(QPalette::WindowText), unselected) << index;

    // A panel clicked after a row: that panel alone, with its module list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rowAt(6));
    QTest::mouseClick(form.Panel(1), Qt::LeftButton);
    EXPECT_EQ(ShownSelected(form), QList<int>{1});
    EXPECT_EQ(form.SelectedPanel(), 1);
    form.hide();
    form.Finish();
}

// A device dragged from the catalogue enters the network area at an edge,
// away from the bus: it is taken in there, refused at each place off the
// bus, and dropped on the bus it becomes a slave at the lowest free address,
// selected. The events take the road Qt gives a drag: moves and the drop
// reach only the widget that took the drag in.
TEST_F(ProfibusForms, ADeviceDroppedOnTheBusIsAddedAtTheLowestFreeAddress)
{
    AddSlave(CompactIdent, 1);
    AddSlave(CompactIdent, 3);
    TTheProfiMstr_Form form;
    form.Open(*Config);
    form.show();
    QApplication::processEvents();
    const auto source = TTheProfiMstr_Form::OnDragSource;
    TTheProfiMstr_Form::OnDragSource = [&form](const QDropEvent&) { return form.Catalogue(); };
    QWidget* area = form.NetworkArea();
    const QRect master = form.Panel(0)->geometry();
    const QPoint edge(0, master.bottom() + 20);
    const QPoint offBus(master.right() + 30, master.center().y() + 20);
    const QPoint onBus(master.right() + 30, master.center().y() + 1);
    ASSERT_TRUE(form.IsOnBus(onBus));
    ASSERT_FALSE(form.IsOnBus(offBus));
    QMimeData data;
    const auto dragged = [&](const QList<QPoint>& path) {
        QDragEnterEvent enter(edge, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &enter);
        const bool entered = enter.isAccepted();
        bool moved = false;
        for (const QPoint& at : path) {
            QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(area, &move);
            moved = move.isAccepted();
        }
        QDropEvent drop(path.last(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &drop);
        return std::tuple{entered, moved, drop.isAccepted()};
    };
    // The program shows the editor inside the command that stores its work:
    // each drag runs in one here.
    const auto drag = [&](const QList<QPoint>& path) {
        std::tuple<bool, bool, bool> answered;
        RunProjectChange(Project.get(), [&] {
            answered = dragged(path);
            return true;
        });
        return answered;
    };
    // A module node is no device for the bus.
    form.Catalogue()->setCurrentItem(form.FindFileNode(File(TestModularIdent).get())->child(0));
    EXPECT_EQ(drag({onBus}), std::tuple(false, false, false));
    form.Catalogue()->setCurrentItem(form.FindFileNode(File(TestModularIdent).get()));
    EXPECT_EQ(drag({offBus}), std::tuple(true, false, false));
    EXPECT_EQ(Database().SlaveCount(), 2);
    EXPECT_EQ(drag({offBus, onBus}), std::tuple(true, true, true));
    TTheProfiMstr_Form::OnDragSource = source;
    ASSERT_EQ(Database().SlaveCount(), 3);
    TProfibusDatabaseEntry* added = Database().GetSlave(2);
    EXPECT_EQ(added->NodeAddress(), 2);
    EXPECT_EQ(added->GetGSDFile(), File(TestModularIdent));
    ASSERT_EQ(form.PanelCount(), 4);
    EXPECT_EQ(form.SelectedPanel(), 3);
    EXPECT_EQ(ShownSelected(form), QList<int>{3});
    EXPECT_TRUE(form.Panel(3)->Caption().startsWith(QStringLiteral("(2) ")));
    SaveScreenshot(form, QStringLiteral("profibus_network_editor_dropped"));
    form.Finish();
}

TEST_F(ProfibusForms, DropsOntoTheStationList)
{
    AddSlave(CompactIdent, 5);
    TTheProfiMstr_Form form;
    form.Open(*Config);
    form.DropFileOnRow(File(TestModularIdent), 5); // occupied: nothing
    EXPECT_EQ(Database().SlaveCount(), 1);
    form.DropFileOnRow(File(TestModularIdent), 7);
    ASSERT_EQ(Database().SlaveCount(), 2);
    EXPECT_EQ(Database().GetSlave(1)->NodeAddress(), 7);
    EXPECT_EQ(form.PanelCount(), 3);
    // A station row onto an occupied row does nothing; onto an empty one it
    // moves the slave.
    form.DropRowOnRow(7, 5);
    EXPECT_EQ(Database().GetSlave(1)->NodeAddress(), 7);
    form.DropRowOnRow(7, 20);
    EXPECT_EQ(Database().GetSlave(1)->NodeAddress(), 20);
    // A module of the slave's own file onto its slot list.
    form.SelectPanel(2);
    form.DropModuleOnRow(TestModule(QStringLiteral("Out4")), 0);
    EXPECT_EQ(Database().GetSlave(1)->Slots().Count(), 1);
    form.DropModuleOnRow(*File(CompactIdent)->Modules.front(), 0); // another file's module
    EXPECT_EQ(Database().GetSlave(1)->Slots().Count(), 1);
    form.Finish();
}

TEST_F(ProfibusForms, DeletingASlaveAsks)
{
    AddSlave(CompactIdent, 5);
    TTheProfiMstr_Form form;
    form.Open(*Config);
    form.SelectPanel(1);
    TestPrompt().Clear();
    TestPrompt().Answer(mrNo);
    form.DeleteSelectedSlave();
    EXPECT_EQ(Database().SlaveCount(), 1);
    EXPECT_EQ(form.SelectedPanel(), 0);
    form.SelectPanel(1);
    TestPrompt().Answer(mrYes);
    form.DeleteSelectedSlave();
    EXPECT_EQ(Database().SlaveCount(), 0);
    EXPECT_EQ(form.PanelCount(), 1);
    EXPECT_EQ(TestPrompt().Texts().first(), QStringLiteral("Delete the selected Profibus Slave?"));
    form.Finish();
}

TEST_F(ProfibusForms, InstallingAFileOfAnExistingNameFails)
{
    TTheProfiMstr_Form form;
    form.Open(*Config);
    const int files = GSD.Library().Count();
    QTemporaryDir elsewhere;
    const QString copy = elsewhere.filePath(QStringLiteral("compact.gsd"));
    WriteFileBytes(copy, CompactText().replace("0x7004", "0x7020"));
    TestPrompt().Clear();
    EXPECT_FALSE(form.InstallGSDFile(copy));
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList{QStringLiteral("Unable to copy file - a file with the same name may already exist.")});
    EXPECT_EQ(GSD.Library().Count(), files);

    const QString fresh = elsewhere.filePath(QStringLiteral("fresh.gsd"));
    WriteFileBytes(fresh, CompactText().replace("0x7004", "0x7020"));
    EXPECT_TRUE(form.InstallGSDFile(fresh));
    EXPECT_EQ(GSD.Library().Count(), files + 1);
    EXPECT_TRUE(QFileInfo::exists(GSD.Path(QStringLiteral("fresh.gsd"))));
    EXPECT_NE(form.FindFileNode(GSD.Library().FindByIdent(0x7020).get()), nullptr);
    form.Finish();
}

// The database is stored as it stands before the file goes: the slave of
// the file stays with the target rotation time, Data_Control_Time and
// watchdog factors it counts in, and the editor does not store it again.
TEST_F(ProfibusForms, UninstallingSavesTheDatabaseAsItStandsOnce)
{
    TProfibusDatabaseEntry& slave = AddSlave(CompactIdent, 5);
    const quint32 ttr = Database().GetTtr();
    ASSERT_TRUE(Database().IsModified());

    TTheProfiMstr_Form form;
    form.Open(*Config);
    int reloads = 0;
    TProjectHost host;
    host.ReloadMappings = [&] { ++reloads; };
    {
        TScopedInstall<TProjectHost> installed(ProjectHostSeam(), host);
        TestPrompt().Clear();
        TestPrompt().Answer(mrYes);
        EXPECT_TRUE(form.UninstallGSDFile(File(CompactIdent)));
    }
    EXPECT_FALSE(form.SaveOnClose());
    EXPECT_FALSE(Database().IsModified());
    EXPECT_EQ(Database().GetTtr(), ttr);
    EXPECT_EQ(slave.GetGSDFile() != nullptr, true);
    // Not while the editor still uses the master: the page that opened it
    // loads the mappings again once it has closed.
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(File(CompactIdent), nullptr);
    EXPECT_FALSE(QFileInfo::exists(GSD.Path(QStringLiteral("compact.gsd"))));
    EXPECT_EQ(slave.IdentNumber(), CompactIdent);
    form.Finish();
}

TEST_F(ProfibusForms, ViewingAFileOpensItWithTheDesktopsViewer)
{
    TTheProfiMstr_Form form;
    QStringList opened;
    const auto view = TTheProfiMstr_Form::OnViewFile;
    TTheProfiMstr_Form::OnViewFile = [&](const QString& path) {
        opened << path;
        return true;
    };
    form.ViewGSDFile(*File(CompactIdent));
    TTheProfiMstr_Form::OnViewFile = view;
    EXPECT_EQ(opened, QStringList{GSD.Path(QStringLiteral("compact.gsd"))});
}

TEST_F(ProfibusForms, AMissingGSDFileIsShownAndWarnedAbout)
{
    TProfibusDatabaseEntry& slave = AddSlave(CompactIdent, 5);
    slave.SetRecordWord(ProfibusSlave::IdentNumber, 0x7FFF);
    Database().SaveToFile();
    const QString id = Config->GetMaps()->GetUnit().GetUnitID();
    Reopen();
    TestPrompt().Clear();
    Config = MasterOf(ByID(id));
    ASSERT_NE(Config, nullptr);
    TTheProfiMstr_Form form;
    form.Open(*Config);
    ASSERT_EQ(form.PanelCount(), 2);
    EXPECT_EQ(form.Panel(1)->Caption(), QStringLiteral("(5) GSD Error!"));
    form.SelectPanel(1);
    EXPECT_EQ(form.Panel(1)->Caption(), QStringLiteral("(5) GSD File NOT Found!"));
    EXPECT_EQ(form.StationList()->RowCount(), 0);
    TestPrompt().Clear();
    form.OpenPanel(1);
    ASSERT_EQ(TestPrompt().Texts().size(), 1);
    EXPECT_TRUE(TestPrompt().Texts().first().contains(QStringLiteral("The unknown GSD Ident Number is 0x7FFF.")));
    form.Finish();
}

// A slave waiting for its GSD file shows it as soon as the file is
// installed in the open editor: its panel, its station row, its slots.
TEST_F(ProfibusForms, InstallingAMissingGSDFileShowsItsSlaveAtOnce)
{
    TProfibusDatabaseEntry& stored = AddSlave(CompactIdent, 5);
    stored.SetRecordWord(ProfibusSlave::IdentNumber, 0x7FFF);
    Database().SaveToFile();
    const QString id = Config->GetMaps()->GetUnit().GetUnitID();
    Reopen();
    Config = MasterOf(ByID(id));
    ASSERT_NE(Config, nullptr);
    TTheProfiMstr_Form form;
    form.Open(*Config);
    TProfibusDatabaseEntry* slave = Database().GetSlave(0);
    ASSERT_NE(slave, nullptr);
    ASSERT_GT(slave->Slots().Count(), 0);
    for (int n = 0; n < slave->Slots().Count(); ++n)
        EXPECT_EQ(slave->Slots().Slot(n).GetName(), TGSDModule::UniversalName);
    QTreeWidgetItem* row = form.StationList()->topLevelItem(5);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(3), QStringLiteral("Error : GSD File not found"));

    QTemporaryDir elsewhere;
    const QString path = elsewhere.filePath(QStringLiteral("found.gsd"));
    WriteFileBytes(
        path,
        CompactText().replace("0x7004", "0x7FFF").replace("Model_Name=\"Test Slave\"", "Model_Name=\"Found Slave\""));
    TestPrompt().Clear();
    ASSERT_TRUE(form.InstallGSDFile(path));
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    ASSERT_NE(slave->GetGSDFile(), nullptr);
    EXPECT_EQ(form.SelectedPanel(), 0);
    EXPECT_EQ(form.Panel(1)->Caption(), QStringLiteral("(5) Found Slave"));
    row = form.StationList()->topLevelItem(5);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(3), QStringLiteral("Found Slave"));
    // The stored bytes are the file's module now, not universal ones: the
    // slots the slave gets when loaded with the file.
    const auto slotNames = [](const TProfibusDatabaseEntry& entry) {
        QStringList names;
        for (int n = 0; n < entry.Slots().Count(); ++n)
            names.append(entry.Slots().Slot(n).GetName());
        return names;
    };
    const QStringList installed = slotNames(*slave);
    ASSERT_FALSE(installed.isEmpty());
    EXPECT_EQ(installed.first(), QStringLiteral("Fixed"));
    form.SelectPanel(1);
    EXPECT_EQ(form.Panel(1)->Caption(), QStringLiteral("(5) Found Slave"));
    EXPECT_GT(form.StationList()->RowCount(), 0);
    form.Finish();
    Reopen();
    Config = MasterOf(ByID(id));
    ASSERT_NE(Config, nullptr);
    ASSERT_NE(Database().GetSlave(0), nullptr);
    EXPECT_EQ(slotNames(*Database().GetSlave(0)), installed);
}

} // namespace

namespace {

TEST_F(ProfibusForms, AParameterOfATextTableIsChosenInPlace)
{
    TProfibusDatabaseEntry& slave = AddSlave(TestModularIdent);
    TTheProfiModuleProperties_Form form;
    form.OpenSlave(slave);
    form.Pages()->setCurrentIndex(2);
    form.show();
    ASSERT_EQ(form.ParameterList()->RowCount(), 4);
    EXPECT_EQ(form.ParameterList()->topLevelItem(3)->text(1), QStringLiteral("Mode"));
    form.EditParameterValue(3);
    ASSERT_TRUE(form.ValueEditor()->isVisible());
    EXPECT_EQ(form.ValueEditor()->count(), 3);
    EXPECT_EQ(form.ValueEditor()->currentText(), QStringLiteral("on"));
    form.ValueEditor()->setCurrentIndex(2);
    form.EndParameterValueEdit();
    EXPECT_EQ(slave.GetUserPrmByte(7), 2);
    EXPECT_EQ(form.ParameterList()->topLevelItem(3)->text(2), QStringLiteral("auto"));
    EXPECT_FALSE(form.ValueEditor()->isVisible());
    form.hide();
}

} // namespace

namespace {

TEST_F(ProfibusForms, AddToNetworkAndGotoGSD)
{
    TTheProfiMstr_Form form;
    form.Open(*Config);
    form.AddToNetwork(File(0x80a7));
    ASSERT_EQ(Database().SlaveCount(), 1);
    EXPECT_EQ(form.PanelCount(), 2);
    EXPECT_EQ(form.SelectedPanel(), 0); // the new panel is not selected
    const TProfibusRowData row = form.StationList()->RowData(1);
    ASSERT_TRUE(std::holds_alternative<TProfibusDatabaseEntry*>(row));
    form.StationList()->SetCurrentRow(1);
    form.GotoGSD();
    EXPECT_EQ(TTheProfiMstr_Form::NodeFile(form.Catalogue()->currentItem()), File(0x80a7).get());
    form.Finish();
}

} // namespace

namespace {

// The parameter row of that name in the dialog's parameter list.
int ParameterRow(TTheProfiModuleProperties_Form& form, const QString& name)
{
    for (int row = 0; row < form.ParameterList()->RowCount(); ++row)
        if (form.ParameterList()->topLevelItem(row)->text(1) == name)
            return row;
    return -1;
}

// A press on the parameter's value cell, as the user opens its editor.
void PressValue(TTheProfiModuleProperties_Form& form, const QString& name)
{
    TProfibusListWidget* list = form.ParameterList();
    const int row = ParameterRow(form, name);
    ASSERT_GE(row, 0) << name.toStdString();
    const QRect cell = list->visualRect(list->model()->index(row, 2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    ASSERT_TRUE(form.ValueEditor()->isVisible()) << name.toStdString();
}

// A number typed over the value of a plain parameter, then Tab.
void TypeValue(TTheProfiModuleProperties_Form& form, const QString& name, const QString& value)
{
    PressValue(form, name);
    QComboBox* box = form.ValueEditor();
    ASSERT_TRUE(box->isEditable());
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), value);
    QTest::keyClick(box->lineEdit(), Qt::Key_Tab);
}

// "Parameter 1" is a plain number, "Parameter 129" a list of values: a
// number typed after the list was used is applied on Tab like the first,
// shown in its row and its hex byte, and kept by OK.
TEST_F(ProfibusForms, ANumberTypedAfterAValueListEditIsAppliedOnTab)
{
    const auto file = GSD.File(QStringLiteral("high_reference_numbers.gsd"));
    ASSERT_NE(file, nullptr);
    TProfibusDatabaseEntry& slave = *Database().GetSlave(Database().AddSlave(2, file));
    slave.Slots().AddModule(Module(*file, QStringLiteral("Parameters")));
    TModule& module = slave.Slots().Slot(0);
    TTheProfiModuleProperties_Form form;
    form.OpenModule(module);
    form.show();
    form.Pages()->setCurrentWidget(form.ParameterList()->parentWidget());
    QApplication::processEvents();
    const auto valueText = [&form](const QString& name) {
        return form.ParameterList()->topLevelItem(ParameterRow(form, name))->text(2);
    };
    const QString one = QStringLiteral("Parameter 1");
    const QString list = QStringLiteral("Parameter 129");

    TypeValue(form, one, QStringLiteral("100"));
    EXPECT_FALSE(form.ValueEditor()->isVisible());
    EXPECT_EQ(valueText(one), QStringLiteral("100"));
    EXPECT_EQ(form.HexList()->topLevelItem(0)->text(4), QStringLiteral("64"));

    PressValue(form, list);
    EXPECT_FALSE(form.ValueEditor()->isEditable());
    EXPECT_EQ(form.ValueEditor()->currentText(), QStringLiteral("On (129)"));
    QTest::keyClick(form.ValueEditor(), Qt::Key_Up);
    EXPECT_FALSE(form.ValueEditor()->isVisible());
    EXPECT_EQ(valueText(list), QStringLiteral("Off (129)"));

    for (const QString& typed : {QStringLiteral("50"), QStringLiteral("7")}) {
        TypeValue(form, one, typed);
        EXPECT_FALSE(form.ValueEditor()->isVisible()) << typed.toStdString();
        EXPECT_EQ(valueText(one), typed);
        EXPECT_EQ(form.HexList()->topLevelItem(0)->text(4),
                  QStringLiteral("%1").arg(typed.toInt(), 2, 16, QLatin1Char('0')).toUpper());
    }
    SaveScreenshot(form, QStringLiteral("profibus_module_parameters"));
    form.ApplyOK();
    EXPECT_EQ(module.GetPrmByte(3), 7);
    EXPECT_EQ(module.GetPrmByte(2) & 0x01, 0);
}

} // namespace

namespace {

// One dialog for the program's run, as after a restart: opened first for a
// module, then for slaves, then for the module again, each list shows every
// text whole when the dialog is shown, and again once a value edited in
// place filled the lists anew.
TEST_F(ProfibusForms, TheModuleDialogShowsItsListsWholeWhenShownAndRefilled)
{
    const auto file = GSD.File(QStringLiteral("high_reference_numbers.gsd"));
    ASSERT_NE(file, nullptr);
    TProfibusDatabaseEntry& high = *Database().GetSlave(Database().AddSlave(2, file));
    high.Slots().AddModule(Module(*file, QStringLiteral("Parameters")));
    TProfibusDatabaseEntry& station = AddSlave(0x80A7, 3);
    TProfibusDatabaseEntry& modular = AddSlave(TestModularIdent, 4);
    TTheProfiModuleProperties_Form form;
    const std::vector<std::pair<QString, std::function<void()>>> openings = {
        {QStringLiteral("module Parameters"), [&] { form.OpenModule(high.Slots().Slot(0)); }},
        {QStringLiteral("slave of many parameters"), [&] { form.OpenSlave(station); }},
        {QStringLiteral("slave with a list"), [&] { form.OpenSlave(modular); }},
        {QStringLiteral("module Parameters again"), [&] { form.OpenModule(high.Slots().Slot(0)); }},
    };
    for (const auto& [what, open] : openings) {
        open();
        form.show();
        form.Pages()->setCurrentWidget(form.ParameterList()->parentWidget());
        QApplication::processEvents();
        ExpectTextsWhole(*form.ParameterList(), what + QStringLiteral(": parameters shown"));
        ExpectTextsWhole(*form.HexList(), what + QStringLiteral(": bytes shown"));
        if (what == QStringLiteral("slave of many parameters"))
            SaveScreenshot(form, QStringLiteral("profibus_parameters_many"));
        form.show();
        // A byte edited in place fills both lists again.
        form.EditHexByte(0, 0);
        ASSERT_TRUE(form.HexEditor()->isVisible());
        QTest::keyClick(form.HexEditor(), Qt::Key_Tab);
        QApplication::processEvents();
        ExpectTextsWhole(*form.ParameterList(), what + QStringLiteral(": parameters refilled"));
        ExpectTextsWhole(*form.HexList(), what + QStringLiteral(": bytes refilled"));
        form.hide();
    }
}

} // namespace

namespace {

// One dialog for the program's run: each opening takes the size of what it
// shows (never beyond the screen), whatever an earlier opening needed; a
// byte and a value edited in place keep it. The pictures show the dialog
// before and after the edits.
TEST_F(ProfibusForms, TheModuleDialogKeepsASizeThatFitsItsContents)
{
    const auto file = GSD.File(QStringLiteral("high_reference_numbers.gsd"));
    ASSERT_NE(file, nullptr);
    TProfibusDatabaseEntry& high = *Database().GetSlave(Database().AddSlave(2, file));
    high.Slots().AddModule(Module(*file, QStringLiteral("Parameters")));
    TModule& module = high.Slots().Slot(0);
    TProfibusDatabaseEntry& station = AddSlave(0x80A7, 3);
    TTheProfiModuleProperties_Form form;
    const QRect area = ScreenWorkAreaOf(&form);
    ASSERT_TRUE(area.isValid());
    const auto showParameters = [&](const char* what) {
        SCOPED_TRACE(what);
        form.show();
        form.Pages()->setCurrentWidget(form.ParameterList()->parentWidget());
        QApplication::processEvents();
        EXPECT_EQ(form.size(), form.sizeHint().boundedTo(area.size()));
        EXPECT_TRUE(area.contains(form.frameGeometry())) << form.frameGeometry().right();
        ExpectTextsWhole(*form.ParameterList(), QString::fromLatin1(what));
        ExpectTextsWhole(*form.HexList(), QString::fromLatin1(what));
    };

    form.OpenModule(module);
    showParameters("module shown");
    const QSize moduleSize = form.size();
    SaveScreenshot(form, QStringLiteral("profibus_module_before_edit"));
    form.show();
    form.EditHexByte(0, 0);
    ASSERT_TRUE(form.HexEditor()->isVisible());
    QTest::keyClick(form.HexEditor(), Qt::Key_Tab);
    form.EditParameterValue(ParameterRow(form, QStringLiteral("Parameter 129")));
    ASSERT_TRUE(form.ValueEditor()->isVisible());
    form.EndParameterValueEdit();
    showParameters("module edited in place");
    EXPECT_EQ(form.size(), moduleSize);
    SaveScreenshot(form, QStringLiteral("profibus_module_after_edit"));
    form.hide();

    form.OpenSlave(station);
    showParameters("slave");
    const QSize slaveSize = form.size();
    form.hide();
    form.OpenModule(module);
    showParameters("module again");
    EXPECT_EQ(form.size(), moduleSize);
    EXPECT_NE(form.size(), slaveSize);
    form.hide();
}

} // namespace
