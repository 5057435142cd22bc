// The block sensitivity and scaling image of a 240-G gateway.
//
// Each block is a run of the gateway's I/O registers with one change-of-state
// sensitivity, optionally with linear scaling between the radio side and the
// fieldbus side. Two layouts: 6-byte sensitivity blocks (at most 50) and
// 14-byte scaled blocks (at most 21); either fits the module area 0x5EC8 ..
// 0x5FFF below the block mappings. The header also keeps the default
// sensitivity and the unit settings of the 240-G.
//
// The record lives in Senscfg.bin under type 0xF001; a record of type 0xF000
// (older projects) is taken over on creation.
#pragma once

#include "gateways/images/GatewayForms.h"
#include "project/images/UserConfigObject.h"

class TGatewayConfig;
class TMaps240c;

// A sensitivity block: first register, register count, sensitivity.
class TSensConfigEntry : public TUserConfigEntry
{
public:
    using TUserConfigEntry::TUserConfigEntry;
    virtual int GetCount() const { return GetWord(1); }
    virtual void SetCount(int count) { SetWord(1, static_cast<quint16>(count)); }
    void ShowInListView(bool newRow) override;
    void ReadFromForm() override;

protected:
    QStringList RowTexts() const;
};

// A scaled block: the count word carries the scaling (bit 15) and the
// sensitivity (bit 14) switches; minimum and span of both sides follow.
class TScaleConfigEntry : public TSensConfigEntry
{
public:
    static constexpr quint16 ScalingBit = 0x8000;
    static constexpr quint16 SensitivityBit = 0x4000;

    using TSensConfigEntry::TSensConfigEntry;
    int GetCount() const override { return GetWord(1) & 0x3FFF; }
    void SetCount(int count) override;
    bool ScalingEnabled() const { return (GetWord(1) & ScalingBit) != 0; }
    void SetScalingEnabled(bool on);
    bool SensitivityEnabled() const { return (GetWord(1) & SensitivityBit) != 0; }
    void SetSensitivityEnabled(bool on);
    int RadioMin() const { return GetWord(3); }
    int RadioMax() const { return quint16(GetWord(3) + GetWord(4)); }
    int FieldbusMin() const { return GetWord(5); }
    int FieldbusMax() const { return quint16(GetWord(5) + GetWord(6)); }
    // The maxima are stored as spans over the minima (16-bit arithmetic).
    void SetRadio(int minimum, int maximum);
    void SetFieldbus(int minimum, int maximum);
    void ShowInListView(bool newRow) override;
    void ReadFromForm() override;
};

class TSensConfig : public TUserConfig
{
public:
    static constexpr quint16 OldRecordType = 0xF000;
    static constexpr quint16 RecordType = 0xF001;
    static constexpr quint16 ModuleAddress = 0x5EC8;
    static constexpr int HeaderBytes = 12;
    static constexpr int SensitivityEntryBytes = 6;
    static constexpr int ScaledEntryBytes = 14;
    static constexpr int MaxSensitivityBlocks = 50;
    static constexpr int MaxScaledBlocks = 21;

    // With `load` the older record is loaded and taken over under the new
    // type (or, when one exists already, the record of the new type loads).
    TSensConfig(TMaps240c* maps, bool load, TGatewayConfig* owner);
    ~TSensConfig() override;

    TGatewayConfig* GetOwnerGateway() const { return FOwner; }
    void SetLayout(bool scaled);
    bool IsScaled() const { return GetEntrySize() == ScaledEntryBytes; }
    bool IsBlockMappingsOrSensConfig() const override { return true; }

    void ReadRecord(TBinFile& file) override;
    TTreeNode* AddTreeNode(IUserConfigTree& tree, TTreeNode* parent) override;
    void SetUpPage() override;
    void ApplyPageSettings() override;
    void SetUpListColumns() override;
    bool CheckEntryLimit(bool adding) override;
    bool ValidateEntryForm() override;
    void UpdateEntryForm() override {}
    // The page's "Enable Scaling" box.
    void EnableScaling(bool on);
    // The dialog's scaling controls for the choice "Disable".
    static void DisableScalingControls(TSensitivityDialog& dialog);
    // The dialog's scaling choice: disabled as above; enabled, the four
    // values editable and the choice the preset they hold ("Custom" for
    // none).
    static void ApplyScalingDisabled(TSensitivityDialog& dialog, bool disabled);
    // The dialog's "Disable Sens": the sensitivity field is disabled with it.
    static void ApplySensitivityDisabled(TSensitivityDialog& dialog, bool disabled);
    void CheckScalingFirmware(double firmwareVersion);
    // The words a scaled image with these header words holds.
    static int ExpectedWordCount(const TWordArrayDynamic& words);
    // The "Comm's Fail Times" page of a 240-G.
    void ShowCommsFailReset();
    void ApplyCommsFailReset();
    // Takes another image's header and blocks in its layout.
    void CopyFromImage(TSensConfig& other);

private:
    TGatewayConfig* FOwner;
};
