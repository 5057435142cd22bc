/*
 * Implements the behaviour that the mapping kinds share: making their fields, reading and
 * rewriting the route to the destination, tracking marked registers, and loading, saving and
 * writing rows. Constructors make fields through NewField; a kind then puts them into its field
 * list with AddHeadFields and AddFields, and that list does the storage work. A mapping reaches
 * its unit and the project's units through its owning list, and the lookup hooks use that chain to
 * turn an ID into an address. Register marks are remembered once made, so a later edit or resolved
 * route can take back exactly those and set new ones. Code that changes the destination must set
 * the new values first, then have the marks follow, then apply the change.
 */
#include "n8model/mappings/Mapping2.h"

#include "foundation/objects/RememberedCast.h"
#include "n8model/N8ViewClasses.h"

#include "foundation/text/StringDef.h"
#include "foundation/text/Utilities.h"
#include "n8model/mappings/MappingList.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/network/Networks.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// LookupUnitAddress raises this when a reference has an ID but no unit of the project answers to
// it.
const QString LookupFailure = QStringLiteral("Unable to lookup ID reference");

} // namespace

// The text can't be turned back into a kind: 5 and 8 both give "Gather/Scatter". The mesh block
// kinds have shorter texts than their counterparts, so 6 gives "Write" where 3 gives "Write
// Block".
QString MappingKindText(int kind)
{
    switch (kind) {
    case mk2LegacyWrite:
        return QStringLiteral("IO");
    case mk2BlockWrite:
        return QStringLiteral("Write Block");
    case mk2BlockRead:
        return QStringLiteral("Read Block");
    case mk2GatherScatter:
    case mk2GatherScatterMesh:
        return QStringLiteral("Gather/Scatter");
    case mk2BlockWriteMesh:
        return QStringLiteral("Write");
    case mk2BlockReadMesh:
        return QStringLiteral("Read");
    case mk2Poll:
        return QStringLiteral("Poll");
    default:
        return QString();
    }
}

QString MappingColumnCaption(int index)
{
    // The position in this array is the column index, so inserting or moving an entry renumbers
    // the columns after it. Number is 0, the five repeater captions are 18 to 22 and Source is 29.
    // The entries point into the application strings, and just the one asked for is copied.
    const auto& c = AppStrings().MappingColumns;
    const QString* captions[] = {&c.Number,
                                 &c.Type,
                                 &c.Enabled,
                                 &c.Name,
                                 &c.Destination,
                                 &c.Ack,
                                 &c.Inv,
                                 &c.UpdateTime,
                                 &c.UpdateOffset,
                                 &c.ResponseTimeout,
                                 &c.COSDelay,
                                 &c.COSEnabled,
                                 &c.COSResetsUpdateTimer,
                                 &c.ForceReg,
                                 &c.FailReg,
                                 &c.FirstLocalReg,
                                 &c.FirstRemoteReg,
                                 &c.RegCount,
                                 &c.Rept[0],
                                 &c.Rept[1],
                                 &c.Rept[2],
                                 &c.Rept[3],
                                 &c.Rept[4],
                                 &c.LocalReg,
                                 &c.RemoteReg,
                                 &c.V1Reg,
                                 &c.V2Reg,
                                 &c.SourceIO,
                                 &c.DestinationIO,
                                 &c.Source};
    return index >= 0 && index < int(std::size(captions)) ? *captions[index] : QString();
}

// The test excludes the two block reads and nothing else, so polls, mk2None and unknown codes also
// give true.
bool IsNonReadMappingKind(int kind)
{
    return kind != mk2BlockRead && kind != mk2BlockReadMesh;
}

// ---- TMapping2Base ---------------------------------------------------------------------

TNumberedNames::TNumberedNames(const char* prefix, int count)
{
    // Works in two passes, because the names are to point into one buffer whose size must be known
    // before the first is placed. The first pass builds ordinary strings and adds up their
    // lengths: "R" with a count of 5 gives R1 to R5, 10 characters in all.
    QStringList made;
    qsizetype total = 0;
    for (int number = 1; number <= count; ++number) {
        made.append(QString::fromLatin1(prefix) + QString::number(number));
        total += made.last().size();
    }
    FStorage = std::make_unique<char16_t[]>(std::size_t(total));
    char16_t* next = FStorage.get();
    for (const QString& name : made) {
        std::copy_n(reinterpret_cast<const char16_t*>(name.constData()), name.size(), next);
        // fromRawData doesn't copy the characters, so this string and its copies stay valid just
        // as long as FStorage does. The buffer has no terminating zeros between the names; the
        // length given here is what ends each one.
        FNames.append(QString::fromRawData(reinterpret_cast<const QChar*>(next), name.size()));
        next += name.size();
    }
}

// The object is deliberately not deleted, since copies of its names may still point into its
// buffer. Each call makes a new one, so a caller should keep the result in a static, as the
// TMapping2Base constructor does.
const TNumberedNames& TNumberedNames::Make(const char* prefix, int count)
{
    return *new TNumberedNames(prefix, count);
}

