// The block mappings of a gateway whose unit type allows block maps: each
// moves a block of up to 1024 bits or 64 words of the gateway's I/O registers
// over the radio to another unit, or reads one from it, through up to five
// repeaters, on change of state and on a period; a POLL mapping makes the
// gateway poll a remote unit of its register image.
//
// Entry (16 bytes, stored order): source register; destination register (a
// POLL: the number of the remote it serves); I/O count; route bytes 6..11
// (the repeaters in order, the destination unit address, zeros); period
// selector (bits 15-12) and offset in seconds (bits 11-0); command byte
// (bits 3-0 command, bit 6 invert, bit 7 not acknowledged); change-of-state
// delay (255: disabled).
#pragma once

#include "gateways/images/GatewayConfig.h"

#include <array>

class TBlockMapping : public TUserConfigEntry
{
public:
    enum TCommand : quint8
    {
        WriteWords = 0,
        WriteBits = 1,
        ReadWords = 2,
        ReadBits = 3,
        Poll = 4,
    };
    static constexpr int MaxRepeaters = 5;
    static constexpr int StatusRegisterBase = 9500;

    // Remembers the route its bytes hold.
    TBlockMapping(TUserConfig& owner, int index);

    int GetSource() const { return GetWord(0); }
    int GetCount() const { return GetWord(2); }
    int GetCommand() const;
    void SetCommand(int command);
    bool IsInverted() const;
    void SetInverted(bool on);
    bool IsNonAcknowledged() const;
    void SetNonAcknowledged(bool on);
    int GetPeriod() const { return GetWord(6) >> 12; }
    void SetPeriod(int period);
    int GetOffset() const { return GetWord(6) & 0x0FFF; }
    void SetOffset(int offset);
    int GetDelay() const;
    void SetDelay(int delay);
    // 0 for POLL.
    int GetDestRegister() const;
    void SetDestRegister(int reg);
    // Repeater i (0..4) of the remembered route; 0 beyond the leading ones.
    int GetRepeater(int i) const;
    // Addresses must be 0 (none) or 1..255: a route byte holds no more
    // (EUserConfigError otherwise).
    void SetRepeater(int i, int address);
    // A POLL: the address of the unit of the remote it serves (EUserConfigError
    // when no remote has that number any more).
    int GetDestination();
    // A POLL: the first remote whose unit has that address gives its number
    // (EUserConfigError when none does).
    void SetDestination(int address);
    int StatusRegister() const { return StatusRegisterBase + GetIndex(); }

    // All an edit may change: the entry's words and the route it remembers.
    struct TState
    {
        TWordArrayDynamic Words;
        std::array<int, MaxRepeaters> Repeaters{};
        int Destination = 0;
        int PollDestination = -1;
    };
    TState State() const;
    void Restore(const TState& state);

    void ShowInListView(bool newRow) override;
    void ReadFromForm() override;
    void MarkUsage() override;
    void UnmarkUsage() override;

private:
    void WriteRoute();
    quint8 UsageBit() const;
    TUnit* DestinationUnit();

    std::array<int, MaxRepeaters> FRepeaters{};
    int FDestination = 0;
    int FPollDestination = -1;
};

class TBlockMappings : public TUserConfig, public I240cOwnedImage
{
public:
    static constexpr quint16 ModuleAddress = 0x6000;
    static constexpr int MaxMappings = 500;
    static constexpr int EntryBytes = 16;

    TBlockMappings(TMaps240c* maps, bool load);
    ~TBlockMappings() override;

    TUserConfig& GetImage() override { return *this; }
    TMaps240c* GetMaps() const { return FMaps; }
    bool MarksUsage() const { return FMarksUsage; }
    bool IsBlockMappingsOrSensConfig() const override { return true; }
    // Numbers the remotes of the register image once per display.
    void NumberRemotes();

    void Display() override;
    void SetUpPage() override;
    void ApplyPageSettings() override {}
    void SetUpListColumns() override;
    bool CheckEntryLimit(bool adding) override;
    void EditEntry(bool adding) override;
    bool ValidateEntryForm() override;
    void UpdateEntryForm() override;
    void GetSelectionParams(int& runLength, int& usageMode) const override;
    // Entry records go out acknowledged and not inverted to firmware older
    // than 1.79; the entries keep their bits.
    QString WordsToSRecord(const TWordArrayDynamic& words, quint16 address) override;

    // The editor's destination register field: a 240-G destination opens
    // the register picker on its own register image, with block input and
    // output swapped (what this gateway writes, the destination reads); any
    // other destination unit opens its own picker; without a destination
    // unit nothing opens (false). On success `text` holds what the picker
    // wrote and the editor's destination register the register picked.
    bool PickDestinationLocation(QString& text);

    // The destination list of the editor (POLL mode decides which units).
    void FillDestinations(bool pollMode);
    // The editor's row `row` (0 "Unknown Unit") becomes the destination.
    void SelectDestination(int row, bool fresh);

    void MarkAllUsage() override;
    int CountInverted() const override;
    int CountNonAcknowledged() const override;

private:
    TMaps240c* FMaps;
    bool FMarksUsage;
    bool FRemotesNumbered = false;
    bool FPollMode = false;
};
