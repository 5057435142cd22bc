// The mapping dialog and the mapping page of N8 units: destination, time,
// name and repeater checks, acknowledge and change of state by kind, the
// register usage of an edited mapping, the rows of the page and its
// unknown-mappings panel.

#include "TreeTestSupport.h"
#include "views/DeviceSelectionSupport.h"

#include "common/ScriptedModal.h"
#include "legacy/LegacyServices.h"
#include "n8model/network/Networks.h"
#include "views/n8/destinations/IPDeviceSelectionForm.h"
#include "views/n8/destinations/InputMappingLinkerForm.h"
#include "views/tables/CanvasFunctions.h"

#include "n8model/mappings/BlockMappings.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/PollMappings.h"
#include "n8model/mappings/V1Mappings.h"
#include "n8model/units/UnitsN8.h"
#include "views/ViewsServices.h"
#include "views/n8/FrameIPAddress.h"
#include "views/n8/associations/FrameViewIOAssociation.h"
#include "views/n8/associations/IOAssociations.h"
#include "views/n8/mappings/MappingForm.h"
#include "views/n8/mappings/MappingRows.h"
#include "views/n8/mappings/MappingsFrame.h"
#include "views/n8/mappings/TimeHMSFrame.h"
#include "views/n8/registers/IOSelectorCombo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

using namespace tarvix::test;

namespace {

// Fixture with a project of two N8 units: the mappings under test belong to Unit at address 12,
// and Other at address 20, named "Pump Station", is their usual destination. Dialogs and pages are
// built by the tests themselves on Unit's mapping lists.
class TN8MappingViewsTest : public TN8ProjectTest
{
protected:
    void SetUp() override
    {
        // The view services are registered before the base fixture builds the project, so they are
        // in place for whatever the project setup and the tests ask of them.
        FViews.emplace();
        RegisterViewClasses(*FViews);
        TN8ProjectTest::SetUp();
        Unit = AddN8(12);
        Other = AddN8(20);
        // A fatal check, because the next line dereferences Other.
        ASSERT_TRUE(Unit && Other);
        Other->SetUnitName(QStringLiteral("Pump Station"));
    }
    void TearDown() override
    {
        // The reverse of SetUp: the project goes while the view services are still registered, and
        // the services go last.
        TN8ProjectTest::TearDown();
        FViews.reset();
    }
    TMappings2* Mappings() const { return Unit->GetMappings(); }

    // A new mapping's dialog of the kind with its registers set.
    std::unique_ptr<TForm_ViewMapping> NewDialog(int kind)
    {
        // Constructed on the mapping list the form makes a new mapping; constructed on a mapping,
        // as some tests do, it edits that one.
        auto form = std::make_unique<TForm_ViewMapping>(nullptr, Mappings());
        form->LoadView();
        // The kind must be chosen before the registers, since SetRegisters asks the form for its
        // kind to find the association to fill. The destination is left to the test.
        form->SelectKind(kind);
        SetRegisters(*form, 10001, 1, 1);
        return form;
    }
    // The registers of the shown association: the first local and remote
    // register, and the block's rows.
    static void SetRegisters(TForm_ViewMapping& form, int local, int remote, int rows)
    {
        // Each kind keeps its registers in a different association view, so the kind decides where
        // the values go. The rows count only for a block; the single and the random association
        // take one pair. A poll matches no branch and gets only the final check.
        const int kind = form.SelectedKind();
        if (kind == mk2LegacyWrite) {
            form.SingleAssociation()->SetLocalRegisterValue(local);
            // The single association takes the remote register as a text reference, so 1 is passed
            // as "#1", not as a number.
            form.SingleAssociation()->SetRemoteReference(QStringLiteral("#") + QString::number(remote));
        } else if (TIOAssociationBlockView* block = form.Frame_IOAssociation->BlockItem()) {
            block->SetLocalFromEditor(0, local);
            block->SetRemoteFromEditor(0, remote);
            form.SpinEdit_IOCount->setValue(rows);
        } else if (kind == mk2GatherScatter) {
            form.RandomAssociation()->SetRegisterPairs({{local, remote}});
        }
        // Checked once after all values are in, so the form's state reflects the complete set and
        // not a half-filled one.
        form.Validate();
    }
    static void ChooseUnit(TForm_ViewMapping& form, const TUnit* unit)
    {
        // Entry 0 of the list is the empty one, so only an index above 0 names a unit.
        const int index = TUnitViewList::IndexOfUnitName(form.ComboBox_Destination, unit->GetUnitID());
        // A fatal check in a helper leaves only the helper: the calling test goes on with the
        // destination unchanged and the failure recorded.
        ASSERT_GT(index, 0);
        form.ComboBox_Destination->setCurrentIndex(index);
    }
    static void Type(QComboBox* combo, const QString& text)
    {
        // Setting the edit text alone leaves the current row of a combo box as it was. Dropping
        // the row first makes the text count as typed and not as the unit chosen before.
        combo->setCurrentIndex(-1);
        combo->setEditText(text);
    }
    static bool IsRed(const QWidget* widget)
    {
        // A label draws its text in the WindowText role, so this is the colour the user sees; only
        // pure red matches.
        return widget->palette().color(QPalette::WindowText) == QColor(Qt::red);
    }
    // A block write of the unit to the other unit, made through the model.
    TMappingBlockWrite* AddBlockWrite(qint32 local, qint32 remote, qint32 count)
    {
        // The destination is given by unit ID, as the dialog gives it for a chosen unit row. The
        // new mapping stays in the unit's block write list, and the pointer returned only refers
        // to it.
        TMappingEditorValues values;
        values.Destination = Other->GetUnitID();
        values.RegLocal = local;
        values.RegRemote = remote;
        values.Count = count;
        values.Name = QStringLiteral("Tank");
        return Mappings()->GetBlockWrite()->CreateFromEditor(nullptr, values);
    }
    // How many marks the register of the destination unit carries; a mapping to that register adds
    // one.
    int Usage(int reg) const { return Other->GetIORegisterDescription(reg).UsageCount; }

