// The Profibus DP master database of a gateway: the master's bus parameter
// set and one parameter set per slave it polls.
//
// `TProfibusDatabase` is a configuration image (record type 12, "Profibus
// Master Record") kept in the project file PMCfg<NNN>.bin under the gateway
// unit's address word: a 98-byte master record as header, then up to 125
// slave records of 1742 bytes, in the order the slaves were added. Both
// follow the DP master parameter sets of the PROFIBUS DP standard with a
// leading word added to each. Positions below are stored byte positions; a
// word is stored high byte first (WireBytes.h).
//
// Each slave record (`TProfibusDatabaseEntry`) refers to the GSD file of its
// Ident_Number and owns its module slots (ProfibusModules.h), which in turn
// keep the slave's module names in PMLst<NNN>.bin (ProfibusModuleList.h).
// The database keeps the usage maps of the master's input and output areas
// and the working values of the watchdog (ProfibusBusParameters.cpp).
//
// NNN are the gateway's address digits: "000" for 127 and for the word
// 0xFFFF, else the address with leading zeros; three or more digits raise
// EUserConfigError "Invalid Unit Address for Profibus Module : <address>".
// When the gateway's address changes both files move to the new digits; a
// file that another gateway shares is never deleted.
#pragma once

#include "gateways/profibus/GSDFile.h"
#include "gateways/profibus/ProfibusListView.h"
#include "project/images/UserConfigObject.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class TModuleIdentifiers;
class TProfibusDatabase;

// What the database needs of the Profibus master configuration that owns it.
class IProfibusMasterConfig
{
public:
    virtual ~IProfibusMasterConfig();
    // Bytes of the master's input area and of its output area.
    virtual int GetDPRAMByteCount() const = 0;
    // The bus parameter profile (the two low bits of the master option
    // word): 0 "Single Master", anything else "User Defined".
    virtual int GetBusParameterProfile() const = 0;
    // The gateway unit's type name, shown in the master's row.
    virtual QString GetGatewayTypeName() const = 0;
};

// Stored byte positions of the master record.
namespace ProfibusMaster {
constexpr int SlaveCount = 0, BusParaLen = 2, FDLAdd = 4, BaudRate = 5, Tsl = 6, MinTsdr = 8, MaxTsdr = 10, Tqui = 12,
              Tset = 13, Ttr = 14, G = 18, HSA = 19, MaxRetryLimit = 20, BpFlag = 21, MinSlaveInterval = 22,
              PollTimeout = 24, DataControlTime = 26, AlarmMax = 28, MaxUserGlobalControl = 29, MasterUserDataLen = 34,
              MasterClass2Name = 36, TId1 = 68, TId2 = 70, DeltaTtrHigh = 74, DeltaTtrLow = 76, RepeaterFlag = 82,
              SyncGroups = 84, FreezeGroups = 85, IOAddressMode = 88, StorageFormat = 89;
constexpr int RecordSize = 98;
constexpr int Class2NameSize = 32;
} // namespace ProfibusMaster

// Stored byte positions of a slave record.
namespace ProfibusSlave {
constexpr int StationAddress = 0, SlaveParaLen = 2, SlFlag = 4, SlaveType = 5, MaxDiagDataLen = 6, MaxAlarmLen = 7,
              MaxChannelDataLength = 8, DiagUpdDelay = 9, AlarmMode = 10, AddSlFlag = 11, C1Timeout = 12,
              PrmDataLen = 18, StationStatus = 20, WDFact1 = 21, WDFact2 = 22, MinTsdr = 23, IdentNumber = 24,
              GroupIdent = 26, UserPrmData = 27, CfgDataLen = 264, CfgData = 266, AddTabLen = 510, InputCount = 512,
              OutputCount = 513, InputAddresses = 514, OutputAddresses = 1002, SlaveUserDataLen = 1490,
              TotalOutputLength = 1492, TotalInputLength = 1493, FurtherBlockLen = 1496;
constexpr int RecordSize = 1742;
constexpr int UserPrmBytes = 236;
constexpr int CfgBytes = 244;
constexpr int AddressEntries = 244;
constexpr quint8 WatchdogOnBit = 0x08;
} // namespace ProfibusSlave

class TProfibusDatabaseEntry : public TUserConfigEntry, public IUserPrmBytes
{
public:
    static inline const QString ModuleNotFoundText = QStringLiteral("GSD ERROR - Module not found!");

