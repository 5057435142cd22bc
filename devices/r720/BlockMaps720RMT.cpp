/*
 * Keeps a unit's outgoing mappings, together with its measuring, table and timing settings, as one
 * binary image stored in the project folder. The image class owns the header and the list of
 * entries; an entry reads and writes its stored fields straight as bytes at fixed offsets. Entries
 * also leave traces at their destination units: block mappings mark registers, other mappings
 * claim named outputs, and a mapping to a 240-C unit can have an incoming mapping there. Those
 * traces are worked out from the entry's current fields each time, so they have to be withdrawn
 * before a destination, source count or I/O text changes and set again afterwards.
 */
#include "devices/r720/BlockMaps720RMT.h"

#include "devices/r720/Codes720RM.h"
#include "devices/r720/Scripts720RMT.h"
#include "devices/units/Rounding.h"
#include "devices/units/UnitClass.h"
#include "foundation/core/FileReplace.h"
#include "foundation/services/Hourglass.h"
#include "foundation/services/Prompt.h"
#include "foundation/settings/IniFile.h"
#include "foundation/text/FixedFormats.h"
#include "foundation/text/TextConversions.h"
#include "legacy/display/LegacyDisplay.h"
#include "legacy/mappings/RouteHelpers.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/V1IncomingDestination.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>

#include <unistd.h>

namespace {

// Byte offsets inside a stored entry; moving one changes the meaning of files already written. The
// three per-source lanes lie 64 bytes apart, so source 2 has its register byte at 105, its flag
// byte at 169 and its kind byte at 233. Values read through Value16 take two bytes, such as the
// timer at 453 and 454.
constexpr int EntryName = 0;
constexpr int EntryNameSize = 100;
constexpr int EntrySourceCount = 101;
constexpr int EntryRegItems = 103;
constexpr int EntryFlagItems = 167;
constexpr int EntryKinds = 231;
constexpr int EntryChainByte = 295;
constexpr int EntryRepeaterCount = 296;
constexpr int EntryReferences = 297;
constexpr int EntryTimer = 453;
constexpr int EntryTimerFlags = 455;
constexpr int EntryMapFlags = 456;
constexpr int EntryDelay = 458;
constexpr int EntryParalysis = 459;
constexpr int EntryDestinationIO = 461;
constexpr int EntryDestinationRegister = 488;
constexpr int EntryVirtualDestination = 490;

// A mapping of the I/O kind when references are resolved.
constexpr int MappingKindIO = 3;

IUnitList* ListOf(const TUnit& unit)
{
    return unit.GetUnitList();
}

// The number of an I/O name at a unit; -1 when it has none.
int IndexOfIOName(const TUnit& unit, const QString& name)
{
    // A configurable unit does its own numbering. For other units the 256 addresses are searched
    // upwards, so the lowest address wins when a name occurs twice.
    if (const auto* configured = dynamic_cast<const TUnitClass*>(&unit))
        return configured->IndexOfIOName(name);
    if (const ILegacyIOList* io = unit.GetInputOutputs())
        for (int address = 0; address < 256; ++address)
            if (io->GetIONameAtAddress(address) == name)
                return address;
    return -1;
}

// The reverse of IndexOfIOName, with the same split between configurable and other units. A unit
// without an I/O list gives an empty name, which callers treat as no name.
QString IONameAt(const TUnit& unit, int number)
{
    if (const auto* configured = dynamic_cast<const TUnitClass*>(&unit))
        return configured->GetIONumberText(number);
    const ILegacyIOList* io = unit.GetInputOutputs();
    return io ? io->GetIONameAtAddress(number) : QString();
}

} // namespace

IMappingBlockReport::~IMappingBlockReport() = default;

// Packs a value into 4 whole bits and 12 fraction bits: 1.5 becomes 1 * 4096 + 2048 = 6144. The
// fraction is added rather than masked in, so one that rounds up to 4096 carries into the whole
// part: 1.99999 gives 8192, which is 2.0.
quint16 FloatToFixed4_12(double value)
{
    // NaN compares false with everything, so without its own test it would pass both range checks
    // and reach the integer conversion.
    if (value < 0 || std::isnan(value))
        throw EFloatToDec4_12(
            QStringLiteral("Floating point number is to small for fixed point decimal number (2^4.2^12)"));
    if (value > MaxFixed4_12)
        throw EFloatToDec4_12(
            QStringLiteral("Floating point number is to large for fixed point decimal number (2^4.2^12)"));
    const double whole = std::trunc(value);
    const qint64 fraction = RoundHalfEven64((value - whole) * 4096.0);
    return quint16(qint64(whole) * 4096 + fraction);
}

// ---- Entry ------------------------------------------------------------------------------------------------

TBlockMapEntry720RMT::TBlockMapEntry720RMT(TUserConfig& owner, int index) : TUserConfigEntry(owner, index)
{
    // An entry read from a damaged file whose counts exceed the entry's
    // room is refused (the image leaves it out and says so) rather than
    // read past its fields.
    if (Value16(EntrySourceCount) > MaxSources || GetByte(EntryRepeaterCount) > MaxRepeaters)
        throw EUserConfigError(QStringLiteral("Block mapping ") + QString::number(index + 1) + QStringLiteral(" in ") +
                               owner.GetFileName() + QStringLiteral(" is damaged and has been left out."));
}

// The unchecked cast relies on entries of this class being created by a TBlockMaps720RMT, which
// registers the class in its constructor.
TBlockMaps720RMT& TBlockMapEntry720RMT::Image() const
{
    return static_cast<TBlockMaps720RMT&>(GetOwner());
}

// Stops at the first zero byte or at the end of the field, so a text that fills its field
// completely needs no terminator.
QString TBlockMapEntry720RMT::ReadText(int offset, int size) const
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i) {
        const quint8 byte = GetByte(offset + i);
        if (byte == 0)
            break;
        bytes.append(char(byte));
    }
    return TIniFile::DecodeWindows1252(bytes);
}

// The texts are Windows-1252, as the rest of the project's files; what the
// code page lacks is refused before it gets here.
void TBlockMapEntry720RMT::WriteText(int offset, int size, const QString& text)
{
    // Windows-1252 uses one byte per character, so cutting the text to size characters also limits
    // it to size bytes.
    const QByteArray bytes = TIniFile::EncodeWindows1252(text.left(size));
    // The rest of the field is zeroed, otherwise the end of a longer earlier text would show up
    // behind a shorter new one.
    for (int i = 0; i < size; ++i)
        SetByte(offset + i, i < bytes.size() ? quint8(bytes.at(i)) : 0);
}

// The low byte comes first: bytes 0x34 and 0x12 give 0x1234.
quint16 TBlockMapEntry720RMT::Value16(int offset) const
{
    return quint16(GetByte(offset) | GetByte(offset + 1) << 8);
}

void TBlockMapEntry720RMT::SetValue16(int offset, quint16 value)
{
    SetByte(offset, quint8(value & 0xFF));
    SetByte(offset + 1, quint8(value >> 8));
}

QString TBlockMapEntry720RMT::GetName() const
{
    return ReadText(EntryName, EntryNameSize);
}

void TBlockMapEntry720RMT::SetName(const QString& name)
{
    WriteText(EntryName, EntryNameSize, name);
}

int TBlockMapEntry720RMT::GetSourceCount() const
{
    return Value16(EntrySourceCount);
}

// Clamps the count to the room available and zeroes each slot that falls out of use or comes into
// use. Slots that stay in use keep their items.
void TBlockMapEntry720RMT::SetSourceCount(int count)
{
    // The old count is read before the new one is written, since it tells which slots are new.
    const int old = GetSourceCount();
    count = qBound(0, count, MaxSources);
    const auto clearItems = [this](int source) {
        for (int kind = 0; kind < 3; ++kind)
            SetRegItem(source, kind, 0);
    };
    // Going from 3 sources to 5 clears slot 5 and up here, then slots 3 and 4 in the second loop,
    // so added sources start from zero whatever the bytes held.
    for (int k = count; k < MaxSources; ++k)
        clearItems(k);
    for (int k = qMin(old, MaxSources); k < count; ++k)
        clearItems(k);
    SetValue16(EntrySourceCount, quint16(count));
}

