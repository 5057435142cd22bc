// The mappings of a 260S unit, which the module keeps in the 96 slots of
// its image (registers 378..761, four registers a slot). Mappings are
// written in list order from the first slot; reading back takes slots until
// one starts with 0xFF.
#pragma once

#include "foundation/core/Exceptions.h"
#include "legacy/mappings/Maps.h"

class TUnit260SBase;

// One mapping cannot be written into the module image.
TARVIX_DECLARE_EXCEPTION(ERBXSingleMapWrite, Exception)

class TMapRBX : public TMap
{
public:
    static std::unique_ptr<TMapRBX> CreateNew(TMappings* owner, const QString& sourceUnitRef, int index);
    static std::unique_ptr<TMapRBX> Load(TMappings* owner, int rowIndex, TMappingsRecord* record = nullptr);

    // Encodes the mapping into the slot at the list's cursor; a mapping
    // that cannot be encoded raises (ERBXSingleMapWrite, or an Exception
    // when an IO mapping's destination cannot be resolved).
    bool WriteToRegisterImage() override;
    // Decodes the slot at the list's cursor into this new mapping.
    bool ReadFromRegisterImage() override;

private:
    explicit TMapRBX(TMappings* owner) : TMap(owner) {}
};

class TMapsRBX : public TMaps
{
public:
    explicit TMapsRBX(TUnit260SBase& unit);

    std::unique_ptr<TMap> NewMapping(const QString& sourceUnitRef, int index) override;
    std::unique_ptr<TMap> LoadMapping(int rowIndex, TMappingsRecord* record = nullptr) override;

    // Every mapping in list order into the image; true (a mapping that
    // cannot be encoded raises).
    bool WriteToRegisterImage();
    // The mappings of the image replace the list's; a slot of no mapping
    // kind stops the reading with its message. True.
    bool ReadFromRegisterImage();

    TUnit260SBase& Unit() const { return FUnit; }
    int GetImageCursor() const { return FImageCursor; }
    int GetMappingIndex() const { return FMappingIndex; }

private:
    TUnit260SBase& FUnit;
    int FImageCursor = 0;
    int FMappingIndex = 0;
};
