/*
 * Turns repeater paths between list form and separate record fields, and compares routes by the
 * address their references stand for. The comparisons all come down to AddressTextOf, which asks
 * the project's unit list, so their results depend on the units currently in the project. Stricter
 * comparisons demand paths of equal length, while the route and remote matches let missing
 * positions count as none. The helpers keep no state of their own.
 */
#include "legacy/mappings/RouteHelpers.h"

#include "legacy/mappings/Mapping.h"
#include "project/folder/ProjectTables.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"

#include <algorithm>

namespace {

// The test is on the exact text, without a unit lookup: an empty text or "NONE" counts as used
// here, unlike in BuildRepeaterPath, which stops at none references.
bool IsUsedRepeater(const QString& text)
{
    return text != NoneRef && text != QLatin1String("0");
}

} // namespace

QString AddressTextOf(const QString& reference)
{
    QString text;
    // With no unit list, or a reference it cannot resolve, the result is empty, so callers need no
    // separate error path.
    const IUnitList* units = TheUnitList();
    if (!units || !units->RefToAddressText(reference, text))
        return {};
    return text;
}

void ReverseStringArray(QStringList& array)
{
    std::reverse(array.begin(), array.end());
}

void CopyReversedStringArray(const QStringList& array, QStringList& copy)
{
    // Copying first leaves the source list unchanged; only the copy is reversed.
    copy = array;
    ReverseStringArray(copy);
}

void CopyReversedIntegerArray(const QList<int>& array, QList<int>& copy)
{
    copy = array;
    std::reverse(copy.begin(), copy.end());
}

void PadStringArray(const QStringList& array, int n, QStringList& copy)
{
    // A list that already has n or more entries is copied whole, never cut.
    copy = array;
    while (copy.size() < n)
        copy.append(NoneRef);
}

void ReverseV1InputPath(TMappingV1InputRecord& record)
{
    ReverseStringArray(record.RepeaterPath);
}

TRmts240cRecord V1InputRecordToRmtRecord(const TMappingV1InputRecord& record)
{
    TRmts240cRecord route;
    route.LOCALADDR = record.DestinationName;
    route.T240CADDR = record.DestinationRef;
    route.REMOTEADDR = record.SourceUnitName;
    route.NO_ACK = record.Flag;
    SplitRepeaterPath(record.RepeaterPath, route.SANDF1, route.SANDF2, route.SANDF3, route.SANDF4);
    return route;
}

namespace {

// The first u values in reverse order, then "-1", where u is the last used
// position.
QStringList ReversedUsedRepeaters(const QStringList& values)
{
    // Gaps inside the used part move with the rest. For {"5", "-1", "7", "-1"} used becomes 3, and
    // the result is 7, -1, 5, -1. With nothing used it stays 0 and every position becomes "-1".
    int used = 0;
    for (int i = 0; i < values.size(); ++i)
        if (IsUsedRepeater(values.at(i)))
            used = i + 1;
    QStringList result;
    for (int i = 0; i < values.size(); ++i)
        result.append(i < used ? values.at(used - 1 - i) : NoneRef);
    return result;
}

} // namespace

void NormaliseRepeaterFields(QString& r1, QString& r2, QString& r3, QString& r4)
{
    // The four values are copied into a list before any field is written, so assigning r1 cannot
    // spoil the value that r4 receives. The result has as many entries as the input, so at(3) is
    // in range.
    const QStringList result = ReversedUsedRepeaters({r1, r2, r3, r4});
    r1 = result.at(0);
    r2 = result.at(1);
    r3 = result.at(2);
    r4 = result.at(3);
}

void NormaliseRepeaterRecord(TRmts240cRecord& record)
{
    NormaliseRepeaterFields(record.SANDF1, record.SANDF2, record.SANDF3, record.SANDF4);
}

QStringList BuildRepeaterPath(const QString& r1, const QString& r2, const QString& r3, const QString& r4,
                              const QString& r5)
{
    QStringList path;
    // A gap ends the path, and later repeaters are dropped: "5", "-1", "7" gives only 5.
    for (const QString& repeater : {r1, r2, r3, r4, r5}) {
        if (IsNoneUnitRef(repeater))
            break;
        path.append(repeater);
    }
    return path;
}