// Guards the lane offsets: an index outside the lane would otherwise read or overwrite bytes that
// belong to another field.
int TBlockMapEntry720RMT::CheckedSource(int source)
{
    if (source < 0 || source >= MaxSources)
        throw EListError(source);
    return source;
}

// The kind selects the lane: 0 is the register byte with its two option bits, 1 the flag byte, 2
// the set point kind. Another value is a programming error and throws.
quint8 TBlockMapEntry720RMT::GetRegItem(int source, int kind) const
{
    switch (kind) {
    case 0:
        return GetByte(EntryRegItems + CheckedSource(source));
    case 1:
        return GetByte(EntryFlagItems + CheckedSource(source));
    case 2:
        return GetByte(EntryKinds + CheckedSource(source));
    default:
        throw Exception(QStringLiteral("Invalid call of GetRegItem"));
    }
}

void TBlockMapEntry720RMT::SetRegItem(int source, int kind, quint8 value)
{
    switch (kind) {
    case 0:
        SetByte(EntryRegItems + CheckedSource(source), value);
        break;
    case 1:
        SetByte(EntryFlagItems + CheckedSource(source), value);
        break;
    case 2:
        SetByte(EntryKinds + CheckedSource(source), value);
        break;
    default:
        throw Exception(QStringLiteral("Invalid call of SetRegItem"));
    }
}

// The register takes the low six bits, and the invert bit 0x40 and option bit 0x80 are kept. An
// item 0xC5 given register 12 becomes 0xCC; a register above 63 loses its upper bits.
void TBlockMapEntry720RMT::SetSourceRegister(int source, int reg)
{
    SetRegItem(source, 0, quint8((GetRegItem(source, 0) & 0xC0) | (reg & 0x3F)));
}

void TBlockMapEntry720RMT::SetSourceInvert(int source, bool invert)
{
    const quint8 item = GetRegItem(source, 0);
    SetRegItem(source, 0, quint8(invert ? item | 0x40 : item & ~0x40));
}

void TBlockMapEntry720RMT::SetSourceOption(int source, bool on)
{
    const quint8 item = GetRegItem(source, 0);
    SetRegItem(source, 0, quint8(on ? item | 0x80 : item & ~0x80));
}

// The bit is a position from 0 to 7, not a mask: bit 3 changes 0x08 in the flag byte.
void TBlockMapEntry720RMT::SetFlagBit(int source, int bit, bool on)
{
    const quint8 item = GetRegItem(source, 1);
    SetRegItem(source, 1, quint8(on ? item | (1 << bit) : item & ~(1 << bit)));
}

// Derives the set point items from the register already stored, so the register has to be set
// first. Registers 12 and 13 get kind 2, 14 and 15 get kind 1, the rest 0. Flag bit 3 is set for
// those four, bit 2 is cleared, and bits 0 and 1 stay as they were.
void TBlockMapEntry720RMT::SetSourceItemsByRegister(int source)
{
    const int reg = GetSourceRegister(source);
    const quint8 kind = reg == 12 || reg == 13 ? 2 : (reg == 14 || reg == 15 ? 1 : 0);
    SetSetPointKind(source, kind);
    SetFlagBit(source, 3, kind != 0);
    SetFlagBit(source, 2, false);
}

int TBlockMapEntry720RMT::GetRepeaterCount() const
{
    return GetByte(EntryRepeaterCount);
}

// Works like SetSourceCount: references beyond the new count and those newly brought into use are
// emptied before the count is stored. Callers fill in the new references afterwards.
void TBlockMapEntry720RMT::SetRepeaterCount(int count)
{
    const int old = GetRepeaterCount();
    count = qBound(0, count, MaxRepeaters);
    for (int i = count; i < MaxRepeaters; ++i)
        SetRepeaterRef(i, QString());
    for (int i = qMin(old, MaxRepeaters); i < count; ++i)
        SetRepeaterRef(i, QString());
    SetByte(EntryRepeaterCount, quint8(count));
}

QString TBlockMapEntry720RMT::GetRepeaterRef(int i) const
{
    // The check allows slots beyond the repeater count, up to and including DestinationRef,
    // because NormaliseRefs reads and writes unused repeater slots as well.
    if (i < 0 || i > DestinationRef)
        throw EListError(i);
    return ReadText(EntryReferences + ReferenceSize * i, ReferenceSize);
}

void TBlockMapEntry720RMT::SetRepeaterRef(int i, const QString& reference)
{
    if (i < 0 || i > DestinationRef)
        throw EListError(i);
    WriteText(EntryReferences + ReferenceSize * i, ReferenceSize, reference);
}

// A reference by unit ID comes back empty when the unit list is absent or no longer knows the ID.
// Other texts, such as an address reference, are returned without a lookup.
QString TBlockMapEntry720RMT::GetResolvedRepeaterRef(int i) const
{
    const QString reference = GetRepeaterRef(i);
    if (IsUnitIDRef(reference)) {
        const IUnitList* list = ListOf(Image().GetOwnerUnit());
        if (!list || !list->FindByID(reference))
            return QString();
    }
    return reference;
}

QStringList TBlockMapEntry720RMT::GetRepeaterRefs() const
{
    QStringList references;
    for (int i = 0; i < GetRepeaterCount(); ++i)
        references.append(GetRepeaterRef(i));
    return references;
}

QString TBlockMapEntry720RMT::GetDestinationIO() const
{
    return ReadText(EntryDestinationIO, ReferenceSize);
}

void TBlockMapEntry720RMT::SetDestinationIO(const QString& text)
{
    WriteText(EntryDestinationIO, ReferenceSize, text);
}

quint16 TBlockMapEntry720RMT::GetDestinationRegister() const
{
    return Value16(EntryDestinationRegister);
}

void TBlockMapEntry720RMT::SetDestinationRegister(quint16 reg)
{
    SetValue16(EntryDestinationRegister, reg);
}

quint8 TBlockMapEntry720RMT::GetVirtualDestination() const
{
    return GetByte(EntryVirtualDestination);
}

void TBlockMapEntry720RMT::SetVirtualDestination(quint8 address)
{
    SetByte(EntryVirtualDestination, address);
}

// Only masks 1 and 128 are known here. A wrong mask throws when read, while SetMapFlag ignores it
// and leaves the byte alone.
bool TBlockMapEntry720RMT::GetMapFlag(int flag) const
{
    if (flag != 1 && flag != 128)
        throw Exception(QStringLiteral("Application error: Invalid call of GetMapFlag"));
    return (GetByte(EntryMapFlags) & flag) != 0;
}

void TBlockMapEntry720RMT::SetMapFlag(int flag, bool on)
{
    if (flag != 1 && flag != 128)
        return;
    const quint8 flags = GetByte(EntryMapFlags);
    SetByte(EntryMapFlags, quint8(on ? flags | flag : flags & ~flag));
}

quint8 TBlockMapEntry720RMT::GetChainByte() const
{
    return GetByte(EntryChainByte);
}

void TBlockMapEntry720RMT::SetChainByte(quint8 value)
{
    SetByte(EntryChainByte, value);
}

// The code is one less than the count shown to the user: code 2 is listed as 3. It occupies bits 4
// to 6 of the chain byte, which it shares with the chain index.
int TBlockMapEntry720RMT::GetTransmitCountCode() const
{
    return (GetChainByte() >> 4) & 0x07;
}

