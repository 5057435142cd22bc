/*
 * Keeps a PROFIBUS configuration in memory, as one master header and a record for each slave, and
 * shows it in list views. Slaves find their GSD file through the ident number in their record and
 * hold their modules in slots. Changes go into the record words first; the module lists, the list
 * views and the bus parameters are brought into line after that. The database owns two byte maps
 * of used input and output addresses, which must outlive the slaves that mark them. The
 * configuration and the module lists go to two separate files, both named after the gateway's unit
 * address, so a change of that address moves both.
 */
#include "gateways/profibus/ProfibusDatabase.h"

#include "foundation/services/Prompt.h"
#include "foundation/srecord/SRecordText.h"
#include "gateways/images/WireBytes.h"
#include "gateways/profibus/GSDLibrary.h"
#include "gateways/profibus/ProfibusModules.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {

// The maker named in the master's row of the station list.
const QString MakerName = QStringLiteral("KavroTech");

// Without a map or a gateway unit the folder is empty, and a file name built from it is then
// relative to the current directory.
QString FolderOf(const IUserConfigMap* map)
{
    const IUserConfigUnit* unit = map != nullptr ? map->GetGatewayUnit() : nullptr;
    return unit != nullptr ? unit->GetProjectFolder() : QString();
}

quint16 AddressWordOf(const IUserConfigMap* map)
{
    const IUserConfigUnit* unit = map != nullptr ? map->GetGatewayUnit() : nullptr;
    return unit != nullptr ? unit->GetAddressWord() : 0;
}

// Runs before the base class is constructed, so it works from the map alone and uses the static
// AddressDigits. If that throws for a bad unit address, no database comes into being.
TUserConfigSetup DatabaseSetup(const IUserConfigMap* map)
{
    TUserConfigSetup setup;
    setup.TypeWord = TProfibusDatabase::RecordType;
    setup.FileName = FolderOf(map) + QStringLiteral("PMCfg") + TProfibusDatabase::AddressDigits(AddressWordOf(map)) +
                     QStringLiteral(".bin");
    setup.EntriesClass = [](TUserConfig& owner) { return std::make_unique<TProfibusDatabaseEntries>(owner); };
    return setup;
}

// Gives the list the columns unless it has them already.
void SetColumnsOnce(IProfibusListView& list, const QList<TProfibusListColumn>& columns)
{
    QStringList captions;
    for (const TProfibusListColumn& column : columns)
        captions.append(column.Caption);
    // Only the captions are compared. A list with the same captions but other widths keeps its
    // widths.
    if (list.ColumnCaptions() != captions)
        list.SetColumns(columns);
}

// A file that still has content may hold another gateway's records, so only one of zero bytes
// goes.
void RemoveIfEmpty(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (info.exists() && info.size() == 0)
        QFile::remove(fileName);
}

} // namespace

IProfibusMasterConfig::~IProfibusMasterConfig() = default;

// ---- TProfibusDatabaseEntry ----

TProfibusDatabaseEntry::TProfibusDatabaseEntry(TUserConfig& owner, int index) : TUserConfigEntry(owner, index)
{
    const quint16 ident = IdentNumber();
    // Ident 0 means the record has not been filled from a GSD file yet, as in a slave just
    // appended, so nothing is looked up and no error is shown. A missing file is reported but does
    // not stop construction: FGSDFile stays null, which the methods below allow for. Only the
    // digits are put in upper case, so 2858 reads 0x0B2A.
    if (ident != 0) {
        FGSDFile = TheGSDLibrary().FindByIdent(ident);
        if (!FGSDFile)
            ShowError(QStringLiteral("Unable to find GSD file for Ident = 0x") +
                      QStringLiteral("%1").arg(ident, 4, 16, QLatin1Char('0')).toUpper());
    }
    // The slots come last because they are handed this entry, whose GSD file must be settled by
    // then.
    FSlots = std::make_unique<TModuleIdentifiers>(*this);
}

TProfibusDatabaseEntry::~TProfibusDatabaseEntry() = default;

TProfibusDatabase& TProfibusDatabaseEntry::Database() const
{
    // The cast is unchecked. It holds because the database's constructor names this class as its
    // entry class.
    return static_cast<TProfibusDatabase&>(GetOwner());
}

quint8 TProfibusDatabaseEntry::GetRecordByte(int n) const
{
    return GetWireByte(*this, n);
}

void TProfibusDatabaseEntry::SetRecordByte(int n, quint8 value)
{
    SetWireByte(*this, n, value);
}

