// The project-side store of a 720R-MT (240R-MT) unit's configuration that
// its I/O objects do not hold: its block mappings (up to 64 input registers
// of the unit, through up to five repeaters, to registers or outputs of
// another unit, with delay, timer and paralysis times) and its thermocouple,
// table, post-linearisation, rotary-switch and timing settings.
//
// It is a configuration image of the project's image framework, kept as one
// record (type 3, keyed by the unit's address word) of the project file
// Mps720.bin: a 448-byte header and up to 15 entries of 510 bytes.
//
// Positions are bytes of the working copy, in which a 16-bit word is stored
// low byte first: byte 2k is the low half of word k, byte 2k + 1 its high
// half; a 16-bit value at byte b has its low half at b and its high half at
// b + 1, also when b is odd. The file holds the same words high byte first.
//
// Header:
//   0..1      entry count
//   2..9      not used (2..3 and 6..7 cleared by ResetSettings)
//   10..35    cold-junction table, 13 words
//   36        settings: bits 0-2 thermocouple type (0 mV, 1 E, 2 J, 3 K, 4 T,
//             5 linearisation table), bit 6 post-linearisation scaling on,
//             bit 7 cold-junction compensation OFF
//   37        number of linearisation points (51)
//   38..139   linearisation table 1, 51 words
//   140..241  linearisation table 2, 51 words
//   242..243  post-linearisation offset, raw, signed
//   244..245  post-linearisation slope, 4.12 fixed point
//   246..325  rotary-switch tables 0..3, 10 words each
//   326, 327  Din1 and Din2 debounce bytes
//   328..341  seven periods (time codes): thermocouple sample, unit
//             temperature sample, supply sample, Ain1 sample, thermocouple
//             warm-up, unit temperature warm-up, Ain1 warm-up
//   342..345  change counts: Ain1, thermocouple, unit temperature, supply
//   346..347  rotary-switch table flags (1 analogue, 2 thermocouple)
//   348..349  post-linearisation display format (low 4 bits)
//
// Entry:
//   0..99     name, a 0 byte after it when there is room
//   101..102  source count (0..64)
//   103+k     register item of source k: bits 0-5 input register, bit 6
//             invert, bit 7 an option
//   167+k     flag item: bits 0, 1, 2 options, bit 3 set-point trigger
//   231+k     set-point kind (1 or 2 for a trigger, else 0)
//   295       chain byte: bits 0-3 chain index, bits 4-6 transmit count - 1
//   296       repeater count (0..5)
//   297+26i   repeater references 1..5 (i = 0..4) and the destination (i = 5)
//   453..454  timer (time code, 0 disabled)
//   455       timer flags in bits 4-7 (16 and 64 stored inverted)
//   456       map flags: bit 0 block mapping, bit 7 with a destination unit
//   458       delay (debounce byte)
//   459..460  paralysis time (time code, 0 disabled)
//   461..486  destination I/O text
//   488..489  destination register
//   490       virtual destination address on a 240-C destination
#pragma once

#include "foundation/core/Exceptions.h"
#include "foundation/services/Seam.h"
#include "project/images/UserConfigObject.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TUnit;
class TUnitClass;
class TBlockMaps720RMT;
class IV1IncomingDestination;
struct TMappingV1InputRecord;

TARVIX_DECLARE_EXCEPTION(EFloatToDec4_12, Exception)

// The 4.12 fixed-point form; raises EFloatToDec4_12 outside 0..15.999755859375.
quint16 FloatToFixed4_12(double value);
constexpr double MaxFixed4_12 = 65535.0 / 4096.0;

// The rows of the block-mapping report.
class IMappingBlockReport
{
public:
    virtual ~IMappingBlockReport();
    virtual void SetHeading(const QString& title, const QString& subTitle) = 0;
    // One entry: its fields in the report's order.
    virtual void AddMappingRow(const QStringList& fields) = 0;
    // One source of the entry above: caption, invert, destination name.
    virtual void AddSourceRow(const QString& caption, const QString& invert, const QString& destination) = 0;
};

// One input chosen in the block-mapping dialog.
struct T720RMTMappingInput
{
    // The input's address (its input register) and, for a set point, its
    // script kind (0 for other inputs).
    int Address = 0;
    int ScriptKind = 0;
    bool Invert = false;
    QString Caption;
};

