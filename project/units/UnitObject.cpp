// The project unit: creation and loading, the Units row, the unit type's
// capabilities, the protocol type, outputs in use, copy and deletion. The
// address rules are in UnitObjectAddresses.cpp.
#include "project/units/UnitObject.h"

#include "project/unitlist/UnitGoing.h"
#include "project/unitlist/UnitTexts.h"

#include "foundation/core/Globals.h"
#include "foundation/core/OutermostScopeImpl.h"
#include "foundation/objects/ObjectChange.h"
#include "foundation/services/Progress.h"
#include "foundation/services/Prompt.h"
#include "foundation/settings/ConfigDBObject.h"
#include "foundation/text/TextConversions.h"
#include "foundation/text/TextKeys.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/folder/ProjectObject.h"
#include "project/folder/ProjectTables.h"
#include "project/images/UserConfigObject.h"
#include "project/unitlist/UnitTexts.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/LegacyDriver.h"

#include <iterator>
#include <optional>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <variant>

// The settings section that maps the first word of a stored type name to a model code. The model
// code in turn names the section with the type's capabilities.
const QString TUnit::UnitTypesSection = QStringLiteral("Unit_Types");

namespace {

// Type sections whose units are not programmed through a driver library.
bool SectionUsesDriverLibrary(const QString& modelCode)
{
    // These are model codes, not stored type names. For them LoadTypeCapabilities leaves the
    // driver as it is and shows no message about a missing one.
    static const QStringList withoutDriver = {QStringLiteral("720RMR"), QStringLiteral("720RMT"),
                                              QStringLiteral("240C"), QStringLiteral("240G")};
    return !withoutDriver.contains(modelCode);
}

// Count entries of "0.5" joined by ";"; empty for 0.
QString ParalysisList(int count)
{
    QStringList entries;
    // A count of 3 gives "0.5;0.5;0.5". A negative count gives an empty text, as 0 does.
    for (int i = 0; i < count; ++i)
        entries.append(QStringLiteral("0.5"));
    return entries.join(QLatin1Char(';'));
}

} // namespace

// ---- Construction -------------------------------------------------------------------------

TUnit::TUnit() : TUnitBase(TLegacyUnit{}) {}

TUnit::TUnit(IObjectInterface* owner) : TUnitBase(owner) {}

TUnit::~TUnit() = default;

void TUnit::Create(const TUnitCreateParams& params)
{
    // Both values are set before the paths divide, since choosing a new unit's address needs the
    // address mode. A loaded unit has its protocol type reset by LoadFromRow.
    SetProtocolType(params.ProtocolTypeIndex);
    FAddressMode = params.AddressMode;
    if (params.NewUnit)
        CreateNew(params);
    else
        LoadFromRow(params);
}

// Builds a unit that has no records yet. The ID comes first because SaveUnitRow writes nothing
// without one, and the row is written before the address is chosen. From then on every failure
// must remove the records again before it leaves this method.
void TUnit::CreateNew(const TUnitCreateParams& params)
{
    FNewUnit = true;
    SetName(MakeUniqueID(99));
    AssignTypeName(params.TypeName);
    // Placeholder until ChooseInitialAddress stores the real address. Because it differs from any
    // chosen address, SetAddressText sees a change and saves the row.
    AssignAddressText(QStringLiteral("-1"));
    FParentUnitID = params.ParentUnitID;
    SaveUnitRow();
    // Must come before the next two steps: the paralysis lists are built from the type's counts,
    // and the address choice needs the number of addresses the type takes.
    LoadTypeCapabilities();
    BuildParalysisLists();

    // Takes back what has been written so far. A Units row left by a cancelled creation would
    // bring the unit into being at the next load of the project.
    const auto removeRecords = [this] {
        try {
            DeleteUnit();
        } catch (const std::exception&) {
            // The failure that ended the creation is the one to report.
        }
    };
    bool chosen = false;
    try {
        chosen = ChooseInitialAddress(params);
    } catch (...) {
        // Taking an address can raise when the unit list refuses the block or has no free one. The
        // records go first, then the caller gets the original exception.
        removeRecords();
        throw;
    }
    // The user cancelled one of the dialogs. The exception carries no text, so the caller learns
    // that there is no unit but has no message to show.
    if (!chosen) {
        removeRecords();
        throw EUnitException();
    }
    if (!CreateIOAndMaps(true)) {
        removeRecords();
        throw EUnitException();
    }
    // Comes last because the name contains the address, which is known only now.
    RenameFromAddress();
}

void TUnit::LoadFromRow(const TUnitCreateParams& params)
{
    FNewUnit = false;
    // (Create has set it already when the parameters asked for none.)
    if (FProtocolTypeIndex != 0xFFFF)
        SetProtocolType(0xFFFF);
    TheProgress().SetSubText(QStringLiteral("Loading Database"));
    if (params.Record) {
        // The record's texts are moved into the unit, so the caller's record must not be applied
        // or read a second time.
        ApplyRecord(std::move(*params.Record));
    } else if (TUnitsDB* table = UnitsDB()) {
        TUnitsRecord record;
        if (table->ReadRecord(params.RowIndex, record))
            ApplyRecord(std::move(record));
    }
    // Depends on the type name that the record has just supplied. The paralysis lists are not
    // rebuilt from the capabilities here, because the row holds the values stored for this unit.
    LoadTypeCapabilities();
    FAddresses = CreateAddressList();
    AfterLoad();
    TheProgress().SetSubText(QStringLiteral("Creating Objects"));
    CreateIOAndMaps(false);
}

void TUnit::BuildParalysisLists()
{
    // Sets the fields without saving. For a new unit they reach the row with a later save, such as
    // the one that stores its address.
    FDinParalysis = ParalysisList(FCapabilities.Num_Din_Paralysis);
    FPinParalysis = ParalysisList(FCapabilities.Num_Pin_Paralysis);
}

bool TUnit::ChooseInitialAddress(const TUnitCreateParams& params)
{
    // The list is created even when the choice is skipped, so that the caller can still add
    // addresses to the unit afterwards.
    FAddresses = CreateAddressList();
    if (params.SkipAddressChoice)
        return true;
    int base = 0;
    switch (MessageDlg(QStringLiteral("Do you wish to manually select the address?"), TMsgDlgType::mtConfirmation,
                       mbYesNoCancel)) {
    case mrYes:
        if (!UnitDialogs().PickUnitAddress(this, FAddressMode, FCapabilities.Numb_Addr, true, base))
            return false;
        // The picker returns just the base. The address list appends the whole block from there
        // and raises when the unit list refuses it.
        if (FAddresses)
            FAddresses->AddAddressesAt(params.RowIndex, base);
        FAddressPickedByHand = true;
        break;
    case mrNo:
        if (FAddresses)
            FAddresses->AllocateAddresses(params.RowIndex);
        // The allocation does not return its base, so it is read back as the lowest address held.
        // Without an address list this gives 127.
        base = GetLowestAddress();
        break;
    default:
        return false;
    }
    // The address goes in before the secondary address is chosen: the choice
    // depends on the address class.
    SetAddressText(QString::number(base));
    if (HasSecondaryAddress())
        AssignSecondaryAddress(base, true);
    return true;
}