quint16 TProfibusDatabaseEntry::GetRecordWord(int n) const
{
    return GetWireWord(*this, n);
}

void TProfibusDatabaseEntry::SetRecordWord(int n, quint16 value)
{
    SetWireWord(*this, n, value);
}

int TProfibusDatabaseEntry::NodeAddress() const
{
    return GetRecordWord(ProfibusSlave::StationAddress);
}

void TProfibusDatabaseEntry::SetNodeAddress(int address)
{
    // Station addresses stay unique.
    if (address <= 0 || address > 125 || address == NodeAddress() || Database().StationAddressTaken(address))
        return;
    const int old = NodeAddress();
    // The record changes before KeepModuleListAt runs, because that looks for a slave still
    // standing at the old address and must not find this one. The module list follows to the new
    // key in between, so that a slave left behind writes its list back last.
    SetRecordWord(ProfibusSlave::StationAddress, static_cast<quint16>(address));
    FSlots->ModuleList().SetUnitAddressWord(static_cast<quint16>(address));
    Database().KeepModuleListAt(old);
    Database().SetModified(true);
}

quint8 TProfibusDatabaseEntry::GetUserPrmByte(int n) const
{
    // Indexes count from the start of the user parameter data, not of the record. The check keeps
    // them from reaching neighbouring fields: reading outside gives 0, and writing outside does
    // nothing.
    if (n < 0 || n >= ProfibusSlave::UserPrmBytes)
        return 0;
    return GetRecordByte(ProfibusSlave::UserPrmData + n);
}

void TProfibusDatabaseEntry::SetUserPrmByte(int n, quint8 value)
{
    // Writing the value already there leaves the database unmodified.
    if (n < 0 || n >= ProfibusSlave::UserPrmBytes || GetUserPrmByte(n) == value)
        return;
    SetRecordByte(ProfibusSlave::UserPrmData + n, value);
    Database().SetModified(true);
}

bool TProfibusDatabaseEntry::WatchdogOn() const
{
    return (GetRecordByte(ProfibusSlave::StationStatus) & ProfibusSlave::WatchdogOnBit) != 0;
}

void TProfibusDatabaseEntry::SetWatchdogOn(bool on)
{
    if (on == WatchdogOn())
        return;
    // The status byte also carries the sync and freeze bits set in FillFromGSDFile, so only the
    // watchdog bit is changed.
    const quint8 status = GetRecordByte(ProfibusSlave::StationStatus);
    SetRecordByte(ProfibusSlave::StationStatus, static_cast<quint8>(on ? status | ProfibusSlave::WatchdogOnBit
                                                                       : status & ~ProfibusSlave::WatchdogOnBit));
    Database().SetModified(true);
}

bool TProfibusDatabaseEntry::TakeGSDFile(std::shared_ptr<const TGSDFile> file)
{
    // Compares pointers, not contents: a second object read from the same file counts as a new
    // one. The result tells the caller whether the slots were rebuilt.
    if (file == FGSDFile)
        return false;
    // The old slots hold identifiers of the old file: it lives until they
    // have gone.
    const std::shared_ptr<const TGSDFile> old = std::exchange(FGSDFile, std::move(file));
    FSlots->RebuildSlotsFromRecord();
    return true;
}

int TProfibusDatabaseEntry::GSDUserPrmDataLen() const
{
    return FGSDFile ? FGSDFile->UserPrmDataLen : 0;
}

// Must run after a change to one of the length fields it adds up. A slave filled without a GSD
// file has 16 + 9 + 2 + 4 + 6 + 2 = 39; one with 5 bytes of user parameters has 44.
void TProfibusDatabaseEntry::UpdateSlaveParaLen()
{
    using namespace ProfibusSlave;
    const int length = 16 + GetRecordWord(PrmDataLen) + GetRecordWord(CfgDataLen) + GetRecordWord(AddTabLen) +
                       GetRecordWord(SlaveUserDataLen) + GetRecordWord(FurtherBlockLen);
    SetRecordWord(SlaveParaLen, static_cast<quint16>(length));
}

