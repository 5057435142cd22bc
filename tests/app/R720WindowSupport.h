// The running main window on a copy of the stored legacy project with a
// 720R-MR added at 21, the destination of the mappings that the 720R-MT
// "Reservoir" makes in its mapping dialog; the steps the tests of those
// mappings take through the tree and the dialogs.
#pragma once

#include "FixtureProjects.h"

#include "app/mainwindow/TreeController.h"
#include "app/pages/GeneralPage.h"
#include "app/pages/NodeKinds.h"
#include "app/r720/Mapping720RMTForm.h"
#include "app/r720/R720Pages.h"
#include "devices/r720/BlockMaps720RMT.h"
#include "devices/r720/Unit720RMT.h"
#include "views/tables/RowListModel.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTreeWidget>

#include <initializer_list>

namespace tarvix::test {

class TLegacyWith720RMRTest : public TProjectCopyTest
{
protected:
    void SetUp() override
    {
        TProjectCopyTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("legacy")));
        ASSERT_NO_FATAL_FAILURE(LinkDrivers());
        ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("720R-MR"), 21));
        ASSERT_NE(Named(Bank), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
        TestPrompt().Clear();
    }

    TUnit720RMT* Reservoir() const { return dynamic_cast<TUnit720RMT*>(Named(QStringLiteral("Reservoir"))); }
    TBlockMaps720RMT* Image() const { return Reservoir() ? Reservoir()->GetBlockMaps() : nullptr; }

    // Reservoir's mappings table, shown by a click on its node.
    TFrame_720RMTMappingsTable* ShowMappings()
    {
        if (!Reservoir() || !Click(Window->Tree->FindUnitChildNode(Reservoir(), NodeKinds::Mappings720RMT)))
            return nullptr;
        TFrame_720RMTMappingsTable* frame = Mappings720RMTFrame(*Window->Tree->GeneralPage());
        return frame && frame->isVisible() && frame->Unit() == Reservoir() ? frame : nullptr;
    }

    // New Mapping on Reservoir's table with the inputs to the unit's output
    // chosen in the destination I/O list; Apply. With no output, the dialog
    // is only looked at: each output of the unit, as its row draws it ("in
    // use" or "free"), then Cancel.
    QStringList Run720RMTDialog(const QString& unit, const QString& name = {},
                                std::initializer_list<QString> inputs = {}, const QString& output = {},
                                bool version1 = false)
    {
        QStringList shown;
        TFrame_720RMTMappingsTable* table = ShowMappings();
        if (!table)
            return {QStringLiteral("(no mappings table)")};
        TScriptedModal modal;
        modal.Expect<TForm_720RMTMapping>([&](TForm_720RMTMapping& form) {
            form.SelectDestinationUnit(Named(unit));
            TRowListModel* rows = form.DestIOModel();
            for (int row = 0; row < rows->Count(); ++row)
                if (rows->RowData(row))
                    shown << rows->Caption(row) + u' ' + InUseText(rows->ImageIndex(row));
            if (output.isEmpty()) {
                form.Cancel_BitBtn->click();
                return;
            }
            for (const QString& input : inputs) {
                const QList<QTreeWidgetItem*> found = form.ListView_OrigIO->findItems(input, Qt::MatchExactly);
                ASSERT_FALSE(found.isEmpty()) << input.toStdString();
                ASSERT_TRUE(form.AddAvailableInput(found.first()));
            }
            int row = rows->Count() - 1;
            while (row >= 0 && rows->Caption(row) != output)
                --row;
            ASSERT_GE(row, 0);
            rows->SelectAndShow(row);
            if (version1)
                form.CheckBox_ForceType1Mapping->click();
            form.Edit_MappingName->setText(name);
            form.OK_BitBtn->click();
            EXPECT_FALSE(form.isVisible()) << TestPrompt().Texts().join(u'\n').toStdString();
            if (form.isVisible())
                form.Cancel_BitBtn->click();
        });
        table->BitBtn_New->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
        return shown;
    }
    // The output rows of the legacy units draw a used output with one of
    // these pictures (analogue, digital, pulsed) and a free one otherwise.
    static QString InUseText(int image)
    {
        return image == 21 || image == 22 || image == 23 ? QStringLiteral("in use") : QStringLiteral("free");
    }

    const QString Bank = QStringLiteral("720R-MR#21");
};

} // namespace tarvix::test
