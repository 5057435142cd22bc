// The I/O views of an N8 unit over a project's unit: the five kind pages
// and their rows, the Scaling switch, F2 into the edit dialog, the I/O page
// with and without thermocouple settings, the edit dialog's rows and
// checks, and the RBX description page, rows and dialog.

#include "FrameTestSupport.h"
#include "TreeTestSupport.h"

#include "common/ScriptedModal.h"
#include "n8model/N8ViewClasses.h"
#include "n8model/io/IOsN8.h"
#include "n8model/io/RBXDescriptions.h"
#include "n8model/io/ThermoCouple.h"
#include "n8model/units/UnitsN8.h"
#include "views/ViewsServices.h"
#include "views/n8/UnitThermocoupleFrame.h"
#include "views/n8/io/IOEditForm.h"
#include "views/n8/io/IOListRows.h"
#include "views/n8/io/IOPages.h"
#include "views/n8/io/RBXDescriptionViews.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace tarvix::test;

namespace {

// An N8 unit of a project, made once the views' classes are in place.
class TN8IOViewsTest : public TN8ProjectTest
{
protected:
    // The view classes are registered before the project is made, because the model objects take
    // their form, row and frame classes when they are created. The assertions end the setup early
    // on a null unit or list, and the test body is then not run.
    void SetUp() override
    {
        FViews.emplace();
        RegisterViewClasses(*FViews);
        TN8ProjectTest::SetUp();
        Unit = AddN8(12);
        ASSERT_NE(Unit, nullptr);
        IOs = Unit->GetIOs();
        ASSERT_NE(IOs, nullptr);
        Host.resize(1000, 600);
    }
    // Undoes SetUp in reverse: the project goes while the view services are still there, and the
    // services go last. Prompts left by the test are cleared first, so that none reach the next
    // test.
    void TearDown() override
    {
        TestPrompt().Clear();
        TN8ProjectTest::TearDown();
        FViews.reset();
    }
    // A page of the I/O list in the shown host.
    template <class TPage> TPage* Show(QWidget* made)
    {
        // A page of another class gives null, which the callers catch with an assertion before
        // they use it.
        auto* page = dynamic_cast<TPage*>(made);
        if (!page)
            return nullptr;
        // The page is attached and prepared before it is shown, so that its rows exist when the
        // host appears. The host is then shown as the active window, which the tests with keys and
        // focus rely on.
        page->AttachToModel();
        page->PrepareShow();
        page->show();
        Host.ShowActive();
        return page;
    }
    // Reads the captions from the model's horizontal header, the same place the table view takes
    // them from, so a change of layout shows up here at once.
    static QStringList Headings(TFrame_DrawGrid& grid)
    {
        QStringList captions;
        for (int column = 0; column < grid.ColumnCount(); ++column)
            captions.append(grid.Model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        return captions;
    }
    // Rows count from the first data row, without the heading. A cell without data gives an empty
    // string, because an invalid variant converts to one.
    static QString Cell(TFrame_DrawGrid& grid, int row, int column)
    {
        return grid.Model()->index(row, column).data().toString();
    }
    // The address tells the kind of point in these tests: digital outputs start at 1, digital
    // inputs at 10001, analogue inputs at 30001, analogue outputs at 40001 and pulsed outputs at
    // 46001. The row in a page is the distance from that start, so 30009 is row 8.
    TIO* PointAt(qint32 address) const { return IOs->FindByAddress(address); }

    THostWindow Host;
    // Unit and IOs belong to the project and are only borrowed here; they must not be used once
    // TearDown has run.
    TUnitN8* Unit = nullptr;
    TIOs* IOs = nullptr;

private:
    // Optional, so that the services start and end at chosen points in SetUp and TearDown instead
    // of with the fixture object.
    std::optional<TServiceScope> FViews;
};

TEST_F(TN8IOViewsTest, EachKindPageListsItsPointsUnderItsHeadings)
{
    // Each entry pairs the list's factory call with what its page must show. FirstRow is compared
    // cell by cell with the first point, so its order must match Headings.
    const struct
    {
        std::function<QWidget*(TIOs&, QWidget*)> Make;
        const char* Caption;
        int Rows;
        QStringList Headings;
        QStringList FirstRow;
    } kinds[] = {
        {[](TIOs& l, QWidget* p) { return l.CreateDigitalInputsFrame(p); },
         "Digital Inputs",
         8,
         {"#", "Name", "Debounce Time", "Address"},
         {"1", "DI1", "0.5", "10001"}},
        {[](TIOs& l, QWidget* p) { return l.CreateDigitalOutputsFrame(p); },
         "Digital Outputs",
         8,
         {"#", "Name", "Fail-Safe Time(sec)", "Fail-Safe State", "Address"},
         {"1", "DO1", "Disabled", "OFF", "1"}},
        {[](TIOs& l, QWidget* p) { return l.CreatePulsedOutputsFrame(p); },
         "Pulsed Outputs",
         4,
         {"#", "Name", "Update Time", "Address"},
         {"1", "PO1", "5", "46001"}},
        {[](TIOs& l, QWidget* p) { return l.CreateAnalogueInputsFrame(p); },
         "Analogue Inputs",
         16,
         {"#", "Name", "Filter(sec)", "Lower Setpoint", "Upper Setpoint", "Invert", "Window", "Address", "Low", "High"},
         {"1", "AI1 (0-20mA)", "5", "0", "0", "OFF", "OFF", "30001", "0.00mA => 0mA", "20.00mA => 20mA"}},
        {[](TIOs& l, QWidget* p) { return l.CreateAnalogueOutputsFrame(p); },
         "Analogue Outputs",
         2,
         {"#", "Name", "Fail-Safe Time(sec)", "Fail-Safe Value (mA)", "Address"},
         {"1", "AO1", "120", "1", "40001"}},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.Caption);
        auto* page = Show<TFrame_ViewIOsBase>(kind.Make(*IOs, &Host));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GroupBox_Table->title(), QLatin1String(kind.Caption));
        EXPECT_EQ(page->GetIOs(), IOs);
        TFrame_DrawGrid& grid = *page->Frame_Table;
        EXPECT_EQ(Headings(grid), kind.Headings);
        // RowCount includes the heading row, while the model's row numbers do not. Eight digital
        // inputs give a RowCount of 9, and their last data row is row 7.
        ASSERT_EQ(grid.RowCount() - 1, kind.Rows) << "data rows below the heading";
        QStringList first;
        for (int column = 0; column < grid.ColumnCount(); ++column)
            first.append(Cell(grid, 0, column));
        EXPECT_EQ(first, kind.FirstRow);
        // The first column numbers the points from 1, so the last row shows the count itself.
        EXPECT_EQ(Cell(grid, kind.Rows - 1, 0), QString::number(kind.Rows));
        // Only the analogue input page offers the Scaling switch.
        auto* analogue = dynamic_cast<TFrame_ViewAnalogue*>(page);
        // Sixteen rows mark the analogue input page, the only one in the table with that many. A
        // page that is not a TFrame_ViewAnalogue fails the cast and counts as having no switch;
        // the analogue output page must have its panel hidden.
        EXPECT_EQ(analogue && analogue->Panel_GroupTop->isVisible(), kind.Rows == 16);
        // Removes the page from the host, so that the next kind is shown there alone.
        delete page;
    }
}