void TProfibusDatabaseEntry::FillFromGSDFile(std::shared_ptr<const TGSDFile> file)
{
    using namespace ProfibusSlave;
    // Checked before the first write, so a file with too much data leaves both the record and the
    // current GSD file as they were.
    if (file && file->UserPrmData.size() > UserPrmBytes)
        throw EUserConfigError(
            QStringLiteral("The user parameter data of a slave cannot exceed %1 bytes.").arg(UserPrmBytes));
    FGSDFile = std::move(file);
    const TProfibusDatabase& database = Database();
    // The configuration length includes two bytes besides the data, as the limit in CheckRecords
    // shows, so 2 stands for no configuration data.
    SetRecordWord(CfgDataLen, 2);
    SetRecordWord(AddTabLen, 4);
    SetRecordWord(SlaveUserDataLen, 6);
    SetRecordWord(FurtherBlockLen, 2);
    SetRecordByte(WDFact1, database.GetWDFact1());
    SetRecordByte(WDFact2, database.GetWDFact2());
    // The first MinTsdr is the field in the slave's record; the qualified one is the master's
    // field it is copied from.
    SetRecordByte(MinTsdr, static_cast<quint8>(database.GetMasterWord(ProfibusMaster::MinTsdr)));
    SetRecordByte(StationStatus, WatchdogOnBit);
    SetRecordWord(PrmDataLen, 9);
    // Without a file the slave keeps the defaults written so far, and its ident number is left
    // alone.
    if (!FGSDFile)
        return;
    const TGSDFile& gsd = *FGSDFile;
    // The 9 bytes are there even without user parameters; 5 bytes of them give 14.
    SetRecordWord(PrmDataLen, static_cast<quint16>(gsd.UserPrmDataLen + 9));
    SetRecordByte(StationStatus,
                  static_cast<quint8>(WatchdogOnBit | (gsd.SyncModeSupp ? 0x20 : 0) | (gsd.FreezeModeSupp ? 0x10 : 0)));
    // The name needs its namespace here, because the method IdentNumber of this class would be
    // found first.
    SetRecordWord(ProfibusSlave::IdentNumber, gsd.IdentNumber);
    SetRecordByte(GroupIdent, 0);
    for (int n = 0; n < gsd.UserPrmData.size(); ++n)
        SetRecordByte(UserPrmData + n, static_cast<quint8>(gsd.UserPrmData[n]));
    // A fail-safe DPV1 slave without the extra data types gets 0x80 + 0x20 + 0x08 = 0xA8.
    SetRecordByte(SlFlag, static_cast<quint8>(0x80 | (gsd.FailSafe ? 0x20 : 0) | (gsd.DPV1Slave ? 0x08 : 0) |
                                              (gsd.DPV1DataTypes ? 0x04 : 0)));
    SetRecordByte(SlaveType, 0);
    SetRecordByte(MaxDiagDataLen, gsd.MaxDiagDataLen);
    SetRecordByte(MaxAlarmLen, 0);
    SetRecordByte(MaxChannelDataLength, gsd.C1MaxDataLen);
    SetRecordByte(DiagUpdDelay, 0);
    SetRecordByte(AlarmMode, 0);
    SetRecordByte(AddSlFlag, 0);
    SetRecordWord(C1Timeout, gsd.C1ResponseTimeout);
}

bool TProfibusDatabaseEntry::CheckSlaveIOLimits(int inputLength, int outputLength) const
{
    // Only modular stations are limited. A slave without a GSD file passes too, since there are no
    // limits to compare with.
    if (!FGSDFile || !FGSDFile->ModularStation)
        return true;
    const QString lineEnd = QStringLiteral("\n\r");
    const int inputs = FSlots->TotalInputLength();
    // The maximum itself is allowed: with a limit of 64 and 60 bytes in use, a module of 4 fits
    // and one of 5 is refused with a warning. Nothing is changed here, so the caller only has to
    // stop.
    if (FGSDFile->MaxInputLen < inputs + inputLength) {
        MessageDlg(QStringLiteral("Current Input Length = %1.").arg(inputs) + lineEnd +
                       QStringLiteral("Maximum Input Length = %1.").arg(FGSDFile->MaxInputLen) + lineEnd +
                       QStringLiteral("Unable to add Module with Input Length = %1").arg(inputLength),
                   TMsgDlgType::mtWarning, mbOK);
        return false;
    }
    const int outputs = FSlots->TotalOutputLength();
    if (FGSDFile->MaxOutputLen < outputs + outputLength) {
        MessageDlg(QStringLiteral("Current Output Length = %1.").arg(outputs) + lineEnd +
                       QStringLiteral("Maximum Output Length = %1.").arg(FGSDFile->MaxOutputLen) + lineEnd +
                       QStringLiteral("Unable to add Module with Output Length = %1").arg(outputLength),
                   TMsgDlgType::mtWarning, mbOK);
        return false;
    }
    return true;
}

