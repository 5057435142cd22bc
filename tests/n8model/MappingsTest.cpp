// The mapping container of N8 units, the block, block read and
// gather/scatter mappings with their mesh variants: tables and rows in the
// unit configuration file, ID references, register usage, mesh destinations
// and the radio address of a mesh unit's interface.
#include "N8UnitTestSupport.h"
#include "foundation/FieldPortrait.h"

#include "n8model/blocks/SensitivityBlocks.h"
#include "n8model/blocks/UpdateFailures.h"
#include "n8model/io/IOList.h"
#include "n8model/io/RBXDescriptions.h"
#include "n8model/mappings/BlockMappings.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/PollMappings.h"
#include "n8model/mappings/V1Mappings.h"
#include "n8model/network/Networks.h"
#include "n8model/units/XMLConfig.h"

#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

using namespace tarvix::test;

// Follows two "element=name" steps from the document's root element, so TableOf(d,
// "KAVROProtocol", "PollMapping") finds group KAVROProtocol and then its table PollMapping.
// FindPath stops at the first step without a match and returns that empty node, so a missing group
// and a missing table look the same to the caller.
TXMLNode TableOf(TXMLConfig& document, const QString& group, const QString& table)
{
    return FindPath(document.DocumentElement(), {"group=" + group, "table=" + table});
}

// Gives one inner list per "tr", holding the texts of its "val" cells in document order. Expected
// rows can then be compared whole, and a wrong cell count fails as well as a wrong value.
QList<QStringList> RowsOf(const TXMLNode& table)
{
    QList<QStringList> rows;
    for (const TXMLNode& row : TXMLBase::FindChildElements(table, QStringLiteral("tr"), true))
        rows.append(CellTexts(row));
    return rows;
}

// Adds both directions of the configuration file to the project fixture. Write turns a whole unit
// into a parsed document, while ReadMappings feeds handwritten table text to the mapping container
// alone.
class TN8MappingsTest : public TN8ProjectTest
{
protected:
    // Sets only what the block kinds need and leaves the other editor values at their defaults.
    // Mesh tests pass an empty destination and fill DeviceDestination.IPAddress afterwards.
    // Gather/scatter tests pass zeros for the registers and the count and fill Pairs.
    TMappingEditorValues BlockValues(const QString& destination, qint32 local, qint32 remote, qint32 count)
    {
        TMappingEditorValues values;
        values.Destination = destination;
        values.RegLocal = local;
        values.RegRemote = remote;
        values.Count = count;
        values.Name = QStringLiteral("Block");
        return values;
    }
    // The unit's document for the version.
    void Write(TUnitN8Base& unit, TXMLConfig& document, TConfigVersion version = N8V257)
    {
        // The document is loaded from the written bytes, so the tests examine what a reader of the
        // file would get and not the tree the unit built in memory.
        document.LoadFromBytes(WriteUnitDocument(unit, version));
    }
    // The unit's mappings read from the group's tables.
    void ReadMappings(TUnitN8Base& unit, const QByteArray& group, TConfigVersion version = N8V257)
    {
        // The group text is wrapped in an N8Config root because LoadConfiguration is handed the
        // document element and the protocol group has to be a child of it. The argument named own
        // stays an empty node.
        TXMLConfig document;
        document.LoadFromBytes("<group name=\"N8Config\">" + group + "</group>");
        TXMLNode own;
        unit.GetMappings()->LoadConfiguration(&document, document.DocumentElement(), own, true, version);
    }
};