TEST_F(TN8IOViewsTest, CellsFollowThePointsValues)
{
    // Both pages are open before any value changes, so the cells checked below must follow the
    // points and not a copy made when the page was filled.
    auto* outputs = Show<TFrame_ViewDigitalOutputs>(IOs->CreateDigitalOutputsFrame(&Host));
    auto* inputs = Show<TFrame_ViewAnalogueInputs>(IOs->CreateAnalogueInputsFrame(&Host));
    ASSERT_TRUE(outputs && inputs);
    // Address 2 is the second digital output, so its values are expected in row 1. Row 0 belongs
    // to an untouched point and must still read "Disabled".
    auto* dot = TIODot::AsIODot(PointAt(2));
    dot->SetFailSafeTime(30);
    dot->SetFailSafeState(true);
    dot->SetUserName(QStringLiteral("Gate Valve"));
    // Address 30009 is row 8 of the analogue inputs. Its upper set point is in column 4, its
    // window switch in column 6 and its low value in column 8.
    auto* voltage = TIOAin::AsIOAin(PointAt(30009));
    voltage->SetSetPointHigh(12.5);
    voltage->SetSetpointWindow(true);
    const struct
    {
        TFrame_DrawGrid* Grid;
        int Row;
        int Column;
        QString Text;
    } cells[] = {
        {outputs->Frame_Table, 1, 1, "Gate Valve"},
        {outputs->Frame_Table, 1, 2, "30"},
        {outputs->Frame_Table, 1, 3, "ON"},
        {outputs->Frame_Table, 0, 2, "Disabled"},
        // A voltage input: its unit "V" in two places, the raw zero 8192.
        {inputs->Frame_Table, 8, 8, "0.00 V => 0mA"},
        {inputs->Frame_Table, 8, 4, "12.5"},
        {inputs->Frame_Table, 8, 6, "ON"},
        // A pulse-rate input: raw zero 16384.
        {inputs->Frame_Table, 12, 8, "0.00Hz => 4mA"},
        {inputs->Frame_Table, 12, 1, "PinRate1"},
    };
    for (const auto& cell : cells) {
        SCOPED_TRACE(cell.Text.toStdString());
        EXPECT_EQ(Cell(*cell.Grid, cell.Row, cell.Column), cell.Text);
    }
    // A data row shows only a point of its kind.
    auto row = TListViewItem::CreateWithIndex<TListViewDigitalOutputData>(&Host, PointAt(10001), 0);
    // Address 10001 is a digital input bound to a digital output row, so even its name, which it
    // does have, is left blank.
    EXPECT_EQ(row->GetDataText(1, TListViewIO::fiName), QString());
    // A zero Span leaves the scaled cells empty instead of failing.
    voltage->SetSpan(0);
    EXPECT_EQ(Cell(*inputs->Frame_Table, 8, 8), QString());
}