// Keeps the chain index in the low four bits and clamps the code to 0..7: chain byte 0x05 with
// code 2 becomes 0x25. Bit 7 is cleared by the mask, as it is in SetChainIndex.
void TBlockMapEntry720RMT::SetTransmitCountCode(int code)
{
    SetChainByte(quint8((GetChainByte() & 0x0F) | (qBound(0, code, 7) << 4)));
}

void TBlockMapEntry720RMT::SetChainIndex(int index)
{
    SetChainByte(quint8((GetChainByte() & 0x70) | qBound(0, index, 15)));
}

quint16 TBlockMapEntry720RMT::GetTimerCode() const
{
    return Value16(EntryTimer);
}

void TBlockMapEntry720RMT::SetTimerCode(quint16 code)
{
    SetValue16(EntryTimer, code);
}

QString TBlockMapEntry720RMT::GetTimerText() const
{
    // Code 0 means no timer and is caught before the conversion, which would otherwise present it
    // as a time. The paralysis text follows the same rule.
    return GetTimerCode() == 0 ? QStringLiteral("Disabled") : TimeCodeToText(GetTimerCode());
}

quint16 TBlockMapEntry720RMT::GetParalysisCode() const
{
    return Value16(EntryParalysis);
}

void TBlockMapEntry720RMT::SetParalysisCode(quint16 code)
{
    SetValue16(EntryParalysis, code);
}

QString TBlockMapEntry720RMT::GetParalysisText() const
{
    return GetParalysisCode() == 0 ? QStringLiteral("Disabled") : TimeCodeToText(GetParalysisCode());
}

quint8 TBlockMapEntry720RMT::GetDelayByte() const
{
    return GetByte(EntryDelay);
}

void TBlockMapEntry720RMT::SetDelayByte(quint8 value)
{
    SetByte(EntryDelay, value);
}

QString TBlockMapEntry720RMT::GetDelayText() const
{
    return FloatToGeneralText(DebounceByteToSeconds(GetDelayByte()));
}

// Flags 16 and 64 are stored the other way round: on means the bit is clear. A zero byte therefore
// reads as 16 and 64 on, 32 and 128 off. Callers pass the logical state and leave the inversion to
// this pair of methods.
void TBlockMapEntry720RMT::SetTimerFlag(int flag, bool on)
{
    if (flag != 16 && flag != 32 && flag != 64 && flag != 128)
        throw Exception(QStringLiteral("Application error: Invalid call of SetTimerFlag"));
    const bool stored = flag == 16 || flag == 64 ? !on : on;
    const quint8 byte = GetByte(EntryTimerFlags);
    SetByte(EntryTimerFlags, quint8(stored ? byte | flag : byte & ~flag));
}

bool TBlockMapEntry720RMT::GetTimerFlag(int flag) const
{
    const bool stored = (GetByte(EntryTimerFlags) & flag) != 0;
    return flag == 16 || flag == 64 ? !stored : stored;
}

quint8 TBlockMapEntry720RMT::GetTimerFlagBits() const
{
    return GetByte(EntryTimerFlags);
}

// Takes the byte as stored, including the inverted flags and the timer number in the low four
// bits, so it replaces whatever SetTimerFlag set before.
void TBlockMapEntry720RMT::SetTimerFlagBits(quint8 byte)
{
    SetByte(EntryTimerFlags, byte);
}

// Returns the combined byte without storing it. The flags come from the upper four bits and the
// number from the lower four: flags 0x40 with timer 3 give 0x43, and a number of 16 wraps to 0.
quint8 TBlockMapEntry720RMT::TimerByteWith(int timerNumber) const
{
    return quint8((GetByte(EntryTimerFlags) & 0xF0) | (timerNumber & 0x0F));
}

// Tells whether the owner unit has an input behind the source. Registers 2, 3 and those above 15
// are ruled out without a lookup, and 12 and 13 count only with set point kind 1 or 2.
bool TBlockMapEntry720RMT::HasSourceInput(int source) const
{
    const int reg = GetSourceRegister(source);
    if (reg == 2 || reg == 3 || reg > 15)
        return false;
    if ((reg == 12 || reg == 13) && GetSetPointKind(source) != 1 && GetSetPointKind(source) != 2)
        return false;
    const auto* list = dynamic_cast<const IUnitClassIOList*>(Image().GetOwnerUnit().GetInputOutputs());
    TUnitClassIO io;
    return list && list->FindIOByAddress(reg, true, io);
}

QString TBlockMapEntry720RMT::GetSourceInputCaption(int source) const
{
    if (!HasSourceInput(source))
        return QString();
    // HasSourceInput has just made the same cast and lookup successfully, so neither is tested
    // again.
    const auto* list = dynamic_cast<const IUnitClassIOList*>(Image().GetOwnerUnit().GetInputOutputs());
    TUnitClassIO io;
    list->FindIOByAddress(GetSourceRegister(source), true, io);
    return io.Caption;
}

// Gives nullptr without a unit list, and also when the destination is still stored as an address
// instead of a unit ID. Callers have to test the result.
TUnit* TBlockMapEntry720RMT::DestinationUnit() const
{
    const QString destination = GetDestinationRef();
    const IUnitList* list = ListOf(Image().GetOwnerUnit());
    return list && IsUnitIDRef(destination) ? list->FindByID(destination) : nullptr;
}

// Passes the first register and the source count to the destination, so 4 sources to register 10
// are marked as start 10, count 4. Mappings of the other sort are tracked by output name in
// ClaimDestinationRefs instead.
void TBlockMapEntry720RMT::MarkUsage()
{
    if (TUnit* unit = IsBlockMapping() ? DestinationUnit() : nullptr)
        unit->MarkRegistersUsed(GetDestinationRegister(), GetSourceCount());
}

void TBlockMapEntry720RMT::UnmarkUsage()
{
    // FClosing is set by the image's destructor just before it clears the entries; at other times
    // a freed entry gives its registers back.
    if (Image().IsClosing())
        return;
    if (TUnit* unit = IsBlockMapping() ? DestinationUnit() : nullptr)
        unit->MarkRegistersFree(GetDestinationRegister(), GetSourceCount());
}

void TBlockMapEntry720RMT::ForEachDestinationName(
    const std::function<void(TUnit& unit, const QString& name)>& action) const
{
    // A block mapping's outputs are counted with its registers (MarkUsage):
    // each output once for the mapping.
    TUnit* unit = IsBlockMapping() ? nullptr : DestinationUnit();
    // Covers both a block mapping and a destination that cannot be found, so neither claims nor
    // releases anything here.
    if (!unit)
        return;
    const QString ioText = GetDestinationIO();
    // With one source the stored text is itself the output's name. It is passed on only when it is
    // an ID reference; an address text is skipped.
    if (GetSourceCount() == 1) {
        if (IsIDRef(ioText))
            action(*unit, ioText);
        return;
    }
    // With several sources the text names the first output and the others follow by number. An
    // address text gives the start directly, a name is looked up at the unit, and -1 means it was
    // not found.
    int start = HashRefToAddress(ioText);
    if (!IsHashRef(ioText))
        start = IndexOfIOName(*unit, ioText);
    if (start < 0)
        return;
    // Three sources starting at 5 visit outputs 5, 6 and 7. Numbers whose name is not an ID
    // reference are passed over.
    for (int i = 0; i < GetSourceCount(); ++i) {
        const QString name = IONameAt(*unit, start + i);
        if (IsIDRef(name))
            action(*unit, name);
    }
}

void TBlockMapEntry720RMT::ClaimDestinationRefs()
{
    ForEachDestinationName([](TUnit& unit, const QString& name) { unit.AddOutputInUse(name); });
}

