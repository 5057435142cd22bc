// The value and selection dialogs: the two-value dialog and its check, the
// output selection of a run of outputs, the unit list and the number
// question, driven through their controls.
#include "app/dialogs/EditValuesForm.h"
#include "app/dialogs/SpinEditForm.h"
#include "app/dialogs/UnitIOMultiSelectForm.h"
#include "app/dialogs/UnitsListForm.h"
#include "common/ScriptedModal.h"
#include "common/ScriptedPrompt.h"
#include "common/TestSupport.h"
#include "devices/units/EditValuesDialog.h"
#include "legacy/LegacyTestSupport.h"
#include "project/unitlist/UnitAddressList.h"
#include "views/tables/RowListModel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace tarvix::test {
namespace {

// ---- Two values -------------------------------------------------------------------------

TEST(EditValuesDialog, ARefusingCheckKeepsTheDialogOpenAndCancelAnswersFalse)
{
    TestPrompt().SetLenient(true);
    TForm_EditValues form;
    TEditValuesRequest request;
    // Label is only a heading over the dialog. Each value has its own name, its range text shown
    // as a note, and its starting text.
    request.Caption = QStringLiteral("Post-linearisation");
    request.Label = QStringLiteral("Unit");
    request.Name1 = QStringLiteral("Offset");
    request.Range1 = QStringLiteral("(-32767 to 32768)");
    request.Value1 = QStringLiteral("0");
    request.Name2 = QStringLiteral("Slope");
    request.Range2 = QStringLiteral("(0 to 16)");
    request.Value2 = QStringLiteral("1");
    QStringList checked;
    // The list records each call as "first/second", so the test sees how often the check ran as
    // well as with what. Just a first value of "x" is refused. The lambda holds a reference, so
    // the list must outlive the request.
    request.Validate = [&checked](const QString& first, const QString& second) {
        checked.append(first + u'/' + second);
        return first != QLatin1String("x");
    };

    // OK with a refused entry stays; the next OK with an accepted one closes.
    TScriptedModal modal;
    // The script is queued before the dialog is run, because the call that shows it returns only
    // once the dialog has closed. The handler does its clicking while the dialog is up.
    modal.Expect<TForm_EditValues>([](TForm_EditValues& shown) {
        EXPECT_EQ(shown.windowTitle(), QStringLiteral("Post-linearisation"));
        EXPECT_EQ(shown.Label10->text(), QStringLiteral("Unit"));
        EXPECT_EQ(shown.Label_Value1->text(), QStringLiteral("Offset"));
        EXPECT_EQ(shown.Label_Value2Note->text(), QStringLiteral("(0 to 16)"));
        EXPECT_EQ(shown.Edit_Value2->text(), QStringLiteral("1"));
        shown.Edit_Value1->setText(QStringLiteral("x"));
        shown.OK_BitBtn->click();
        EXPECT_TRUE(shown.isVisible());
        // A refused OK must leave no accepted answer behind, or closing the dialog later could
        // pass for an OK.
        EXPECT_FALSE(shown.Result);
        shown.Edit_Value1->setText(QStringLiteral("-100"));
        shown.OK_BitBtn->click();
    });
    QString first;
    QString second;
    EXPECT_TRUE(RunEditValuesDialog(form, request, first, second));
    EXPECT_EQ(first, QStringLiteral("-100"));
    EXPECT_EQ(second, QStringLiteral("1"));
    // Two clicks on OK give two calls of the check: "x/1" is refused, then "-100/1" is accepted.
    // The second value was never edited and goes in as its starting "1".
    EXPECT_EQ(checked, (QStringList{QStringLiteral("x/1"), QStringLiteral("-100/1")}));

    // Cancel answers false without asking the check.
    checked.clear();
    modal.Expect<TForm_EditValues>([](TForm_EditValues& shown) {
        shown.Edit_Value1->setText(QStringLiteral("5"));
        shown.Cancel_BitBtn->click();
    });
    // It still holds "-100" from the accepted run. Emptied here, it shows whether Cancel writes to
    // the caller's strings.
    first.clear();
    EXPECT_FALSE(RunEditValuesDialog(form, request, first, second));
    EXPECT_TRUE(first.isEmpty());
    EXPECT_TRUE(checked.isEmpty());
}

TEST(EditValuesDialog, WithoutACheckOKCloses)
{
    TForm_EditValues form;
    TScriptedModal modal;
    modal.Expect<TForm_EditValues>([](TForm_EditValues& shown) { shown.OK_BitBtn->click(); });
    // After the caption come three label and value pairs, then a name, a starting value and a
    // range text for each of the two entries. The null at the end is the check, so OK has nothing
    // to ask and closes at once.
    EXPECT_TRUE(form.Execute(QStringLiteral("Values"), QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("B"),
                             QStringLiteral("2"), QStringLiteral("C"), QStringLiteral("3"), QStringLiteral("Low"),
                             QStringLiteral("10"), QString(), QStringLiteral("High"), QStringLiteral("20"), QString(),
                             nullptr));
    EXPECT_EQ(form.Label31->text(), QStringLiteral("3"));
    EXPECT_EQ(form.Edit_Value2->text(), QStringLiteral("20"));
}

// ---- Output run and unit list -----------------------------------------------------------

// A legacy unit whose I/O numbers are the points' addresses.
class TOutputsUnit : public TLegacyTestUnit
{
public:
    TObjectBasic* GetInputOutput(int number) const override
    {
        // A unit without a list of inputs and outputs answers null, the same as a caller gets for
        // a number that finds no point.
        const TInputOutputs* list = InputOutputsOf(this);
        return list ? list->FindByAddress(number) : nullptr;
    }
};

class SelectionDialogs : public TLegacyProjectTest
{
protected:
    void SetUp() override
    {
        TLegacyProjectTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before its project is used.
        if (HasFatalFailure())
            return;
        // The class is registered before Add makes the unit, since the lookup by address exists
        // only in TOutputsUnit.
        Classes.Register(UnitClasses(), QStringLiteral("*"),
                         {[](IObjectInterface*) { return std::make_unique<TOutputsUnit>(); }});
        // Three digital outputs at the addresses 1..3; no other point has one.
        TLegacyTestUnit::IOAddresses = [](TIOType type, int number) { return type == TIOType::DOT ? number : -1; };
        Unit = Add(QStringLiteral("ALL"), 5);
        ASSERT_NE(Unit, nullptr);
        TInputOutputs& list = IOOf(Unit);
        // Items that are no input or output come back null from the cast, and points without an
        // address have -1. Both are passed over, which leaves the outputs in list order.
        for (int i = 0; i < list.Count(); ++i)
            if (TInputOutput* io = TInputOutput::AsInputOutput(list.Item(i)); io && io->GetAddress() > 0)
                Outputs.append(io);
        // The tests index 0 to 2 without checking, and they count on Outputs[n] having the address
        // n + 1.
        ASSERT_EQ(Outputs.size(), 3);
    }
    // The row of the output in the list of outputs; -1 for none.
    static int RowOf(const TRowListView* view, const TInputOutput* output)
    {
        // Rows are matched by the pointer they carry, not by caption, so outputs with equal
        // captions are still told apart.
        const TRowListModel& model = *view->Model();
        for (int row = 0; row < model.Count(); ++row)
            if (model.RowData(row) == output)
                return row;
        return -1;
    }
    // The rows of a list: caption and address.
    static QStringList Rows(const TRowListView* view)
    {
        QStringList rows;
        // Each row becomes one string, such as "Unrecognised IO@4", so a whole list can be
        // compared in one step. SubItem 0 is the first column after the caption.
        const TRowListModel& model = *view->Model();
        for (int row = 0; row < model.Count(); ++row)
            rows.append(model.Caption(row) + u'@' + model.SubItem(row, 0));
        return rows;
    }