TEST_F(TN8IOViewsTest, ScalingSwitchesLowAndHighToZeroAndSpanWithoutRebuildingRows)
{
    auto* page = Show<TFrame_ViewAnalogueInputs>(IOs->CreateAnalogueInputsFrame(&Host));
    ASSERT_NE(page, nullptr);
    TFrame_DrawGrid& grid = *page->Frame_Table;
    EXPECT_EQ(page->ComboBox_Scaling->currentText(), QStringLiteral("Low and High Values"));
    // The row objects are remembered by pointer, heading included, to show later that switching
    // the layout kept the same ones. A rebuilt grid could show the same text with new rows.
    QList<TListViewItem*> rows;
    for (int i = 0; i < grid.RowCount(); ++i)
        rows.append(grid.RowAt(i));

    // Index 1 chooses Zero and Span, index 0 Low and High. The switch picks another heading
    // layout, and the same two columns then show the raw numbers instead of the scaled values.
    page->ComboBox_Scaling->setCurrentIndex(1);
    EXPECT_EQ(grid.GetLayoutRow(), 1);
    // Skipping seven headings leaves Address in the comparison, which shows that only the two
    // columns after it change.
    EXPECT_EQ(Headings(grid).mid(7), QStringList({"Address", "Zero", "Span"}));
    EXPECT_EQ(Cell(grid, 0, 8), QStringLiteral("8192"));
    EXPECT_EQ(Cell(grid, 0, 9), QStringLiteral("2048"));
    for (int i = 0; i < grid.RowCount(); ++i)
        EXPECT_EQ(grid.RowAt(i), rows.at(i));

    page->ComboBox_Scaling->setCurrentIndex(0);
    EXPECT_EQ(Headings(grid).mid(8), QStringList({"Low", "High"}));
    // The output page has one layout and no switch.
    auto* outputs = Show<TFrame_ViewAnalogueOutputs>(IOs->CreateAnalogueOutputsFrame(&Host));
    ASSERT_NE(outputs, nullptr);
    // The host is visible by now, so a false result means that the panel itself is hidden.
    EXPECT_FALSE(outputs->Panel_GroupTop->isVisible());
}

TEST_F(TN8IOViewsTest, F2OpensThePointsDialogAndOnlyOKWrites)
{
    auto* page = Show<TFrame_ViewAnalogueInputs>(IOs->CreateAnalogueInputsFrame(&Host));
    ASSERT_NE(page, nullptr);
    QTableView& grid = *page->Frame_Table->DrawGrid;
    // The key press goes to the grid, and the current cell decides which point is edited. Model
    // row 1 is the second analogue input, address 30002.
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(1, 1));
    TIO* second = PointAt(30002);
    const QString before = second->GetDisplayName();
    {
        // The script has to be queued before the key press, because the dialog opens and closes
        // within that call. ScriptUsedUp then tells whether the dialog came up at all; without it,
        // a key that did nothing would pass as a cancelled edit.
        TScriptedModal modal;
        modal.Expect<TForm_ViewIOEdit>([](TForm_ViewIOEdit& form) {
            form.Edit_Name->setText(QStringLiteral("Tank Level"));
            form.Button_Cancel->click();
        });
        QTest::keyClick(&grid, Qt::Key_F2);
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    // Both the point and its cell are checked, since a cell could show the typed name although the
    // point never got it.
    EXPECT_EQ(second->GetDisplayName(), before);
    EXPECT_EQ(Cell(*page->Frame_Table, 1, 1), before);
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewIOEdit>([](TForm_ViewIOEdit& form) {
            // The same text as in the cancelled round, so the button alone makes the difference.
            form.Edit_Name->setText(QStringLiteral("Tank Level"));
            form.Button_Apply->click();
        });
        QTest::keyClick(&grid, Qt::Key_F2);
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    EXPECT_EQ(second->GetDisplayName(), QStringLiteral("Tank Level"));
    // The cell shows the new name although the test does not refresh the page.
    EXPECT_EQ(Cell(*page->Frame_Table, 1, 1), QStringLiteral("Tank Level"));

    // A double click on a data cell opens the dialog of that row's point.
    TScriptedModal modal;
    // Kept as the base class pointer so that it can be compared directly with the form's
    // BoundObject.
    TObjectBasic* fourthPoint = PointAt(30004);
    modal.Expect<TForm_ViewIOEdit>([fourthPoint](TForm_ViewIOEdit& form) {
        EXPECT_EQ(form.BoundObject, fourthPoint);
        form.Button_Cancel->click();
    });
    // Row 3 is address 30004. Column 2 is not the name column, so the double click must work away
    // from the name too. The rectangle is in viewport coordinates, which is why the clicks are
    // sent to the viewport.
    const QPoint fourth = grid.visualRect(grid.model()->index(3, 2)).center();
    // As a mouse sends it: a click, then the double click.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, fourth);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, fourth);
    EXPECT_TRUE(modal.ScriptUsedUp());
}

