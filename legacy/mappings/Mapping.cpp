/*
 * Holds one mapping, a route from a source I/O point to an output by way of up to five repeaters,
 * and turns it into table rows, list rows, report rows and driver values. TMapping keeps the
 * fields and the path logic; TMap ties them to a row of the mapping table. Unit references are
 * compared by the address they resolve to, so a new text for the same address keeps the link. An
 * output in use is registered with its unit, so the setters release it before a change and
 * register it after. EncodeForDriver and ReadMapping are the two directions to the driver.
 */
#include "legacy/mappings/Mapping.h"

#include "foundation/core/Globals.h"
#include "foundation/services/Prompt.h"
#include "legacy/display/LegacyDisplay.h"
#include "legacy/io/DigitalIO.h"
#include "legacy/io/InputOutput.h"
#include "legacy/io/InputOutputs.h"
#include "legacy/io/Setpoint.h"
#include "legacy/mappings/Maps.h"
#include "legacy/mappings/RouteHelpers.h"
#include "project/folder/ProjectObject.h"
#include "project/folder/ProjectTables.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/LegacyDriver.h"
#include "project/units/UnitListInterface.h"
#include "project/units/UnitObject.h"

#include <QVarLengthArray>

#include <algorithm>

namespace {

// The word stored as the destination I/O name when no output is chosen. It is separate from
// NoneRef, which marks an unused reference; SetOutputInUse tests for both.
const QString NoneName = QStringLiteral("None");

// The driver's input codes 1..16 of the source I/O types.
constexpr TMappingIOType DriverSourceTypes[] = {
    TMappingIOType::DIN,      TMappingIOType::DINOFF,   TMappingIOType::DININV,      TMappingIOType::PINCOUNT,
    TMappingIOType::PINRATE,  TMappingIOType::SETPOINT, TMappingIOType::SETPOINTOFF, TMappingIOType::MAINS,
    TMappingIOType::MAINSOFF, TMappingIOType::LOWVOLTS, TMappingIOType::LOWVOLTSOFF, TMappingIOType::AIN,
    TMappingIOType::BATTVS,   TMappingIOType::SOLAR,    TMappingIOType::DIOINPUT,    TMappingIOType::PINCOUNTHI,
};

// Fetched anew at each use and possibly null; the callers test it, so a mapping can be handled
// without a unit list.
IUnitList* Units()
{
    return TheUnitList();
}

// The number n of a "#" I/O reference; -1 for any other text.
int HashNumber(const QString& text)
{
    return IsHashRef(text) ? HashRefToAddress(text) : -1;
}

// Covers the fields that MakeRecord fills. A column added there must be added here too, or
// SaveIfChanged would miss a change to it and write no row.
bool SameStoredFields(const TMappingsRecord& a, const TMappingsRecord& b)
{
    return a.ID == b.ID && a.NAME == b.NAME && a.TYPE == b.TYPE && a.FRMADDR == b.FRMADDR && a.FRMIO == b.FRMIO &&
           a.INVERSEFRM == b.INVERSEFRM && a.TOADDR == b.TOADDR && a.TOIO == b.TOIO && a.SANDF1 == b.SANDF1 &&
           a.SANDF2 == b.SANDF2 && a.SANDF3 == b.SANDF3 && a.SANDF4 == b.SANDF4 && a.SANDF5 == b.SANDF5;
}

QString YesNoText(bool flag)
{
    return flag ? QStringLiteral("Y") : QStringLiteral("N");
}

} // namespace

// The text goes into the row's TYPE column. TMap::LoadRow reads back CommsFail, Startup and IO by
// these same words, so changing one here would make existing rows load as Other.
QString MappingKindText(TMappingKind kind)
{
    switch (kind) {
    case TMappingKind::CommsFail:
        return QStringLiteral("CommsFail");
    case TMappingKind::Startup:
        return QStringLiteral("Startup");
    case TMappingKind::IO:
        return QStringLiteral("IO");
    case TMappingKind::IP:
        return QStringLiteral("IP");
    case TMappingKind::OP:
        return QStringLiteral("OP");
    default:
        return QStringLiteral("NONE");
    }
}

// The code is the place in the table counted from 1: DIN gives 1, AIN gives 12. The order of the
// table is therefore part of the driver's format. 0 means that the driver has no code for the
// type, which EncodeForDriver takes as a failure.
int MappingIOTypeToDriverSourceCode(TMappingIOType type)
{
    for (int i = 0; i < int(std::size(DriverSourceTypes)); ++i)
        if (DriverSourceTypes[i] == type)
            return i + 1;
    return 0;
}

// The inverse of MappingIOTypeToDriverSourceCode. Codes outside 1..16 give an empty text, which
// ReadMapping stores as "NONE".
QString DriverSourceCodeKeyword(int code)
{
    if (code < 1 || code > int(std::size(DriverSourceTypes)))
        return {};
    return MappingIOTypeKeyword(DriverSourceTypes[code - 1]);
}

// ---- TMapping ----------------------------------------------------------------------------------

TMapping::TMapping(TMappings* owner) : FOwner(owner)
{
    // An unused place holds NoneRef, not an empty text; CompactRepeaters and the list columns
    // recognise it by that value.
    FRepeaters.fill(NoneRef);
}

TMapping::~TMapping() = default;

TMapping* TMapping::AsMapping(TObjectBasic* object)
{
    return dynamic_cast<TMapping*>(object);
}

// Positions count from 1 and the array from 0; a position outside 1..5 reads as unused.
QString TMapping::GetRepeater(int position) const
{
    return position >= 1 && position <= RepeaterCount ? FRepeaters.at(std::size_t(position - 1)) : NoneRef;
}

TUnit* TMapping::FindUnitByRef(const QString& reference)
{
    const IUnitList* units = Units();
    return units ? units->FindByRef(reference) : nullptr;
}

bool TMapping::UnitRefToAddressText(const QString& reference, QString& text)
{
    const IUnitList* units = Units();
    if (!units) {
        // With no unit list nothing can be resolved, so only references that need no resolving
        // count as a success: NoneRef itself or a text without "#". The address text is NoneRef in
        // either case.
        text = NoneRef;
        return reference == NoneRef || !reference.startsWith(QLatin1Char('#'));
    }
    return units->RefToAddressText(reference, text);
}

// Judged by the owner unit, not by the mapping: true for a unit without outputs, false for a
// mapping without an owner.
bool TMapping::IsNonAcknowledged() const
{
    const TUnit* unit = GetOwnerUnit();
    return unit && unit->HasNoOutputs();
}

