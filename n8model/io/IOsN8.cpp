/*
 * Describes the fixed inputs and outputs of an N8 unit and stores them in its configuration. Two
 * register records, with and without the floating-point areas, are each built on first use and
 * then shared by every unit. The TIOsN8 constructor hands them to the info object and adds the
 * points in a set order. Writing and reading sort those points into the same five tables through
 * IOTables and PointsOfTable, and match rows to points purely by position, so the order of
 * construction is part of the file format.
 */
#include "n8model/io/IOsN8.h"

#include "foundation/objects/RememberedCast.h"
#include "foundation/text/StringDef.h"
#include "n8model/N8ViewClasses.h"
#include "n8model/core/IOAddressRestrictions.h"
#include "project/units/IORegisterBlocks.h"

#include <functional>

namespace {

constexpr quint8 TypeDIN = 0;
constexpr quint8 TypeDOT = 3;
constexpr quint8 TypeAIN = 4;
constexpr quint8 TypeAINFloat = 5;
constexpr quint8 TypeAOT = 6;
constexpr quint8 TypeAOTFloat = 7;
constexpr quint8 TypePinRate = 11;
constexpr quint8 TypePinRateFloat = 12;
constexpr quint8 TypePOT = 13;
constexpr quint8 TypeSetPoint = 20;

// A block covers values * perValue registers from first on, and the next block must start beyond
// them. For example 36001 with 8 values of 2 registers ends at 36016. firstNumber is the number
// given to the first value in its name.
void Add(TRegBlockDescriptionArray& blocks, qint32 first, qint32 values, qint32 perValue, quint8 type,
         const QString& name, qint32 firstNumber, const QString& lowerSuffix, const QString& upperSuffix,
         const QString& ending)
{
    AddRegBlockDescription(blocks, first, values, name, type, perValue, ending, firstNumber, lowerSuffix, upperSuffix);
}

TIODescListsRecord BuildRecord(bool withFloat)
{
    const auto& s = AppStrings().RegisterBlocks;
    const QString none;
    TIODescListsRecord r;
    Add(r.DigitalOutputBlocks, 1, 8, 1, TypeDOT, s.DO, 1, none, none, none);

    Add(r.DigitalInputBlocks, 10001, 8, 1, TypeDIN, s.DI, 1, none, none, none);
    // The set point inputs follow the order of the analogue inputs 30001 to 30012: input 30000 + k
    // has its set point at 10008 + k, so VSupply at 30005 pairs with 10013.
    Add(r.DigitalInputBlocks, 10009, 4, 1, TypeSetPoint, s.SP, 1, none, none, s.Range0To20mA);
    Add(r.DigitalInputBlocks, 10013, 1, 1, TypeSetPoint, s.VSupplySP, 1, none, none, none);
    Add(r.DigitalInputBlocks, 10014, 1, 1, TypeSetPoint, s.V24SP, 1, none, none, none);
    Add(r.DigitalInputBlocks, 10015, 1, 1, TypeSetPoint, s.VBattSP, 1, none, none, none);
    Add(r.DigitalInputBlocks, 10016, 1, 1, TypeSetPoint, s.VExtSP, 1, none, none, none);
    Add(r.DigitalInputBlocks, 10017, 2, 1, TypeSetPoint, s.SP, 1, none, none, s.Range0To20V);
    // Numbering starts at 3 because the two 0-20 V inputs before it already took 1 and 2.
    Add(r.DigitalInputBlocks, 10019, 2, 1, TypeSetPoint, s.SP, 3, none, none, s.Range0To5V);

    auto& ai = r.AnalogueInputBlocks;
    Add(ai, 30001, 4, 1, TypeAIN, s.AI, 1, none, none, s.Range0To20mA);
    Add(ai, 30005, 1, 1, TypeAIN, s.VSupply, 1, none, none, none);
    Add(ai, 30006, 1, 1, TypeAIN, s.V24, 1, none, none, none);
    Add(ai, 30007, 1, 1, TypeAIN, s.VBatt, 1, none, none, none);
    Add(ai, 30008, 1, 1, TypeAIN, s.VExt, 1, none, none, none);
    Add(ai, 30009, 2, 1, TypeAIN, s.AI, 1, none, none, s.Range0To20V);
    Add(ai, 30011, 2, 1, TypeAIN, s.AI, 3, none, none, s.Range0To5V);
    Add(ai, 30013, 4, 1, TypePinRate, s.PinRate, 1, none, none, none);
    Add(ai, 36001, 8, 2, TypeAIN, s.PinCount, 1, none, s.LowWord, none);
    if (withFloat) {
        // The float area repeats inputs 30001 to 30016 in the same order with two registers each:
        // input 30000 + k starts at 38001 + 2 * (k - 1). VSupply (k = 5) is therefore at 38009 and
        // the first pin rate (k = 13) at 38025.
        Add(ai, 38001, 4, 2, TypeAINFloat, s.AI, 1, none, none, s.Range0To20mA + s.Float1);
        Add(ai, 38009, 1, 2, TypeAINFloat, s.VSupply, 1, s.Float1, s.Float2, none);
        Add(ai, 38011, 1, 2, TypeAINFloat, s.V24, 1, s.Float1, s.Float2, none);
        Add(ai, 38013, 1, 2, TypeAINFloat, s.VBatt, 1, s.Float1, s.Float2, none);
        Add(ai, 38015, 1, 2, TypeAINFloat, s.VExt, 1, s.Float1, s.Float2, none);
        Add(ai, 38017, 2, 2, TypeAINFloat, s.AI, 1, none, none, s.Range0To20V + s.Float1);
        Add(ai, 38021, 2, 2, TypeAINFloat, s.AI, 3, none, none, s.Range0To5V + s.Float1);
        Add(ai, 38025, 4, 2, TypePinRateFloat, s.PinRate, 1, none, none, s.Hz + s.Float1);
    }

    Add(r.AnalogueOutputBlocks, 40001, 2, 1, TypeAOT, s.AO, 1, none, none, none);
    Add(r.AnalogueOutputBlocks, 46001, 4, 2, TypePOT, s.PO, 1, none, s.LowWord, none);
    if (withFloat)
        Add(r.AnalogueOutputBlocks, 48001, 2, 2, TypeAOTFloat, s.AO, 1, s.Float1, s.Float2, none);

    if (withFloat)
        BuildN8RegisterMap(r.RestrictionRanges);
    else
        BuildN8DiagnosticRegisterMap(r.RestrictionRanges);
    // Comes last because it works on the finished record; a block added after it would not be seen
    // by this call.
    BuildIODescriptionLists(r);
    return r;
}

// A table of the group "IO" and the points that fill it.
struct TIOTable
{
    const char* Name;
    int Columns;
    int Rows;
    std::function<bool(TObjectBasic*)> IsOfTable;
};

// Points of one class follow each other: each class is looked up once in turn.
template <class T> bool IsOfClass(TObjectBasic* object)
{
    // The static belongs to one class T and one thread, so the remembered class is neither shared
    // between the five predicates nor needs a lock.
    static thread_local TRememberedCast<T> cast;
    return cast(object) != nullptr;
}

// The order here is the order of the tables in the configuration. The row counts match the points
// the constructor adds; AIn has 16 from 4 current, 4 supply, 4 voltage and 4 rate inputs. Change
// both together.
const std::vector<TIOTable>& IOTables()
{
    static const std::vector<TIOTable> tables{
        {"AOt", 5, 2, IsOfClass<TIOAot>}, {"AIn", 8, 16, IsOfClass<TIOAin>}, {"DOt", 3, 8, IsOfClass<TIODot>},
        {"DIn", 2, 8, IsOfClass<TIODin>}, {"POt", 2, 4, IsOfClass<TIOPot>},
    };
    return tables;
}

// Keeps the list order and skips items that are not a TIO. Both writing and reading use it, which
// is what makes row i belong to the same point each time.
QList<TIO*> PointsOfTable(const TIOs& list, const TIOTable& table)
{
    static thread_local TRememberedCast<TIO> asPoint;
    QList<TIO*> points;
    for (int i = 0; i < list.GetCount(); ++i)
        if (TIO* point = asPoint(list.GetItem(i)); point && table.IsOfTable(point))
            points.append(point);
    return points;
}

const TXMLTagDescription IOGroupTag{QStringLiteral("group"), QStringLiteral("name"), QStringLiteral("IO")};

TXMLTagDescription TableTag(const TIOTable& table)
{
    return {QStringLiteral("table"), QStringLiteral("name"), QString::fromLatin1(table.Name)};
}

} // namespace