// Works out the names afresh from the current fields, so it has to run before the destination, I/O
// text or source count changes. Afterwards it would release other outputs than those claimed.
void TBlockMapEntry720RMT::ReleaseDestinationRefs()
{
    ForEachDestinationName([](TUnit& unit, const QString& name) { unit.RemoveOutputInUse(name); });
}

void TBlockMapEntry720RMT::NormaliseRefs()
{
    // The resolving is done by TUnits itself, so with another kind of list, or none, the
    // references stay as stored.
    const auto* units = dynamic_cast<const TUnits*>(ListOf(Image().GetOwnerUnit()));
    if (!units)
        return;
    // Loads the full set of slots, not only those in use, because the resolver takes a fixed
    // number of references.
    QString r[MaxRepeaters];
    for (int i = 0; i < MaxRepeaters; ++i)
        r[i] = GetRepeaterRef(i);
    // The original text is kept apart because the resolver may replace the destination, and the
    // address in the old text is needed below.
    const QString stored = GetDestinationRef();
    QString destination = stored;
    units->ResolveMappingUnitRefs(&Image().GetOwnerUnit(), r[0], false, MappingKindIO, destination, r[4], r[3], r[2],
                                  r[1]);
    // Repeaters are written back before the destination is judged, so they are updated even when
    // the destination stays unresolved.
    for (int i = 0; i < MaxRepeaters; ++i)
        SetRepeaterRef(i, r[i]);
    const int n = HashRefToUnitAddress(stored);
    // The remaining steps serve only a destination that was stored as an address and has now
    // become a unit ID. Any other entry is finished here.
    if (!IsUnitIDRef(destination) || !IsUnitHashRef(stored) || n < 0)
        return;
    TUnit* unit = units->FindByID(destination);
    if (!unit)
        return;
    const bool block = IsBlockMapping();
    // A unit ID does not say which of the unit's addresses was meant, so that is saved separately.
    // For a 240-C unit whose lowest address is 20, a stored address 22 is kept as 22, while 20 is
    // kept as 0, meaning the unit itself.
    if (!block && unit->IsType240C())
        SetVirtualDestination(quint8(n != unit->GetLowestAddress() ? n : 0));
    else
        SetVirtualDestination(0);
    // The ID replaces the address only when the unit takes this sort of mapping; for single
    // mappings that includes having outputs and exactly one source. Otherwise the address text
    // remains the destination.
    const bool store = (block && unit->SupportsBlockMappings()) ||
                       (!block && unit->SupportsIOMappings() && GetSourceCount() == 1 && !unit->HasNoOutputs());
    if (!store)
        return;
    SetDestinationRef(destination);
    const QString ioText = GetDestinationIO();
    const int number = HashRefToAddress(ioText);
    // A numbered I/O is replaced by its name where the unit has one. A single mapping to a 240-C
    // unit keeps its text as it is, since there it identifies the incoming mapping.
    if (IsHashRef(ioText) && number >= 0 && (block || !unit->IsType240C())) {
        const QString name = IONameAt(*unit, number);
        if (!name.isEmpty())
            SetDestinationIO(name);
    }
}

// ---- A single-register mapping to a unit of the 240-C kind ------------------------------------------------

IV1IncomingDestination* TBlockMapEntry720RMT::IncomingDestination() const
{
    // The filter behind the methods for incoming mappings: a block mapping, an unknown unit or a
    // unit of another kind gives nullptr, and most of those methods then do nothing.
    if (IsBlockMapping())
        return nullptr;
    TUnit* unit = DestinationUnit();
    return unit && unit->IsType240C() ? dynamic_cast<IV1IncomingDestination*>(unit) : nullptr;
}

void TBlockMapEntry720RMT::FillIncomingRecord(TMappingV1InputRecord& record, bool complete) const
{
    TUnit& owner = Image().GetOwnerUnit();
    record.DestinationName = GetDestinationRef();
    // The virtual address, when not 0, stands in for the unit's own reference, so the record
    // points at the address the mapping really uses while DestinationName keeps the unit.
    record.DestinationRef =
        GetVirtualDestination() != 0 ? UnitAddressToHashRef(GetVirtualDestination()) : GetDestinationRef();
    record.SourceUnitName = owner.GetUnitID();
    record.SourceUnit = &owner;
    record.Flag = owner.HasNoOutputs();
    record.NumberingFlag = 1;
    record.RepeaterPath = GetRepeaterRefs();
    // Comes last because the path can only be turned round once the source, destination and
    // repeaters are in the record.
    if (complete)
        ReverseV1InputPath(record);
}

void TBlockMapEntry720RMT::RegisterIncomingMapping()
{
    if (IV1IncomingDestination* destination = IncomingDestination()) {
        TMappingV1InputRecord record;
        FillIncomingRecord(record, true);
        destination->LinkIncomingMapping(record, GetDestinationIO());
    }
}

// Has to describe the same mapping that RegisterIncomingMapping linked, so call it while the
// destination, repeaters and I/O text are still unchanged.
void TBlockMapEntry720RMT::WithdrawIncomingMapping()
{
    if (IV1IncomingDestination* destination = IncomingDestination()) {
        TMappingV1InputRecord record;
        FillIncomingRecord(record, true);
        destination->UnlinkIncomingMapping(record, GetDestinationIO());
    }
}

void TBlockMapEntry720RMT::RemoveGatewayIncomingMapping()
{
    // Cleared first, even when there is no gateway, so that a name kept from an earlier removal
    // cannot be put on a different mapping later.
    FIncomingName.clear();
    IV1IncomingDestination* destination = IncomingDestination();
    if (!destination)
        return;
    TMappingV1InputRecord record;
    FillIncomingRecord(record, true);
    // The name has to be fetched before the deletion, as it belongs to the mapping being deleted.
    // CreateGatewayIncomingMapping gives it to the replacement.
    FIncomingName = destination->GetIncomingMappingName(record, GetDestinationIO());
    // Both units are put forward for reprogramming only when the gateway reports that it deleted
    // something, and only if the host has set the callback.
    if (destination->DeleteIncomingMapping(record, GetDestinationIO()))
        if (const auto& reprogram = LegacyHost().AddUnitsToReprogram)
            reprogram(&Image().GetOwnerUnit(), DestinationUnit());
}

void TBlockMapEntry720RMT::CreateGatewayIncomingMapping(int reg)
{
    IV1IncomingDestination* destination = IncomingDestination();
    if (!destination)
        return;
    TUnit* unit = DestinationUnit();
    TMappingV1InputRecord record;
    FillIncomingRecord(record, true);
    QString channel;
    QString addressRef;
    // The gateway picks the channel and the address and returns them in the last two arguments.
    // They replace the entry's I/O text and virtual address, so what was stored there before is
    // lost.
    destination->CreateIncomingMapping(record, reg, QString(), channel, addressRef);
    SetDestinationIO(channel);
    // If the gateway answers with its own unit ID, or with something that is not an address, the
    // virtual address becomes 0 and the destination reference applies.
    SetVirtualDestination(
        addressRef != unit->GetUnitID() && IsUnitHashRef(addressRef) ? quint8(HashRefToUnitAddress(addressRef)) : 0);
    if (const auto& reprogram = LegacyHost().AddUnitsToReprogram)
        reprogram(&Image().GetOwnerUnit(), unit);
    if (!FIncomingName.isEmpty()) {
        // The record is filled again because its DestinationRef depends on the virtual address
        // stored a few lines above; the earlier record could name the old address.
        FillIncomingRecord(record, true);
        destination->SetIncomingMappingName(record, channel, FIncomingName);
    }
    unit->ResolveMappingRefs();
}

QString TBlockMapEntry720RMT::GetIncomingRegisterText() const
{
    IV1IncomingDestination* destination = IncomingDestination();
    if (!destination)
        return {};
    TMappingV1InputRecord record;
    FillIncomingRecord(record, true);
    return destination->GetIncomingMappingText(record, GetDestinationIO());
}

