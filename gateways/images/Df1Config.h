// The DF1 image: a table of commands of a DF1 master, each a typed file read
// or write or an unprotected read or write of a memory location. Its header
// and entries hold byte fields, addressed in their stored order.
#pragma once

#include "gateways/images/GatewayConfig.h"

class TDf1ConfigEntry : public TUserConfigEntry
{
public:
    static constexpr quint8 FileCommand = 0x0F;
    static constexpr quint8 UnprotectedWrite = 0x08;
    static constexpr quint8 UnprotectedRead = 0x01;
    static constexpr quint8 FileWrite = 0xAA;
    static constexpr quint8 FileRead = 0xA2;

    using TUserConfigEntry::TUserConfigEntry;
    quint8 Command() const;
    quint8 Function() const;
    bool IsWrite() const;
    bool IsFileCommand() const { return Command() == FileCommand; }
    // The list texts: "File WRITE" .. "Unprotected READ", else "ERROR".
    QString CommandText() const;
    // "I7:3" for a file command ("?" for another file type), else the
    // memory location.
    QString SlaveLocationText() const;
    void ShowInListView(bool newRow) override;
    void ReadFromForm() override;
    void MarkUsage() override;
    void UnmarkUsage() override;
};

class TDf1Config : public TGatewayConfig
{
public:
    static constexpr int MaxCommands = 650;

    TDf1Config(TMaps240c* maps, bool load);
    void SetUpPage() override;
    void Display() override;
    void ApplyPageSettings() override;
    void SetUpListColumns() override;
    bool CheckEntryLimit(bool adding) override;
    bool ValidateEntryForm() override;
    void UpdateEntryForm() override;
    void GetSelectionParams(int& runLength, int& usageMode) const override;
    void SetTransferDirection(int direction) override;
    void SetFileMode(bool fileMode);
};