// Version 257 has two columns more than 256 for five of the six kinds, namely Enabled and Name.
// The legacy incoming table keeps 9 in both. For gather/scatter, 81 is 17 leading cells plus 32
// pairs of two cells, and 79 is the same without those two columns.
TEST_F(TN8MappingsTest, TheKindsAndTheirTables)
{
    TUnitN8* unit = AddN8(12);
    const struct
    {
        TMappingList* List;
        const char* Table;
        int Columns256;
        int Columns257;
    } kinds[] = {
        {unit->GetMappings()->GetLegacyWrite(), "V1WriteMapping", 17, 19},
        {unit->GetMappings()->GetLegacyIncoming(), "V1IncomingMap", 9, 9},
        {unit->GetMappings()->GetBlockWrite(), "WriteMapping", 18, 20},
        {unit->GetMappings()->GetBlockRead(), "ReadMapping", 15, 17},
        {unit->GetMappings()->GetGatherScatter(), "ScatterMapping", 79, 81},
        {unit->GetMappings()->GetPoll(), "PollMapping", 11, 13},
    };
    for (const auto& kind : kinds) {
        ASSERT_NE(kind.List, nullptr) << kind.Table;
        EXPECT_EQ(kind.List->GetTableName(), kind.Table);
        EXPECT_EQ(kind.List->GetColumnCount(256), kind.Columns256) << kind.Table;
        EXPECT_EQ(kind.List->GetColumnCount(257), kind.Columns257) << kind.Table;
        EXPECT_EQ(kind.List->GetMaxCount(), 200);
        for (const TConfigVersion version : {N8V256, N8V257}) {
            TXMLConfig document;
            Write(*unit, document, version);
            // The lists are still empty here, so this also shows that a table is written for a
            // list without mappings. It carries its attributes but has no child element.
            const TXMLNode table = TableOf(document, "KAVROProtocol", kind.Table);
            ASSERT_TRUE(table) << kind.Table;
            EXPECT_EQ(QString::fromUtf8(table.attribute("lock").value()), "replace");
            EXPECT_EQ(QString::fromUtf8(table.attribute("ncols").value()),
                      QString::number(version.VersionNumber == 256 ? kind.Columns256 : kind.Columns257));
            EXPECT_EQ(QString::fromUtf8(table.attribute("maxrows").value()), "200");
            EXPECT_FALSE(table.first_child());
        }
    }
    // The six lists allow 200 mappings each, which would make 1200, so the container's limit is
    // not the sum over its lists.
    EXPECT_EQ(unit->GetMappings()->GetMaxCount(), 600);

    TUnitN8M* mesh = AddN8M(14);
    // The mesh layouts have five columns fewer than the plain ones of the same version: 13 against
    // 18, 15 against 20, 12 against 17, 74 against 79 and 76 against 81.
    EXPECT_EQ(mesh->GetMappings()->GetBlockWriteMesh()->GetColumnCount(256), 13);
    EXPECT_EQ(mesh->GetMappings()->GetBlockWriteMesh()->GetColumnCount(257), 15);
    EXPECT_EQ(mesh->GetMappings()->GetBlockReadMesh()->GetColumnCount(257), 12);
    EXPECT_EQ(mesh->GetMappings()->GetGatherScatterMesh()->GetColumnCount(256), 74);
    EXPECT_EQ(mesh->GetMappings()->GetGatherScatterMesh()->GetColumnCount(257), 76);
    // A mesh unit has no legacy write list and the getter returns null, so code that handles both
    // unit families has to check the pointer before using it.
    EXPECT_EQ(mesh->GetMappings()->GetLegacyWrite(), nullptr);
}

// Every item class's rows after the first are copies of the first's fields where
// its fields come with a setup: each equals a row made field by field, in
// every field's names, tags, limits, default, version, flags, settings and
// value, and in the order of its field list.
TEST_F(TN8MappingsTest, RowsOfEachItemClassEqualRowsMadeFieldByField)
{
    TUnitN8* unit = AddN8(12);
    TUnitN8M* mesh = AddN8M(14);
    // This list belongs to no unit and is made with a null owner, which is enough for it to create
    // its items.
    TRBXDeviceDescriptionList devices(nullptr);
    const struct
    {
        const char* Kind;
        TObjectListBase* List;
    } kinds[] = {
        {"sensitivity block", unit->GetSensitivityBlocks()},
        {"update failure", unit->GetUpdateFailures()},
        {"RBX device", &devices},
        {"legacy write", unit->GetMappings()->GetLegacyWrite()},
        {"legacy incoming", unit->GetMappings()->GetLegacyIncoming()},
        {"block write", unit->GetMappings()->GetBlockWrite()},
        {"block read", unit->GetMappings()->GetBlockRead()},
        {"gather/scatter", unit->GetMappings()->GetGatherScatter()},
        {"poll", unit->GetMappings()->GetPoll()},
        {"mesh block write", mesh->GetMappings()->GetBlockWriteMesh()},
        {"mesh block read", mesh->GetMappings()->GetBlockReadMesh()},
        {"mesh gather/scatter", mesh->GetMappings()->GetGatherScatterMesh()},
    };
    for (const auto& kind : kinds) {
        ASSERT_NE(kind.List, nullptr) << kind.Kind;
        // Made by the item class alone, outside a list's making: field by
        // field.
        const std::unique_ptr<TObjectBase> alone = kind.List->GetItemClass()(kind.List);
        const QStringList expected = tarvix::test::ObjectPortrait(*alone);
        // Guards the comparison below, since two empty portraits would be equal and prove nothing.
        EXPECT_GE(expected.size(), 3) << kind.Kind;
        // Three rows are made because the first may still be built field by field, and the second
        // and third then show the copying. Each row is destroyed before the next one is made, so
        // the copy must not depend on an earlier row still being alive.
        for (int i = 0; i < 3; ++i) {
            const std::unique_ptr<TObjectBase> row = kind.List->CreateItem();
            ASSERT_NE(row, nullptr) << kind.Kind;
            EXPECT_EQ(tarvix::test::ObjectPortrait(*row), expected) << kind.Kind << ", row " << i;
        }
    }
}