bool TBlockMapEntry720RMT::MatchesRoute(const QString& destination, const QString& ioText,
                                        const QStringList& repeaters) const
{
    // Routes with more than four repeaters are never matched here, and neither are block mappings.
    if (IsBlockMapping() || GetRepeaterCount() > 4)
        return false;
    const QString own =
        GetVirtualDestination() != 0 ? UnitAddressToHashRef(GetVirtualDestination()) : GetDestinationRef();
    return MatchesRemoteFields(own, destination, GetDestinationIO(), ioText, GetRepeaterRefs(), repeaters);
}

bool TBlockMapEntry720RMT::MatchesDestination(const QString& destination, const QStringList& repeaters) const
{
    if (IsBlockMapping())
        return false;
    QString own = GetDestinationRef();
    // Unlike MatchesRoute, this uses the virtual address only when the destination is found and is
    // of the 240-C kind. The repeaters have to agree in number, order and text.
    const TUnit* unit = DestinationUnit();
    if (GetVirtualDestination() != 0 && unit && unit->IsType240C())
        own = UnitAddressToHashRef(GetVirtualDestination());
    return own == destination && GetRepeaterRefs() == repeaters;
}

void TBlockMapEntry720RMT::RenameDestinationRef(const TUnit* unit, const QString& oldText, const QString& newText)
{
    if (!IsUnitHashRef(oldText) || !IsUnitHashRef(newText))
        return;
    // Two forms need changing. A destination stored as the old address simply gets the new text.
    // One stored by unit ID keeps the ID, and only its virtual address is moved, provided the unit
    // is the one being renamed: 22 becomes 30 when the unit's address 22 changes to 30.
    if (GetDestinationRef() != oldText) {
        if (!IsBlockMapping() && DestinationUnit() == unit && unit && unit->IsType240C() &&
            GetVirtualDestination() == HashRefToUnitAddress(oldText))
            SetVirtualDestination(quint8(qMax(0, HashRefToUnitAddress(newText))));
        return;
    }
    SetDestinationRef(newText);
}

QString TBlockMapEntry720RMT::DestinationIODisplayName() const
{
    // A gateway shows the register its incoming mapping feeds.
    if (IncomingDestination())
        return DestinationUnit()->GetIODisplayName(GetIncomingRegisterText());
    const IUnitList* list = ListOf(Image().GetOwnerUnit());
    return list ? list->GetIODisplayName(GetDestinationRef(), GetDestinationIO()) : GetDestinationIO();
}

QStringList TBlockMapEntry720RMT::ListTexts() const
{
    const IUnitList* list = ListOf(Image().GetOwnerUnit());
    const QString destination = GetDestinationRef();
    QStringList texts = {QString::number(GetIndex() + 1),
                         GetName(),
                         list ? list->GetNameByRef(destination) : destination,
                         DestinationIODisplayName(),
                         QString::number(GetSourceCount()),
                         QString::number(GetTransmitCountCode() + 1),
                         GetDelayText(),
                         GetTimerText(),
                         GetParalysisText()};
    // Unused repeaters are added as blanks, so each row has the same number of texts and the
    // columns stay aligned.
    for (int i = 0; i < MaxRepeaters; ++i) {
        const QString reference = i < GetRepeaterCount() ? GetRepeaterRef(i) : QString();
        texts.append(list && !reference.isEmpty() ? list->GetNameByRef(reference) : reference);
    }
    return texts;
}

void TBlockMapEntry720RMT::ShowInListView(bool newRow)
{
    TUserConfigEntry::ShowInListView(newRow);
    if (IUserConfigListView* view = GetOwner().GetListView(); view && GetListItem())
        view->SetRowTexts(GetListItem(), ListTexts());
}

// ---- Image ------------------------------------------------------------------------------------------------

namespace {

TUserConfigSetup ImageSetup(IUserConfigUnit& key)
{
    TUserConfigSetup setup;
    setup.TypeWord = TBlockMaps720RMT::RecordType;
    // Folder and name are joined without a separator, so the project folder has to end in one.
    setup.FileName = key.GetProjectFolder() + QStringLiteral("Mps720.bin");
    return setup;
}

} // namespace

TBlockMaps720RMT::TBlockMaps720RMT(TUnitClass& unit, IUserConfigUnit& key, bool createdEmpty)
    : TUserConfig(&key, false, ImageSetup(key)), FUnit(&unit)
{
    // Entry class, offsets and sizes have to be known before the file is read, so LoadFromFile
    // comes last. The defaults are set before it, and an image created empty keeps them.
    SetEntryClass(UserConfigEntryClass<TBlockMapEntry720RMT>());
    SetName(QStringLiteral("720R-MT Block Mappings"));
    SetHeaderSize(HeaderBytes);
    SetCountOffset(0);
    SetEntrySize(EntryBytes);
    SetMaxCount(MaxEntries);
    ResetSettings();
    if (!createdEmpty)
        LoadFromFile();
}

TBlockMaps720RMT::~TBlockMaps720RMT()
{
    // Saving comes first, while the entries still exist.
    SaveOnClose();
    // The destination units may be gone already: nothing is unmarked now.
    FClosing = true;
    ClearEntryObjects();
}

TBlockMapEntry720RMT* TBlockMaps720RMT::Entry(int index) const
{
    return static_cast<TBlockMapEntry720RMT*>(GetEntry(index));
}

// The header is kept as words, with the even byte in the low half: byte 37 is the high half of
// word 18.
quint8 TBlockMaps720RMT::HeaderByte(int b) const
{
    const quint16 word = HeaderWord(b / 2);
    return quint8(b % 2 == 0 ? word & 0xFF : word >> 8);
}

// Reads the word and puts back its other half unchanged, so neighbouring byte settings do not
// disturb each other.
void TBlockMaps720RMT::SetHeaderByte(int b, quint8 value)
{
    const quint16 word = HeaderWord(b / 2);
    SetHeaderWord(b / 2, quint16(b % 2 == 0 ? (word & 0xFF00) | value : (word & 0x00FF) | (value << 8)));
}

quint16 TBlockMaps720RMT::HeaderValue16(int b) const
{
    return quint16(HeaderByte(b) | HeaderByte(b + 1) << 8);
}

void TBlockMaps720RMT::SetHeaderValue16(int b, quint16 value)
{
    SetHeaderByte(b, quint8(value & 0xFF));
    SetHeaderByte(b + 1, quint8(value >> 8));
}

QList<quint16> TBlockMaps720RMT::Words(int b, int count) const
{
    QList<quint16> words;
    for (int i = 0; i < count; ++i)
        words.append(HeaderValue16(b + 2 * i));
    return words;
}

// A list shorter than count leaves the remaining words as they were, and surplus items are
// ignored. Pass a full list to replace a table completely.
void TBlockMaps720RMT::SetWords(int b, int count, const QList<quint16>& words)
{
    for (int i = 0; i < count && i < words.size(); ++i)
        SetHeaderValue16(b + 2 * i, words.at(i));
}

QList<quint16> TBlockMaps720RMT::GetLinearisationTable(int table) const
{
    // Any number other than 1 selects the second table. The tables start 102 bytes apart, so more
    // than 51 points would make the first run into the second.
    return Words(table == 1 ? 38 : 140, LinearisationPoints);
}

void TBlockMaps720RMT::SetLinearisationTable(int table, const QList<quint16>& words)
{
    SetWords(table == 1 ? 38 : 140, LinearisationPoints, words);
}

