/*
 * Converts mappings between the unit's mapping list and the four-register slots of its register
 * image. TMapsRBX walks the slots and keeps a cursor and an index; TMapRBX takes both from its
 * owner, so a mapping is encoded or decoded at whatever slot the list has reached. Writing goes in
 * list order, and a mapping that cannot be encoded stops it with an exception. Reading empties the
 * list first, then adds a mapping per slot until the end marker, an unknown source code or the end
 * of the image.
 */
#include "devices/units260s/Maps260S.h"

#include "devices/units260s/Image260S.h"
#include "devices/units260s/Unit260S.h"
#include "foundation/services/Prompt.h"
#include "legacy/io/InputOutput.h"
#include "legacy/io/InputOutputs.h"
#include "project/unitlist/UnitsObject.h"

namespace {

QString MappingHead(int index)
{
    return QStringLiteral("Mapping ") + QString::number(index) + QStringLiteral("\r\n");
}

// The number a reference's address text spells; false when it has none.
bool AddressOfRef(const QString& reference, int& address)
{
    QString text;
    if (!TMapping::UnitRefToAddressText(reference, text))
        return false;
    bool ok = false;
    address = text.toInt(&ok);
    return ok;
}

// The "#" and number form of an I/O text; false for any other text.
bool HashNumber(const QString& text, int& number)
{
    if (!text.startsWith(QLatin1Char('#')))
        return false;
    bool ok = false;
    // Digits must follow the sign: "#12" gives 12, while "#" alone or "#A" fails the conversion.
    number = text.mid(1).toInt(&ok);
    return ok;
}

// A value the module keeps in a byte of its slot, checked against its range.
quint8 SlotByte(int value, int minimum, int maximum, int index, const QString& what)
{
    // The check has to come before the cast, which would wrap silently: 300 would be stored as 44.
    if (value < minimum || value > maximum)
        throw ERBXSingleMapWrite(MappingHead(index) + what +
                                 QStringLiteral(" %1 is out of range (%2 to %3)")
                                     .arg(QString::number(value), QString::number(minimum), QString::number(maximum)));
    return static_cast<quint8>(value);
}

} // namespace

// ---- TMapRBX ---------------------------------------------------------------------------------------

std::unique_ptr<TMapRBX> TMapRBX::CreateNew(TMappings* owner, const QString& sourceUnitRef, int index)
{
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<TMapRBX> map(new TMapRBX(owner));
    map->InitNew(sourceUnitRef, index);
    return map;
}

std::unique_ptr<TMapRBX> TMapRBX::Load(TMappings* owner, int rowIndex, TMappingsRecord* record)
{
    std::unique_ptr<TMapRBX> map(new TMapRBX(owner));
    map->LoadRow(rowIndex, record);
    return map;
}