void TUnit::RenameFromAddress()
{
    // The address list decides when it holds anything; otherwise the present address text stays.
    // With a lowest address of 12 the name becomes the shown type name followed by "#12".
    const QString base = FAddresses && FAddresses->Count() > 0 ? QString::number(GetLowestAddress()) : GetAddressText();
    SetUnitName(GetTypeName() + QLatin1Char('#') + base);
    GetSecondaryAddressText(true);
    SetAddressText(base);
}

TUnit* TUnit::AsUnit(TObjectBasic* object)
{
    return dynamic_cast<TUnit*>(object);
}

TUnit* TUnit::FindOwningUnit(TObjectBasic* object)
{
    // The object itself is tested first, then its owners one by one. The limit of 1000 steps ends
    // the search even if the chain of owners runs in a circle.
    for (int step = 0; object && step < 1000; ++step) {
        if (TUnit* unit = AsUnit(object))
            return unit;
        object = ::AsObjectBasic(object->GetOwner());
    }
    return nullptr;
}

int TUnit::CompareUnitsByAddress(TObjectBasic* a, TObjectBasic* b)
{
    const TUnit* first = AsUnit(a);
    const TUnit* second = AsUnit(b);
    // Objects that are no units compare as equal to everything, here and in CompareUnitsByName.
    if (!first || !second)
        return 0;
    const int left = first->GetAddress();
    const int right = second->GetAddress();
    return left < right ? -1 : (left > right ? 1 : 0);
}

int TUnit::CompareUnitsByName(TObjectBasic* a, TObjectBasic* b)
{
    const TUnit* first = AsUnit(a);
    const TUnit* second = AsUnit(b);
    if (!first || !second)
        return 0;
    // Case-sensitive comparison goes by character codes, so "Zone" is sorted before "area".
    return QString::compare(first->GetUnitName(), second->GetUnitName(), Qt::CaseSensitive);
}

// ---- The Units row -----------------------------------------------------------------------------

void TUnit::ApplyRecord(TUnitsRecord&& record)
{
    // The fields are filled without the saving setters. Those would write the row back while it is
    // still being read, with part of the values missing.
    SetName(record.ID);
    AssignUnitName(std::move(record.NAME));
    AssignAddressText(std::move(record.ADDRESS));
    AssignTypeName(std::move(record.TYPE));
    FDinDebounce = std::move(record.DINDEB);
    FAinDebounce = std::move(record.AINDEB);
    FAinSleep = std::move(record.AINSLEEP);
    FNumTx = std::move(record.NUMTX);
    FDinParalysis = std::move(record.DINPARALYS);
    FPinParalysis = std::move(record.PINPARALYS);
    FSampleTime = std::move(record.SAMPLETIME);
    FWarmUpTime = std::move(record.WARMUPTIME);
    FOutputOffset = std::move(record.OUTPUTOFFS);
    AssignBroadcastAddress(record.BROADCAST_ADDRESS);
    FParentUnitID = std::move(record.PARENT_UNIT_ID);
}

// The counterpart of ApplyRecord. A column added to one must be added to the other, or its value
// is lost when the unit is next saved.
TUnitsRecord TUnit::MakeRecord() const
{
    TUnitsRecord record;
    record.ID = GetUnitID();
    record.NAME = GetUnitName();
    record.ADDRESS = GetAddressText();
    // The stored type name, not the translated one from GetTypeName: LoadModelCode finds the model
    // code by the first word of this text.
    record.TYPE = GetStoredTypeName();
    record.DINDEB = FDinDebounce;
    record.AINDEB = FAinDebounce;
    record.AINSLEEP = FAinSleep;
    record.NUMTX = FNumTx;
    record.DINPARALYS = FDinParalysis;
    record.PINPARALYS = FPinParalysis;
    record.SAMPLETIME = FSampleTime;
    record.WARMUPTIME = FWarmUpTime;
    record.OUTPUTOFFS = FOutputOffset;
    record.BROADCAST_ADDRESS = GetBroadcastAddress();
    record.PARENT_UNIT_ID = FParentUnitID;
    return record;
}

void TUnit::SaveUnitRow()
{
    // The ID is the key of the row, so a unit that has none yet cannot be written.
    if (GetUnitID().isEmpty())
        return;
    if (TUnitsDB* table = UnitsDB())
        table->WriteRecord(MakeRecord());
    // The row is written before the project file's element. When the row refuses a value and
    // raises, the element keeps the old one.
    if (GetUnitElement())
        TUnitBase::SaveToDatabase(false);
}

void TUnit::SaveToDatabase(bool deep)
{
    // The depth matters to the project file only; a unit kept in the tables writes its single row
    // either way.
    if (GetDataInProjectXML())
        TUnitBase::SaveToDatabase(deep);
    else
        SaveUnitRow();
}

namespace {
// Stores the text and saves the row: always, or only when it differs. A
// value the row refuses (no number where it keeps one), or one the files
// cannot take, is not kept: the old value goes back into the unit and its
// row (the project file, which kept it, is not written again).
template <class Save> void StoreText(QString& field, const QString& text, bool onlyChanged, Save save)
{
    if (onlyChanged && field == text)
        return;
    // Kept because the save reads the unit's fields: the new text has to be in place before it can
    // be tried, and the old one must be at hand if it is refused.
    const QString previous = field;
    field = text;
    try {
        save();
    } catch (...) {
        field = previous;
        try {
            TDocumentSavePause pause;
            save();
        } catch (...) {
        }
        // Passes on the failure of the first save. One raised while the old value was being
        // restored has already been dropped by the inner handler.
        throw;
    }
}
} // namespace

void TUnit::SetDinDebounce(const QString& text)
{
    StoreText(FDinDebounce, text, true, [this] { SaveUnitRow(); });
}

void TUnit::SetAinDebounce(const QString& text)
{
    StoreText(FAinDebounce, text, true, [this] { SaveUnitRow(); });
}

void TUnit::SetOutputOffset(const QString& text)
{
    // StoreText does not tell whether it changed anything, so the old text is compared afterwards.
    // If the save raises, the records keep their address word, which matches the restored text.
    const QString before = FOutputOffset;
    StoreText(FOutputOffset, text, true, [this] { SaveUnitRow(); });
    // The secondary address is part of the address word.
    if (FOutputOffset != before && HasSecondaryAddress())
        MoveAddressKeyedRecords();
}

// This setter and the four after it save the row even when the text is unchanged, unlike the three
// before it.
void TUnit::SetNumTx(const QString& text)
{
    StoreText(FNumTx, text, false, [this] { SaveUnitRow(); });
}

void TUnit::SetDinParalysis(const QString& text)
{
    StoreText(FDinParalysis, text, false, [this] { SaveUnitRow(); });
}

