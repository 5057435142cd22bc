// The Modbus master image: a table of commands, each moving a run of the
// gateway's I/O registers to or from a Modbus slave.
#pragma once

#include "gateways/images/GatewayConfig.h"

// The function code and 16-bit offset of a slave location as the user sees
// it (1-based Modbus addresses, 0 the module's own poll). False when the
// offset does not fit 16 bits (10000, 20000..30000, 40000): it would wrap.
bool EncodeSlaveLocation(int location, bool write, int ioCount, quint16& functionCode, quint16& offset);
// The location shown for a stored code and offset (modulo 65536); 0 for a
// code that names no register space.
int DecodeSlaveLocation(quint16 functionCode, quint16 offset);

class TMMasterConfigEntry : public TUserConfigEntry
{
public:
    using TUserConfigEntry::TUserConfigEntry;
    bool IsWrite() const { return GetWord(4) > 4; }
    void ShowInListView(bool newRow) override;
    void ReadFromForm() override;
    void MarkUsage() override;
    void UnmarkUsage() override;
};

class TMMasterConfig : public TGatewayConfig
{
public:
    static constexpr int MaxCommands = 490;

    TMMasterConfig(TMaps240c* maps, bool load);
    void SetUpPage() override;
    void Display() override;
    void ApplyPageSettings() override;
    void SetUpListColumns() override;
    bool CheckEntryLimit(bool adding) override;
    bool ValidateEntryForm() override;
    void UpdateEntryForm() override;
    void GetSelectionParams(int& runLength, int& usageMode) const override;
    void SetTransferDirection(int direction) override;
};
