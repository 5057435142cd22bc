// Change Unit Type and Delete Unit on the 720R family in the running main
// window, on a copy of the stored legacy project: the 720R-MT "Reservoir"
// holds block mappings (made in its mapping dialog) to the outputs of a
// 720R-MR added at 21. Its mappings stay with a new type that can hold
// them and are named before anything changes otherwise; the mappings that
// write to a 720R-MR follow it when it changes type or go with it when it is
// deleted. What the pages show, what the unit list counts and what
// Mps720.bin holds agree, also once the project is opened again.
#include "R720WindowSupport.h"

#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/GeneralPage.h"
#include "app/pages/NodeKinds.h"
#include "app/pages/PageHost.h"
#include "app/r720/Mapping720RMTForm.h"
#include "app/r720/R720Pages.h"
#include "devices/r720/BlockMaps720RMT.h"
#include "devices/r720/Unit720RMR.h"
#include "devices/r720/Unit720RMT.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/tables/RowListModel.h"
#include "views/tree/ProjectTreeModel.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <initializer_list>
#include <utility>

namespace tarvix::test::r720retype {
namespace {

std::string Lines(const QStringList& lines)
{
    return lines.join(u'\n').toStdString();
}

class R720Retype : public TLegacyWith720RMRTest
{
protected:
    void SetUp() override
    {
        TLegacyWith720RMRTest::SetUp();
        // One input to the analogue output, two to the run from Digital
        // Output 2, each chosen in the destination I/O list.
        ASSERT_NO_FATAL_FAILURE(NewMapping(QStringLiteral("Alarm"), {QStringLiteral("Digital Input 1")},
                                           QStringLiteral("Analogue Output 1")));
        ASSERT_NO_FATAL_FAILURE(NewMapping(QStringLiteral("Levels"),
                                           {QStringLiteral("Analogue Input"), QStringLiteral("Thermocouple")},
                                           QStringLiteral("Digital Output 2")));
        ASSERT_NO_FATAL_FAILURE(Reopen());
        ASSERT_EQ(Image()->GetCount(), 2);
        TestPrompt().Clear();
    }
    bool ClickUnit(const QString& name) { return Click(NodeAt(QStringLiteral("Units/") + name)); }

    // Name, destination unit and output of each row of the table.
    QStringList PageRows()
    {
        TFrame_720RMTMappingsTable* table = ShowMappings();
        if (!table)
            return {QStringLiteral("(no mappings table)")};
        QStringList rows;
        for (int row = 0; row < table->Model()->Count(); ++row)
            rows << table->Model()->SubItem(row, 0) + u'|' + table->Model()->SubItem(row, 1) + u'|' +
                        table->Model()->SubItem(row, 2);
        rows.sort();
        return rows;
    }

    // New Mapping on Reservoir's table: the inputs to the 720R-MR's output.
    void NewMapping(const QString& name, std::initializer_list<QString> inputs, const QString& output)
    {
        ASSERT_NO_FATAL_FAILURE(Run720RMTDialog(Bank, name, inputs, output));
    }