namespace {
// The repeater numbers that have a ready-made name and setup function. A mapping asking for more
// gets the rest through the slower branch in the TMapping2Base constructor.
constexpr int MaxRepeaters = 5;

// The value hook of unit references, shared by the fields of every mapping:
// the mapping that owns the field looks the value up. Only a mapping gives
// the hook, to the fields it makes for itself (NewField), so the owner is
// that mapping; written for each reference of each row, the hook does
// without a run-time cast.
qint32 LookupThroughOwner(TFieldDynamic* sender, qint32 value)
{
    // The cast is unchecked, so this hook may be set just on fields whose owner is a mapping. A
    // field without an owner gives -1.
    auto* mapping = static_cast<TMapping2Base*>(AsObjectBasic(sender->GetOwner()));
    return mapping ? mapping->LookupUnitAddress(sender, value) : -1;
}

// The settings of a unit reference of every mapping: its ID element (none
// when empty) and the lookup hook.
TFieldDynamic::TSettings UnitReferenceSettings(const QString& idElementName)
{
    // The model field has no owner and lives just for this call. It is set up once so that its
    // settings can be taken and handed to many real fields with UseSettings.
    TFieldUnitReference model(nullptr, QStringLiteral("Model"));
    if (!idElementName.isEmpty())
        model.SetIDElementName(idElementName);
    model.SetOnMapValue(&LookupThroughOwner);
    return model.GetSettings();
}
} // namespace

namespace {
// Repeater `number` (1 up) of every mapping: element name, ID element, lookup
// hook, range.
template <int Number> void SetUpRepeater(TFieldUnitReference& field)
{
    // There is one static per template instance, so each repeater number has its own settings with
    // its own ID element: R_ID_1 for number 1, R_ID_2 for number 2. They are made when the first
    // such field is set up and shared from then on.
    static const TFieldDynamic::TSettings settings =
        UnitReferenceSettings(QStringLiteral("R_ID_") + QString::number(Number));
    field.SetDatabaseElementName(field.GetFieldName());
    field.UseSettings(settings);
    // The start value -1 means no repeater, and GetRepeaterPath ends at a value below 1. The reset
    // comes last so that the field takes its value from the range given here.
    field.SetRange(-1, 127, -1);
    field.SetLowestNumber(1);
    field.ResetToDefault();
}

// Turns the indexes 0 to 4 into pointers to SetUpRepeater<1> to SetUpRepeater<5>, so the
// constructor can pick a setup function by a run-time index.
template <std::size_t... Numbers>
constexpr std::array<void (*)(TFieldUnitReference&), sizeof...(Numbers)> RepeaterSetups(std::index_sequence<Numbers...>)
{
    return {&SetUpRepeater<int(Numbers) + 1>...};
}
} // namespace

TMapping2Base::TMapping2Base(IObjectInterface* owner, int repeaterCount) : TObjectBase(owner)
{
    static const TNumberedNames& names = TNumberedNames::Make("R", MaxRepeaters);
    static constexpr auto setups = RepeaterSetups(std::make_index_sequence<MaxRepeaters>());
    for (int i = 0; i < repeaterCount; ++i) {
        TFieldUnitReference* field = nullptr;
        // Both branches must set a field up alike. A change to the element names, range or hook in
        // SetUpRepeater has to be repeated in the other branch.
        if (i < MaxRepeaters) {
            field = NewField<TFieldUnitReference>(names.At(i + 1), setups[std::size_t(i)]);
        } else {
            const QString name = QStringLiteral("R") + QString::number(i + 1);
            field = NewField<TFieldUnitReference>(name);
            field->SetDatabaseElementName(name);
            field->SetIDElementName(QStringLiteral("R_ID_") + QString::number(i + 1));
            field->SetOnMapValue(&LookupThroughOwner);
            field->SetRange(-1, 127, -1);
            field->SetLowestNumber(1);
            field->ResetToDefault();
        }
        FRepeaters.append(field);
    }
}

QStringList TMapping2Base::GetRepeaterPath() const
{
    QStringList path;
    for (const TFieldUnitReference* field : FRepeaters) {
        // The first empty repeater ends the path even if a later one is filled. With R1 = 5, R2 =
        // 9, R3 = -1 and R4 = 7 the path has two entries, and R4 isn't part of it.
        if (!field->HasIDText() && field->GetValue() < 1)
            break;
        path.append(field->GetIDText());
    }
    return path;
}

QString TMapping2Base::GetRepeaterText(int index) const
{
    // An index outside the repeaters, as with the mesh kinds that have none, yields a null pointer
    // and so an empty text.
    const TFieldUnitReference* field = FRepeaters.value(index);
    return field ? field->GetIDText() : QString();
}

void TMapping2Base::SetRepeaterPath(const QStringList& texts)
{
    for (int i = 0; i < int(FRepeaters.size()); ++i)
        FRepeaters.at(i)->SetIDText(i < int(texts.size()) ? texts.at(i) : QString());
}