TUnit* TMapping::GetOwnerUnit() const
{
    return FOwner ? &FOwner->GetUnit() : nullptr;
}

QStringList TMapping::GetRepeaterPath() const
{
    return GetRepeaterPathArray();
}

QStringList TMapping::GetRepeaterPathArray() const
{
    return BuildRepeaterPath(FRepeaters[0], FRepeaters[1], FRepeaters[2], FRepeaters[3], FRepeaters[4]);
}

// Decides by resolved address whether the route really changes. Two texts for the same address
// leave the destination's link alone and only replace the text. No row is written for the repeater
// here; TMap's setters wrap the call in SaveIfChanged.
void TMapping::SetRepeaterRef(QString& field, const QString& reference)
{
    QString newText, oldText;
    UnitRefToAddressText(reference, newText);
    UnitRefToAddressText(field, oldText);
    if (newText != oldText)
        ChangePathMovingLink([&field, &reference] { field = reference; });
    // Needed when both texts resolve alike, since the change above was then not run; after a real
    // change it sets the same text again.
    field = reference;
}

// Runs a change to the path and carries the link that a 240C destination holds for this mapping
// over to the new path. For other destinations, and where no such link is held, the change alone
// is enough.
void TMapping::ChangePathMovingLink(const std::function<void()>& change)
{
    TUnit* destination = FindUnitByRef(GetDestinationUnitRef());
    if (!destination || !destination->IsType240C()) {
        change();
        return;
    }
    // The link is found by the path it was made on: its place is read and
    // the link given up before the path changes.
    const QString location = destination->GetIncomingMappingText(this);
    // Asked after the location is read and before the path changes, because the link can be found
    // only by the old path.
    if (!destination->ContainsIncomingMapping(this)) {
        change();
        return;
    }
    change();
    if (const IUnitList* units = Units())
        FDestinationUnitRef = units->IDToHashRef(GetDestinationUnitRef());
    // Cleared before the search, so a mapping whose link is not found on the new path ends without
    // an output instead of keeping the name from the old path.
    FDestinationIOName = NoneRef;
    QString destinationIO;
    if (destination->FindIncomingMapping(this, location, destinationIO)) {
        // An image mapping takes the new name through its setter. The direct assignment in the
        // other branch writes no row, so saving it is left to the caller.
        if (IsImageMapping())
            SetDestinationIO(destinationIO);
        else
            FDestinationIOName = destinationIO;
    }
}

void TMapping::SetRepeater1(const QString& reference)
{
    SetRepeaterRef(FRepeaters[0], reference);
}

void TMapping::SetRepeater2(const QString& reference)
{
    SetRepeaterRef(FRepeaters[1], reference);
}

void TMapping::SetRepeater3(const QString& reference)
{
    SetRepeaterRef(FRepeaters[2], reference);
}

void TMapping::SetRepeater4(const QString& reference)
{
    SetRepeaterRef(FRepeaters[3], reference);
}

// Saves by itself, where the first four setters here leave the row to TMap.
void TMapping::SetRepeater5(const QString& reference)
{
    if (reference == FRepeaters[4])
        return;
    FRepeaters[4] = reference;
    Save();
}

// Goes through the setter of the position, so that the link handling and saving of that position
// apply; positions outside 1..5 are ignored.
void TMapping::SetRepeater(int position, const QString& reference)
{
    switch (position) {
    case 1:
        SetRepeater1(reference);
        break;
    case 2:
        SetRepeater2(reference);
        break;
    case 3:
        SetRepeater3(reference);
        break;
    case 4:
        SetRepeater4(reference);
        break;
    case 5:
        SetRepeater5(reference);
        break;
    default:
        break;
    }
}

// The base class has nothing to take over; TMap does the work in its own version.
void TMapping::AssignValues(TMappingKind, const QString&, const QString&, const QStringList&, const QString&,
                            const QString&, const QString&, bool, bool)
{}

// Closes the gap by moving the later repeaters one place forward and marking the last one unused:
// deleting position 2 of A, B, C leaves A, C and three unused places. Only memory changes; the
// caller saves.
void TMapping::DeleteRepeaterAt(int position)
{
    if (position < 1 || position > RepeaterCount)
        return;
    for (int j = position; j < RepeaterCount; ++j)
        FRepeaters[std::size_t(j - 1)] = FRepeaters[std::size_t(j)];
    FRepeaters[RepeaterCount - 1] = NoneRef;
}

// Compares address texts, not the stored references, so a "#" reference and a unit ID can both
// match the same address. No row is written.
void TMapping::RemoveRepeaterRef(const QString& addressText)
{
    for (int position = 1; position <= RepeaterCount; ++position) {
        QString text;
        UnitRefToAddressText(FRepeaters[std::size_t(position - 1)], text);
        if (text == addressText)
            DeleteRepeaterAt(position);
    }
}

// Compares with the unit's ID alone, so a repeater held as a "#" reference stays in the path. No
// row is written.
void TMapping::RemoveRepeaterUnit(const TUnit* unit)
{
    if (!unit)
        return;
    for (int position = 1; position <= RepeaterCount; ++position)
        if (FRepeaters[std::size_t(position - 1)] == unit->GetUnitID())
            DeleteRepeaterAt(position);
}

void TMapping::RemoveRepeaterUnitMovingLink(const TUnit* unit)
{
    // A mapping that does not pass through the unit must keep its link as it is. Without this test
    // ChangePathMovingLink would rewrite the destination reference and look the link up again
    // though the path stays the same.
    if (!unit || std::none_of(FRepeaters.begin(), FRepeaters.end(),
                              [&unit](const QString& repeater) { return repeater == unit->GetUnitID(); }))
        return;
    ChangePathMovingLink([this, unit] { RemoveRepeaterUnit(unit); });
}