    // Change Unit Type from the tree's menu to the type; the new unit's
    // address chosen by the program, then the answers to the questions.
    void ChangeSelectedType(const QString& type, std::initializer_list<int> answers = {})
    {
        Dialogs.PickAnswer = false;
        TestPrompt().Answer(mrNo);
        for (int answer : answers)
            TestPrompt().Answer(answer);
        TScriptedModal modal;
        modal.Expect<TTheUnitType_Form>([type](TTheUnitType_Form& form) {
            const int index = form.UnitTypes_ComboBox->findText(type, Qt::MatchFixedString);
            ASSERT_GE(index, 0) << type.toStdString();
            form.UnitTypes_ComboBox->setCurrentIndex(index);
            form.OK_BitBtn->click();
        });
        Window->Tree->CopyTo_MenuItem->trigger();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    // The mappings the question before a change of type names.
    QStringList NamedInQuestion() const
    {
        for (const TPromptRecord& record : TestPrompt().Records())
            if (record.Text.startsWith(QStringLiteral("Changing the Unit Type of "))) {
                const QStringList parts = record.Text.split(QStringLiteral("\r\n\r\n"));
                return parts.size() == 3 ? parts.at(1).split(QStringLiteral("\r\n")) : QStringList{record.Text};
            }
        return {};
    }

    // Every output that mappings count as used: unit, output and count.
    QStringList OutputsInUse() const
    {
        QStringList rows;
        for (TUnit* unit : Units().Units())
            for (const QString& name : unit->GetOutputsInUse())
                rows << unit->GetUnitName() + u' ' + name + u' ' + QString::number(unit->GetOutputInUseCount(name));
        rows.sort();
        return rows;
    }
    // Mps720.bin names the unit ID: its texts are held in words, high byte
    // first, so the file is searched with each pair of bytes swapped.
    bool ImagesName(const QString& id) const
    {
        const QByteArray bytes = ReadFileBytes(QDir(Folder).filePath(QStringLiteral("Mps720.bin")));
        for (int start = 0; start < 2; ++start) {
            QByteArray swapped = bytes;
            for (qsizetype i = start; i + 1 < swapped.size(); i += 2)
                std::swap(swapped[i], swapped[i + 1]);
            if (swapped.contains(id.toLatin1()))
                return true;
        }
        return false;
    }
    // The record Reservoir's image has in Mps720.bin; none when there is none.
    std::optional<QList<quint16>> StoredRecord(quint16 unitWord) const
    {
        return StoredRecordWords(QDir(Folder).filePath(QStringLiteral("Mps720.bin")), TBlockMaps720RMT::RecordType,
                                 unitWord);
    }
};

const QStringList Both = {QStringLiteral("Alarm|720R-MR#21|Analogue Output 1"),
                          QStringLiteral("Levels|720R-MR#21|Digital Output 2")};

// A 720R-MT changed to a 720R-MT keeps its image whole (mappings and
// settings) with the outputs they count as used, and asks nothing. To a
// type that keeps no block mappings it names each mapping first, and No
// leaves every project file as it was; Yes changes the type and the
// mappings go with their marks. Each as stored once the project is opened
// again.
TEST_F(R720Retype, A720RMTKeepsItsMappingsOnlyWhereTheNewTypeCanHoldThem)
{
    const quint16 key = Reservoir()->GetAddressWord();
    const std::optional<QList<quint16>> record = StoredRecord(key);
    ASSERT_TRUE(record.has_value());
    const QByteArray images = ReadFileBytes(QDir(Folder).filePath(QStringLiteral("Mps720.bin")));
    const QStringList used = OutputsInUse();
    ASSERT_EQ(used.filter(Bank).size(), 3) << Lines(used);
    ASSERT_EQ(Lines(PageRows()), Lines(Both));

    ASSERT_TRUE(ClickUnit(QStringLiteral("Reservoir")));
    ChangeSelectedType(QStringLiteral("720R-MT"));
    EXPECT_EQ(Lines(NamedInQuestion()), "");
    ASSERT_NE(Reservoir(), nullptr);
    EXPECT_EQ(Reservoir()->GetAddressWord(), key);
    EXPECT_EQ(Lines(PageRows()), Lines(Both));
    EXPECT_EQ(Lines(OutputsInUse()), Lines(used));
    EXPECT_EQ(StoredRecord(key), record);
    // No record is left under the key the new unit was made with.
    EXPECT_EQ(ReadFileBytes(QDir(Folder).filePath(QStringLiteral("Mps720.bin"))), images);
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Lines(PageRows()), Lines(Both));
    EXPECT_EQ(Lines(OutputsInUse()), Lines(used));
    EXPECT_EQ(StoredRecord(key), record);

    const QStringList named = {QStringLiteral("Reservoir: Alarm to 720R-MR#21 Analogue Output 1"),
                               QStringLiteral("Reservoir: Levels to 720R-MR#21 Digital Output 2")};
    for (const QString& type : {QStringLiteral("720R-MR"), QStringLiteral("240-1")}) {
        SCOPED_TRACE(type.toStdString());
        const QMap<QString, QByteArray> files = FolderFiles();
        const QString id = Reservoir()->GetUnitID();
        TestPrompt().Clear();
        ASSERT_TRUE(ClickUnit(QStringLiteral("Reservoir")));
        ChangeSelectedType(type, {mrNo});
        EXPECT_EQ(Lines(NamedInQuestion()), Lines(named));
        ASSERT_NE(Reservoir(), nullptr);
        EXPECT_EQ(Reservoir()->GetUnitID(), id);
        EXPECT_EQ(Lines(ChangedFiles(files)), "");
        EXPECT_EQ(Lines(OutputsInUse()), Lines(used));
    }

