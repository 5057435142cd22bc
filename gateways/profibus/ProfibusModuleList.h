// The module list of a Profibus slave: which GSD module sits in which slot.
//
// `TModuleList` is a configuration image (record type 12, "Profibus Slave
// Module List") of the master's file PMLst<NNN>.bin, one record per slave
// keyed by the slave's station address: a count word, then one 38-byte entry
// per slot that holds a module (continuation slots have none), in slot
// order. An entry holds (stored positions) the byte count of the module's
// first identifier at 2, the slot index at 3, the module's parameter length
// at 5 and from 6 the module's name, at most 32 characters followed by a 0
// byte when shorter. Unlike the texts of the master record, the name's
// characters are stored pairwise swapped: character 0 at byte 7, character 1
// at byte 6, character 2 at byte 9, ...
#pragma once

#include "project/images/UserConfigObject.h"

class TModuleListEntry : public TUserConfigEntry
{
public:
    static constexpr int Size = 38;
    static constexpr int NameSize = 32;

    using TUserConfigEntry::TUserConfigEntry;

    // The characters up to a 0 byte, at most 32.
    QString GetName() const;
    // The name cut to 32 characters.
    void SetName(const QString& name);
    quint8 GetByteCount() const;
    void SetByteCount(quint8 count);
    quint8 GetSlotIndex() const;
    void SetSlotIndex(quint8 index);
    quint8 GetPrmLength() const;
    void SetPrmLength(quint8 length);
};

class TModuleList : public TUserConfig
{
public:
    static constexpr quint16 RecordType = 12;
    static constexpr quint16 MaxEntries = 255;

    // The list of the slave at the station address in the file; loaded
    // unless `noLoad`.
    TModuleList(IUserConfigMap* map, bool noLoad, quint16 stationAddress, const QString& fileName);

    TModuleListEntry* GetModuleEntry(int n) const;
    // A count above the maximum does not add up.
    void SetFromWords(const TWordArrayDynamic& words, quint16 count) override;

    // The list has no page, columns or entry form.
    void SetUpPage() override {}
    void SetUpListColumns() override {}
    void ApplyPageSettings() override {}
    bool ValidateEntryForm() override { return false; }
    void UpdateEntryForm() override {}
};
