// The Anybus Ethernet images: the Modbus TCP server (TEthernet_TCP), plus
// web, FTP, telnet and mail services (TEthernet_TCP_IT), plus EtherNet/IP
// with I/O instances (TEthernet_TCP_IT_IP). Their common base keeps the
// module's IP settings in header words 21.. (each address as two words, the
// first octet in the high byte of the first) and shows them on the page's
// Ethernet tab.
//
// In Modbus TCP address mode the entries without an I/O instance are
// numbered as Modbus registers (byte and word entries) and Modbus bits
// (single-bit entries).
#pragma once

#include "gateways/fieldbus/AnybusConfig.h"

// The four octets of an address, as words w (first two octets) and w + 1.
void AddressToEdits(quint16 high, quint16 low, TAddressEdits& edits);
// False (and nothing set) when an octet is no number in 0..255.
bool EditsToAddress(const TAddressEdits& edits, quint16& high, quint16& low);

class TEthernetConfig : public TAnybusConfig
{
public:
    static constexpr int HeaderBytes = 76;

    void SetUpPage() override;
    void ApplyPageSettings() override;
    TTreeNode* AddTreeNode(IUserConfigTree& tree, TTreeNode* parent) override;
    void ShowSettingsPage() override;
    // Takes the Ethernet tab into the image; an address with an octet that
    // is no number in 0..255 is refused with a message and kept as it was.
    void ReadSettingsPage() override;
    // Words 21 and 22 as one number, the first octet highest.
    quint32 GetIPAddress() const;
    void SetSwitchAddressEnabled(bool on) override;

protected:
    TEthernetConfig(TMaps240c* maps, bool load, quint16 protocolType,
                    const TUserConfigEntryClass& entryClass = UserConfigEntryClass<TAnybusConfigEntry>());
    void ShowEthernetSettings();
    void ReadEthernetSettings();
    // Whether the unit's type forces Modbus TCP.
    bool IsForcedModbusTcp() const;
};

class TEthernet_TCP : public TEthernetConfig
{
public:
    TEthernet_TCP(TMaps240c* maps, bool load);

    bool IsModbusServerEnabled() const { return (HeaderWord(32) & 0x20) == 0; }
    void SetModbusServerEnabled(bool on) { SetOptionBit(0x20, !on, 32); }
    bool IsModbusTCPAddressMode() const { return (HeaderWord(1) & ModbusTcpAddressingBit) != 0; }
    void SetModbusTCPAddressMode(bool on);

    void ShowSettingsPage() override;
    void ReadSettingsPage() override;
    void ShowAddressMode() override;
    bool IsByteAddressMode() const override;
    int EntryLocation(const TAnybusRecord& record) override;
    int LocationOfOffset(int offset, int bitPosition) override;
    int OffsetOfLocation(int location) const override;
    int EntryOffset(const TAnybusRecord& record) const override;
    QString LocationText(const TAnybusRecord& candidate, const QString& bitText, bool firstEnd) override;
    QString BitUsageCaption(const TAnybusRecord& candidate, QString& modbusSelection) override;
    int BitOrderLegend(const TAnybusRecord& candidate) const override;
    QStringList BitUsageColumns(const TAnybusRecord& candidate) const override;
    QString LocationListCaption(const TAnybusRecord& candidate) const override;
    QList<TBitUsageRow> LocationNeighbours(const TAnybusRecord& candidate) override;

protected:
    TEthernet_TCP(TMaps240c* maps, bool load, quint16 protocolType, const TUserConfigEntryClass& entryClass);
    // A single-bit candidate numbered as Modbus bits.
    bool IsModbusBitCandidate(const TAnybusRecord& candidate) const;
};

class TEthernet_TCP_IT : public TEthernet_TCP
{
public:
    TEthernet_TCP_IT(TMaps240c* maps, bool load);
    void ShowSettingsPage() override;
    void ReadSettingsPage() override;

protected:
    TEthernet_TCP_IT(TMaps240c* maps, bool load, quint16 protocolType, const TUserConfigEntryClass& entryClass);
};

class TEthernet_TCP_IT_IPEntry : public TAnybusConfigEntry
{
public:
    using TAnybusConfigEntry::TAnybusConfigEntry;
    void ReadFromForm() override;
    void ShowOnForm() override;

protected:
    QStringList RowTexts() const override;
};

class TEthernet_TCP_IT_IP : public TEthernet_TCP_IT
{
public:
    static constexpr int Instances = 6;

    TEthernet_TCP_IT_IP(TMaps240c* maps, bool load);
    bool IsEthernetIPEnabled() const { return (HeaderWord(32) & 0x40) == 0; }
    void SetEthernetIPEnabled(bool on) { SetOptionBit(0x40, !on, 32); }
    // The forced state: Modbus server on, Modbus TCP addressing, EtherNet/IP off.
    bool ForceModbusTcp(bool onlyIfNeeded) override;

    void ShowSettingsPage() override;
    void ReadSettingsPage() override;
    void SetUpListColumns() override;
    void ShowEntryForm() override;
    void UpdateEntryForm() override;
    TAnybusRecord ReadEntryFromForm() const override;
    void ShowEntryInstance(const TAnybusRecord& record) override;
    void LimitIOCount() override;
    void EditEntry(bool adding) override;
};
