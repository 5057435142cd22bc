// The legacy units' dialogs driven through their controls: the address
// picker over a project's units, the unit detail dialog's period fields and
// the compile dialog's count of errors.
#include "app/dialogs/UnitsListForm.h"
#include "app/legacy/AddressPickerForm.h"
#include "app/legacy/CompileForm.h"
#include "app/legacy/LegacyForms.h"
#include "app/legacy/UnitDetailForm.h"
#include "app/mainwindow/MainFormServices.h"
#include "common/ScriptedModal.h"
#include "common/ScriptedPrompt.h"
#include "project/UnitListTestSupport.h"
#include "views/tables/RowListModel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

namespace tarvix::test {
namespace {

// ---- Address picker ------------------------------------------------------------------------

class AddressPicker : public TUnitListTest
{
protected:
    // The picker over the project for the unit, shown in the mode.
    void Prepare(TUnit* unit, int count, int mode = 0)
    {
        // The picker is never opened as a window here: the fields are filled first and FormShow is
        // then called by hand, and the tests read rows, messages and buttons only after that.
        Form.SetMode(mode);
        Form.Unit = unit;
        Form.AddressCount = count;
        Form.FormShow();
    }
    // The row of the address as the map shows it: "image|names".
    QString RowOf(int address) const
    {
        // The row is searched by its caption, so the result does not depend on the order of the
        // rows. Address 10 with image 2 and the name ERROR gives "2|ERROR"; a row without a name
        // still ends in the bar, while an address that has no row gives an empty string.
        const TAddressMapRows& rows = Form.Rows();
        for (int row = 0; row < rows.RowCount(); ++row)
            if (rows.Caption(row) == QString::number(address))
                return QString::number(rows.ImageIndex(row)) + u'|' +
                       (rows.SubItemCount(row) ? rows.SubItem(row, 0) : QString());
        return {};
    }