    // Both units belong to the project. A test that opens the project again must not use these
    // pointers afterwards.
    TUnitN8* Unit = nullptr;
    TUnitN8* Other = nullptr;

private:
    // Optional, so that the registration starts in SetUp and ends in TearDown at chosen points and
    // not with the fixture object's own lifetime.
    std::optional<TServiceScope> FViews;
};

TEST_F(TN8MappingViewsTest, TheDestinationIsAUnitOrATypedAddress)
{
    // One dialog runs through all the cases, so each step also proves that the state left by the
    // step before is overwritten.
    auto form = NewDialog(mk2BlockWrite);
    struct TCase
    {
        const char* Typed; // nullptr: the unit row; "": the empty first entry
        bool Valid;
        const char* Reference;
    };
    // The range is tested at its edges: 1 and 127 are accepted, 0 and 128 lie just outside it. The
    // unit row comes last, after an invalid entry, and must make the dialog valid again.
    const TCase cases[] = {
        {"127", true, "#127"}, {"1", true, "#1"},    {"128", false, nullptr},  {"0", false, nullptr},
        {"x", false, nullptr}, {"", false, nullptr}, {nullptr, true, nullptr},
    };
    for (const TCase& step : cases) {
        SCOPED_TRACE(step.Typed ? step.Typed : "unit row");
        // The null test has to come first, since the next condition reads the first character of
        // the text.
        if (!step.Typed)
            ChooseUnit(*form, Other);
        else if (*step.Typed == 0)
            form->ComboBox_Destination->setCurrentIndex(0);
        else
            Type(form->ComboBox_Destination, QString::fromLatin1(step.Typed));
        EXPECT_EQ(form->Validate(), step.Valid);
        EXPECT_EQ(form->BitBtn_OK->isEnabled(), step.Valid);
        // The label's colour and tool tip are compared for typed text only. The empty entry is
        // invalid too, but its label is not checked here.
        if (step.Typed && *step.Typed) {
            EXPECT_EQ(IsRed(form->Label_Destination), !step.Valid);
            EXPECT_EQ(form->Label_Destination->toolTip().isEmpty(), step.Valid);
        }
        if (step.Reference) {
            // A typed address reaches the values with a leading "#", so "127" becomes "#127",
            // while a chosen unit is passed by its ID.
            EXPECT_EQ(form->EditorValues().Destination, QString::fromLatin1(step.Reference));
        }
        if (!step.Typed) {
            EXPECT_EQ(form->EditorValues().Destination, Other->GetUnitID());
        }
    }
}

// Long unit names in the destination and repeater lists do not widen the
// dialog past a 1280 x 800 screen: Cancel and the repeaters stay on it.
TEST_F(TN8MappingViewsTest, LongUnitNamesKeepTheDialogOnTheScreen)
{
    Other->SetUnitName(QStringLiteral("Reservoir Outlet Valve Controller North Bank Pumping Station"));
    TUnitN8* third = AddN8(21);
    ASSERT_NE(third, nullptr);
    third->SetUnitName(QStringLiteral("Booster Pump Station Relay Tower East Ridge Above The Treatment Works"));
    for (const int kind : {int(mk2LegacyWrite), int(mk2BlockWrite), int(mk2GatherScatter)}) {
        SCOPED_TRACE(kind);
        auto form = NewDialog(kind);
        // More than two entries means the empty one and at least two units, so there is room for
        // both long names in the list.
        ASSERT_GT(form->ComboBox_Destination->count(), 2);
        // The sizes compared below are settled only once the dialog is shown and its pending
        // layout events have been handled.
        form->show();
        QCoreApplication::processEvents();
        EXPECT_LE(form->width(), 1280);
        EXPECT_LE(form->height(), 800);
        // The minimum size hint is checked besides the width, because it is the width the layout
        // asks for, whatever size the window happens to have.
        EXPECT_LE(form->minimumSizeHint().width(), 1280);
        // Each widget's rectangle is mapped into the dialog's coordinates and must lie wholly
        // inside it; a widget cut off at the edge fails as well.
        for (const QWidget* widget : std::initializer_list<const QWidget*>{form->BitBtn_Cancel, form->Panel_Repeaters,
                                                                           form->ComboBox_Repeater[0], form->BitBtn_OK})
            EXPECT_TRUE(form->rect().contains(QRect(widget->mapTo(form.get(), QPoint(0, 0)), widget->size())))
                << widget->objectName().toStdString();
        form->close();
    }
}

TEST_F(TN8MappingViewsTest, AcknowledgeOffClearsAndDisablesTheFailRegister)
{
    auto form = NewDialog(mk2BlockWrite);
    ChooseUnit(*form, Other);
    // setChecked emits no clicked signal, so the click handler is called by hand. The click()
    // further down goes through the signal as a user's click does.
    form->CheckBox_Acknowledge->setChecked(true);
    form->AcknowledgeClick();
    // A register is set first, so that the later check for none shows it was cleared and not
    // merely empty from the start.
    form->FailSelector->SetAddress(1);
    EXPECT_TRUE(form->FailSelector->isEnabled());
    form->CheckBox_Acknowledge->click();
    EXPECT_FALSE(form->CheckBox_Acknowledge->isChecked());
    EXPECT_FALSE(form->FailSelector->isEnabled());
    EXPECT_FALSE(form->BitBtn_FailRegister->isEnabled());
    EXPECT_FALSE(form->Label_FailReg->isEnabled());
    EXPECT_TRUE(form->FailSelector->IsNone());
    // A selector without a register is passed on as 0.
    EXPECT_EQ(form->EditorValues().FailReg, 0);
}

TEST_F(TN8MappingViewsTest, ControlsAndValuesFollowTheKind)
{
    struct TCase
    {
        // One row for each kind on offer, with the parts of the dialog that kind shows.
        int Kind;
        bool ChangeOfState; // and Acknowledge shown
        bool ResponseTime;
        bool Grid;
    };
    const TCase cases[] = {
        {mk2LegacyWrite, true, false, true},   {mk2BlockWrite, true, false, true}, {mk2BlockRead, false, true, true},
        {mk2GatherScatter, true, false, true}, {mk2Poll, false, false, false},
    };
    for (const TCase& step : cases) {
        SCOPED_TRACE(step.Kind);
        // A new dialog for each kind, so nothing is carried over from the kind before.
        auto form = NewDialog(step.Kind);
        // isVisible is false for every child of a window that is not shown, so without this the
        // checks for visible parts would fail.
        form->show();
        Type(form->ComboBox_Destination, QStringLiteral("20"));
        // Acknowledge off, change of state on and seven seconds are set for every kind, also where
        // the controls are hidden. The checks below can then tell whether a hidden control's value
        // gets through.
        form->CheckBox_Acknowledge->setChecked(false);
        form->CheckBox_COSEnabled->setChecked(true);
        form->Frame_ResponseTime->SetSeconds(7);
        // The layout is run again on these values; for a kind that hides Acknowledge it has to
        // check the box that was just unchecked.
        form->LayoutForKind();
        SetRegisters(*form, 10001, 1, 1);
        EXPECT_EQ(form->GroupBox_ChangeOfState->isVisible(), step.ChangeOfState);
        EXPECT_EQ(form->CheckBox_Acknowledge->isVisible(), step.ChangeOfState);
        EXPECT_EQ(form->Panel_ResponseTime->isVisible(), step.ResponseTime);
        EXPECT_EQ(form->Frame_IOAssociation->isVisible(), step.Grid);
        // No kind of the list has a mesh destination: no IP address.
        EXPECT_TRUE(form->Frame_IPAddress->isHidden());
        // Hidden, Acknowledge is checked.
        if (!step.ChangeOfState) {
            EXPECT_TRUE(form->CheckBox_Acknowledge->isChecked());
        }
        const TMappingEditorValues values = form->EditorValues();
        // A read passes neither Acknowledge nor change-of-state values.
        if (step.Kind == mk2BlockRead || step.Kind == mk2Poll) {
            // The box itself is checked at this point, so the false value comes from the kind and
            // not from the control.
            EXPECT_FALSE(values.Ack);
            EXPECT_FALSE(values.COSEnabled);
        } else {
            EXPECT_TRUE(values.COSEnabled);
        }
        // Only the block read passes the 7 seconds. The other kinds keep the default of a newly
        // made value set, although the frame holds 7.
        EXPECT_EQ(values.ResponseTimeout, step.ResponseTime ? 7 : TMappingEditorValues().ResponseTimeout);
    }
}

TEST_F(TN8MappingViewsTest, TimesNameAndRepeatersAreChecked)
{
    auto form = NewDialog(mk2BlockWrite);
    ChooseUnit(*form, Other);
    // The dialog must be valid before the times are touched, since OK is later expected to depend
    // on the time alone.
    ASSERT_TRUE(form->Validate());

    struct TTime
    {
        const char* Hours;
        const char* Minutes;
        const char* Seconds;
        bool Valid;
        int RedPart; // the first part past the maximum (every later part too); -1 none
    };
    // The maximum is 65535 seconds: 18 * 3600 + 12 * 60 + 15. One second more puts only the
    // seconds in error, 18:13:00 the minutes and the seconds, and 19:00:00 all three parts. An
    // empty part is accepted.
    const TTime times[] = {
        {"18", "12", "15", true, -1}, {"18", "12", "16", false, 2}, {"18", "13", "00", false, 1},
        {"19", "00", "00", false, 0}, {"00", "00", "", true, -1},
    };
    TFrame_TimeHMS* offset = form->Frame_OffsetTime;
    for (const TTime& time : times) {
        SCOPED_TRACE(std::string(time.Hours) + ":" + time.Minutes + ":" + time.Seconds);
        offset->Edit_Hours->setText(QString::fromLatin1(time.Hours));
        offset->Edit_Minutes->setText(QString::fromLatin1(time.Minutes));
        offset->Edit_Seconds->setText(QString::fromLatin1(time.Seconds));
        EXPECT_EQ(offset->IsValid(), time.Valid);
        // With RedPart 1 the hours stay plain while minutes and seconds are in error; with -1 no
        // part is.
        for (int part = 0; part < 3; ++part)
            EXPECT_EQ(offset->PartInError(part), time.RedPart >= 0 && part >= time.RedPart);
        // Validate is not called here: changing the texts alone has to update the OK button.
        EXPECT_EQ(form->BitBtn_OK->isEnabled(), time.Valid);
    }
    // The largest time must come back unchanged from the three edits, with nothing lost in
    // splitting and joining it.
    offset->SetSeconds(65535);
    EXPECT_EQ(offset->GetSeconds(), 65535);
    EXPECT_TRUE(form->Validate());

    // "Disable" makes the update time 0 and greys the edits; unchecking
    // restores the time set before.
    TFrame_TimeHMS* update = form->Frame_UpdateTime;
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, so each of the three edits holds a value
    // other than 0 that has to be restored.
    update->SetSeconds(3725);
    update->CheckBox_Enable->click();
    EXPECT_EQ(update->GetSeconds(), 0);
    EXPECT_FALSE(update->Edit_Hours->isEnabled());
    update->CheckBox_Enable->click();
    EXPECT_EQ(update->GetSeconds(), 3725);

    // 31 characters is the longest name accepted; the 32nd disables OK.
    form->Edit_MappingName->setText(QString(31, QLatin1Char('n')));
    EXPECT_TRUE(form->BitBtn_OK->isEnabled());
    form->Edit_MappingName->setText(QString(32, QLatin1Char('n')));
    EXPECT_FALSE(form->BitBtn_OK->isEnabled());
    EXPECT_EQ(form->Edit_MappingName->toolTip(), QStringLiteral("This name is to long"));
    // A valid name again, so that the name is no longer in error when the repeaters are tried.
    form->Edit_MappingName->setText(QStringLiteral("Tank"));

    // Address 0 is refused for a repeater as it is for a destination.
    Type(form->ComboBox_Repeater[0], QStringLiteral("0"));
    EXPECT_TRUE(IsRed(form->Label_Rpt[0]));
    EXPECT_EQ(form->Label_Rpt[0]->toolTip(), QStringLiteral("Invalid address"));
    Type(form->ComboBox_Repeater[1], QStringLiteral("33"));
    // The third repeater is a unit row. It enters the path by its ID, while the typed 33 enters it
    // as "#33".
    form->ComboBox_Repeater[2]->setCurrentIndex(
        TUnitViewList::IndexOfUnitName(form->ComboBox_Repeater[2], Other->GetUnitID()));
    // The invalid and empty entries add nothing; the gaps close up.
    EXPECT_EQ(form->RepeaterPath(), (QStringList{QStringLiteral("#33"), Other->GetUnitID()}));
}

// An IO mapping to a 240-C destination (four repeaters) disables and
// clears the fifth repeater, and the path holds at most four entries; a
// typed address keeps all five.
TEST_F(TN8MappingViewsTest, AGatewayDestinationTakesFourRepeaters)
{
    TUnit* gateway = Add(QStringLiteral("RADIO"), 40);
    ASSERT_NE(gateway, nullptr);
    gateway->SetUnitName(QStringLiteral("Control Room"));
    // This flag makes the added radio a 240-C for the dialog; it is set before the dialog is
    // built.
    gateway->MutableCapabilities().Is240C = true;
    gateway->MutableCapabilities().Num_Dot = 8;
    auto form = NewDialog(mk2LegacyWrite);
    // All five repeaters are filled before the gateway is chosen, so the fifth has a text to lose.
    for (int i = 0; i < TForm_ViewMapping::MaxRepeaters; ++i)
        Type(form->ComboBox_Repeater[i], QString::number(i + 1));
    ChooseUnit(*form, gateway);
    EXPECT_FALSE(form->ComboBox_Repeater[4]->isEnabled());
    EXPECT_TRUE(form->ComboBox_Repeater[4]->currentText().isEmpty());
    EXPECT_EQ(form->RepeaterPath(), (QStringList{"#1", "#2", "#3", "#4"}));
    // A typed destination lifts the limit again. The choice of the gateway emptied the fifth box,
    // so it is typed anew before the path can reach five entries.
    Type(form->ComboBox_Destination, QStringLiteral("20"));
    EXPECT_TRUE(form->ComboBox_Repeater[4]->isEnabled());
    Type(form->ComboBox_Repeater[4], QStringLiteral("5"));
    EXPECT_EQ(form->RepeaterPath().size(), 5);
}

TEST_F(TN8MappingViewsTest, ApplyAddsTheMappingAndEditingChangesIt)
{
    auto form = NewDialog(mk2BlockWrite);
    ChooseUnit(*form, Other);
    form->Edit_MappingName->setText(QStringLiteral("Tank"));
    SetRegisters(*form, 10003, 5, 2);
    form->Frame_UpdateTime->SetSeconds(3725);
    // Apply returns false when the mapping is refused; the prompts recorded so far are then
    // printed as the reason.
    ASSERT_TRUE(form->ApplyClick()) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(Mappings()->GetBlockWrite()->GetCount(), 1);
    // The list hands out its mappings by a general type, and the cast also proves that a block
    // write was made.
    auto* made = dynamic_cast<TMappingBlockWrite*>(Mappings()->GetBlockWrite()->Mapping(0));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetName(), QStringLiteral("Tank"));
    EXPECT_EQ(made->GetDestinationText(), Other->GetUnitID());
    EXPECT_EQ(made->GetRegLocal(), 10003);
    EXPECT_EQ(made->GetRegRemote(), 5);
    EXPECT_EQ(made->GetCount(), 2);
    EXPECT_EQ(made->GetUpdatePeriod(), 3725);

