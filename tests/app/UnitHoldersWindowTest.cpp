// Pages, frames and the Communications Log of the running main window let go
// of a unit before the unit, or what it holds, is freed: Delete Unit, Change
// Unit Type, a protocol change and Close Project each with the page shown
// last, or shown before another; the program then goes on (under the
// sanitizer build a read of freed memory ends the test). The units to
// reprogram belong to their project and name only units it holds; the
// 720R-MT mappings table draws its rows from the stored entries after each
// change.
#include "FixtureProjects.h"
#include "R720WindowSupport.h"

#include "app/TarvixStartup.h"
#include "app/dialogs/UnitTypeForm.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/ConfigImagePage.h"
#include "app/pages/GeneralPage.h"
#include "app/pages/NodeKinds.h"
#include "app/pages/PageHost.h"
#include "app/pages/UnitPage.h"
#include "app/r720/Frame720RMTTables.h"
#include "app/r720/Mapping720RMTForm.h"
#include "app/r720/R720Pages.h"
#include "app/shell/ProgramValues.h"
#include "app/shell/UnitsToReprogram.h"
#include "devices/r720/Unit720RMT.h"
#include "legacy/display/LegacyDisplay.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/commslog/TheCommsForm.h"
#include "views/tables/RowListModel.h"
#include "views/tree/TreeViewItemObject.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>

