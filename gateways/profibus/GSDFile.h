// One GSD file: the device description of a Profibus DP slave type.
//
// `TGSDFile` reads the file completely when it is made and is not changed
// afterwards: the device data, supported baud rates and timings, the user
// parameter data with its parameter definitions and PrmText tables, the
// modules with their configuration identifiers and parameter bytes, the
// modular-station limits and the DPV1 data. A keyword that is absent leaves
// its value 0, empty or false unless a default is given below.
//
// The file is read as the program's GSD reader has always read it (keyword
// rules in GSDScanner.h):
//   - nothing but the "#PROFIBUS_DP" line and what follows it is read; a file
//     without that line is no error and keeps every value empty;
//   - a file that is not a DP slave (Protocol_Ident and Station_Type not both
//     0) raises EUserConfigError "Not a valid GSD File for a Profibus DP
//     Slave";
//   - missing keywords that every slave must carry are reported in an error
//     box ("Unable to find GSD File entry for "<keyword>" in file <path>")
//     and reading goes on;
//   - every failure is shown in an error box (the path, LF CR and the
//     message) and raised again; the user parameter length errors show their
//     own box and raise with an empty message.
#pragma once

#include "gateways/profibus/GSDModule.h"
#include "gateways/profibus/GSDUserPrm.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <string_view>
#include <vector>

class TGSDLines;

// The baud rates of the GSD keywords, in the order of the file's table.
enum TGSDBaudRate
{
    gbr9k6,
    gbr19k2,
    gbr45k45,
    gbr93k75,
    gbr187k5,
    gbr500k,
    gbr1M5,
    gbr3M,
    gbr6M,
    gbr12M,
};
constexpr int GSDBaudRateCount = 10;

// The names of the Slave_Family numbers 0..12 ("General" .. "Unknown").
const QStringList& SlaveFamilyNames();

class TGSDFile
{
public:
    // Files beyond this size are refused: no device description comes near.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

    // Reads the file; a file that cannot be read or is not valid raises
    // after its message was shown.
    explicit TGSDFile(const QString& path);
    // Reads `contents` as the file at `path`.
    TGSDFile(const QString& path, const QByteArray& contents);
    ~TGSDFile();
    TGSDFile(const TGSDFile&) = delete;
    TGSDFile& operator=(const TGSDFile&) = delete;

    const QString& GetPath() const { return FPath; }
    // The file name without its folder.
    QString GetFileName() const;
    // The file holds a "#PROFIBUS_DP" line.
    bool HasHeader() const { return FHasHeader; }

    // The module of the file that `module` stands for: with a name, the first
    // module of exactly that name; without, the first whose first-identifier
    // bytes are the same. nullptr when none.
    const TGSDModule* FindModule(const TGSDModule& module) const;
    // "12 Mbit/sec" .. "9.6 Kbit/sec" for the highest rate supported;
    // "ERROR" for none.
    QString HighestBaudRateText() const;
    // MaxTsdr of a baud rate.
    quint16 GetMaxTsdr(TGSDBaudRate rate) const { return MaxTsdr[static_cast<std::size_t>(rate)]; }
    // The family's name; empty above 12.
    QString SlaveFamilyName() const;

    // ---- Device ----
    quint8 ProtocolIdent = 0;
    quint8 StationType = 0;
    QString VendorName;
    QString ModelName;
    QString Revision;
    quint16 IdentNumber = 0;
    bool FMSSupp = false;
    QString HardwareRelease;
    QString SoftwareRelease;
    QString BitmapDevice;
    std::array<bool, GSDBaudRateCount> BaudSupp{};
    std::array<quint16, GSDBaudRateCount> MaxTsdr{};
    bool Redundancy = false;
    quint8 RepeaterCtrlSig = 0;
    quint8 Pins24V = 0;
    QString ImplementationType;
    quint8 MaxDiagDataLen = 0; // missing: 6; at most 240
    bool FreezeModeSupp = false;
    bool SyncModeSupp = false;
    bool AutoBaudSupp = false;
    bool SetSlaveAddSupp = false;
    quint8 SlaveFamily = 0;
    QStringList SubFamilies; // up to three
    bool FailSafe = false;
    quint16 MinSlaveIntervall = 0;