void TProfibusDatabaseEntry::AddModuleAt(IProfibusListView& list, int row, const TGSDModule& module)
{
    // Universal modules skip the length check.
    if (!module.Universal && !CheckSlaveIOLimits(module.AllInputLength(), module.AllOutputLength()))
        return;
    const TProfibusRowData data = list.RowData(row);
    TModule* const* slot = std::get_if<TModule*>(&data);
    // The module goes in at the selected slot only if that row belongs to this very slave. An
    // empty row, or a row of something else, means it is added through AddModule instead.
    const int index = slot != nullptr && &(*slot)->Owner() == FSlots.get()
                          ? FSlots->InsertModule((*slot)->SlotIndex(), module)
                          : FSlots->AddModule(module);
    try {
        // The module is put in first and the bus calculated with it; an exception from the
        // calculation is what refuses it. The list is redrawn on both paths, because its rows hold
        // pointers to the slots.
        Database().CalcBusParameters();
    } catch (...) {
        // The bus cannot carry the module: it leaves again.
        if (index >= 0)
            FSlots->DeleteModule(index);
        ShowInListView(list);
        throw;
    }
    ShowInListView(list);
}

void TProfibusDatabaseEntry::DeleteModuleAt(IProfibusListView& list, int row)
{
    if (!FGSDFile || !FGSDFile->ModularStation)
        return;
    const TProfibusRowData data = list.RowData(row);
    TModule* const* slot = std::get_if<TModule*>(&data);
    // Continuation rows cannot be deleted by themselves; the user has to select the row the module
    // starts on.
    if (slot != nullptr && &(*slot)->Owner() == FSlots.get() && !(*slot)->IsContinuation()) {
        if (MessageDlg(QStringLiteral("Delte the selected I/O Module?"), TMsgDlgType::mtWarning, mbYesNo) == mrYes) {
            FSlots->DeleteModule((*slot)->SlotIndex());
            // The row gives up its pointer to the deleted slot before the list is rebuilt.
            list.SetRowData(row, std::monostate());
            ShowInListView(list);
        }
    }
    // Reached also when the row held no module or the user answered no.
    Database().CalcBusParameters();
}

void TProfibusDatabaseEntry::ShowInListView(IProfibusListView& list)
{
    static const QList<TProfibusListColumn> columns = {
        {QString(), 0},
        {QStringLiteral("Slot"), 100},
        {QStringLiteral("CFG Data"), 100},
        {QStringLiteral("Order No/Designation"), 150},
        {QStringLiteral("Input Address"), 100},
        {QStringLiteral("Output Address"), 100},
    };
    SetColumnsOnce(list, columns);
    list.Clear();
    const int offset = FGSDFile ? FGSDFile->ModulOffset : 0;
    // Shows the free slots of the station as well, and still shows every slot if there are more
    // than the file allows. With SlotMax 4, offset 1 and two slots filled, the rows read 1 to 4,
    // and the last two have a caption only.
    const int rows = std::max(FGSDFile ? FGSDFile->SlotMax : 0, FSlots->Count());
    for (int i = 0; i < rows; ++i) {
        QString caption = QString::number(i + offset);
        if (i >= FSlots->Count()) {
            list.SetRowTexts(list.AddRow(caption), {caption});
            continue;
        }
        TModule& slot = FSlots->Slot(i);
        const TGSDModule& identifier = slot.Identifier();
        QStringList texts = {caption, identifier.CfgText(),
                             identifier.File != nullptr ? identifier.Name : ModuleNotFoundText, slot.InputAddressText(),
                             slot.OutputAddressText()};
        // The prefix goes in front of the caption and each text, so a continuation stands out in
        // every filled column.
        if (slot.IsContinuation()) {
            caption.prepend(QStringLiteral("  |-->"));
            for (QString& text : texts)
                text.prepend(QStringLiteral("  |-->"));
        }
        const int row = list.AddRow(caption);
        list.SetRowTexts(row, texts);
        // The row keeps a plain pointer to the slot, so the list must be shown again after slots
        // are added, removed or rebuilt.
        list.SetRowData(row, &slot);
    }
}

