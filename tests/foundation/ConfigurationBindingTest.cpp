// Model objects and lists read from and written to a unit configuration XML:
// items in groups, table rows, CDATA, and the configuration-version filter.
#include "foundation/objects/ObjectListBase.h"

#include "foundation/text/TextConversions.h"

#include "ObjectTestSupport.h"
#include "QtPrinters.h"
#include "common/ScriptedPrompt.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using tarvix::test::FixturePath;
using tarvix::test::Raw;
using tarvix::test::ReadFileBytes;

// The two versions lie on either side of the minimum of 257 set for Timeout and Scale: 256 leaves
// both fields out and 257 includes them.
constexpr TConfigVersion V256{0, 256};
constexpr TConfigVersion V257{0, 257};

// A group of settings read and written by name: group[@name=Server]/item[@name]/val.
class TServerSettings : public TObjectBase
{
public:
    explicit TServerSettings(IObjectInterface* owner = nullptr) : TObjectBase(owner)
    {
        // Fields are matched by the name attribute of their item and not by their place, unlike
        // the cells of a table row.
        SetReadFieldsByName(true);
        SetReadFieldsByPosition(false);
        Enabled = Add<TFieldBoolean>("Enabled");
        DeviceId = Add<TFieldInteger>("DeviceId");
        // The three numbers are the lowest value, the highest value and the default.
        // ResetToDefault then puts the default into the field, so an object that read nothing
        // shows 1 here and 10 for Timeout.
        DeviceId->SetRange(1, 247, 1);
        DeviceId->ResetToDefault();
        Banner = Add<TFieldString>("Banner");
        // A CDATA section can hold the < and & of the test banner without escaping them.
        Banner->SetUseCData(true);
        Timeout = Add<TFieldInteger>("Timeout");
        Timeout->SetRange(0, 3600, 10);
        Timeout->ResetToDefault();
        // For version 256 this field is neither written nor read, even if the document has an item
        // for it.
        Timeout->SetMinConfigVersion(257);
        Secret = Add<TFieldString>("Secret");
        // A field taken out of the configuration keeps its value in memory, but the value does not
        // reach the document and comes back empty after a round trip.
        Secret->SetInConfig(false);
    }
    void WriteToConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version,
                              TXMLNode& ownNode) override
    {
        // The field list does all the writing: each field finds its place below the given node
        // through the group and item descriptions set in Add.
        GetFieldList()->WriteToConfiguration(document, node, deep, version, ownNode);
    }

    TFieldBoolean* Enabled;
    TFieldInteger* DeviceId;
    TFieldString* Banner;
    TFieldInteger* Timeout;
    TFieldString* Secret;

private:
    // Gives each field the same parent step, group[@name=Server], and an item tag carrying its own
    // name. A field created without these descriptions would not be found in the group.
    template <class T> T* Add(const char* name)
    {
        T* field = NewField<T>(QString::fromLatin1(name));
        field->AddXMLConfigParentNodeDesc("group", "name", "Server");
        field->SetXMLTagDescription("item", "name", QString::fromLatin1(name));
        GetFieldList()->AddField(field);
        return field;
    }
};

// One table row: its fields are the row's cells, in order.
class TChannel : public TObjectBase
{
public:
    // The cells have no names, so the order of the AddField calls decides which cell goes to which
    // field. Scale comes last and only from 257 on, which makes a row two cells long for 256 and
    // three for 257.
    explicit TChannel(IObjectInterface* owner = nullptr) : TObjectBase(owner)
    {
        Number = NewField<TFieldInteger>("Number");
        Number->SetRange(0, 100, 0);
        Name = NewField<TFieldString>("Name");
        Scale = NewField<TFieldDouble>("Scale");
        Scale->SetRange(0, 100, 1);
        Scale->ResetToDefault();
        Scale->SetMinConfigVersion(257);
        for (TFieldDynamic* field : {static_cast<TFieldDynamic*>(Number), static_cast<TFieldDynamic*>(Name),
                                     static_cast<TFieldDynamic*>(Scale)})
            GetFieldList()->AddField(field);
    }
    TFieldInteger* Number;
    TFieldString* Name;
    TFieldDouble* Scale;
};