const TIODescListsRecord& N8RegisterRecordFull()
{
    // Built on the first call, so the names come from AppStrings as it stands at that moment. The
    // reference stays valid until the program ends.
    static const TIODescListsRecord record = BuildRecord(true);
    return record;
}

const TIODescListsRecord& N8RegisterRecordWithoutFloat()
{
    static const TIODescListsRecord record = BuildRecord(false);
    return record;
}

TIOsN8::TIOsN8(IObjectInterface* ownerUnit) : TIOs(ownerUnit)
{
    SetSkipConfigRows(true);
    SetFrameClass(N8ViewClasses().IOsFrame);
    const TIODescListsRecord& full = N8RegisterRecordFull();
    // The info object is given the addresses of the shared static records, which outlive every
    // unit.
    GetInfo()->SetPrimaryRecord(&full);
    GetInfo()->SetSecondRecord(&N8RegisterRecordWithoutFloat());
    GetInfo()->SetRestrictionRanges(full.RestrictionRanges);

    const auto number = [](const char* text, int n) { return QString::fromLatin1(text) + QString::number(n); };
    // Within a table, the order of the AddPoint calls is the row order in the file. Inserting or
    // moving an AIn point here shifts the rows of existing configurations onto other points.
    for (int n = 1; n <= 4; ++n)
        AddPoint(
            std::make_unique<TIOAin>(this, number("AI", n) + QStringLiteral("(0-20mA)"), number("Ain", n), 30000 + n));
    const struct
    {
        const char* Name;
        const char* Caption;
        double Low;
        double High;
    } supplies[] = {{"VSupply", "VSupply", 16, 17},
                    {"V24", "24V", 15, 17},
                    {"VBatt1", "VBatt", 11.4, 12.5},
                    {"VExt", "VExt", 11.4, 12.5}};
    // The four supplies take 30005 to 30008 in array order, so reordering the array changes their
    // registers.
    qint32 address = 30005;
    for (const auto& supply : supplies) {
        auto* point = AddPoint(std::make_unique<TIOAinV>(this, QString::fromLatin1(supply.Caption),
                                                         QString::fromLatin1(supply.Name), address++));
        point->SetSetPointDefaults(supply.Low, supply.High);
        point->ApplySetPointDefaults();
    }
    // n counts on for the name and the register, while the caption restarts at 1. For n = 7 the
    // point is Ain7, captioned AI3(0-5V), at 30011, which agrees with the register blocks.
    for (int n = 5; n <= 8; ++n) {
        const bool fiveVolt = n >= 7;
        const QString caption = number("AI", n - 4) + (fiveVolt ? "(0-5V)" : "(0-20V)");
        auto* point = AddPoint(std::make_unique<TIOAinV>(this, caption, number("Ain", n), 30004 + n));
        point->SetZero(8192);
        point->SetSpan(fiveVolt ? 8192 : 2048);
    }
    for (int n = 1; n <= 4; ++n)
        AddPoint(std::make_unique<TIOPin>(this, number("PRate", n), number("Pin", n), 30012 + n));
    for (int n = 1; n <= 2; ++n)
        AddPoint(std::make_unique<TIOAot>(this, number("AO", n), number("Aot", n), 40000 + n));
    for (int n = 1; n <= 8; ++n)
        AddPoint(std::make_unique<TIODin>(this, number("DI", n), number("Din", n), 10000 + n));
    for (int n = 1; n <= 8; ++n)
        AddPoint(std::make_unique<TIODot>(this, number("DO", n), number("Dot", n), n));
    // Each pulsed output takes two registers, so the points sit at 46001, 46003, 46005 and 46007.
    for (int n = 1; n <= 4; ++n)
        AddPoint(std::make_unique<TIOPot>(this, number("PO", n), number("Pot", n), 46001 + 2 * (n - 1)));

    // Runs after the last AddPoint so that it reaches all points.
    for (int i = 0; i < GetCount(); ++i)
        Point(i)->SetDescriptionSource(&full);
}