// Unlike SetRepeaterPath, this leaves the repeaters beyond the texts as they are. With two texts,
// R1 and R2 are set and R3 to R5 keep their values.
void TMapping2Base::SetRepeaterTexts(const QStringList& texts)
{
    for (int i = 0; i < int(FRepeaters.size()) && i < int(texts.size()); ++i)
        FRepeaters.at(i)->SetIDText(texts.at(i));
}

bool TMapping2Base::RepeaterUsesUnit(const TUnitBase* unit) const
{
    if (!unit)
        return false;
    for (const TFieldUnitReference* field : FRepeaters) {
        // The search stops where GetRepeaterPath would, so a unit named after a gap doesn't count
        // as used.
        if (!field->HasIDText() && field->GetValue() < 1)
            return false;
        if (field->HasIDText() && field->GetIDText() == unit->GetUnitID())
            return true;
    }
    return false;
}

qint32 TMapping2Base::LookupUnitAddress(TFieldDynamic*, qint32)
{
    return -1;
}

// ---- TMapping2 ------------------------------------------------------------------------------

TMapping2::TMapping2(IObjectInterface* owner, TKindShape shape)
    : TMapping2Base(owner, shape.Mesh ? 0 : 5), FMesh(shape.Mesh)
{
    // A kind must still add the fields made from here on to its field list, in the order of its
    // configuration row. The mesh kinds are built with no repeaters, the others with five.
    SetDatabaseElementName(QStringLiteral("tr"));
    SetEditFormClass(N8ViewClasses().MappingForm);
    // For a kind without these two fields the pointers stay null. That is why the accessors for
    // name and enabled test them first, while those for invert, period, offset, fail and force
    // registers don't need to.
    if (shape.HasEnabled) {
        FEnabled = NewField<TFieldBoolean>(QStringLiteral("Enabled"), [](TFieldBoolean& field) {
            field.SetDatabaseElementName(field.GetFieldName());
            field.SetDefault(true);
            field.SetMinConfigVersion(EnabledNameVersion);
            field.ResetToDefault();
        });
        FName = NewField<TFieldString>(QStringLiteral("Name"), [](TFieldString& field) {
            field.SetDatabaseElementName(field.GetFieldName());
            field.SetLengthLimits(0, NameMaxLength);
            field.SetMinConfigVersion(EnabledNameVersion);
        });
    }
    if (FMesh) {
        FDestinationMesh = NewField<TFieldIPAddressID>(QStringLiteral("DestinationMesh"), [](TFieldIPAddressID& field) {
            field.SetDatabaseElementName(QStringLiteral("DstIPAddress"));
            field.SetIDElementName(QStringLiteral("UnitID"));
        });
        // The callback holds a plain pointer to this mapping, so the field must not be made to
        // look up an address after the mapping is gone. The lookup also reads the interface name
        // in DestinationIPDeviceID, so both values have to match.
        FDestinationMesh->SetOnIPAddressIDLookup([this](const QString& id) { return LookupDestinationIP(id); });
        FDestinationIPDeviceID =
            NewField<TFieldString>(QStringLiteral("DestinationIPDeviceID"), [](TFieldString& field) {
                field.SetDatabaseElementName(QStringLiteral("IPDeviceID"));
                // The interface name is stored in the project but kept out of the configuration.
                field.SetInConfig(false);
            });
    }
    if (FMesh) {
        // A mesh mapping names its destination by address; the unit
        // reference is carried along but not kept in the project.
        FDestination = NewField<TFieldUnitReference>(QStringLiteral("Destination"), [](TFieldUnitReference& field) {
            static const TFieldDynamic::TSettings meshDestination = UnitReferenceSettings(QString());
            field.SetInDatabase(false);
            field.UseSettings(meshDestination);
            field.SetRange(0, 127, 0);
            field.SetLowestNumber(0);
            field.ResetToDefault();
        });
    } else {
        FDestination = NewField<TFieldUnitReference>(QStringLiteral("Destination"), [](TFieldUnitReference& field) {
            static const TFieldDynamic::TSettings destination = UnitReferenceSettings(QStringLiteral("DstID"));
            field.SetDatabaseElementName(QStringLiteral("DstAddress"));
            field.UseSettings(destination);
            // Here 0 is a valid number and the default, unlike for repeaters, whose numbers start
            // at 1 and whose default is -1.
            field.SetRange(0, 127, 0);
            field.SetLowestNumber(0);
            field.ResetToDefault();
        });
    }
    FInvert = NewField<TFieldBoolean>(QStringLiteral("Invert"),
                                      [](TFieldBoolean& field) { field.SetDatabaseElementName(field.GetFieldName()); });
    // Element names as the field names, 0 to 65535.
    const auto integer = [this](const QString& name, void (*setup)(TFieldInteger&)) {
        // The setup parameter is a plain function pointer, so the lambdas passed in can't capture
        // anything. They take the element name from the field itself, which lets defaultZero serve
        // three fields.
        return NewField<TFieldInteger>(name, setup);
    };
    FUpdatePeriod = integer(QStringLiteral("UpdatePeriod"), [](TFieldInteger& field) {
        field.SetDatabaseElementName(field.GetFieldName());
        // The default of 600 matches the one in TMappingEditorValues; keep the two together.
        field.SetRange(0, 65535, 600);
        field.ResetToDefault();
    });
    const auto defaultZero = [](TFieldInteger& field) {
        field.SetDatabaseElementName(field.GetFieldName());
        field.SetRange(0, 65535, 0);
        field.ResetToDefault();
    };
    FUpdateOffset = integer(QStringLiteral("UpdateOffset"), defaultZero);
    FFailReg = integer(QStringLiteral("FailReg"), defaultZero);
    FForceReg = integer(QStringLiteral("ForceReg"), defaultZero);
}