namespace tarvix::test {
namespace {

enum class TDoor
{
    Delete,
    Retype,
    Close
};

const char* DoorName(TDoor door)
{
    switch (door) {
    case TDoor::Delete:
        return "Delete Unit";
    case TDoor::Retype:
        return "Change Unit Type";
    case TDoor::Close:
        return "Close Project";
    }
    return "";
}

class UnitHolders : public TProjectCopyTest
{
protected:
    TTreeController& Tree() const { return *Window->Tree; }
    // The unit's node selected, then Delete Unit from the tree's menu,
    // answered Yes.
    void DeleteUnit(const QString& name)
    {
        ASSERT_TRUE(Click(Tree().FindNodeOfUnit(Named(name)))) << name.toStdString();
        TestPrompt().Clear();
        TestPrompt().Answer(mrYes);
        Tree().Context_Delete->trigger();
        ASSERT_EQ(Named(name), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    }
    // The unit's node selected, then Change Unit Type to the type, its
    // address chosen by the program and every question answered Yes.
    void RetypeUnit(const QString& name, const QString& type)
    {
        TUnit* old = Named(name);
        ASSERT_TRUE(Click(Tree().FindNodeOfUnit(old))) << name.toStdString();
        TestPrompt().Clear();
        TestPrompt().Answer(mrNo); // "Do you wish to manually select the address?"
        TScriptedModal modal;
        modal.Expect<TTheUnitType_Form>([type](TTheUnitType_Form& form) {
            form.UnitTypes_ComboBox->setCurrentIndex(form.UnitTypes_ComboBox->findText(type, Qt::MatchFixedString));
            form.OK_BitBtn->click();
        });
        Tree().CopyTo_MenuItem->trigger();
        EXPECT_TRUE(modal.ScriptUsedUp());
        ASSERT_NE(Named(name), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
        ASSERT_EQ(Named(name)->GetTypeName().compare(type, Qt::CaseInsensitive), 0);
    }
    void Through(TDoor door, const QString& unit)
    {
        switch (door) {
        case TDoor::Delete:
            DeleteUnit(unit);
            break;
        case TDoor::Retype:
            RetypeUnit(unit, QStringLiteral("240-1"));
            break;
        case TDoor::Close:
            Window->Projects->CloseProject();
            ASSERT_FALSE(ProgramValues().ProjectOpen);
            break;
        }
    }
    // The program goes on: each node of the tree shown once more.
    void ExpectTheProgramGoesOn()
    {
        if (!ProgramValues().ProjectOpen) {
            ASSERT_NO_FATAL_FAILURE(Reopen());
        }
        for (TTreeNode* node : Tree().TreeModel()->AllNodes())
            if (!TTreeViewItem::TreeItemOfNode(node))
                Tree().SelectNode(node);
        EXPECT_TRUE(Tree().SelectNode(Tree().ProjectNode()));
    }
    // The nodes under the unit's node whose page shows an image.
    QList<TTreeNode*> ImageNodesOf(TUnit* unit) const
    {
        QList<TTreeNode*> nodes;
        TTreeNode* unitNode = Tree().FindNodeOfUnit(unit);
        for (TTreeNode* node : Tree().TreeModel()->AllNodes())
            if (unitNode && node->IsDescendantOf(unitNode) && node->GetUserConfig() &&
                (Tree().NodeKind(node) == NodeKinds::ImageMappings ||
                 Tree().NodeKind(node) == NodeKinds::GatewaySensitivity))
                nodes.append(node);
        return nodes;
    }
    TConfigImagePage* ImagePage() const
    {
        return qobject_cast<TConfigImagePage*>(Window->Pages->MadePageOfKind(NodeKinds::ImageMappings));
    }
};

// ---- The 720R-MT's frames ----------------------------------------------------------------------------------

struct TFrameCase
{
    TDoor Door;
    // Another page of the same frame host (Well Pump's serial units) shown
    // after the 720R-MT's frame.
    bool OtherFrameBetween;
    // The mappings table, else the thermocouple tables.
    bool Mappings;
};

TEST_F(UnitHolders, The720RMTFramesLetGoOfTheirUnitBeforeItGoes)
{
    const TFrameCase cases[] = {
        {TDoor::Delete, false, true}, {TDoor::Delete, true, true},  {TDoor::Retype, false, true},
        {TDoor::Retype, true, true},  {TDoor::Close, true, true},   {TDoor::Delete, false, false},
        {TDoor::Delete, true, false}, {TDoor::Retype, true, false}, {TDoor::Close, true, false},
    };
    for (const TFrameCase& c : cases) {
        SCOPED_TRACE(std::string(DoorName(c.Door)) + (c.OtherFrameBetween ? ", another frame between" : "") +
                     (c.Mappings ? ", mappings table" : ", tables"));
        ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("legacy")));
        TUnit* reservoir = Named(QStringLiteral("Reservoir"));
        ASSERT_NE(reservoir, nullptr);
        const int kind = c.Mappings ? NodeKinds::Mappings720RMT : NodeKinds::Tables720RMT;
        ASSERT_TRUE(Click(Tree().FindUnitChildNode(reservoir, kind)));
        TGeneralPage& general = *Tree().GeneralPage();
        const auto frameUnit = [&]() -> TUnit* {
            if (c.Mappings) {
                TFrame_720RMTMappingsTable* frame = Mappings720RMTFrame(general);
                return frame ? frame->Unit() : nullptr;
            }
            TFrame_720RMTTables* frame = Tables720RMTFrame(general);
            return frame ? frame->Unit() : nullptr;
        };
        ASSERT_EQ(frameUnit(), reservoir);
        if (c.OtherFrameBetween) {
            ASSERT_TRUE(
                Click(Tree().FindUnitChildNode(Named(QStringLiteral("Well Pump")), NodeKinds::HostSerialUnits)));
        }
        ASSERT_NO_FATAL_FAILURE(Through(c.Door, QStringLiteral("Reservoir")));
        EXPECT_EQ(frameUnit(), nullptr);
        if (c.Mappings) {
            EXPECT_EQ(Mappings720RMTFrame(general)->Model()->Count(), 0);
        } else {
            EXPECT_EQ(Tables720RMTFrame(general)->ColdJunctionModel()->Image(), nullptr);
        }
        ASSERT_NO_FATAL_FAILURE(ExpectTheProgramGoesOn());
        Window->Projects->CloseProject();
        Folder.clear();
        QDir(Scratch.filePath(QStringLiteral("legacy"))).removeRecursively();
    }
}

// ---- The image pages of every gateway kind -------------------------------------------------------------------

struct TImageCase
{
    const char* Fixture;
    const char* Unit;
    // Delete Unit, else a protocol change from the unit page.
    bool Delete;
};

TEST_F(UnitHolders, ImagePagesLetGoOfTheirImageBeforeItGoes)
{
    const TImageCase cases[] = {
        {"legacy", "Control Room", true},     {"gateway", "Line Master", true},    {"gateway", "Profibus Slave", true},
        {"gateway", "Ethernet", true},        {"profibus", "Plant Gateway", true}, {"gateway", "Line Master", false},
        {"gateway", "Profibus Slave", false},
    };
    for (const TImageCase& c : cases) {
        const QString fixture = QString::fromLatin1(c.Fixture);
        const QString name = QString::fromLatin1(c.Unit);
        for (int image = 0;; ++image) {
            SCOPED_TRACE(std::string(c.Fixture) + " " + c.Unit + " image " + std::to_string(image) +
                         (c.Delete ? ", Delete Unit" : ", another protocol"));
            ASSERT_NO_FATAL_FAILURE(OpenCopy(fixture));
            TUnit* unit = Named(name);
            ASSERT_NE(unit, nullptr);
            const QList<TTreeNode*> images = ImageNodesOf(unit);
            if (image >= images.size()) {
                EXPECT_GT(image, 0) << "no image node";
                Window->Projects->CloseProject();
                QDir(Folder).removeRecursively();
                break;
            }
            ASSERT_TRUE(Click(images[image]));
            ASSERT_NE(ImagePage(), nullptr);
            ASSERT_NE(ImagePage()->CurrentImage(), nullptr);
            ASSERT_TRUE(Click(Tree().FindNodeOfUnit(unit)));
            if (c.Delete) {
                ASSERT_NO_FATAL_FAILURE(DeleteUnit(name));
            } else {
                auto* page = qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
                ASSERT_NE(page, nullptr);
                const quint16 protocol = unit->GetProtocolTypeIndex();
                TestPrompt().Clear();
                TestPrompt().Answer(mrOk); // "Are you sure you want to change the Protocol Type ..."
                TScriptedModal modal;
                modal.Expect<TTheUnitType_Form>([](TTheUnitType_Form& form) {
                    QComboBox* protocols = form.ProtocolTypes_ComboBox;
                    protocols->setCurrentIndex(protocols->currentIndex() == 0 ? 1 : 0);
                    form.OK_BitBtn->click();
                });
                page->ChangeProtocol_Button->click();
                EXPECT_TRUE(modal.ScriptUsedUp());
                ASSERT_NE(Named(name), nullptr);
                EXPECT_NE(Named(name)->GetProtocolTypeIndex(), protocol)
                    << TestPrompt().Texts().join(u'\n').toStdString();
            }
            EXPECT_EQ(ImagePage()->CurrentImage(), nullptr);
            ASSERT_NO_FATAL_FAILURE(ExpectTheProgramGoesOn());
            Window->Projects->CloseProject();
            QDir(Folder).removeRecursively();
        }
    }
}

// ---- The Communications Log ---------------------------------------------------------------------------------

TEST_F(UnitHolders, TheCommunicationsLogLetsGoOfItsUnitWhenTheUnitIsRetypedOrDeleted)
{
    for (const TDoor door : {TDoor::Retype, TDoor::Delete, TDoor::Close}) {
        SCOPED_TRACE(DoorName(door));
        ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("legacy")));
        ASSERT_TRUE(Click(Tree().FindNodeOfUnit(Named(QStringLiteral("Pump House")))));
        auto* diagnostics = Window->findChild<QPushButton*>(QStringLiteral("Diagnostics_BitBtn"));
        ASSERT_NE(diagnostics, nullptr);
        diagnostics->click();
        TTheComms_Form* log = TheComms_Form();
        ASSERT_TRUE(log && log->isVisible());
        ASSERT_TRUE(log->windowTitle().contains(QStringLiteral("240-2")));
        // Delete Unit asks first whether the log may close.
        if (door == TDoor::Delete)
            TestPrompt().Answer(mrOk);
        ASSERT_NO_FATAL_FAILURE(Through(door, QStringLiteral("Pump House")));
        QCoreApplication::processEvents();
        EXPECT_FALSE(log->isVisible());
        EXPECT_FALSE(log->windowTitle().contains(QStringLiteral("240-2")));
        EXPECT_FALSE(log->windowTitle().contains(QStringLiteral("Pump House")));
        // What the log's buttons ask of its unit: nothing is left to ask.
        TestPrompt().Clear();
        TestPrompt().Answer(mrCancel);
        log->show();
        log->StartButton()->click();
        log->close();
        ASSERT_NO_FATAL_FAILURE(ExpectTheProgramGoesOn());
        Window->Projects->CloseProject();
        QDir(Folder).removeRecursively();
    }
}