// Moves the used repeaters to the front and keeps their order. With "-" for unused, the path -, -,
// A, -, B becomes A, -, B, -, - in the first round and A, B, -, -, - in the second.
void TMapping::CompactRepeaters()
{
    const std::array<QString, RepeaterCount> before = FRepeaters;
    for (int i = 1; i < RepeaterCount; ++i) {
        if (FRepeaters[std::size_t(i - 1)] != NoneRef)
            continue;
        // Counts the unused places from i up to the next used one; j ends on that used place, or
        // at 6 when none follows.
        int run = 0;
        int j = i;
        while (j <= RepeaterCount && FRepeaters[std::size_t(j - 1)] == NoneRef) {
            ++run;
            ++j;
        }
        // A run that reaches the end has nothing behind it to move up. Otherwise each deletion at
        // i pulls the rest one place forward, so run deletions bring the used repeater to i.
        if (j <= RepeaterCount)
            for (int k = 0; k < run; ++k)
                DeleteRepeaterAt(i);
    }
    // The row keeps the path the mapping now has.
    if (FRepeaters != before)
        Save();
}

// Replaces "#" references by the units and outputs they now stand for. The path and destination
// are resolved together first; then the I/O name is resolved according to the kind, because a
// CommsFail output lies on the owner and an IO output on the destination. Does nothing without a
// unit list or an owner.
void TMapping::ResolveUnitRefs()
{
    TUnits* units = TUnits::AsUnits(Units());
    TUnit* owner = GetOwnerUnit();
    if (!units || !owner)
        return;
    QString destination = GetDestinationUnitRef();
    // Read before the references are resolved: it is the address the destination stood for, and it
    // later tells which address of the found unit the I/O number belongs to.
    const int remembered = units->RefToAddressNumber(destination);
    // Only "#" references resolve to other texts: a route saved resolved
    // keeps its texts.
    if (IsUnitHashRef(destination) || std::any_of(FRepeaters.begin(), FRepeaters.end(), IsUnitHashRef)) {
        // Resolved in a copy, so that the members still hold the old texts when the loop below
        // compares them and passes the differences to the setters.
        std::array<QString, RepeaterCount> r = FRepeaters;
        // The first repeater goes in first and the others from the fifth down to the second.
        // ToV1IncomingRecord passes them in the same order; keep the two alike.
        units->ResolveMappingUnitRefs(owner, r[0], false, int(FKind), destination, r[4], r[3], r[2], r[1]);
        // A repeater given the text it holds is left as it is (setting it
        // would change and save nothing); the others are set in their order.
        for (int position = 1; position <= RepeaterCount; ++position) {
            const QString& resolved = r[std::size_t(position - 1)];
            if (resolved != FRepeaters[std::size_t(position - 1)])
                SetRepeater(position, resolved);
        }
    }
    // "#" I/O references count from 1 and the unit lookups from 0, so "#3" asks for number 2. Any
    // other name gives -1 and skips the lookups.
    const int ioNumber = HashNumber(FDestinationIOName);
    switch (FKind) {
    case TMappingKind::CommsFail:
        if (IsUnitIDRef(destination))
            SetDestinationUnit(destination);
        // The output of a CommsFail mapping is one of the owner's own, so its number is looked up
        // there and not on the destination.
        if (ioNumber >= 0) {
            const QString text = owner->GetIONumberText(ioNumber - 1);
            if (!IsNoneRef(text))
                SetDestinationIO(text);
        }
        break;
    case TMappingKind::Startup:
        if (IsUnitIDRef(destination))
            SetDestinationUnit(destination);
        break;
    default: {
        TUnit* unit = IsUnitIDRef(destination) ? units->FindByID(destination) : nullptr;
        if (!unit)
            break;
        if (unit->IsType240C()) {
            // The reference is taken over only when the unit's address text is still the address
            // remembered from before the resolving.
            if (unit->GetAddressText() == QString::number(remembered))
                SetDestinationUnit(destination);
        } else if (unit->SupportsIOMappings() && ioNumber >= 0) {
            // When the remembered address is not the unit's own, the lookup is given that address
            // as well, since the same number can mean another output there.
            const QString text = unit->GetAddress() == remembered
                                     ? unit->GetIONumberText(ioNumber - 1)
                                     : unit->GetIONumberTextByKind(ioNumber - 1, remembered);
            // Unit and output are taken over together or not at all; without an output ID the
            // mapping keeps its "#" references.
            if (IsIDRef(text)) {
                // Set directly rather than through SetDestinationUnit, which resets the I/O name
                // to "None" when the address differs. The row is written by SetDestinationIO.
                FDestinationUnitRef = destination;
                SetDestinationIO(text);
            }
        }
        break;
    }
    }
}

// ---- Changes ------------------------------------------------------------------------------------

void TMapping::SetName(const QString& name)
{
    // As in the other simple setters, an equal value returns early so that no row is written for
    // it.
    if (name == FName)
        return;
    FName = name;
    Save();
}

void TMapping::SetSourceUnit(const QString& reference)
{
    if (reference == FSourceUnitRef)
        return;
    FSourceUnitRef = reference;
    Save();
}

void TMapping::SetInvert(bool invert)
{
    if (invert == FInvert)
        return;
    FInvert = invert;
    Save();
}

void TMapping::SetKind(TMappingKind kind)
{
    if (kind == FKind)
        return;
    FKind = kind;
    // The text, not the enum, is what MakeRecord stores, so it must follow the kind before the row
    // is saved.
    FKindText = MappingKindText(kind);
    Save();
}

void TMapping::SetSourceIOName(const QString& name)
{
    if (name == FSourceIOName)
        return;
    FSourceIOName = name;
    Save();
    // Number and type are derived from the name and are not part of the record, so they may be
    // refreshed after the save.
    ParseSourceName();
}

void TMapping::SetSourceIO(TMappingIOType type, int number, bool invert)
{
    const QString name = BuildIOName(type, number);
    // Name and inversion are compared together and written in one save.
    if (name == FSourceIOName && invert == FInvert)
        return;
    FSourceIOName = name;
    // Must be set before the parse: ParseIOName looks at the type passed in, and an image output
    // mapping with a register keeps it and the number untouched.
    FSourceIOType = type;
    FInvert = invert;
    Save();
    ParseIOName(type == TMappingIOType::Register ? RegisterPrefix + name : name, FSourceIONumber, FSourceIOType);
    // A register's name does not read back through the keyword parse: the
    // number given is the register.
    if (type == TMappingIOType::Register) {
        FSourceIOType = type;
        FSourceIONumber = number;
    }
}

// Brings the derived number and type in line with the stored name; needed after each direct
// assignment to the name, as in LoadRow.
void TMapping::ParseSourceName()
{
    ParseIOName(FSourceIOName, FSourceIONumber, FSourceIOType);
}

void TMapping::ParseDestinationName()
{
    ParseIOName(FDestinationIOName, FDestinationIONumber, FDestinationIOType);
}