    TServiceScope Classes;
    TLegacyTestUnit* Unit = nullptr;
    // The pointers are borrowed from the unit's own list and are valid only as long as the unit
    // is.
    QList<TInputOutput*> Outputs;
};

TEST_F(SelectionDialogs, TypingTheFirstAddressListsTheRunWithUnrecognisedOutputs)
{
    TForm_UnitIOMultiSelect form;
    // The 2 is the length of the run: typing 3 below must list the addresses 3 and 4.
    form.InitWithoutFirstOutput(Unit, 2);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Block mapping output selection"));
    // Every output of the unit, those without an address too.
    EXPECT_GT(form.ListView_DestIO->Model()->Count(), 3);
    EXPECT_TRUE(form.Edit_FirstIO->text().isEmpty());
    EXPECT_TRUE(Rows(form.ListView_DestinationIOs).isEmpty());

    QTest::keyClicks(form.Edit_FirstIO, QStringLiteral("3"));
    EXPECT_EQ(form.FirstAddress, 3);
    // A typed address sets FirstAddress alone. FirstOutput stays null even though an output has
    // the address 3; picking a row, as in the next test, sets both.
    EXPECT_EQ(form.FirstOutput, nullptr);
    EXPECT_EQ(Rows(form.ListView_DestinationIOs),
              (QStringList{Outputs[2]->GetCaption() + QStringLiteral("@3"), QStringLiteral("Unrecognised IO@4")}));
    // The output at the typed address is the selected row.
    EXPECT_EQ(form.ListView_DestIO->Model()->SelectedRows(), QList<int>{RowOf(form.ListView_DestIO, Outputs[2])});
    // Selecting a row can itself fill this field, so the selection made in answer to typing must
    // not disturb what the user has typed.
    EXPECT_EQ(form.Edit_FirstIO->text(), QStringLiteral("3"));

    // A letter clears the run and nothing is chosen; Apply refuses.
    QTest::keyClick(form.Edit_FirstIO, Qt::Key_A);
    // The field now reads "3a", which is no number, and -1 stands for no address.
    EXPECT_EQ(form.FirstAddress, -1);
    EXPECT_TRUE(Rows(form.ListView_DestinationIOs).isEmpty());
    EXPECT_TRUE(form.ListView_DestIO->Model()->SelectedRows().isEmpty());
    TestPrompt().Clear();
    form.OK_BitBtn->click();
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("No IO selected")});
    EXPECT_TRUE(form.isVisible());
}