// Puts the header settings back to their defaults and leaves the entries alone. Clearing the
// entries is up to the callers.
void TBlockMaps720RMT::ResetSettings()
{
    SetHeaderValue16(2, 0);
    SetHeaderValue16(6, 0);
    SetColdJunctionTable(QList<quint16>(ColdJunctionWords, PercentToRaw(0)));
    SetSettingsByte(0x43); // type K, scaling on, compensation on
    SetHeaderByte(37, LinearisationPoints);
    SetLinearisationTable(1, QList<quint16>(LinearisationPoints, PercentToRaw(100)));
    SetLinearisationTable(2, QList<quint16>(LinearisationPoints, MilliampsToRaw(0)));
    // Has to follow SetSettingsByte, because the default offset depends on the thermocouple type
    // in that byte.
    ResetPostLinearisation();
    QList<quint16> low;
    QList<quint16> high;
    // The two lists go together by position as lower and upper limits: 4.1 to 5 mA, 6 to 7 mA, up
    // to 19 to 20 mA. Tables 0 and 2 receive the lower limits, 1 and 3 the upper ones.
    for (const double mA : {4.1, 6.0, 8.0, 10.0, 12.0, 14.0, 16.0, 17.0, 18.0, 19.0})
        low.append(MilliampsToRaw(mA));
    for (const double mA : {5.0, 7.0, 9.0, 11.0, 13.0, 15.0, 17.0, 18.0, 19.0, 20.0})
        high.append(MilliampsToRaw(mA));
    for (int table = 0; table < 4; ++table)
        SetRotaryTable(table, table % 2 == 0 ? low : high);
    SetDinDebounce(1, 5);
    SetDinDebounce(2, 5);
    // Times are given in hundredths of a second: 500 is five seconds, 6000 one minute and 20 a
    // fifth of a second.
    const quint16 fiveSeconds = HundredthsToTimeCode(500);
    const quint16 oneMinute = HundredthsToTimeCode(6000);
    const quint16 fifthSecond = HundredthsToTimeCode(20);
    // The order follows the numeric values of TPeriod; a change to that enumeration needs the same
    // change here.
    const quint16 periods[PeriodCount] = {fiveSeconds, oneMinute, oneMinute,  fifthSecond,
                                          fiveSeconds, oneMinute, fifthSecond};
    for (int p = 0; p < PeriodCount; ++p)
        SetPeriod(TPeriod(p), periods[p]);
    SetChangeCount(Ain1Count, 2);
    SetChangeCount(ThermocoupleCount, 2);
    SetChangeCount(UnitTempCount, 0);
    SetChangeCount(SupplyCount, 0);
}

// The type uses the low three bits, so a value of 8 would be stored as 0. The option bits above it
// are kept.
void TBlockMaps720RMT::SetThermocoupleType(int type)
{
    SetSettingsByte(quint8((GetSettingsByte() & ~0x07) | (type & 0x07)));
}

bool TBlockMaps720RMT::GetTableOption(int flag) const
{
    if (flag == 64)
        return (GetSettingsByte() & 0x40) != 0;
    // Option 128 is stored inverted, with a clear bit meaning on, while 64 is stored directly. The
    // default 0x43 therefore reads as both on.
    if (flag == 128)
        return (GetSettingsByte() & 0x80) == 0;
    return false;
}

void TBlockMaps720RMT::SetTableOption(int flag, bool on)
{
    if (flag == 64) {
        SetSettingsByte(quint8(on ? GetSettingsByte() | 0x40 : GetSettingsByte() & ~0x40));
        // Turning this option off also discards the slope and offset, so turning it on again
        // starts from the defaults and not from the previous range.
        if (!on)
            ResetPostLinearisation();
    } else if (flag == 128) {
        SetSettingsByte(quint8(on ? GetSettingsByte() & ~0x80 : GetSettingsByte() | 0x80));
    }
}

void TBlockMaps720RMT::SetPostLinFormat(int format)
{
    SetHeaderValue16(348, quint16((HeaderValue16(348) & 0xFFF0) | (format & 0x0F)));
}

void TBlockMaps720RMT::SetRotaryTableFlag(int mask, bool on)
{
    const quint16 flags = HeaderValue16(346);
    SetHeaderValue16(346, quint16(on ? flags | mask : flags & ~mask));
}

// The reverse of FloatToFixed4_12: raw 0x1800 is 1 + 2048 / 4096 = 1.5.
double TBlockMaps720RMT::GetPostLinSlope() const
{
    const quint16 raw = GetPostLinSlopeRaw();
    return (raw >> 12) + (raw & 0x0FFF) / 4096.0;
}

// The raw slope 4096 is 1.0 in 4.12 format. Type 0 starts with offset 0x4000 and the other types
// with 0.
void TBlockMaps720RMT::ResetPostLinearisation()
{
    SetPostLinOffsetRaw(GetThermocoupleType() == 0 ? 0x4000 : 0);
    SetPostLinSlopeRaw(4096);
}

bool TBlockMaps720RMT::HasDefaultTemperatures(int type)
{
    return type >= 1 && type <= 4;
}

double TBlockMaps720RMT::GetDefaultLowTemperature() const
{
    // Indexed directly by type; the 0 in first place only fills the position, since types without
    // defaults are turned away before the table is read.
    static const double lows[] = {0, -200, -210, -200, -200};
    const int type = GetThermocoupleType();
    return HasDefaultTemperatures(type) ? lows[type] : 0;
}

double TBlockMaps720RMT::GetDefaultHighTemperature() const
{
    static const double highs[] = {0, 1000, 1200, 1372, 400};
    const int type = GetThermocoupleType();
    return HasDefaultTemperatures(type) ? highs[type] : 0;
}

double TBlockMaps720RMT::GetPostLinLowTemperature()
{
    // A raw slope of 0 would mean dividing by zero, so the defaults are restored first. Asking for
    // a temperature can therefore change the settings, which is why the method is not const.
    if (GetPostLinSlopeRaw() == 0)
        ResetPostLinearisation();
    const double low = GetDefaultLowTemperature();
    const double high = GetDefaultHighTemperature();
    // Raw 16384 to 49152 spans the default range. With slope 1 and offset 0 the bracket is 0 and
    // the result is the default low. Type 3 with slope 2 and offset 8192 gives 8192 + 8192 - 16384
    // = 0, so still -200.
    return low + (16384.0 / GetPostLinSlope() + GetPostLinOffsetRaw() - 16384.0) * (high - low) / 32768.0;
}

double TBlockMaps720RMT::GetPostLinHighTemperature()
{
    if (GetPostLinSlopeRaw() == 0)
        ResetPostLinearisation();
    const double low = GetDefaultLowTemperature();
    const double high = GetDefaultHighTemperature();
    // The same line taken at raw 49152. Type 3 with slope 2 and offset 8192 gives 24576 + 8192 -
    // 16384 = 16384, half the span of 1572, so -200 + 786 = 586.
    return low + (49152.0 / GetPostLinSlope() + GetPostLinOffsetRaw() - 16384.0) * (high - low) / 32768.0;
}

// A narrower range needs a steeper slope: type 3 spans 1572 degrees, so -200 to 586 gives 1572 /
// 786 = 2. The two limits have to differ.
double TBlockMaps720RMT::PostLinSlopeForRange(double high, double low) const
{
    return (GetDefaultHighTemperature() - GetDefaultLowTemperature()) / (high - low);
}

double TBlockMaps720RMT::PostLinOffsetForRange(double high, double low) const
{
    const double defaultLow = GetDefaultLowTemperature();
    const double f = 32768.0 / (GetDefaultHighTemperature() - defaultLow);
    // Solves the line used by the two temperature getters for its offset. For type 3 and -200 to
    // 586 the limits become raw 16384 and 32768, and the result is 1.5 * 16384 - 0.5 * 32768 =
    // 8192. It needs a type with a default range, or the span divided by above is 0.
    return (((low - defaultLow) * f + 16384.0) * 49152.0 - ((high - defaultLow) * f + 16384.0) * 16384.0) / 32768.0;
}

// ---- Entries ------------------------------------------------------------------------------------------------