// A table of channels: table[@name=Channels, lock, ncols, maxrows]/tr/val.
class TChannelList : public TObjectListBase
{
public:
    explicit TChannelList(IObjectInterface* owner = nullptr) : TObjectListBase(owner)
    {
        // The list needs a way to make its items, because reading a table adds a new TChannel for
        // each row.
        SetItemClass(&MakeObjectOfClass<TChannel>);
        SetMaxCount(16);
        SetContainerTagDescription("table", "name", "Channels");
    }
    // Rebuilds the table from the items in the list: the table element is found or added, its old
    // rows are removed, its attributes are set, and one row is written per channel.
    void WriteToConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version,
                              TXMLNode& ownNode) override
    {
        ownNode = TXMLBase::FindOrAddChildByDescription(node, GetContainerTagDescription(), true, true);
        // Rows that came with the template would otherwise remain beside the new ones and be read
        // back as extra channels.
        for (TXMLNode row : TXMLBase::FindChildElements(ownNode, GetItemTagName(), true))
            TXMLBase::DeleteXMLNode(row);
        // A spare channel supplies the column count, so the attribute is right even for an empty
        // list: 2 for version 256 and 3 for 257.
        TChannel prototype;
        TXMLBase::SetTableAttributes(ownNode, prototype.GetFieldList()->CountConfigFields(version), GetMaxCount());
        for (int i = 0; i < GetCount(); ++i) {
            TXMLNode row;
            Channel(i)->GetFieldList()->WriteRowToConfig(document, ownNode, deep, version, row);
        }
    }
    // The cast is unchecked. It holds because both the item class and AddChannel put nothing but
    // TChannel objects into the list.
    TChannel* Channel(int index) const { return static_cast<TChannel*>(GetItem(index)); }
    TChannel* AddChannel(int number, const QString& name, double scale)
    {
        auto channel = std::make_unique<TChannel>(this);
        channel->Number->SetValue(number);
        channel->Name->SetValue(name);
        channel->Scale->SetValue(scale);
        // The pointer is taken before the move, which leaves the local owner empty. The list owns
        // the channel from then on, so the returned pointer must not be deleted by the caller.
        TChannel* raw = channel.get();
        Add(std::move(channel));
        return raw;
    }
};

// The numbers differ from the field defaults, 17 against 1 and 30 against 10 for instance, so a
// value that was really read cannot be confused with one left untouched. The banner contains
// markup characters on purpose.
void FillModel(TServerSettings& server, TChannelList& channels)
{
    server.Enabled->SetValue(true);
    server.DeviceId->SetValue(17);
    server.Banner->SetValue("Tank <A> & pump");
    server.Timeout->SetValue(30);
    server.Secret->SetValue("never written");
    channels.AddChannel(1, "Level", 0.5);
    channels.AddChannel(2, "Flow", 2.25);
}

// Starts from the template and not from an empty document, so the result also shows that existing
// nodes are found and filled. The server group is written before the table, and indentation is set
// last, just before saving.
QByteArray WriteModelFor(TConfigVersion version)
{
    TXMLBase doc;
    doc.LoadFromBytes(ReadFileBytes(FixturePath("xml/ConfigTemplate.xml")));
    TServerSettings server;
    TChannelList channels;
    FillModel(server, channels);
    TXMLNode own;
    server.WriteToConfiguration(&doc, doc.DocumentElement(), true, version, own);
    channels.WriteToConfiguration(&doc, doc.DocumentElement(), true, version, own);
    doc.SetAutoIndent();
    return doc.SaveToBytes();
}

TEST(ConfigurationBinding, WrittenPerVersionLikeTheGoldenFiles)
{
    // The comparison is byte for byte, so whitespace and attribute order count as well. A
    // deliberate change of the output format needs both golden files updated.
    EXPECT_EQ(WriteModelFor(V256), ReadFileBytes(FixturePath("xml/Config256.xml")));
    EXPECT_EQ(WriteModelFor(V257), ReadFileBytes(FixturePath("xml/Config257.xml")));
}

