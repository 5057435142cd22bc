// The outputs that mappings write count as used at the unit that owns them,
// once for each mapping, and the mapping dialogs draw them so. What a
// mapping made in its dialog counts is what the same mapping counts once the
// project is opened again through the window, and both go with the mapping.
// On a copy of the stored legacy project: the 720R-MT "Reservoir" writes to
// a 720R-MR added at 21, an N8 added at 40 writes to "Well Pump".
#include "N8WindowSupport.h"
#include "R720WindowSupport.h"

#include "app/mainwindow/MainFormServices.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/GeneralPage.h"
#include "app/pages/NodeKinds.h"
#include "app/pages/PageHost.h"
#include "app/r720/Mapping720RMTForm.h"
#include "app/r720/R720Pages.h"
#include "devices/r720/BlockMaps720RMT.h"
#include "devices/r720/Unit720RMT.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/V1Mappings.h"
#include "n8model/units/UnitsN8.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/dialogs/UnitViewList.h"
#include "views/n8/UnitN8Frames.h"
#include "views/n8/associations/FrameViewIOAssociation.h"
#include "views/n8/mappings/MappingForm.h"
#include "views/n8/mappings/MappingsFrame.h"
#include "views/n8/registers/IOSelectorCombo.h"
#include "views/tables/ObjectTableModel.h"
#include "views/tables/RowListModel.h"
#include "views/tree/ProjectTreeModel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace tarvix::test::outputsinuse {
namespace {

const QString Well = QStringLiteral("Well Pump");

std::string Lines(const QStringList& lines)
{
    return lines.join(u'\n').toStdString();
}

class OutputsInUse : public TLegacyWith720RMRTest
{
protected:
    TTreeController& Tree() const { return *Window->Tree; }
    TUnitN8* N8() const
    {
        for (TUnit* unit : Units().Units())
            if (TUnitN8* n8 = TUnitN8::AsUnitN8(unit))
                return n8;
        return nullptr;
    }
    TMappingsV1Write* Writes() const { return N8() ? N8()->GetMappings()->GetLegacyWrite() : nullptr; }

    QStringList Counted() const { return OutputsCountedInUse(Units()); }
    // What is counted, and what the 720R-MT's mapping dialog draws for the
    // outputs of each unit named: now, after the mappings are read again
    // and once the project is opened again.
    void ExpectCounts(const QStringList& counted, const std::vector<std::pair<QString, QStringList>>& shown)
    {
        const auto expectShown = [&](const char* when) {
            for (const auto& [unit, outputs] : shown)
                EXPECT_EQ(Lines(Run720RMTDialog(unit)), Lines(outputs)) << when << ": " << unit.toStdString();
        };
        EXPECT_EQ(Lines(Counted()), Lines(counted));
        expectShown("as made");
        ReloadMappings();
        EXPECT_EQ(Lines(Counted()), Lines(counted)) << "reloaded";
        ASSERT_NO_FATAL_FAILURE(Reopen());
        EXPECT_EQ(Lines(Counted()), Lines(counted)) << "reopened";
        expectShown("reopened");
    }

    // Delete on Reservoir's table for the mapping of the name.
    void Delete720RMTMapping(const QString& name)
    {
        TFrame_720RMTMappingsTable* table = ShowMappings();
        ASSERT_NE(table, nullptr);
        int row = 0;
        while (row < table->Model()->Count() && table->Model()->SubItem(row, 0) != name)
            ++row;
        ASSERT_LT(row, table->Model()->Count()) << name.toStdString();
        table->Model()->SelectAndShow(row);
        TestPrompt().Answer(mrYes);
        table->BitBtn_Delete->click();
    }

    // The N8's "Mappings" node shown; its page.
    TFrame_ViewMappingsEdit* N8MappingsPage()
    {
        TTreeNode* unit = Tree().FindNodeOfUnit(N8());
        for (int index = 0; unit && index < unit->GetCount(); ++index)
            if (unit->GetChild(index)->GetText() == QStringLiteral("Mappings")) {
                if (!Click(unit->GetChild(index)))
                    return nullptr;
                for (auto* page : Window->findChildren<TFrame_ViewMappingsEdit*>())
                    if (page->isVisible())
                        return page;
            }
        return nullptr;
    }

