/*
 * Holds a slave's modules as a row of slots and keeps the slave's record, its module list and the
 * database's address areas in agreement with them. Slots are first parsed from the stored
 * configuration bytes, strictly in order, because each finds its address and parameters from the
 * slots before it. Adding, inserting, deleting or moving a module changes the row and then calls
 * Rebuild, which writes record and list anew. A slot marks its addresses as used once it is placed
 * and gives them back when it is destroyed, so the slave and its database must outlive it.
 */
#include "gateways/profibus/ProfibusModules.h"

#include "gateways/profibus/GSDFile.h"
#include "gateways/profibus/ProfibusDatabase.h"

#include <algorithm>
#include <utility>

namespace {

QString AddressText(int start, int length)
{
    // Start 10 gives "10..13" for length 4, "10" for length 1 and an empty text for length 0.
    if (length <= 0)
        return {};
    if (length == 1)
        return QString::number(start);
    return QStringLiteral("%1..%2").arg(QString::number(start), QString::number(start + length - 1));
}

// The module of the file a stored identifier stands for. The module list
// keeps the first 32 characters of a name, so a longer name of the file is
// found by them.
const TGSDModule* StoredModule(const TGSDFile& file, const TGSDModule& parsed)
{
    if (const TGSDModule* found = file.FindModule(parsed))
        return found;
    // Only a name of exactly 32 characters can be a cut one, so a shorter name without an exact
    // match is not in the file.
    if (parsed.Name.size() != TModuleListEntry::NameSize)
        return nullptr;
    // The first longer name with this beginning wins. Only names are compared here; the caller
    // checks that the module's bytes and parameters fit the record.
    for (const auto& module : file.Modules) {
        if (module->Name.size() > TModuleListEntry::NameSize && module->Name.startsWith(parsed.Name))
            return module.get();
    }
    return nullptr;
}

// Counts the parameters of the whole module, continuations included, since they are placed or
// refused together.
int PrmLengthOf(const TGSDModule& module)
{
    int length = static_cast<int>(module.PrmBytes.size());
    for (const auto& continuation : module.Continuations)
        length += static_cast<int>(continuation->PrmBytes.size());
    return length;
}

} // namespace

// ---- TModule ----

TModule::TModule(bool isNew, const TGSDModule& identifier, TModuleIdentifiers& owner, int slotIndex, bool continuation)
    : FIdentifier(&identifier), FOwner(&owner), FSlotIndex(slotIndex), FContinuation(continuation)
{
    // A universal module gets an identifier of its own, so defining it later does not alter the
    // one passed in. Any other identifier is only borrowed and must live as long as the slot uses
    // it.
    if (identifier.Universal) {
        FOwnIdentifier = TGSDModule::CreateUniversal(identifier.File);
        FIdentifier = FOwnIdentifier.get();
    }
    if (isNew)
        PlaceNew();
    else
        PlaceStored();
}

// The raw pointer has to be read before the identifier is moved. Members are initialised in the
// order of their declaration, so FIdentifier must stay declared ahead of FOwnIdentifier.
TModule::TModule(std::unique_ptr<TGSDModule> identifier, TModuleIdentifiers& owner, int slotIndex)
    : FIdentifier(identifier.get()), FOwnIdentifier(std::move(identifier)), FOwner(&owner), FSlotIndex(slotIndex),
      FContinuation(false)
{
    PlaceStored();
}

TModule::~TModule()
{
    MarkUsage(false, true, true);
}

TGSDModule* TModule::UniversalIdentifier() const
{
    // Null for an identifier borrowed from the GSD file as well as for an owned one that is not
    // universal.
    return FOwnIdentifier && FOwnIdentifier->Universal ? FOwnIdentifier.get() : nullptr;
}