// ---- The units to reprogram ---------------------------------------------------------------------------------

// What the mapping models name while a mapping changes, as they name it.
void MappingChangedBetween(TUnit* unit, TUnit* other)
{
    LegacyHost().AddUnitsToReprogram(unit, other);
}

TEST_F(UnitHolders, TheUnitsToReprogramBelongToTheirProjectAndNameOnlyItsUnits)
{
    ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("legacy")));
    const QString legacy = Folder;
    MappingChangedBetween(Named(QStringLiteral("Pump House")), Named(QStringLiteral("Well Pump")));
    MappingChangedBetween(Named(QStringLiteral("Reservoir")), Named(QStringLiteral("Control Room")));
    // A deleted unit is not named.
    ASSERT_NO_FATAL_FAILURE(DeleteUnit(QStringLiteral("Control Room")));
    TestPrompt().Clear();
    ASSERT_TRUE(Click(Tree().FindUnitChildNode(Named(QStringLiteral("Pump House")), NodeKinds::Mappings)));
    ASSERT_TRUE(Click(Tree().ProjectNode()));
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("The following units MUST be reprogrammed for the new "
                                                               "mappings to take effect: \r\rPump House, Well Pump, "
                                                               "Reservoir")});

    // Left pending when the project closes: another project does not hear
    // of it.
    ASSERT_TRUE(Click(Tree().FindUnitChildNode(Named(QStringLiteral("Well Pump")), NodeKinds::Mappings)));
    MappingChangedBetween(Named(QStringLiteral("Pump House")), Named(QStringLiteral("Well Pump")));
    Window->Projects->CloseProject();
    ASSERT_NO_FATAL_FAILURE(OpenFixtureCopy(QStringLiteral("n8")));
    EXPECT_EQ(UnitsToReprogramText(), QString());
    TestPrompt().Clear();
    for (TTreeNode* node : Tree().TreeModel()->AllNodes())
        Tree().SelectNode(node);
    Tree().SelectNode(Tree().ProjectNode());
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    Window->Projects->CloseProject();
    // Nor does the same project opened again.
    OpenProjectThroughWindow(*Window, legacy);
    ASSERT_TRUE(ProgramValues().ProjectOpen);
    EXPECT_EQ(UnitsToReprogramText(), QString());
}

