// The common base of the 720R-M family: the input units 720R-MT and 240R-MT
// (TUnit720RMT) and the output units 720R-MR and 240R-MR (TUnit720RMR).
//
// Every setting of these units is a numbered byte register, read in the read
// space ("RE", or "RC" while the unit reports its factory state) and written
// in the write space ("WE") through Wirelane, inside the configured-unit
// session. This class holds the register primitives (which report failure
// by their result and show nothing), the reporting wrappers (which step the
// progress display and show their error text), and the registers the whole
// family shares:
//
//   64        configuration state: reads 62 when valid; 195 invalidates, 62
//             validates
//   65        encryption: 165 on, 180 off
//   66..73    module security code, one character each
//   74, 75    system address (word, high byte first)
//   76        unit address
//   160       validate command of the output unit (15)
#pragma once

#include "devices/units/UnitClass.h"

#include <QList>
#include <QStringList>

// Declared with the family; the unit list frees a unit whose constructor
// raises it, as it does for its own creation failures.
TARVIX_DECLARE_EXCEPTION(T720RMException, EUnitException)

namespace R720 {
constexpr int RegConfigState = 64;
constexpr int RegEncryption = 65;
constexpr int RegSecurityCode = 66;
constexpr int RegSystemAddress = 74;
constexpr int RegUnitAddress = 76;
constexpr int RegValidateCommand = 160;
constexpr quint8 ConfigValid = 62;
constexpr quint8 ConfigInvalid = 195;
constexpr quint8 EncryptionOn = 165;
constexpr quint8 EncryptionOff = 180;
constexpr quint8 ValidateCommand = 15;
} // namespace R720

// The firmware version text (characters 3 to 8 of the version reply) and
// the hardware word (the digit at character 10 × 256 + the number in
// characters 13 and 14); false when the reply does not hold them.
bool ParseVersionReply(const QString& reply, QString& firmware, quint16& hardware);

// The memory states a load reads.
enum class T720RMMemoryState : quint8
{
    NotRead = 0,
    ValidOrFactory = 1, // configuration valid, or "=" (factory defaults)
    StateO = 2,
    StateU = 3,
    StateF = 4,
};

class TUnit720RM : public TUnitClass
{
public:
    TUnit720RM();
    ~TUnit720RM() override;

    // ---- Overrides ------------------------------------------------------------------------------------
    QString GetProtocolTypeName() const override { return QString(); }
    bool SupportsBlockMappings() const override { return true; }
    bool HasRadioAddress() const override { return true; }
    bool HasVirtualAddress() const override { return false; }
    bool NeedsSeveralAddresses() const override { return false; }
    // An empty legacy mapping list: the family's mappings are not kept in
    // the Mapping table (a 720R-MT keeps its own in its block-mapping
    // image), but what a unit's list is asked (routes, reports) is asked
    // of these units too.
    std::unique_ptr<IUnitMapList> CreateMaps() override;
    bool SetConfigurationValid(bool valid, bool reset) override;
    bool ReadAddresses(int& systemAddress, int& unitAddress) override;
    bool WriteAddresses(int systemAddress, int unitAddress, int secondaryAddress) override;
    // The identification is accepted when it has the expected length (2 or
    // more), the same first character and the same characters from the
    // fifth on: the family number (720 or 240) is not compared.
    bool IsExpectedModel(const QString& expected) override;
    // The update time rounded to what the unit holds (a time code) in its
    // whole form "DD:HH:MM:SS", with the range "00:00:00:01" .. 22:18:08:00.
    // True: every text has such a form (one that is not a time holds 0).
    bool GetUpdateTimeValue(QString& time, quint8 ioType, bool allInputs, QString& maximum, QString& minimum) override;
    // Nothing to tell after programming: the unit is reset by the program
    // sequence itself.
    void AfterProgramming() override {}

    // ---- Register primitives ----------------------------------------------------------------------------
    bool ReadByteRegister(int reg, int& value);
    bool ReadWordRegister(int reg, int& value);
    bool ReadWordRegister16(int reg, quint16& value);
    bool ReadWordArray(int start, QList<quint16>& words, int count);
    bool WriteByteRegister(int reg, quint8 value);
    bool WriteWordRegister(int reg, quint16 value);
    bool WriteTextBytes(int start, int count, const QByteArray& text);
    bool WriteByteArray(int start, const QByteArray& bytes);
    bool WriteWordArray(int start, const QList<quint16>& words);