void TModule::PlaceNew()
{
    FPrmBytes = FIdentifier->PrmBytes;
    const TProfibusDatabase& database = FOwner->Database();
    int input = 0;
    int output = 0;
    // Both areas are found before either is marked. When this throws the destructor does not run,
    // and there is no mark it would have had to remove.
    if (!database.FindFreeArea(input, InputLength(), true) || !database.FindFreeArea(output, OutputLength(), false))
        throw EUserConfigError(NoSpaceText);
    FInputAddress = input;
    FOutputAddress = output;
    MarkUsage(true, true, true);
}

void TModule::PlaceStored()
{
    // Unlike PlaceNew, this takes the addresses as the record gives them and marks them without
    // asking whether they are free.
    ReadStoredPrmBytes();
    FInputAddress = StoredAddress(true);
    FOutputAddress = StoredAddress(false);
    MarkUsage(true, true, true);
}

void TModule::ReadStoredPrmBytes()
{
    const TProfibusDatabaseEntry& slave = FOwner->Slave();
    const int offset = PrmOffset();
    // The length comes from the identifier and the content from the record. PrmOffset looks only
    // at earlier slots, so resizing this slot's bytes does not move its own offset.
    FPrmBytes = QByteArray(FIdentifier->ExtModulePrmDataLen, '\0');
    for (int i = 0; i < FPrmBytes.size(); ++i)
        FPrmBytes[i] = static_cast<char>(slave.GetUserPrmByte(offset + i));
}

int TModule::StoredAddress(bool input) const
{
    const auto lengthOf = [input](const TModule& slot) { return input ? slot.InputLength() : slot.OutputLength(); };
    if (lengthOf(*this) == 0)
        return 0;
    const TProfibusDatabaseEntry& slave = FOwner->Slave();
    const int count = slave.GetRecordByte(input ? ProfibusSlave::InputCount : ProfibusSlave::OutputCount);
    const int table = input ? ProfibusSlave::InputAddresses : ProfibusSlave::OutputAddresses;
    // A slot being built is not in the row yet, so the search ends at the slots that already
    // exist.
    const int earlier = std::min(FSlotIndex, FOwner->Count());
    // One stored address stands for a gapless run. With address 100 and lengths 2, 0 and 4, the
    // first slot is at 100, the second has no address and the third follows at 100 + 2 = 102.
    if (count == 1) {
        // Back to back: right after the nearest earlier slot with data.
        for (int j = earlier - 1; j >= 0; --j) {
            const TModule& before = FOwner->Slot(j);
            if (lengthOf(before) > 0)
                return (input ? before.FInputAddress : before.FOutputAddress) + lengthOf(before);
        }
        return slave.GetRecordWord(table);
    }
    // Otherwise each slot with data has a two-byte entry of its own. With lengths 2, 0 and 4 and
    // the table 100, 200, the third slot skips the empty one and reads entry 1, which is 200.
    int entry = 0;
    for (int j = 0; j < earlier; ++j) {
        if (lengthOf(FOwner->Slot(j)) > 0)
            ++entry;
    }
    return entry < ProfibusSlave::AddressEntries ? slave.GetRecordWord(table + 2 * entry) : 0;
}

void TModule::Reassign(const TGSDModule& identifier, bool continuation)
{
    // The old area is released while the old identifier still gives its length; marking again
    // afterwards uses the new length. The addresses stay, and the parameter bytes are left for the
    // caller to read again.
    MarkUsage(false, true, true);
    FOwnIdentifier.reset();
    FIdentifier = &identifier;
    FContinuation = continuation;
    MarkUsage(true, true, true);
}

bool TModule::SetAddress(int& current, int length, bool input, int address, bool apply)
{
    TProfibusDatabase& database = FOwner->Database();
    // The slot's own range is released first, so it may move onto part of itself: 4 bytes at 10
    // can go to 12. Without `apply` this is only a test, and the old range is marked again below.
    database.MarkArea(current, length, input, false);
    const bool free = database.IsAreaFree(address, length, input);
    // Only the address and its marks change here; the slave's record follows at the next Rebuild.
    if (free && apply)
        current = address;
    database.MarkArea(current, length, input, true);
    return free;
}