// The fields of the block-mapping dialog ("Add/Edit Block Mapping") as the
// image fills and reads them. The dialog resolves its unit choices into
// references (an ID, or "#" and an address) before its OK runs the check.
struct T720RMTMappingForm
{
    QString Name;
    int TransmitCount = 3;
    QString Delay = QStringLiteral("0");
    bool TimerEnabled = true;
    QString TimerDays = QStringLiteral("0");
    QString TimerHours = QStringLiteral("0");
    QString TimerMinutes = QStringLiteral("10");
    QString TimerSeconds = QStringLiteral("0");
    bool ParalysisEnabled = false;
    QString ParalysisDays = QStringLiteral("0");
    QString ParalysisHours = QStringLiteral("0");
    QString ParalysisMinutes = QStringLiteral("0");
    QString ParalysisSeconds = QStringLiteral("0");
    QList<T720RMTMappingInput> Inputs;
    bool ForceType1 = false;
    bool ForceType1Visible = false;
    // Empty: none given; with DestinationInvalid: a choice naming no unit.
    QString DestinationUnit;
    bool DestinationInvalid = false;
    // Edit_DestIO, and the I/O name of the destination row selected (empty
    // when none is).
    QString DestinationIOText;
    QString DestinationIOName;
    // The dialog's start register: the selected output's or register's
    // number, else the number typed in Edit_DestIO; -1 when the typed text
    // is no number.
    int DestinationAddress = -1;
    QStringList Repeaters;
    bool RepeatersVisible = true;
    bool RepeaterGap = false;
    // 1..5: the repeater combo whose choice is invalid; 0 none.
    int InvalidRepeater = 0;

    // What the check decided, for EditEntry.
    bool Block = false;
    int StartRegister = 0;
    QString FinalIOText;
    bool LastHopEndpointOnly = true;
};

// The dialog; it runs `validate` on OK and stays open while that answers
// false. True when it closed with OK.
class I720RMTMappingDialog
{
public:
    virtual ~I720RMTMappingDialog();
    virtual bool Run(T720RMTMappingForm& form, const std::function<bool(T720RMTMappingForm& form)>& validate) = 0;
};

// Where the main window installs the dialog (it keeps it); nullptr, the
// default, adds and edits nothing.
TSeam<I720RMTMappingDialog*>& MappingDialog720RMTSeam();
I720RMTMappingDialog* MappingDialog720RMT();

class TBlockMapEntry720RMT : public TUserConfigEntry
{
public:
    static constexpr int MaxSources = 64;
    static constexpr int MaxRepeaters = 5;
    static constexpr int DestinationRef = 5;
    static constexpr int ReferenceSize = 26;

    TBlockMapEntry720RMT(TUserConfig& owner, int index);

    TBlockMaps720RMT& Image() const;

    QString GetName() const;
    void SetName(const QString& name);
    int GetSourceCount() const;
    void SetSourceCount(int count);
    // Kinds: 0 register item, 1 flag item, 2 set-point kind.
    quint8 GetRegItem(int source, int kind) const;
    void SetRegItem(int source, int kind, quint8 value);
    int GetSourceRegister(int source) const { return GetRegItem(source, 0) & 0x3F; }
    void SetSourceRegister(int source, int reg);
    bool GetSourceInvert(int source) const { return (GetRegItem(source, 0) & 0x40) != 0; }
    void SetSourceInvert(int source, bool invert);
    void SetSourceOption(int source, bool on);
    bool GetFlagBit(int source, int bit) const { return (GetRegItem(source, 1) & (1 << bit)) != 0; }
    void SetFlagBit(int source, int bit, bool on);
    bool IsSetPointTrigger(int source) const { return GetFlagBit(source, 3); }
    quint8 GetSetPointKind(int source) const { return GetRegItem(source, 2); }
    void SetSetPointKind(int source, quint8 kind) { SetRegItem(source, 2, kind); }
    // The flag and kind items that follow from the register: 12 and 13
    // kind 2, 14 and 15 kind 1 (both triggers), others kind 0.
    void SetSourceItemsByRegister(int source);

    int GetRepeaterCount() const;
    void SetRepeaterCount(int count);
    // 0..4 the repeaters, 5 the destination unit.
    QString GetRepeaterRef(int i) const;
    void SetRepeaterRef(int i, const QString& reference);
    // The reference, or empty for an identifier that names no unit.
    QString GetResolvedRepeaterRef(int i) const;
    QStringList GetRepeaterRefs() const;
    QString GetDestinationRef() const { return GetRepeaterRef(DestinationRef); }
    void SetDestinationRef(const QString& reference) { SetRepeaterRef(DestinationRef, reference); }