TMapping2::~TMapping2() = default;

void TMapping2::AddFields(std::initializer_list<TFieldDynamic*> fields)
{
    GetFieldList()->AddFields(fields);
}

void TMapping2::AddHeadFields()
{
    // Pointers to fields the kind doesn't have are passed on as null: both mesh fields for a
    // non-mesh kind, and Enabled and Name for a kind without them. The order given here is the
    // order in the configuration row.
    AddFields({FEnabled, FName, FDestinationMesh, FDestinationIPDeviceID});
    for (TFieldUnitReference* repeater : RepeaterFields())
        GetFieldList()->AddField(repeater);
}

// This and the register methods below are neutral answers for a kind that doesn't override them:
// no kind, empty texts and counts of 0.
int TMapping2::GetKind() const
{
    return mk2None;
}

QString TMapping2::GetLocalRegisterText(int) const
{
    return QString();
}

QString TMapping2::GetRemoteRegisterText(int) const
{
    return QString();
}

int TMapping2::GetMaxRegisterCount() const
{
    return 0;
}

int TMapping2::GetRegisterCount() const
{
    return 0;
}

bool TMapping2::UnitReferenceChanged(TUnitBase*, const QString&)
{
    return false;
}

bool TMapping2::UnitAddressChanged(TUnitBase*, const QString&, const QString&)
{
    return false;
}

bool TMapping2::UnitIDChanged(const QString& oldID, const QString& newID)
{
    // An empty ID must not match, or a mapping without a reference could take on the new ID.
    if (oldID.isEmpty() || newID.isEmpty() || oldID == newID)
        return false;
    bool changed = false;
    // A mesh mapping's destination is an interface of a unit that has a
    // network: its unit reference is the IP address field's.
    QList<TFieldUnitReference*> fields(RepeaterFields().begin(), RepeaterFields().end());
    // The list is a copy of the repeater pointers, so the destination can be put in front without
    // touching the mapping's own path.
    if (FDestination && !FMesh)
        fields.prepend(FDestination);
    for (TFieldUnitReference* field : fields)
        if (field->HasIDText() && field->GetIDText() == oldID) {
            // Just the reference text changes here. The register marks stay where they were until
            // FollowRegisterMarks or HoldRegisterMarks runs.
            field->SetIDText(newID);
            changed = true;
        }
    return changed;
}

void TMapping2::AddRemoteUsage()
{
    HoldRegisterMarks();
}

void TMapping2::RemoveRemoteUsage()
{
    ReleaseRegisterMarks();
}

void TMapping2::AddUsage()
{
    HoldRegisterMarks();
}

void TMapping2::RemoveUsage()
{
    ReleaseRegisterMarks();
}

TMapping2::TRegisterMarks TMapping2::GetRegisterMarks() const
{
    return {};
}

void TMapping2::MarkRegisters(TUnit& unit, const TRegisterBlock& block, bool used)
{
    if (used)
        unit.MarkRegistersUsed(block.First, block.Count);
    else
        unit.MarkRegistersFree(block.First, block.Count);
}

bool TMapping2::IsHeldUnit(const TUnit* unit, const QString& unitID) const
{
    if (!unit)
        return false;
    // The pointer is compared and not followed, as it may belong to a unit that has since been
    // deleted. A replacement unit under the same ID is a different object, so it doesn't match
    // either.
    if (unit == GetUnit())
        return true;
    // A unit deleted or replaced since is not looked at: its marks went
    // with it.
    const IUnitList* units = GetUnits();
    return units && units->FindByID(unitID) == unit;
}

