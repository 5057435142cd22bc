// The N8 tables of the fixture project through the running main window,
// with the I/O points they name carrying long names: the mapping table, the
// sensitivity and fail-safe block tables and the Modbus TCP client tables of
// the Modbus and serial port pages show every heading and text whole when
// first shown, after a row is added and after it is edited through the page,
// and when they are shown again after a point they name was renamed
// meanwhile.
#include "ColumnTexts.h"
#include "N8WindowSupport.h"

#include "views/n8/FrameIPAddress.h"
#include "views/n8/associations/FrameViewIOAssociation.h"
#include "views/n8/blocks/SensitivityBlockViews.h"
#include "views/n8/blocks/UpdateFailureViews.h"
#include "views/n8/io/IOEditForm.h"
#include "views/n8/io/IOPages.h"
#include "views/n8/mappings/MappingForm.h"
#include "views/n8/mappings/MappingsFrame.h"
#include "views/n8/mappings/TimeHMSFrame.h"
#include "views/n8/ports/ModbusTCPFrames.h"
#include "views/n8/ports/ModbusTCPMappingForm.h"
#include "views/n8/ports/SerialFrames.h"
#include "views/n8/registers/IOSelectorCombo.h"
#include "views/tree/FrameViewConfigNavigator.h"
#include "views/tree/ProjectTreeModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace tarvix::test {
namespace {

// Drives one test from a table of cases, with the fixture supplying the navigation and point
// renaming they share. The test first gives the first point on four I/O pages a long name, then
// takes the cases in order. For a case it opens the node, finds the table, and measures the
// columns after showing, adding, editing and a rename made on another page. The cases run in one
// window on one project, so rows and names left by an earlier case are still there for a later
// one.
class N8TableColumnsWindow : public TN8WindowTest
{
protected:
    // Walks down from the project node on each call, so no node pointer is held between steps that
    // open pages or change the project.
    TTreeNode* NorthField() const
    {
        return Child(Child(Window->Tree->ProjectNode(), QStringLiteral("Units")), QStringLiteral("North Field"));
    }
    // The first point of the I/O page (of North Field's "IO" node) renamed
    // in its edit dialog, as F2 on the page opens it.
    void RenameFirstPoint(const QString& page, const QString& name)
    {
        // Opening the I/O page moves the window away from whatever it showed, which is what later
        // lets the test show a table again. A page of another type gives null and ends this
        // helper.
        auto* frame = dynamic_cast<TFrame_ViewParamterListEdit*>(Open(Child(Child(NorthField(), "IO"), page)));
        ASSERT_NE(frame, nullptr) << page.toStdString();
        QTableView& grid = *frame->Frame_Table->DrawGrid;
        grid.setFocus();
        // Column 1 is the one read back below as the point's name; row 0 is the point that the
        // cases' rows must refer to.
        grid.setCurrentIndex(grid.model()->index(0, 1));
        TScriptedModal modal;
        // The script is queued before the key press because the dialog opens and closes inside
        // that call.
        modal.Expect<TForm_ViewIOEdit>([name](TForm_ViewIOEdit& form) {
            form.Edit_Name->setText(name);
            form.Button_Apply->click();
        });
        QTest::keyClick(&grid, Qt::Key_F2);
        EXPECT_TRUE(modal.ScriptUsedUp()) << page.toStdString();
        EXPECT_EQ(grid.model()->index(0, 1).data().toString(), name);
    }
};

// A table of a node of North Field: where its table frame is on the page,
// the I/O page of the point its row names, and the dialog steps that add
// the row and edit it.
struct TTableCase
{
    const char* Node;
    // Must be the page whose first point the added row names, otherwise the rename at the end of
    // the case can't reach the table.
    const char* PointPage;
    // Returns null when the page is not of the expected type, which the test asserts on. It may
    // also switch the page into the mode that the case needs.
    std::function<TFrame_ViewTableManager*(QWidget* page)> Table;
    // Add and Edit just queue what to do in the dialog; the test itself presses the button that
    // opens it.
    std::function<void(TScriptedModal& modal)> Add;
    std::function<void(TScriptedModal& modal)> Edit;
};

// Replaces the text by key events instead of setText, so the field's validator and its textEdited
// signal take part as they do for a user.
void Retype(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

const std::vector<TTableCase>& TableCases()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<TTableCase> cases = {
        {"Mappings", "Digital Inputs", [](QWidget* page) { return dynamic_cast<TFrame_ViewMappingsEdit*>(page); },
         [](TScriptedModal& modal) {
             modal.Expect<TForm_ViewMapping>([](TForm_ViewMapping& form) {
                 FillWriteBlock(form, QStringLiteral("Reservoir Overflow To Relay"), 3725);
             });
         },
         [](TScriptedModal& modal) {
             modal.Expect<TForm_ViewMapping>([](TForm_ViewMapping& form) {
                 // Thirty characters, the length point names are cut to, against 27 for the name
                 // given on adding; the capitals widen it further.
                 form.Edit_MappingName->setText(QStringLiteral("MAIN RESERVOIR OVERFLOW TO RPT"));
                 form.BitBtn_OK->click();
             });
         }},
        {"Sensitivity Blocks", "Analogue Inputs",
         [](QWidget* page) { return dynamic_cast<TFrame_ViewSensitivityBlocks*>(page); },
         [](TScriptedModal& modal) {
             modal.Expect<TForm_ViewSensitivityBlock>([](TForm_ViewSensitivityBlock& form) {
                 form.Selector->lineEdit()->setText(QStringLiteral("30001"));
                 // Setting the line edit's text from code emits no textEdited, so the selector is
                 // told explicitly to take the address.
                 form.Selector->AcceptText();
                 form.SpinEdit_Count->setValue(2);
                 form.Edit_Sensitivity->setText(QStringLiteral("12.5"));
                 form.BitBtn_OK->click();
             });
         },
         [](TScriptedModal& modal) {
             modal.Expect<TForm_ViewSensitivityBlock>([](TForm_ViewSensitivityBlock& form) {
                 // Goes from four characters to fourteen, so a column sized for the added row
                 // would be too narrow.
                 form.Edit_Sensitivity->setText(QStringLiteral("0.000123456789"));
                 form.BitBtn_OK->click();
             });
         }},
        {"Fail Safe Blocks", "Analogue Outputs",
         [](QWidget* page) { return dynamic_cast<TFrame_ViewUpdateFailures*>(page); },
         [](TScriptedModal& modal) {
             modal.Expect<TForm_ViewUpdateFailure>([](TForm_ViewUpdateFailure& form) {
                 form.Selector->lineEdit()->setText(QStringLiteral("40001"));
                 form.Selector->AcceptText();
                 Retype(form.Edit_FailValue, QStringLiteral("12.5"));
                 // A click on a disabled button does nothing in Qt, so a refused entry is reported
                 // here rather than as a missing row later.
                 ASSERT_TRUE(form.BitBtn_OK->isEnabled());
                 form.BitBtn_OK->click();
             });
         },
         [](TScriptedModal& modal) {
             modal.Expect<TForm_ViewUpdateFailure>([](TForm_ViewUpdateFailure& form) {
                 Retype(form.Edit_FailValue, QStringLiteral("-9999.876543"));
                 // This click toggles the box, so the result depends on the state the added row
                 // left it in.
                 form.CheckBox_InitialiseAtStartUp->click();
                 Retype(form.Edit_StartValue, QStringLiteral("9999.123456"));
                 ASSERT_TRUE(form.BitBtn_OK->isEnabled());
                 form.BitBtn_OK->click();
             });
         }},
        {"Modbus", "Digital Outputs",
         [](QWidget* page) {
             auto* modbus = dynamic_cast<TFrame_ViewModbusTCP*>(page);
             // Both returns are cast to the base frame pointer because a lambda with a deduced
             // return type needs them to agree.
             if (!modbus)
                 return static_cast<TFrame_ViewTableManager*>(nullptr);
             // Clicked just when unchecked, since a second click would turn the mode off again.
             if (!modbus->CheckBox_ModbusMaster->isChecked())
                 modbus->CheckBox_ModbusMaster->click();
             return static_cast<TFrame_ViewTableManager*>(modbus->MappingsFrame);
         },
         [](TScriptedModal& modal) {
             modal.Expect<TForm_ViewModbusTCPMapping>([](TForm_ViewModbusTCPMapping& form) {
                 form.ComboBox_Direction->setCurrentIndex(0);
                 QTest::mouseClick(form.RadioButton_RegisterOutputs, Qt::LeftButton);
                 form.SpinEdit_SlaveRegister->setValue(40020);
                 // Takes the start of the first range the selector offers, which has to be the
                 // first point of the Digital Outputs page.
                 form.LocalSelector->SetAddress(form.LocalSelector->GetRanges().value(0).First);
                 form.ComboBox_NetworkAddress->setCurrentIndex(TForm_ViewModbusTCPMapping::naIPAddressPort);
                 form.Frame_IPAddressSlave->SetAddress(0x0A000009);
                 form.UpdateApply();
                 ASSERT_TRUE(form.BitBtn_OK->isEnabled());
                 form.BitBtn_OK->click();
             });
         },
         [](TScriptedModal& modal) {
             modal.Expect<TForm_ViewModbusTCPMapping>([](TForm_ViewModbusTCPMapping& form) {
                 form.FailSelector->SetAddress(1);
                 // The largest 16-bit value, giving five digits to fit.
                 form.SpinEdit_ResponseTimeout->setValue(65535);
                 form.UpdateApply();
                 form.BitBtn_OK->click();
             });
         }},
        {"RS232", "Analogue Outputs",
         [](QWidget* page) {
             auto* serial = dynamic_cast<TFrame_ViewRS232*>(page);
             if (!serial)
                 return static_cast<TFrame_ViewTableManager*>(nullptr);
             // Its Modbus gateway's mappings.
             serial->ComboBox_OperatingMode->setCurrentIndex(1);
             return static_cast<TFrame_ViewTableManager*>(serial->Frame_Mappings);
         },
         [](TScriptedModal& modal) {
             modal.Expect<TForm_ViewModbusTCPMapping>([](TForm_ViewModbusTCPMapping& form) {
                 form.ComboBox_Direction->setCurrentIndex(0);
                 QTest::mouseClick(form.RadioButton_RegisterOutputs, Qt::LeftButton);
                 form.SpinEdit_SlaveRegister->setValue(40001);
                 // The local address stays the same through the edit below, so the row still names
                 // the point that is renamed afterwards.
                 form.LocalSelector->SetAddress(40001);
                 form.UpdateApply();
                 ASSERT_TRUE(form.BitBtn_OK->isEnabled());
                 form.BitBtn_OK->click();
             });
         },
         [](TScriptedModal& modal) {
             modal.Expect<TForm_ViewModbusTCPMapping>([](TForm_ViewModbusTCPMapping& form) {
                 form.SpinEdit_IOCount->setValue(125);
                 form.SpinEdit_SlaveRegister->setValue(40002);
                 form.UpdateApply();
                 form.BitBtn_OK->click();
             });
         }},
    };
    return cases;
}

TEST_F(N8TableColumnsWindow, EachTableShowsItsTextsWholeAfterAnAddAnEditAndAShowAgain)
{
    // The points the tables name, with names as long as a name may be.
    const QStringList pages{"Digital Inputs", "Digital Outputs", "Analogue Inputs", "Analogue Outputs"};
    // The cut still leaves four different names: "North Reservoir Digital Inputs" is exactly 30
    // characters once the final " 1" is gone, and "North Reservoir Analogue Outpu" loses more.
    for (const QString& page : pages)
        RenameFirstPoint(page, QStringLiteral("North Reservoir %1 1").arg(page).left(30));
    for (const TTableCase& c : TableCases()) {
        SCOPED_TRACE(c.Node);
        QWidget* page = Open(Child(NorthField(), QString::fromLatin1(c.Node)));
        ASSERT_NE(page, nullptr);
        TFrame_ViewTableManager* table = c.Table(page);
        ASSERT_NE(table, nullptr);
        QTableView& grid = *table->Frame_Table->DrawGrid;
        QList<int> columns;
        for (int column = 0; column < grid.model()->columnCount(); ++column)
            columns << column;
        ExpectColumnTextsWhole(grid, columns);

        // The count before adding doubles as the new row's index, provided rows are appended: with
        // 3 rows, the new one is at index 3 and the count becomes 4.
        const int rows = grid.model()->rowCount();
        {
            TScriptedModal modal;
            c.Add(modal);
            table->BitBtn_Add->click();
            EXPECT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'\n').toStdString();
        }
        ASSERT_EQ(grid.model()->rowCount(), rows + 1);
        const QModelIndex added = grid.model()->index(rows, 1);
        ExpectColumnTextsWhole(grid, columns);

        // Edit works on the current row, so the added one is selected first.
        grid.setCurrentIndex(added);
        {
            TScriptedModal modal;
            c.Edit(modal);
            table->BitBtn_Edit->click();
            EXPECT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'\n').toStdString();
        }
        ExpectColumnTextsWhole(grid, columns);

        // The point renamed on its own page: the table, shown again, shows
        // the new name whole.
        const QString renamed = QStringLiteral("MAIN WATERWORKS %1").arg(QString::fromLatin1(c.Node).toUpper());
        RenameFirstPoint(QString::fromLatin1(c.PointPage), renamed.left(30));
        // The same page object has to come back, because table and grid still refer to widgets
        // inside it.
        ASSERT_EQ(Open(Child(NorthField(), QString::fromLatin1(c.Node))), page);
        QStringList texts;
        for (int column : columns)
            texts << grid.model()->index(rows, column).data().toString();
        // The whole row is searched because the point's column differs between tables. A cell must
        // equal the cut name exactly; containing it is not enough.
        EXPECT_TRUE(texts.contains(renamed.left(30))) << texts.join(u'|').toStdString();
        ExpectColumnTextsWhole(grid, columns);
    }
}

} // namespace
} // namespace tarvix::test