bool TModule::SetInputAddress(int address, bool apply)
{
    return SetAddress(FInputAddress, InputLength(), true, address, apply);
}

bool TModule::SetOutputAddress(int address, bool apply)
{
    return SetAddress(FOutputAddress, OutputLength(), false, address, apply);
}

void TModule::ApplyProperties(const TUniversalDefinition* definition, int inputStart, int outputStart)
{
    TProfibusDatabase& database = FOwner->Database();
    const int oldInput = FInputAddress;
    const int oldOutput = FOutputAddress;
    // Copied before the definition is replaced, to tell below whether the new one differs at all.
    const QByteArray oldBytes = FIdentifier->Bytes;
    // Both ranges are released under the old lengths, before a new definition can change them, and
    // so do not block the checks below.
    MarkUsage(false, true, true);
    std::unique_ptr<TGSDModule> old;
    // A definition counts only for a slot that owns a universal identifier; for others just the
    // addresses are handled.
    if (definition != nullptr && UniversalIdentifier() != nullptr) {
        // A definition of its own, the old one kept until the bus takes it.
        auto defined = TGSDModule::CreateUniversal(FOwnIdentifier->File);
        defined->DefineUniversal(*definition);
        old = std::exchange(FOwnIdentifier, std::move(defined));
        FIdentifier = FOwnIdentifier.get();
    }
    // A start that is taken raises no error; the slot keeps the address it had.
    if (database.IsAreaFree(inputStart, InputLength(), true))
        FInputAddress = inputStart;
    if (database.IsAreaFree(outputStart, OutputLength(), false))
        FOutputAddress = outputStart;
    MarkUsage(true, true, true);
    // Nothing was changed, so the record is not rewritten and the database is not marked modified.
    if (!old && FInputAddress == oldInput && FOutputAddress == oldOutput)
        return;
    if (old && FIdentifier->Bytes == oldBytes && FInputAddress == oldInput && FOutputAddress == oldOutput) {
        // Defined as it was.
        FOwnIdentifier = std::move(old);
        // FIdentifier pointed at the object just replaced and must follow the owner, here and in
        // the rollback below.
        FIdentifier = FOwnIdentifier.get();
        return;
    }
    // The bus calculation works on the rebuilt record and can refuse it. The old state is then put
    // back in memory and written by a second Rebuild before the error goes on.
    try {
        FOwner->Rebuild();
        database.CalcBusParameters();
    } catch (...) {
        // The new ranges are released before definition and addresses return, because the marks
        // are found through the current values.
        MarkUsage(false, true, true);
        if (old) {
            FOwnIdentifier = std::move(old);
            FIdentifier = FOwnIdentifier.get();
        }
        FInputAddress = oldInput;
        FOutputAddress = oldOutput;
        MarkUsage(true, true, true);
        FOwner->Rebuild();
        throw;
    }
}

// Works with the lengths and addresses of the moment. Whoever changes either must release before
// the change and mark after it, or marks stay behind on addresses no slot uses.
void TModule::MarkUsage(bool mark, bool inputs, bool outputs)
{
    TProfibusDatabase& database = FOwner->Database();
    if (inputs)
        database.MarkArea(FInputAddress, InputLength(), true, mark);
    if (outputs)
        database.MarkArea(FOutputAddress, OutputLength(), false, mark);
}

QString TModule::InputAddressText() const
{
    return AddressText(FInputAddress, InputLength());
}

QString TModule::OutputAddressText() const
{
    return AddressText(FOutputAddress, OutputLength());
}