    // A dialog built on the mapping just made: it must load what the first one stored, with the
    // kind locked.
    TForm_ViewMapping edit(nullptr, made);
    edit.LoadView();
    EXPECT_FALSE(edit.ComboBox_MappingType->isEnabled());
    EXPECT_EQ(edit.SelectedKind(), mk2BlockWrite);
    EXPECT_EQ(edit.DestinationUnit(), Other);
    EXPECT_EQ(edit.SpinEdit_IOCount->value(), 2);
    edit.Edit_MappingName->setText(QStringLiteral("Tank 2"));
    ASSERT_TRUE(edit.ApplyClick());
    // The count stays at one and the pointer from before is still the mapping: an edit changes the
    // object in place and does not replace it.
    EXPECT_EQ(Mappings()->GetBlockWrite()->GetCount(), 1);
    EXPECT_EQ(made->GetName(), QStringLiteral("Tank 2"));
    // A value the user did not touch must survive being loaded into the dialog and written back.
    EXPECT_EQ(made->GetRegRemote(), 5);
}

TEST_F(TN8MappingViewsTest, TheEditedMappingsUsageIsReleasedWhileTheDialogIsOpen)
{
    TMappingBlockWrite* mapping = AddBlockWrite(10001, 2, 1);
    ASSERT_NE(mapping, nullptr);
    // The count with the mapping's own mark in it, taken before a dialog opens; each way of
    // closing has to lead back to it.
    const int marked = Usage(2);
    ASSERT_GT(marked, 0);
    // Cancel runs before Apply on the same mapping, so the second round also starts from what
    // Cancel left behind.
    for (const bool apply : {false, true}) {
        SCOPED_TRACE(apply ? "Apply" : "Cancel");
        TForm_ViewMapping form(nullptr, mapping);
        form.LoadView();
        // Loading the dialog takes the edited mapping's mark away, so its own register does not
        // count as used by another mapping.
        EXPECT_EQ(Usage(2), marked - 1);
        if (apply) {
            EXPECT_TRUE(form.ApplyClick());
        } else {
            form.BitBtn_Cancel->click();
        }
        // Checked while the form still exists, so Apply or Cancel has given the mark back and not
        // the destructor. The destructor must then not add a second one: the next round expects
        // exactly one mark fewer than this count.
        EXPECT_EQ(Usage(2), marked);
    }
    {
        // A dialog freed without either gives the marks back too.
        TForm_ViewMapping form(nullptr, mapping);
        form.LoadView();
    }
    EXPECT_EQ(Usage(2), marked);
}