void TUnit::SetPinParalysis(const QString& text)
{
    StoreText(FPinParalysis, text, false, [this] { SaveUnitRow(); });
}

void TUnit::SetSampleTime(const QString& text)
{
    StoreText(FSampleTime, text, false, [this] { SaveUnitRow(); });
}

void TUnit::SetWarmUpTime(const QString& text)
{
    StoreText(FWarmUpTime, text, false, [this] { SaveUnitRow(); });
}

// ---- Overrides of the unit base ------------------------------------------------------------------

IUnitList* TUnit::GetUnitList() const
{
    // The owner's list has precedence. The global one serves units created without an owner and
    // can be null, so callers have to test the result.
    if (IUnitList* list = GetUnits())
        return list;
    return TheUnitList();
}

void TUnit::SetUnitName(const QString& name)
{
    if (GetDataInProjectXML()) {
        TUnitBase::SetUnitName(name);
        return;
    }
    if (name == GetUnitName())
        return;
    TUnitBase::SetUnitName(name);
    SaveToDatabase(false);
}

QString TUnit::GetTypeName() const
{
    if (GetDataInProjectXML())
        return TUnitBase::GetTypeName();
    // The result is for display and depends on whether the unit has a radio address. It must not
    // be stored as the type name, since the settings are looked up by the stored one.
    const IUnitList* list = GetUnitList();
    return list ? list->TranslateTypeName(GetStoredTypeName(), HasRadioAddress()) : GetStoredTypeName();
}

void TUnit::SetAddressText(const QString& text)
{
    if (GetDataInProjectXML()) {
        TUnitBase::SetAddressText(text);
        return;
    }
    if (text == GetAddressText())
        return;
    TUnitBase::SetAddressText(text);
    SaveToDatabase(false);
    // Runs after the new text is in place, because the target word is computed from the unit's
    // present address.
    MoveAddressKeyedRecords();
}

void TUnit::SetBroadcastAddress(int address)
{
    if (GetDataInProjectXML()) {
        TUnitBase::SetBroadcastAddress(address);
        return;
    }
    if (address == GetBroadcastAddress())
        return;
    AssignBroadcastAddress(address);
    SaveToDatabase(false);
}

// Returns true when the deletion must stop, and has then already told the user why. The child
// units are counted only for a unit with a plain radio address.
bool TUnit::RefuseWhileHostingSerialUnits()
{
    if (!HasPlainRadioAddress() || CollectChildUnits() == 0)
        return false;
    MessageDlg(QStringLiteral("The unit configuration '") + GetUnitName() +
                   QStringLiteral("' contains a number of serial unit configurations") + CRLF +
                   QStringLiteral("The serial unit configurations it contains must be removed (moved or "
                                  "deleted) first before the unit configuration can be deleted"),
               TMsgDlgType::mtError, mbOK);
    return true;
}