int TModule::PrmOffset() const
{
    const TProfibusDatabaseEntry& slave = FOwner->Slave();
    if (!slave.GetGSDFile())
        return 0;
    // The slave's own parameters come first, then those of each slot in order: with 5 own bytes
    // and earlier slots of 3 and 0, this slot starts at 8.
    int offset = slave.GSDUserPrmDataLen();
    // The result is right only while FSlotIndex matches the slot's place in the row, which Rebuild
    // restores after every change.
    const int earlier = std::min(FSlotIndex, FOwner->Count());
    for (int j = 0; j < earlier; ++j)
        offset += static_cast<int>(FOwner->Slot(j).FPrmBytes.size());
    return offset;
}

void TModule::WritePrmBytes()
{
    TProfibusDatabaseEntry& slave = FOwner->Slave();
    const int offset = PrmOffset();
    for (int i = 0; i < FPrmBytes.size(); ++i)
        slave.SetUserPrmByte(offset + i, static_cast<quint8>(FPrmBytes[i]));
}

quint8 TModule::GetPrmByte(int n) const
{
    // A position outside the module's bytes reads as 0, and SetPrmByte ignores it.
    return n >= 0 && n < FPrmBytes.size() ? static_cast<quint8>(FPrmBytes[n]) : 0;
}

void TModule::SetPrmByte(int n, quint8 value)
{
    if (n < 0 || n >= FPrmBytes.size())
        return;
    FPrmBytes[n] = static_cast<char>(value);
    // The record is updated at once, so a changed parameter needs no Rebuild.
    WritePrmBytes();
}

void TModule::ShowPrmData(IProfibusListView& parameters, IProfibusListView& hex)
{
    // For a slave without a GSD file, which has no parameter definitions to show.
    static const TExtUserPrmDataList none;
    const TGSDFile* file = FOwner->Slave().GetGSDFile().get();
    ::ShowPrmData(parameters, hex, FIdentifier->PrmRefs, file != nullptr ? file->ExtUserPrmData : none, *this,
                  static_cast<int>(FPrmBytes.size()));
}

// ---- TModuleIdentifiers ----

TModuleIdentifiers::TModuleIdentifiers(TProfibusDatabaseEntry& slave) : FSlave(&slave)
{
    const TProfibusDatabase& database = Database();
    // Loaded before the slots are built, because they take their modules' names from it.
    FModuleList = std::make_unique<TModuleList>(database.GetMap(), false, static_cast<quint16>(slave.NodeAddress()),
                                                database.GetModuleListFileName());
    RebuildFromRecord();
}

TModuleIdentifiers::~TModuleIdentifiers()
{
    // Slots first: they free their addresses in the database's areas.
    FSlots.clear();
}

TProfibusDatabase& TModuleIdentifiers::Database() const
{
    return FSlave->Database();
}

void TModuleIdentifiers::RebuildSlotsFromRecord()
{
    // The old slots give their addresses back first.
    FSlots.clear();
    RebuildFromRecord();
}