// ---- I/O names ------------------------------------------------------------------------------------

QString TMapping::BuildIOName(TMappingIOType type, int number)
{
    // "NONE" stands alone, whatever number is passed; other keywords get the number appended.
    const QString keyword = MappingIOTypeKeyword(type);
    return keyword == QLatin1String("NONE") ? keyword : keyword + QString::number(number);
}

void TMapping::ParseIOName(const QString& name, int& number, TMappingIOType& type)
{
    // The keyword and the digits, each in the order they come, gathered on
    // the stack.
    QVarLengthArray<QChar, 32> keyword;
    QVarLengthArray<QChar, 16> digits;
    for (const QChar c : name) {
        if (c == QLatin1Char(' ') || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('a') && c <= QLatin1Char('z'))) {
            keyword.append(c);
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits.append(c);
        } else {
            // Any other character ends the reading and drops the keyword but keeps the digits
            // found so far. "#4" stops at once and gives the number -1; "DIN1-2" loses its keyword
            // and gives 1.
            keyword.clear();
            FNameError = true;
            break;
        }
    }
    // The caller's type and number stand here, since a register name carries no keyword to find
    // them by.
    if (IsImageOutputMapping() && type == TMappingIOType::Register)
        return;
    type = KeywordToMappingIOType(QStringView(keyword.data(), keyword.size()));
    qint32 value = -1;
    // "DIN12" gives 12; no digits, or digits that do not convert to a 32-bit integer, give -1.
    number = !digits.isEmpty() && TryPlainTextToInt(QStringView(digits.data(), digits.size()), value) ? value : -1;
}

// ---- Destination -------------------------------------------------------------------------------------

void TMapping::SetOutputInUse(bool inUse)
{
    // A CommsFail mapping switches an output of its source unit, the other kinds one of the
    // destination, so the unit to tell depends on the kind.
    TUnit* unit = FindUnitByRef(FKind == TMappingKind::CommsFail ? FSourceUnitRef : GetDestinationUnitRef());
    // An unresolved "#" number, "None" and a register name no output that could be in use, so
    // nothing is registered or released for them.
    if (!unit || FDestinationIOName.contains(QLatin1Char('#')) || FDestinationIOName.contains(NoneName) ||
        FDestinationIOName.contains(NoneRef) || FDestinationIOType == TMappingIOType::Register)
        return;
    // The flag keeps the calls in pairs: one registration per mapping, and a release only of what
    // was registered. The release uses the current unit and name, so callers must make it before
    // they change either.
    if (inUse && !FOutputRegistered) {
        unit->AddOutputInUse(FDestinationIOName);
        FOutputRegistered = true;
    } else if (!inUse && FOutputRegistered) {
        unit->RemoveOutputInUse(FDestinationIOName);
        FOutputRegistered = false;
    }
}

// Finds the output object by name for an ID reference and by register number otherwise. Null when
// the unit or the output is not found.
TInputOutput* TMapping::GetDestinationOutput() const
{
    const IUnitList* units = Units();
    // As in SetOutputInUse, the output of a CommsFail mapping is on the mapping's own side.
    const TUnit* unit = FKind == TMappingKind::CommsFail ? GetOwnerUnit()
                                                         : (units ? units->FindByID(GetDestinationUnitRef()) : nullptr);
    if (!unit)
        return nullptr;
    TObjectBasic* found = nullptr;
    if (IsIDRef(FDestinationIOName)) {
        if (const TInputOutputs* list = InputOutputsOf(unit))
            return list->FindIOByName(FDestinationIOName);
    } else {
        found = unit->GetIOAtRegister(HashRefToAddress(FDestinationIOName));
    }
    // A combined digital point holds its output as a separate object, and that part is the
    // destination.
    if (TDigitalInputOutput* pin = TDigitalInputOutput::AsDigitalInputOutput(found))
        return pin->GetOutput();
    return TInputOutput::AsInputOutput(found);
}

bool TMapping::MatchesDestinationAndPath(const QString& unitRef, const QStringList& path) const
{
    return SameDestinationAndPath(unitRef, GetDestinationUnitRef(), path, GetRepeaterPath());
}

bool TMapping::MatchesDestinationAddressAndPath(int address, const QList<int>& path) const
{
    return SameDestinationAddressAndPath(GetDestinationUnitRef(), address, GetRepeaterPath(), path);
}

// ---- Rows ----------------------------------------------------------------------------------------------