    // A slave record from the words at `index`: its GSD file is looked up by
    // its Ident_Number (an error box "Unable to find GSD file for Ident =
    // 0x<hex>" when the library has none; none is looked up for 0), then its
    // slots are rebuilt from the record and its module list.
    TProfibusDatabaseEntry(TUserConfig& owner, int index);
    ~TProfibusDatabaseEntry() override;

    TProfibusDatabase& Database() const;
    // nullptr when the library has no file for the slave's ident.
    const std::shared_ptr<const TGSDFile>& GetGSDFile() const { return FGSDFile; }
    TModuleIdentifiers& Slots() const { return *FSlots; }

    // ---- Record bytes ----
    quint8 GetRecordByte(int n) const;
    void SetRecordByte(int n, quint8 value);
    quint16 GetRecordWord(int n) const;
    void SetRecordWord(int n, quint16 value);

    int NodeAddress() const;
    // Ignored for 0 or less, above 125, the current address or an address
    // another station (the master included) has; otherwise the address is
    // set and the module list takes it as its key.
    void SetNodeAddress(int address);
    // User parameter byte n of 0..235; others read 0 and are not written.
    // The database is marked modified only when a byte changes.
    quint8 GetUserPrmByte(int n) const;
    void SetUserPrmByte(int n, quint8 value);
    quint8 GetPrmByte(int n) const override { return GetUserPrmByte(n); }
    void SetPrmByte(int n, quint8 value) override { SetUserPrmByte(n, value); }
    // The WD_On bit of Station_Status.
    bool WatchdogOn() const;
    void SetWatchdogOn(bool on);
    quint16 IdentNumber() const { return GetRecordWord(ProfibusSlave::IdentNumber); }
    // The GSD file's User_Prm_Data_Len; 0 without a file.
    int GSDUserPrmDataLen() const;
    // 16 + Prm_Data_Len + Cfg_Data_Len + Add_Tab_Len + Slave_User_Data_Len +
    // the length word at 1496.
    void UpdateSlaveParaLen();
    // The slave takes the file (none for nullptr) when it is not its own
    // already, and its slots are made again from the record and the module
    // list with it, as when the slave is loaded with that file; the record
    // itself does not change. True when the file changed.
    bool TakeGSDFile(std::shared_ptr<const TGSDFile> file);

    // ---- Network editor rows ----
    // Modular stations: false after a warning box when the module's lengths
    // would take the stored totals beyond Max_Input_Len or Max_Output_Len.
    bool CheckSlaveIOLimits(int inputLength, int outputLength) const;
    // Places a module at the row's slot (or after the last one), shows the
    // slots again and recalculates the bus parameters. When they cannot be
    // calculated with the module, it leaves again and the error is raised.
    void AddModuleAt(IProfibusListView& list, int row, const TGSDModule& module);
    // Modular stations: asks "Delte the selected I/O Module?" and deletes the
    // module of the row's slot (never a continuation slot alone), then
    // recalculates the bus parameters (their error is raised after the
    // module went).
    void DeleteModuleAt(IProfibusListView& list, int row);
    // The slot rows: one per slot up to the slot maximum, captioned with the
    // slot index + Modul_Offset.
    using TUserConfigEntry::ShowInListView;
    void ShowInListView(IProfibusListView& list);
    // The slave-level parameters and the GSD file's part of the user
    // parameter bytes.
    void ShowPrmData(IProfibusListView& parameters, IProfibusListView& hex);

private:
    friend class TProfibusDatabase;
    // Fills a new record from the GSD file (the slots excepted).
    void FillFromGSDFile(std::shared_ptr<const TGSDFile> file);

    std::shared_ptr<const TGSDFile> FGSDFile;
    std::unique_ptr<TModuleIdentifiers> FSlots;
};

// The slaves of a database; their rows in the network editor's station list.
class TProfibusDatabaseEntries : public TUserConfigEntries
{
public:
    using TUserConfigEntries::TUserConfigEntries;
    // The station list of the database: 126 rows captioned 0..125, the
    // master's row and one row per slave.
    void ShowAll() override;
    // The slave's row (that of its station address) drawn again.
    void ShowSlaveRow(TProfibusDatabaseEntry& slave);
    // The slave of the source row moves to the target row's address;
    // nothing when another station has that address.
    void MoveSlaveRow(int sourceRow, int targetRow);

private:
    // The row of an address drawn again from the stations that have it: the
    // master, then a slave over it (a project may have been stored with two
    // stations at one address).
    void ShowStationRow(int address);
};