TEST_F(TN8MappingViewsTest, AnEditedMeshMappingKeepsItsKind)
{
    TUnitN8M* mesh = AddN8M(30);
    TUnitN8M* peer = AddN8M(31);
    ASSERT_TRUE(mesh && peer);
    TMappingEditorValues values;
    // A mesh mapping names its destination through the device fields and not through the plain
    // destination text.
    values.DeviceDestination.UnitID = peer->GetUnitID();
    values.RegLocal = 10001;
    values.RegRemote = 1;
    TMappingBlockWriteMesh* mapping = mesh->GetMappings()->GetBlockWriteMesh()->CreateFromEditor(nullptr, values);
    ASSERT_NE(mapping, nullptr);

    TForm_ViewMapping form(nullptr, mapping);
    form.LoadView();
    EXPECT_EQ(form.SelectedKind(), mk2BlockWriteMesh);
    // "Write" is not among the kinds offered for a new mapping, which are compared at the end of
    // this test. The dialog shows it for the mesh mapping being edited.
    EXPECT_EQ(form.ComboBox_MappingType->currentText(), QStringLiteral("Write"));
    EXPECT_EQ(form.DestinationUnit(), peer);
    EXPECT_FALSE(form.Frame_IPAddress->isHidden()) << "a mesh destination shows its IP address";
    form.Edit_MappingName->setText(QStringLiteral("Mesh"));
    ASSERT_TRUE(form.ApplyClick()) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    // Apply must write the mapping back as the mesh kind, not as the block write that the
    // new-mapping list offers.
    EXPECT_EQ(mapping->GetKind(), mk2BlockWriteMesh);
    EXPECT_EQ(mapping->GetName(), QStringLiteral("Mesh"));
    EXPECT_EQ(mapping->GetDestinationText(), peer->GetUnitID());

    // A new mapping keeps the specified list of kinds.
    TForm_ViewMapping fresh(nullptr, mesh->GetMappings());
    fresh.LoadView();
    EXPECT_TRUE(fresh.Frame_IPAddress->isHidden()) << "no kind chosen yet";
    QStringList kinds;
    for (int i = 0; i < fresh.ComboBox_MappingType->count(); ++i)
        kinds.append(fresh.ComboBox_MappingType->itemText(i));
    // The comparison covers the order as well as the names, and even an N8M's list offers no mesh
    // kind.
    EXPECT_EQ(kinds, (QStringList{"IO", "Write Block", "Read Block", "Gather/Scatter", "Poll"}));
}