void TMapping::ShowInListView(ILegacyListView& view, bool update)
{
    // The old row is reused only if the view still holds this mapping there. Rows may have been
    // removed or moved since, and a remembered index alone could overwrite the row of another
    // mapping.
    int row = -1;
    if (update && FListRow >= 0 && FListRow < view.Count() && view.RowData(FListRow) == this) {
        row = FListRow;
        view.ClearSubItems(row);
    } else {
        // Forgotten before the filters below, so a mapping that is not listed is left with -1 and
        // not with a stale index.
        FListRow = -1;
        if (FKind == TMappingKind::IP)
            return;
        if (FKind == TMappingKind::Startup && !ShowsStartupRow(view))
            return;
        if (FKind == TMappingKind::CommsFail && !IsCommsFailUnique(view))
            return;
        row = view.AddRow(this, QString(), 0);
    }
    FListRow = row;
    // The cells are added in a fixed order: inversion, source, destination, destination I/O, then
    // five repeaters. Each branch below must add exactly one cell for its column, or the later
    // ones would move to the left.
    view.AddSubItem(row, YesNoText(FInvert));
    switch (FKind) {
    case TMappingKind::CommsFail:
        view.SetImageIndex(row, 0);
        view.AddSubItem(row, CommsFailSourceText());
        break;
    case TMappingKind::Startup:
        view.SetImageIndex(row, 1);
        view.AddSubItem(row, QStringLiteral("Start up"));
        break;
    case TMappingKind::IO: {
        const TUnit* owner = GetOwnerUnit();
        view.SetImageIndex(row, owner && owner->HasNoOutputs() ? 7 : 2);
        // The helper adds the cell itself when it returns true; the stored name is added only when
        // it did not.
        if (!AddSupplySourceColumn(view, row))
            view.AddSubItem(row, FSourceIOName);
        break;
    }
    case TMappingKind::OP:
        view.SetImageIndex(row, 2);
        view.AddSubItem(row, RegisterPrefix + FSourceIOName);
        break;
    default:
        view.SetImageIndex(row, 3);
        view.AddSubItem(row, QString());
        break;
    }

    const IUnitList* units = Units();
    const QString destinationRef = GetDestinationUnitRef();
    QString destinationText;
    // A "#" reference shows the name of the unit that has this address, or the reference itself
    // when there is none. An ID that finds no unit leaves the column empty.
    if (IsUnitHashRef(destinationRef)) {
        QString addressText;
        const TUnit* holder = units && units->RefToAddressText(destinationRef, addressText)
                                  ? units->FindByAddressText(addressText)
                                  : nullptr;
        destinationText = holder ? holder->GetUnitName() : destinationRef;
    } else if (destinationRef == QLatin1String("0")) {
        destinationText = QStringLiteral("All Units");
    } else if (const TUnit* unit = units ? units->FindByID(destinationRef) : nullptr) {
        destinationText = unit->GetUnitName();
    }
    view.AddSubItem(row, destinationText);

    QString ioText;
    TUnit* destination = FindUnitByRef(destinationRef);
    if (FKind == TMappingKind::Startup) {
        ioText = NoneName;
    } else if (!destination) {
        ioText = DecrementHashRef(FDestinationIOName);
    } else if (destination->IsType240C()) {
        // The 240C unit gives the display name of its incoming link itself. A CommsFail mapping is
        // the exception, as its output is not on that unit.
        if (FKind == TMappingKind::CommsFail)
            ioText = IsImageMapping() ? NoneName : DecrementHashRef(FDestinationIOName);
        else
            ioText = destination->GetIncomingMappingDisplayName(this);
    } else {
        const TInputOutput* output = GetDestinationOutput();
        // The caption is shown only for a point that can be an output; otherwise the stored name
        // is shown.
        ioText = output && output->IsNonInput() ? output->GetCaption() : DecrementHashRef(FDestinationIOName);
    }
    view.AddSubItem(row, ioText);

    // Unused repeaters get a blank cell so that the columns stay aligned.
    for (const QString& repeater : FRepeaters) {
        QString text = repeater;
        if (text == NoneRef)
            text = QStringLiteral(" ");
        else if (units)
            units->RefToDisplayText(text);
        view.AddSubItem(row, text);
    }
}

void TMapping::UpdateMainFormRow()
{
    // The host supplies the view through a callback; with no callback or no view there is no row
    // to refresh.
    const auto& listView = LegacyHost().MainMappingListView;
    if (ILegacyListView* view = listView ? listView() : nullptr)
        UpdateListRow(*view);
}

// Two supply sources are listed under other names than the stored ones: a setpoint on volts as
// LOWVOLTS and the battery voltage of a 720K as SUPVOLTS. Returns true only when it has added the
// cell. The mapping itself stays unchanged.
bool TMapping::AddSupplySourceColumn(ILegacyListView& view, int row) const
{
    const TUnit* source = FindUnitByRef(FSourceUnitRef);
    if (!source)
        return false;
    if (FSourceIOType == TMappingIOType::SETPOINT) {
        const TInputOutputs* list = InputOutputsOf(source);
        const TSetpoint* setpoint = list ? list->FindSetpointByNumber(FSourceIONumber) : nullptr;
        if (setpoint && setpoint->IsVolts()) {
            view.AddSubItem(row, QStringLiteral("LOWVOLTS"));
            return true;
        }
    } else if (FSourceIOType == TMappingIOType::BATTVS && source->IsModel720K()) {
        view.AddSubItem(row, QStringLiteral("SUPVOLTS"));
        return true;
    }
    return false;
}

void TMapping::ToV1IncomingRecord(TMappingV1InputRecord& record) const
{
    const TUnits* units = TUnits::AsUnits(Units());
    const TUnit* owner = GetOwnerUnit();
    // Resolves the destination for the record only; the mapping keeps its references, unlike in
    // ResolveUnitRefs.
    const TUnit* destination =
        units && owner
            ? units->ResolveMappingDestination(owner, FRepeaters[0], false, int(FKind), GetDestinationUnitRef(),
                                               FRepeaters[4], FRepeaters[3], FRepeaters[2], FRepeaters[1])
            : nullptr;
    record.NumberingFlag = 1;
    record.Flag = IsNonAcknowledged();
    record.SourceUnitName = FSourceUnitRef;
    record.SourceUnit = GetOwnerUnit();
    record.DestinationRef = GetDestinationUnitRef();
    // A destination that does not resolve goes in by its reference, so the name is filled either
    // way.
    record.DestinationName = destination ? destination->GetUnitID() : GetDestinationUnitRef();
    record.RepeaterPath = GetRepeaterPath();
    // The incoming record takes the repeaters in the opposite order to the one this mapping keeps
    // them in.
    ReverseStringArray(record.RepeaterPath);
}

// ---- Rows of the Mapping table ---------------------------------------------------------------------------

void TMapping::ApplyRecord(TMappingsRecord&& record)
{
    // Moves the texts out of the record, so the caller must not use them afterwards. Only stored
    // fields are set; the kind and the parsed names have to be derived after this, as LoadRow
    // does.
    FID = std::move(record.ID);
    FName = std::move(record.NAME);
    FKindText = std::move(record.TYPE);
    FSourceUnitRef = std::move(record.FRMADDR);
    FSourceIOName = std::move(record.FRMIO);
    FInvert = record.INVERSEFRM;
    FDestinationUnitRef = std::move(record.TOADDR);
    FDestinationIOName = std::move(record.TOIO);
    FRepeaters[0] = std::move(record.SANDF1);
    FRepeaters[1] = std::move(record.SANDF2);
    FRepeaters[2] = std::move(record.SANDF3);
    FRepeaters[3] = std::move(record.SANDF4);
    FRepeaters[4] = std::move(record.SANDF5);
}

// The counterpart of ApplyRecord; the two must pair the same columns and members, or a save after
// a load would put values into other columns.
TMappingsRecord TMapping::MakeRecord() const
{
    TMappingsRecord record;
    record.ID = FID;
    record.NAME = FName;
    record.TYPE = FKindText;
    record.FRMADDR = FSourceUnitRef;
    record.FRMIO = FSourceIOName;
    record.INVERSEFRM = FInvert;
    record.TOADDR = FDestinationUnitRef;
    record.TOIO = FDestinationIOName;
    record.SANDF1 = FRepeaters[0];
    record.SANDF2 = FRepeaters[1];
    record.SANDF3 = FRepeaters[2];
    record.SANDF4 = FRepeaters[3];
    record.SANDF5 = FRepeaters[4];
    return record;
}