    // As a member of the derived fixture the form is destroyed before the members of
    // TUnitListTest, and each test gets a new one.
    TAddressPicker_Form Form;
};

TEST_F(AddressPicker, RowsOfTheUnitsAndTheirConflicts)
{
    // Both units are put on address 10 on purpose to make the conflict. Address 20 is shared as
    // well, but there one of the two units has no outputs.
    TUnit* first = Add(QStringLiteral("RADIO"), 10);
    TUnit* second = Add(QStringLiteral("RADIO"), 10);
    TUnit* radio = Add(QStringLiteral("RADIO"), 20);
    TUnit* txOnly = Add(QStringLiteral("TXONLY"), 20);
    ASSERT_TRUE(first && second && radio && txOnly);
    Prepare(radio, 1);
    EXPECT_EQ(Form.Rows().RowCount(), 127);
    // Two units with outputs on one address: an error; a unit without
    // outputs on a used address changes nothing.
    EXPECT_EQ(RowOf(10), QStringLiteral("2|ERROR"));
    // Address 20 holds radio and txOnly, yet the row names radio alone and has image 3 instead of
    // the conflict's 2. Address 21 is free: image 1 and no name after the bar.
    EXPECT_EQ(RowOf(20), QStringLiteral("3|") + radio->GetUnitName());
    EXPECT_EQ(RowOf(21), QStringLiteral("1|"));
    // What the list shows is what the map holds.
    TRowListModel& model = *Form.Address_ListView->Model();
    ASSERT_EQ(model.Count(), 127);
    // Rows count from 0 and addresses from 1, so row 9 is address 10.
    EXPECT_EQ(model.Caption(9), QStringLiteral("10"));
    EXPECT_EQ(model.SubItem(9, 0), QStringLiteral("ERROR"));
    EXPECT_EQ(model.ImageIndex(9), 2);
}

TEST_F(AddressPicker, TheSelectedRowIsCheckedForTheUnit)
{
    // The addresses are chosen for the cases below: pair occupies 2, and radio on 10 stands in the
    // way of a run of four that starts on 8.
    TUnit* pair = Add(QStringLiteral("PAIR"), 2);
    TUnit* radio = Add(QStringLiteral("RADIO"), 10);
    TUnit* gate = Add(QStringLiteral("GATE"), 40);
    ASSERT_TRUE(pair && radio && gate);
    // Two of the messages begin with this text and differ in what follows. The line break in it is
    // part of what GetMessage returns.
    const QString several = QStringLiteral("This Unit requires 4 Addresses.  One of the required Addresses is used or "
                                           "is in error. \r\n");
    struct TCase
    {
        TUnit* Unit;
        int Count;
        int Address; // -1 selects nothing
        bool Accepted;
        QString Message;
    };
    // With four addresses, 8 needs 8 to 11 and meets radio on 10, while 12 to 15 are free. For
    // gate, 92 to 95 just fit under the limit. An odd start such as 7 gets its own message, though
    // 7 to 10 would also meet radio.
    const std::vector<TCase> cases = {
        {radio, 1, -1, false, QStringLiteral("Please make a selection.")},
        {radio, 1, 2, false, QStringLiteral("Address already used.  Please select a free address.")},
        {radio, 1, 21, true, {}},
        // A unit that needs several addresses starts on an even one.
        {pair, 4, 7, false,
         QStringLiteral("This type of unit must start on an even address.  Please make an alternative selection.")},
        {pair, 4, 8, false, several + QStringLiteral("Please make an alternative selection.")},
        {pair, 4, 12, true, {}},
        // A 240-C kind unit keeps all its addresses below 96: 94 needs 96
        // and 97.
        {gate, 4, 94, false,
         several + QStringLiteral("(ALL Addresses must be between 1 and 95 for this unit type.) Please make an "
                                  "alternative selection.")},
        {gate, 4, 92, true, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Unit->GetUnitName().toStdString() + " at " + std::to_string(c.Address));
        // One form serves every case, so unit and count are set anew each time. A refused case
        // that follows an accepted one expects Address to be -1 again: the earlier pick must not
        // survive.
        Prepare(c.Unit, c.Count);
        Form.SelectAddress(c.Address);
        EXPECT_EQ(Form.OK_BitBtn->isEnabled(), c.Accepted);
        EXPECT_EQ(Form.Address, c.Accepted ? c.Address : -1);
        EXPECT_EQ(Form.GetMessage(), c.Message);
        // The form is never shown, so isVisible would be false for each of its children. isHidden
        // tells whether the memo itself was hidden.
        EXPECT_EQ(Form.Memo_Error->isHidden(), c.Message.isEmpty());
    }
}

TEST_F(AddressPicker, AUnitWithoutOutputsSharesTheAddressOfAnother)
{
    TUnit* txOnly = Add(QStringLiteral("TXONLY"), 30);
    TUnit* other = Add(QStringLiteral("TXONLY"), 31);
    TUnit* radio = Add(QStringLiteral("RADIO"), 32);
    ASSERT_TRUE(txOnly && other && radio);
    // The picker now works for a unit without outputs. Address 30 is taken by another such unit
    // and is accepted; address 32 belongs to a unit with outputs and is refused.
    Prepare(other, 1);
    Form.SelectAddress(30);
    EXPECT_TRUE(Form.OK_BitBtn->isEnabled()) << Form.Memo_Error->toPlainText().toStdString();
    Form.SelectAddress(32);
    EXPECT_FALSE(Form.OK_BitBtn->isEnabled());
}

TEST_F(AddressPicker, TheUnitDialogsPickThroughThePickerAndItsDetails)
{
    TUnit* radio = Add(QStringLiteral("RADIO"), 10);
    ASSERT_NE(radio, nullptr);
    // The scripts must be queued before the call that opens the dialog, because that call returns
    // only once the dialog has closed.
    TScriptedModal modal;
    modal.Expect<TAddressPicker_Form>([radio](TAddressPicker_Form& picker) {
        EXPECT_EQ(picker.windowTitle(), QStringLiteral("Address Picker"));
        EXPECT_EQ(picker.GetMode(), 1);
        picker.SelectAddress(10);
        // The units of the row under "Unit Details".
        TScriptedModal details;
        // The details list opens on top of the picker, so it needs a script of its own, queued
        // before the menu action is triggered.
        details.Expect<TForm_UnitsList>([radio](TForm_UnitsList& list) {
            EXPECT_EQ(list.windowTitle(), QStringLiteral("Unit Details"));
            ASSERT_EQ(list.ListView_Units->Model()->Count(), 1);
            EXPECT_EQ(list.ListView_Units->Model()->Caption(0), radio->GetUnitName());
            list.Cancel_BitBtn->click();
        });
        picker.Context_AddressMapDetails->trigger();
        picker.SelectAddress(44);
        // The signal is emitted directly, with the current index that SelectAddress(44) has just
        // set. It stands for the user's double click, which picks the row and closes the picker
        // without OK.
        picker.Address_ListView->doubleClicked(picker.Address_ListView->currentIndex());
    });
    int address = -1;
    EXPECT_TRUE(PickUnitAddressWithPicker(radio, 1, 1, false, address));
    EXPECT_EQ(address, 44);

    // Cancel picks nothing.
    modal.Expect<TAddressPicker_Form>([](TAddressPicker_Form& picker) { picker.Cancel_BitBtn->click(); });
    // Set back to -1 so that the check after Cancel shows the variable untouched, not the 44 of
    // the first pick.
    address = -1;
    EXPECT_FALSE(PickUnitAddressWithPicker(radio, 0, 1, false, address));
    EXPECT_EQ(address, -1);
    // The kept picker must not outlive the project with its rows' units.
    FreeLegacyForms();
}

// ---- Unit detail ------------------------------------------------------------------------------

// A detail that takes whatever the form holds.
class TRecordingDetail : public TUnitDetail
{
public:
    TRecordingDetail() : TUnitDetail(26, QStringLiteral("Period"), QString(), QString(), QString(), QString()) {}
    void RefreshValue() override {}
    // Stands in for a detail's own check; a test sets Passes to false to make the form's OK fail
    // after its boxes were found valid.
    bool CheckEntry(IUnitDetailForm&) override { return Passes; }
    void ApplyEntry(IUnitDetailForm& form) override
    {
        // Counting the calls, instead of setting a flag, lets a test see that a second, refused OK
        // did not apply the entry again.
        ++Applied;
        form.GetPeriod(Days, Hours, Minutes, Seconds, Disabled);
    }
    bool Passes = true;
    int Applied = 0;
    // The numbers start at -1, which no accepted entry gives, so a test can tell a period that was
    // read from one that was never asked for.
    int Days = -1;
    int Hours = -1;
    int Minutes = -1;
    double Seconds = -1;
    bool Disabled = false;
};

QString PeriodBoxes(const TForm_UnitDetail& form)
{
    // The texts are joined exactly as the boxes hold them, without trimming or padding, so that
    // "1" and "01" compare as different.
    return form.Edit_TimerDays->text() + u'/' + form.Edit_TimerHours->text() + u'/' + form.Edit_TimerMinutes->text() +
           u'/' + form.Edit_TimerSeconds->text();
}

TEST(UnitDetailDialog, ThePeriodSplitsIntoDaysHoursMinutesAndSeconds)
{
    struct TCase
    {
        quint32 Hundredths;
        bool DisableAllowed;
        QString Boxes;
        bool DisableShown;
        bool Disabled;
    };
    // The period counts hundredths of a second. 8640000 is 86400 s, one day; 12345 is 123.45 s,
    // which is 2 minutes and 3.45 seconds. The third case fills every box to its largest value
    // below the next carry, with 3 days in front.
    const std::vector<TCase> cases = {
        {8640000, false, QStringLiteral("1/0/0/0"), false, false},
        {12345, false, QStringLiteral("0/0/2/3.45"), false, false},
        {8640000 * 3 + 360000 * 23 + 6000 * 59 + 5999, true, QStringLiteral("3/23/59/59.99"), true, false},
        // Zero disables only where disabling is allowed.
        {0, true, QStringLiteral("0/0/0/0"), true, true},
        {0, false, QStringLiteral("0/0/0/0"), false, false},
    };
    TForm_UnitDetail form;
    form.ShowTimePanel();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Hundredths);
        // The form is reused, so the last case also shows that a period of zero without disabling
        // unticks the box and enables the edits which the case before it had disabled.
        form.SetPeriod(c.Hundredths, c.DisableAllowed);
        EXPECT_EQ(PeriodBoxes(form), c.Boxes);
        EXPECT_EQ(!form.CheckBox_DisableTime->isHidden(), c.DisableShown);
        EXPECT_EQ(form.CheckBox_DisableTime->isChecked(), c.Disabled);
        EXPECT_EQ(form.Edit_TimerHours->isEnabled(), !c.Disabled);
    }
}