TEST_F(TN8MappingViewsTest, RowsShowTimesRepeatersAndOwnPolls)
{
    // Zero and negative times both read as disabled.
    EXPECT_EQ(MappingTimeText(0), QStringLiteral("Disabled"));
    EXPECT_EQ(MappingTimeText(-3), QStringLiteral("Disabled"));
    EXPECT_EQ(MappingTimeText(3725), QStringLiteral("01:02:05"));
    EXPECT_EQ(MappingTimeText(65535), QStringLiteral("18:12:15"));
    // 360000 seconds are exactly 100 hours: the hours do not wrap at 24 and may take three digits.
    EXPECT_EQ(MappingTimeText(360000), QStringLiteral("100:00:00"));

    TUnitN8* relay = AddN8(40);
    ASSERT_NE(relay, nullptr);
    TMappingBlockWrite* block = AddBlockWrite(1, 2, 1);
    block->SetUpdatePeriod(0);
    // One repeater given by unit ID and one by address, to show both ways a repeater cell is
    // written.
    block->SetRepeaterPath({relay->GetUnitID(), QStringLiteral("#9")});
    TMappingEditorValues values;
    // The poll's destination is the unit that owns it, which the row below must flag as an error.
    values.Destination = Unit->GetUnitID();
    TMappingPoll* poll = Mappings()->GetPoll()->CreateFromEditor(nullptr, values);
    ASSERT_NE(poll, nullptr);

    TFrame_ViewMappingsEdit frame(nullptr, Mappings());
    frame.LoadView();
    frame.AttachToModel();
    TObjectTableModel* model = frame.Frame_Table->Model();
    // Two mappings make three rows: row 0 is counted but is no mapping, so mapping rows start at
    // 1. A page without mappings counts one row.
    ASSERT_EQ(model->RowCount(), 3);
    // Polls come before the block writes.
    auto* pollRow = dynamic_cast<TListViewMappingData*>(model->RowAt(1));
    auto* blockRow = dynamic_cast<TListViewMappingData*>(model->RowAt(2));
    ASSERT_TRUE(pollRow && blockRow);
    EXPECT_EQ(pollRow->Mapping(), poll);
    bool error = false;
    EXPECT_EQ(pollRow->CellTextOf(mfdDestination, error), Unit->GetUnitName());
    // The cell still shows the unit's name; only the flag marks the poll to itself as wrong.
    EXPECT_TRUE(error);
    // A poll has no registers, so the register column holds a dash.
    EXPECT_EQ(pollRow->CellTextOf(mfdFirstLocalReg, error), QStringLiteral("-"));
    EXPECT_EQ(blockRow->CellTextOf(mfdDestination, error), QStringLiteral("Pump Station"));
    EXPECT_FALSE(error);
    EXPECT_EQ(blockRow->CellTextOf(mfdUpdateTime, error), QStringLiteral("Disabled"));
    EXPECT_EQ(blockRow->CellTextOf(mfdRepeater1, error), relay->GetUnitName());
    // The repeater columns follow one another, so the field of the first plus an offset gives the
    // later ones; a place past the end of the path is empty.
    EXPECT_EQ(blockRow->CellTextOf(mfdRepeater1 + 1, error), QStringLiteral("#9"));
    EXPECT_EQ(blockRow->CellTextOf(mfdRepeater1 + 2, error), QString());
    EXPECT_EQ(blockRow->DataCheckState(1, mfdEnabled), 1);

    // A repeater whose unit is gone reads "ERROR" (the unit's deletion takes
    // mappings to it, not those through it).
    block->SetRepeaterPath({QStringLiteral("GONE")});
    // The row object fetched earlier returns the new text, without the page being loaded again.
    EXPECT_EQ(blockRow->CellTextOf(mfdRepeater1, error), QStringLiteral("ERROR"));
    EXPECT_TRUE(error);

    // The page follows the lists: a change repaints the row in place, a
    // deletion takes it away, an addition comes at the end.
    block->SetUpdatePeriod(3725);
    // The setter above changes the mapping; this call applies the change, after which the row must
    // still be the same object in the same place.
    block->ApplyChangeSaveIf(false, true, false, nullptr);
    EXPECT_EQ(model->RowAt(2), blockRow);
    EXPECT_EQ(blockRow->CellTextOf(mfdUpdateTime, error), QStringLiteral("01:02:05"));
    TMappingBlockWrite* second = AddBlockWrite(4, 5, 1);
    ASSERT_EQ(model->RowCount(), 4);
    EXPECT_EQ(model->RowAt(3)->GetBoundObject(), second);
    Mappings()->GetPoll()->DeleteAt(0, false, true, nullptr);
    ASSERT_EQ(model->RowCount(), 3);
    // With the poll gone the block write moves up from row 2 to row 1, still as the same row
    // object.
    EXPECT_EQ(model->RowAt(1), blockRow);
}