// ---- TMap -------------------------------------------------------------------------------------------------

std::unique_ptr<TMap> TMap::CreateNew(TMappings* owner, const QString& sourceUnitRef, int index)
{
    std::unique_ptr<TMap> map(new TMap(owner));
    map->InitNew(sourceUnitRef, index);
    return map;
}

void TMap::InitNew(const QString& sourceUnitRef, int index)
{
    FID = MakeUniqueID(99);
    FName = QStringLiteral("Mapping") + QString::number(index);
    FKindText = MappingKindText(TMappingKind::IO);
    FKind = TMappingKind::IO;
    FSourceUnitRef = sourceUnitRef;
    // The row is created under the new ID first, and the save then fills it with the fields set
    // above.
    if (TMappingsDB* table = MappingsDB())
        table->AppendWithID(FID);
    Save();
}

std::unique_ptr<TMap> TMap::Load(TMappings* owner, int rowIndex, TMappingsRecord* record)
{
    std::unique_ptr<TMap> map(new TMap(owner));
    map->LoadRow(rowIndex, record);
    return map;
}

// Takes the values from a record already read, which is emptied by this, or reads the row at the
// index. If that read fails, the mapping keeps the values from its construction.
void TMap::LoadRow(int rowIndex, TMappingsRecord* record)
{
    if (record) {
        ApplyRecord(std::move(*record));
    } else {
        TMappingsRecord read;
        if (TMappingsDB* table = MappingsDB(); table && table->ReadRecord(rowIndex, read))
            ApplyRecord(std::move(read));
    }
    ParseSourceName();
    ParseDestinationName();
    // The kind comes from the stored text. Any other text gives Other, which EncodeForDriver
    // refuses, while FKindText keeps the text so that a later save does not lose it.
    if (FKindText == QLatin1String("CommsFail"))
        FKind = TMappingKind::CommsFail;
    else if (FKindText == QLatin1String("Startup"))
        FKind = TMappingKind::Startup;
    else if (FKindText == QLatin1String("IO"))
        FKind = TMappingKind::IO;
    else
        FKind = TMappingKind::Other;
    // The parses above may have set the flag for names such as "#4", which are usual in stored
    // rows; a loaded mapping starts without it.
    FNameError = false;
}

// Gives the mapping a fresh ID and a row of its own with the same values. The row under the former
// ID is not deleted here.
void TMap::NewID()
{
    FID = MakeUniqueID(99);
    if (TMappingsDB* table = MappingsDB())
        table->AppendWithID(FID);
    Save();
}

// Compares the whole record and not just one field, because a change of the path can also alter
// the destination reference and the I/O name. A change that leaves the record as it was writes
// nothing.
void TMap::SaveIfChanged(const std::function<void()>& change)
{
    const TMappingsRecord before = MakeRecord();
    change();
    if (!SameStoredFields(MakeRecord(), before))
        Save();
}

void TMap::Save()
{
    if (TMappingsDB* table = MappingsDB())
        table->WriteRecord(MakeRecord());
}

void TMap::DeleteRecord()
{
    // Released while the unit and name are still known; otherwise the unit would go on counting
    // the output as used by a deleted mapping.
    SetOutputInUse(false);
    if (TMappingsDB* table = MappingsDB())
        table->DeleteByID(FID);
}

// Changes the destination and, when the address differs, drops the output chosen on the old one.
// Callers that set both must therefore set the unit first and the I/O name after it, as
// AssignValues and ReadMapping do.
void TMap::SetDestinationUnit(const QString& reference)
{
    if (reference == FDestinationUnitRef)
        return;
    // Must come before the unit or the name changes, since the release is made with the current
    // values.
    SetOutputInUse(false);
    QString newText, oldText;
    UnitRefToAddressText(reference, newText);
    UnitRefToAddressText(FDestinationUnitRef, oldText);
    // At another address the old link and output name no longer apply, so the link is released
    // while the old reference is still held. A new text for the same address, such as an ID in
    // place of a "#" reference, keeps both.
    if (newText != oldText) {
        if (FOwner)
            FOwner->ReleaseGatewayLink(this);
        FDestinationIOName = NoneName;
        ParseDestinationName();
    }
    FDestinationUnitRef = reference;
    Save();
    // Registers the kept output again. After a change of address the name is "None" and nothing is
    // registered until SetDestinationIO is called.
    SetOutputInUse(true);
}

void TMap::SetDestinationIO(const QString& name)
{
    if (name == FDestinationIOName)
        return;
    // Released under the old name, which the next line overwrites.
    SetOutputInUse(false);
    FDestinationIOName = name;
    Save();
    // Must precede the registration, which skips registers by the type derived here.
    ParseDestinationName();
    SetOutputInUse(true);
}

void TMap::SetRepeater1(const QString& reference)
{
    SaveIfChanged([&] { TMapping::SetRepeater1(reference); });
}

void TMap::SetRepeater2(const QString& reference)
{
    SaveIfChanged([&] { TMapping::SetRepeater2(reference); });
}

void TMap::SetRepeater3(const QString& reference)
{
    SaveIfChanged([&] { TMapping::SetRepeater3(reference); });
}

void TMap::SetRepeater4(const QString& reference)
{
    SaveIfChanged([&] { TMapping::SetRepeater4(reference); });
}

// Tells whether an equal CommsFail mapping is already listed, so that of several equal ones the
// first added is shown. Equal means the same source address, the same destination unit and the
// same output name.
bool TMap::IsCommsFailUnique(const ILegacyListView& view) const
{
    QString sourceText;
    UnitRefToAddressText(FSourceUnitRef, sourceText);
    const TUnit* destination = FindUnitByRef(GetDestinationUnitRef());
    for (int row = 0; row < view.Count(); ++row) {
        const TMap* other = dynamic_cast<const TMap*>(view.RowData(row));
        if (!other || other->FKind != TMappingKind::CommsFail)
            continue;
        QString otherSource;
        UnitRefToAddressText(other->FSourceUnitRef, otherSource);
        if (otherSource != sourceText)
            continue;
        const TUnit* otherDestination = FindUnitByRef(other->GetDestinationUnitRef());
        // Destinations are compared as units, so different references to one unit count as equal.
        // A destination that finds no unit is not treated as a duplicate.
        if (destination && destination == otherDestination && other->FDestinationIOName == FDestinationIOName)
            return false;
    }
    return true;
}