void TProfibusDatabaseEntry::ShowPrmData(IProfibusListView& parameters, IProfibusListView& hex)
{
    // Without a GSD file there is no description of the parameters, so both views are emptied
    // rather than left showing another slave. Otherwise the global function of the same name does
    // the work, reading the bytes through this entry.
    if (!FGSDFile) {
        parameters.Clear();
        hex.Clear();
        return;
    }
    ::ShowPrmData(parameters, hex, FGSDFile->UserPrmDataRefs, FGSDFile->ExtUserPrmData, *this,
                  FGSDFile->UserPrmDataLen);
}

// ---- TProfibusDatabaseEntries ----

void TProfibusDatabaseEntries::ShowAll()
{
    auto& database = static_cast<TProfibusDatabase&>(GetOwner());
    IProfibusListView* list = database.GetNetworkList();
    if (list == nullptr)
        return;
    static const QList<TProfibusListColumn> columns = {
        {QString(), 0},
        {QStringLiteral("Bus Address"), 75},
        {QStringLiteral("Type"), 75},
        {QStringLiteral("Name"), 150},
        {QStringLiteral("Vendor"), 150},
        {QStringLiteral("Comment"), 100},
    };
    list->Clear();
    SetColumnsOnce(*list, columns);
    // One row for each address from 0 to 125, in order, so that a row's index is its bus address.
    // The other methods of this class rely on that.
    for (int address = 0; address <= 125; ++address)
        list->SetRowTexts(list->AddRow(QString::number(address)), {QString::number(address)});
    // The master comes first, so a slave stored at the same address is drawn over it.
    ShowStationRow(database.GetMasterByte(ProfibusMaster::FDLAdd));
    for (int n = 0; n < database.SlaveCount(); ++n)
        ShowSlaveRow(*database.GetSlave(n));
}

void TProfibusDatabaseEntries::ShowStationRow(int address)
{
    auto& database = static_cast<TProfibusDatabase&>(GetOwner());
    IProfibusListView* list = database.GetNetworkList();
    if (list == nullptr || address < 0 || address >= list->RowCount())
        return;
    // The row is emptied first, since the station it showed may have gone. The master and then a
    // slave fill it again if they stand there, in the same order as in ShowAll.
    list->SetRowData(address, std::monostate());
    list->SetRowTexts(address, {QString::number(address)});
    if (database.GetMasterByte(ProfibusMaster::FDLAdd) == address) {
        const QString typeName = database.GetOwner() != nullptr ? database.GetOwner()->GetGatewayTypeName() : QString();
        list->SetRowData(address, &database);
        list->SetRowTexts(address, {QString::number(address), QStringLiteral("Master"), typeName, MakerName});
    }
    if (TProfibusDatabaseEntry* slave = database.SlaveAt(address))
        ShowSlaveRow(*slave);
}

void TProfibusDatabaseEntries::ShowSlaveRow(TProfibusDatabaseEntry& slave)
{
    auto& database = static_cast<TProfibusDatabase&>(GetOwner());
    IProfibusListView* list = database.GetNetworkList();
    const int address = slave.NodeAddress();
    if (list == nullptr || address < 0 || address >= list->RowCount())
        return;
    const QString text = QString::number(address);
    list->SetRowData(address, &slave);
    if (const TGSDFile* file = slave.GetGSDFile().get())
        list->SetRowTexts(address, {text, QStringLiteral("Slave"), file->ModelName, file->VendorName});
    else
        list->SetRowTexts(address, {text, QStringLiteral("Slave"), QStringLiteral("Error : GSD File not found")});
}

void TProfibusDatabaseEntries::MoveSlaveRow(int sourceRow, int targetRow)
{
    auto& database = static_cast<TProfibusDatabase&>(GetOwner());
    IProfibusListView* list = database.GetNetworkList();
    if (list == nullptr || sourceRow < 0 || sourceRow >= list->RowCount())
        return;
    // The master's row holds the database and an empty row holds nothing, so neither can be moved.
    const TProfibusRowData data = list->RowData(sourceRow);
    TProfibusDatabaseEntry* const* slave = std::get_if<TProfibusDatabaseEntry*>(&data);
    if (slave == nullptr)
        return;
    // Station addresses stay unique: the slave stays where it is when the
    // target's address is taken (or no station address).
    const int before = (*slave)->NodeAddress();
    (*slave)->SetNodeAddress(targetRow);
    // An unchanged address means that SetNodeAddress refused the target row, and the list is still
    // right.
    if ((*slave)->NodeAddress() == before)
        return;
    // The row it leaves shows what else stands at that address, as a rule
    // nothing.
    ShowStationRow(sourceRow);
    ShowSlaveRow(**slave);
}

