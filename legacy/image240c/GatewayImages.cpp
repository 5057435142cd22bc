/*
 * Supplies the default answers of an owned image without special features, the shared registration
 * points for image makers and the register dialog, and the accessors for the unit settings packed
 * into two header words of the sensitivity image. The setters go through SetBits, which keeps the
 * neighbouring settings of the word and marks the image modified only on a real change.
 */
#include "legacy/image240c/GatewayImages.h"

#include "legacy/image240c/RegisterSelection.h"
#include "project/images/UserConfigObject.h"

namespace {

constexpr int ControlWord = 3;
constexpr int TransmissionsWord = 4;
constexpr quint16 CountMask = 0x0007;
constexpr quint16 ResetA = 0x4000;
constexpr quint16 ResetB = 0x2000;
constexpr quint16 CommsFailReset = 0x8000;

// Replaces only the bits under mask. With old = 0x4005, mask = 0x0007 and value = 3 the result is
// 0x4000 | 3 = 0x4003; bits of value outside the mask are dropped.
void SetBits(TUserConfig* image, int word, quint16 mask, quint16 value)
{
    const quint16 old = image->HeaderWord(word);
    const auto updated = static_cast<quint16>((old & ~mask) | (value & mask));
    if (updated == old)
        return;
    image->SetHeaderWord(word, updated);
    image->SetModified(true);
}

} // namespace

I240cOwnedImage::~I240cOwnedImage() = default;

void I240cOwnedImage::CheckFirmwareFeatures(double) {}

bool I240cOwnedImage::IsFieldbusType() const
{
    return false;
}

bool I240cOwnedImage::SerialExpansionEnabled() const
{
    return false;
}

TUserConfig* I240cOwnedImage::GetSensitivityImage()
{
    return nullptr;
}

bool I240cOwnedImage::ForceModbusTcp(bool)
{
    return false;
}

void I240cOwnedImage::CopySettingsFrom(I240cOwnedImage& other)
{
    // The target's entries go first, so other must be a different image from this one.
    GetImage().DeleteAllEntries();
    GetImage().CopyFrom(other.GetImage());
}

void I240cOwnedImage::MarkAllUsage() {}

int I240cOwnedImage::CountInverted() const
{
    return 0;
}

int I240cOwnedImage::CountNonAcknowledged() const
{
    return 0;
}

TRegistry<T240cImageMaker, int>& GatewayConfigClasses()
{
    // Built on the first call, so a registration that runs during static initialization finds the
    // registry ready.
    static TRegistry<T240cImageMaker, int> registry;
    return registry;
}

TSeam<T240cImageMaker>& BlockMappingsClassSeam()
{
    static TSeam<T240cImageMaker> seam;
    return seam;
}

TSeam<IRegisterSelectionDialog*>& RegisterSelectionDialogSeam()
{
    static TSeam<IRegisterSelectionDialog*> seam;
    return seam;
}

IRegisterSelection::~IRegisterSelection() = default;
IRegisterSelectionDialog::~IRegisterSelectionDialog() = default;

// ---- The unit settings of a 240-G ----

int GetNoAckTransmissions(const TUserConfig* sensitivity)
{
    // A stored 0 is answered as 0 here, unlike in GetTransmissions; 5 stands only for a missing
    // image.
    return sensitivity ? sensitivity->HeaderWord(ControlWord) & CountMask : 5;
}

void SetNoAckTransmissions(TUserConfig* sensitivity, int count)
{
    if (sensitivity)
        SetBits(sensitivity, ControlWord, CountMask, static_cast<quint16>(count));
}

bool GetBufferEmptyResetA(const TUserConfig* sensitivity)
{
    return sensitivity && (sensitivity->HeaderWord(ControlWord) & ResetA) != 0;
}

bool GetBufferEmptyResetB(const TUserConfig* sensitivity)
{
    return sensitivity && (sensitivity->HeaderWord(ControlWord) & ResetB) != 0;
}

void SetBufferEmptyResetA(TUserConfig* sensitivity, bool on)
{
    if (sensitivity)
        SetBits(sensitivity, ControlWord, ResetA, on ? ResetA : 0);
}

void SetBufferEmptyResetB(TUserConfig* sensitivity, bool on)
{
    if (sensitivity)
        SetBits(sensitivity, ControlWord, ResetB, on ? ResetB : 0);
}

int GetTransmissions(const TUserConfig* sensitivity)
{
    if (!sensitivity)
        return 5;
    const int stored = sensitivity->HeaderWord(TransmissionsWord) & CountMask;
    return stored == 0 ? 5 : stored;
}

void SetTransmissions(TUserConfig* sensitivity, int count)
{
    if (!sensitivity)
        return;
    // The range is settled before SetBits, whose three-bit mask would otherwise turn 8 into 0. So
    // -2 stores 1, 3 stays 3 and 7 stores 5.
    int stored = count;
    if (count < 0)
        stored = 1;
    else if (count == 0 || count > 5)
        stored = 5;
    SetBits(sensitivity, TransmissionsWord, CountMask, static_cast<quint16>(stored));
}

bool GetCommsFailReset(const TUserConfig* sensitivity)
{
    return sensitivity && (sensitivity->HeaderWord(ControlWord) & CommsFailReset) != 0;
}

void SetCommsFailReset(TUserConfig* sensitivity, bool on)
{
    if (sensitivity)
        SetBits(sensitivity, ControlWord, CommsFailReset, on ? CommsFailReset : 0);
}