TEST_F(TN8MappingsTest, AMeshUnitWritesAnEmptyProtocolGroup)
{
    TUnitN8M* mesh = AddN8M(14);
    TMappingEditorValues values = BlockValues(QString(), 40001, 40010, 2);
    values.DeviceDestination.IPAddress = IP("10.0.0.7");
    // One mapping has to exist, otherwise the missing tables could simply mean that the unit had
    // nothing to write.
    mesh->GetMappings()->GetBlockWriteMesh()->CreateFromEditor(nullptr, values);
    TXMLConfig document;
    Write(*mesh, document);
    // The protocol group holds the system address and no table; the mesh
    // group only the sensitivity table.
    const TXMLNode group = FindPath(document.DocumentElement(), {"group=KAVROProtocol"});
    // The group itself must be there before its lack of tables says anything about the mesh unit.
    ASSERT_TRUE(group);
    EXPECT_TRUE(TXMLBase::FindChildElements(group, QStringLiteral("table"), true).empty());
    QStringList meshTables;
    for (const TXMLNode& table : TXMLBase::FindChildElements(FindPath(document.DocumentElement(), {"group=KAVROMesh"}),
                                                             QStringLiteral("table"), true))
        meshTables.append(QString::fromUtf8(table.attribute("name").value()));
    // The whole list of names is compared, so a mapping table that turned up in the mesh group
    // would fail here too.
    EXPECT_EQ(meshTables, QStringList{"Sensitivity"});
}