TEST_F(TN8MappingViewsTest, TheUnknownMappingsPanelFollowsTheUnlinkedIncomingMappings)
{
    TMappingsV1Incoming* list = Mappings()->GetLegacyIncoming();
    auto made = std::make_unique<TMappingV1Incoming>(list);
    // The plain pointer is taken before the list becomes the owner, because the unique pointer is
    // empty after the move.
    TMappingV1Incoming* incoming = made.get();
    list->Add(std::move(made));
    incoming->Assign(QStringLiteral("GONE"), {}, 40001, 7, 0);
    // No unit has the ID "GONE", so the link fails and the mapping stays unknown.
    ASSERT_FALSE(incoming->LinkToSource());

    TFrame_ViewMappingsEdit frame(nullptr, Mappings());
    frame.LoadView();
    frame.AttachToModel();
    ASSERT_NE(frame.Frame_InputMappings, nullptr);
    EXPECT_TRUE(frame.BottomPanelShown());
    EXPECT_FALSE(frame.Panel_Bottom->isHidden());
    TObjectTableModel* rows = frame.Frame_InputMappings->Frame_Table->Model();
    // Row 0 and one unknown mapping, counted as in the mapping table.
    ASSERT_EQ(rows->RowCount(), 2);
    const TListViewItem* row = rows->RowAt(1);
    EXPECT_EQ(row->GetDataText(1, mfdSource), QStringLiteral("GONE"));
    EXPECT_EQ(row->GetDataText(1, mfdInputDestination), QStringLiteral("12"));
    EXPECT_EQ(row->GetDataText(1, mfdV1Reg), QStringLiteral("7"));
    EXPECT_EQ(row->GetDataText(1, mfdLinked), QStringLiteral("ERROR"));
    // The incoming mappings are not rows of the mapping table.
    EXPECT_EQ(frame.Frame_Table->Model()->RowCount(), 1);

    // With none the panel is hidden when the page loads.
    list->DeleteIncoming(incoming);
    TFrame_ViewMappingsEdit empty(nullptr, Mappings());
    empty.LoadView();
    EXPECT_FALSE(empty.BottomPanelShown());
}

// The unknown mappings' panel grows only while the control panel and the
// table at its minimum height still fit above it.
TEST_F(TN8MappingViewsTest, TheBottomPanelLeavesRoomForTheTable)
{
    TMappingsV1Incoming* list = Mappings()->GetLegacyIncoming();
    auto made = std::make_unique<TMappingV1Incoming>(list);
    made->Assign(QStringLiteral("GONE"), {}, 40001, 7, 0);
    list->Add(std::move(made));
    TFrame_ViewMappingsEdit frame(nullptr, Mappings());
    // A fixed size, since the limit computed below depends on the height of the frame.
    frame.resize(600, 400);
    frame.LoadView();
    frame.show();
    QCoreApplication::processEvents();
    ASSERT_FALSE(frame.Panel_Bottom->isHidden());
    // What is left of the frame once the control panel and the table at its minimum height have
    // their place.
    const int limit = frame.height() - frame.Panel_Control->height() - TFrame_ViewMappingsEdit::TableMinimumHeight;
    ASSERT_GT(limit, 150);
    // The limit itself is already refused: only a height below it is allowed.
    EXPECT_TRUE(frame.CanResizeBottomPanel(limit - 1));
    EXPECT_FALSE(frame.CanResizeBottomPanel(limit));
    EXPECT_FALSE(frame.CanResizeBottomPanel(limit + 50));

    // A drag within the limit is taken as it is.
    TSplitter_InputMappings* splitter = frame.Splitter_InputMappings;
    // The handle's position is measured from the top, so a bottom panel of a wanted height needs
    // the handle at the total minus that height.
    const int total = splitter->sizes().at(0) + splitter->sizes().at(1);
    // Twenty above the panel's own minimum, so the splitter has no reason of its own to correct
    // the position.
    const int taken = frame.Panel_Bottom->minimumSizeHint().height() + 20;
    ASSERT_LT(taken, limit);
    splitter->MoveHandle(total - taken);
    // Two pixels of tolerance, as the height the splitter gives need not match the computed one
    // exactly.
    EXPECT_NEAR(frame.Panel_Bottom->height(), taken, 2);
    // Past it the drag is undone (the splitter alone would squeeze the table
    // further): the panel keeps the height it had and the table its minimum.
    ASSERT_LT(frame.Panel_Table->minimumSizeHint().height(), TFrame_ViewMappingsEdit::TableMinimumHeight);
    // Position 0 asks for the whole height for the bottom panel, the largest overrun possible.
    splitter->MoveHandle(0);
    EXPECT_NEAR(frame.Panel_Bottom->height(), taken, 2);
    EXPECT_GE(frame.Panel_Table->height(), TFrame_ViewMappingsEdit::TableMinimumHeight);
    // A small overrun, ten pixels past the limit, must be undone just the same and not cut back to
    // the limit.
    splitter->MoveHandle(total - limit - 10);
    EXPECT_NEAR(frame.Panel_Bottom->height(), taken, 2);
}