TEST_F(TN8IOViewsTest, SpaceAndARightClickOnTheSelectedRowOpenTheMenuWhoseEditOpensTheDialog)
{
    auto* page = Show<TFrame_ViewDigitalInputs>(IOs->CreateDigitalInputsFrame(&Host));
    ASSERT_NE(page, nullptr);
    QTableView& grid = *page->Frame_Table->DrawGrid;
    grid.setFocus();
    grid.selectRow(2);
    QTest::keyClick(&grid, Qt::Key_Space);
    // The menu does not block the key press, so the test waits for it, for up to two seconds.
    EXPECT_TRUE(WaitUntil([&] { return page->PopupMenu_DrawGrid->isVisible(); }, 2000));
    page->PopupMenu_DrawGrid->hide();

    // A right click on another row only moves there; on the selected row it
    // opens the menu.
    const QPoint other = grid.visualRect(grid.model()->index(5, 1)).center();
    QTest::mouseClick(grid.viewport(), Qt::RightButton, Qt::NoModifier, other);
    EXPECT_FALSE(page->PopupMenu_DrawGrid->isVisible());
    // The row is read from the grid again, because the first right click has moved the current row
    // away from row 2. This click must land on the row that is selected now.
    const QPoint selected = grid.visualRect(grid.model()->index(grid.currentIndex().row(), 1)).center();
    QTest::mouseClick(grid.viewport(), Qt::RightButton, Qt::NoModifier, selected);
    EXPECT_TRUE(WaitUntil([&] { return page->PopupMenu_DrawGrid->isVisible(); }, 2000));
    page->PopupMenu_DrawGrid->hide();

    TScriptedModal modal;
    // Taken before the dialog opens, so the dialog is compared with the row the grid stood on when
    // Edit was chosen.
    TObjectBasic* current = page->Frame_Table->CurrentRow()->GetBoundObject();
    modal.Expect<TForm_ViewIOEdit>([current](TForm_ViewIOEdit& form) {
        EXPECT_EQ(form.BoundObject, current);
        // isVisible is true only while the dialog itself is on screen, which it is while the
        // script runs.
        EXPECT_TRUE(form.Panel_DebounceTime->isVisible());
        form.Button_Cancel->click();
    });
    // The action is triggered directly, with the menu already hidden, so its effect does not
    // depend on the popup being open.
    page->pum_Edit->trigger();
    EXPECT_TRUE(modal.ScriptUsedUp());
}

TEST_F(TN8IOViewsTest, TheIOPageShowsTheThermocoupleOnlyWhereTheUnitHasOne)
{
    auto* page = Show<TFrame_ViewIOsN8>(dynamic_cast<TObjectBase*>(IOs)->CreateView(&Host));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->ThermocoupleFrame(), nullptr);
    EXPECT_EQ(page->ThermocoupleFrame()->GetThermocouple(), Unit->GetThermocouple());
    EXPECT_EQ(page->ThermocoupleFrame()->parentWidget(), page);
    // The type changes after the page was shown, and RefreshView must carry it to the embedded
    // frame. The 2 passed here is shown as "Type K".
    Unit->GetThermocouple()->SetTypeAndPolarity(nullptr, 2, 0);
    page->RefreshView();
    EXPECT_EQ(page->ThermocoupleFrame()->Label_Type->text(), QStringLiteral("Type K"));

    // A list made without a unit has no thermocouple to show, so the page must stay without any
    // child widget. The list is declared before the page and so outlives it.
    TIOsN8 alone(nullptr);
    TFrame_ViewIOsN8 empty(nullptr, &alone);
    EXPECT_EQ(empty.ThermocoupleFrame(), nullptr);
    EXPECT_TRUE(empty.findChildren<QWidget*>().isEmpty());
}

// ---- The edit dialog ------------------------------------------------------------------------

class TIOEditTest : public TN8IOViewsTest
{
protected:
    // Every setting of the point, as text.
    static QStringList Settings(TIO* point)
    {
        // The checks are separate and not an else chain, because a point can answer to more than
        // one: an analogue input gives its zero and span and also its filter and set points. Two
        // snapshots of the same point can then be compared as a whole. Numbers with decimals are
        // written with six significant digits, so a smaller change would not show.
        QStringList values{point->GetUserName()};
        if (auto* dot = TIODot::AsIODot(point))
            values << QString::number(dot->GetFailSafeTime()) << QString::number(dot->GetFailSafeState());
        if (auto* pot = TIOPot::AsIOPot(point))
            values << QString::number(pot->GetUpdateTime());
        if (auto* din = TIODin::AsIODin(point))
            values << QString::number(din->GetDebounceTime());
        if (auto* analogue = TIOAnalogue::AsIOAnalogue(point))
            values << QString::number(analogue->GetZero()) << QString::number(analogue->GetSpan());
        if (auto* ain = TIOAin::AsIOAin(point))
            values << QString::number(ain->GetFilterTime()) << QString::number(ain->GetSetPointLow())
                   << QString::number(ain->GetSetPointHigh()) << QString::number(ain->GetSetPointInvert())
                   << QString::number(ain->GetSetpointWindow());
        if (auto* aot = TIOAot::AsIOAot(point))
            values << QString::number(aot->GetFailSafeTime()) << QString::number(aot->GetFailSafeValue());
        return values;
    }
    // Makes a filled dialog that is never shown, which the caller owns. Earlier prompts are
    // cleared last, so that the texts found afterwards come from what the test does with the form.
    std::unique_ptr<TForm_ViewIOEdit> Edit(qint32 address)
    {
        auto form = std::make_unique<TForm_ViewIOEdit>(nullptr, nullptr, PointAt(address));
        form->LoadView();
        TestPrompt().Clear();
        return form;
    }
};