    QString GetDestinationIO() const;
    void SetDestinationIO(const QString& text);
    quint16 GetDestinationRegister() const;
    void SetDestinationRegister(quint16 reg);
    quint8 GetVirtualDestination() const;
    void SetVirtualDestination(quint8 address);
    // 1 or 128; any other raises.
    bool GetMapFlag(int flag) const;
    void SetMapFlag(int flag, bool on);
    bool IsBlockMapping() const { return GetMapFlag(1); }

    quint8 GetChainByte() const;
    void SetChainByte(quint8 value);
    int GetTransmitCountCode() const;
    void SetTransmitCountCode(int code);
    void SetChainIndex(int index);

    quint16 GetTimerCode() const;
    void SetTimerCode(quint16 code);
    QString GetTimerText() const;
    quint16 GetParalysisCode() const;
    void SetParalysisCode(quint16 code);
    QString GetParalysisText() const;
    quint8 GetDelayByte() const;
    void SetDelayByte(quint8 value);
    QString GetDelayText() const;
    // 16, 32, 64 or 128; 16 and 64 are stored inverted.
    void SetTimerFlag(int flag, bool on);
    bool GetTimerFlag(int flag) const;
    quint8 GetTimerFlagBits() const;
    void SetTimerFlagBits(quint8 byte);
    // The flag bits with the timer number in the low nibble.
    quint8 TimerByteWith(int timerNumber) const;

    // The unit's input at the source's register; nullptr-equivalent name
    // empty when none.
    QString GetSourceInputCaption(int source) const;
    bool HasSourceInput(int source) const;

    void MarkUsage() override;
    void UnmarkUsage() override;
    void ClaimDestinationRefs();
    void ReleaseDestinationRefs();
    void NormaliseRefs();

    // ---- A single-register mapping to a unit of the 240-C kind ----
    // Such a destination (a 240-C gateway or an N8 unit) keeps an incoming
    // mapping for the entry, found by the entry's record and its
    // destination I/O text (the channel the destination gave it).
    // The destination that keeps one; nullptr for a block mapping or any
    // other destination.
    IV1IncomingDestination* IncomingDestination() const;
    // The record of the entry: destination, the address sent to (the
    // virtual destination when set), this unit, the repeaters; `complete`
    // reverses the path as the destination reads it.
    void FillIncomingRecord(TMappingV1InputRecord& record, bool complete) const;
    // The destination reserves (releases) the register of the incoming
    // mapping.
    void RegisterIncomingMapping();
    void WithdrawIncomingMapping();
    // Deletes the destination's incoming mapping, keeping its name (a
    // gateway: its timer) for the mapping made again after an edit; both
    // units go to the list of units to reprogram.
    void RemoveGatewayIncomingMapping();
    // Makes the incoming mapping at the destination's register `reg`; its
    // channel becomes the destination I/O text and the address the
    // destination gave it the virtual destination. Raises what the
    // destination raises (no free address, register taken).
    void CreateGatewayIncomingMapping(int reg);
    // The destination's register the incoming mapping feeds, as text; empty
    // without one.
    QString GetIncomingRegisterText() const;
    // The name kept by RemoveGatewayIncomingMapping.
    QString GetKeptIncomingName() const { return FIncomingName; }
    // A single-register entry with at most four repeaters whose
    // destination (the virtual one when set), destination I/O text and
    // repeaters name the same as the route's.
    bool MatchesRoute(const QString& destination, const QString& ioText, const QStringList& repeaters) const;
    bool MatchesDestination(const QString& destination, const QStringList& repeaters) const;
    void RenameDestinationRef(const TUnit* unit, const QString& oldText, const QString& newText);
    void ShowInListView(bool newRow) override;
    // The list view's columns.
    QStringList ListTexts() const;
    // The destination I/O column.
    QString DestinationIODisplayName() const;
    // The destination unit; nullptr for a "#" reference or no unit.
    TUnit* DestinationUnit() const;

private:
    static int CheckedSource(int source);
    QString ReadText(int offset, int size) const;
    void WriteText(int offset, int size, const QString& text);
    quint16 Value16(int offset) const;
    void SetValue16(int offset, quint16 value);
    void ForEachDestinationName(const std::function<void(TUnit& unit, const QString& name)>& action) const;