    // ---- Reporting wrappers: step text first, error box on failure ---------------------------------------
    bool ReadByteStep(int reg, int& value, const QString& error, const QString& step);
    bool ReadByteStepToByte(int reg, quint8& value, const QString& error, const QString& step);
    bool ReadWordStep(int reg, int& value, const QString& error, const QString& step);
    bool ReadWordStepTo16(int reg, quint16& value, const QString& error, const QString& step);
    bool ReadWordArrayStep(int start, QList<quint16>& words, const QString& error, const QString& step, int count);
    bool WriteByteStep(int reg, quint8 value, const QString& error, const QString& step);
    bool WriteWordStep(int reg, quint16 value, const QString& error, const QString& step);
    bool WriteByteArrayStep(int start, const QByteArray& bytes, const QString& error, const QString& step);
    bool WriteWordArrayStep(int start, const QList<quint16>& words, const QString& error, const QString& step);

    // ---- Unit operations --------------------------------------------------------------------------------
    // `valid` is set only on success.
    bool ReadConfigurationValid(bool& valid);
    bool SendValidateCommand();
    bool WriteEncryption();
    // The "RS" reply, trimmed; its first character is the memory state.
    bool ReadEepromState(QString& state);
    bool ReadStatusWords(QStringList& words);
    // The firmware version text and hardware word from the version reply.
    bool ParseFirmwareVersion();

    // ---- State ------------------------------------------------------------------------------------------
    bool IsProgramming() const { return FProgramming; }
    bool IsLoading() const { return FLoading; }
    const QString& GetReadSpace() const { return FReadSpace; }
    void SetReadSpace(const QString& space) { FReadSpace = space.left(255); }
    const QString& GetWriteSpace() const { return FWriteSpace; }
    T720RMMemoryState GetMemoryState() const { return FMemoryState; }
    bool IsFactoryDefault() const { return FFactoryDefault; }
    const QString& GetFirmwareVersionText() const { return FFirmwareVersion; }
    quint16 GetHardwareWord() const { return FHardwareWord; }
    // The unit's version reply as read ("RV"), which ParseFirmwareVersion
    // takes apart.
    const QString& GetVersionReply() const { return MutableVersionReply(); }
    void SetVersionReply(const QString& text) { MutableConnectedUnit().FirmwareVersion = text; }

protected:
    // The short beep (39 Hz, 25 ms) that ends a program or load.
    static void ShortBeep();
    // Sets a flag for the lifetime of the guard.
    class TFlagGuard
    {
    public:
        TFlagGuard(bool& flag) : FFlag(flag) { FFlag = true; }
        ~TFlagGuard() { FFlag = false; }
        TFlagGuard(const TFlagGuard&) = delete;
        TFlagGuard& operator=(const TFlagGuard&) = delete;

    private:
        bool& FFlag;
    };

    bool& ProgrammingFlag() { return FProgramming; }
    bool& LoadingFlag() { return FLoading; }
    void SetMemoryState(T720RMMemoryState state) { FMemoryState = state; }
    void SetFactoryDefault(bool factory) { FFactoryDefault = factory; }
    // The memory-state loop of a load: the configuration-valid register,
    // then "RS" while it is not valid; a "U" or "F" state resets the unit
    // once. A state "O" goes on as valid unless `stateOFails`. False after
    // its own message.
    bool CheckMemoryState(bool stateOFails);

private:
    const QString& MutableVersionReply() const { return ConnectedUnit().FirmwareVersion; }
    template <class Read> bool ReportRead(const QString& error, const QString& step, Read read);

    bool FProgramming = false;
    bool FLoading = false;
    QString FReadSpace = QStringLiteral("RE");
    QString FWriteSpace = QStringLiteral("WE");
    T720RMMemoryState FMemoryState = T720RMMemoryState::NotRead;
    bool FFactoryDefault = false;
    QString FFirmwareVersion;
    quint16 FHardwareWord = 0;
};