void TBlockMaps720RMT::StoreAllEntries()
{
    // Writes no file; it marks the registers of the block mappings at their destinations, and
    // other mappings are passed over by MarkUsage.
    for (int i = 0; i < GetCount(); ++i)
        Entry(i)->MarkUsage();
}

bool TBlockMaps720RMT::HasRotarySetPointMapping() const
{
    for (int i = 0; i < GetCount(); ++i) {
        const TBlockMapEntry720RMT* entry = Entry(i);
        for (int k = 0; k < entry->GetSourceCount(); ++k) {
            const int reg = entry->GetSourceRegister(k);
            // Registers 12 and 13 get kind 2 with flag bit 2 clear from SetSourceItemsByRegister,
            // so a source with those defaults counts once it is also a set point trigger.
            if (entry->IsSetPointTrigger(k) && !entry->GetFlagBit(k, 2) && (reg == 12 || reg == 13) &&
                entry->GetSetPointKind(k) == 2)
                return true;
        }
    }
    return false;
}

int TBlockMaps720RMT::CountGatewayMappings() const
{
    const IUnitList* list = FUnit->GetUnitList();
    int count = 0;
    for (int i = 0; i < GetCount(); ++i) {
        const TBlockMapEntry720RMT* entry = Entry(i);
        // Without a unit list the destination's kind cannot be told, so the count stays 0.
        if (!entry->IsBlockMapping() && list && list->IsType240CRef(entry->GetDestinationRef()))
            ++count;
    }
    return count;
}

void TBlockMaps720RMT::DeleteEntryObject(TBlockMapEntry720RMT* entry)
{
    // Both calls read the entry's fields and so have to come before DeleteEntry frees it. The
    // pointer is no longer valid when this method returns.
    entry->RemoveGatewayIncomingMapping();
    entry->ReleaseDestinationRefs();
    // The framework unmarks the entry's registers as it frees it.
    DeleteEntry(entry->GetIndex());
}

void TBlockMaps720RMT::DeleteAllBlockMappings()
{
    // Takes the first entry each time, because deleting one moves the others down and an advancing
    // index would skip every second entry.
    while (GetCount() > 0)
        DeleteEntryObject(Entry(0));
    ResetSettings();
}

void TBlockMaps720RMT::DiscardAllEntries()
{
    while (GetCount() > 0) {
        // Unlike DeleteAllBlockMappings, this leaves incoming mappings at the gateways in place
        // and proposes no unit for reprogramming.
        Entry(0)->ReleaseDestinationRefs();
        DeleteEntry(0);
    }
    ResetSettings();
}

// Builds an entry from compiled values. The path lists the repeaters in order with the destination
// as its last byte, so three bytes mean two repeaters and a destination, and an empty path gives
// neither.
TBlockMapEntry720RMT* TBlockMaps720RMT::AddCompiledEntry(int transmitCode, quint8 delay, bool block,
                                                         const QByteArray& path, const QByteArray& sources,
                                                         quint16 destinationRegister, quint16 paralysis, quint16 timer,
                                                         quint8 timerByte)
{
    TBlockMapEntry720RMT* entry = Entry(AppendEntry());
    entry->SetTransmitCountCode(transmitCode);
    entry->SetTimerFlagBits(timerByte);
    entry->SetTimerCode(timer);
    entry->SetDelayByte(delay);
    entry->SetParalysisCode(paralysis);
    const int repeaters = qMax(0, int(path.size()) - 1);
    entry->SetRepeaterCount(repeaters);
    // Runs to the stored count, since SetRepeaterCount may have reduced it. The top bit is not
    // part of a repeater's address: 0x85 gives address 5.
    for (int i = 0; i < entry->GetRepeaterCount(); ++i)
        entry->SetRepeaterRef(i, AddressToHashRef(quint8(path.at(i)) & 0x7F));
    entry->SetDestinationRef(path.isEmpty() ? QString() : AddressToHashRef(quint8(path.back())));
    entry->SetVirtualDestination(0);
    entry->SetSourceCount(int(sources.size()));
    entry->SetMapFlag(1, block);
    entry->SetDestinationIO(AddressToHashRef(destinationRegister));
    entry->SetDestinationRegister(destinationRegister);
    for (int k = 0; k < entry->GetSourceCount(); ++k) {
        // The source byte carries the register and the invert bit as they come, and the option bit
        // 0x80 is always added. The next call reads the register back from this byte.
        entry->SetRegItem(k, 0, quint8(quint8(sources.at(k)) | 0x80));
        entry->SetSourceItemsByRegister(k);
    }
    // Comes last because the outputs to claim follow from the destination, the I/O text, the
    // source count and the block flag.
    entry->ClaimDestinationRefs();
    return entry;
}

TBlockMapEntry720RMT* TBlockMaps720RMT::AddMapping(int transmitCode, quint8 delay, quint16 timer, quint16 paralysis,
                                                   const QString& sourceIOName, const QStringList& repeaters,
                                                   const QString& destination, const QString& destinationAddressRef,
                                                   const QString& destinationIO)
{
    const auto* io = dynamic_cast<const IUnitClassIOList*>(FUnit->GetInputOutputs());
    TUnitClassIO source;
    // Checked before an entry is appended, so an unknown input leaves no half-filled mapping
    // behind.
    if (!io || !io->FindIOByName(sourceIOName, source))
        throw Exception(QStringLiteral("Unable create mapping! Input not found."));
    TBlockMapEntry720RMT* entry = Entry(AppendEntry());
    entry->SetTransmitCountCode(transmitCode);
    entry->SetDelayByte(delay);
    entry->SetTimerCode(timer);
    entry->SetParalysisCode(paralysis);
    entry->SetRepeaterCount(int(repeaters.size()));
    for (int i = 0; i < entry->GetRepeaterCount(); ++i)
        entry->SetRepeaterRef(i, repeaters.at(i));
    entry->SetDestinationRef(destination);
    // An address equal to the destination text says nothing new, and the virtual address is then
    // not set.
    if (IsUnitHashRef(destinationAddressRef) && destinationAddressRef != destination)
        entry->SetVirtualDestination(quint8(qMax(0, HashRefToUnitAddress(destinationAddressRef))));
    entry->SetSourceCount(1);
    entry->SetRegItem(0, 0, quint8((source.Address & 0x3F) | 0x80));
    entry->SetSourceItemsByRegister(0);
    entry->SetFlagBit(0, 0, true);
    entry->SetFlagBit(0, 1, true);
    entry->SetMapFlag(1, false);
    entry->SetDestinationIO(destinationIO);
    // A destination given by name has no number here, and the register is stored as 0.
    entry->SetDestinationRegister(quint16(qMax(0, HashRefToAddress(destinationIO))));
    // Needs the references, source count and block flag set above. It also has to come before the
    // lookup of the last repeater, which is found by unit ID and not by address.
    entry->NormaliseRefs();
    bool endpointOnly = false;
    if (!repeaters.isEmpty()) {
        const IUnitList* list = FUnit->GetUnitList();
        const TUnit* last = list ? list->FindByID(entry->GetRepeaterRef(entry->GetRepeaterCount() - 1)) : nullptr;
        endpointOnly = last && last->IsMappingEndpointOnly();
    }
    // With 16 and 64 stored inverted, these four calls leave 0x40 in the upper half of the byte,
    // or 0xC0 when the last repeater is an endpoint only. The timer number below is untouched.
    entry->SetTimerFlag(128, endpointOnly);
    entry->SetTimerFlag(64, false);
    entry->SetTimerFlag(32, false);
    entry->SetTimerFlag(16, true);
    entry->ClaimDestinationRefs();
    return entry;
}

