// The Anybus fieldbus image: how a gateway's fieldbus interface module moves
// data between the gateway's I/O registers and its two areas, the write area
// (the gateway writes, the fieldbus reads) and the read area.
//
// An entry ("fieldbus mapping", 7 words) copies a run of I/O registers to a
// place of one area or back, as single bits, bytes or words:
//   word 0  I/O instance in the low byte (DeviceNet, EtherNet/IP)
//   word 1  per-entry sensitivity, carried unchanged
//   word 2  flags: bit 0 write, bits 1/2/3 single bit/byte/word, bit 5 LS byte
//           first, bit 6 MS bit first, bit 7 beyond the dual-port memory
//   word 3  byte offset in the area
//   word 4  first I/O register
//   word 5  I/O count
//   word 6  bit mask of the first bit
// An entry that crosses the end of the image's data area (the 512-byte
// dual-port memory, unless the interface sets another bound) is stored as
// two: the entry up to the end and its continuation from there; the user
// sees one mapping.
//
// The usage of every area byte (the OR of the bits entries use in it, and
// the entries that use it) is kept as entries are marked and unmarked, so
// free-location tests and the location dialog read it from the byte itself.
#pragma once

#include "gateways/images/GatewayConfig.h"
#include "legacy/image240c/RegisterSelection.h"

#include <array>
#include <vector>

// One entry's seven words, as the image stores them or the editor builds
// them.
struct TAnybusRecord
{
    std::array<quint16, 7> W{};

    static constexpr quint16 WriteBit = 0x0001;
    static constexpr quint16 BitMode = 0x0002;
    static constexpr quint16 ByteMode = 0x0004;
    static constexpr quint16 WordMode = 0x0008;
    static constexpr quint16 LSByteFirst = 0x0020;
    static constexpr quint16 MSBitFirst = 0x0040;
    static constexpr quint16 BeyondDualPort = 0x0080;

    bool IsWrite() const { return (W[2] & WriteBit) != 0; }
    // 0 single bit, 1 byte, 2 word, -1 none.
    int Mode() const;
    bool IsMSBitFirst() const { return (W[2] & MSBitFirst) != 0; }
    bool IsLSByteFirst() const { return (W[2] & LSByteFirst) != 0; }
    bool IsMixedOrder() const { return IsLSByteFirst() == IsMSBitFirst(); }
    int Offset() const { return W[3]; }
    int FirstRegister() const { return W[4]; }
    int Count() const { return W[5]; }
    quint8 Instance() const { return static_cast<quint8>(W[0] & 0xFF); }
    void SetInstance(quint8 instance) { W[0] = static_cast<quint16>((W[0] & 0xFF00) | instance); }
    // The position of the mask's first bit in fill order (0 without one).
    int FillPosition() const;
    quint16 MaskOfPosition(int position) const;
    void SetBitPosition(int position) { W[6] = MaskOfPosition(position); }
    // The area bytes the entry spans.
    int ByteSpan() const;
    // How much of the count fits before the area end (for an entry that
    // starts before it).
    int CountBeforeEnd(int end) const;
    // The bits the entry uses in area byte b.
    quint8 ByteUsageBits(int b) const;
    // The command's name: "Read BIT" .. "Write WORD", else "ERROR".
    QString CommandName() const;
};

class TAnybusConfig;

class TAnybusConfigEntry : public TUserConfigEntry
{
public:
    // A loaded entry beyond its area is shortened (with a warning), or
    // refused when its offset lies outside the area.
    TAnybusConfigEntry(TUserConfig& owner, int index);
    TAnybusRecord Record() const;
    void SetRecord(const TAnybusRecord& record);
    TAnybusConfig& Image() const;

    void MarkUsage() override;
    void UnmarkUsage() override;
    void ShowInListView(bool newRow) override;
    void ReadFromForm() override;
    // Fills the editor's fieldbus panel from the entry.
    virtual void ShowOnForm();

protected:
    // The row's texts (the instance column is added by the classes with
    // instances).
    virtual QStringList RowTexts() const;
};

class TAnybusConfigEntries : public TUserConfigEntries
{
public:
    using TUserConfigEntries::TUserConfigEntries;
};