TEST_F(TN8MappingsTest, RowLayoutsOfTheBlockKinds)
{
    TUnitN8* unit = AddN8(12);
    TUnitN8* other = AddN8(20);
    // The numeric settings are mostly distinct, so that a cell can be traced to its field by its
    // value: 60 and 5 are the update period and offset, 3 the COS delay, 7 and 9 the force and
    // fail registers.
    TMappingEditorValues values = BlockValues(other->GetUnitID(), 40001, 40100, 4);
    values.Ack = true;
    values.COSEnabled = true;
    values.COSDelay = 3;
    values.UpdatePeriod = 60;
    values.UpdateOffset = 5;
    values.ForceReg = 7;
    values.FailReg = 9;
    // The repeater is given as address text and no unit with address 30 is added. The row still
    // shows 30 in the first of five route cells, and the unused ones hold 0.
    values.RepeaterPath = {QStringLiteral("#30")};
    unit->GetMappings()->GetBlockWrite()->CreateFromEditor(nullptr, values);
    // The same values are used again for the next kinds. Only the read mapping's row is compared
    // with the timeout, which appears as the 4 after the update offset, while the 4 at the end of
    // the row is the count.
    values.ResponseTimeout = 4;
    unit->GetMappings()->GetBlockRead()->CreateFromEditor(nullptr, values);
    // The second pair sends to register 3, a plain small number, to show that the remote side is
    // written as given.
    values.Pairs = {{40001, 40100}, {40002, 3}};
    unit->GetMappings()->GetGatherScatter()->CreateFromEditor(nullptr, values);

    TXMLConfig document;
    Write(*unit, document);
    // The destination was set as a unit ID but is written as the unit's address, 20. It follows
    // the five route cells, and the local register, remote register and count close the row.
    EXPECT_EQ(RowsOf(TableOf(document, "KAVROProtocol", "WriteMapping")),
              (QList<QStringList>{{"1",  "Block", "30", "0", "0", "0", "0", "20",    "1",     "0",
                                   "60", "5",     "3",  "1", "0", "7", "9", "40001", "40100", "4"}}));
    EXPECT_EQ(RowsOf(TableOf(document, "KAVROProtocol", "ReadMapping")),
              (QList<QStringList>{{"1", "Block", "30", "0", "0", "0", "0", "20", "0", "60", "5", "4", "7", "9", "40001",
                                   "40100", "4"}}));
    const QList<QStringList> scatter = RowsOf(TableOf(document, "KAVROProtocol", "ScatterMapping"));
    ASSERT_EQ(scatter.size(), 1);
    ASSERT_EQ(scatter.first().size(), 81);
    // The pairs start at cell 17, counted from 0, and alternate local and remote. Cells 17 to 22
    // therefore hold the two given pairs and one unused pair, written as zeros.
    EXPECT_EQ(scatter.first().mid(17, 6), (QStringList{"40001", "40100", "40002", "3", "0", "0"}));

    // Version 256 leaves out Enabled and Name.
    Write(*unit, document, N8V256);
    const QList<QStringList> rows = RowsOf(TableOf(document, "KAVROProtocol", "WriteMapping"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().size(), 18);
    // With the two leading cells gone, the first cell is the repeater address. A reader has to
    // choose the cell positions by version.
    EXPECT_EQ(rows.first().first(), "30");
}

TEST_F(TN8MappingsTest, AReferenceToNoUnitAbortsTheWrite)
{
    TUnitN8* unit = AddN8(12);
    TUnitN8* other = AddN8(20);
    // The mapping is made with a valid destination and changed afterwards, so the failure comes
    // from the lookup during the write and not from creating the mapping.
    unit->GetMappings()->GetBlockWrite()->CreateFromEditor(nullptr, BlockValues(other->GetUnitID(), 1, 1, 1));
    TMapping2* mapping = unit->GetMappings()->GetBlockWrite()->Mapping(0);
    mapping->SetDestinationText(QStringLiteral("{no-such-unit}"));
    // The block is written out by hand because the message is checked as well as the type.
    // ADD_FAILURE catches the case where no exception is thrown.
    try {
        WriteUnitDocument(*unit, N8V257);
        ADD_FAILURE() << "the write went on";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Unable to lookup ID reference");
    }
}

// Usage is a count per register, kept by the unit whose registers a mapping writes into. A write
// or gather/scatter mapping therefore marks the destination unit, while a read mapping marks the
// unit that owns the mapping.
TEST_F(TN8MappingsTest, UsageMarksOnTheUnitThatHoldsTheWrittenRegisters)
{
    TUnitN8* unit = AddN8(12);
    TUnitN8* other = AddN8(20);
    TIOs* own = unit->GetIOs();
    TIOs* theirs = other->GetIOs();
    auto* write = unit->GetMappings()->GetBlockWrite()->CreateFromEditor(
        nullptr, BlockValues(other->GetUnitID(), 40001, 40100, 3));
    ASSERT_NE(write, nullptr);
    // A count of 3 from 40100 covers 40100 to 40102. Register 40103 stays unmarked, and so does
    // the local register 40001, which is only read.
    for (qint32 reg = 40100; reg < 40103; ++reg)
        EXPECT_EQ(theirs->GetRegisterCount(reg), 1) << reg;
    EXPECT_EQ(theirs->GetRegisterCount(40103), 0);
    EXPECT_EQ(own->GetRegisterCount(40001), 0);

    // A read goes the other way: two registers starting at the remote 30001 land in the local
    // 40200 and 40201. The marks are on the owner, and the source register gets none.
    unit->GetMappings()->GetBlockRead()->CreateFromEditor(nullptr, BlockValues(other->GetUnitID(), 40200, 30001, 2));
    EXPECT_EQ(own->GetRegisterCount(40200), 1);
    EXPECT_EQ(own->GetRegisterCount(40201), 1);
    EXPECT_EQ(theirs->GetRegisterCount(30001), 0);

    TMappingEditorValues pairs = BlockValues(other->GetUnitID(), 0, 0, 0);
    // Register 40300 is new, while 40100 is already marked by the block write above. Its count
    // goes to 2, which shows that marks add up and do not overwrite each other.
    pairs.Pairs = {{40001, 40300}, {40002, 40100}};
    unit->GetMappings()->GetGatherScatter()->CreateFromEditor(nullptr, pairs);
    EXPECT_EQ(theirs->GetRegisterCount(40300), 1);
    EXPECT_EQ(theirs->GetRegisterCount(40100), 2);

    // Deleting from a view releases the marks; the container drops and
    // restores all of them.
    unit->GetMappings()->GetGatherScatter()->DeleteFromView(nullptr, 0);
    EXPECT_EQ(theirs->GetRegisterCount(40300), 0);
    // Only the deleted mapping's share is released: 40100 goes from 2 back to 1 because the block
    // write still uses it.
    EXPECT_EQ(theirs->GetRegisterCount(40100), 1);
    unit->GetMappings()->RemoveRemoteRegisterUsage();
    EXPECT_EQ(theirs->GetRegisterCount(40100), 0);
    EXPECT_EQ(own->GetRegisterCount(40200), 0);
    // Restoring counts the mappings that exist now. Register 40100 comes back as 1 and not 2,
    // since the gather/scatter mapping is gone.
    unit->GetMappings()->AddRemoteRegisterUsage();
    EXPECT_EQ(theirs->GetRegisterCount(40100), 1);
    EXPECT_EQ(own->GetRegisterCount(40200), 1);
}

TEST_F(TN8MappingsTest, DestinationsLookedUpOnceInAPassAreTheUnitsLookedUpAlone)
{
    TUnitN8* unit = AddN8(12);
    TUnitN8* other = AddN8(20);
    TUnitN8* third = AddN8(21);
    // A unit of another project: its ID names nothing in this one.
    QTemporaryDir otherFolder;
    ASSERT_TRUE(otherFolder.isValid());
    TProjectCommandResult created =
        CreateProjectFolder(otherFolder.filePath(QStringLiteral("Project.ini")), QStringLiteral("Other"));
    ASSERT_TRUE(created.Project);
    // The unit is added through the other project's own unit list, because the fixture's helpers
    // always add to the fixture's project.
    TUnits* otherUnits = TUnits::AsUnits(created.Project->GetUnits());
    ASSERT_NE(otherUnits, nullptr);
    Dialogs.PickAnswer = true;
    Dialogs.PickedAddress = 30;
    TestPrompt().Answer(mrYes);
    auto* far = dynamic_cast<TUnitN8*>(otherUnits->AddUnit(0, QStringLiteral("N8"), 0xFFFF));
    ASSERT_NE(far, nullptr);
    // If both projects happened to give out the same ID, the cases that expect no unit would find
    // one.
    ASSERT_NE(far->GetUnitID(), other->GetUnitID());

    // In pass order: a text again, another text, one that names no unit,
    // and the same text looked up in the other project's units.
    const struct
    {
        TUnitN8* Owner;
        QString Destination;
    } cases[] = {
        {unit, other->GetUnitID()}, {unit, third->GetUnitID()},    {unit, other->GetUnitID()},
        {unit, far->GetUnitID()},   {far, far->GetUnitID()},       {far, other->GetUnitID()},
        {unit, far->GetUnitID()},   {unit, QStringLiteral("#20")}, {unit, QString()},
    };
    // These rows are made by the lists but not added to them. Some come from the other project's
    // list, and since this vector is declared after that project, they are destroyed before it.
    std::vector<std::unique_ptr<TObjectBase>> mappings;
    std::vector<TUnit*> alone;
    for (const auto& c : cases) {
        mappings.push_back(c.Owner->GetMappings()->GetBlockWrite()->CreateItem());
        auto* mapping = dynamic_cast<TMapping2*>(mappings.back().get());
        ASSERT_NE(mapping, nullptr);
        mapping->SetDestinationText(c.Destination);
        // The answer is taken while no pass object exists, which makes it the reference for the
        // lookups inside the pass.
        alone.push_back(mapping->GetDestinationUnit());
    }
    // Fixes three answers by name, so that the comparison below cannot succeed with nothing but
    // null pointers. Cases 3 and 4 use the same ID and differ only in the owning project, so a
    // remembered result has to be tied to the project as well as to the text.
    EXPECT_EQ(alone[0], other);
    EXPECT_EQ(alone[3], nullptr);
    EXPECT_EQ(alone[4], far);
    {
        // The pass lasts as long as this object, so it needs a name and its own block. An unnamed
        // temporary would be gone before the loop began.
        const TMapping2::TDestinationsFound pass;
        for (std::size_t i = 0; i < mappings.size(); ++i)
            EXPECT_EQ(static_cast<TMapping2*>(mappings[i].get())->GetDestinationUnit(), alone[i]) << i;
    }
    // Once the pass is over, a unit gone is gone.
    Units->DeleteUnitByID(third->GetUnitID());
    // Mapping 1 names the deleted unit and was looked up inside the pass. A result remembered
    // beyond the pass would return a unit that is no longer in the project.
    EXPECT_EQ(static_cast<TMapping2*>(mappings[1].get())->GetDestinationUnit(), nullptr);
}

TEST_F(TN8MappingsTest, GatherScatterPairs)
{
    TUnitN8* unit = AddN8(12);
    // These are the 17 cells before the pairs: Enabled, Name, five route cells, the destination
    // #20 and nine settings.
    QByteArray cells = "<val>1</val><val>G</val><val>0</val><val>0</val><val>0</val><val>0</val><val>0</val>"
                       "<val>#20</val><val>0</val><val>0</val><val>600</val><val>0</val><val>1</val><val>0</val>"
                       "<val>0</val><val>0</val><val>0</val>";
    // Builds a full row of 81 cells whatever the number of pairs. Pair i is 40000 + i and i as
    // long as i is within the used count, and 0 and 0 after that. With three used, the last filled
    // pair is 40003 and 3.
    const auto rowWithPairs = [&cells](int used) {
        QByteArray row = "<tr>" + cells;
        for (int i = 1; i <= TMappingGatherScatter::PairCount; ++i)
            row += i <= used
                       ? "<val>" + QByteArray::number(40000 + i) + "</val><val>" + QByteArray::number(i) + "</val>"
                       : QByteArray("<val>0</val><val>0</val>");
        return row + "</tr>";
    };
    ReadMappings(*unit, "<group name=\"KAVROProtocol\"><table name=\"ScatterMapping\">" + rowWithPairs(3) +
                            rowWithPairs(32) + "</table></group>");
    TMappingsGatherScatter* list = unit->GetMappings()->GetGatherScatter();
    ASSERT_EQ(list->GetCount(), 2);
    auto* three = dynamic_cast<TMappingGatherScatter*>(list->Mapping(0));
    EXPECT_EQ(three->GetRegisterCount(), 3);
    // An unused pair is stored as 0 but read back as -1, so callers must test for -1 to find the
    // end of the pairs.
    for (int i = 3; i < TMappingGatherScatter::PairCount; ++i) {
        EXPECT_EQ(three->GetLocalRegister(i), -1);
        EXPECT_EQ(three->GetRemoteRegister(i), -1);
    }
    EXPECT_EQ(dynamic_cast<TMappingGatherScatter*>(list->Mapping(1))->GetRegisterCount(), 32);
    EXPECT_EQ(three->GetLocalRegisterText(0), "#40001");
    // The text is empty for index 1 although that pair holds 40002, so an empty text does not mean
    // that the pair is unused.
    EXPECT_TRUE(three->GetLocalRegisterText(1).isEmpty());

    QList<TRegisterPair> forty;
    for (int i = 1; i <= 40; ++i)
        forty.append({i, i});
    three->SetPairs(forty);
    // Forty pairs are cut to the 32 that a row has room for, without an exception.
    EXPECT_EQ(three->GetPairs().size(), 32);
}

TEST_F(TN8MappingsTest, MeshRowsAreReadByTheirCells)
{
    TUnitN8M* mesh = AddN8M(14);
    // Version 257: Enabled, Name, DestinationMesh, Destination, then the
    // twelve cells of a block write: sixteen cells under ncols 15.
    const QByteArray row16 = "<tr><val>1</val><val>M</val><val>10.0.0.7</val><val>0</val><val>1</val><val>0</val>"
                             "<val>600</val><val>0</val><val>1</val><val>0</val><val>0</val><val>0</val><val>0</val>"
                             "<val>40001</val><val>40010</val><val>2</val></tr>";
    // The same row without the Destination cell, so its fifteen cells do agree with the ncols
    // attribute.
    const QByteArray row15 = "<tr><val>1</val><val>M</val><val>10.0.0.7</val><val>1</val><val>0</val>"
                             "<val>600</val><val>0</val><val>1</val><val>0</val><val>0</val><val>0</val><val>0</val>"
                             "<val>40001</val><val>40010</val><val>2</val></tr>";
    // The number of prompt records is asserted below, so whatever was recorded while adding the
    // unit has to go first.
    TestPrompt().Clear();
    ReadMappings(*mesh, "<group name=\"KAVROProtocol\"><table name=\"WriteMapping\" ncols=\"15\">" + row16 + row15 +
                            "</table></group>");
    TMappingsBlockWriteMesh* list = mesh->GetMappings()->GetBlockWriteMesh();
    // Two rows go in and one mapping comes out. The row that does not fit is left out with a
    // single warning, and the load goes on.
    ASSERT_EQ(list->GetCount(), 1);
    auto* mapping = dynamic_cast<TMappingBlockWrite*>(list->Mapping(0));
    EXPECT_EQ(mapping->GetDestinationIP(), IP("10.0.0.7"));
    EXPECT_EQ(mapping->GetRegRemote(), 40010);
    EXPECT_EQ(mapping->GetCount(), 2);
    ASSERT_EQ(TestPrompt().Records().size(), 1);
    EXPECT_EQ(TestPrompt().Records().front().Type, TMsgDlgType::mtWarning);
}

TEST_F(TN8MappingsTest, MeshDestinationsResolveOnlyToOneInterface)
{
    TUnitN8M* mesh = AddN8M(14);
    TUnitN8M* first = AddN8M(15);
    TUnitN8M* second = AddN8M(16);
    first->GetEthernet()->SetIPAddress(IP("10.0.0.7"));
    second->GetEthernet()->SetIPAddress(IP("10.0.0.7"));
    first->GetRadioNetwork()->SetIPAddress(IP("10.1.0.15"));

    TMappingEditorValues values = BlockValues(QString(), 40001, 40010, 1);
    values.DeviceDestination.IPAddress = IP("10.0.0.7");
    mesh->GetMappings()->GetBlockWriteMesh()->CreateFromEditor(nullptr, values);
    mesh->GetMappings()->GetBlockReadMesh()->CreateFromEditor(nullptr, values);
    values.DeviceDestination.IPAddress = IP("10.1.0.15");
    mesh->GetMappings()->GetGatherScatterMesh()->CreateFromEditor(nullptr, values);

    // The resolving is started by hand here, after the addresses and the mappings are in place.
    mesh->GetMappings()->UpdateMeshDestinationsFromProject();
    const TMapping2* unresolved = mesh->GetMappings()->GetBlockWriteMesh()->Mapping(0);
    EXPECT_FALSE(unresolved->HasDestinationID());
    const TMapping2* resolved = mesh->GetMappings()->GetGatherScatterMesh()->Mapping(0);
    EXPECT_TRUE(resolved->HasDestinationID());
    EXPECT_EQ(resolved->GetDestinationText(), first->GetUnitID());
    // A resolved mapping keeps the interface name along with the unit ID, because a mesh unit has
    // both an Ethernet and a radio interface.
    EXPECT_EQ(resolved->GetDestinationIPDeviceID(), first->GetRadioNetwork()->GetName());

    // Two mappings to the one address with two candidates: one entry.
    EXPECT_EQ(mesh->GetMappings()->CountUnresolvedDestinations(), 1);
    EXPECT_EQ(mesh->GetMappings()->GetUnresolvedDestinationCount(), 1);
}

TEST_F(TN8MappingsTest, UnitChangesResolveMeshDestinations)
{
    TUnitN8M* mesh = AddN8M(14);
    TUnitN8M* first = AddN8M(15);
    TUnitN8M* second = AddN8M(16);
    TUnitN8M* unrelated = AddN8M(17);
    first->GetEthernet()->SetIPAddress(IP("10.0.0.7"));
    second->GetEthernet()->SetIPAddress(IP("10.0.0.7"));
    TMappingEditorValues values = BlockValues(QString(), 40001, 40010, 1);
    values.DeviceDestination.IPAddress = IP("10.0.0.7");
    // The mapping is made while two units share the address, so it starts without a destination
    // ID.
    TMapping2* mapping = mesh->GetMappings()->GetBlockWriteMesh()->CreateFromEditor(nullptr, values);
    EXPECT_EQ(mesh->GetMappings()->CountUnresolvedDestinations(), 1);

    // A change elsewhere leaves the two candidates; the second moving away
    // leaves one, which the mapping takes.
    unrelated->GetEthernet()->ChangeIPAddress(nullptr, IP("10.0.0.99"));
    EXPECT_FALSE(mapping->HasDestinationID());
    // CountUnresolvedDestinations is not called again from here on, so this getter has to be kept
    // up to date by the address changes themselves.
    EXPECT_EQ(mesh->GetMappings()->GetUnresolvedDestinationCount(), 1);
    second->GetEthernet()->ChangeIPAddress(nullptr, IP("10.0.0.8"));
    EXPECT_TRUE(mapping->HasDestinationID());
    EXPECT_EQ(mapping->GetDestinationText(), first->GetUnitID());
    EXPECT_EQ(mesh->GetMappings()->GetUnresolvedDestinationCount(), 0);

    // A new mapping to an address no interface has; a unit moving there
    // resolves it.
    values.DeviceDestination.IPAddress = IP("10.0.0.50");
    TMapping2* later = mesh->GetMappings()->GetBlockReadMesh()->CreateFromEditor(nullptr, values);
    unrelated->GetEthernet()->ChangeIPAddress(nullptr, IP("10.0.0.50"));
    EXPECT_TRUE(later->HasDestinationID());
    // The mapping was made before any interface had the address, so resolving also works when the
    // number of candidates goes from none to one.
    EXPECT_EQ(later->GetDestinationText(), unrelated->GetUnitID());
}

TEST_F(TN8MappingsTest, CountsResetsAndTheUnitsAMappingUses)
{
    TUnitN8* unit = AddN8(12);
    TUnitN8* other = AddN8(20);
    TUnitN8* repeater = AddN8(30);
    TMappingEditorValues values = BlockValues(other->GetUnitID(), 40001, 40100, 1);
    values.RepeaterPath = {repeater->GetUnitID()};
    unit->GetMappings()->GetBlockWrite()->CreateFromEditor(nullptr, values);
    unit->GetMappings()->GetPoll()->CreateFromEditor(nullptr, values);
    // There are two mappings, a block write and a poll, but the container counts one: poll
    // mappings are left out of its count.
    EXPECT_EQ(unit->GetMappings()->GetCount(), 1);
    EXPECT_TRUE(unit->GetMappings()->UsesUnit(other));
    // A unit counts as used when it is a repeater on the route as well as when it is the
    // destination. The owning unit does not count as used by its own mappings.
    EXPECT_TRUE(unit->GetMappings()->UsesUnit(repeater));
    EXPECT_FALSE(unit->GetMappings()->UsesUnit(unit));

    unit->GetMappings()->ResetToDefaults(false, nullptr);
    EXPECT_EQ(unit->GetMappings()->GetBlockWrite()->GetCount(), 0);
    // With false as the first argument the reset empties the block write list and leaves the poll
    // mappings in place.
    EXPECT_EQ(unit->GetMappings()->GetPoll()->GetCount(), 1);

    // The remaining poll mapping has the other unit as its destination and is removed because its
    // route passes through the repeater. Deleting a unit's mappings covers both roles.
    unit->GetMappings()->DeleteMappingsOfUnit(repeater);
    EXPECT_EQ(unit->GetMappings()->GetPoll()->GetCount(), 0);
}

// Plain and mesh mappings each have their own way to take editor values, and calling the other
// family's throws. Code that handles both must choose the method by the kind of mapping.
TEST_F(TN8MappingsTest, EditorValuesOfTheWrongFamilyAreRefused)
{
    TUnitN8* unit = AddN8(12);
    TUnitN8M* mesh = AddN8M(14);
    TMappingBlockWrite plain(unit->GetMappings()->GetBlockWrite());
    EXPECT_THROW(plain.AssignMeshFromEditor(nullptr, BlockValues(QString(), 1, 1, 1)), Exception);
    TMappingBlockWriteMesh meshMapping(mesh->GetMappings()->GetBlockWriteMesh());
    EXPECT_THROW(meshMapping.AssignFromEditor(nullptr, BlockValues(QString(), 1, 1, 1)), Exception);
}

// ---- The routes the open resolves ----

// The open writes the project file only when it resolved a route anew: a
// mapping stored with its destination's address comes back naming the unit
// and the file is written; an open that finds every route as it was stored
// leaves the file alone (the same file, not a new one renamed over it).
TEST_F(TN8MappingsTest, TheOpenWritesTheProjectFileOnlyForARouteResolvedAnew)
{
    TUnitN8* unit = AddN8(12);
    TUnitN8* other = AddN8(20);
    // The ID is copied because the unit objects go away with the project at the first reopening,
    // while the ID still finds the unit afterwards.
    const QString otherID = other->GetUnitID();
    TMappings2* mappings = unit->GetMappings();
    TMappingEditorValues pairs = BlockValues(otherID, 0, 0, 0);
    pairs.Pairs = {{40001, 40300}};
    ASSERT_TRUE(mappings->GetBlockWrite()->CreateFromEditor(nullptr, BlockValues(otherID, 40001, 40100, 3)));
    ASSERT_TRUE(mappings->GetBlockRead()->CreateFromEditor(nullptr, BlockValues(otherID, 40200, 30001, 2)));
    ASSERT_TRUE(mappings->GetGatherScatter()->CreateFromEditor(nullptr, pairs));
    ASSERT_TRUE(mappings->GetPoll()->CreateFromEditor(nullptr, BlockValues(otherID, 0, 0, 0)));

    const QString unitID = unit->GetUnitID();
    const QString configDat = Path(QStringLiteral("Config.Dat"));
    // Closes and opens the project; whether the open wrote the file.
    const auto reopenWrites = [&] {
        // Every unit and mapping pointer taken before this is invalid once the project is closed,
        // which is why the loop below looks the unit up again after each reopening.
        Project.reset();
        Units = nullptr;
        // The first stat comes after the closing and before the opening, so a write made by the
        // close is not taken for one made by the open.
        struct stat before = {}, after = {};
        if (::stat(QFile::encodeName(configDat).constData(), &before) != 0)
            return true;
        Project = OpenProjectFolder(IniPath(), {}).Project;
        Units = Project ? TUnits::AsUnits(Project->GetUnits()) : nullptr;
        // A saved file is a new one renamed over the old, and the two exist side by side until
        // then, so the inode number changes. Comparing it avoids the coarse resolution of file
        // times. A file that cannot be read for its status counts as written.
        return ::stat(QFile::encodeName(configDat).constData(), &after) != 0 || before.st_ino != after.st_ino;
    };
    // The baseline: mappings stored with unit IDs have nothing to resolve, so a write seen later
    // is due to the changed destination.
    EXPECT_FALSE(reopenWrites());
    ASSERT_NE(Units, nullptr);

    const struct
    {
        const char* Kind;
        // Takes the container as an argument because each reopening makes a new one, so a list
        // pointer could not be kept in this table.
        TMappingList* (*List)(TMappings2&);
    } kinds[] = {
        {"block write", [](TMappings2& m) -> TMappingList* { return m.GetBlockWrite(); }},
        {"block read", [](TMappings2& m) -> TMappingList* { return m.GetBlockRead(); }},
        {"gather/scatter", [](TMappings2& m) -> TMappingList* { return m.GetGatherScatter(); }},
        {"poll", [](TMappings2& m) -> TMappingList* { return m.GetPoll(); }},
    };
    // One kind is changed at a time while the others are already stored with IDs, so each kind has
    // to cause the write by itself.
    for (const auto& kind : kinds) {
        auto* reopened = dynamic_cast<TUnitN8*>(Units->FindByID(unitID));
        ASSERT_NE(reopened, nullptr) << kind.Kind;
        TMapping2* mapping = kind.List(*reopened->GetMappings())->Mapping(0);
        ASSERT_NE(mapping, nullptr) << kind.Kind;
        ASSERT_EQ(mapping->GetDestinationText(), otherID) << kind.Kind;
        // Stored as the address, as an older project may hold it.
        mapping->SetDestinationText(QStringLiteral("#20"));
        // The changed text has to reach the project file now, since the reopening below discards
        // the objects in memory.
        mapping->ApplyChangeSaveIf(true, false, true, nullptr);

        EXPECT_TRUE(reopenWrites()) << kind.Kind;
        ASSERT_NE(Units, nullptr);
        reopened = dynamic_cast<TUnitN8*>(Units->FindByID(unitID));
        ASSERT_NE(reopened, nullptr) << kind.Kind;
        EXPECT_EQ(kind.List(*reopened->GetMappings())->Mapping(0)->GetDestinationText(), otherID) << kind.Kind;
        // Stored resolved: the next open has nothing to write.
        EXPECT_FALSE(reopenWrites()) << kind.Kind;
        ASSERT_NE(Units, nullptr);
    }
}

// ---- The radio address of a mesh unit's interface ----

TEST_F(TN8MappingsTest, ARadioAddressOfAnotherUnitIsRefused)
{
    TUnitN8M* mesh = AddN8M(14);
    TUnitN8M* other = AddN8M(15);
    other->GetRadioNetwork()->SetIPAddress(IP("10.1.0.9"));
    // Kept so that the refused call can be shown to have left the old address in place.
    const quint32 before = mesh->GetRadioNetwork()->GetIPAddress();
    // The check runs against the radio interface of another unit in the project and throws before
    // the new address is taken over.
    EXPECT_THROW(mesh->GetRadioNetwork()->ApplyRadioSettings(nullptr, IP("10.1.0.9"), IP("255.255.0.0")),
                 ENetworkRadioIPAddrInUse);
    EXPECT_EQ(mesh->GetRadioNetwork()->GetIPAddress(), before);

    // The unit's own eth0 with that address is no conflict.
    mesh->GetEthernet()->SetIPAddress(IP("10.1.0.20"));
    // The same address on two interfaces of one unit is accepted, so the check has to leave out
    // the unit's own interfaces. Both the address and the mask are then applied.
    mesh->GetRadioNetwork()->ApplyRadioSettings(nullptr, IP("10.1.0.20"), IP("255.255.0.0"));
    EXPECT_EQ(mesh->GetRadioNetwork()->GetIPAddress(), IP("10.1.0.20"));
    EXPECT_EQ(mesh->GetRadioNetwork()->GetIPNetworkMask(), IP("255.255.0.0"));
}

} // namespace