    QString FIncomingName;
};

class TBlockMaps720RMT : public TUserConfig
{
public:
    static constexpr quint16 RecordType = 3;
    static constexpr int HeaderBytes = 448;
    static constexpr int EntryBytes = 510;
    static constexpr int MaxEntries = 15;
    static constexpr int LinearisationPoints = 51;
    static constexpr int ColdJunctionWords = 13;
    static constexpr int RotaryWords = 10;

    // The periods of the header, in their order.
    enum TPeriod
    {
        ThermocoupleSample,
        UnitTempSample,
        SupplySample,
        Ain1Sample,
        ThermocoupleWarmUp,
        UnitTempWarmUp,
        Ain1WarmUp,
        PeriodCount
    };
    enum TChangeCount
    {
        Ain1Count,
        ThermocoupleCount,
        UnitTempCount,
        SupplyCount
    };

    // The unit's image, loaded from Mps720.bin unless made empty. `key`
    // gives the record key and the project folder.
    TBlockMaps720RMT(TUnitClass& unit, IUserConfigUnit& key, bool createdEmpty);
    ~TBlockMaps720RMT() override;

    TUnitClass& GetOwnerUnit() const { return *FUnit; }
    TBlockMapEntry720RMT* Entry(int index) const;

    void ResetSettings();

    // ---- Header bytes ----
    quint8 HeaderByte(int b) const;
    void SetHeaderByte(int b, quint8 value);
    quint16 HeaderValue16(int b) const;
    void SetHeaderValue16(int b, quint16 value);

    int GetThermocoupleType() const { return HeaderByte(36) & 0x07; }
    void SetThermocoupleType(int type);
    quint8 GetSettingsByte() const { return HeaderByte(36); }
    void SetSettingsByte(quint8 value) { SetHeaderByte(36, value); }
    // 64: scaling on (bit 6); 128: compensation on (bit 7 clear).
    bool GetTableOption(int flag) const;
    void SetTableOption(int flag, bool on);
    int GetPostLinFormat() const { return HeaderValue16(348) & 0x0F; }
    void SetPostLinFormat(int format);
    bool GetRotaryTableFlag(int mask) const { return (HeaderValue16(346) & mask) != 0; }
    void SetRotaryTableFlag(int mask, bool on);

    quint8 GetDinDebounce(int din) const { return HeaderByte(din == 1 ? 326 : 327); }
    void SetDinDebounce(int din, quint8 value) { SetHeaderByte(din == 1 ? 326 : 327, value); }
    quint16 GetPeriod(TPeriod period) const { return HeaderValue16(328 + 2 * period); }
    void SetPeriod(TPeriod period, quint16 code) { SetHeaderValue16(328 + 2 * period, code); }
    quint8 GetChangeCount(TChangeCount count) const { return HeaderByte(342 + count); }
    void SetChangeCount(TChangeCount count, quint8 value) { SetHeaderByte(342 + count, value); }

    QList<quint16> GetColdJunctionTable() const { return Words(10, ColdJunctionWords); }
    void SetColdJunctionTable(const QList<quint16>& words) { SetWords(10, ColdJunctionWords, words); }
    // Table 1 or 2.
    QList<quint16> GetLinearisationTable(int table) const;
    void SetLinearisationTable(int table, const QList<quint16>& words);
    // Tables 0..3.
    QList<quint16> GetRotaryTable(int table) const { return Words(246 + 20 * table, RotaryWords); }
    void SetRotaryTable(int table, const QList<quint16>& words) { SetWords(246 + 20 * table, RotaryWords, words); }

    // ---- Post-linearisation ----
    qint16 GetPostLinOffsetRaw() const { return qint16(HeaderValue16(242)); }
    int GetPostLinOffset() const { return -int(GetPostLinOffsetRaw()); }
    void SetPostLinOffsetRaw(int raw) { SetHeaderValue16(242, quint16(raw & 0xFFFF)); }
    void SetPostLinOffsetRawClamped(int raw) { SetPostLinOffsetRaw(qBound(-32768, raw, 32767)); }
    void SetPostLinOffset(int offset) { SetPostLinOffsetRaw(-qBound(-32767, offset, 32768)); }
    quint16 GetPostLinSlopeRaw() const { return HeaderValue16(244); }
    void SetPostLinSlopeRaw(quint16 raw) { SetHeaderValue16(244, raw); }
    double GetPostLinSlope() const;
    void SetPostLinSlope(double slope) { SetPostLinSlopeRaw(FloatToFixed4_12(slope)); }
    void ResetPostLinearisation();
    // Types 1..4 (E, J, K, T) only.
    static bool HasDefaultTemperatures(int type);
    double GetDefaultLowTemperature() const;
    double GetDefaultHighTemperature() const;
    double GetPostLinLowTemperature();
    double GetPostLinHighTemperature();
    double PostLinSlopeForRange(double high, double low) const;
    double PostLinOffsetForRange(double high, double low) const;