TEST(ConfigurationBinding, ReadsBackWhatItWrote)
{
    for (const TConfigVersion version : {V256, V257}) {
        TXMLBase doc;
        doc.LoadFromBytes(WriteModelFor(version));
        TServerSettings server;
        TChannelList channels;
        TXMLNode own;
        // Without a node the object reads from the document element.
        server.LoadConfiguration(&doc, TXMLNode(), own, true, version);
        EXPECT_EQ(own, doc.DocumentElement());
        channels.ReadConfiguration(&doc, doc.DocumentElement(), true, version);
        EXPECT_TRUE(server.Enabled->GetValue());
        EXPECT_EQ(server.DeviceId->GetValue(), 17);
        EXPECT_EQ(server.Banner->GetValue(), "Tank <A> & pump");
        // For 256 the 30 set in the model was never written, so the field still has its default of
        // 10. Scale behaves alike below, with 1 in place of 2.25.
        EXPECT_EQ(server.Timeout->GetValue(), version.VersionNumber >= 257 ? 30 : 10);
        EXPECT_EQ(server.Secret->GetValue(), "");
        ASSERT_EQ(channels.GetCount(), 2);
        EXPECT_EQ(channels.Channel(1)->Number->GetValue(), 2);
        EXPECT_EQ(channels.Channel(1)->Name->GetValue(), "Flow");
        EXPECT_EQ(channels.Channel(1)->Scale->GetValue(), version.VersionNumber >= 257 ? 2.25 : 1);
    }
}

TEST(ConfigurationBinding, RowsWithAnotherCellCountAreSkipped)
{
    // Written for 256 (two cells), read for 257 (three expected), and the
    // other way round: the items are added with their defaults.
    struct Case
    {
        TConfigVersion written;
        TConfigVersion read;
        bool valuesRead;
    };
    // Values arrive only where both versions agree. A row written for 256 has two cells where 257
    // expects three, and nothing is taken from it, not even the two cells that are there.
    const Case cases[] = {{V256, V256, true}, {V256, V257, false}, {V257, V256, false}, {V257, V257, true}};
    for (const Case& c : cases) {
        TXMLBase doc;
        doc.LoadFromBytes(WriteModelFor(c.written));
        TChannelList channels;
        channels.ReadConfiguration(&doc, doc.DocumentElement(), true, c.read);
        // The number of items follows the rows and not their fit, so a skipped row still leaves a
        // channel with its defaults.
        ASSERT_EQ(channels.GetCount(), 2);
        EXPECT_EQ(channels.Channel(0)->Name->GetValue(), c.valuesRead ? "Level" : "");
        EXPECT_EQ(channels.Channel(0)->Number->GetValue(), c.valuesRead ? 1 : 0);
    }
}