    TestPrompt().Clear();
    ASSERT_TRUE(ClickUnit(QStringLiteral("Reservoir")));
    ChangeSelectedType(QStringLiteral("240-1"), {mrYes});
    EXPECT_EQ(Lines(NamedInQuestion()), Lines(named));
    ASSERT_EQ(Named(QStringLiteral("Reservoir"))->GetStoredTypeName(), QStringLiteral("240-1"));
    EXPECT_EQ(OutputsInUse().filter(Bank).size(), 0) << Lines(OutputsInUse());
    EXPECT_FALSE(StoredRecord(key).has_value());
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(OutputsInUse().filter(Bank).size(), 0) << Lines(OutputsInUse());
    EXPECT_FALSE(StoredRecord(key).has_value());
}

// A 720R-MR that Reservoir's mappings write to, changed to a 720R-MR: the
// mappings name the new unit, the page shows them as before and the new
// unit's outputs count as used. To a type that cannot take them they are
// named first; No changes nothing, Yes deletes them. Each as stored once the
// project is opened again: Mps720.bin names no unit that has gone.
TEST_F(R720Retype, MappingsToA720RMRFollowItsChangeOfType)
{
    const QStringList used = OutputsInUse();
    ASSERT_EQ(used.filter(Bank).size(), 3) << Lines(used);
    const QString oldID = Named(Bank)->GetUnitID();

    ASSERT_TRUE(ClickUnit(Bank));
    ChangeSelectedType(QStringLiteral("720R-MR"));
    EXPECT_EQ(Lines(NamedInQuestion()), "");
    ASSERT_NE(Named(Bank), nullptr);
    const QString newID = Named(Bank)->GetUnitID();
    ASSERT_NE(newID, oldID);
    EXPECT_EQ(Lines(PageRows()), Lines(Both));
    EXPECT_EQ(Lines(OutputsInUse()), Lines(used));
    for (int i = 0; i < Image()->GetCount(); ++i)
        EXPECT_EQ(Image()->Entry(i)->GetDestinationRef(), newID) << i;
    EXPECT_FALSE(ImagesName(oldID));
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Lines(PageRows()), Lines(Both));
    EXPECT_EQ(Lines(OutputsInUse()), Lines(used));
    EXPECT_FALSE(ImagesName(oldID));

    const QStringList named = {QStringLiteral("Reservoir: Alarm to 720R-MR#21 Analogue Output 1"),
                               QStringLiteral("Reservoir: Levels to 720R-MR#21 Digital Output 2")};
    const QMap<QString, QByteArray> files = FolderFiles();
    TestPrompt().Clear();
    ASSERT_TRUE(ClickUnit(Bank));
    ChangeSelectedType(QStringLiteral("240-1"), {mrNo});
    EXPECT_EQ(Lines(NamedInQuestion()), Lines(named));
    EXPECT_EQ(Named(Bank)->GetUnitID(), newID);
    EXPECT_EQ(Lines(ChangedFiles(files)), "");
    EXPECT_EQ(Lines(PageRows()), Lines(Both));

    TestPrompt().Clear();
    ASSERT_TRUE(ClickUnit(Bank));
    ChangeSelectedType(QStringLiteral("240-1"), {mrYes});
    EXPECT_EQ(Lines(NamedInQuestion()), Lines(named));
    ASSERT_EQ(Named(Bank)->GetStoredTypeName(), QStringLiteral("240-1"));
    EXPECT_EQ(Image()->GetCount(), 0);
    EXPECT_EQ(Lines(PageRows()), "");
    EXPECT_FALSE(ImagesName(newID));
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Image()->GetCount(), 0);
    EXPECT_EQ(Lines(PageRows()), "");
    EXPECT_EQ(OutputsInUse().filter(Bank).size(), 0) << Lines(OutputsInUse());
}

// Delete Unit of the 720R-MR: the question that the unit is used in
// mappings comes first (Cancel changes nothing); then Reservoir's mappings
// to it go, and Mps720.bin names it no more.
TEST_F(R720Retype, DeletingA720RMRDeletesTheMappingsThatWriteToIt)
{
    const QString id = Named(Bank)->GetUnitID();
    ASSERT_TRUE(ImagesName(id));
    const QString used = QStringLiteral("This unit is used in one or more mappings. Delete all mappings that use "
                                        "this unit?");

    const QMap<QString, QByteArray> files = FolderFiles();
    ASSERT_TRUE(ClickUnit(Bank));
    TestPrompt().Answer(mrYes);
    TestPrompt().Answer(mrCancel);
    Window->Tree->Context_Delete->trigger();
    EXPECT_TRUE(TestPrompt().Texts().contains(used)) << Lines(TestPrompt().Texts());
    ASSERT_NE(Named(Bank), nullptr);
    EXPECT_EQ(Lines(ChangedFiles(files)), "");
    EXPECT_EQ(Lines(PageRows()), Lines(Both));

    TestPrompt().Clear();
    ASSERT_TRUE(ClickUnit(Bank));
    TestPrompt().Answer(mrYes);
    TestPrompt().Answer(mrOk);
    TestPrompt().Answer(mrYes);
    Window->Tree->Context_Delete->trigger();
    EXPECT_TRUE(TestPrompt().Texts().contains(used)) << Lines(TestPrompt().Texts());
    ASSERT_EQ(Named(Bank), nullptr);
    EXPECT_EQ(Image()->GetCount(), 0);
    EXPECT_EQ(Lines(PageRows()), "");
    EXPECT_FALSE(ImagesName(id));
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Image()->GetCount(), 0);
    EXPECT_EQ(Lines(PageRows()), "");
    EXPECT_FALSE(ImagesName(id));
}

} // namespace
} // namespace tarvix::test::r720retype
