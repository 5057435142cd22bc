// The 720R-MT's rotary set points, opened from the unit's Setpoints page: a
// cell being edited when the display unit changes is saved first, or its
// refusal is shown and the unit stays.
#include "FixtureProjects.h"

#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/LegacyIOPages.h"
#include "app/pages/PageHost.h"
#include "app/r720/RotarySetPoint720RMT.h"
#include "devices/r720/BlockMaps720RMT.h"
#include "devices/r720/Unit720RMT.h"
#include "project/unitlist/UnitsObject.h"
#include "views/tables/RowListModel.h"
#include "views/tree/ProjectTreeModel.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace tarvix::test {
namespace {

class RotarySetPointEdit : public TProgramServicesTest
{
protected:
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(OpenFixtureCopy(QStringLiteral("legacy")));
        Unit = dynamic_cast<TUnit720RMT*>(Window->Session->Units()->FindByName(QStringLiteral("Reservoir")));
        ASSERT_NE(Unit, nullptr);
        TestPrompt().Clear();
    }

    // The analogue row of the unit's Setpoints page, opened by its button.
    void EditAnalogueSetpoints()
    {
        TTreeNode* node = Window->Tree->FindUnitChildNode(Unit, NodeKinds::SetPoints);
        ASSERT_TRUE(node && Window->Tree->SelectNode(node));
        auto* page = qobject_cast<TSetpointsPage*>(Window->Pages->MadePageOfKind(NodeKinds::SetPoints));
        ASSERT_NE(page, nullptr);
        const TRowListModel& rows = *page->Setpoints_ListView->Model();
        for (int row = 0; row < rows.Count(); ++row)
            if (rows.Caption(row) == QLatin1String("Analogue Setpoint"))
                page->Setpoints_ListView->selectionModel()->select(
                    rows.index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        page->EditSetpoint_BitBtn->click();
    }

    TUnit720RMT* Unit = nullptr;
};

// Starts editing the cell and types the text over what it shows.
QLineEdit* TypeIntoCell(TForm_720RMTRotarySetPoint& form, int row, int column, const QString& text)
{
    QTableView* table = form.Frame_RotaryTable->Table_Rotary;
    const QModelIndex index = table->model()->index(row, column);
    table->setCurrentIndex(index);
    table->edit(index);
    QLineEdit* editor = form.Frame_RotaryTable->Delegate()->Editor();
    if (!editor)
        return nullptr;
    editor->setFocus();
    editor->selectAll();
    QTest::keyClicks(editor, text);
    return editor;
}

// The units box changed as the user changes it (the wheel over it, which
// leaves the cell in edit).
void ChooseUnits(TForm_720RMTRotarySetPoint& form, const QString& text)
{
    const int index = form.ComboBox_Units->findText(text);
    form.ComboBox_Units->setCurrentIndex(index);
    emit form.ComboBox_Units->activated(index);
}

TEST_F(RotarySetPointEdit, ChangingUnitsWhileACellIsEditedSavesItOrKeepsTheUnit)
{
    TBlockMaps720RMT& image = *Unit->GetBlockMaps();
    image.SetRotaryTableFlag(1, false);
    image.SetRotaryTable(0, QList<quint16>(10, 0));
    image.SetRotaryTable(1, QList<quint16>(10, 65535));

    TScriptedModal modal;
    modal.Expect<TForm_720RMTRotarySetPoint>([](TForm_720RMTRotarySetPoint& form) {
        ASSERT_EQ(form.PageControl->currentWidget(), form.Tab_Table);
        ASSERT_EQ(form.ComboBox_Units->currentText(), QStringLiteral(" mA"));
        QAbstractItemModel* cells = form.Frame_RotaryTable->Table_Rotary->model();

        // 10 mA typed, then Raw: the value is the cell's, shown as raw.
        ASSERT_NE(TypeIntoCell(form, 0, 1, QStringLiteral("10")), nullptr);
        ChooseUnits(form, QStringLiteral("Raw"));
        EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_FALSE(form.Frame_RotaryTable->IsEditing());
        EXPECT_EQ(form.Label_Range->text(), QStringLiteral("0 to 65535"));
        EXPECT_EQ(cells->index(0, 1).data().toString(), QStringLiteral("28672"));

        // A text that is no set point: refused as on Enter, the unit and
        // the text stay.
        QLineEdit* editor = TypeIntoCell(form, 1, 1, QStringLiteral("abc"));
        ASSERT_NE(editor, nullptr);
        ChooseUnits(form, QStringLiteral("  %"));
        EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Error in Setpoint value")});
        EXPECT_EQ(form.ComboBox_Units->currentText(), QStringLiteral("Raw"));
        EXPECT_EQ(form.Frame_RotaryTable->DisplayUnits(), 1);
        EXPECT_EQ(form.Label_Range->text(), QStringLiteral("0 to 65535"));
        EXPECT_TRUE(form.Frame_RotaryTable->IsEditing());
        EXPECT_EQ(editor->text(), QStringLiteral("abc"));

        // Put right, it is saved with the next change of unit.
        TestPrompt().Clear();
        editor->setText(QStringLiteral("100"));
        ChooseUnits(form, QStringLiteral(" mA"));
        EXPECT_TRUE(TestPrompt().Texts().isEmpty());
        EXPECT_EQ(form.Frame_RotaryTable->DisplayUnits(), 2);
        EXPECT_EQ(form.Frame_RotaryTable->Low.value(1), 100);
        form.BitBtn_OK->click();
    });
    EditAnalogueSetpoints();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(image.GetRotaryTable(0).mid(0, 3), (QList<quint16>{28672, 100, 0}));
}

} // namespace
} // namespace tarvix::test