// A mesh mapping without destination shows its address; the resolve button
// stays hidden while no address waits for a device choice.
TEST_F(TN8MappingViewsTest, MeshDestinationsWithoutDeviceShowTheirAddress)
{
    TUnitN8M* mesh = AddN8M(30);
    ASSERT_NE(mesh, nullptr);
    TMappingEditorValues values;
    // The first number of the address is in the highest byte: 0A is 10 and 63 in hexadecimal is
    // 99. No unit ID is given, so the address is all the mapping has.
    values.DeviceDestination.IPAddress = 0x0A000063; // no unit has 10.0.0.99
    values.RegLocal = 1;
    values.RegRemote = 1;
    ASSERT_NE(mesh->GetMappings()->GetBlockWriteMesh()->CreateFromEditor(nullptr, values), nullptr);
    TFrame_ViewMappingsEdit frame(nullptr, mesh->GetMappings());
    frame.LoadView();
    // Compared with the model's own answer and not with a fixed value, so the button and the
    // mapping lists must agree.
    EXPECT_EQ(frame.BitBtn_GuessDestinationUnits->isHidden(), !mesh->GetMappings()->HasUnresolvedDestinations());
    bool error = false;
    auto* row = dynamic_cast<TListViewMappingData*>(frame.Frame_Table->Model()->RowAt(1));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->CellTextOf(mfdDestination, error), QStringLiteral("10.0.0.99"));

    // The page of an ordinary N8, here without any mapping, has nothing to resolve either.
    TFrame_ViewMappingsEdit plain(nullptr, Mappings());
    plain.LoadView();
    EXPECT_TRUE(plain.BitBtn_GuessDestinationUnits->isHidden());
}

// "Resolve Destination IP Addresses" on the page of an N8M whose mesh
// mapping's address two interfaces carry: the device chosen is kept after
// the project is saved and opened again, and the button goes.
TEST_F(TN8MappingViewsTest, TheResolveCommandChoosesTheDestinationDevice)
{
    TUnitN8M* mesh = AddN8M(30);
    TUnitN8M* first = AddN8M(31);
    TUnitN8M* second = AddN8M(32);
    ASSERT_TRUE(mesh && first && second);
    // Kept as texts, because the units are other objects after the project is opened again and
    // only the IDs still find them.
    const QString meshID = mesh->GetUnitID();
    const QString secondID = second->GetUnitID();
    first->GetEthernet()->SetIPAddress(0x0A000007);
    second->GetEthernet()->SetIPAddress(0x0A000007);
    TMappingEditorValues values;
    values.DeviceDestination.IPAddress = 0x0A000007;
    values.RegLocal = 10001;
    values.RegRemote = 1;
    TMapping2* mapping = mesh->GetMappings()->GetBlockWriteMesh()->CreateFromEditor(nullptr, values);
    ASSERT_NE(mapping, nullptr);
    {
        // The page lives in a block of its own, so it is gone before the project whose mapping
        // lists it shows is replaced.
        TFrame_ViewMappingsEdit page(nullptr, mesh->GetMappings());
        page.LoadView();
        page.AttachToModel();
        ASSERT_FALSE(page.BitBtn_GuessDestinationUnits->isHidden());
        TScriptedModal modal;
        // The script must be in place before the click below, since the click does not return
        // until the modal form has closed.
        modal.Expect<TForm_ViewIPDeviceSelection>([](TForm_ViewIPDeviceSelection& form) {
            int count = 0;
            // The second of its two entries.
            EXPECT_FALSE(ChooseDeviceEntry(
                             form, [entry = 0](const QString&) mutable { return entry++ == 1; }, &count)
                             .isEmpty());
            EXPECT_EQ(count, 2);
            form.BitBtn_OK->click();
        });
        page.BitBtn_GuessDestinationUnits->click();
        // Fails when the selection form never opened, in which case the checks in the script would
        // not have run at all.
        EXPECT_TRUE(modal.ScriptUsedUp());
        EXPECT_EQ(mapping->GetDestinationText(), secondID);
        EXPECT_TRUE(page.BitBtn_GuessDestinationUnits->isHidden());
        auto* row = dynamic_cast<TListViewMappingData*>(page.Frame_Table->RowAt(1));
        ASSERT_NE(row, nullptr);
        bool error = false;
        // The cell now shows the name of the chosen unit where a mapping without a device shows
        // the address.
        EXPECT_EQ(row->CellTextOf(mfdDestination, error), second->GetUnitName());
    }
    // A fatal failure inside a called function does not stop the test by itself; the macro makes
    // it do so before the reopened project is used.
    ASSERT_NO_FATAL_FAILURE(Reopen());
    auto* again = dynamic_cast<TUnitN8M*>(Units->FindByID(meshID));
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->GetMappings()->GetBlockWriteMesh()->GetCount(), 1);
    EXPECT_EQ(again->GetMappings()->GetBlockWriteMesh()->Mapping(0)->GetDestinationText(), secondID);
    TFrame_ViewMappingsEdit page(nullptr, again->GetMappings());
    page.LoadView();
    EXPECT_TRUE(page.BitBtn_GuessDestinationUnits->isHidden());
    // These units belonged to the project that was closed, so the pointers no longer refer to
    // anything and are cleared.
    Unit = nullptr;
    Other = nullptr;
}