class TProfibusDatabase : public TUserConfig
{
public:
    static constexpr quint16 RecordType = 12;
    static constexpr quint16 MaxSlaves = 125;
    static constexpr int DefaultDPRAMByteCount = 244;

    // The database of the gateway of `map`: the program's GSD library is read
    // when it was not yet, the master record takes its defaults, and unless
    // `noLoad` the record is loaded from the file.
    TProfibusDatabase(IUserConfigMap* map, bool noLoad, IProfibusMasterConfig* owner);
    // Saves the record; when the database was cleared its files are deleted
    // afterwards unless another gateway's record remains in them.
    ~TProfibusDatabase() override;

    static QString AddressDigits(quint16 addressWord);
    IProfibusMasterConfig* GetOwner() const { return FOwner; }
    const QString& GetModuleListFileName() const { return FModuleListFileName; }

    // ---- Slaves ----
    int SlaveCount() const { return GetCount(); }
    TProfibusDatabaseEntry* GetSlave(int n) const;
    // A slave for the GSD file at the station address (-1: the lowest free
    // one of 1..124, the master's own left out; none raises ESRecError
    // "Unable to find a free Node Address"; an address another station has
    // raises EUserConfigError, and so does 0 or above 125: "Invalid Node
    // Address."). A compact station gets its module. Answers
    // the index. A slave that cannot be added, its bus parameters included,
    // leaves nothing behind.
    int AddSlave(int address, std::shared_ptr<const TGSDFile> file);
    // The slave goes, then the bus parameters are recalculated (their error
    // is raised after the slave went).
    void DeleteSlave(int n);
    // The slave at the station address; nullptr for none.
    TProfibusDatabaseEntry* SlaveAt(int address) const;
    // Whether the master (FDL_Add) or a slave has the station address.
    bool StationAddressTaken(int address) const;
    // A slave left the station address (moved or deleted), and with it its
    // module list's record under that key: a slave still there (a project
    // may have been stored with two at one station) writes its list back.
    void KeepModuleListAt(int address);

    // ---- Master record ----
    quint8 GetMasterByte(int n) const;
    void SetMasterByte(int n, quint8 value);
    quint16 GetMasterWord(int n) const;
    void SetMasterWord(int n, quint16 value);
    quint32 GetTtr() const;
    int GetBaudRate() const { return GetMasterByte(ProfibusMaster::BaudRate); }
    void SetBaudRate(int code) { SetMasterByte(ProfibusMaster::BaudRate, static_cast<quint8>(code)); }

    // ---- I/O areas ----
    int AreaSize() const { return static_cast<int>(FInputUsage.size()); }
    // Every address of the range is free; a length of 0 always is; a range
    // outside the area is not.
    bool IsAreaFree(int start, int length, bool input) const;
    // The first position from `start` at which the range is free.
    bool FindFreeArea(int& start, int length, bool input) const;
    // Marks (0xFF) or frees (0) the addresses of the range inside the area.
    void MarkArea(int start, int length, bool input, bool used);
    quint8 AreaUsage(int address, bool input) const;