TEST_F(TIOEditTest, EachKindShowsItsRows)
{
    // Rows holds object names in the order in which the loop below asks for the widgets. TimeUnit
    // is blank for the kinds without a fail-safe time.
    const struct
    {
        qint32 Address;
        QStringList Rows;
        QString TimeUnit;
    } kinds[] = {
        {1, {"Panel_Name", "Panel_FailSafeTime", "Panel_FailSafeState"}, "s"},
        {40001, {"Panel_Name", "Panel_FailSafeTime", "Panel_FailSafeValue"}, "s"},
        {46001, {"Panel_Name", "Panel_UpdateTime"}, ""},
        {10001, {"Panel_Name", "Panel_DebounceTime"}, ""},
        {30001, {"Panel_Name", "Panel_FilterTime", "GroupBox_Scaling", "GroupBox_Setpoint"}, ""},
        {30016, {"Panel_Name", "Panel_FilterTime", "GroupBox_Scaling", "GroupBox_Setpoint"}, ""},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.Address);
        auto form = Edit(kind.Address);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("IO Edit"));
        QStringList shown;
        // The form is not on screen, so isVisible would be false for each row. isVisibleTo asks
        // instead whether the row would appear together with the form. Panel_Description is in the
        // list but in none of the expected sets, so it must stay hidden for a single point.
        for (QWidget* row :
             {form->Panel_Description, form->Panel_Name, form->Panel_UpdateTime, form->Panel_DebounceTime,
              form->Panel_FilterTime, form->Panel_FailSafeTime, form->Panel_FailSafeValue, form->Panel_FailSafeState,
              static_cast<QWidget*>(form->GroupBox_Scaling), static_cast<QWidget*>(form->GroupBox_Setpoint)})
            if (row->isVisibleTo(form.get()))
                shown.append(row->objectName());
        EXPECT_EQ(shown, kind.Rows);
        EXPECT_EQ(form->Label_FailSafeTimeUnit->text(), kind.TimeUnit);
        // The scaling frame exists only for the kinds that show its group box; for the others the
        // pointer is null and must not be followed.
        EXPECT_EQ(form->ScalingFrame() != nullptr, kind.Rows.contains("GroupBox_Scaling"));
        // The box holds the display name, which is also filled for a point that the user has not
        // named.
        EXPECT_EQ(form->Edit_Name->text(), PointAt(kind.Address)->GetDisplayName());
    }
    EXPECT_EQ(Edit(40001)->Label_FailSafeValueUnit->text(), QStringLiteral("mA"));
    // Several points: no Name row.
    TForm_ViewIOEdit several(nullptr, IOs, nullptr, {PointAt(1), PointAt(2)});
    // One name cannot serve two points, so the row goes, while the fail-safe time that both
    // digital outputs have stays editable.
    EXPECT_FALSE(several.Panel_Name->isVisibleTo(&several));
    EXPECT_TRUE(several.Panel_FailSafeTime->isVisibleTo(&several));
}

TEST_F(TIOEditTest, AFailedCheckShowsItsMessageAndWritesNothing)
{
    // The duplicate: another point's name.
    const QString taken = PointAt(30002)->GetDisplayName();
    // Each case spoils a fresh dialog in one way and names the one message expected. Type makes
    // the entries, and the loop presses the button.
    const struct
    {
        const char* Case;
        qint32 Address;
        std::function<void(TForm_ViewIOEdit&)> Type;
        QString Message;
    } cases[] = {
        {"fail-safe time not a number", 1, [](TForm_ViewIOEdit& f) { f.Edit_FailSafeTime->setText("abc"); },
         "Invalid Fail-Safe Time"},
        {"fail-safe time too long", 1, [](TForm_ViewIOEdit& f) { f.Edit_FailSafeTime->setText("65536"); },
         "The fail-safe time is outside the valid range"},
        {"fail-safe value too high", 40001, [](TForm_ViewIOEdit& f) { f.Edit_FailSafeValue->setText("25.5"); },
         "The Fail-Safe Value is outside the valid range"},
        {"update time", 46001, [](TForm_ViewIOEdit& f) { f.Edit_UpdateTime->setText("1.5"); }, "Invalid Update Time"},
        {"debounce time", 10001, [](TForm_ViewIOEdit& f) { f.Edit_DebounceTime->setText("61"); },
         "The debounce time is outside the valid range"},
        {"equal low and high", 30001,
         [](TForm_ViewIOEdit& f) {
             // The two texts differ only by their blanks, so the check has to compare the numbers:
             // both are 4.
             f.ScalingFrame()->Edit_Low->setText(" 4");
             f.ScalingFrame()->Edit_High->setText("4 ");
         },
         "The Low and High values must not be the same value"},
        {"span too high", 30001,
         [](TForm_ViewIOEdit& f) {
             // The narrower the range, the larger the span it needs. From 0 to 1 mA takes more
             // than can be set, although both ends are valid values by themselves.
             f.ScalingFrame()->Edit_Low->setText("0");
             f.ScalingFrame()->Edit_High->setText("1");
         },
         "Range can not be set: required Span is to high"},
        {"zero and span typed", 30001,
         [](TForm_ViewIOEdit& f) {
             // The boxes for Zero and Span are used after the switch to index 1, so this entry is
             // checked as a raw number and not as a low value.
             f.ScalingFrame()->ComboBox_Scaling->setCurrentIndex(1);
             f.ScalingFrame()->Edit_Zero->setText("40000");
         },
         "The Zero value is outside the valid range"},
        {"set points crossed", 30001,
         [](TForm_ViewIOEdit& f) {
             // A low of 11 over a high of 10 is refused, while equal set points are accepted, as
             // the next test shows with 10 and 10.
             f.SetpointFrame()->Edit_Low->setText("11");
             f.SetpointFrame()->Edit_High->setText("10");
         },
         "The low setpoint must be smaller than the high setpoint"},
        {"duplicate name", 30001,
         [taken](TForm_ViewIOEdit& f) {
             // The filter time typed along with the name is valid. It must still not reach the
             // point, so the name check has to come before the first write.
             f.Edit_Name->setText(taken);
             f.Edit_FilterTime->setText("9");
         },
         "IO Name is not Unique"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.Case);
        TIO* point = PointAt(each.Address);
        // The snapshot is taken before the dialog exists, so that opening it could not hide a
        // change either.
        const QStringList before = Settings(point);
        auto form = Edit(each.Address);
        each.Type(*form);
        form->Button_Apply->click();
        // Comparing the whole list shows that there was exactly one message: the checks stop at
        // the first failure.
        EXPECT_EQ(TestPrompt().Texts(), QStringList{each.Message});
        EXPECT_NE(form->result(), mrOk);
        EXPECT_EQ(Settings(point), before);
    }
}