void TMap::AssignValues(TMappingKind kind, const QString&, const QString& sourceIOName, const QStringList& repeaters,
                        const QString&, const QString& destinationRef, const QString& destinationIOName, bool invert,
                        bool)
{
    QStringList padded;
    // The path handed in may be shorter than five; the fixed indexes below rely on the padding.
    PadStringArray(repeaters, RepeaterCount, padded);
    SetKind(kind);
    SetInvert(invert);
    // Set before the destination I/O, because a new address resets that name to "None". The
    // repeaters follow last, since moving a link needs the destination in place.
    SetDestinationUnit(destinationRef);
    SetSourceIOName(sourceIOName);
    SetDestinationIO(destinationIOName);
    SetRepeater1(padded.at(0));
    SetRepeater2(padded.at(1));
    SetRepeater3(padded.at(2));
    SetRepeater4(padded.at(3));
    SetRepeater5(padded.at(4));
    // The setters return early on equal names and do not parse then, so both names are parsed here
    // in any case.
    ParseSourceName();
    ParseDestinationName();
    Save();
}

void TMap::SetDestinationIOByType(TMappingIOType type, int number, bool)
{
    const QString name = BuildIOName(type, number);
    if (name == FDestinationIOName)
        return;
    SetOutputInUse(false);
    FDestinationIOName = name;
    // The type is set from the argument, because the registration below runs before the parse and
    // must already know a register.
    FDestinationIOType = type;
    Save();
    SetOutputInUse(true);
    ParseIOName(type == TMappingIOType::Register ? RegisterPrefix + name : name, FDestinationIONumber,
                FDestinationIOType);
}

void TMap::AddToReport(ILegacyMappingReport& report)
{
    TMappingReportRow row;
    row.Invert = YesNoText(FInvert);
    // Defaults for every kind; the cases below replace only what differs for theirs.
    row.SourceIO = FSourceIOName;
    row.DestinationIO = DecrementHashRef(FDestinationIOName);
    switch (FKind) {
    case TMappingKind::CommsFail:
        row.Type = QStringLiteral("Comms Fail");
        row.SourceIO = NoneName;
        // A CommsFail mapping without a chosen output is reported as acting on all of them.
        if (FDestinationIOName == NoneName)
            row.DestinationIO = QStringLiteral("All");
        break;
    case TMappingKind::Startup:
        row.Type = QStringLiteral("Start up");
        break;
    case TMappingKind::IO:
        row.Type = QStringLiteral("IO");
        if (TUnit* destination = FindUnitByRef(GetDestinationUnitRef()); destination && destination->IsType240C())
            row.DestinationIO = destination->GetIncomingMappingDisplayName(this);
        break;
    default:
        row.Type = NoneName;
        break;
    }
    const IUnitList* units = Units();
    // A reference that cannot be turned into a display text, or a missing unit list, is reported
    // as "None"; this also covers repeaters.
    const auto display = [units](const QString& reference) {
        QString text = reference;
        return units && units->RefToDisplayText(text) ? text : NoneName;
    };
    row.Destination = display(GetDestinationUnitRef());
    for (int i = 0; i < RepeaterCount; ++i)
        row.Repeaters[std::size_t(i)] = display(FRepeaters[std::size_t(i)]);
    report.SetRowFields(row);
}

// Gives the address on which the destination output lies, or NoneRef when the kind is neither IO
// nor OP, the type is not an output, or the name does not resolve.
QString TMap::GetDestinationOutputAddress() const
{
    if (FKind != TMappingKind::IO && FKind != TMappingKind::OP)
        return NoneRef;
    switch (FDestinationIOType) {
    case TMappingIOType::DOT:
    case TMappingIOType::AOT:
    case TMappingIOType::POT:
    case TMappingIOType::DIOOUTPUT:
        break;
    default:
        return NoneRef;
    }
    const TUnit* destination = FindUnitByRef(GetDestinationUnitRef());
    int address = 0, output = 0;
    // The address is taken from the output and not from the unit, because a unit can have more
    // than one address and its outputs can lie on different ones.
    if (!destination || !destination->ResolveIOReference(FDestinationIOName, false, address, output))
        return NoneRef;
    return QString::number(address);
}

// Fills the driver's values from the mapping. On false the values may be partly filled and must
// not be sent. The kind codes 1, 2 and 3 are the ones ReadMapping expects back.
bool TMap::EncodeForDriver(TDriverMapping& values) const
{
    switch (FKind) {
    case TMappingKind::CommsFail:
        values.Kind = 1;
        break;
    case TMappingKind::Startup:
        values.Kind = 2;
        break;
    case TMappingKind::IO:
        values.Kind = 3;
        break;
    default:
        return false;
    }
    // Starting values that stand for a CommsFail mapping, which has no source point; an IO mapping
    // replaces both below.
    values.SourceCode = 1;
    values.SourceNumber = 0;
    if (FKind == TMappingKind::IO) {
        // An IO mapping needs a source type that the driver knows; 0 here means there is no code
        // to send.
        values.SourceCode = MappingIOTypeToDriverSourceCode(FSourceIOType);
        if (values.SourceCode == 0)
            return false;
    }
    if (FKind != TMappingKind::CommsFail)
        values.SourceNumber = FSourceIONumber;

    const QString destinationRef = GetDestinationUnitRef();
    QString destinationText;
    if (!UnitRefToAddressText(destinationRef, destinationText))
        return false;
    for (int i = 0; i < RepeaterCount; ++i) {
        QString text;
        const QString& repeater = FRepeaters[std::size_t(i)];
        // An empty text counts as an unused place, like NoneRef; any other reference must resolve,
        // or the whole mapping is refused.
        if (repeater.isEmpty())
            text = NoneRef;
        else if (!UnitRefToAddressText(repeater, text))
            return false;
        values.Repeaters[std::size_t(i)] = text;
    }
    values.Invert = FInvert;

    const IUnitList* units = Units();
    const int hashNumber = HashNumber(FDestinationIOName);
    // A "#" output needs no lookup on a unit: "#4" is sent as field 3, together with the address
    // of the destination reference.
    if (hashNumber >= 0) {
        values.OutputField = hashNumber - 1;
        values.Destination = destinationText;
        return true;
    }
    const TUnit* owner = GetOwnerUnit();
    switch (FKind) {
    case TMappingKind::IO: {
        const TUnit* destination = units ? units->FindByID(destinationRef) : nullptr;
        int address = 0, output = 0;
        // The output decides the address that is sent, which may differ from the unit's lowest
        // one. The owner is needed too, since the lookup depends on whether it is a serial
        // expansion unit.
        if (!destination || !owner ||
            !destination->ResolveIOReference(FDestinationIOName, owner->IsSerialExpansionUnit(), address, output))
            return false;
        values.Destination = QString::number(address);
        values.OutputField = output;
        return true;
    }
    case TMappingKind::CommsFail: {
        // The destination gives the unit address, while the output is looked up on the owner
        // further down. "0" stands for all units and is passed on as it is.
        if (IsUnitHashRef(destinationRef)) {
            values.Destination = StripHashRefPrefix(destinationRef);
        } else if (destinationRef == QLatin1String("0")) {
            values.Destination = destinationRef;
        } else {
            const TUnit* destination = units ? units->FindByID(destinationRef) : nullptr;
            if (!destination)
                return false;
            values.Destination = QString::number(destination->GetLowestAddress());
        }
        int address = 0, output = 0;
        if (!owner || !owner->ResolveIOReference(FDestinationIOName, owner->IsSerialExpansionUnit(), address, output))
            return false;
        // Outputs on the owner's second address continue the numbering after the first eight: with
        // a lowest address of 20, output 2 at address 21 is sent as 10.
        if (address == owner->GetLowestAddress() + 1)
            output += 8;
        values.OutputField = output;
        return true;
    }
    default: { // Startup
        // A start-up mapping has no output in this branch; -1 marks that.
        values.OutputField = -1;
        if (IsUnitHashRef(destinationRef)) {
            values.Destination = StripHashRefPrefix(destinationRef);
            return true;
        }
        const TUnit* destination = units ? units->FindByID(destinationRef) : nullptr;
        if (!destination)
            return false;
        values.Destination = QString::number(destination->GetLowestAddress());
        values.SourceCode = 0;
        values.SourceNumber = -1;
        return true;
    }
    }
}