// The area settings of a fieldbus protocol section.
struct TAnybusAreaSettings
{
    bool OrderOptions = false;
    bool AutoBlockSelect = false;
    int AreaSize = 244;
    int WriteAreaStart = 1;
    int ReadAreaStart = 1;
    quint8 AddressModes = 13;
};
// Reads them; a missing or unreadable required key gives every default and
// the error box with the reader's message and " Default Values used.".
TAnybusAreaSettings ReadAnybusAreaSettings(const QString& section);

class TAnybusConfig : public TGatewayConfig, public IRegisterSelection
{
public:
    static constexpr int MaxEntries = 550;
    static constexpr int EntryBytes = 14;
    // The end of the dual-port memory: an entry from here on carries the
    // flag bit "beyond the dual-port memory".
    static constexpr int DualPortEnd = 512;
    static constexpr int CommonHeaderWords = 21;
    static constexpr quint16 SwitchAddressBit = 0x8000;
    static constexpr quint16 StatusDumpDisabledBit = 0x4000;
    static constexpr quint16 WordAddressingBit = 0x2000;
    static constexpr quint16 ModbusTcpAddressingBit = 0x1000;
    static constexpr quint16 KeepOnOfflineBit = 0x0002;

    ~TAnybusConfig() override;

    bool IsAnybusConfig() const override { return true; }
    const TAnybusAreaSettings& AreaSettings() const { return FArea; }
    int AreaSize() const { return FArea.AreaSize; }
    bool DefaultMSBitFirst() const { return FDefaultMSBitFirst; }
    bool DefaultMSByteFirst() const { return FDefaultMSByteFirst; }
    int CurrentAreaStart() const { return FCurrentAreaStart; }
    // Where an entry is split in two (DualPortEnd unless the interface
    // sets its own bound).
    int DataAreaEnd() const { return FDataAreaEnd; }
    TAnybusRecord& EditCopy() { return FEditCopy; }
    // The usage byte of an area byte (write or read area); 0 outside.
    quint8 AreaUsage(bool writeArea, int offset) const;
    int AreaUserCount(bool writeArea, int offset) const;

    // ---- TUserConfig and TGatewayConfig ---------------------------------------------------------
    void DeleteRowEntry(TListItem* row) override;
    void GetSelectionParams(int& runLength, int& usageMode) const override;
    void SetTransferDirection(int direction) override;
    void Display() override;
    void SetUpPage() override;
    void ApplyPageSettings() override;
    void SetUpListColumns() override;
    bool CheckEntryLimit(bool adding) override;
    void EditEntry(bool adding) override;
    bool ValidateEntryForm() override;
    void UpdateEntryForm() override;
    void DeleteSelectedEntries() override;
    void CheckFirmwareFeatures(double firmwareVersion) override;

    // ---- Operations the interfaces change -----------------------------------------------------
    virtual void UpdateAreaLengths();
    virtual void ShowEntryInstance(const TAnybusRecord&) {}
    virtual TAnybusRecord ReadEntryFromForm() const;
    virtual bool IsByteAddressMode() const;
    virtual void ShowAddressMode();
    virtual void ShowEntryForm();
    virtual void ShowSettingsPage() {}
    virtual void ReadSettingsPage() {}
    virtual void LimitIOCount();
    virtual int EntryLocation(const TAnybusRecord& record);
    virtual int LocationOfOffset(int offset, int bitPosition);
    virtual int OffsetOfLocation(int location) const;
    virtual int EntryOffset(const TAnybusRecord& record) const;
    virtual void SetSwitchAddressEnabled(bool) {}
    // The location dialog's texts for a candidate (see FieldbusDisplay.cpp).
    virtual QString LocationText(const TAnybusRecord& candidate, const QString& bitText, bool firstEnd);
    virtual QString BitUsageCaption(const TAnybusRecord& candidate, QString& modbusSelection);
    virtual int BitOrderLegend(const TAnybusRecord& candidate) const;
    virtual QStringList BitUsageColumns(const TAnybusRecord& candidate) const;
    virtual QString LocationListCaption(const TAnybusRecord& candidate) const;
    virtual QList<TBitUsageRow> LocationNeighbours(const TAnybusRecord& candidate);