// A unit retyped is named by what took its place.
TEST_F(UnitHolders, TheUnitsToReprogramFollowARetypedUnit)
{
    ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("legacy")));
    MappingChangedBetween(Named(QStringLiteral("Pump House")), Named(QStringLiteral("Well Pump")));
    ASSERT_NO_FATAL_FAILURE(RetypeUnit(QStringLiteral("Pump House"), QStringLiteral("240-1")));
    EXPECT_EQ(UnitsToReprogramText(), QStringLiteral("Pump House, Well Pump"));
}

// File > Exit with the warning due on a mappings page: the warning is shown
// and the program ends.
TEST_F(UnitHolders, ExitWithTheReprogramWarningDueEndsTheProgram)
{
    struct TCase
    {
        const char* Fixture;
        const char* Unit;
    };
    for (const TCase& c : {TCase{"legacy", "Well Pump"}}) {
        SCOPED_TRACE(c.Fixture);
        ASSERT_NO_FATAL_FAILURE(OpenCopy(QString::fromLatin1(c.Fixture)));
        TUnit* unit = Named(QString::fromLatin1(c.Unit));
        ASSERT_NE(unit, nullptr);
        TTreeNode* node = Tree().FindUnitChildNode(unit, NodeKinds::Mappings);
        ASSERT_TRUE(Click(node ? node : Tree().FindNodeOfUnit(unit)));
        MappingChangedBetween(unit, nullptr);
        TestPrompt().Clear();
        TestPrompt().Answer(mrOk); // the warning
        TestPrompt().Answer(mrNo); // no backup
        Window->Exit_Menu->trigger();
        QCoreApplication::processEvents();
        EXPECT_FALSE(Window->isVisible()) << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_FALSE(ProgramValues().ProjectOpen);
        Window->show();
    }
}

