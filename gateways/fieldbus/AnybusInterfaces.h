// The generic interface, the Profibus slave, the Modbus Plus slave and the
// DeviceNet slave: fieldbus images with a few header words of their own
// (from word 21 on). The three slaves take their address from a settings
// group of the page or, with the switch address on, from the module's own
// switches; Modbus Plus computes its read area length from its global data
// settings; DeviceNet gives every entry an I/O instance.
#pragma once

#include "gateways/fieldbus/AnybusConfig.h"

class TGenericConfig : public TAnybusConfig
{
public:
    TGenericConfig(TMaps240c* maps, bool load);
};

class TProfibusConfig : public TAnybusConfig
{
public:
    // The station addresses the page's address field takes.
    static constexpr int FirstStationAddress = 1;
    static constexpr int LastStationAddress = 125;

    TProfibusConfig(TMaps240c* maps, bool load);
    int StationAddress() const { return HeaderWord(21) >> 8; }
    void SetUpPage() override;
    void ApplyPageSettings() override;
    void SetSwitchAddressEnabled(bool on) override;
};

class TModbusPlusConfig : public TAnybusConfig
{
public:
    static constexpr int GlobalDataWords = 32;

    TModbusPlusConfig(TMaps240c* maps, bool load);
    void SetUpPage() override;
    void ApplyPageSettings() override;
    void SetSwitchAddressEnabled(bool on) override;
    void UpdateAreaLengths() override;
    // Offset + count of the global data are at most 32 words.
    void ApplyGlobalDataLimits();
};

class TDeviceNetEntry : public TAnybusConfigEntry
{
public:
    using TAnybusConfigEntry::TAnybusConfigEntry;
    void ReadFromForm() override;
    void ShowOnForm() override;

protected:
    QStringList RowTexts() const override;
};

class TDeviceNetConfig : public TAnybusConfig
{
public:
    static constexpr int Instances = 6;
    // An I/O instance holds at most this many bytes.
    static constexpr int MaxInstanceBytes = 512;

    TDeviceNetConfig(TMaps240c* maps, bool load);
    // The MAC ID (bits 0-5) and baud index (bits 6-7) of header word 21's
    // high byte, stored with its bit order reversed.
    static quint8 ReverseBits(quint8 value);
    void SetUpPage() override;
    void ApplyPageSettings() override;
    void SetSwitchAddressEnabled(bool on) override;
    void SetUpListColumns() override;
    void ShowEntryForm() override;
    void UpdateEntryForm() override;
    TAnybusRecord ReadEntryFromForm() const override;
    void ShowEntryInstance(const TAnybusRecord& record) override;
    void EditEntry(bool adding) override;
};

// The caption of the instance field for the editor's command.
void ShowInstanceCaption();
// The entry editor's I/O instance switch ("Disable"), clicked by the user or
// set by an image: ticked, the instance field holds 0 (no instance);
// unticked, 1. For a fieldbus image the count is held to its limit and the
// location shown follows the entry's numbering with that instance.
void DisableInstanceClick(TEntryEditor& editor);
// An entry too long for one I/O instance is refused with the message; true
// when it fits.
bool CheckInstanceLength(const TAnybusRecord& record);