// Compares what the mapping names now with what it marked before, and does nothing when they
// agree. Otherwise it gives up the old marks, sets the new ones and remembers them with the unit's
// present ID.
void TMapping2::HoldRegisterMarks()
{
    TRegisterMarks marks = GetRegisterMarks();
    // Without a unit there is nothing to mark, but a record is still kept below. The mapping then
    // counts as holding marks, so FollowRegisterMarks can set real ones once the destination is
    // resolved.
    if (!marks.Unit)
        marks.Blocks.clear();
    // The ID is compared besides the pointer, so a unit whose ID has changed since the marks were
    // made isn't taken for unchanged. The ID is read from the unit named now, not through the
    // remembered pointer.
    if (FHeldMarks && FHeldMarks->Marks.Unit == marks.Unit && FHeldMarks->Marks.Kind == marks.Kind &&
        FHeldMarks->Marks.Blocks == marks.Blocks && (!marks.Unit || marks.Unit->GetUnitID() == FHeldMarks->UnitID))
        return;
    // The old marks go before the new ones are set, because the blocks can overlap. Moving from
    // registers 10 to 14 to registers 12 to 16 in the other order would free 12 to 14 after they
    // were marked.
    ReleaseRegisterMarks();
    auto held = std::make_unique<THeldMarks>();
    if (marks.Unit) {
        held->Unit = marks.Unit;
        held->UnitID = marks.Unit->GetUnitID();
        for (const TRegisterBlock& block : marks.Blocks)
            MarkRegisters(*marks.Unit, block, true);
    }
    // The marks are moved into the record after the loop above, which still reads them.
    held->Marks = std::move(marks);
    FHeldMarks = std::move(held);
}

void TMapping2::ReleaseRegisterMarks()
{
    // The record is taken out of the member first, so the mapping holds no marks afterwards, even
    // when the unit is gone and nothing can be freed.
    const std::unique_ptr<THeldMarks> held = std::move(FHeldMarks);
    if (!held || !held->Unit || !IsHeldUnit(held->Unit, held->UnitID))
        return;
    // Frees the remembered blocks rather than asking GetRegisterMarks, which may already describe
    // the registers named after an edit.
    for (const TRegisterBlock& block : held->Marks.Blocks)
        MarkRegisters(*held->Unit, block, false);
}

void TMapping2::FollowRegisterMarks()
{
    if (FHeldMarks)
        HoldRegisterMarks();
}

bool TMapping2::UpdateRoute()
{
    return false;
}

bool TMapping2::UsesUnit(const TUnitBase* unit) const
{
    if (!unit || !FDestination)
        return false;
    if (unit->GetUnitID() == GetDestinationText())
        return true;
    return RepeaterUsesUnit(unit);
}

QString TMapping2::GetName() const
{
    return FName ? FName->GetValue() : QString();
}

void TMapping2::SetName(const QString& name)
{
    if (FName)
        FName->SetValue(name);
}

bool TMapping2::GetEnabled() const
{
    // False also stands for a kind that has no such field; HasEnabledField tells the two cases
    // apart.
    return FEnabled && FEnabled->GetValue();
}

void TMapping2::SetEnabled(bool enabled)
{
    if (FEnabled)
        FEnabled->SetValue(enabled);
}

bool TMapping2::GetInvert() const
{
    return FInvert->GetValue();
}

void TMapping2::SetInvert(bool invert)
{
    FInvert->SetValue(invert);
}

qint32 TMapping2::GetUpdatePeriod() const
{
    return FUpdatePeriod->GetValue();
}

void TMapping2::SetUpdatePeriod(qint32 seconds)
{
    FUpdatePeriod->SetValue(seconds);
}

qint32 TMapping2::GetUpdateOffset() const
{
    return FUpdateOffset->GetValue();
}

void TMapping2::SetUpdateOffset(qint32 seconds)
{
    FUpdateOffset->SetValue(seconds);
}

qint32 TMapping2::GetFailReg() const
{
    return FFailReg->GetValue();
}

void TMapping2::SetFailReg(qint32 reg)
{
    FFailReg->SetValue(reg);
}

qint32 TMapping2::GetForceReg() const
{
    return FForceReg->GetValue();
}

void TMapping2::SetForceReg(qint32 reg)
{
    FForceReg->SetValue(reg);
}

qint32 TMapping2::GetDestinationValue() const
{
    return FDestination->GetValue();
}

// Gives 0 for the non-mesh kinds, which have no address field.
quint32 TMapping2::GetDestinationIP() const
{
    return FDestinationMesh ? FDestinationMesh->GetValue() : 0;
}

QString TMapping2::GetDestinationIPDeviceID() const
{
    return FDestinationIPDeviceID ? FDestinationIPDeviceID->GetValue() : QString();
}

void TMapping2::SetDestinationIPDeviceID(const QString& id)
{
    if (FDestinationIPDeviceID)
        FDestinationIPDeviceID->SetValue(id);
}

bool TMapping2::IsNameLengthValid() const
{
    return GetName().size() <= NameMaxLength;
}

QString TMapping2::GetDestinationText() const
{
    if (FMesh)
        return FDestinationMesh->GetIDText();
    return FDestination->GetIDText();
}

void TMapping2::SetDestinationText(const QString& text)
{
    if (FMesh)
        FDestinationMesh->SetIDText(text);
    else
        FDestination->SetIDText(text);
}

void TMapping2::SetDestinationNumber(qint32 number)
{
    // Both branches express a number reference. For a mesh mapping it is written as text, so 12
    // becomes "#12".
    if (FMesh)
        FDestinationMesh->SetIDText(QStringLiteral("#") + QString::number(number));
    else
        FDestination->SetIDNumber(number);
}