TBlockMapEntry720RMT* TBlockMaps720RMT::AddSingleMapping(const QString& sourceIOName, const QStringList& repeaters,
                                                         const QString& destination,
                                                         const QString& destinationAddressRef,
                                                         const QString& destinationIO)
{
    // The defaults are code 2, listed as 3 transmissions, no delay, a timer of ten minutes (60000
    // hundredths) and no paralysis time.
    return AddMapping(2, 0, HundredthsToTimeCode(10 * 6000), 0, sourceIOName, repeaters, destination,
                      destinationAddressRef, destinationIO);
}

void TBlockMaps720RMT::UpdateAllEntryRefs()
{
    for (int i = 0; i < GetCount(); ++i)
        Entry(i)->NormaliseRefs();
}

void TBlockMaps720RMT::ClaimAllDestinationRefs()
{
    for (int i = 0; i < GetCount(); ++i)
        Entry(i)->ClaimDestinationRefs();
}

void TBlockMaps720RMT::ReleaseAllDestinationRefs()
{
    for (int i = 0; i < GetCount(); ++i)
        Entry(i)->ReleaseDestinationRefs();
}

int TBlockMaps720RMT::FindByRoute(const QString& destination, const QString& ioText, const QStringList& repeaters) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (Entry(i)->MatchesRoute(destination, ioText, repeaters))
            return i;
    return -1;
}

// To find further matches, pass the last result plus one, as FindByDestinationIO does. A negative
// start is taken as 0.
int TBlockMaps720RMT::FindByDestination(int from, const QString& destination, const QStringList& repeaters) const
{
    for (int i = qMax(0, from); i < GetCount(); ++i)
        if (Entry(i)->MatchesDestination(destination, repeaters))
            return i;
    return -1;
}

int TBlockMaps720RMT::FindByDestinationIO(const QString& destination, const QStringList& repeaters,
                                          const QString& ioText) const
{
    for (int i = FindByDestination(0, destination, repeaters); i >= 0;
         i = FindByDestination(i + 1, destination, repeaters))
        if (Entry(i)->GetDestinationIO() == ioText)
            return i;
    return -1;
}

int TBlockMaps720RMT::FindByName(const QString& name) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (Entry(i)->GetName() == name)
            return i;
    return -1;
}

void TBlockMaps720RMT::RenameDestinationRefs(const TUnit* unit, const QString& oldText, const QString& newText)
{
    for (int i = 0; i < GetCount(); ++i)
        Entry(i)->RenameDestinationRef(unit, oldText, newText);
}

void TBlockMaps720RMT::ReplaceUnitRefs(int /*address*/, const QString& /*text*/) {}

// ---- Framework ----------------------------------------------------------------------------------------------

void TBlockMaps720RMT::Display()
{
    TUserConfig::Display();
}

void TBlockMaps720RMT::DeleteRowEntry(TListItem* row)
{
    IUserConfigListView* view = GetListView();
    auto* entry = row && view ? dynamic_cast<TBlockMapEntry720RMT*>(view->RowEntry(row)) : nullptr;
    if (!entry) {
        // A row with no entry of this kind behind it has nothing to undo at other units and is
        // simply taken out of the view.
        if (row && view)
            view->DeleteRow(row);
        return;
    }
    DeleteEntryObject(entry); // takes the row with it
}

void TBlockMaps720RMT::DeleteSelectedEntries()
{
    IUserConfigListView* view = GetListView();
    if (!view || !view->FirstSelectedRow())
        return;
    if (MessageDlg(QStringLiteral("Delete the selected Mappings?"), TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
        return;
    try {
        // Done before the first deletion, because deleting also changes the gateways' incoming
        // mappings and the claimed outputs. Finding out only at the save would leave those changes
        // without a matching file.
        CheckFileTakesImage();
    } catch (const Exception& e) {
        ShowError(e.Message());
        return;
    }
    THourglass hourglass;
    for (TListItem* row : view->SelectedRowItems())
        DeleteRowEntry(row);
}

void TBlockMaps720RMT::CheckFileTakesImage() const
{
    // The checks of a save, on a copy in memory: the file as it lies must
    // take the record.
    TBinFile file(GetFileName(), TBinFile::fmOpenReadWrite);
    file.DeleteRecord(GetUnitWord(), GetTypeWord());
    file.AppendRecord(GetTypeWord(), GetUnitWord(), GetImageWords());
    // A save writes a new file beside the old one and renames it over it.
    const QFileInfo info(GetFileName());
    // Renaming over the old file needs write permission on the folder, so the folder is tested as
    // well as the file.
    for (const QString& path : {info.absoluteFilePath(), info.absolutePath()})
        if (::access(QFile::encodeName(path).constData(), W_OK) != 0) {
            throw EFCreateError(WriteFailedText(GetFileName(), errno));
        }
}

void TBlockMaps720RMT::ClearEntries()
{
    // Runs before the base class clears its list, so that incoming mappings and claimed outputs
    // are withdrawn entry by entry. It resets the header settings too.
    DeleteAllBlockMappings();
    TUserConfig::ClearEntries();
}

void TBlockMaps720RMT::FillMappingReport(IMappingBlockReport& report, bool withRepeaters) const
{
    const QString unitName = FUnit->GetUnitName();
    if (withRepeaters)
        report.SetHeading(unitName + QStringLiteral(" Mapping IO Report"),
                          unitName + QStringLiteral(" Mapping Summary"));
    else
        report.SetHeading(unitName + QStringLiteral(" Mapping Configuration Report"), QString());
    const IUnitList* list = FUnit->GetUnitList();
    const auto nameOf = [list](const QString& reference) { return list ? list->GetNameByRef(reference) : reference; };
    for (int i = 0; i < GetCount(); ++i) {
        const TBlockMapEntry720RMT* entry = Entry(i);
        QStringList fields = {QString::number(i + 1),
                              entry->GetName(),
                              nameOf(entry->GetDestinationRef()),
                              QString::number(entry->GetTransmitCountCode() + 1),
                              entry->GetParalysisText(),
                              entry->GetTimerText(),
                              entry->GetDelayText(),
                              entry->IsBlockMapping() ? QString::number(entry->GetSourceCount()) : QStringLiteral("~")};
        // Blanks stand for unused repeaters, so every row of the summary has the same number of
        // fields.
        if (withRepeaters)
            for (int r = 0; r < TBlockMapEntry720RMT::MaxRepeaters; ++r)
                fields.append(r < entry->GetRepeaterCount() ? nameOf(entry->GetRepeaterRef(r)) : QString());
        report.AddMappingRow(fields);

        TUnit* destination = entry->DestinationUnit();
        const QString ioText = entry->GetDestinationIO();
        // Stays -1 when the first destination number cannot be found; each source row then shows
        // "Error" as its destination.
        int start = -1;
        // The order of the cases matters: a gateway is asked for the register its incoming mapping
        // feeds before the stored I/O text is tried as an address or a name.
        if (entry->IsBlockMapping())
            start = entry->GetDestinationRegister();
        else if (entry->IncomingDestination())
            start = TextToIntDef(entry->GetIncomingRegisterText(), -1);
        else if (IsHashRef(ioText))
            start = HashRefToAddress(ioText);
        else if (destination)
            start = IndexOfIOName(*destination, ioText);
        for (int k = 0; k < entry->GetSourceCount(); ++k) {
            QString name = QStringLiteral("Error");
            if (start >= 0) {
                // Sources go to consecutive numbers: with a start of 40, the third source goes to
                // 42. If the unit is unknown, the bare number is shown.
                const int number = start + k;
                name = destination ? destination->GetIODisplayName(AddressToHashRef(number))
                                   : QStringLiteral("I/O Reg ") + QString::number(number);
            }
            report.AddSourceRow(entry->GetSourceInputCaption(k),
                                entry->GetSourceInvert(k) ? QStringLiteral("Y") : QStringLiteral("N"), name);
        }
    }
}