    // ---- User parameters ----
    // UserPrmDataLen bytes.
    QByteArray UserPrmData;
    quint8 UserPrmDataLen = 0;
    quint8 MaxUserPrmDataLen = 0;
    TExtUserPrmDataList ExtUserPrmData;
    std::vector<TPrmText> PrmTexts;
    // Slave-level references in file order.
    std::vector<TPrmReference> UserPrmDataRefs;

    // ---- Modules ----
    bool ModularStation = false;
    quint8 MaxModule = 0;
    quint8 MaxInputLen = 0;
    quint8 MaxOutputLen = 0;
    quint16 MaxDataLen = 0;
    quint16 ModulOffset = 0;
    // In file order; a modular station's first is the Universal Module.
    std::vector<std::unique_ptr<TGSDModule>> Modules;
    // The most configuration identifiers a slave of this type may carry.
    int SlotMax = 0;

    // ---- DPV1 ----
    bool DPV1Slave = false;
    quint8 C1MaxDataLen = 0;       // a DPV1 slave without it: 244
    quint16 C1ResponseTimeout = 0; // a DPV1 slave without it: 100
    bool PullPlugAlarmSupp = false;
    bool PullPlugAlarmRequired = false;
    bool ProcessAlarmSupp = false;
    bool ProcessAlarmRequired = false;
    bool DiagnosticAlarmSupp = false;
    bool DiagnosticAlarmRequired = false;
    bool ManufacturerSpecificAlarmSupp = false;
    bool ManufacturerSpecificAlarmRequired = false;
    bool StatusAlarmSupp = false;
    bool StatusAlarmRequired = false;
    bool UpdateAlarmSupp = false;
    bool UpdateAlarmRequired = false;
    // The required alarms: pull plug 0x80, process 0x40, diagnostic 0x20,
    // manufacturer specific 0x10, status 0x08, update 0x04.
    quint8 AlarmMask = 0;
    bool AlarmTypeModeSupp = false;
    quint8 AlarmSequenceModeCount = 0;
    bool CheckCfgMode = false;
    bool ExtraAlarmSAPSupp = false;
    bool DPV1DataTypes = false;

private:
    void Read(const QByteArray& contents);

    // ---- The scanner ----
    // Upper-cases the name; from the top: from the line after the header.
    // Found: the reader stands after the line. Not found: at the end.
    int FindKeyword(std::string_view name, bool fromTop);
    // The first number of the keyword's value (from the top); 0 and, when
    // asked, the missing-entry box when there is none. True when found.
    bool ReadInteger(std::string_view name, bool showMessage, qint64& value);
    quint16 ReadWord(std::string_view name, bool showMessage, bool* found = nullptr);
    quint8 ReadByte(std::string_view name, bool showMessage, bool* found = nullptr);
    bool ReadFlag(std::string_view name, bool showMessage = false);
    QString ReadString(std::string_view name, bool showMessage);
    void ShowMissing(std::string_view name) const;
    // The "Invalid GSD File Entry  in: " box, then EUserConfigError with an
    // empty message.
    [[noreturn]] void RaiseEntryError(const QString& text) const;
    // The module line at `line` starts a block to skip to its "ENDMODULE".
    int SkipModuleBlock(int line) const;
    // The next line after `line` whose keyword holds `keyword`, module
    // blocks skipped; -1 when none.
    int NextSlaveLevelLine(int line, std::string_view keyword) const;

    // ---- The parts of the file ----
    void ReadDeviceKeywords();
    void ReadSlaveFamily();
    void ReadExtUserPrmData();
    void ReadPrmTexts();
    bool ApplyExtUserPrmDataConsts();
    bool ApplyExtUserPrmDataRefs();
    void ReadUserPrmData();
    void ReadModules();
    bool ReadNextModule();
    void ReadModuleBody(TGSDModule& module);
    void ReadDPV1();

    QString FPath;
    bool FHasHeader = false;
    std::unique_ptr<TGSDLines> FLines; // only while reading
    int FPos = 0;                      // the next line to read
};