TEST_F(TIOEditTest, AcceptedEntriesReachThePoint)
{
    auto* input = TIOAin::AsIOAin(PointAt(30001));
    {
        // The dialog has its own block, so the values below are read from the point after the form
        // is gone.
        auto form = Edit(30001);
        // The label holds the unit and what the end of the range is turned into. It is read before
        // anything is typed, so it describes the point's own range, where 20 mA gives 20 mA.
        EXPECT_EQ(form->ScalingFrame()->Label_LowUnit->text(), QStringLiteral("mA => 0mA"));
        EXPECT_EQ(form->ScalingFrame()->Label_HighUnit->text(), QStringLiteral("mA => 20mA"));
        form->SetpointFrame()->Edit_Low->setText("10");
        form->SetpointFrame()->Edit_High->setText("10");
        form->SetpointFrame()->CheckBox_Window->setChecked(true);
        form->ScalingFrame()->Edit_Low->setText("4");
        form->ScalingFrame()->Edit_High->setText("20");
        // Blanks around a number are accepted and dropped: the point gets 2.5.
        form->Edit_FilterTime->setText(" 2.5 ");
        form->Button_Apply->click();
        EXPECT_EQ(TestPrompt().Texts(), QStringList());
        EXPECT_EQ(form->result(), mrOk);
    }
    EXPECT_EQ(input->GetSetPointLow(), 10);
    EXPECT_EQ(input->GetSetPointHigh(), 10);
    EXPECT_TRUE(input->GetSetpointWindow());
    EXPECT_EQ(input->GetFilterTime(), 2.5);
    // The typed range is kept as zero and span, and low and high are worked out from those again.
    // The result can therefore differ slightly from 4 and 20, hence the tolerance.
    EXPECT_NEAR(input->GetZeroScaleValue(), 4, 1e-3);
    EXPECT_NEAR(input->GetFullScaleValue(), 20, 1e-3);

    // A digital output: time and state; time 0 is shown as "Disabled".
    auto* output = TIODot::AsIODot(PointAt(3));
    auto form = Edit(3);
    form->Edit_FailSafeTime->setText("0");
    form->CheckBox_FailSafeState->setChecked(true);
    // The name typed here equals the one the point has by default, so there is nothing of the
    // user's own to keep.
    form->Edit_Name->setText(output->GetDefaultName());
    form->Button_Apply->click();
    EXPECT_EQ(form->result(), mrOk);
    EXPECT_EQ(output->GetFailSafeTime(), 0);
    EXPECT_TRUE(output->GetFailSafeState());
    EXPECT_EQ(output->GetUserName(), QString()) << "the default name is stored blank";
}

TEST(TIOScalingMessages, ZeroAndSpanSidesPickTheirMessage)
{
    // The sign tells the side: 1 is too high, -1 too low and 0 within range. When both fail, one
    // message names the span first and then the zero; 0 and 0 give an empty text. The function is
    // static, so no form or project is needed.
    const struct
    {
        int Z, S;
        const char* Text;
    } table[] = {
        {0, 0, ""},
        {1, 0, "Range can not be set: required Zero is to high"},
        {-1, 0, "Range can not be set: required Zero is to low"},
        {0, 1, "Range can not be set: required Span is to high"},
        {0, -1, "Range can not be set: required Span is to low"},
        {1, 1, "Range can not be set: required Span is to high, required Zero is to high"},
        {-1, 1, "Range can not be set: required Span is to high, required Zero is to low"},
        {1, -1, "Range can not be set: required Span is to low, required Zero is to high"},
        {-1, -1, "Range can not be set: required Span is to low, required Zero is to low"},
    };
    // The pair of signs is printed on failure, which identifies the table row.
    for (const auto& row : table)
        EXPECT_EQ(TFrame_ViewIOScalingEdit::RangeMessage(row.Z, row.S), QLatin1String(row.Text)) << row.Z << row.S;
}

// ---- RBX descriptions ---------------------------------------------------------------------------