TEST(ConfigurationBinding, ARowCountedBeforeItsReadReadsAsARowWalkedAnew)
{
    // A row's cells counted once are taken by the read that follows only
    // for the same list, row, version and cell name, with the list's fields
    // unchanged; each case breaks one of these, and the read must give what
    // a read of the row alone gives.
    TXMLBase doc;
    // Row three fits version 257, row two fits 256, and row four fits neither until a field is
    // added. Rows mixed and odd hold exactly three val elements among nodes that must not count:
    // other names, another case, a comment, a processing instruction, and names that share a
    // beginning with val.
    doc.LoadFromBytes("<t><tr n='three'><val>5</val><val>Pump</val><val>2.5</val></tr>"
                      "<tr n='two'><val>6</val><val>Valve</val></tr>"
                      "<tr n='four'><val>7</val><val>Tank</val><val>3.5</val><val>9</val></tr>"
                      "<tr n='mixed'><val>8</val><x>1</x><Val>2</Val><val>Silo</val><val>4.5</val></tr>"
                      "<tr n='odd'><val>9</val><?val 1?><!--val--><valx>1</valx><va>2</va><val>Bin</val>"
                      "<val>5.5</val></tr></t>");
    const auto row = [&doc](const char* name) {
        return doc.DocumentElement().find_child_by_attribute("tr", "n", name);
    };
    // The counted members describe the row, cell name and version given to the count, and the read
    // members those of the read that follows. The fits member is the expected answer of the count
    // alone, so it may be true although the row is then not read.
    struct Case
    {
        const char* what;
        const char* countedRow;
        const char* countedCell;
        TConfigVersion countedVersion;
        bool otherList;
        bool fieldAddedAfter;
        const char* readRow;
        TConfigVersion readVersion;
        bool fits;
    };
    // In "read for another version" the count for 256 fits two cells, but the read for 257 needs
    // three and must leave the defaults. In "a field added, the row then fits" the count finds
    // four cells for three fields, and after the addition the read must succeed and put 9 into
    // Extra.
    const Case cases[] = {
        {"fits", "three", "val", V257, false, false, "three", V257, true},
        {"fits among other elements", "mixed", "val", V257, false, false, "mixed", V257, true},
        {"fits among other nodes and names that begin alike", "odd", "val", V257, false, false, "odd", V257, true},
        {"fits for the older version", "two", "val", V256, false, false, "two", V256, true},
        {"too few cells", "two", "val", V257, false, false, "two", V257, false},
        {"too many cells", "four", "val", V257, false, false, "four", V257, false},
        {"counted for another version", "three", "val", V256, false, false, "three", V257, false},
        {"read for another version", "two", "val", V256, false, false, "two", V257, true},
        {"counted under another name", "three", "VAL", V257, false, false, "three", V257, false},
        {"another row read", "two", "val", V256, false, false, "three", V256, true},
        {"another list counted", "three", "val", V257, true, false, "three", V257, true},
        {"a field added after the count", "three", "val", V257, false, true, "three", V257, true},
        {"a field added, the row then fits", "four", "val", V257, false, true, "four", V257, false},
    };
    const auto values = [](const TChannel& channel, const TFieldInteger* extra) {
        return QStringList{QString::number(channel.Number->GetValue()), channel.Name->GetValue(),
                           QString::number(channel.Scale->GetValue()),
                           extra ? QString::number(extra->GetValue()) : QString()};
    };
    const QString valName = QStringLiteral("val");
    const QString upperName = QStringLiteral("VAL");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both alternatives are named strings, so the reference binds to one of them and not to a
        // temporary copy, and the name outlives the count.
        const QString& cellName = QString::fromLatin1(c.countedCell) == valName ? valName : upperName;
        // The row read alone.
        TChannel alone;
        TFieldInteger* aloneExtra = nullptr;
        // The lone channel gets the same extra field as the counted one, otherwise the two reads
        // would expect different numbers of cells.
        if (c.fieldAddedAfter) {
            aloneExtra = alone.NewField<TFieldInteger>(QStringLiteral("Extra"));
            alone.GetFieldList()->AddField(aloneExtra);
        }
        alone.GetFieldList()->ReadConfigRow(&doc, row(c.readRow), c.readVersion);
        // The row read after a count.
        TChannel counted;
        TChannel other;
        TFieldInteger* extra = nullptr;
        {
            // The count is in force only while this object lives, so the read has to happen inside
            // these braces. With otherList set, the count belongs to one channel's list while the
            // read goes to another's.
            const TFieldListDynamic::TRowCells cells(*(c.otherList ? other : counted).GetFieldList(), row(c.countedRow),
                                                     cellName, c.countedVersion);
            EXPECT_EQ(cells.Fits(), c.fits);
            if (c.fieldAddedAfter) {
                // Adding the field while the count is alive changes the number of expected cells
                // from three to four, which makes the earlier count out of date.
                extra = counted.NewField<TFieldInteger>(QStringLiteral("Extra"));
                counted.GetFieldList()->AddField(extra);
            }
            counted.GetFieldList()->ReadConfigRow(&doc, row(c.readRow), c.readVersion);
        }
        EXPECT_EQ(values(counted, extra), values(alone, aloneExtra));
        // The channel that was only counted must still equal a new one, so a read never puts
        // values into the list that was counted.
        EXPECT_EQ(values(other, nullptr), values(TChannel(), nullptr));
    }
    // Only the elements of the cell name are cells.
    TChannel odd;
    odd.GetFieldList()->ReadConfigRow(&doc, row("odd"), V257);
    EXPECT_EQ(values(odd, nullptr), (QStringList{"9", "Bin", "5.5", QString()}));
    // Once the count is gone, a read walks the row again.
    TChannel channel;
    {
        const TFieldListDynamic::TRowCells cells(*channel.GetFieldList(), row("two"), valName, V257);
        // Row two has two cells where 257 wants three. If this answer outlived the braces, the
        // read for 256 below would wrongly skip the row.
        EXPECT_FALSE(cells.Fits());
    }
    channel.GetFieldList()->ReadConfigRow(&doc, row("two"), V256);
    EXPECT_EQ(channel.Name->GetValue(), "Valve");
}