void TModuleIdentifiers::RebuildFromRecord()
{
    const TGSDFile* file = FSlave->GetGSDFile().get();
    // The stored length includes 2 beyond the configuration bytes, as Rebuild writes it: 7 means 5
    // bytes. A length below 2 gives none, and a too large one is held to what the record has room
    // for.
    const int count = std::clamp(FSlave->GetRecordWord(ProfibusSlave::CfgDataLen) - 2, 0, int(ProfibusSlave::CfgBytes));
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(static_cast<char>(FSlave->GetRecordByte(ProfibusSlave::CfgData + i)));

    int position = 0;
    // `module` counts modules, not slots, because the module list has one entry per module while
    // continuations take slots of their own.
    for (int module = 0; position < bytes.size(); ++module) {
        std::unique_ptr<TGSDModule> parsed = TGSDModule::Parse(bytes, position);
        if (module < FModuleList->GetCount())
            parsed->Name = FModuleList->GetModuleEntry(module)->GetName();
        const TGSDModule* found = file != nullptr ? StoredModule(*file, *parsed) : nullptr;
        // A module of the file stands for the stored bytes only when its
        // own bytes and parameters fit where the record keeps them.
        if (found != nullptr && (found->Universal || position + found->GetAllCfgBytes().size() > bytes.size() ||
                                 PrmEnd() + PrmLengthOf(*found) > ProfibusSlave::UserPrmBytes))
            found = nullptr;
        if (found != nullptr) {
            // Each slot joins the row before the next is built: Count() is then the new slot's
            // index, and its address and parameter offset are worked out from the slots already
            // there.
            FSlots.push_back(std::make_unique<TModule>(false, *found, *this, Count(), false));
            for (const auto& continuation : found->Continuations)
                FSlots.push_back(std::make_unique<TModule>(false, *continuation, *this, Count(), true));
            // Steps over the bytes of the continuations too, so the next parse starts at the next
            // module.
            position += static_cast<int>(found->GetAllCfgBytes().size());
        } else {
            // Bytes that match no usable module of the file are kept as a universal module owning
            // the parsed identifier, so a later Rebuild writes them back.
            parsed->Universal = true;
            parsed->Name = TGSDModule::UniversalName;
            parsed->File = file;
            position += parsed->TotalCount;
            FSlots.push_back(std::make_unique<TModule>(std::move(parsed), *this, Count()));
        }
    }
    // Without stored names nothing could be matched by name, so modules are looked for by their
    // bytes instead.
    if (FModuleList->GetCount() == 0)
        IdentifyModules();
}

// Where the parameters of the next module would begin, given the slots built so far.
int TModuleIdentifiers::PrmEnd() const
{
    int end = FSlave->GSDUserPrmDataLen();
    for (const auto& slot : FSlots)
        end += static_cast<int>(slot->PrmBytes().size());
    return end;
}

void TModuleIdentifiers::IdentifyModules()
{
    const TGSDFile* file = FSlave->GetGSDFile().get();
    if (file == nullptr)
        return;
    std::vector<std::pair<const TGSDModule*, QByteArray>> candidates;
    for (const auto& module : file->Modules) {
        // Only modules with continuations are looked for; they are the ones whose bytes were split
        // over several slots.
        if (!module->Continuation && !module->Continuations.empty())
            candidates.emplace_back(module.get(), module->GetAllCfgBytes());
    }
    if (candidates.empty())
        return;
    // Joined in slot order, so `position` and the slot index `i` advance together below.
    QByteArray bytes;
    for (const auto& slot : FSlots)
        bytes += slot->Identifier().Bytes;

    int position = 0;
    for (int i = 0; i < Count();) {
        // The longest match wins: when a module of 2 bytes and one of 3 both fit here, the one of
        // 3 is taken.
        const std::pair<const TGSDModule*, QByteArray>* best = nullptr;
        for (const auto& candidate : candidates) {
            const QByteArray& all = candidate.second;
            if (all.size() <= bytes.size() - position && bytes.mid(position, all.size()) == all &&
                (best == nullptr || all.size() > best->second.size()))
                best = &candidate;
        }
        if (best == nullptr) {
            // No module starts here, so the slot stays as it was parsed.
            position += Slot(i).Identifier().TotalCount;
            ++i;
            continue;
        }
        const TGSDModule& module = *best->first;
        Slot(i).Reassign(module, false);
        position += module.TotalCount;
        ++i;
        for (const auto& continuation : module.Continuations) {
            if (i >= Count())
                break;
            // The slots behind the first become its continuations, one for each, so that the group
            // is moved and deleted as a whole from now on.
            Slot(i).Reassign(*continuation, true);
            position += continuation->TotalCount;
            ++i;
        }
    }
    // The modules found may carry parameters: their bytes are where the
    // record keeps them.
    for (const auto& slot : FSlots)
        slot->ReadStoredPrmBytes();
}

int TModuleIdentifiers::ModuleCount() const
{
    return static_cast<int>(std::count_if(
        FSlots.begin(), FSlots.end(), [](const std::unique_ptr<TModule>& slot) { return !slot->IsContinuation(); }));
}