bool TUnit::ConfirmAndDelete()
{
    if (GetDataInProjectXML())
        return TUnitBase::ConfirmAndDelete();
    if (RefuseWhileHostingSerialUnits())
        return false;
    if (MessageDlg(QStringLiteral("Are you sure you wish to Delete the Unit '") + GetUnitName() +
                       QStringLiteral("' and all of its settings?"),
                   TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
        return false;
    IUnitList* list = GetUnitList();
    // The conditions run from left to right and stop at the first refusal. The list therefore asks
    // about mappings only after the communications monitor has agreed to close.
    if (!UnitDialogs().CloseCommsMonitorForDelete() || !list || !list->ConfirmDeleteUnit(this))
        return false;
    // Frees this unit.
    list->DeleteUnitByID(GetUnitID());
    // The object no longer exists here, so nothing after the deletion may touch a member.
    return true;
}

// Removes the stored records but does not free the object. The parts go first and the Units row
// after them. Most steps tolerate a missing part, because CreateNew may call this for a unit that
// is only half built.
void TUnit::DeleteRecords()
{
    if (FMaps)
        FMaps->DeleteAllMappings(true);
    // The records the image files keep under the unit's address word go
    // with it: a unit made later at that address starts without them.
    try {
        EraseAddressKeyedRecords();
    } catch (const Exception& e) {
        // The failure is noted and not passed on, so a file that cannot be written does not keep
        // the addresses, inputs, outputs and the Units row from being deleted.
        NoteProjectWriteFailure(e.Message());
    }
    if (FAddresses)
        FAddresses->DeleteAll();
    if (FInputOutputs)
        FInputOutputs->DeleteAll();
    // Every unit has its Units row, also one whose settings the project
    // file keeps: the project is loaded from the rows, so a row left behind
    // would bring the unit back.
    if (TUnitsDB* table = UnitsDB())
        table->DeleteByID(GetUnitID());
    // For a unit kept in the project file, a failed write goes on to the caller. The other branch
    // notes it and finishes, as its rows are the main records.
    if (GetDataInProjectXML()) {
        TUnitBase::DeleteRecords();
        return;
    }
    // The rows are gone; a project file that could not be written is told
    // (a command's change scope puts the rows back).
    try {
        TUnitBase::DeleteRecords();
    } catch (const Exception& e) {
        NoteProjectWriteFailure(e.Message());
    } catch (const std::exception&) {
    }
}

void TUnit::DeleteUnit()
{
    // The object outlives its records: CreateNew calls this and then raises while the unit still
    // exists.
    DeleteRecords();
}

// ---- Records keyed by the unit's address word ------------------------------------------------------

void TUnit::CollectAddressKeyedImages(QList<TUserConfig*>& images) const
{
    if (FMaps)
        FMaps->CollectAddressKeyedImages(images);
}

QList<TUserConfig*> TUnit::AddressKeyedImages() const
{
    QList<TUserConfig*> images;
    CollectAddressKeyedImages(images);
    // Collectors may append null for an image that does not exist. The loops over this list use
    // every entry without a test.
    images.removeAll(nullptr);
    return images;
}

namespace {

// Another unit at the address keeps a record of the image's file and type
// under the word.
bool RecordHeldByAnother(const TUnit& unit, const TUserConfig& image, quint16 word)
{
    const IUnitList* list = unit.GetUnitList();
    if (!list)
        return false;
    // The low byte of the word is the address by which candidates are found. For the word 0x0305
    // these are the units containing address 5, and only those whose whole word is also 0x0305 are
    // looked at further.
    for (const TUnit* other : list->ListUnitsContainingAddress(word & 0xFF)) {
        if (other == &unit || other->GetAddressWord() != word)
            continue;
        // File name, type word and unit word together identify a record. An image that differs in
        // one of them has a record of its own.
        for (const TUserConfig* held : other->AddressKeyedImages())
            if (held->GetUnitWord() == word && held->GetTypeWord() == image.GetTypeWord() &&
                held->GetFileName() == image.GetFileName())
                return true;
    }
    return false;
}

} // namespace

void TUnit::MoveAddressKeyedRecords()
{
    if (GetDataInProjectXML())
        return;
    const quint16 word = GetAddressWord();
    // An image that already has the word needs no move. One whose place under the new word is
    // taken by another unit's record stays under its old word, so that the other record is not
    // overwritten.
    for (TUserConfig* image : AddressKeyedImages())
        if (image->GetUnitWord() != word && !RecordHeldByAnother(*this, *image, word))
            image->SetUnitAddressWord(word);
}

void TUnit::EraseAddressKeyedRecords()
{
    for (TUserConfig* image : AddressKeyedImages()) {
        // Two units with the same address word can share a record. It stays as long as the other
        // unit still uses it.
        if (RecordHeldByAnother(*this, *image, image->GetUnitWord()))
            continue;
        // Both marks are set before the save, so that the image is written in its erased state.
        image->SetErased(true);
        image->SetModified(true);
        image->SaveToFile();
    }
}

// ---- Unit type ----------------------------------------------------------------------------------------

namespace {

// How a capability key's text becomes its value.
enum class TCapabilityKind
{
    Number, // an integer
    Flag,   // true for an integer of at least 1
    Text,   // the text itself
};

// Ties a settings key to the capability it fills. The type of the member decides how the text is
// read, through the AssignCapability overloads, so a new key needs only its member and a line in
// the table.
struct TCapabilityKey
{
    const char* Key;
    std::variant<int TUnitTypeCapabilities::*, bool TUnitTypeCapabilities::*, QString TUnitTypeCapabilities::*> Member;
};

// The keys of a type section in their reading order.
using C = TUnitTypeCapabilities;
// The order has a meaning, because reading stops at the first bad key. If "Num_Dot" is missing,
// just the two keys before it are taken, and moving a key changes what an incomplete section
// yields.
const TCapabilityKey CapabilityKeys[] = {
    {"Num_Din", &C::Num_Din},
    {"Num_Din_Inv", &C::Num_Din_Inv},
    {"Num_Dot", &C::Num_Dot},
    {"Num_Dio", &C::Num_Dio},
    {"Num_Ain", &C::Num_Ain},
    {"Num_Aot", &C::Num_Aot},
    {"AinDebounce", &C::AinDebounce},
    {"DinDebounce", &C::DinDebounce},
    {"Num_Pin", &C::Num_Pin},
    {"Num_Pot", &C::Num_Pot},
    {"Pin_Sensitivities", &C::Pin_Sensitivities},
    {"Fast_Pins", &C::Fast_Pins},
    {"Shaft_Encoder", &C::Shaft_Encoder},
    {"Pots_Always_Enabled", &C::Pots_Always_Enabled},
    {"Batt_Volts", &C::Batt_Volts},
    {"Batt_COS", &C::Batt_COS},
    {"Solar", &C::Solar},
    {"Solar_COS", &C::Solar_COS},
    {"Batt_Low", &C::Batt_Low},
    {"Mains", &C::Mains},
    {"NumbSetPoints", &C::NumbSetPoints},
    {"Off_Update", &C::Off_Update},
    {"Ain_Sleep", &C::Ain_Sleep},
    {"Number_Tx", &C::Number_Tx},
    {"Din_Paralysis", &C::Din_Paralysis},
    {"Pin_Paralysis", &C::Pin_Paralysis},
    {"Sample_Time", &C::Sample_Time},
    {"Warm_Time", &C::Warm_Time},
    {"Output_Offset", &C::Output_Offset},
    {"240-C", &C::Is240C},
    {"Low_Address", &C::Low_Address},
    {"High_Address", &C::High_Address},
    {"IO_Width", &C::IO_Width},
    {"Numb_SandF", &C::Numb_SandF},
    {"Allow_Invert_Map", &C::Allow_Invert_Map},
    {"Allow_Block_Maps", &C::Allow_Block_Maps},
    {"Num_OPChannels", &C::Num_OPChannels},
    {"Num_Din_Paralysis", &C::Num_Din_Paralysis},
    {"Num_Pin_Paralysis", &C::Num_Pin_Paralysis},
};

// Every capability but Driver and Numb_Addr has its key (a type whose keys
// were all read gives all of them at once): the capabilities take no more
// initialisers than the keys and those two.
struct TAnyCapability
{
    // Converts to any type, so one of these can stand for whichever member an initialiser list has
    // at its position.
    template <class T> operator T() const { return T(); }
};
template <std::size_t... I> constexpr bool CapabilitiesTake(std::index_sequence<I...>)
{
    // True when the struct can be initialised with that many values. This counts its members at
    // compile time without naming them.
    return requires
    {
        C{(void(I), TAnyCapability())...};
    };
}
// The table has 39 keys, so 41 initialisers must compile and 42 must not. A capability added
// without a key breaks the second check. That matters because LoadTypeCapabilities replaces the
// whole struct and preserves only Driver and Numb_Addr.
static_assert(CapabilitiesTake(std::make_index_sequence<std::size(CapabilityKeys) + 2>()));
static_assert(!CapabilitiesTake(std::make_index_sequence<std::size(CapabilityKeys) + 3>()));

void AssignCapability(int& member, const QString& text)
{
    // Raises for a text that is no number, which is what ends the reading in ReadTypeSettingsNow.
    member = TextToInt(text);
}

void AssignCapability(bool& member, const QString& text)
{
    member = NumberTextToBool(text);
}

void AssignCapability(QString& member, const QString& text)
{
    member = text;
}

// What the settings say of one unit type, read once into values: each key
// in its order, over default values; the first that is missing, empty or no
// number ends the reading (`Failed`), the `Parsed` keys before it keep their
// values. The two optional keys, and whether the type's units are programmed
// through a driver library, count only when every key was read.
struct TTypeSettings
{
    TUnitTypeCapabilities Values;
    size_t Parsed = 0;
    bool Failed = false;
    QString Driver;
    int NumbAddr = 1;
    bool UsesDriverLibrary = true;
};

TTypeSettings ReadTypeSettingsNow(const QString& section)
{
    TTypeSettings settings;
    try {
        for (const TCapabilityKey& key : CapabilityKeys) {
            const QString text = ReadRequiredIniString(QString::fromLatin1(key.Key), section);
            // The visit passes the member pointer with its real type, and overload resolution then
            // picks the conversion to integer, flag or text.
            std::visit([&](auto member) { AssignCapability(settings.Values.*member, text); }, key.Member);
            // Counted after the assignment, so a key whose text is refused is not included. Parsed
            // is thus both the number of good keys and the index of the one that failed.
            ++settings.Parsed;
        }
    } catch (const std::exception&) {
        settings.Failed = true;
        return settings;
    }
    settings.Driver = ::ReadIniString(section, QStringLiteral("Driver"), QString()).trimmed();
    // A missing entry or one that is no number means a single address. Unlike the keys of the
    // table, it does not make the type fail.
    settings.NumbAddr = TextToIntDef(::ReadIniString(section, QStringLiteral("Numb_Addr"), QString()).trimmed(), 1);
    settings.UsesDriverLibrary = SectionUsesDriverLibrary(section);
    return settings;
}

// The same, read once while the settings stay as they are (their
// generation): every project opened meanwhile finds its types read.
TTypeSettings ReadTypeSettings(const QString& section)
{
    struct TKnown
    {
        quint64 Generation = 0;
        TTextKeyMap<TTypeSettings> Types;
    };
    // One store for each thread, so no lock is needed. Each thread reads a type's settings for
    // itself.
    static thread_local TKnown known;
    const quint64 generation = SettingsGeneration();
    // Generation 0 is not used as a key for the store: the settings are read anew on every call.
    if (generation == 0)
        return ReadTypeSettingsNow(section);
    if (known.Generation != generation) {
        // A new generation makes all stored types stale, not just the one asked for, so the whole
        // store is emptied.
        known.Types.clear();
        known.Generation = generation;
    }
    auto found = known.Types.find(section);
    // Failed readings are stored too. A section with a missing key is therefore not read again
    // until the settings change.
    if (found == known.Types.end())
        found = known.Types.emplace(section, ReadTypeSettingsNow(section)).first;
    return found->second;
}

// The model code of a type's first word; nullopt when the settings have
// none.
std::optional<QString> ReadModelCode(const QString& typeKey)
{
    try {
        return ReadRequiredIniString(typeKey, TUnit::UnitTypesSection);
    } catch (const std::exception&) {
        // An empty result instead of the exception lets the cache remember that the code is
        // missing. LoadModelCode raises from it again for each unit concerned.
        return std::nullopt;
    }
}

} // namespace

// The settings read while the scope is open, by stored type name and by
// model code.
struct TUnitTypeSettingsCache
{
    // An entry without a value means that the settings were asked and have no code. That differs
    // from a name with no entry, which has not been looked up yet.
    TTextKeyMap<std::optional<QString>> ModelCodes;
    TTextKeyMap<TTypeSettings> Types;
    // The last answers (the units of a project come mostly in runs of one
    // type): the stored type name and its model code, the model code and
    // its settings (an entry of Types, taken again after every insert).
    bool HasLastType = false;
    QString LastTypeName;
    std::optional<QString> LastModelCode;
    // Points into Types and is owned by that map. It must be set anew after an insertion, which
    // may move the entries.
    const TTypeSettings* LastSettings = nullptr;
    QString LastSettingsCode;
    // The texts read by ReadRequiredTypeText, by section and key (nodes keep
    // their place, so the last section's keys stay at hand).
    TTextKeyMap<TTextKeyMap<QString>> Texts;
    const QString* LastTextSection = nullptr;
    TTextKeyMap<QString>* LastTextKeys = nullptr;
};

QString ReadRequiredTypeText(const QString& key, const QString& section)
{
    // With no scope open, every call goes to the settings.
    TUnitTypeSettingsCache* cache = TUnitTypeSettingsScope::Active();
    if (!cache)
        return ReadRequiredIniString(key, section);
    if (!cache->LastTextSection || !SameUnitText(section, *cache->LastTextSection)) {
        // Finds the section's keys or creates an empty set for them. The pointers then let a run
        // of calls for one section skip this lookup.
        const auto found = cache->Texts.try_emplace(section).first;
        cache->LastTextSection = &found->first;
        cache->LastTextKeys = &found->second;
    }
    TTextKeyMap<QString>& keys = *cache->LastTextKeys;
    if (const auto found = keys.find(key); found != keys.end())
        return found->second;
    // Read before anything is stored. A missing value raises here and leaves no entry, so the next
    // call tries the settings again.
    QString text = ReadRequiredIniString(key, section);
    keys.emplace(key, text);
    return text;
}

// Instantiated here because the cache struct is a complete type in this place.
template class TOutermostScope<TUnitTypeSettingsCache>;

namespace {

// The key of a stored type name in the unit types section: its first word.
QString TypeKey(const QString& storedTypeName)
{
    // A stored name " ABC 12" gives "ABC". Trimming first matters: with the leading blank kept,
    // the first section would be empty.
    return storedTypeName.trimmed().section(QLatin1Char(' '), 0, 0);
}

} // namespace

void TUnit::LoadModelCode()
{
    const QString typeName = GetStoredTypeName();
    TUnitTypeSettingsCache* cache = TUnitTypeSettingsScope::Active();
    if (!cache) {
        // Raises when the settings have no code for the type, just as the cached path below does.
        // In both cases the previous model code stays.
        FModelCode = ReadRequiredIniString(TypeKey(typeName), UnitTypesSection);
        return;
    }
    // Units of one type mostly follow each other, so the last answer is tried before the map. The
    // answer can also be that there is no code.
    if (!cache->HasLastType || !SameUnitText(typeName, cache->LastTypeName)) {
        auto found = cache->ModelCodes.find(typeName);
        if (found == cache->ModelCodes.end())
            found = cache->ModelCodes.emplace(typeName, ReadModelCode(TypeKey(typeName))).first;
        cache->LastTypeName = typeName;
        cache->LastModelCode = found->second;
        cache->HasLastType = true;
    }
    // Repeats the failure for each unit of the type, so that every one of them is marked by
    // LoadTypeCapabilities and not only the first.
    if (!cache->LastModelCode)
        throw EConfigDBException::MissingValue(TypeKey(typeName), UnitTypesSection);
    FModelCode = *cache->LastModelCode;
}

void TUnit::LoadTypeCapabilities()
{
    // No standard exception leaves this method; a failure is recorded in FCapabilityFailure.
    // Callers that depend on complete capabilities have to look at that flag.
    TUnitTypeCapabilities& c = FCapabilities;
    try {
        LoadModelCode();
        // (Read here only without the load's cache.)
        std::optional<TTypeSettings> read;
        const TTypeSettings* settings = nullptr;
        if (TUnitTypeSettingsCache* cache = TUnitTypeSettingsScope::Active()) {
            // The pointer is taken again whenever the model code changes. A new type may have been
            // inserted since, and the old entry would be the wrong one anyway.
            if (!cache->LastSettings || !SameUnitText(FModelCode, cache->LastSettingsCode)) {
                auto found = cache->Types.find(FModelCode);
                if (found == cache->Types.end())
                    found = cache->Types.emplace(FModelCode, ReadTypeSettings(FModelCode)).first;
                cache->LastSettings = &found->second;
                cache->LastSettingsCode = FModelCode;
            }
            settings = cache->LastSettings;
        } else {
            settings = &read.emplace(ReadTypeSettings(FModelCode));
        }
        // The keys read before the one that ended the reading keep their
        // values; the rest of the unit's capabilities stay as they were.
        // With every key read, every capability a key gives is the type's:
        // all of them at once but the two read apart.
        if (settings->Parsed == std::size(CapabilityKeys)) {
            // The table's values hold only defaults for these two members, so assigning the struct
            // would wipe them. They are set aside and put back, then replaced below where the type
            // calls for it.
            QString driver = std::move(c.Driver);
            const int numbAddr = c.Numb_Addr;
            c = settings->Values;
            c.Driver = std::move(driver);
            c.Numb_Addr = numbAddr;
        } else {
            // Copies the good part of an incomplete section. With Parsed at 2, the first two keys
            // are taken and the other members keep their earlier values.
            for (size_t i = 0; i < settings->Parsed; ++i)
                std::visit([&](auto member) { c.*member = settings->Values.*member; }, CapabilityKeys[i].Member);
        }
        // Leaves before the driver and the number of addresses are set, as those count only for a
        // section that was read completely.
        if (settings->Failed) {
            FCapabilityFailure = true;
            return;
        }
        // A 240-C type or a section without a driver library keeps its present driver text. For
        // the others an empty driver is reported to the user, but does not count as a capability
        // failure.
        if (!c.Is240C && settings->UsesDriverLibrary) {
            c.Driver = settings->Driver;
            if (c.Driver.isEmpty())
                MessageDlg(QStringLiteral("No programming driver was found for this unit type."), TMsgDlgType::mtError,
                           mbOK);
        }
        c.Numb_Addr = settings->NumbAddr;
    } catch (const std::exception&) {
        FCapabilityFailure = true;
    }
}

QList<QStringList> TUnit::GetUnitSubSections()
{
    try {
        // The code may still be missing if loading the capabilities failed or has not taken place.
        if (FModelCode.isEmpty())
            LoadModelCode();
        // Works in two steps: the model's section names another section, and the numbered lists
        // are read from that one. If either step yields nothing, the result is empty.
        const QString subSection = ::ReadIniString(FModelCode, QStringLiteral("SSection"), QString());
        if (subSection.isEmpty() || !ConfigDB())
            return {};
        return ConfigDB()->ReadIniNumberedLists(subSection, QStringLiteral("S"));
    } catch (const std::exception&) {
        return {};
    }
}

bool TUnit::IsModel720K() const
{
    return FModelCode == QLatin1String("720K");
}

bool TUnit::IsType240C() const
{
    return FCapabilities.Is240C;
}

QString TUnit::GetProjectFolder() const
{
    const TProject* project = GetProject();
    return project ? project->GetFolder() : QString();
}

// ---- Protocol type --------------------------------------------------------------------------------------

void TUnit::SetProtocolType(quint16 index)
{
    FProtocolTypeIndex = index;
    // An index outside the table gives an empty code. LoadFromRow uses 0xFFFF in this way to leave
    // a loaded unit without a protocol type.
    FProtocolTypeCode = index < ProtocolTypeCodes().size() ? ProtocolTypeCodes().at(index) : QString();
}

QString TUnit::GetProtocolTypeName() const
{
    QString found;
    const IUnitList* list = GetUnitList();
    if (!list)
        return found;
    try {
        // The loop does not stop at a match, so the last name with this code is the one returned.
        // An entry without a value ends the search.
        for (const QString& name : list->GetProtocolTypes())
            if (ReadRequiredIniString(name, QStringLiteral("PROTOCOL_TYPES")) == FProtocolTypeCode)
                found = name;
    } catch (const std::exception&) {
        // What was found so far stands.
    }
    return found;
}

void TUnit::ChangeProtocolType(quint16 index)
{
    // Asks nothing when there is nothing to change: the same index, no mapping list, or one that
    // is no gateway image.
    if (index == FProtocolTypeIndex || !FMaps || !FMaps->IsGatewayImage())
        return;
    if (MessageDlg(QStringLiteral("Are you sure you want to change the Protocol Type (All Protocol-Specific "
                                  "configuration will be lost)?"),
                   TMsgDlgType::mtWarning, mbOKCancel) != mrOk)
        return;
    // Set before the gateway configuration is replaced, so that the unit already answers with the
    // new type during the change.
    SetProtocolType(index);
    FMaps->ChangeGatewayConfig(index);
}

// ---- Sub-objects ----------------------------------------------------------------------------------------

std::unique_ptr<IUnitAddresses> TUnit::CreateAddressList()
{
    return CreateUnitAddresses(*this);
}

std::unique_ptr<ILegacyIOList> TUnit::CreateInputOutputs(bool)
{
    // A plain unit has no such list. FInputOutputs and FMaps can both be null, and code that uses
    // them has to test for it.
    return nullptr;
}

std::unique_ptr<IUnitMapList> TUnit::CreateMaps()
{
    return nullptr;
}

bool TUnit::LoadsMappingTableRows() const
{
    return true;
}

bool TUnit::CreateIOAndMaps(bool newUnit)
{
    // The inputs and outputs are created first, so they are in place when CreateMaps runs. The
    // result is true here; CreateNew treats false as a failed creation and removes the records.
    FInputOutputs = CreateInputOutputs(newUnit);
    FMaps = CreateMaps();
    return true;
}

void TUnit::RecreateMaps()
{
    if (!FMaps)
        return;
    // Announced while the old list still exists, so that holders of pointers into it can let go in
    // time.
    AnnounceUnitGoing({TUnitGoing::PartsReplaced, this, nullptr});
    // Assigning the new list directly would build it while the old one is still alive. The reset
    // makes sure the old one is gone first.
    FMaps.reset();
    FMaps = CreateMaps();
}

void TUnit::AfterLoad() {}

int TUnit::GetLowestAddress() const
{
    // The same value an empty address list gives, so callers need not tell the two cases apart.
    return FAddresses ? FAddresses->GetLowestAddress() : 127;
}

// ---- Flags and kinds ----------------------------------------------------------------------------------------

bool TUnit::SupportsBroadcastByFirmware() const
{
    // The firmware's support is not enough: a unit without outputs has nothing a broadcast could
    // set.
    return !HasNoOutputs() && FConnected.BroadcastSupported;
}

bool TUnit::SupportsSecondaryByFirmware() const
{
    return FConnected.SecondarySupported;
}

bool TUnit::ReadConnectedUnitDetails(bool, bool)
{
    return false;
}

bool TUnit::HasLimitedAddresses() const
{
    return false;
}

bool TUnit::ReadFirmwareVersion()
{
    return false;
}

bool TUnit::ReadAddressRegisters()
{
    return false;
}

bool TUnit::CheckProjectAddresses()
{
    return false;
}

bool TUnit::CheckBroadcastSupport(bool)
{
    return false;
}

bool TUnit::IsConnectedAddressVirtual() const
{
    // Virtual addresses begin at FirstVirtualAddress, which is 96, so 95 gives false and 96 gives
    // true.
    return FConnected.UnitAddress > 95;
}

bool TUnit::IsBroadcastGroup() const
{
    return false;
}

bool TUnit::SupportsIOMappings() const
{
    return true;
}

bool TUnit::SupportsBlockMappings() const
{
    return false;
}

bool TUnit::IsMappingEndpointOnly() const
{
    // A broadcast group is excepted before the other tests, so it does not count as an endpoint
    // even when its type lists no outputs.
    return !IsBroadcastGroup() && (HasNoOutputs() || IsReceiveOnly());
}

bool TUnit::HasNoOutputs() const
{
    // All four counts have to be 0, and a single Num_Dio is enough to give the unit outputs. The
    // result rests on the loaded capabilities, and secondary addressing, polling and broadcasts
    // depend on it.
    return FCapabilities.Num_Dot == 0 && FCapabilities.Num_Aot == 0 && FCapabilities.Num_Pot == 0 &&
           FCapabilities.Num_Dio == 0;
}

bool TUnit::IsReceiveOnly() const
{
    return false;
}

bool TUnit::Is240G() const
{
    return FModelCode == QLatin1String("240G");
}

bool TUnit::IsSerialExpansionUnit() const
{
    return false;
}

bool TUnit::NeedsSeveralAddresses() const
{
    return FCapabilities.Numb_Addr > 1;
}

bool TUnit::HasSecondaryAddress() const
{
    // Exactly the units without outputs have a secondary address. For them FOutputOffset holds its
    // text, which is why SetOutputOffset moves the address-keyed records.
    return HasNoOutputs();
}

bool TUnit::SupportsBroadcastAddress() const
{
    return false;
}

bool TUnit::HasPlainRadioAddress() const
{
    // All four conditions must hold. This one test decides about polling, communications and
    // whether a deletion looks for hosted serial units, so a change here affects all of them.
    return HasRadioAddress() && !HasVirtualAddress() && !HasNoOutputs() && !IsReceiveOnly();
}

bool TUnit::CanBePolled() const
{
    return HasPlainRadioAddress();
}

bool TUnit::CanSendComms() const
{
    return HasPlainRadioAddress();
}

bool TUnit::UsesOutputOffset() const
{
    return false;
}

bool TUnit::IONumbersFromOne() const
{
    return true;
}

int TUnit::SupportsFeature(int) const
{
    return 1;
}

bool TUnit::SupportsUpdateTimes() const
{
    return true;
}

bool TUnit::SupportsSensitivity() const
{
    return true;
}

bool TUnit::SupportsCommsFailTimes() const
{
    return false;
}

bool TUnit::AcceptModelText(const QString&) const
{
    return true;
}

int TUnit::GetCommsCaptureKind() const
{
    return -1;
}

bool TUnit::CanLoadIntoNode(int)
{
    return true;
}

bool TUnit::AfterLoadFromUnit(bool)
{
    return true;
}

bool TUnit::ConfirmCopy()
{
    return true;
}

bool TUnit::CheckMappingDestinations(const QString& /*ioName*/, int /*count*/)
{
    return true;
}

int TUnit::ToLocalRegister(int reg) const
{
    return reg;
}

QString TUnit::ToLocalRegisterText(const QString& reg) const
{
    return reg;
}

int TUnit::FromLocalRegister(int reg) const
{
    return reg;
}

// ---- Register descriptions -------------------------------------------------------------------------------------

TIORegisterDescription TUnit::GetIORegisterByName(const QString& name) const
{
    // A unit with an N8 IO list is answered by the base class. Otherwise the legacy list answers,
    // and without one the result is an empty description. The other register queries below choose
    // their source in the same way.
    if (GetN8IOList())
        return TUnitBase::GetIORegisterByName(name);
    return FInputOutputs ? FInputOutputs->DescribeRegisterOfIOName(name) : TIORegisterDescription();
}

TIORegisterDescription TUnit::GetIORegisterDescription(int reg) const
{
    if (GetN8IOList())
        return TUnitBase::GetIORegisterDescription(reg);
    return FInputOutputs ? FInputOutputs->DescribeRegisterAtAddress(reg) : TIORegisterDescription();
}

TIORegisterDescriptionArray TUnit::GetIORegisterDescriptions(int subUnit, const TIOTypeBroadArray& kinds) const
{
    if (GetN8IOList())
        return TUnitBase::GetIORegisterDescriptions(subUnit, kinds);
    // The sub-unit is of use to the base class only; the legacy list selects by kind alone.
    return FInputOutputs ? FInputOutputs->GetRegisterDescriptions(kinds) : TIORegisterDescriptionArray();
}

QString TUnit::GetIORegisterName(int address) const
{
    if (GetN8IOList())
        return TUnitBase::GetIORegisterName(address);
    return FInputOutputs ? FInputOutputs->GetCaptionAtAddress(address) : QString();
}

QString TUnit::GetIODefaultRegisterName(int address) const
{
    if (GetN8IOList())
        return TUnitBase::GetIODefaultRegisterName(address);
    return FInputOutputs ? FInputOutputs->GetCaptionAtAddress2(address) : QString();
}

int TUnit::GetIORegisterCount(int address) const
{
    if (GetN8IOList())
        return TUnitBase::GetIORegisterCount(address);
    return FInputOutputs ? FInputOutputs->GetImageIndexAtAddress(address) : -1;
}

bool TUnit::GetIORegisterRange(int reg, TIOAddressRestrictionRange& range) const
{
    if (GetN8IOList())
        return TUnitBase::GetIORegisterRange(reg, range);
    return false;
}

// ---- Outputs in use ---------------------------------------------------------------------------------------------

int TUnit::IndexOfOutputInUse(const QString& name) const
{
    // The index is valid for both FOutputsInUse and FOutputsInUseCounts. The two lists run in
    // parallel, so entries must be added and removed in both together.
    return FOutputsInUse.indexOf(name);
}

int TUnit::GetOutputInUseCount(const QString& name) const
{
    const int index = IndexOfOutputInUse(name);
    return index < 0 ? 0 : FOutputsInUseCounts.at(index);
}

void TUnit::AddOutputInUse(const QString& name)
{
    // Outputs of a 240-C unit are not tracked, and IsOutputInUse gives false for them accordingly.
    if (IsType240C())
        return;
    const int index = IndexOfOutputInUse(name);
    if (index >= 0) {
        // Each use is counted, since several mappings may drive one output. Added twice, a name
        // stands in the list once with a count of 2.
        ++FOutputsInUseCounts[index];
        return;
    }
    FOutputsInUse.append(name);
    FOutputsInUseCounts.append(1);
}

void TUnit::RemoveOutputInUse(const QString& name)
{
    const int index = IndexOfOutputInUse(name);
    // Removing a name that is not listed does nothing. This also covers 240-C units, for which
    // nothing was added.
    if (index < 0)
        return;
    // With a count of 2, the first removal leaves the output in use and the second takes the name
    // out. Listed names therefore have a count of at least 1.
    if (--FOutputsInUseCounts[index] <= 0) {
        FOutputsInUse.removeAt(index);
        FOutputsInUseCounts.removeAt(index);
    }
}

bool TUnit::IsOutputInUse(const QString& name) const
{
    return !IsType240C() && IndexOfOutputInUse(name) >= 0;
}

void TUnit::UpdateOutputsInUse(int firstAddress, int count, bool add)
{
    if (!FInputOutputs)
        return;
    // The end is excluded: a first address of 10 with a count of 3 covers 10, 11 and 12.
    for (int address = firstAddress; address < firstAddress + count; ++address) {
        const QString name = FInputOutputs->GetIONameAtAddress(address);
        // An address without a known output gives no ID. Skipping it keeps entries out of the list
        // that no output could match.
        if (!IsIDRef(name))
            continue;
        if (add)
            AddOutputInUse(name);
        else
            RemoveOutputInUse(name);
    }
}

// ---- Mapping list --------------------------------------------------------------------------------------------------

void TUnit::MarkMappedOutputs()
{
    if (FMaps)
        FMaps->MarkOutputsInUse();
}

void TUnit::LoadUserConfigs() {}

void TUnit::MarkRegistersUsed(int, int) {}

void TUnit::MarkRegistersFree(int, int) {}

bool TUnit::HasGatewayMappings() const
{
    return FMaps && FMaps->HasGatewayDestination();
}

void TUnit::ResolveMappingRefs()
{
    if (FMaps)
        FMaps->ResolveAllUnitRefs();
}

void TUnit::RenameMappingDestination(TMapping*, const QString&) {}

void TUnit::ReplaceMappingUnit(TUnit*, const QString&, const QString&) {}

void TUnit::DeleteMappingsTo(TUnit* unit)
{
    if (FMaps)
        FMaps->RemoveReferencesToUnit(unit);
}

bool TUnit::HasMappingsTo(TUnit* unit) const
{
    return FMaps && FMaps->ReferencesUnit(unit);
}

bool TUnit::HasMappingWithPath(const QString& destination, const QStringList& path) const
{
    return FMaps && FMaps->HasMappingWithPath(destination, path);
}

bool TUnit::ResolveIOReference(const QString&, bool, int&, int&) const
{
    return false;
}

bool TUnit::GetIOAddress(quint8, int, bool, int&, int&) const
{
    return false;
}

QString TUnit::GetIONumberText(int) const
{
    return {};
}

QString TUnit::GetIONumberTextByKind(int number, int) const
{
    // The kind makes no difference here, so the text is the one for the number alone.
    return GetIONumberText(number);
}

TObjectBasic* TUnit::GetIOAtRegister(int) const
{
    return nullptr;
}

bool TUnit::ContainsIncomingMapping(TMapping*)
{
    return false;
}

QString TUnit::GetIncomingMappingText(TMapping*) const
{
    return {};
}

bool TUnit::FindIncomingMapping(TMapping*, const QString&, QString&)
{
    return false;
}

QString TUnit::GetIncomingMappingDisplayName(TMapping* mapping) const
{
    // Goes through the overridable text, so a unit type that supplies the mapping text gets its
    // display name without further code.
    return GetIODisplayName(GetIncomingMappingText(mapping));
}

void TUnit::Compile()
{
    ProjectHost().AddCompileLine(QStringLiteral("Compiling Unit: ") + GetUnitName());
    if (FInputOutputs)
        FInputOutputs->CheckDatabaseErrors();
    if (FMaps)
        FMaps->CheckCompile();
    if (FAddresses)
        FAddresses->CompileCheck();
}

// ---- Copy ----------------------------------------------------------------------------------------------------------

void TUnit::CopyFrom(TUnit* other)
{
    // Compares the exact classes, so a derived type is refused as well. Every unmet condition ends
    // the copy silently and before anything has been deleted.
    if (!FCommands.Copy || !other || typeid(*other) != typeid(*this) || !other->FMaps ||
        !other->FMaps->IsPlainMappingList())
        return;
    if (FInputOutputs)
        FInputOutputs->DeleteAll();
    // The old list has to go before the records are copied. The copy stores them under this unit's
    // ID, and the list created afterwards is built as for an existing unit.
    FInputOutputs.reset();
    if (other->FInputOutputs)
        other->FInputOutputs->CopyToUnit(GetUnitID());
    FInputOutputs = CreateInputOutputs(false);

    // Copied through the setters so that each value is saved in this unit's row.
    SetDinDebounce(other->FDinDebounce);
    SetAinDebounce(other->FAinDebounce);
    SetNumTx(other->FNumTx);
    SetDinParalysis(other->FDinParalysis);
    SetPinParalysis(other->FPinParalysis);
    SetSampleTime(other->FSampleTime);
    SetWarmUpTime(other->FWarmUpTime);
    // Waits until both paralysis texts have been copied, because the new list was created while
    // this unit still had its old ones.
    if (FInputOutputs)
        FInputOutputs->RefreshParalysis();

    if (other->FCapabilities.Output_Offset && other->FOutputOffset != FOutputOffset) {
        // A secondary address may occur once among the units at one address. If the source has 3
        // and another unit at this address also has 3, this unit keeps its own. The source itself
        // counts too when it shares the address. A negative result means there is nothing to clash
        // with.
        const int wanted = MarkedSecondaryAddress(other->FOutputOffset);
        bool taken = false;
        if (const IUnitList* list = GetUnitList())
            for (const TUnit* unit : list->ListUnitsContainingAddress(GetAddress()))
                if (unit != this && wanted >= 0 && MarkedSecondaryAddress(unit->FOutputOffset) == wanted)
                    taken = true;
        if (!taken)
            SetOutputOffset(other->FOutputOffset);
        // The name is rebuilt whether or not the offset was taken over.
        RenameFromAddress();
    }
    // Done last, when this unit's inputs and outputs are in place for the mappings to refer to.
    if (FMaps)
        FMaps->CopyMappingsFromUnit(other->GetUnitID());
}

// ---- Broadcast groups
// ------------------------------------------------------------------------------------------------

QList<TUnitBase*> TUnit::GetBroadcastGroups() const
{
    const IUnitList* list = GetUnitList();
    // An empty class test means that this unit type has no broadcast groups to offer.
    if (!FBroadcastGroupClass || !list)
        return {};
    return list->UnitsOfClassArray(FBroadcastGroupClass);
}

bool TUnit::IsOfBroadcastGroupClass(TObjectBasic* object) const
{
    return FBroadcastGroupClass && FBroadcastGroupClass(AsUnitBase(object));
}

int TUnit::SelectBroadcastGroup(QObject* owner)
{
    if (!FBroadcastGroupClass)
        return mrCancel;
    // The warning appears only if a broadcast address is already set. The test stands on the left,
    // so a unit without one sees no question.
    if (!IsNoneUnitRef(GetBroadcastAddressRef()) &&
        MessageDlg(QStringLiteral("This will change the address on which this unit listens for broadcasts "
                                  "messages."),
                   TMsgDlgType::mtWarning, mbOKCancel) != mrOk)
        return mrCancel;
    // Choosing to ignore goes on to the selector although there is nothing to select. Any other
    // answer cancels.
    if (GetBroadcastGroups().isEmpty() &&
        MessageDlg(QStringLiteral("There are no broadcast groups to select from.") + CRLF + CRLF +
                       QStringLiteral("Add a new broadcast group first if you wish to use this units broadcast "
                                      "address configuartion"),
                   TMsgDlgType::mtInformation, mbCancel | mbIgnore) != mrIgnore)
        return mrCancel;
    // The selector's own result is returned, so the caller sees one modal result whichever step
    // ended the choice.
    return UnitDialogs().ShowBroadcastUnitSelector(owner, this);
}