// ---- TProfibusDatabase ----

TProfibusDatabase::TProfibusDatabase(IUserConfigMap* map, bool noLoad, IProfibusMasterConfig* owner)
    : TUserConfig(map, false, DatabaseSetup(map)), FOwner(owner),
      FModuleListFileName(FolderOf(map) + QStringLiteral("PMLst") + AddressDigits(AddressWordOf(map)) +
                          QStringLiteral(".bin"))
{
    (void)TheGSDLibrary();
    SetName(QStringLiteral("Profibus Master Record"));
    // The record layout has to be known before SetDefaults fills the header and LoadFromFile cuts
    // the file into entries.
    SetHeaderSize(ProfibusMaster::RecordSize);
    SetCountOffset(ProfibusMaster::SlaveCount);
    SetMaxCount(MaxSlaves);
    SetEntrySize(ProfibusSlave::RecordSize);
    SetEntryClass(UserConfigEntryClass<TProfibusDatabaseEntry>());
    // Without an owner the default size is used, and a negative size counts as 0. Both maps must
    // have their size before loading, because loaded slaves mark their addresses in them.
    const int areaSize = std::max(owner != nullptr ? owner->GetDPRAMByteCount() : DefaultDPRAMByteCount, 0);
    FInputUsage.assign(static_cast<std::size_t>(areaSize), 0);
    FOutputUsage.assign(static_cast<std::size_t>(areaSize), 0);
    SetDefaults();
    if (!noLoad)
        LoadFromFile();
}

TProfibusDatabase::~TProfibusDatabase()
{
    // Noted before saving and acted on last, once the slaves are gone and the file shows whether
    // anything is left in it.
    const bool cleared = IsErased();
    SaveOnClose();
    // The slaves go while the areas they mark are still here.
    ClearEntryObjects();
    if (cleared)
        DeleteFilesIfUnshared();
}

QString TProfibusDatabase::AddressDigits(quint16 addressWord)
{
    // Addresses 0 to 99 give three digits, such as 5 as "005" and 42 as "042". 127 and 0xFFFF
    // share "000" with 0, and the other values of three digits or more throw.
    if (addressWord == 127 || addressWord == 0xFFFF)
        return QStringLiteral("000");
    const QString digits = QString::number(addressWord);
    if (digits.size() >= 3)
        throw EUserConfigError(QStringLiteral("Invalid Unit Address for Profibus Module : ") + digits);
    return digits.rightJustified(3, QLatin1Char('0'));
}

// Must build names just as the constructor does, or a move to a new unit address would look for
// other files.
QString TProfibusDatabase::FileNameFor(const QString& prefix, quint16 addressWord) const
{
    const QString folder = GetUnit() != nullptr ? GetUnit()->GetProjectFolder() : QString();
    return folder + prefix + AddressDigits(addressWord) + QStringLiteral(".bin");
}

TProfibusDatabaseEntries& TProfibusDatabase::Slaves() const
{
    return static_cast<TProfibusDatabaseEntries&>(*GetEntries());
}

TProfibusDatabaseEntry* TProfibusDatabase::GetSlave(int n) const
{
    return static_cast<TProfibusDatabaseEntry*>(GetEntry(n));
}

// A negative address asks for the lowest free one; a positive one is used as given or refused with
// an exception. Returns the index of the new record.
int TProfibusDatabase::AddSlave(int address, std::shared_ptr<const TGSDFile> file)
{
    if (SlaveCount() >= MaxSlaves)
        throw EUserConfigError(QStringLiteral("No more than %1 slaves allowed").arg(MaxSlaves));
    // The address first: a taken one adds nothing, and neither does 0 (a
    // slave's address is 1..125). A new record's address is 0 until it is
    // set.
    if (address == 0 || address > 125)
        throw EUserConfigError(QStringLiteral("Invalid Node Address."));
    if (address >= 0 && StationAddressTaken(address))
        throw EUserConfigError(QStringLiteral("Station address %1 is already in use.").arg(address));
    int free = address;
    // The search stops at 124, although 125 can be asked for by number. With the master at 1 and a
    // slave at 2 the result is 3.
    for (int candidate = 1; candidate <= 124 && free < 0; ++candidate) {
        if (!StationAddressTaken(candidate))
            free = candidate;
    }
    if (free < 0)
        throw ESRecError(QStringLiteral("Unable to find a free Node Address"));
    // SetNodeAddress marks the database modified, so the earlier state is kept for putting back if
    // a later step fails.
    const bool modified = IsModified();
    const int index = AppendEntry();
    TProfibusDatabaseEntry* slave = GetSlave(index);
    // A list stored under the new record's address 0 is no list of it.
    slave->Slots().ModuleList().DeleteAllEntries();
    try {
        slave->SetNodeAddress(free);
        // The file is copied in, not moved, because its modules are read just below.
        slave->FillFromGSDFile(file);
        // A station that is not modular has a fixed set of modules, so it gets all of them at
        // once.
        if (file && !file->ModularStation) {
            for (const auto& module : file->Modules)
                slave->Slots().AddModule(*module);
        }
        // Comes after the modules, so that the total is taken from the final length fields.
        slave->UpdateSlaveParaLen();
        CalcBusParameters();
    } catch (...) {
        // Nothing of the slave stays: its record, its slots, its module list.
        RemoveSlave(index);
        SetModified(modified);
        throw;
    }
    SetModified(true);
    return index;
}