bool TMapping2::HasDestinationID() const
{
    if (FMesh)
        return FDestinationMesh->HasIDText();
    // A unit reference held by number has a text too, such as "#12", so a text that isn't empty
    // doesn't prove an ID. The leading "#" marks the number form.
    const QString text = FDestination->GetIDText();
    return !text.isEmpty() && !text.startsWith(QLatin1Char('#'));
}

namespace {
// The innermost lookup scope on this thread, or null when none is open. Being per thread, it needs
// no lock, and a scope has no effect on other threads.
thread_local TMapping2::TDestinationsFound* DestinationsFound = nullptr;
} // namespace

// Scopes nest: a new one starts with empty results and remembers the one around it, which the
// destructor makes current again. They must therefore end in reverse order of creation, as local
// variables do.
TMapping2::TDestinationsFound::TDestinationsFound() : FOuter(DestinationsFound)
{
    DestinationsFound = this;
}

TMapping2::TDestinationsFound::~TDestinationsFound()
{
    DestinationsFound = FOuter;
}

// Finds the unit through the project's unit list. With a TDestinationsFound scope open, the unit
// list is remembered per mapping list and the result per destination, so a pass over many rows
// repeats neither lookup for the same values.
TUnit* TMapping2::GetDestinationUnit() const
{
    TDestinationsFound* found = DestinationsFound;
    const IUnitList* units = nullptr;
    if (found) {
        if (const TMappingList* list = GetList(); !found->FListKnown || found->FList != list) {
            // FListKnown separates "not asked yet" from a list that is null, which is a valid
            // answer for a mapping without an owning list.
            found->FListKnown = true;
            found->FList = list;
            found->FListUnits = GetUnits();
        }
        units = found->FListUnits;
    } else {
        units = GetUnits();
    }
    if (found && units && found->FUnits != units) {
        // The kept results belong to one unit list. When a mapping of another project list asks,
        // they are dropped, since the same ID or number may mean another unit there.
        found->FUnits = units;
        found->FFound.clear();
        found->FFoundByNumber.clear();
    }
    // A reference by number is looked up once per number, without its text.
    if (found && units && !FMesh && !FDestination->HasIDText()) {
        const qint32 number = FDestination->GetValue();
        // A number below the field's lowest can't name a unit, so it is neither looked up nor
        // kept. For destinations the lowest is 0, so this concerns negative values.
        if (number < FDestination->GetLowestNumber())
            return nullptr;
        if (const auto known = found->FFoundByNumber.constFind(number); known != found->FFoundByNumber.constEnd())
            return *known;
        TUnit* unit = units->FindByID(GetDestinationText());
        found->FFoundByNumber.insert(number, unit);
        return unit;
    }
    const QString text = GetDestinationText();
    if (!units || text.isEmpty())
        return nullptr;
    if (!found)
        return units->FindByID(text);
    if (const auto known = found->FFound.constFind(text); known != found->FFound.constEnd())
        return *known;
    TUnit* unit = units->FindByID(text);
    // A null result is kept as well, so a missing unit is searched for once. A unit added while
    // the scope is open would stay unfound for that text.
    found->FFound.insert(text, unit);
    return unit;
}

TMappingList* TMapping2::GetList() const
{
    // Asked for each row of a table, whose owners are all of one class.
    static thread_local TRememberedCast<TMappingList> asList;
    return asList(GetOwner());
}

void TMapping2::MoveUsageWith(const std::function<void()>& edit)
{
    // What it marked is known: the marks follow what it names afterwards.
    const bool held = HoldsRegisterMarks();
    // If the edit fails halfway, the fields may already name other registers. The marks are
    // brought in line with them before the exception goes on to the caller.
    try {
        edit();
    } catch (...) {
        if (held)
            HoldRegisterMarks();
        throw;
    }
    if (held)
        HoldRegisterMarks();
}

// First step of the chain from mapping to list, to its mappings, to the own unit, to the unit
// list. A missing link makes this and the getters below give null, so callers must test the
// result.
TMappings2* TMapping2::GetMappings() const
{
    const TMappingList* list = GetList();
    return list ? list->GetMappings() : nullptr;
}

TUnit* TMapping2::GetUnit() const
{
    const TMappings2* mappings = GetMappings();
    return mappings ? mappings->GetUnit() : nullptr;
}

IUnitList* TMapping2::GetUnits() const
{
    const TUnit* unit = GetUnit();
    return unit ? unit->GetUnitList() : nullptr;
}

TUnits* TMapping2::GetProjectUnits() const
{
    // Route resolving needs the project's own class, not just the interface. Any other kind of
    // unit list gives null, and the resolve methods then return false.
    return dynamic_cast<TUnits*>(GetUnits());
}

qint32 TMapping2::LookupUnitAddress(TFieldDynamic* field, qint32 value)
{
    // Most references hold a number alone: no cast for those.
    const auto* reference = field && field->HasIDText() ? dynamic_cast<const TFieldIntegerHashID*>(field) : nullptr;
    // A plain number is passed through, but an unused repeater's -1 comes out as 0. So 17 stays
    // 17, while -1 and 0 both give 0.
    if (!reference)
        return value > 0 ? value : 0;
    const IUnitList* units = GetUnits();
    const TUnit* unit = units ? units->FindByID(reference->GetIDText()) : nullptr;
    // An ID that leads nowhere is an error rather than 0, since 0 is within the destination's
    // range.
    if (!unit)
        throw EMapping2(LookupFailure);
    return unit->GetAddress();
}