// ---- The 720R-MT mappings table's rows --------------------------------------------------------------------

class UnitHolders720RMTRows : public TLegacyWith720RMRTest
{};

TEST_F(UnitHolders720RMTRows, RowsAreDrawnFromTheStoredEntriesAfterADeleteAndAnEdit)
{
    for (int n = 1; n <= 15; ++n)
        ASSERT_NO_FATAL_FAILURE(Run720RMTDialog(Bank, QStringLiteral("M%1").arg(n), {QStringLiteral("Digital Input 1")},
                                                QStringLiteral("Digital Output 1")));
    TFrame_720RMTMappingsTable* table = ShowMappings();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(Image()->GetCount(), 15);
    TRowListModel& rows = *table->Model();
    // Each row as its entry is stored: the entry's number and name.
    const auto shown = [&rows] {
        QStringList texts;
        for (int row = 0; row < rows.Count(); ++row)
            texts.append(rows.Caption(row) + u' ' + rows.SubItem(row, 0));
        texts.sort();
        return texts;
    };
    const auto stored = [this] {
        QStringList texts;
        for (int i = 0; i < Image()->GetCount(); ++i)
            texts.append(QString::number(i + 1) + QStringLiteral(" ") +
                         static_cast<TBlockMapEntry720RMT*>(Image()->GetEntry(i))->GetName());
        texts.sort();
        return texts;
    };
    const auto rowOf = [&rows](const QString& caption) {
        for (int row = 0; row < rows.Count(); ++row)
            if (rows.Caption(row) == caption)
                return row;
        return -1;
    };
    rows.SelectAndShow(rowOf(QStringLiteral("9")));
    TestPrompt().Answer(mrYes);
    table->BitBtn_Delete->click();
    ASSERT_EQ(Image()->GetCount(), 14);
    EXPECT_EQ(shown(), stored());
    EXPECT_EQ(rowOf(QStringLiteral("15")), -1);

    // The last row edited: its entry is the one changed, numbered as before.
    rows.SelectAndShow(rowOf(QStringLiteral("14")));
    {
        TScriptedModal modal;
        modal.Expect<TForm_720RMTMapping>([](TForm_720RMTMapping& form) {
            form.Edit_MappingName->setText(QStringLiteral("Edited"));
            form.OK_BitBtn->click();
        });
        table->BitBtn_Edit->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    EXPECT_EQ(static_cast<TBlockMapEntry720RMT*>(Image()->GetEntry(13))->GetName(), QStringLiteral("Edited"));
    EXPECT_EQ(shown(), stored());
    EXPECT_EQ(rows.Caption(rows.RowOf(rows.FirstSelectedRow())), QStringLiteral("14"));

    // As the project holds them.
    ASSERT_NO_FATAL_FAILURE(Reopen());
    table = ShowMappings();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(shown(), stored());
    EXPECT_EQ(stored().size(), 14);
}

} // namespace
} // namespace tarvix::test
