// The module slots of a Profibus slave.
//
// Each slot (`TModule`) holds one configuration identifier of a GSD module:
// a module of several identifiers takes one slot per identifier, the first
// holding the module and the others, flagged as continuations, its
// continuation identifiers right after it. The slots are the source of the
// slave record's I/O parts: the configuration bytes, the modules' parameter
// bytes inside the user parameter data (after the GSD file's own), the input
// and output address tables and totals. Each slot places its input and
// output data in the master's input and output areas, whose usage it marks,
// and the slave's module list keeps the names of the modules per slot.
//
// Every change ends with `Rebuild`, so that the record and the module list
// always describe the slots. A stored slave's slots are rebuilt from its
// record and its module list.
#pragma once

#include "gateways/profibus/GSDModule.h"
#include "gateways/profibus/GSDUserPrm.h"
#include "gateways/profibus/ProfibusModuleList.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class IProfibusListView;
class TModuleIdentifiers;
class TProfibusDatabase;
class TProfibusDatabaseEntry;

class TModule : public IUserPrmBytes
{
public:
    static inline const QString NoSpaceText = QStringLiteral("Not enough free I/O Space - unable to add module.");

    // A slot of `identifier` (a module of the slave's GSD file or one of its
    // continuations). A new slot takes the identifier's default parameter
    // bytes and the first free input and output ranges (EUserConfigError
    // NoSpaceText when there are none); a slot rebuilt from the record takes
    // its addresses and parameter bytes from the record. A Universal Module
    // gets a definition of its own.
    TModule(bool isNew, const TGSDModule& identifier, TModuleIdentifiers& owner, int slotIndex, bool continuation);
    // A slot rebuilt from the record whose identifier is its own.
    TModule(std::unique_ptr<TGSDModule> identifier, TModuleIdentifiers& owner, int slotIndex);
    // Frees the slot's addresses.
    ~TModule() override;
    TModule(const TModule&) = delete;
    TModule& operator=(const TModule&) = delete;

    const TGSDModule& Identifier() const { return *FIdentifier; }
    // The slot's own Universal Module (which the module dialog redefines);
    // nullptr for any other slot.
    TGSDModule* UniversalIdentifier() const;
    TModuleIdentifiers& Owner() const { return *FOwner; }
    int SlotIndex() const { return FSlotIndex; }
    void SetSlotIndex(int index) { FSlotIndex = index; }
    bool IsContinuation() const { return FContinuation; }
    int InputLength() const { return FIdentifier->InputLength; }
    int OutputLength() const { return FIdentifier->OutputLength; }
    QString GetName() const { return FIdentifier->Name; }

    int InputAddress() const { return FInputAddress; }
    int OutputAddress() const { return FOutputAddress; }
    // True when the range of the slot's length from the address is free (the
    // slot's own range does not count); with `apply` the slot moves there.
    bool SetInputAddress(int address, bool apply);
    bool SetOutputAddress(int address, bool apply);
    void MarkUsage(bool mark, bool inputs, bool outputs);
    // What OK of the module dialog stores: a Universal Module takes the
    // definition (ignored for any other slot), and the slot moves to the
    // start addresses whose ranges are free; when anything changed the slot
    // table is rebuilt and the bus parameters calculated again. When they
    // cannot be, the slot keeps its identifier and its places, the record
    // describes it as before, and the error is raised. The slot's own areas
    // need not be marked when this is called; they are afterwards.
    void ApplyProperties(const TUniversalDefinition* definition, int inputStart, int outputStart);
    // Empty without data; the start for one byte; else "first..last".
    QString InputAddressText() const;
    QString OutputAddressText() const;