// A legacy unit's mapping list that keeps the routes of the mappings the
// linker adds.
class TLinkingMapList : public TFakeMapList
{
public:
    // Only records the route and makes no mapping, which is why it returns null. HasMappingOnRoute
    // answers from this record.
    TMapping* AddIOMapping(const QString&, const QStringList& repeaters, const QString& destinationRef,
                           const QString& destinationIO, bool) override
    {
        Paths.append(qMakePair(destinationRef, repeaters));
        Routes.append(std::make_tuple(destinationRef, destinationIO, repeaters));
        return nullptr;
    }
    bool HasMappingOnRoute(const QString& destinationRef, const QString& destinationIO,
                           const QStringList& repeaters) const override
    {
        // Trailing "-1" entries stand for unused repeater places and are cut before comparing, so
        // {"#9", "-1", "-1"} is the same route as {"#9"}. One in the middle stays and makes the
        // route a different one.
        QStringList path = repeaters;
        while (!path.isEmpty() && path.back() == QStringLiteral("-1"))
            path.removeLast();
        // Destination, input and path must all match, the repeaters in the same order too.
        return Routes.contains(std::make_tuple(destinationRef, destinationIO, path));
    }
    QList<std::tuple<QString, QString, QStringList>> Routes;
};

// Fixture for mappings coming into an N8 from a legacy radio at address 5. The radio's mapping
// list is replaced by one that remembers its routes, so that an incoming mapping can first fail to
// link and succeed after the linker has added its route.
class TN8UnknownMappingsTest : public TN8ProjectTest
{
protected:
    void SetUp() override
    {
        FViews.emplace();
        RegisterViewClasses(*FViews);
        TN8ProjectTest::SetUp();
        // The replacement parts are installed before the units are added, so that the units are
        // made with them.
        TTestUnitParts parts;
        parts.Maps = [](TUnit&) { return std::make_unique<TLinkingMapList>(); };
        parts.IOList = [](TUnit& unit, bool newUnit) { return CreateLegacyIOList(unit, newUnit); };
        FParts.emplace(TestUnitParts(), parts);
        Unit = AddN8(12);
        Source = Add(QStringLiteral("RADIO"), 5);
        ASSERT_TRUE(Unit && Source);
        Source->SetUnitName(QStringLiteral("West Pump"));
    }
    void TearDown() override
    {
        // The project is taken down first, while the replaced parts and the view services its
        // units were made with are still installed.
        TN8ProjectTest::TearDown();
        FParts.reset();
        FViews.reset();
    }
    // Adds an incoming mapping with the given source to the N8's list, which owns it. It is not
    // linked here; the tests call LinkToSource and check the result.
    TMappingV1Incoming* Incoming(const QString& source)
    {
        TMappingsV1Incoming* list = Unit->GetMappings()->GetLegacyIncoming();
        auto made = std::make_unique<TMappingV1Incoming>(list);
        TMappingV1Incoming* mapping = made.get();
        list->Add(std::move(made));
        mapping->Assign(source, {}, 40001, 7, 0);
        return mapping;
    }

    TUnitN8* Unit = nullptr;
    TUnit* Source = nullptr;

private:
    std::optional<TServiceScope> FViews;
    std::optional<TScopedInstall<TTestUnitParts>> FParts;
};

// A legacy unit's mapping into the N8 whose sender no longer keeps it is an
// unknown mapping; reconnected through the linker it leaves the panel, and
// the panel hides at once.
TEST_F(TN8UnknownMappingsTest, ReconnectThroughTheLinkerHidesThePanel)
{
    // "#5" is the radio's address, so the sender exists, but its list holds no such route yet and
    // the link fails for that reason. "GONE" below fails because there is no such unit.
    TMappingV1Incoming* incoming = Incoming(QStringLiteral("#5"));
    EXPECT_FALSE(incoming->LinkToSource());
    TMappingV1Incoming* gone = Incoming(QStringLiteral("GONE"));
    EXPECT_FALSE(gone->LinkToSource());
    TFrame_ViewMappingsEdit frame(nullptr, Unit->GetMappings());
    frame.LoadView();
    frame.AttachToModel();
    TFrame_ViewInputMappingManage* unknown = frame.Frame_InputMappings;
    ASSERT_NE(unknown, nullptr);
    // This count leaves out row 0, unlike the row count of the table model.
    ASSERT_EQ(unknown->DataRowCount(), 2);
    EXPECT_FALSE(frame.Panel_Bottom->isHidden());
    EXPECT_EQ(unknown->BitBtn_Edit->text(), QStringLiteral("Reconnect"));

    // The view's index starts at the first mapping, so index 0 is the row that RowAt gives as 1:
    // the mapping from "#5".
    unknown->Frame_Table->DrawGrid->setCurrentIndex(unknown->Frame_Table->Model()->index(0, 0));
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewInputMappingLinker>([](TForm_ViewInputMappingLinker& form) {
            form.SourceUnit_ListView->setCurrentRow(0);
            form.ListView_SourceInput->setCurrentRow(0);
            // A fatal check here leaves only the script and not the test around it.
            ASSERT_TRUE(form.BitBtn_OK->isEnabled());
            form.BitBtn_OK->click();
        });
        unknown->BitBtn_Edit->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    // Reconnecting replaces the typed source "#5" by the ID of the unit chosen in the linker.
    EXPECT_EQ(incoming->GetSourceText(), Source->GetUnitID());
    // The same call that failed at the start succeeds now, since the linker has added the route to
    // the sender's list.
    EXPECT_TRUE(incoming->LinkToSource());
    ASSERT_EQ(unknown->DataRowCount(), 1);
    EXPECT_EQ(unknown->Frame_Table->RowAt(1)->GetBoundObject(), gone);
    // One unknown mapping is left, so the panel has to stay.
    EXPECT_FALSE(frame.Panel_Bottom->isHidden());

    // The last unknown mapping deleted: the panel goes at once.
    Unit->GetMappings()->GetLegacyIncoming()->DeleteIncoming(gone);
    // The attached page follows the deletion by itself; it is neither loaded nor attached again
    // before these checks.
    EXPECT_EQ(unknown->DataRowCount(), 0);
    EXPECT_TRUE(frame.Panel_Bottom->isHidden());
}

} // namespace