// Finds the remote unit by ID, then the address of the interface named by DestinationIPDeviceID.
// Failures are raised as EMapping2 with the names of the unit and mapping, so the user can tell
// which row is meant.
quint32 TMapping2::LookupDestinationIP(const QString& id)
{
    const QString unitName = GetUnit() ? GetUnit()->GetUnitName() : QString();
    const QString tail = QStringLiteral("Unit name    = '") + unitName + QStringLiteral("'\r\n") +
                         QStringLiteral("Mapping name = '") + GetName() + QStringLiteral("'\r\n");
    const IUnitList* units = GetUnits();
    const TUnit* remote = units ? units->FindByID(id) : nullptr;
    if (!remote)
        throw EMapping2(
            QStringLiteral("Mapping destination IP Address lookup failure.\r\nRemote unit not found\r\n\r\n") + tail);
    // The cast gives null both when the unit has no network information and when that information
    // has no IP addresses.
    const auto* networks = dynamic_cast<const TIPAddressInformation*>(remote->GetNetworkInformation());
    try {
        // Raised inside the try block so that this case gets the same wrapped message, with the
        // remote unit's name, as an interface that isn't found.
        if (!networks)
            throw ENetworkDestinationIPAddressNotFound();
        return networks->GetIPAddressByName(GetDestinationIPDeviceID());
    } catch (const Exception& e) {
        throw EMapping2(QStringLiteral("Mapping destination IP Address lookup failure.\r\n") + e.Message() +
                        QStringLiteral("\r\n\r\n") + tail + QStringLiteral("Remote unit    '") + remote->GetUnitName() +
                        QStringLiteral("'\r\n"));
    }
}

bool TMapping2::ResolveRoute(int mode, int option)
{
    const TUnits* units = GetProjectUnits();
    if (!units)
        return false;
    QStringList path = GetRepeaterPath();
    QString destination = GetDestinationText();
    // The project works on local copies of the path and the destination, which are written back
    // afterwards. Any option other than 0 counts as true.
    units->ResolveRepeaterListRefs(GetUnit(), path, option != 0, mode, destination);
    SetDestinationText(destination);
    SetRepeaterTexts(path);
    // True says that the resolution ran, not that the route is different. Comparing GetRouteTexts
    // from before and after answers that.
    return true;
}

// Resolves the route with the roles swapped: the destination field is treated as the source, and
// the own unit is where the route ends.
bool TMapping2::ResolveRouteReversed(bool reverse, int mode, int option)
{
    const TUnits* units = GetProjectUnits();
    if (!units)
        return false;
    QStringList path = GetRepeaterPath();
    // The path is turned round for the resolution and back again afterwards, so the stored order
    // keeps its meaning. Repeaters R1 = A and R2 = B are passed as B, A and written back as A, B.
    if (reverse)
        std::reverse(path.begin(), path.end());
    QString source = GetDestinationText();
    units->ResolveIncomingRouteListRefs(source, path, option != 0, mode, GetUnit());
    if (reverse)
        std::reverse(path.begin(), path.end());
    SetDestinationText(source);
    SetRepeaterTexts(path);
    return true;
}

QStringList TMapping2::GetRouteTexts() const
{
    QStringList texts = GetRepeaterPath();
    texts.prepend(GetDestinationText());
    return texts;
}

bool TMapping2::UpdateMeshDestinations(const TNetworkList& networks, bool save)
{
    if (!FMesh || HasDestinationID())
        return false;
    const int first = networks.IndexOfAddress(0, GetDestinationIP());
    // The second search starts just after the first hit, so an address found twice is left alone.
    // With hits at 2 and 5, the search from 3 finds 5 and the mapping stays unchanged, as the
    // right unit can't be told.
    if (first < 0 || networks.IndexOfAddress(first + 1, GetDestinationIP()) >= 0)
        return false;
    const TNetwork* network = networks.Items(first);
    const TUnitBase* unit = network->GetUnit();
    if (!unit)
        return false;
    // The unit ID and the interface name belong together, because LookupDestinationIP needs both
    // to get back to the address.
    FDestinationMesh->SetIDText(unit->GetUnitID());
    SetDestinationIPDeviceID(network->GetName());
    // The registers it now writes count at the unit it found.
    FollowRegisterMarks();
    ApplyMappingChange(nullptr, save);
    return true;
}