    // The offset of the slot's parameter bytes in the user parameter data:
    // the GSD file's User_Prm_Data_Len plus the parameter lengths of the
    // earlier slots; 0 without a GSD file.
    int PrmOffset() const;
    const QByteArray& PrmBytes() const { return FPrmBytes; }
    // Copies the parameter bytes to their place in the slave record.
    void WritePrmBytes();
    // Byte n of the parameter bytes (0 beyond the end); setting one beyond
    // the end is ignored, any other is copied into the slave record too.
    quint8 GetPrmByte(int n) const override;
    void SetPrmByte(int n, quint8 value) override;
    // The module-level parameters and the parameter bytes.
    void ShowPrmData(IProfibusListView& parameters, IProfibusListView& hex);

private:
    friend class TModuleIdentifiers;
    void PlaceNew();
    void PlaceStored();
    // The parameter bytes from the slave record at the slot's offset.
    void ReadStoredPrmBytes();
    // The slot holds another identifier of the same bytes.
    void Reassign(const TGSDModule& identifier, bool continuation);
    int StoredAddress(bool input) const;
    bool SetAddress(int& current, int length, bool input, int address, bool apply);

    const TGSDModule* FIdentifier;
    std::unique_ptr<TGSDModule> FOwnIdentifier;
    TModuleIdentifiers* FOwner;
    int FSlotIndex;
    bool FContinuation;
    int FInputAddress = 0;
    int FOutputAddress = 0;
    QByteArray FPrmBytes;
};

class TModuleIdentifiers
{
public:
    static inline const QString NoSlotsText = QStringLiteral("Not enough slots available to add specified module");

    // The slots of a stored slave, rebuilt from its record and its module
    // list (loaded from the database's module list file).
    explicit TModuleIdentifiers(TProfibusDatabaseEntry& slave);
    ~TModuleIdentifiers();
    TModuleIdentifiers(const TModuleIdentifiers&) = delete;
    TModuleIdentifiers& operator=(const TModuleIdentifiers&) = delete;

    TProfibusDatabaseEntry& Slave() const { return *FSlave; }
    TProfibusDatabase& Database() const;
    TModuleList& ModuleList() const { return *FModuleList; }
    int Count() const { return static_cast<int>(FSlots.size()); }
    TModule& Slot(int n) const { return *FSlots.at(static_cast<std::size_t>(n)); }

    // Appends the module and its continuations; answers the module's slot.
    // Refused (EUserConfigError, the slots unchanged) beyond the slot
    // maximum, beyond Max_Module, beyond the record's 244 configuration bytes
    // or 236 user parameter bytes, or without free I/O space.
    int AddModule(const TGSDModule& module);
    // The same at a slot (a continuation slot's module keeps its
    // continuations: the module goes after them); nothing when the slot
    // count has reached Max_Module. Answers the module's slot, -1 for none.
    int InsertModule(int index, const TGSDModule& module);
    // The module of a slot with its continuations; nothing for a
    // continuation slot.
    void DeleteModule(int index);
    // The module with its continuations towards the front: to `newIndex`;
    // towards the end: before the slot that was at `newIndex` (after the
    // last slot when there is none).
    void MoveModule(int current, int newIndex);
    // Slots without the continuation flag.
    int ModuleCount() const;
    // Rewrites the record's I/O parts from the slots and saves the module
    // list.
    void Rebuild();
    // The slots made again from the record and the module list, as when the
    // slave was loaded (after its GSD file came into the library).
    void RebuildSlotsFromRecord();
    // The totals stored in the record.
    int TotalInputLength() const;
    int TotalOutputLength() const;

private:
    void RebuildFromRecord();
    void IdentifyModules();
    void CheckAdd(const TGSDModule& module) const;
    // The end of the parameter bytes of the slots in the user parameter data.
    int PrmEnd() const;
    // New slots for the module and its continuations from `index` on.
    std::vector<std::unique_ptr<TModule>> MakeSlots(const TGSDModule& module, int index);
    // The index after the module at `index` and its continuations.
    int GroupEnd(int index) const;

    TProfibusDatabaseEntry* FSlave;
    std::unique_ptr<TModuleList> FModuleList;
    std::vector<std::unique_ptr<TModule>> FSlots;
};