TEST_F(SelectionDialogs, ClickingAnOutputStartsTheRunThereAndApplyHandsItBack)
{
    TForm_UnitIOMultiSelect form;
    form.InitWithFirstOutput(Unit, Outputs[0], 3);
    form.show();
    EXPECT_EQ(form.Edit_FirstIO->text(), QStringLiteral("1"));
    EXPECT_EQ(Rows(form.ListView_DestinationIOs), (QStringList{Outputs[0]->GetCaption() + QStringLiteral("@1"),
                                                               Outputs[1]->GetCaption() + QStringLiteral("@2"),
                                                               Outputs[2]->GetCaption() + QStringLiteral("@3")}));
    // Selecting the row through the model acts as the click. The run keeps its length of 3 and
    // moves from 1, 2, 3 to 2, 3, 4, where 4 has no output.
    form.ListView_DestIO->Model()->SelectAndShow(RowOf(form.ListView_DestIO, Outputs[1]));
    EXPECT_EQ(form.FirstOutput, Outputs[1]);
    EXPECT_EQ(form.FirstAddress, 2);
    EXPECT_EQ(form.Edit_FirstIO->text(), QStringLiteral("2"));
    EXPECT_EQ(Rows(form.ListView_DestinationIOs).last(), QStringLiteral("Unrecognised IO@4"));
    form.OK_BitBtn->click();
    EXPECT_EQ(form.result(), mrOk);
    // An unrecognised output at the end of the run does not stop Apply: the dialog closes without
    // a message.
    EXPECT_TRUE(TestPrompt().Texts().isEmpty());
}

TEST_F(SelectionDialogs, ADoubleClickChoosesThatUnitAndOKWithoutARowChoosesNone)
{
    TLegacyTestUnit* other = Add(QStringLiteral("PLAIN"), 9);
    ASSERT_NE(other, nullptr);
    other->SetUnitName(QStringLiteral("Reservoir"));
    TUnitAddressItemList units;
    // The order of adding is the order of the rows: the fixture's unit is row 0 and "Reservoir" is
    // row 1.
    AddUnitWithItsAddress(units, Unit);
    AddUnitWithItsAddress(units, other);
    TForm_UnitsList form;
    form.ShowUnits(units, QStringLiteral("Unit Details"));
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Unit Details"));
    const TRowListModel& rows = *form.ListView_Units->Model();
    ASSERT_EQ(rows.Count(), 2);
    EXPECT_EQ(rows.Caption(1), QStringLiteral("Reservoir"));
    EXPECT_EQ(rows.SubItem(1, 0), QStringLiteral("9"));
    EXPECT_EQ(rows.SubItem(1, 1), QString::number(other->GetSecondaryAddress()));

    form.OK_BitBtn->click();
    EXPECT_EQ(form.result(), mrOk);
    // The result is mrOk even with nothing selected, so a caller has to test SelectedItem for null
    // as well as the result.
    EXPECT_EQ(form.SelectedItem, nullptr);

    form.ShowUnits(units, QStringLiteral("Units"));
    form.show();
    // Pending events are handled first so that the list is laid out; the row's rectangle is used
    // for the mouse position.
    QCoreApplication::processEvents();
    QWidget* viewport = form.ListView_Units->viewport();
    const QRect second = form.ListView_Units->visualRect(rows.index(1, 0));
    // The single click comes first, as with a real mouse, and makes this the pressed row, which an
    // item view expects before it takes a double click there.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, second.center());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), mrOk);
    ASSERT_NE(form.SelectedItem, nullptr);
    EXPECT_EQ(form.SelectedItem->Unit, other);
}