class TRBXViewsTest : public TN8IOViewsTest
{
protected:
    // Asks the unit for its list on each call instead of keeping a pointer in the fixture.
    TRBXDeviceDescriptionList* List() const
    {
        return TRBXDeviceDescriptionList::AsRBXDeviceDescriptionList(Unit->GetRBXDescriptionList());
    }
    // Names are built in the same pattern the dialog proposes, so device 4 is called EXP_IO_4 and
    // takes both that ID and that name.
    void AddDevices(std::initializer_list<int> ids)
    {
        for (int id : ids)
            List()->AddDevice(QStringLiteral("EXP_IO_") + QString::number(id), id, nullptr, 1);
    }
    std::unique_ptr<TForm_ViewRBXDecriptionEdit> Dialog(TRBXDeviceDescription* item)
    {
        // Adding and editing differ in what is passed: the list and no item to add, or the item
        // and no list to edit it.
        auto form = std::make_unique<TForm_ViewRBXDecriptionEdit>(nullptr, item ? nullptr : List(), item);
        form->LoadView();
        return form;
    }
};

TEST_F(TRBXViewsTest, AddingProposesTheNextFreeDeviceID)
{
    const struct
    {
        // The proposal is the lowest free ID, not the one after the highest: with 1, 2 and 4 in
        // use it is 3, and with only 2 in use it is 1.
        std::initializer_list<int> Used;
        int Proposed;
    } cases[] = {{{}, 1}, {{1, 2, 4}, 3}, {{2}, 1}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.Proposed);
        // The list is emptied in each round, since devices left from the round before would change
        // the proposal.
        List()->DeleteAllItems(false, true, nullptr);
        AddDevices(each.Used);
        auto form = Dialog(nullptr);
        EXPECT_EQ(form->SpinEdit_DeviceID->value(), each.Proposed);
        // The proposed name follows the proposed ID, and the two together must be acceptable as
        // they stand, so OK is enabled without any typing.
        EXPECT_EQ(form->Edit_Name->text(), QStringLiteral("EXP_IO_%1").arg(each.Proposed));
        EXPECT_EQ(form->ComboBox_RBXType->currentText(), QStringLiteral("260S-11"));
        EXPECT_TRUE(form->BitBtn_OK->isEnabled());
        EXPECT_TRUE(form->SpinEdit_DeviceID->isEnabled());
    }
}

TEST_F(TRBXViewsTest, TheDialogRefusesWhatIsTakenOrMalformed)
{
    AddDevices({1, 2});
    // ID 3 is free here, so in most rows only the name or the type can be at fault. Names are
    // compared after trimming and with regard to case: "  EXP_IO_1 " is refused, "exp_io_1" is
    // accepted. Type -1 leaves the box without a choice.
    const struct
    {
        QString Name;
        int ID;
        int Type;
        QString Message;
    } cases[] = {
        {"   ", 3, 0, "Please enter a name"},
        {"Pump.House", 3, 0, "Name may not contain '.'"},
        {"Pump House", 3, -1, "Please choose a device type"},
        {"  EXP_IO_1 ", 3, 0, "This name is already in use"},
        {"exp_io_1", 3, 0, ""},
        {"Pump House", 2, 0, "This DeviceID is already in use"},
        {" Pump House ", 3, 2, ""},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.Name.toStdString());
        auto form = Dialog(nullptr);
        form->Edit_Name->setText(each.Name);
        form->SpinEdit_DeviceID->setValue(each.ID);
        form->ComboBox_RBXType->setCurrentIndex(each.Type);
        // No button has been pressed: the message and the state of OK follow the entries while
        // they are made.
        EXPECT_EQ(form->Label_Message->text(), each.Message);
        EXPECT_EQ(form->BitBtn_OK->isEnabled(), each.Message.isEmpty());
    }
    // Applied: stored trimmed, and the list announces it.
    auto form = Dialog(nullptr);
    // The ID is left as proposed. With 1 and 2 in use that is 3, which the stored device must
    // have.
    form->Edit_Name->setText(" Pump House ");
    form->ComboBox_RBXType->setCurrentIndex(2);
    form->BitBtn_OK->click();
    EXPECT_EQ(form->result(), mrOk);
    ASSERT_EQ(List()->GetCount(), 3);
    EXPECT_EQ(List()->Device(2)->GetName(), QStringLiteral("Pump House"));
    EXPECT_EQ(List()->Device(2)->GetDeviceID(), 3);
    // The type is counted from 1 and the box from 0, so index 2 is stored as type 3.
    EXPECT_EQ(List()->Device(2)->GetDeviceType(), 3);
}

TEST_F(TRBXViewsTest, EditingKeepsItsOwnValuesAcceptableAndLocksAValidID)
{
    AddDevices({1, 2});
    TRBXDeviceDescription* first = List()->Device(0);
    auto form = Dialog(first);
    // The device's own name and ID are in the list already and must not count as duplicates of
    // themselves.
    EXPECT_EQ(form->Label_Message->text(), QString());
    EXPECT_TRUE(form->BitBtn_OK->isEnabled());
    // The ID is one of the valid ones, so it is locked, and the device type with it.
    EXPECT_FALSE(form->SpinEdit_DeviceID->isEnabled());
    EXPECT_FALSE(form->ComboBox_RBXType->isEnabled());
    // The name of the other device is still refused, so the exception holds for the device's own
    // entry alone.
    form->Edit_Name->setText("EXP_IO_2");
    EXPECT_EQ(form->Label_Message->text(), QStringLiteral("This name is already in use"));
    form->Edit_Name->setText("Inlet ");
    form->BitBtn_OK->click();
    EXPECT_EQ(first->GetName(), QStringLiteral("Inlet"));

    // A device id outside 1..24 may be changed.
    first->SetFromForm(QStringLiteral("Inlet"), 30, nullptr, 1);
    auto stray = Dialog(first);
    EXPECT_TRUE(stray->SpinEdit_DeviceID->isEnabled());
    EXPECT_TRUE(stray->ComboBox_RBXType->isEnabled());
}