TEST(UnitDetailDialog, OKChecksThePeriodBoxesInOrder)
{
    TestPrompt().SetLenient(true);
    struct TCase
    {
        QStringList Boxes; // days, hours, minutes, seconds
        QString Error;     // empty: accepted
        QString Shown;     // the boxes after OK
    };
    // An accepted entry is written back with days, hours and minutes trimmed and padded to two
    // digits, so " 12 " becomes "12" and "7" becomes "07". The seconds stay as typed, spaces
    // included. Each refused case has one bad box, and an empty box counts as bad.
    const std::vector<TCase> cases = {
        {{"1", "7", "5", "3.5"}, {}, QStringLiteral("01/07/05/3.5")},
        {{" 12 ", "23", "0", " 2 "}, {}, QStringLiteral("12/23/00/ 2 ")},
        {{"1", "x7", "5", "0"}, QStringLiteral("Please enter a valid number of hours"), {}},
        {{"", "1", "1", "1"}, QStringLiteral("Please enter a valid number of days"), {}},
        {{"1", "1", "7x", "1"}, QStringLiteral("Please enter a valid number of minutes"), {}},
        {{"1", "1", "1", "1.2.3"}, QStringLiteral("Please enter a valid number of seconds"), {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Boxes.join(u':').toStdString());
        // A new form and a new detail for each case, so that the dialog's result and the count of
        // applied entries start afresh.
        TForm_UnitDetail form;
        TRecordingDetail detail;
        form.ShowTimePanel();
        // One second, with disabling not allowed, so the boxes are enabled and the disable box
        // plays no part. The texts set below replace what this puts in the boxes.
        form.SetPeriod(100, false);
        form.SetCurrentDetail(&detail, nullptr);
        form.Edit_TimerDays->setText(c.Boxes.at(0));
        form.Edit_TimerHours->setText(c.Boxes.at(1));
        form.Edit_TimerMinutes->setText(c.Boxes.at(2));
        form.Edit_TimerSeconds->setText(c.Boxes.at(3));
        TestPrompt().Clear();
        TestPrompt().SetLenient(true);
        form.OK_BitBtn->click();
        if (c.Error.isEmpty()) {
            EXPECT_EQ(form.result(), mrOk);
            EXPECT_EQ(detail.Applied, 1);
            EXPECT_EQ(PeriodBoxes(form), c.Shown);
            EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
        } else {
            EXPECT_EQ(detail.Applied, 0);
            // Comparing the whole list also checks that a bad box is reported once and no second
            // message follows.
            EXPECT_EQ(TestPrompt().Texts(), QStringList{c.Error});
        }
    }
}

TEST(UnitDetailDialog, DisableZeroesThePeriodAndARefusedDetailKeepsTheDialogOpen)
{
    TestPrompt().SetLenient(true);
    TForm_UnitDetail form;
    TRecordingDetail detail;
    form.ShowTimePanel();
    form.SetPeriod(12345, true);
    form.SetCurrentDetail(&detail, nullptr);
    EXPECT_FALSE(form.CheckBox_DisableTime->isChecked());
    form.CheckBox_DisableTime->click();
    EXPECT_EQ(PeriodBoxes(form), QStringLiteral("0/0/0/0"));
    EXPECT_FALSE(form.Edit_TimerSeconds->isEnabled());
    form.OK_BitBtn->click();
    EXPECT_EQ(detail.Applied, 1);
    EXPECT_TRUE(detail.Disabled);
    // The three fields start at -1 each, so a sum of 0 also proves that they were written;
    // untouched they would give -3.
    EXPECT_EQ(detail.Days + detail.Hours + detail.Minutes, 0);
    form.CheckBox_DisableTime->click();
    EXPECT_TRUE(form.Edit_TimerSeconds->isEnabled());

    // The detail's own check refusing: nothing applied, no OK.
    detail.Passes = false;
    // The OK above left mrOk as the result. Without this reset the last check could not tell a
    // refused OK from the old one.
    form.setResult(mrNone);
    form.OK_BitBtn->click();
    EXPECT_EQ(detail.Applied, 1);
    EXPECT_NE(form.result(), mrOk);
}

TEST(UnitDetailDialog, TheLayoutsShowTheirPanels)
{
    // One form runs through the three layouts, so each call must also hide what the one before it
    // showed: the check box has to go when the value panel comes, and the text panel when the time
    // panel does.
    TForm_UnitDetail form;
    form.ShowCheckBoxPanel();
    EXPECT_TRUE(form.Panel_Text->isHidden() && form.Panel_Time->isHidden() && form.GroupBox_Range->isHidden());
    EXPECT_FALSE(form.CheckBox->isHidden());
    form.ShowValuePanel();
    EXPECT_FALSE(form.Panel_Text->isHidden() || form.GroupBox_Range->isHidden());
    EXPECT_TRUE(form.Panel_Time->isHidden() && form.CheckBox->isHidden());
    form.ShowTimePanel();
    EXPECT_FALSE(form.Panel_Time->isHidden() || form.GroupBox_Range->isHidden());
    EXPECT_TRUE(form.Panel_Text->isHidden());
}

// ---- Compile ------------------------------------------------------------------------------------

using CompileDialog = TUnitListTest;

TEST_F(CompileDialog, ErrorsAreCountedAndLeaveTheProjectUncompiled)
{
    TTheCompile_Form form;
    TServiceScope scope;
    // The host is copied, two of its callbacks are replaced and the copy is installed, so the rest
    // of the host works as before. The callbacks hold a reference to the form, which is declared
    // before the scope and therefore outlives it.
    TProjectHost host = ProjectHost();
    host.AddCompileLine = [&form](const QString& text) { form.AddLine(text); };
    host.AddCompileError = [&form](const QString& text) { form.AddError(text); };
    scope.Install(ProjectHostSeam(), host);
    // The list is handed over while it holds neither unit. Both are added later and still
    // compiled, so the form must read the list when Compile is clicked and not keep a copy from
    // here.
    form.SetUnits(Units);
    TUnit* good = Add(QStringLiteral("RADIO"), 20);
    TUnit* missing = Add(QStringLiteral("RADIO"), 21);
    ASSERT_TRUE(good && missing);

    form.Compile_BitBtn->click();
    EXPECT_TRUE(form.GetCompiled());
    EXPECT_EQ(form.Compiled_Label->text(), QStringLiteral("COMPILED"));
    EXPECT_EQ(form.Compiler_ProgressBar->value(), 100);
    EXPECT_TRUE(form.Error_Memo->toPlainText().endsWith(QStringLiteral("Finished\nErrors = 0\nWarnings = 0")));

    // Taking the addresses from one unit makes exactly one error. The compile still runs to its
    // end, and the expected lines hold nothing of the first run, so the memo is emptied at each
    // start.
    missing->GetAddresses()->DeleteAll();
    form.Compile_BitBtn->click();
    const QStringList lines = form.Error_Memo->toPlainText().split(u'\n');
    EXPECT_EQ(lines,
              QStringList({QStringLiteral("Compiling Unit: ") + good->GetUnitName(),
                           QStringLiteral("Compiling Unit: ") + missing->GetUnitName(),
                           QStringLiteral("* * * Not Enough Addresses for Unit: ") + missing->GetUnitName() +
                               QStringLiteral(" * * *"),
                           QStringLiteral("Finished"), QStringLiteral("Errors = 1"), QStringLiteral("Warnings = 0")}));
    // The first run had set the flag, so this shows that a failed compile takes it back.
    EXPECT_FALSE(form.GetCompiled());
    EXPECT_EQ(form.Compiled_Label->text(), QStringLiteral("Uncompiled"));
    EXPECT_EQ(form.Compiled_Label->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_FALSE(form.Cancel_BitBtn->isEnabled());
}

} // namespace
} // namespace tarvix::test