TEST(ConfigurationBinding, RowCellsReadTheirTextsAsTheirValueNodesDo)
{
    // A cell's first CDATA section wins over its text; an empty cell reads
    // as no text; a number's text ends at its first non-digit.
    TXMLBase doc;
    // In row cdata the number cell reads as 2 and not 1, and the name as Pump without the x and y
    // around it. In row children an empty element comes first and must not hide the text or CDATA
    // behind it.
    doc.LoadFromBytes("<t><tr n='cdata'><val>1<![CDATA[2]]></val><val>x<![CDATA[Pump]]>y</val><val>2.5</val></tr>"
                      "<tr n='children'><val><b/>3<![CDATA[4]]></val><val><b/>Valve</val><val>3.5</val></tr>"
                      "<tr n='plain'><val> -12x </val><val/><val>4.5</val></tr></t>");
    const auto row = [&doc](const char* name) {
        return doc.DocumentElement().find_child_by_attribute("tr", "n", name);
    };
    const struct
    {
        const char* row;
        qint32 number;
        const char* name;
        double scale;
    } cases[] = {{"cdata", 2, "Pump", 2.5}, {"children", 4, "Valve", 3.5}, {"plain", -12, "", 4.5}};
    const QString valName = QStringLiteral("val");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // Each row is read once directly and once after a count, and both ways must give the same
        // values.
        for (const bool counted : {false, true}) {
            TChannel channel;
            // A value set beforehand shows that an empty cell clears the field. With the default
            // in place, an ignored cell would look the same.
            channel.Name->SetValue(QStringLiteral("before"));
            // The optional starts a count only in the counted pass and keeps it alive past the
            // read. It is declared after the channel, so it is destroyed before the list it refers
            // to.
            std::optional<TFieldListDynamic::TRowCells> cells;
            if (counted)
                cells.emplace(*channel.GetFieldList(), row(c.row), valName, V257);
            channel.GetFieldList()->ReadConfigRow(&doc, row(c.row), V257);
            EXPECT_EQ(channel.Number->GetValue(), c.number);
            EXPECT_EQ(channel.Name->GetValue(), QString::fromUtf8(c.name));
            EXPECT_EQ(channel.Scale->GetValue(), c.scale);
        }
    }
}

TEST(ConfigurationBinding, LongRowsFitOnlyWithOneCellPerField)
{
    // More fields than a row keeps room for at first: the cells are still
    // counted exactly, and a row one cell short or long is not read.
    constexpr int Fields = 130;
    class TWide : public TObjectBase
    {
    public:
        TWide()
        {
            for (int i = 0; i < Fields; ++i) {
                Values.push_back(NewField<TFieldInteger>(QStringLiteral("F%1").arg(i)));
                // The default 0 marks a row that was not read, since the cells built below start
                // at 1.
                Values.back()->SetRange(0, 100000, 0);
                GetFieldList()->AddField(Values.back());
            }
        }
        std::vector<TFieldInteger*> Values;
    };
    // Builds a row whose cells hold 1, 2, 3 and so on, each followed by a comment node that must
    // not be counted as a cell.
    const auto rowOf = [](int cells) {
        QByteArray row = "<tr>";
        for (int i = 0; i < cells; ++i)
            row += "<val>" + QByteArray::number(i + 1) + "</val><!--c-->";
        return row + "</tr>";
    };
    const QString valName = QStringLiteral("val");
    // The lengths are 129, 130, 131 and 390 cells for 130 fields, so only the second fits.
    for (const int cells : {Fields - 1, Fields, Fields + 1, 3 * Fields}) {
        SCOPED_TRACE(cells);
        TXMLBase doc;
        doc.LoadFromBytes(rowOf(cells));
        for (const bool counted : {false, true}) {
            TWide wide;
            std::optional<TFieldListDynamic::TRowCells> count;
            if (counted) {
                count.emplace(*wide.GetFieldList(), doc.DocumentElement(), valName, V257);
                EXPECT_EQ(count->Fits(), cells == Fields);
            }
            wide.GetFieldList()->ReadConfigRow(&doc, doc.DocumentElement(), V257);
            // The first and last fields together show that the row was taken whole or not at all.
            // With 131 cells the first 130 are not used either, and both fields stay 0.
            EXPECT_EQ(wide.Values.front()->GetValue(), cells == Fields ? 1 : 0);
            EXPECT_EQ(wide.Values.back()->GetValue(), cells == Fields ? Fields : 0);
        }
    }
}