    // In the N8's mapping dialog: an IO mapping of the register to the
    // output of the unit picked by its name in the remote I/O list; OK.
    void FillN8Mapping(TForm_ViewMapping& form, int local, const QString& unit, const QString& output)
    {
        if (form.ComboBox_MappingType->isEnabled())
            form.SelectKind(mk2LegacyWrite);
        TUnit* destination = Named(unit);
        ASSERT_NE(destination, nullptr);
        form.ComboBox_Destination->setCurrentIndex(
            TUnitViewList::IndexOfUnitName(form.ComboBox_Destination, destination->GetUnitID()));
        ASSERT_EQ(form.DestinationUnit(), destination);
        ASSERT_NE(form.Frame_IOAssociation->SingleItem(), nullptr);
        form.Frame_IOAssociation->SingleItem()->SetLocalFromEditor(0, local);
        auto* dropDown = OpenRemoteIODropDown(form);
        ASSERT_NE(dropDown, nullptr);
        const int entry = dropDown->findText(output);
        ASSERT_GE(entry, 0);
        dropDown->setCurrentIndex(entry);
        form.Frame_IOAssociation->SingleItem()->SetRemoteReferenceFromEditor(0, IODropDownText(*dropDown));
        ASSERT_TRUE(form.BitBtn_OK->isEnabled());
        form.BitBtn_OK->click();
        EXPECT_FALSE(form.isVisible()) << Lines(TestPrompt().Texts());
    }
    // "Add" on the N8's mapping page: an IO mapping of the register to the
    // output of "Well Pump".
    void MapN8ToWellPump(int local, const QString& output)
    {
        TFrame_ViewMappingsEdit* page = N8MappingsPage();
        ASSERT_NE(page, nullptr);
        const int before = Writes()->GetCount();
        TScriptedModal modal;
        modal.Expect<TForm_ViewMapping>(
            [&](TForm_ViewMapping& form) { ASSERT_NO_FATAL_FAILURE(FillN8Mapping(form, local, Well, output)); });
        page->BitBtn_Add->click();
        ASSERT_TRUE(modal.ScriptUsedUp()) << Lines(TestPrompt().Texts());
        ASSERT_EQ(Writes()->GetCount(), before + 1) << Lines(TestPrompt().Texts());
    }
    // The N8's legacy write mapping n selected in its page's table.
    TFrame_ViewMappingsEdit* SelectN8Mapping(int n)
    {
        TFrame_ViewMappingsEdit* page = N8MappingsPage();
        if (!page || !Writes()->Write(n))
            return nullptr;
        TObjectTableModel* model = page->Frame_Table->Model();
        page->Frame_Table->DrawGrid->setCurrentIndex(
            model->index(TObjectTableModel::ModelRowOfListIndex(model->IndexOfViewForObject(Writes()->Write(n))), 0));
        return page;
    }
    // "Edit" on the N8's mapping page for its legacy write mapping n: now
    // to the output of the unit.
    void EditN8Mapping(int n, const QString& unit, const QString& output)
    {
        TFrame_ViewMappingsEdit* page = SelectN8Mapping(n);
        ASSERT_NE(page, nullptr);
        const int local = Writes()->Write(n)->GetRegLocal();
        TScriptedModal modal;
        modal.Expect<TForm_ViewMapping>([&](TForm_ViewMapping& form) {
            ASSERT_NO_FATAL_FAILURE(FillN8Mapping(form, local, unit, output));
            if (form.isVisible())
                form.BitBtn_Cancel->click();
        });
        page->BitBtn_Edit->click();
        ASSERT_TRUE(modal.ScriptUsedUp()) << Lines(TestPrompt().Texts());
    }
    // Delete on the N8's mapping page for its legacy write mapping n.
    void DeleteN8Mapping(int n)
    {
        TFrame_ViewMappingsEdit* page = SelectN8Mapping(n);
        ASSERT_NE(page, nullptr);
        TestPrompt().Answer(mrOk);
        page->BitBtn_Delete->click();
    }