int TModuleIdentifiers::TotalInputLength() const
{
    return FSlave->GetRecordByte(ProfibusSlave::TotalInputLength);
}

int TModuleIdentifiers::TotalOutputLength() const
{
    return FSlave->GetRecordByte(ProfibusSlave::TotalOutputLength);
}

int TModuleIdentifiers::GroupEnd(int index) const
{
    // One past the last slot of the module: a module at 2 with continuations at 3 and 4 ends at 5.
    int end = index + 1;
    while (end < Count() && Slot(end).IsContinuation())
        ++end;
    return end;
}

void TModuleIdentifiers::CheckAdd(const TGSDModule& module) const
{
    const TGSDFile* file = FSlave->GetGSDFile().get();
    // Without a GSD file both limits are 0.
    const int slotMax = file != nullptr ? file->SlotMax : 0;
    const int maxModule = file != nullptr ? file->MaxModule : 0;
    // This limit counts identifiers, the next one modules: a module with two continuations takes
    // three slots but counts as one module.
    if (slotMax < Count() + module.IdentifierCount())
        throw EUserConfigError(NoSlotsText);
    if (maxModule < ModuleCount() + 1)
        throw EUserConfigError(QStringLiteral("Max_Module = %1. Cannot exceed this many I/O Modules.").arg(maxModule));
    // The record holds 244 configuration bytes and 236 user parameter bytes.
    int configBytes = module.Universal ? 1 : static_cast<int>(module.GetAllCfgBytes().size());
    // A new universal module is counted with one configuration byte and no parameters.
    int prmBytes = FSlave->GSDUserPrmDataLen() + (module.Universal ? 0 : PrmLengthOf(module));
    for (const auto& slot : FSlots) {
        configBytes += slot->Identifier().TotalCount;
        prmBytes += static_cast<int>(slot->PrmBytes().size());
    }
    // With 240 bytes in use, a module of 4 still fits and one of 5 is refused.
    if (configBytes > ProfibusSlave::CfgBytes)
        throw EUserConfigError(
            QStringLiteral("The configuration data of a slave cannot exceed %1 bytes.").arg(ProfibusSlave::CfgBytes));
    if (prmBytes > ProfibusSlave::UserPrmBytes)
        throw EUserConfigError(QStringLiteral("The user parameter data of a slave cannot exceed %1 bytes.")
                                   .arg(ProfibusSlave::UserPrmBytes));
}

std::vector<std::unique_ptr<TModule>> TModuleIdentifiers::MakeSlots(const TGSDModule& module, int index)
{
    // Made before any is placed among the slots: a slot that finds no space
    // takes the ones made before it with it.
    std::vector<std::unique_ptr<TModule>> made;
    // Each slot marks its addresses as it is made, so the next one finds a different free area.
    made.push_back(std::make_unique<TModule>(true, module, *this, index, false));
    for (const auto& continuation : module.Continuations)
        made.push_back(
            std::make_unique<TModule>(true, *continuation, *this, index + static_cast<int>(made.size()), true));
    return made;
}

int TModuleIdentifiers::AddModule(const TGSDModule& module)
{
    // Refuses before any slot is made; an exception here or in MakeSlots leaves the row unchanged.
    CheckAdd(module);
    const int index = Count();
    for (auto& slot : MakeSlots(module, index))
        FSlots.push_back(std::move(slot));
    Rebuild();
    return index;
}