void TProfibusDatabase::RemoveSlave(int n)
{
    // Its module list leaves the list file with it.
    const int address = GetSlave(n)->NodeAddress();
    GetSlave(n)->Slots().ModuleList().ClearEntries();
    DeleteEntry(n);
    KeepModuleListAt(address);
}

void TProfibusDatabase::KeepModuleListAt(int address)
{
    // A project may have been stored with two slaves at one station: they
    // share the module list record of its key, which the one that left has
    // just taken out of the file. The one that stays writes its own back.
    if (TProfibusDatabaseEntry* staying = SlaveAt(address)) {
        // The slave that left must have a new address or be deleted by now, or SlaveAt could
        // return it. The staying list has not changed itself, so it is marked modified before it
        // is saved.
        TModuleList& list = staying->Slots().ModuleList();
        list.SetModified(true);
        list.SaveToFile();
    }
}

TProfibusDatabaseEntry* TProfibusDatabase::SlaveAt(int address) const
{
    // If two records share an address, the one with the lower index is found.
    for (int n = 0; n < SlaveCount(); ++n)
        if (GetSlave(n)->NodeAddress() == address)
            return GetSlave(n);
    return nullptr;
}

bool TProfibusDatabase::StationAddressTaken(int address) const
{
    // The master's own address counts as taken, so no slave can be given it.
    return address == GetMasterByte(ProfibusMaster::FDLAdd) || SlaveAt(address) != nullptr;
}

void TProfibusDatabase::DeleteSlave(int n)
{
    RemoveSlave(n);
    SetModified(true);
    CalcBusParameters();
}

quint8 TProfibusDatabase::GetMasterByte(int n) const
{
    return GetHeaderWireByte(*this, n);
}

void TProfibusDatabase::SetMasterByte(int n, quint8 value)
{
    SetHeaderWireByte(*this, n, value);
}

quint16 TProfibusDatabase::GetMasterWord(int n) const
{
    return GetHeaderWireWord(*this, n);
}

void TProfibusDatabase::SetMasterWord(int n, quint16 value)
{
    SetHeaderWireWord(*this, n, value);
}

quint32 TProfibusDatabase::GetTtr() const
{
    return GetHeaderWireLong(*this, ProfibusMaster::Ttr);
}

bool TProfibusDatabase::IsAreaFree(int start, int length, bool input) const
{
    if (length <= 0)
        return true;
    const std::vector<quint8>& usage = input ? FInputUsage : FOutputUsage;
    // An area reaching past the end is not free: of 100 bytes, start 96 takes a length of 4 but
    // not 5. The sum is made in 64 bits so that large values cannot overflow.
    if (start < 0 || qint64(start) + length > qint64(usage.size()))
        return false;
    return std::all_of(usage.begin() + start, usage.begin() + start + length, [](quint8 used) { return used == 0; });
}

bool TProfibusDatabase::FindFreeArea(int& start, int length, bool input) const
{
    if (length <= 0)
        return true;
    // Takes the first gap that fits at or after start: with bytes 0 to 3 used, a search from 0 for
    // 2 bytes gives 4, if 4 and 5 are free. When nothing fits, start keeps its value.
    for (int position = std::max(start, 0); position < AreaSize(); ++position) {
        if (IsAreaFree(position, length, input)) {
            start = position;
            return true;
        }
    }
    return false;
}