    // Change Unit Type from the tree's menu on the unit, to its own type:
    // the new unit's address chosen by the program.
    void Retype(TUnit* unit, const QString& type)
    {
        ASSERT_TRUE(Click(Tree().FindNodeOfUnit(unit)));
        Dialogs.PickAnswer = false;
        TestPrompt().Answer(mrNo);
        TScriptedModal modal;
        modal.Expect<TTheUnitType_Form>([type](TTheUnitType_Form& form) {
            const int index = form.UnitTypes_ComboBox->findText(type, Qt::MatchFixedString);
            ASSERT_GE(index, 0);
            form.UnitTypes_ComboBox->setCurrentIndex(index);
            form.OK_BitBtn->click();
        });
        const QString name = unit->GetUnitName();
        Tree().CopyTo_MenuItem->trigger();
        ASSERT_TRUE(modal.ScriptUsedUp());
        ASSERT_NE(Named(name), nullptr);
        ASSERT_NE(Named(name), unit) << Lines(TestPrompt().Texts());
    }
    // The N8's address changed on its page to `address`, as picked.
    void ChangeN8Address(int address)
    {
        ASSERT_TRUE(Click(Tree().FindNodeOfUnit(N8())));
        TFrame_ViewUnit* page = nullptr;
        for (auto* shown : Window->findChildren<TFrame_ViewUnit*>())
            if (shown->isVisible())
                page = shown;
        ASSERT_NE(page, nullptr);
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = address;
        page->Button_UnitAddress->click();
        ASSERT_EQ(N8()->GetAddress(), address) << Lines(TestPrompt().Texts());
    }
    // Delete Unit from the tree's menu on the N8, answered Yes.
    void DeleteN8()
    {
        ASSERT_TRUE(Click(Tree().FindNodeOfUnit(N8())));
        TestPrompt().Answer(mrYes);
        Tree().Context_Delete->trigger();
        ASSERT_EQ(N8(), nullptr) << Lines(TestPrompt().Texts());
    }
};

// Three mappings of Reservoir to the 720R-MR: "Alarm" a single register
// (Force Version 1) to the analogue output, "Levels" a block of two inputs
// from Digital Output 2, "Spill" a block of one input to Digital Output 2.
// Each output counts once for each mapping that writes it, and the
// 720R-MT's mapping dialog draws it as used: when made, after a reload of
// the mappings, once the project is opened again, after a Change Unit Type
// of either unit to its own type and after each deletion.
TEST_F(OutputsInUse, A720RMTsMappingsCountEachOutputOnceAsMadeAndAsReopened)
{
    ASSERT_NO_FATAL_FAILURE(Run720RMTDialog(Bank, QStringLiteral("Alarm"), {QStringLiteral("Digital Input 1")},
                                            QStringLiteral("Analogue Output 1"), true));
    ASSERT_NO_FATAL_FAILURE(Run720RMTDialog(Bank, QStringLiteral("Levels"),
                                            {QStringLiteral("Analogue Input"), QStringLiteral("Thermocouple")},
                                            QStringLiteral("Digital Output 2")));
    ASSERT_NO_FATAL_FAILURE(Run720RMTDialog(Bank, QStringLiteral("Spill"), {QStringLiteral("Digital Input 2")},
                                            QStringLiteral("Digital Output 2")));
    ASSERT_EQ(Image()->GetCount(), 3);
    ASSERT_FALSE(Image()->Entry(0)->IsBlockMapping());
    ASSERT_TRUE(Image()->Entry(1)->IsBlockMapping());
    ASSERT_TRUE(Image()->Entry(2)->IsBlockMapping());

    struct TStep
    {
        const char* What;
        std::function<void()> Change;
        QStringList Counted;
        QStringList Shown;
    } steps[] = {
        {"made",
         {},
         {QStringLiteral("720R-MR#21 AOT1 1"), QStringLiteral("720R-MR#21 DOT2 2"),
          QStringLiteral("720R-MR#21 DOT3 1")},
         {QStringLiteral("Analogue Output 1 in use"), QStringLiteral("Digital Output 1 free"),
          QStringLiteral("Digital Output 2 in use"), QStringLiteral("Digital Output 3 in use")}},
        {"the 720R-MR changed to a 720R-MR",
         [this] { Retype(Named(Bank), QStringLiteral("720R-MR")); },
         {QStringLiteral("720R-MR#21 AOT1 1"), QStringLiteral("720R-MR#21 DOT2 2"),
          QStringLiteral("720R-MR#21 DOT3 1")},
         {QStringLiteral("Analogue Output 1 in use"), QStringLiteral("Digital Output 1 free"),
          QStringLiteral("Digital Output 2 in use"), QStringLiteral("Digital Output 3 in use")}},
        {"Reservoir changed to a 720R-MT",
         [this] { Retype(Reservoir(), QStringLiteral("720R-MT")); },
         {QStringLiteral("720R-MR#21 AOT1 1"), QStringLiteral("720R-MR#21 DOT2 2"),
          QStringLiteral("720R-MR#21 DOT3 1")},
         {QStringLiteral("Analogue Output 1 in use"), QStringLiteral("Digital Output 1 free"),
          QStringLiteral("Digital Output 2 in use"), QStringLiteral("Digital Output 3 in use")}},
        {"Levels deleted",
         [this] { Delete720RMTMapping(QStringLiteral("Levels")); },
         {QStringLiteral("720R-MR#21 AOT1 1"), QStringLiteral("720R-MR#21 DOT2 1")},
         {QStringLiteral("Analogue Output 1 in use"), QStringLiteral("Digital Output 1 free"),
          QStringLiteral("Digital Output 2 in use"), QStringLiteral("Digital Output 3 free")}},
        {"Alarm deleted",
         [this] { Delete720RMTMapping(QStringLiteral("Alarm")); },
         {QStringLiteral("720R-MR#21 DOT2 1")},
         {QStringLiteral("Analogue Output 1 free"), QStringLiteral("Digital Output 1 free"),
          QStringLiteral("Digital Output 2 in use"), QStringLiteral("Digital Output 3 free")}},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.What);
        if (step.Change) {
            ASSERT_NO_FATAL_FAILURE(step.Change());
        }
        ASSERT_NO_FATAL_FAILURE(ExpectCounts(step.Counted, {{Bank, step.Shown}}));
    }
}