int TModuleIdentifiers::InsertModule(int index, const TGSDModule& module)
{
    CheckAdd(module);
    const TGSDFile* file = FSlave->GetGSDFile().get();
    if (Count() >= (file != nullptr ? file->MaxModule : 0))
        return -1;
    // An index past the end appends.
    index = std::clamp(index, 0, Count());
    if (index < Count() && Slot(index).IsContinuation()) {
        // Never between a module and its continuations.
        int start = index;
        while (start > 0 && Slot(start).IsContinuation())
            --start;
        // Back to the module's first slot, then past its last: with a module at 2 and
        // continuations at 3 and 4, inserting at 4 puts the new one at 5.
        index = GroupEnd(start);
    }
    std::vector<std::unique_ptr<TModule>> made = MakeSlots(module, index);
    FSlots.insert(FSlots.begin() + index, std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    // The slots behind the new ones still hold their old indexes until Rebuild numbers them again.
    Rebuild();
    return index;
}

void TModuleIdentifiers::DeleteModule(int index)
{
    // A continuation cannot be deleted by itself; it goes with its module.
    if (index < 0 || index >= Count() || Slot(index).IsContinuation())
        return;
    // From the last slot to the first, so the indexes still to be erased stay valid. Each erased
    // slot gives its addresses back.
    for (int last = GroupEnd(index) - 1; last >= index; --last)
        FSlots.erase(FSlots.begin() + last);
    Rebuild();
}

void TModuleIdentifiers::MoveModule(int current, int newIndex)
{
    if (current < 0 || current >= Count() || Slot(current).IsContinuation())
        return;
    const int end = GroupEnd(current);
    // The module goes before the slot that was at the new index (after the
    // last slot when there is none); a continuation there stands for its
    // whole module.
    int at = std::max(newIndex, 0);
    if (at < Count() && Slot(at).IsContinuation()) {
        int start = at;
        while (start > 0 && Slot(start).IsContinuation())
            --start;
        // Moving down puts the module behind the group it lands in, moving up puts it in front, so
        // neither group is split.
        at = newIndex > current ? GroupEnd(start) : start;
    }
    // A target inside the module's own slots changes nothing, and the record is not rewritten.
    if (at >= current && at < end)
        return;
    // Remembered as a pointer because erasing shifts the indexes: with a module taken from slot 0,
    // the former slot 3 is at 2. The slot objects themselves stay where they are.
    TModule* anchor = at < Count() ? &Slot(at) : nullptr;
    // The slots are moved, not destroyed, so their addresses stay marked. Until the erase the row
    // holds null pointers here and must not be used.
    std::vector<std::unique_ptr<TModule>> group(std::make_move_iterator(FSlots.begin() + current),
                                                std::make_move_iterator(FSlots.begin() + end));
    FSlots.erase(FSlots.begin() + current, FSlots.begin() + end);
    const auto target = anchor != nullptr
                            ? std::find_if(FSlots.begin(), FSlots.end(),
                                           [&](const std::unique_ptr<TModule>& s) { return s.get() == anchor; })
                            : FSlots.end();
    FSlots.insert(target, std::make_move_iterator(group.begin()), std::make_move_iterator(group.end()));
    Rebuild();
}

void TModuleIdentifiers::Rebuild()
{
    using namespace ProfibusSlave;
    TProfibusDatabaseEntry& slave = *FSlave;
    Database().SetModified(true);

    // Configuration and parameter data.
    const int ownPrm = slave.GSDUserPrmDataLen();
    // Cleared first, so a shorter configuration leaves no bytes of the former one.
    for (int i = 0; i < CfgBytes; ++i)
        slave.SetRecordByte(CfgData + i, 0);
    // Starts behind the slave's own parameters, which no slot owns and which must survive.
    for (int n = ownPrm; n < UserPrmBytes; ++n)
        slave.SetUserPrmByte(n, 0);
    int configBytes = 0;
    int inputTotal = 0;
    int outputTotal = 0;
    int prmTotal = 0;
    for (int i = 0; i < Count(); ++i) {
        TModule& slot = Slot(i);
        // The index has to be set before WritePrmBytes, which finds its place in the record
        // through it.
        slot.SetSlotIndex(i);
        slot.WritePrmBytes();
        for (const char byte : slot.Identifier().Bytes) {
            // Bytes beyond the record's room are not written, though they are counted; the length
            // stored below is capped to match.
            if (configBytes < CfgBytes)
                slave.SetRecordByte(CfgData + configBytes, static_cast<quint8>(byte));
            ++configBytes;
        }
        inputTotal += slot.InputLength();
        outputTotal += slot.OutputLength();
        prmTotal += static_cast<int>(slot.PrmBytes().size());
    }
    slave.SetRecordWord(CfgDataLen, static_cast<quint16>(2 + std::min(configBytes, int(CfgBytes))));
    // With 5 own parameter bytes and 3 from modules this stores 9 + 8 = 17.
    slave.SetRecordWord(PrmDataLen, static_cast<quint16>(9 + std::min(ownPrm + prmTotal, int(UserPrmBytes))));
    slave.SetRecordByte(ProfibusSlave::TotalInputLength, static_cast<quint8>(inputTotal));
    slave.SetRecordByte(ProfibusSlave::TotalOutputLength, static_cast<quint8>(outputTotal));

    // Address tables: one address when the ranges are back to back.
    const auto writeTable = [&](bool input) {
        const int table = input ? InputAddresses : OutputAddresses;
        std::vector<int> starts;
        bool backToBack = true;
        int next = -1;
        // Slots without data in this direction are passed over and do not break a run. Ranges 100
        // to 101 and 102 to 105 store the single address 100; ranges starting at 100 and 200 store
        // both.
        for (const auto& slot : FSlots) {
            const int length = input ? slot->InputLength() : slot->OutputLength();
            if (length == 0)
                continue;
            const int start = input ? slot->InputAddress() : slot->OutputAddress();
            if (next >= 0 && start != next)
                backToBack = false;
            next = start + length;
            starts.push_back(start);
        }
        // StoredAddress reads a count of 1 as such a run, so count and table must be written by
        // the same rule it uses.
        if (backToBack && starts.size() > 1)
            starts.resize(1);
        if (starts.size() > std::size_t(AddressEntries))
            starts.resize(AddressEntries);
        for (int j = 0; j < AddressEntries; ++j)
            slave.SetRecordWord(table + 2 * j, j < int(starts.size()) ? static_cast<quint16>(starts[j]) : 0);
        slave.SetRecordByte(input ? InputCount : OutputCount, static_cast<quint8>(starts.size()));
        return static_cast<int>(starts.size());
    };
    const int inputs = writeTable(true);
    const int outputs = writeTable(false);
    // Two bytes for each stored address beyond the fixed 4: one input and two output addresses
    // give 4 + 6 = 10.
    slave.SetRecordWord(AddTabLen, static_cast<quint16>(4 + 2 * (inputs + outputs)));
    slave.UpdateSlaveParaLen();
    // Without a file the record keeps the value it had.
    if (const TGSDFile* file = slave.GetGSDFile().get())
        slave.SetRecordByte(MaxDiagDataLen, file->MaxDiagDataLen);

    // The module list: one entry per module.
    FModuleList->DeleteAllEntries();
    for (const auto& slot : FSlots) {
        // RebuildFromRecord pairs entries with modules by their order, so an entry for a
        // continuation would shift every name after it.
        if (slot->IsContinuation())
            continue;
        TModuleListEntry* entry = FModuleList->GetModuleEntry(FModuleList->AppendEntry());
        entry->SetSlotIndex(static_cast<quint8>(slot->SlotIndex()));
        // The entry cuts the name to 32 characters, which is why StoredModule also searches by the
        // beginning of a name.
        entry->SetName(slot->GetName());
        entry->SetByteCount(static_cast<quint8>(slot->Identifier().TotalCount));
        entry->SetPrmLength(static_cast<quint8>(slot->PrmBytes().size()));
    }
    // The module list goes to its file at once, whereas the database with the slave's record is
    // only marked modified here.
    FModuleList->SaveToFile();
}