bool TMapping2::ApplyDestinationTranslation(const TIPAddressToNetworkDeviceTranslation& translation, bool save)
{
    // Only a destination still without its unit takes the user's choice: a
    // mapping that names its unit keeps it, whichever unit was picked for
    // its address.
    if (!FMesh || HasDestinationID())
        return false;
    QString unitID;
    QString interfaceName;
    // When the translation has no answer for the address, the mapping is left untouched and
    // nothing is saved.
    if (!translation.ResolveAddress(GetDestinationIP(), unitID, interfaceName))
        return false;
    FDestinationMesh->SetIDText(unitID);
    SetDestinationIPDeviceID(interfaceName);
    FollowRegisterMarks();
    ApplyMappingChange(nullptr, save);
    return true;
}

void TMapping2::ApplyMappingChange(IObjectInterface* view, bool saveFile)
{
    ApplyChangeSaveIf(true, true, saveFile, view);
}

// Leaves out the enabled flag, the destination and the repeater path, so a kind that uses them has
// to take them from the values itself.
void TMapping2::AssignCommonFromEditor(const TMappingEditorValues& values)
{
    SetInvert(values.Invert);
    SetUpdatePeriod(values.UpdatePeriod);
    SetUpdateOffset(values.UpdateOffset);
    SetName(values.Name);
    SetForceReg(values.ForceReg);
    SetFailReg(values.FailReg);
}

void TMapping2::LoadFromDatabase(bool deep)
{
    // A mapping not yet bound to a project element has nothing to load from, so its fields keep
    // their values. SaveToDatabase does nothing in that case too.
    if (!IsDatabaseBound())
        return;
    TXMLNode element;
    GetFieldList()->LoadFromDatabaseNode(GetDocument(), GetDatabaseNode(), deep, element);
}

void TMapping2::SaveToDatabase(bool deep)
{
    if (!IsDatabaseBound())
        return;
    TXMLNode element;
    GetFieldList()->SaveToDatabaseNode(GetDocument(), GetDatabaseNode(), deep, element);
}

bool TMapping2::RewriteDatabaseElement(TXMLBase* document, TXMLNode element)
{
    // Writes into the element it is given, so it doesn't test the mapping's own binding as
    // SaveToDatabase does.
    GetFieldList()->RewriteDatabaseNode(document, element);
    return true;
}

void TMapping2::WriteToConfiguration(TXMLBase* document, TXMLNode table, bool deep, TConfigVersion version,
                                     TXMLNode& row)
{
    // The field list decides the columns and their order, so a field that wasn't added to it
    // doesn't reach the row.
    GetFieldList()->WriteRowToConfig(document, table, deep, version, row);
}

// ---- TMappingOut, TMappingRequest ---------------------------------------------------------------

TMappingOut::TMappingOut(IObjectInterface* owner, TKindShape shape) : TMapping2(owner, shape)
{
    // These four fields are made here but not added to the field list; a sending kind places them
    // where its configuration row needs them.
    FCOSDelay = NewField<TFieldInteger>(QStringLiteral("COSDelay"), [](TFieldInteger& field) {
        field.SetDatabaseElementName(field.GetFieldName());
        field.SetRange(0, 65535, 1);
        field.ResetToDefault();
    });
    const auto flag = [](TFieldBoolean& field) { field.SetDatabaseElementName(field.GetFieldName()); };
    FCOSEnabled = NewField<TFieldBoolean>(QStringLiteral("COSEnabled"), flag);
    FCOSResetsUpdateTimer = NewField<TFieldBoolean>(QStringLiteral("COSResetsUpdateTimer"), flag);
    FAck = NewField<TFieldBoolean>(QStringLiteral("Ack"), flag);
}

qint32 TMappingOut::GetCOSDelay() const
{
    return FCOSDelay->GetValue();
}
void TMappingOut::SetCOSDelay(qint32 value)
{
    FCOSDelay->SetValue(value);
}
bool TMappingOut::GetCOSEnabled() const
{
    return FCOSEnabled->GetValue();
}
void TMappingOut::SetCOSEnabled(bool value)
{
    FCOSEnabled->SetValue(value);
}
bool TMappingOut::GetCOSResetsUpdateTimer() const
{
    return FCOSResetsUpdateTimer->GetValue();
}
void TMappingOut::SetCOSResetsUpdateTimer(bool value)
{
    FCOSResetsUpdateTimer->SetValue(value);
}
bool TMappingOut::GetAck() const
{
    return FAck->GetValue();
}
void TMappingOut::SetAck(bool value)
{
    FAck->SetValue(value);
}

// Complements AssignCommonFromEditor and doesn't call it, so a sending kind needs both to take
// over the form's values.
void TMappingOut::AssignOutFromEditor(const TMappingEditorValues& values)
{
    SetAck(values.Ack);
    SetCOSEnabled(values.COSEnabled);
    SetCOSResetsUpdateTimer(values.COSResetsUpdateTimer);
    SetCOSDelay(values.COSDelay);
}

qint32 TMappingRequest::GetResponseTimeout() const
{
    // The field stays null unless a kind makes it. Reading then gives 0, and SetResponseTimeout
    // ignores the value.
    return FResponseTimeout ? FResponseTimeout->GetValue() : 0;
}

void TMappingRequest::SetResponseTimeout(qint32 value)
{
    if (FResponseTimeout)
        FResponseTimeout->SetValue(value);
}