// The N8 at 40 writes register 10001 to Digital Output 1 and 10002 to
// Digital Output 2 of "Well Pump" (legacy write mappings made in its mapping
// dialog): each output counts once and a mapping dialog draws it as used,
// when made, after a reload of the mappings and once the project is opened
// again; an address change of the N8 and a Change Unit Type to an N8 keep
// them as they were; a deleted mapping, and then the deleted N8, take their
// counts with them.
TEST_F(OutputsInUse, AnN8sLegacyWriteMappingsCountTheirOutputsAsMadeAndAsReopened)
{
    ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("N8"), 40));
    ASSERT_NE(N8(), nullptr) << Lines(TestPrompt().Texts());
    ASSERT_NO_FATAL_FAILURE(MapN8ToWellPump(10001, QStringLiteral("Digital Output 1")));
    ASSERT_NO_FATAL_FAILURE(MapN8ToWellPump(10002, QStringLiteral("Digital Output 2")));
    ASSERT_EQ(Writes()->Write(0)->GetRegRemoteText(), QStringLiteral("DOT1"));

    struct TStep
    {
        const char* What;
        std::function<void()> Change;
        QStringList Counted;
        QStringList Shown;
    } steps[] = {
        {"made",
         {},
         {QStringLiteral("Well Pump DOT1 1"), QStringLiteral("Well Pump DOT2 1")},
         {QStringLiteral("Digital Output 1 in use"), QStringLiteral("Digital Output 2 in use"),
          QStringLiteral("Digital Output 3 free"), QStringLiteral("Digital Output 4 free")}},
        {"the N8's address changed",
         [this] { ChangeN8Address(41); },
         {QStringLiteral("Well Pump DOT1 1"), QStringLiteral("Well Pump DOT2 1")},
         {QStringLiteral("Digital Output 1 in use"), QStringLiteral("Digital Output 2 in use"),
          QStringLiteral("Digital Output 3 free"), QStringLiteral("Digital Output 4 free")}},
        {"the N8 changed to an N8",
         [this] {
             Retype(N8(), QStringLiteral("N8"));
             ASSERT_EQ(Writes()->GetCount(), 2);
         },
         {QStringLiteral("Well Pump DOT1 1"), QStringLiteral("Well Pump DOT2 1")},
         {QStringLiteral("Digital Output 1 in use"), QStringLiteral("Digital Output 2 in use"),
          QStringLiteral("Digital Output 3 free"), QStringLiteral("Digital Output 4 free")}},
        {"the first mapping deleted",
         [this] { DeleteN8Mapping(0); },
         {QStringLiteral("Well Pump DOT2 1")},
         {QStringLiteral("Digital Output 1 free"), QStringLiteral("Digital Output 2 in use"),
          QStringLiteral("Digital Output 3 free"), QStringLiteral("Digital Output 4 free")}},
        {"the N8 deleted",
         [this] { DeleteN8(); },
         {},
         {QStringLiteral("Digital Output 1 free"), QStringLiteral("Digital Output 2 free"),
          QStringLiteral("Digital Output 3 free"), QStringLiteral("Digital Output 4 free")}},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.What);
        if (step.Change) {
            ASSERT_NO_FATAL_FAILURE(step.Change());
        }
        ASSERT_NO_FATAL_FAILURE(ExpectCounts(step.Counted, {{Well, step.Shown}}));
    }
}