    // ---- Bus parameters (ProfibusBusParameters.cpp) ----
    // The bit rate of a Baud_Rate code; EUserConfigError "Invalid Baud Rate."
    // for a code without one.
    static qint64 BaudRateValue(int code);
    // The default master record, then CalcBusParameters.
    void SetDefaults();
    // The profile's defaults for the baud rate, T_id1, T_id2, then the target
    // rotation time. Whole or not at all: when the watchdog cannot be
    // calculated the master record, the working values and the slaves'
    // watchdog factors stay as they were, and the error is raised.
    void CalcBusParameters();
    // Ttr, the watchdog, Data_Control_Time and the slaves' factors; nothing
    // is stored when the watchdog cannot be calculated.
    void CalcTargetRotationTime(int constant);
    // The master record and the working values of the watchdog, to put back
    // when a change of the bus parameters is refused.
    struct TMasterState
    {
        TWordArrayDynamic Header;
        qint64 Watchdog = 0;
        quint8 WDFact1 = 1;
        quint8 WDFact2 = 1;
        double TargetRotationMs = 0;
        double WatchdogMs = 0;
        bool Modified = false;
    };
    TMasterState SaveMasterState() const;
    // Every master record byte but the slave count returns.
    void RestoreMasterState(const TMasterState& state);
    // The watchdog a master record gives: from its Baud_Rate code, its
    // target rotation time in bit times and its retry limit.
    struct TWatchdog
    {
        double RotationMs = 0;
        double WatchdogMs = 0;
        qint64 BitTimes = 0;
        quint8 Fact1 = 1;
        quint8 Fact2 = 1;
    };
    // EUserConfigError "Invalid Baud Rate." for a code without a rate,
    // "Unable to calculate Watchdog Timeout - parameter cannot be set." for
    // a count of 10 ms units no two byte factors reach.
    static TWatchdog ComputeWatchdog(int baudCode, quint32 ttr, quint8 retryLimit);
    // The working values from the stored Ttr. When its watchdog cannot be
    // calculated, they are those the record holds (TakeStoredWatchdog) and
    // the calculation's error is raised.
    void CalcWatchdog();
    double GetTargetRotationMs() const { return FTargetRotationMs; }
    double GetWatchdogMs() const { return FWatchdogMs; }
    // The watchdog in bit times.
    qint64 GetWatchdogValue() const { return FWatchdog; }
    quint8 GetWDFact1() const { return FWDFact1; }
    quint8 GetWDFact2() const { return FWDFact2; }

    // ---- The station list ----
    IProfibusListView* GetNetworkList() const { return FNetworkList; }
    void SetNetworkList(IProfibusListView* list) { FNetworkList = list; }
    TProfibusDatabaseEntries& Slaves() const;

    // ---- Transfer into the module's Profibus interface and back
    //      (ProfibusTransfer.cpp) ----
    // The S1 records of one record: the master record (49 words) whole, a
    // slave record (871 words) by its used blocks, each from its own byte
    // position (`address` is not used). ESRecError for any other size.
    QString WordsToSRecord(const TWordArrayDynamic& words, quint16 address) override;
    // S1 records of 126 words at most for `count` words from `start`, the
    // address advancing by 252 a record.
    QString WordsToSRecords(const TWordArrayDynamic& words, int start, int count);
    // EUserConfigError when the database cannot be written: no slave, or a
    // slave without an I/O module. Nothing is sent before this check.
    void CheckWritable() const;
    // The master's text with "pm", each slave's with "ps", then "pz"; the
    // interface must report ready with 'o'.
    void SendSRecords(const QStringList& records) override;
    // The words of a master text (49) or of a slave text (871), each record
    // placed at its address.
    using TUserConfig::SRecordToWords;
    TWordArrayDynamic SRecordToWords(const QString& text, bool master);
    // The first text is the master's, every further one a slave's.
    TWordArrayDynamic SRecordsToWords(const QStringList& records) override;
    // The master and every station that holds data. A station that answers
    // nothing or only the end record is passed over; any other failure (the
    // link lost in the middle of a record, an unreadable record, the end
    // command unanswered), a master record the watchdog cannot be worked out
    // for, two stations (the master included) of one address and a
    // cancellation leave the database as it was.
    void ReadFromModule() override;

    // ---- Image ----
    void SetUnitAddressWord(quint16 word) override;
    // The slaves' module list records leave their file as well.
    void ClearEntries() override;
    // Refuses records whose lengths do not add up before anything changes;
    // then loads and computes the watchdog.
    void SetFromWords(const TWordArrayDynamic& words, quint16 count) override;

private:
    void CalcBusParametersOnce();
    // The working values as the stored record holds them: Ttr's time, and
    // the watchdog of its Data_Control_Time and of the slaves' factors.
    void TakeStoredWatchdog();
    // RaiseIncorrectEntry when the slave records of the words do not add up.
    void CheckRecords(const TWordArrayDynamic& words, quint16 count) const;
    void RemoveSlave(int n);
    void DeleteFilesIfUnshared();
    QString FileNameFor(const QString& prefix, quint16 addressWord) const;

    IProfibusMasterConfig* FOwner;
    QString FModuleListFileName;
    std::vector<quint8> FInputUsage;
    std::vector<quint8> FOutputUsage;
    IProfibusListView* FNetworkList = nullptr;
    // Working values of the watchdog.
    qint64 FWatchdog = 0;
    quint8 FWDFact1 = 1;
    quint8 FWDFact2 = 1;
    double FTargetRotationMs = 0;
    double FWatchdogMs = 0;
};