TEST(ConfigurationBinding, ListRowsOnlyWhenDeepAndNotSkipped)
{
    TXMLBase doc;
    doc.LoadFromBytes(WriteModelFor(V257));
    TChannelList channels;
    // The third argument is the deep flag: without it the table's rows are left alone and the list
    // stays empty.
    channels.ReadConfiguration(&doc, doc.DocumentElement(), false, V257);
    EXPECT_EQ(channels.GetCount(), 0);
    channels.SetSkipConfigRows(true);
    channels.ReadConfiguration(&doc, doc.DocumentElement(), true, V257);
    EXPECT_EQ(channels.GetCount(), 0);
    channels.SetSkipConfigRows(false);
    channels.SetContainerTagDescription("table", "name", "channels"); // values compare exactly
    channels.ReadConfiguration(&doc, doc.DocumentElement(), true, V257);
    EXPECT_EQ(channels.GetCount(), 0);
    // Without a container tag the rows are the node's own children.
    channels.SetContainerTagDescription(QString());
    // The table element itself is passed now, because its rows must be direct children of the
    // given node. A count of exactly two also shows that the earlier reads added nothing.
    channels.ReadConfiguration(&doc, doc.DocumentElement().child("table"), true, V257);
    EXPECT_EQ(channels.GetCount(), 2);
}

TEST(ConfigurationBinding, ValuesAndMissingNodes)
{
    TXMLBase doc;
    // Each item covers one case: no value child, a number followed by letters, text beside CDATA,
    // and a field that version 256 does not have.
    doc.LoadFromBytes("<config><group name='Server'>"
                      "<item name='Enabled'/>"
                      "<item name='DeviceId'><val>12ab</val></item>"
                      "<item name='Banner'><val>text<![CDATA[cdata]]></val></item>"
                      "<item name='Timeout'><val>99</val></item>"
                      "</group></config>");
    TServerSettings server;
    server.Enabled->SetValue(true);
    TXMLNode own;
    server.GetFieldList()->ReadConfiguration(&doc, doc.DocumentElement(), true, V256);
    EXPECT_TRUE(server.Enabled->GetValue()); // no "val" child: kept
    EXPECT_EQ(server.DeviceId->GetValue(), 12);
    EXPECT_EQ(server.Banner->GetValue(), "cdata");
    EXPECT_EQ(server.Timeout->GetValue(), 10); // not in 256

    // Writing creates the value child and replaces old text and CDATA.
    server.Banner->SetUseCData(false);
    server.Banner->SetValue("plain");
    // Written for version 256 again, so Timeout is passed over: its item keeps the 99 from the
    // document although the field holds 10.
    server.GetFieldList()->WriteToConfiguration(&doc, doc.DocumentElement(), true, V256, own);
    const TXMLNode group = doc.DocumentElement().child("group");
    EXPECT_EQ(Raw(group.find_child_by_attribute("item", "name", "Enabled")),
              "<item name=\"Enabled\"><val>1</val></item>");
    EXPECT_EQ(Raw(group.find_child_by_attribute("item", "name", "Banner")),
              "<item name=\"Banner\"><val>plain</val></item>");
    EXPECT_EQ(Raw(group.find_child_by_attribute("item", "name", "Timeout")),
              "<item name=\"Timeout\"><val>99</val></item>");

    // A group that is missing: the field keeps its value and nothing is made.
    TXMLBase empty;
    empty.LoadFromBytes("<config/>");
    // Version 257 includes all the fields kept in the configuration, so the missing group is the
    // only reason that nothing is read.
    server.GetFieldList()->ReadConfiguration(&empty, empty.DocumentElement(), true, V257);
    EXPECT_EQ(server.DeviceId->GetValue(), 12);
    EXPECT_EQ(Raw(empty.DocumentElement()), "<config/>");
}