bool SameUnitRef(const QString& a, const QString& b)
{
    // Different spellings of one unit, such as an ID and an address reference, are equal once
    // resolved. Two references that both have no address give empty texts and are equal too.
    return AddressTextOf(a) == AddressTextOf(b);
}

bool UnitRefIsAddress(const QString& reference, int address)
{
    // A reference without an address gives an empty text, which matches no number.
    return AddressTextOf(reference) == QString::number(address);
}

bool SameStringArrays(const QStringList& a, const QStringList& b)
{
    // Length counts here: {"5"} and {"5", "-1"} differ, though MatchesRouteFields accepts them as
    // the same path.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!SameUnitRef(a.at(i), b.at(i)))
            return false;
    return true;
}

bool SameStringIntegerArrays(const QStringList& references, const QList<int>& addresses)
{
    if (references.size() != addresses.size())
        return false;
    for (qsizetype i = 0; i < references.size(); ++i)
        if (!UnitRefIsAddress(references.at(i), addresses.at(i)))
            return false;
    return true;
}

bool SameDestinationAndPath(const QString& refA, const QString& refB, const QStringList& pathA,
                            const QStringList& pathB)
{
    return SameUnitRef(refA, refB) && SameStringArrays(pathA, pathB);
}

bool SameDestinationAddressAndPath(const QString& reference, int address, const QStringList& path,
                                   const QList<int>& addresses)
{
    return UnitRefIsAddress(reference, address) && SameStringIntegerArrays(path, addresses);
}

void SplitRepeaterPath(const QStringList& path, QString& r1, QString& r2, QString& r3, QString& r4)
{
    r1 = path.value(0, NoneRef);
    r2 = path.value(1, NoneRef);
    r3 = path.value(2, NoneRef);
    r4 = path.value(3, NoneRef);
}

bool AllRefsNone(int start, const QStringList& array)
{
    // A negative start is raised to 0, and a start at or past the end checks nothing and gives
    // true.
    for (qsizetype i = std::max(start, 0); i < array.size(); ++i)
        if (!IsNoneUnitRef(array.at(i)))
            return false;
    return true;
}

bool MatchesRouteFields(const QString& unitA, const QString& unitB, const QString& textA, const QString& textB,
                        const QStringList& pathA, const QStringList& pathB)
{
    if (!SameUnitRef(unitA, unitB) || textA != textB)
        return false;
    const qsizetype shorter = std::min(pathA.size(), pathB.size());
    for (qsizetype i = 0; i < shorter; ++i)
        if (!SameUnitRef(pathA.at(i), pathB.at(i)))
            return false;
    // Only the longer path can have a tail left. For {"5"} against {"5", "-1"} shorter is 1 and
    // the tail "-1" is none, so they match; with equal lengths no tail remains and the result is
    // true.
    return AllRefsNone(int(shorter), pathA.size() > shorter ? pathA : pathB);
}

bool MatchesRemoteFields(const QString& unitA, const QString& unitB, const QString& textA, const QString& textB,
                         const QStringList& repeatersA, const QStringList& repeatersB)
{
    constexpr int RepeaterPositions = 5;
    if (!SameUnitRef(unitA, unitB) || textA != textB)
        return false;
    // Repeaters after the fifth position are not compared, and an absent one is resolved as "-1"
    // like a written one.
    for (int i = 0; i < RepeaterPositions; ++i)
        if (!SameUnitRef(repeatersA.value(i, NoneRef), repeatersB.value(i, NoneRef)))
            return false;
    return true;
}

bool UnitHasNoOutputsByRef(const QString& reference)
{
    const TUnits* units = TUnits::AsUnits(TheUnitList());
    if (!units)
        return false;
    // The ID is tried first; the address lookup runs only when no unit has that ID.
    const TUnit* unit = units->FindByID(reference);
    if (!unit)
        unit = units->FindByAddress(units->RefToAddressNumber(reference));
    return unit && unit->HasNoOutputs();
}