void TIOsN8::WriteToConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version,
                                  TXMLNode& ownNode)
{
    if (!document || !node)
        return;
    ownNode = TXMLBase::FindOrAddChildByDescription(node, IOGroupTag, true, true);
    std::vector<TXMLNode> tables;
    for (const TIOTable& table : IOTables()) {
        TXMLNode element = TXMLBase::FindOrAddChildByDescription(ownNode, TableTag(table), true, true);
        // Rows of an earlier write have to go first. Otherwise they would add up, and reading
        // would reject the table for its row count.
        TXMLBase::RemoveAllChildren(element);
        TXMLBase::SetTableAttributes(element, table.Columns, table.Rows);
        tables.push_back(element);
    }
    // A shallow write leaves five empty tables. Reading them back changes nothing, since zero rows
    // match none of the point counts.
    if (!deep)
        return;
    for (size_t t = 0; t < tables.size(); ++t)
        for (TIO* point : PointsOfTable(*this, IOTables().at(t))) {
            TXMLNode row;
            point->WriteToConfiguration(document, tables[t], deep, version, row);
        }
}

void TIOsN8::ReadConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version)
{
    if (!document || !node)
        return;
    const TXMLNode group = TXMLBase::FindChildByDescription(node, IOGroupTag, true, true);
    if (!group || !deep)
        return;
    for (const TIOTable& table : IOTables()) {
        const TXMLNode element = TXMLBase::FindChildByDescription(group, TableTag(table), true, true);
        if (!element)
            continue;
        const TXMLNodeArray rows = TXMLBase::FindChildElements(element, QStringLiteral("tr"), true);
        const QList<TIO*> points = PointsOfTable(*this, table);
        // A table of another size is skipped as a whole, because rows carry no key here that could
        // tell which point is missing. Its points keep their values and the other tables are still
        // read.
        if (int(rows.size()) != int(points.size()))
            continue;
        for (int i = 0; i < int(points.size()); ++i)
            points.at(i)->ReadConfiguration(document, rows.at(i), deep, version);
    }
}