bool TMapRBX::WriteToRegisterImage()
{
    auto* maps = dynamic_cast<TMapsRBX*>(GetOwner());
    if (!maps)
        return false;
    TUnit260SBase& unit = maps->Unit();
    const int index = maps->GetMappingIndex();
    // The cursor moves four registers a mapping from 378, so index 95 starts at 758 and ends
    // exactly at 761, while index 96 would start at 762 and is refused.
    const int cursor = maps->GetImageCursor();
    // The slots end at register 761: a 97th mapping has no room.
    if (cursor + 3 > s260::LastImageRegister)
        throw ERBXSingleMapWrite(MappingHead(index) +
                                 QStringLiteral("The module holds no more than %1 mappings").arg(s260::SlotCount));
    s260::TSlot slot;

    // 1. The destination unit and I/O number.
    int destinationAddress = 0;
    int ioNumber = 0;
    const TMappingKind kind = GetKind();
    // These two kinds need just a unit address here. A comms fail mapping may name unit "0", which
    // leaves the address at 0; its I/O name is looked up in this unit, except that "#" forms wait
    // for step 3 and names shorter than two characters leave the number at 0.
    if (kind == TMappingKind::CommsFail || kind == TMappingKind::Startup) {
        const bool noUnit = kind == TMappingKind::CommsFail && GetDestinationUnitRef() == QLatin1String("0");
        if (!noUnit && !AddressOfRef(GetDestinationUnitRef(), destinationAddress))
            throw ERBXSingleMapWrite(QStringLiteral("Error accessing destination unit address") +
                                     QString::number(index));
        const QString& ioName = GetDestinationIOName();
        if (kind == TMappingKind::CommsFail && ioName.size() >= 2 && !ioName.startsWith(QLatin1Char('#')))
            ioNumber = unit.IndexOfIOName(ioName);
    } else if (kind == TMappingKind::IO) {
        TUnits* units = TUnits::AsUnits(TheUnitList());
        if (!units || !units->GetRefEndpoint(GetDestinationUnitRef(), GetDestinationIOName(), destinationAddress,
                                             ioNumber, false))
            throw Exception(QStringLiteral("Error accessing destination Unit information for mapping ") +
                            QString::number(index));
    } else {
        throw ERBXSingleMapWrite(MappingHead(index) + QStringLiteral("Invalid mapping type"));
    }

    // 2. The repeaters.
    for (int position = 1; position <= RepeaterCount; ++position) {
        QString text;
        if (!UnitRefToAddressText(GetRepeater(position), text))
            throw ERBXSingleMapWrite(QStringLiteral("Error accessing path information for mapping") +
                                     QString::number(index));
        // "-1" marks an unused repeater position; its byte keeps the value a fresh slot starts
        // with.
        if (text == QLatin1String("-1"))
            continue;
        bool ok = false;
        const int address = text.toInt(&ok);
        if (!ok)
            throw ERBXSingleMapWrite(QStringLiteral("Error accessing path information for mapping") +
                                     QString::number(index));
        slot.Repeaters[std::size_t(position - 1)] =
            SlotByte(address, 1, 127, index,
                     QStringLiteral("Repeater ") + QString::number(position) + QStringLiteral(" address"));
    }

    // 3. The destination bytes.
    int hashNumber = 0;
    // A "#" name overrides the number found above, whatever the kind. It counts from 1 and the
    // slot from 0: "#5" is stored as 4, and "#0" becomes -1, which SlotByte refuses.
    if (HashNumber(GetDestinationIOName(), hashNumber))
        ioNumber = hashNumber - 1;
    slot.DestinationIO = SlotByte(ioNumber, 0, 255, index, QStringLiteral("Destination I/O number"));
    slot.DestinationAddress = SlotByte(destinationAddress, 0, 127, index, QStringLiteral("Destination unit address"));

    // 4. The source code.
    if (kind == TMappingKind::CommsFail) {
        slot.Source = s260::CommsFailSource;
    } else if (kind == TMappingKind::Startup) {
        slot.Source = s260::StartupSource;
    } else {
        int source = 0;
        // Unlike the destination, a "#" source is the address itself with no 1 subtracted, which
        // matches the "#" text ReadFromRegisterImage makes when there is no I/O list.
        if (!HashNumber(GetSourceIOName(), source)) {
            TInputOutputs* list = TInputOutputs::AsInputOutputs(unit.GetInputOutputs());
            TInputOutput* io = list ? list->FindIOByName(GetSourceIOName()) : nullptr;
            if (!io)
                throw ERBXSingleMapWrite(MappingHead(index) + QStringLiteral("Invalid input selected"));
            source = io->GetAddress();
        }
        // The limit of 31 is for the bare address, so the check runs before the invert flag is
        // ORed into the same byte.
        slot.Source = SlotByte(source, 0, 31, index, QStringLiteral("Source I/O address"));
        if (GetInvert())
            slot.Source |= s260::InvertFlag;
    }

    // 5. The slot.
    const std::array<quint16, 4> words = s260::EncodeSlot(slot);
    unit.Image().SetWords(cursor, QVector<quint16>(words.begin(), words.end()));
    return true;
}

