// The images a 240-C kind gateway owns besides its register image: the
// gateway configuration image of the unit's protocol type and the block
// mappings image. Their classes belong to the gateway configuration
// subsystem, which registers them at start-up; the register image makes,
// programs, reads and re-keys them through TUserConfig and the few
// operations below.
#pragma once

#include "foundation/services/Seam.h"

#include <functional>
#include <memory>

class TMaps240c;
class TUserConfig;

// An image the register image owns. The defaults answer as an image without
// the feature.
class I240cOwnedImage
{
public:
    virtual ~I240cOwnedImage();

    virtual TUserConfig& GetImage() = 0;
    const TUserConfig& GetImage() const { return const_cast<I240cOwnedImage*>(this)->GetImage(); }

    // Gateway images: warns about, or refuses (raising), what the connected
    // module's firmware cannot run.
    virtual void CheckFirmwareFeatures(double firmwareVersion);
    // Gateway images of the fieldbus types 4..12 (not the repeater's 11, a
    // serial image).
    virtual bool IsFieldbusType() const;
    // A fieldbus image with serial expansion modules enabled.
    virtual bool SerialExpansionEnabled() const;
    // The sensitivity image of a 240-G's gateway image; nil without one.
    virtual TUserConfig* GetSensitivityImage();
    // A type 5 Ethernet image put into the forced Modbus TCP state (Modbus
    // server on, Modbus TCP addressing, EtherNet/IP off) and saved; with
    // `onlyIfNeeded` nothing changes while it is in that state already.
    // False for other images.
    virtual bool ForceModbusTcp(bool onlyIfNeeded);
    // Takes over the settings and entries of an image of the same class
    // (the sensitivity image converted to the other's layout first).
    virtual void CopySettingsFrom(I240cOwnedImage& other);

    // Block mappings: every entry marks its registers.
    virtual void MarkAllUsage();
    virtual int CountInverted() const;
    // Non-acknowledged entries whose destination unit is not receive-only.
    virtual int CountNonAcknowledged() const;
};

using T240cImageMaker = std::function<std::unique_ptr<I240cOwnedImage>(TMaps240c& map, bool load)>;

// The gateway configuration image classes by protocol type 0..12; the key
// AnyOtherProtocolType makes the image of every other type.
constexpr int AnyOtherProtocolType = -1;
TRegistry<T240cImageMaker, int>& GatewayConfigClasses();
// The block mappings image class.
TSeam<T240cImageMaker>& BlockMappingsClassSeam();

// The unit settings a 240-G keeps in the header of its sensitivity image
// (words 3 and 4). Without an image the readers answer the defaults (5,
// false, false, 5) and the writers do nothing.
int GetNoAckTransmissions(const TUserConfig* sensitivity);
void SetNoAckTransmissions(TUserConfig* sensitivity, int count);
bool GetBufferEmptyResetA(const TUserConfig* sensitivity);
bool GetBufferEmptyResetB(const TUserConfig* sensitivity);
void SetBufferEmptyResetA(TUserConfig* sensitivity, bool on);
void SetBufferEmptyResetB(TUserConfig* sensitivity, bool on);
// Word 4 bits 2-0; a stored 0 reads as 5.
int GetTransmissions(const TUserConfig* sensitivity);
// n < 0 stores 1; n = 0 or n > 5 stores 5.
void SetTransmissions(TUserConfig* sensitivity, int count);
// Word 3 bit 15: reset registers on comm's fail.
bool GetCommsFailReset(const TUserConfig* sensitivity);
void SetCommsFailReset(TUserConfig* sensitivity, bool on);