TEST(ConfigurationBinding, ObjectWhoseParentGroupIsAbsentReadsTheDocumentElement)
{
    TXMLBase doc;
    doc.LoadFromBytes("<config><group name='Server'><item name='DeviceId'><val>5</val></item></group></config>");
    // The object's own node is looked up under its parent path; a missing
    // step falls back to the document element, where its fields are found.
    TServerSettings server;
    // Because this step is missing, the search for the own tag, which does not exist either, is
    // never decisive: the object gets the document element and reads DeviceId as 5.
    server.AddXMLConfigParentNodeDesc("group", "name", "Missing");
    server.SetXMLTagDescription("item", "name", "Nowhere");
    TXMLNode own;
    server.LoadConfiguration(&doc, doc.DocumentElement(), own, true, V256);
    EXPECT_EQ(own, doc.DocumentElement());
    EXPECT_EQ(server.DeviceId->GetValue(), 5);
    // With the step present but the own tag missing, nothing is read.
    TServerSettings other;
    other.SetXMLTagDescription("item", "name", "Nowhere");
    // The object has no parent step here, so its tag is looked for directly under the given node.
    // The own node still held the document element from the read above, and the call must reset it
    // to null.
    other.LoadConfiguration(&doc, doc.DocumentElement(), own, true, V256);
    EXPECT_FALSE(own);
    EXPECT_EQ(other.DeviceId->GetValue(), 1);
}

TEST(ConfigurationBinding, ParentPathsFoundOrAdded)
{
    TXMLBase doc;
    doc.LoadFromBytes("<config><a><b name='x'/></a></config>");
    TObjectBasic object;
    object.AddXMLConfigParentNodeDesc("a");
    object.AddXMLConfigParentNodeDesc("b", "name", "y");
    object.SetXMLTagDescription("item", "name", "z");
    // Looking up a parent adds nothing. The path stops at the second step, since the only b has
    // the name x and not y.
    EXPECT_FALSE(object.FindXMLConfigParentNode(&doc, doc.DocumentElement()));
    // Without a document the given node is returned unchanged, whereas FindOrAddConfigNode returns
    // a null node in that case, as the last check shows.
    EXPECT_EQ(object.FindXMLConfigParentNode(nullptr, doc.DocumentElement()), doc.DocumentElement());
    // Only what is missing gets added: the existing a is used again, a second b is placed beside
    // the first, and the item goes inside it. The repeated call below must return the same node
    // and not a duplicate.
    const TXMLNode own = object.FindOrAddConfigNode(&doc, doc.DocumentElement());
    EXPECT_EQ(Raw(doc.DocumentElement()),
              "<config><a><b name=\"x\"/><b name=\"y\"><item name=\"z\"/></b></a></config>");
    EXPECT_EQ(object.FindOrAddConfigNode(&doc, doc.DocumentElement()), own);
    EXPECT_EQ(object.FindXMLConfigParentNode(&doc, doc.DocumentElement()), own.parent());
    EXPECT_FALSE(object.FindOrAddConfigNode(nullptr, doc.DocumentElement()));
}

TEST(ConfigurationBinding, BadNumberInARowPassesToTheCaller)
{
    TXMLBase doc;
    // The row has the three cells that 257 expects, so it is not skipped and the last one reaches
    // Scale, where x.5 cannot be converted. An integer field is more lenient and takes 12 from
    // "12ab".
    doc.LoadFromBytes("<config><table name='Channels'><tr><val>1</val><val>a</val><val>x.5</val></tr></table>"
                      "</config>");
    TChannelList channels;
    EXPECT_THROW(channels.ReadConfiguration(&doc, doc.DocumentElement(), true, V257), EConvertError);
}

} // namespace
