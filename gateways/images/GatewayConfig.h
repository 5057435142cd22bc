// The gateway configuration image: the base of every image a 240C-family
// gateway unit holds for its protocol type (the serial protocol images and
// the fieldbus interface images).
//
// On top of the configuration image it fixes the protocol type (the type word
// of the image's UserCfg.bin record and header word 5), owns the unit's block
// sensitivity and scaling image on a 240-G and writes and reads it with its
// own records, links one header word to the default sensitivity, carries the
// serial expansion option of the fieldbus types, and checks, before a module
// is programmed, which configured features the module's firmware can run.
//
// An image is made for a gateway's 240C register image (TMaps240c); entries
// mark the registers they use in its usage table. An image made without
// loading (a temporary one) marks nothing.
#pragma once

#include "gateways/images/GatewayForms.h"
#include "legacy/image240c/GatewayImages.h"
#include "project/images/UserConfigObject.h"

#include <memory>

class TMaps240c;
class TSensConfig;

class TGatewayConfig : public TUserConfig, public I240cOwnedImage
{
public:
    static constexpr int ProtocolTypeWord = 5;
    static constexpr quint16 SerialExpansionBit = 0x0800;

    ~TGatewayConfig() override;

    // The image as the register image owns it.
    TUserConfig& GetImage() override { return *this; }
    TMaps240c* GetMaps() const { return FMaps; }
    // The gateway unit of the image; nil without one.
    TUnit* GetGatewayUnit() const;
    TSensConfig* GetSensConfig() const { return FSensConfig.get(); }
    TUserConfig* GetSensitivityImage() override;
    // Header word the default sensitivity goes into; -1 none.
    int GetDefaultSensitivityWord() const { return FDefaultSensitivityWord; }
    void SetDefaultSensitivity(quint16 value);
    // The caption the image's dialogs show ("Profibus Configuration").
    const QString& GetCaption() const { return FCaption; }
    // Entries mark their registers only in an image that was loaded.
    bool MarksUsage() const { return FMarksUsage; }
    // Marks (clears) a usage bit of the gateway's registers.
    void MarkRegisters(int first, int count, quint8 bit) const;
    void UnmarkRegisters(int first, int count, quint8 bit) const;

    bool IsGatewayConfig() const override { return true; }
    bool IsFieldbusType() const override;
    bool SerialExpansionEnabled() const override;
    // The "Enable Serial Expansion" box of the unit page.
    void ShowSerialExpansion();
    void ApplySerialExpansion();
    // The box's state: a fieldbus image sets or clears the serial expansion
    // bit and counts as modified; other images do nothing.
    void ApplySerialExpansion(bool on);

    void CheckFirmwareFeatures(double firmwareVersion) override;
    void WriteToModule() override;
    // This image's records, then the sensitivity image's.
    void BuildModuleSRecords(QStringList& list);
    void ReadFromModule() override;
    TTreeNode* AddTreeNode(IUserConfigTree& tree, TTreeNode* parent) override;
    void ClearEntries() override;
    void CopySettingsFrom(I240cOwnedImage& other) override;

protected:
    // The subclass gives its protocol type (and, for images that keep their
    // own entries list, the list class); the image is made for the register
    // image. With `load` a 240-G's image makes its sensitivity image, which
    // loads itself; the subclass then sets its layout and loads with
    // LoadFromFile.
    TGatewayConfig(TMaps240c* maps, quint16 protocolType, bool load, const TUserConfigEntriesClass& entriesClass = {});

    void SetCaption(const QString& caption) { FCaption = caption; }
    void SetDefaultSensitivityWord(int word) { FDefaultSensitivityWord = word; }

private:
    TMaps240c* FMaps = nullptr;
    std::unique_ptr<TSensConfig> FSensConfig;
    int FDefaultSensitivityWord = -1;
    QString FCaption;
    bool FMarksUsage = false;
};

// A loaded gateway image without a record of its own in the file, just
// made: when it is the protocol the unit has (the one the user chose), its
// record is written at once, so that the choice is in the file whatever ends
// the program; an image made for a unit without that protocol (the repeater
// that stands in for a missing or unknown record) writes none unless the
// user changes it, so that a missing record never turns into a protocol
// nobody chose. A write that fails is shown; the image then stays modified
// and is written at its next save.
void SettleNewImageRecord(TGatewayConfig& image);

// The image class of a protocol type, registered with the register image's
// gateway configuration classes.
template <class T> T240cImageMaker GatewayConfigMaker()
{
    return [](TMaps240c& maps, bool load) -> std::unique_ptr<I240cOwnedImage> {
        auto image = std::make_unique<T>(&maps, load);
        if (load)
            SettleNewImageRecord(*image);
        return image;
    };
}

// The entry editor's state with the image as the one it edits, the panel
// in front and the caption; its unit name is the gateway's.
TEntryEditor& PrepareEntryEditor(TUserConfig& image, TMaps240c* maps, const QString& panel, const QString& caption);

// The version as the firmware messages show it (two decimals).
QString FirmwareVersionText(double version);