// ---- A number -------------------------------------------------------------------------

TEST(SpinEditDialog, TheValueComesBackLimitedWhateverTheAnswer)
{
    // Typed is set in the spin box and Result is what the caller gets: 200 comes back as 95, the
    // maximum. Cancel hands back the 7 too.
    const struct
    {
        const char* Name;
        int Typed;
        bool Ok;
        int Result;
    } cases[] = {{"OK", 42, true, 42}, {"above the maximum", 200, true, 95}, {"Cancel", 7, false, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedModal modal;
        modal.Expect<TForm_SpinEdit>([&c](TForm_SpinEdit& shown) {
            EXPECT_EQ(shown.windowTitle(), QStringLiteral("Change Broadcast Address"));
            EXPECT_EQ(shown.Label_Field->text(), QStringLiteral("Broadcast Address"));
            EXPECT_EQ(shown.SpinEdit->value(), 10);
            shown.SpinEdit->setValue(c.Typed);
            (c.Ok ? shown.OK_BitBtn : shown.Cancel_BitBtn)->click();
        });
        // Starting from -1, which no case expects, shows that the function wrote the result even
        // when Cancel was clicked.
        int result = -1;
        // Only the return value tells OK from Cancel, as the result changes in both cases. The 10
        // is the starting value and the 95 the maximum.
        EXPECT_EQ(EditIntegerWithSpinEdit(nullptr, QStringLiteral("Change Broadcast Address"),
                                          QStringLiteral("Broadcast Address"), result, 10, 95, 0),
                  c.Ok);
        EXPECT_EQ(result, c.Result);
    }
}

// The two-value dialog (kept for the program) and the number dialog open
// with the focus in their first value, selected: Return after the keys
// typed gives back what was typed, also at the second showing.
TEST(ValueDialogsFocus, WhatIsTypedReplacesTheFirstValueEachTime)
{
    // One form serves both rounds, so the second showing starts with whatever the first left in
    // it.
    TForm_EditValues form;
    for (const QString& typed : {QStringLiteral("12"), QStringLiteral("34")}) {
        SCOPED_TRACE(typed.toStdString());
        TScriptedModal modal;
        modal.Expect<TForm_EditValues>([&](TForm_EditValues& shown) {
            // Focus may arrive only after the window is shown and active, so it is waited for. The
            // keys below name no widget and go to whichever has the focus.
            EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == shown.Edit_Value1; }, 2000));
            // In the second round this also shows that Execute put "10" back over the "12" typed
            // before. With the text selected, the keys replace it instead of adding to it.
            EXPECT_EQ(shown.Edit_Value1->selectedText(), QStringLiteral("10"));
            QTest::keyClicks(nullptr, typed);
            // Calling click() moves no focus, so the entry is made to lose it first, as it would
            // when a user leaves the field.
            shown.OK_BitBtn->setFocus();
            shown.OK_BitBtn->click();
        });
        EXPECT_TRUE(form.Execute(QStringLiteral("Values"), QString(), QString(), QString(), QString(), QString(),
                                 QString(), QStringLiteral("Low"), QStringLiteral("10"), QString(),
                                 QStringLiteral("High"), QStringLiteral("20"), QString(), nullptr));
        EXPECT_EQ(form.Edit_Value1->text(), typed);
    }
    TScriptedModal modal;
    modal.Expect<TForm_SpinEdit>([](TForm_SpinEdit& shown) {
        EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == shown.SpinEdit; }, 2000));
        // The 42 can come out only if the starting 10 was selected; otherwise its digits would
        // stay in the text beside those typed.
        QTest::keyClicks(nullptr, QStringLiteral("42"));
        shown.OK_BitBtn->click();
    });
    int result = -1;
    EXPECT_TRUE(EditIntegerWithSpinEdit(nullptr, QStringLiteral("Change Broadcast Address"),
                                        QStringLiteral("Broadcast Address"), result, 10, 95, 0));
    EXPECT_EQ(result, 42);
}

} // namespace
} // namespace tarvix::test