TEST_F(TRBXViewsTest, ThePageListsTheDescriptionsAndFollowsTheList)
{
    AddDevices({1, 4});
    // The second device changes from ID 4 to 30, so the list holds one good and one stray ID, and
    // 2 is the lowest free one.
    List()->Device(1)->SetFromForm(QStringLiteral("Far Away"), 30, nullptr, 3);
    auto* page = Show<TFrame_ViewRBXDescriptionManager>(dynamic_cast<TObjectListBase*>(List())->CreateListView(&Host));
    ASSERT_NE(page, nullptr);
    TFrame_DrawGrid& grid = *page->ListFrame()->Frame_Table;
    EXPECT_EQ(Headings(grid), QStringList({"Name", "Device ID", "Device Type"}));
    // The heading counts as a row here, so two devices make three.
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(Cell(grid, 0, 0), QStringLiteral("EXP_IO_1"));
    EXPECT_EQ(Cell(grid, 1, 1), QStringLiteral("30"));
    EXPECT_EQ(Cell(grid, 1, 2), QStringLiteral("260S-13"));
    // The stray id is red, the good one as usual.
    EXPECT_FALSE(grid.Model()->index(0, 1).data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(grid.Model()->index(1, 1).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));

    // Added through the page's Add button and the dialog.
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewRBXDecriptionEdit>([](TForm_ViewRBXDecriptionEdit& form) {
            // With 1 and 30 in use the next free ID is 2, so the name follows from the list as it
            // stands.
            EXPECT_EQ(form.Edit_Name->text(), QStringLiteral("EXP_IO_2"));
            form.BitBtn_OK->click();
        });
        page->ListFrame()->BitBtn_Add->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    // The new row appears without a refresh by the test, so the page must have heard of it from
    // the list.
    ASSERT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(Cell(grid, 2, 0), QStringLiteral("EXP_IO_2"));

    // The 25th is refused before any dialog.
    for (int id = 5; List()->GetCount() < TRBXDeviceDescriptionList::MaxDevices; ++id)
        AddDevices({id});
    // The loop above started with three devices and added the IDs 5 to 25, which is 21 more and
    // makes 24. The prompts are cleared so that only the refusal is found below.
    TestPrompt().Clear();
    // Nothing is queued in this script, since no dialog is expected.
    TScriptedModal none;
    page->ListFrame()->BitBtn_Add->click();
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Maximum of (24) items reached.")});
    // The count is unchanged, so the refused Add left nothing behind in the list.
    EXPECT_EQ(List()->GetCount(), 24);
}

TEST_F(TN8IOViewsTest, TheViewsFillEveryIOSlotOfTheModel)
{
    // The slots hold the classes the model uses to make its views. They have different types, so
    // each is cast to a plain pointer to be checked in one loop. An empty slot would mean that the
    // registration in SetUp had left it out.
    const TN8ViewClasses& classes = N8ViewClasses();
    for (const void* slot :
         {static_cast<const void*>(classes.IOEditForm), static_cast<const void*>(classes.DigitalOutputRow),
          static_cast<const void*>(classes.PulsedOutputRow), static_cast<const void*>(classes.DigitalInputRow),
          static_cast<const void*>(classes.AnalogueInputRow), static_cast<const void*>(classes.AnalogueOutputRow),
          static_cast<const void*>(classes.IOsFrame), static_cast<const void*>(classes.DigitalInputsFrame),
          static_cast<const void*>(classes.DigitalOutputsFrame), static_cast<const void*>(classes.PulsedOutputsFrame),
          static_cast<const void*>(classes.AnalogueInputsFrame), static_cast<const void*>(classes.AnalogueOutputsFrame),
          static_cast<const void*>(classes.RBXDescriptionForm),
          static_cast<const void*>(classes.RBXDescriptionHeadingRow),
          static_cast<const void*>(classes.RBXDescriptionRow), static_cast<const void*>(classes.RBXDescriptionsFrame)})
        EXPECT_NE(slot, nullptr);
    // The unit's objects took them when they were made.
    EXPECT_EQ(PointAt(30001)->GetEditFormClass(), classes.IOEditForm);
    // Form, row and frame class are checked on living objects, which ties the filled slots to what
    // the unit's points and list really use.
    EXPECT_EQ(PointAt(30001)->GetListDataItemClass(), classes.AnalogueInputRow);
    EXPECT_EQ(dynamic_cast<TObjectBase*>(IOs)->GetFrameClass(), classes.IOsFrame);
    // Looking the form up by its class name must lead to the same class as the slot, so both ways
    // open the same dialog.
    EXPECT_EQ(FindViewClass<TFormViewClass>(QStringLiteral("TForm_ViewRBXDecriptionEdit")), classes.RBXDescriptionForm);
}

} // namespace