bool TMapRBX::ReadFromRegisterImage()
{
    auto* maps = dynamic_cast<TMapsRBX*>(GetOwner());
    if (!maps)
        return false;
    TUnit260SBase& unit = maps->Unit();
    // Four words can be taken here because the list's loop goes on only while the cursor and the
    // three registers after it lie within the image.
    const QVector<quint16> words = unit.Image().Words(maps->GetImageCursor(), 4);
    s260::TDecodedSlot decoded;
    if (!s260::DecodeSlotMapping(s260::DecodeSlot({words[0], words[1], words[2], words[3]}), decoded))
        return false;
    SetDestinationUnit(decoded.DestinationUnit);
    switch (decoded.Kind) {
    case s260::TDecodedSlot::TKind::IO: {
        SetKind(TMappingKind::IO);
        SetInvert(decoded.Invert);
        TInputOutputs* list = TInputOutputs::AsInputOutputs(unit.GetInputOutputs());
        SetSourceIOName(list ? list->GetIONameAtAddress(decoded.SourceAddress, true)
                             : QLatin1Char('#') + QString::number(decoded.SourceAddress));
        SetDestinationIO(decoded.DestinationIO);
        break;
    }
    case s260::TDecodedSlot::TKind::Startup:
        SetKind(TMappingKind::Startup);
        // A placeholder: WriteToRegisterImage picks the source code of startup and comms fail
        // mappings from the kind and does not look at this name.
        SetSourceIOName(QStringLiteral("None"));
        break;
    case s260::TDecodedSlot::TKind::CommsFail:
        SetKind(TMappingKind::CommsFail);
        SetSourceIOName(QStringLiteral("-1"));
        SetDestinationIO(decoded.DestinationIO);
        break;
    }
    for (int position = 1; position <= RepeaterCount; ++position)
        SetRepeater(position, decoded.Repeaters[std::size_t(position - 1)]);
    ResolveUnitRefs();
    return true;
}

// ---- TMapsRBX -------------------------------------------------------------------------------------

TMapsRBX::TMapsRBX(TUnit260SBase& unit) : TMaps(unit), FUnit(unit) {}

std::unique_ptr<TMap> TMapsRBX::NewMapping(const QString& sourceUnitRef, int index)
{
    return TMapRBX::CreateNew(this, sourceUnitRef, index);
}

std::unique_ptr<TMap> TMapsRBX::LoadMapping(int rowIndex, TMappingsRecord* record)
{
    return TMapRBX::Load(this, rowIndex, record);
}

bool TMapsRBX::WriteToRegisterImage()
{
    // Both restart on each pass, since the mappings read them through their owner. No end marker
    // is written after the last slot: the registers beyond it keep what they held, so the image
    // has to be cleared beforehand, as CompileImage does.
    FImageCursor = s260::FirstSlot;
    FMappingIndex = 0;
    for (int i = 0; i < Count(); ++i) {
        Item(i)->WriteToRegisterImage();
        FImageCursor += 4;
        ++FMappingIndex;
    }
    return true;
}

bool TMapsRBX::ReadFromRegisterImage()
{
    DeleteAllMappings(false);
    FImageCursor = s260::FirstSlot;
    FMappingIndex = 0;
    const QString unitID = FUnit.GetUnitID();
    while (FImageCursor + 3 <= s260::LastImageRegister) {
        // The source code is the high byte of the slot's first register: a first word of 0x0502
        // gives 5.
        const quint8 source = static_cast<quint8>(FUnit.Image().Get(FImageCursor) >> 8);
        if (source == s260::EndOfSlots)
            break;
        // The end marker is tested before this, so a normal end of the list raises no message.
        // Mappings read so far stay in the list and the method still returns true.
        if (source > s260::CommsFailSource) {
            ShowError(MappingHead(FMappingIndex) + QStringLiteral("is not a recognised mapping type!\r\n") +
                      QStringLiteral("No more mappings will be read."));
            break;
        }
        AddNewMapping(FMappingIndex, unitID)->ReadFromRegisterImage();
        FImageCursor += 4;
        ++FMappingIndex;
    }
    return true;
}