    // ---- Entries ----
    void StoreAllEntries();
    bool HasRotarySetPointMapping() const;
    int CountGatewayMappings() const;
    void DeleteEntryObject(TBlockMapEntry720RMT* entry);
    // Every entry with its claims, then the settings to their defaults.
    void DeleteAllBlockMappings();
    // Before the entries are rebuilt from a unit: claims released, entries
    // removed, settings reset.
    void DiscardAllEntries();
    TBlockMapEntry720RMT* AddCompiledEntry(int transmitCode, quint8 delay, bool block, const QByteArray& path,
                                           const QByteArray& sources, quint16 destinationRegister, quint16 paralysis,
                                           quint16 timer, quint8 timerByte);
    TBlockMapEntry720RMT* AddMapping(int transmitCode, quint8 delay, quint16 timer, quint16 paralysis,
                                     const QString& sourceIOName, const QStringList& repeaters,
                                     const QString& destination, const QString& destinationAddressRef,
                                     const QString& destinationIO);
    TBlockMapEntry720RMT* AddSingleMapping(const QString& sourceIOName, const QStringList& repeaters,
                                           const QString& destination, const QString& destinationAddressRef,
                                           const QString& destinationIO);
    void UpdateAllEntryRefs();
    void ClaimAllDestinationRefs();
    void ReleaseAllDestinationRefs();
    // The first entry that MatchesRoute; -1 when none.
    int FindByRoute(const QString& destination, const QString& ioText, const QStringList& repeaters) const;
    int FindByDestination(int from, const QString& destination, const QStringList& repeaters) const;
    int FindByDestinationIO(const QString& destination, const QStringList& repeaters, const QString& ioText) const;
    int FindByName(const QString& name) const;
    void RenameDestinationRefs(const TUnit* unit, const QString& oldText, const QString& newText);
    void ReplaceUnitRefs(int address, const QString& text);

    // ---- Framework ----
    void Display() override;
    void DeleteRowEntry(TListItem* row) override;
    void ClearEntries() override;
    void SetUpPage() override {}
    void ApplyPageSettings() override {}
    void SetUpListColumns() override {}
    void UpdateEntryForm() override {}
    // The limit, then the block-mapping dialog for a new entry (adding) or
    // the selected one. Apply is refused while Mps720.bin cannot take the
    // image (CheckFileTakesImage); the entry stored is saved at once. False
    // when nothing was stored and saved: a new entry whose save failed goes
    // again, with its row.
    bool CheckEntryLimit(bool adding) override;
    // After the question, the selected entries go only when Mps720.bin can
    // take the image; otherwise its error is shown and nothing changes.
    void DeleteSelectedEntries() override;
    // Raises what a save of the image would raise for Mps720.bin as it lies:
    // a file that is damaged, cannot be read, or (with its folder) cannot be
    // written. Nothing is written.
    void CheckFileTakesImage() const;
    // The dialog's fields of an entry.
    T720RMTMappingForm FormOf(const TBlockMapEntry720RMT& entry) const;
    // The dialog's OK: false keeps it open (the message is shown).
    bool ValidateMappingForm(T720RMTMappingForm& form);
    // Stores the dialog's fields into a new entry or the given one.
    TBlockMapEntry720RMT* StoreMappingForm(const T720RMTMappingForm& form, TBlockMapEntry720RMT* entry);

    void FillMappingReport(IMappingBlockReport& report, bool withRepeaters) const;
    // While the image is freed, entries leave their destinations alone.
    bool IsClosing() const { return FClosing; }

private:
    QList<quint16> Words(int b, int count) const;
    void SetWords(int b, int count, const QList<quint16>& words);

    TUnitClass* FUnit;
    bool FClosing = false;
};