// Editing a legacy write mapping of the N8 in its dialog moves its count
// with it: to another output of "Well Pump", then to an output of the
// 720R-MR; an edit that keeps the output (only the local register changed)
// keeps one count. What is counted and what the mapping dialogs draw is the
// same after a reload of the mappings and once the project is opened again.
TEST_F(OutputsInUse, AnEditedN8LegacyWriteMappingMovesItsCountToItsNewOutput)
{
    ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("N8"), 40));
    ASSERT_NE(N8(), nullptr) << Lines(TestPrompt().Texts());
    ASSERT_NO_FATAL_FAILURE(MapN8ToWellPump(10001, QStringLiteral("Digital Output 1")));
    ASSERT_NO_FATAL_FAILURE(MapN8ToWellPump(10002, QStringLiteral("Digital Output 2")));

    const QString free = QStringLiteral(" free");
    const QString used = QStringLiteral(" in use");
    const auto outputs = [&](const QString& analogue, const QString& d1, const QString& d2, const QString& d3) {
        return QStringList{QStringLiteral("Analogue Output 1") + analogue, QStringLiteral("Digital Output 1") + d1,
                           QStringLiteral("Digital Output 2") + d2, QStringLiteral("Digital Output 3") + d3};
    };
    const auto wellOutputs = [&](const QString& d1, const QString& d2, const QString& d3, const QString& d4) {
        return QStringList{QStringLiteral("Digital Output 1") + d1, QStringLiteral("Digital Output 2") + d2,
                           QStringLiteral("Digital Output 3") + d3, QStringLiteral("Digital Output 4") + d4};
    };
    struct TStep
    {
        const char* What;
        std::function<void()> Change;
        QStringList Counted;
        QStringList ShownWell;
        QStringList ShownBank;
    } steps[] = {
        {"the first mapping moved to Digital Output 3",
         [this] { EditN8Mapping(0, Well, QStringLiteral("Digital Output 3")); },
         {QStringLiteral("Well Pump DOT2 1"), QStringLiteral("Well Pump DOT3 1")},
         wellOutputs(free, used, used, free),
         outputs(free, free, free, free)},
        {"the second mapping kept on its output",
         [this] { EditN8Mapping(1, Well, QStringLiteral("Digital Output 2")); },
         {QStringLiteral("Well Pump DOT2 1"), QStringLiteral("Well Pump DOT3 1")},
         wellOutputs(free, used, used, free),
         outputs(free, free, free, free)},
        {"the first mapping moved to the 720R-MR",
         [this] { EditN8Mapping(0, Bank, QStringLiteral("Digital Output 2")); },
         {QStringLiteral("720R-MR#21 DOT2 1"), QStringLiteral("Well Pump DOT2 1")},
         wellOutputs(free, used, free, free),
         outputs(free, free, used, free)},
        {"the second mapping moved next to it",
         [this] { EditN8Mapping(1, Bank, QStringLiteral("Digital Output 2")); },
         {QStringLiteral("720R-MR#21 DOT2 2")},
         wellOutputs(free, free, free, free),
         outputs(free, free, used, free)},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.What);
        ASSERT_NO_FATAL_FAILURE(step.Change());
        ASSERT_NO_FATAL_FAILURE(ExpectCounts(step.Counted, {{Well, step.ShownWell}, {Bank, step.ShownBank}}));
    }
}

} // namespace
} // namespace tarvix::test::outputsinuse