void TProfibusDatabase::MarkArea(int start, int length, bool input, bool used)
{
    std::vector<quint8>& usage = input ? FInputUsage : FOutputUsage;
    // The part outside the map is cut off, so start -2 with length 5 marks bytes 0 to 2. Each byte
    // is a flag and not a count of users.
    const int first = std::max(start, 0);
    const int last = static_cast<int>(std::min<qint64>(qint64(start) + length, qint64(usage.size())));
    for (int address = first; address < last; ++address)
        usage[static_cast<std::size_t>(address)] = used ? 0xFF : 0;
}

quint8 TProfibusDatabase::AreaUsage(int address, bool input) const
{
    const std::vector<quint8>& usage = input ? FInputUsage : FOutputUsage;
    // An address outside the map reads as unused here, whereas IsAreaFree refuses it.
    return address >= 0 && address < static_cast<int>(usage.size()) ? usage[static_cast<std::size_t>(address)] : 0;
}

void TProfibusDatabase::SetUnitAddressWord(quint16 word)
{
    if (word == GetUnitWord())
        return;
    // Both names first: an address without them changes nothing.
    const QString configFile = FileNameFor(QStringLiteral("PMCfg"), word);
    const QString listFile = FileNameFor(QStringLiteral("PMLst"), word);
    const QString oldConfigFile = GetFileName();
    const QString oldListFile = FModuleListFileName;
    TUserConfig::SetUnitAddressWord(word);
    // Different words can give the same files, such as 0 and 127 with "000". Then only the word
    // changes and nothing is moved.
    if (configFile == oldConfigFile)
        return;
    MoveToFile(configFile);
    FModuleListFileName = listFile;
    // Each slave has its own module list object on the shared file, so each one has to be moved.
    for (int n = 0; n < SlaveCount(); ++n)
        GetSlave(n)->Slots().ModuleList().MoveToFile(listFile);
    // Files another gateway still uses keep its records.
    RemoveIfEmpty(oldConfigFile);
    RemoveIfEmpty(oldListFile);
}

void TProfibusDatabase::ClearEntries()
{
    // The module lists are cleared while the slaves can still be reached; the base class then
    // clears the slaves' own records.
    for (int n = 0; n < SlaveCount(); ++n)
        GetSlave(n)->Slots().ModuleList().ClearEntries();
    TUserConfig::ClearEntries();
}

void TProfibusDatabase::DeleteFilesIfUnshared()
{
    // Another gateway of the same digits (0, 127 and 0xFFFF share "000")
    // keeps both files.
    const QFileInfo config(GetFileName());
    // Only the configuration file is examined: if it has content, the list file stays with it.
    if (config.exists() && config.size() > 0)
        return;
    QFile::remove(GetFileName());
    QFile::remove(FModuleListFileName);
}

void TProfibusDatabase::CheckRecords(const TWordArrayDynamic& words, quint16 count) const
{
    using namespace ProfibusSlave;
    constexpr int headerWords = ProfibusMaster::RecordSize / 2;
    constexpr int entryWords = RecordSize / 2;
    if (words.size() != headerWords + qint64(count) * entryWords)
        return; // the base refuses it
    if (count > MaxSlaves)
        RaiseIncorrectEntry();
    for (int n = 0; n < count; ++n) {
        const auto byteAt = [&](int position) {
            const quint16 word = words[headerWords + n * entryWords + position / 2];
            // Words carry the high byte first: of 0x1234, the even position gives 0x12 and the odd
            // one 0x34.
            return position % 2 == 0 ? word >> 8 : word & 0xFF;
        };
        const int configLength = (byteAt(CfgDataLen) << 8) | byteAt(CfgDataLen + 1);
        // These lengths and counts come from stored data and must fit the fixed areas of the slave
        // record before slaves are built from them.
        if (configLength > 2 + CfgBytes || byteAt(InputCount) > AddressEntries || byteAt(OutputCount) > AddressEntries)
            RaiseIncorrectEntry();
    }
}

void TProfibusDatabase::SetFromWords(const TWordArrayDynamic& words, quint16 count)
{
    CheckRecords(words, count);
    // The maps are cleared before the base class builds the new slaves, since clearing afterwards
    // would wipe their marks.
    std::fill(FInputUsage.begin(), FInputUsage.end(), 0);
    std::fill(FOutputUsage.begin(), FOutputUsage.end(), 0);
    TUserConfig::SetFromWords(words, count);
    // Follows the load, because it has to work on the new records.
    CalcWatchdog();
}