    // ---- Operations other parts use -------------------------------------------------------------
    void SetAddressMode(bool byteAddressing);
    // Sets or clears the mask's bits of a header word; modified only when a
    // bit changes.
    void SetOptionBit(quint16 mask, bool on, int word);
    bool CheckFormLocation();
    void AutoLocateEntry(TAnybusRecord record);
    // The "MS Bit First" and "MS Byte First" boxes: ticked as the last
    // entry (or the interface's defaults without entries), shown for the
    // transfer mode they apply to.
    void ShowOrderOptions();
    // Shows only the box the editor's transfer mode uses (with order options
    // enabled in the settings).
    void ShowOrderBoxes();
    bool IsFieldbusLocationFree(TAnybusRecord& record) const;
    // From the record's offset and mask on, the first place where it is free;
    // false when it runs past the area (the record is moved there).
    bool FindFreeFieldbusLocation(TAnybusRecord& record) const;
    bool CheckFieldbusLocation(int offset, int bitPosition);
    // Picks the place of the entry being edited in the location dialog.
    void PickFieldbusLocation();
    int BitOffsetNumber(const TAnybusRecord& record) const;
    TAnybusConfigEntry* FindContinuation(const TAnybusConfigEntry& entry) const;
    TAnybusConfigEntry* FindHead(const TAnybusConfigEntry& entry) const;
    // The bits the entry (and its continuation) use in their area.
    void MarkArea(TAnybusConfigEntry& entry, bool mark);

    // ---- IRegisterSelection: the area in the location dialog ------------------------------------
    TRegisterDialogLayout PrepareDialog(const TRegisterDialogState& state) override;
    QString PageCaption(int page) const override;
    QStringList PageCells(int page, bool blank) const override;
    TColourMask GetLocationColours(int offset, const TRegisterDialogState& state) const override;
    QList<QPair<int, QString>> DeselectCells(int offset, const TRegisterDialogState& state) const override;
    TSelectionDetails SelectionDetails(int offset, const TRegisterDialogState& state) override;
    int PageCount(int usageMode) const override;
    int MaxRegistersPerMapping() const override { return PageCount(0); }
    // The bit-usage column click: the selected offset and bit move.
    void SelectBitColumn(int column, int& offset, int& selectedBit) const;

    // What a subclass gives: its protocol type, caption, header size, network
    // code, default orders and initial area lengths.
    struct TInterface
    {
        quint16 ProtocolType = 0;
        QString Caption;
        int HeaderBytes = 42;
        quint16 NetworkCode = 0;
        bool DefaultMSBitFirst = false;
        bool DefaultMSByteFirst = true;
        std::array<quint16, 6> AreaLengths = {208, 208, 208, 208, 208, 208};
    };

protected:
    // The subclass loads after its own header words are set.
    TAnybusConfig(TMaps240c* maps, bool load, const TInterface& interface,
                  const TUserConfigEntryClass& entryClass = UserConfigEntryClass<TAnybusConfigEntry>());
    // The loaded record; entries show their warnings now.
    void LoadRecord();
    void SetCurrentAreaStart(int start) { FCurrentAreaStart = start; }
    void SetDataAreaEnd(int end) { FDataAreaEnd = end; }
    // The interfaces with I/O instances: an entry longer than one instance
    // is refused with the message (true), nothing stored and an edited entry
    // marking its places again.
    bool RefuseLongInstance(bool adding);
    TAnybusConfigEntry* SelectedEntry() const;
    void SplitAtAreaEnd(TAnybusConfigEntry& entry);
    QString LocationCellText(int offset);
    // Whether the editor is showing for this image.
    bool EditorShowing() const;

private:
    std::vector<quint8>& Usage(bool writeArea);
    const std::vector<quint8>& Usage(bool writeArea) const;
    std::vector<QList<TAnybusConfigEntry*>>& Users(bool writeArea);

    TAnybusAreaSettings FArea;
    TAnybusRecord FEditCopy;
    bool FDefaultMSBitFirst = false;
    bool FDefaultMSByteFirst = true;
    int FCurrentAreaStart = 1;
    int FDataAreaEnd = DualPortEnd;
    std::vector<quint8> FWriteUsage;
    std::vector<quint8> FReadUsage;
    std::vector<QList<TAnybusConfigEntry*>> FWriteUsers;
    std::vector<QList<TAnybusConfigEntry*>> FReadUsers;
    bool FLoading = false;
};

// Shared by the interfaces with I/O instances (DeviceNet, EtherNet/IP).
quint8 ReadInstanceFromForm(int instances);
void ShowInstanceOnForm(const TAnybusRecord& record, int instances);
QString InstanceCellText(quint8 instance, int instances);