bool TMap::ProgramMapping(ILegacyDriver* driver)
{
    TDriverMapping values;
    // The driver is called only when the encoding succeeded and there is a driver; a failure at
    // any of the three steps is reported with the same message.
    return ReportDriverFailure(EncodeForDriver(values) && driver && driver->ProgramAMapping(values),
                               QStringLiteral("Error in Programming Mapping.  "), driver);
}

// Takes over a mapping read from the unit through the setters, so each change is saved on the way.
// Outputs arrive as plain numbers and are kept as "#" references, which ResolveUnitRefs can later
// turn into names.
bool TMap::ReadMapping(const TDriverMapping& values)
{
    SetInvert(values.Invert);
    SetDestinationUnit(values.Destination);
    SetRepeater1(values.Repeaters[0]);
    SetRepeater2(values.Repeaters[1]);
    SetRepeater3(values.Repeaters[2]);
    SetRepeater4(values.Repeaters[3]);
    SetRepeater5(values.Repeaters[4]);
    // The driver counts fields from 0 and the references from 1: field 3 becomes "#4", and
    // EncodeForDriver takes the 1 off again. Set after the unit, which may reset the name.
    SetDestinationIO(QLatin1Char('#') + QString::number(values.OutputField + 1));
    // Any code other than 1 and 2 is read as an IO mapping.
    const TMappingKind kind = values.Kind == 1   ? TMappingKind::CommsFail
                              : values.Kind == 2 ? TMappingKind::Startup
                                                 : TMappingKind::IO;
    SetKind(kind);
    // A CommsFail mapping has no source point, so its source name is left as it was.
    if (kind != TMappingKind::CommsFail) {
        const QString keyword = DriverSourceCodeKeyword(values.SourceCode);
        SetSourceIOName(keyword.isEmpty() ? QStringLiteral("NONE") : keyword + QString::number(values.SourceNumber));
    }
    return true;
}

// ---- CommsFail checks --------------------------------------------------------------------------------------

bool CheckCommsFailMapping(TMapping* mapping)
{
    // Accepts only a CommsFail mapping of the TMap class; a null pointer fails the cast and gives
    // false as well.
    if (!dynamic_cast<TMap*>(mapping) || mapping->GetKind() != TMappingKind::CommsFail)
        return false;
    const QString destinationRef = mapping->GetDestinationUnitRef();
    // A mapping for all units names no single unit, so there is no IO mapping to ask for and the
    // hint is not reached either.
    if (destinationRef == QLatin1String("0"))
        return true;
    const IUnitList* units = TheUnitList();
    const TUnit* destination = units ? units->FindByRef(destinationRef) : nullptr;
    const QString name = destination ? destination->GetUnitName() : destinationRef;
    const TMaps* maps = dynamic_cast<TMaps*>(mapping->GetOwner());
    // A CommsFail mapping needs an IO mapping to the same unit; without one the user is told and
    // the check fails.
    if (!maps || !maps->FindIOMappingToUnit(destinationRef)) {
        MessageDlg(QStringLiteral("You must add an IO Mapping to unit ") + name +
                       QStringLiteral(" before you can add a CommsFail Mapping."),
                   TMsgDlgType::mtWarning, mbOK);
        return false;
    }
    int number = 0;
    // Only a hint, which does not change the result. It applies to digital outputs, which are
    // looked up on the owner because a CommsFail mapping switches the owner's own output.
    if (mapping->GetDestinationIOType() == TMappingIOType::DOT &&
        TMaps::IONumberOfName(mapping->GetDestinationIOName(), number)) {
        const TInputOutputs* list = InputOutputsOf(mapping->GetOwnerUnit());
        const TDigitalOutput* output = list ? list->FindDigitalOutput(TIOType::DOT, number) : nullptr;
        // A reset time of "00:00:00:00" is the disabled one; with it nothing would switch the
        // output off again after the failure.
        if (output && output->GetUpdateTime() && output->GetUpdateTime()->GetUpdateTime() == TUpdateTime::Disabled)
            MessageDlg(QStringLiteral("HINT: The Output Reset Time for ") + mapping->GetDestinationIOName() +
                           QStringLiteral(" is currently disabled. ") + QStringLiteral("\n\r") +
                           QStringLiteral("Give this parameter a value if you do NOT want the output to latch on "
                                          "permanently upon CommsFail"),
                       TMsgDlgType::mtInformation, mbOK);
    }
    return true;
}
