#include "gateways/fieldbus/EthernetConfig.h"

#include "gateways/fieldbus/AnybusInterfaces.h"
#include "gateways/fieldbus/DebugSocketSettings.h"

#include "foundation/services/Prompt.h"
#include "foundation/settings/ConfigDBObject.h"
#include "foundation/text/TextConversions.h"

#include <algorithm>

namespace {

constexpr quint16 NetworkTcp = 129;
constexpr quint16 NetworkTcpIt = 130;
constexpr quint16 NetworkTcpItIp = 131;
constexpr quint16 NoInstance = 255;

// Header words of the Ethernet family.
constexpr int IPWord = 21;
constexpr int SubnetWord = 23;
constexpr int GatewayWord = 25;
constexpr int SMTPWord = 27;
constexpr int DebugPortWord = 29;
constexpr int ConnectTimeoutWord = 30;
constexpr int ModbusTimeoutWord = 31;
constexpr int ServicesWord = 32;
constexpr int DebugWord = 33;

// Services word: a set bit turns the service off (admin mode: on).
constexpr quint16 AdminModeBit = 0x01;
constexpr quint16 HttpOffBit = 0x02;
constexpr quint16 FtpOffBit = 0x04;
constexpr quint16 TelnetOffBit = 0x08;
constexpr quint16 VfsOffBit = 0x10;
constexpr quint16 ModbusOffBit = 0x20;
constexpr quint16 EthernetIPOffBit = 0x40;
constexpr quint16 DebugEnabledBit = 0x0001;

TAnybusConfig::TInterface EthernetInterface(quint16 protocolType)
{
    TAnybusConfig::TInterface interface;
    interface.ProtocolType = protocolType;
    interface.Caption = QStringLiteral("Ethernet Configuration");
    interface.HeaderBytes = TEthernetConfig::HeaderBytes;
    interface.DefaultMSBitFirst = true;
    interface.DefaultMSByteFirst = true;
    interface.AreaLengths = {512, 512, 2048, 512, 512, 2048};
    return interface;
}

bool ParseOctet(const QString& text, quint16& octet)
{
    qint32 value = 0;
    if (!TryTextToInt(text.trimmed(), value) || value < 0 || value > 255)
        return false;
    octet = static_cast<quint16>(value);
    return true;
}

} // namespace

void AddressToEdits(quint16 high, quint16 low, TAddressEdits& edits)
{
    edits = {QString::number(high >> 8), QString::number(high & 0xFF), QString::number(low >> 8),
             QString::number(low & 0xFF)};
}

bool EditsToAddress(const TAddressEdits& edits, quint16& high, quint16& low)
{
    std::array<quint16, 4> octets{};
    for (std::size_t i = 0; i < octets.size(); ++i)
        if (!ParseOctet(edits[i], octets[i]))
            return false;
    high = static_cast<quint16>((octets[0] << 8) | octets[1]);
    low = static_cast<quint16>((octets[2] << 8) | octets[3]);
    return true;
}

// ---- The common base -------------------------------------------------------------------------------

TEthernetConfig::TEthernetConfig(TMaps240c* maps, bool load, quint16 protocolType,
                                 const TUserConfigEntryClass& entryClass)
    : TAnybusConfig(maps, load, EthernetInterface(protocolType), entryClass)
{
    for (int word = IPWord; word < SMTPWord; ++word)
        SetHeaderWord(word, 0xFFFF);
    SetHeaderWord(ConnectTimeoutWord, 0x4B00);
    SetHeaderWord(DebugWord, 0xFFFF);
}

TTreeNode* TEthernetConfig::AddTreeNode(IUserConfigTree& tree, TTreeNode* parent)
{
    TTreeNode* node = TGatewayConfig::AddTreeNode(tree, parent);
    tree.AddChildNode(parent, QStringLiteral("Ethernet Settings"), 9, 10, this);
    return node;
}

void TEthernetConfig::SetUpPage()
{
    TAnybusConfig::SetUpPage();
}

void TEthernetConfig::ApplyPageSettings()
{
    TAnybusConfig::ApplyPageSettings();
}

bool TEthernetConfig::IsForcedModbusTcp() const
{
    if (!GetUnit())
        return false;
    const QString value = ReadIniString(GetUnit()->GetTypeSection(), QStringLiteral("EthernetProtocol"), QString());
    return value.trimmed().compare(QLatin1String("ForceModBusTCP"), Qt::CaseInsensitive) == 0;
}

void TEthernetConfig::ShowSettingsPage()
{
    IGatewayPage* page = GatewayPage();
    if (!page)
        return;
    TEthernetControls& controls = page->Controls().Ethernet;
    qint32 production = 0;
    const bool productionMode =
        TryTextToInt(ReadIniString(SettingsKeys::Misc, QStringLiteral("Production"), QString()).trimmed(),
                     production) &&
        production != 0;
    controls.OnlineGroupHeight = productionMode ? 145 : 116;
    controls.LoopbackVisible = productionMode;
    controls.WebGroupEnabled = false;
    controls.ModbusGroupEnabled = false;
    controls.EthernetIPGroupEnabled = false;
    controls.AdminMode = controls.HTTP = controls.FTP = controls.Telnet = controls.VFS = false;
    controls.DHCP = false;
    controls.ModbusServer = false;
    controls.EthernetIP = false;
    controls.ModbusTimeout = 60;
    ShowEthernetSettings();
    // The debug socket takes what its settings dialog holds.
    if (IDebugSocketSettings* socket = DebugSocketSettingsSeam().Get())
        socket->ApplySocketSettings();
}

void TEthernetConfig::ShowEthernetSettings()
{
    IGatewayPage* page = GatewayPage();
    if (!page)
        return;
    TEthernetControls& controls = page->Controls().Ethernet;
    AddressToEdits(HeaderWord(IPWord), HeaderWord(IPWord + 1), controls.IP);
    AddressToEdits(HeaderWord(SubnetWord), HeaderWord(SubnetWord + 1), controls.Subnet);
    AddressToEdits(HeaderWord(GatewayWord), HeaderWord(GatewayWord + 1), controls.Gateway);
    controls.ConnectTimeout = HeaderWord(ConnectTimeoutWord) >> 8;
    controls.SwitchAddress = (HeaderWord(1) & SwitchAddressBit) != 0;
    controls.AddressesEnabled = !controls.SwitchAddress;
    controls.DebugEnabled = (HeaderWord(DebugWord) & DebugEnabledBit) != 0;
    controls.EthernetIPGroupVisible = true;
    controls.ModbusServerEnabled = true;
}

void TEthernetConfig::ReadSettingsPage()
{
    SetModified(true);
    ReadEthernetSettings();
}

void TEthernetConfig::ReadEthernetSettings()
{
    IGatewayPage* page = GatewayPage();
    if (!page)
        return;
    const TEthernetControls& controls = page->Controls().Ethernet;
    // An octet that is no number in 0..255 would be cut into the word:
    // that address is refused and keeps what the image holds.
    const auto readAddress = [this](const TAddressEdits& edits, int word, const QString& name) {
        quint16 high = 0;
        quint16 low = 0;
        if (!EditsToAddress(edits, high, low)) {
            ShowError(QStringLiteral("Invalid %1: each of its four numbers must lie between 0 and 255.").arg(name));
            return;
        }
        SetHeaderWord(word, high);
        SetHeaderWord(word + 1, low);
    };
    readAddress(controls.IP, IPWord, QStringLiteral("IP Address"));
    readAddress(controls.Subnet, SubnetWord, QStringLiteral("Subnet Mask"));
    readAddress(controls.Gateway, GatewayWord, QStringLiteral("Gateway Address"));
    const auto timeout = static_cast<quint16>(std::clamp(controls.ConnectTimeout, 0, 255));
    SetHeaderWord(ConnectTimeoutWord, static_cast<quint16>((timeout << 8) | (HeaderWord(ConnectTimeoutWord) & 0xFF)));
    SetOptionBit(SwitchAddressBit, controls.SwitchAddress, 1);
    SetOptionBit(DebugEnabledBit, controls.DebugEnabled, DebugWord);
}

quint32 TEthernetConfig::GetIPAddress() const
{
    return (quint32(HeaderWord(IPWord)) << 16) | HeaderWord(IPWord + 1);
}

void TEthernetConfig::SetSwitchAddressEnabled(bool on)
{
    if (IGatewayPage* page = GatewayPage())
        page->Controls().Ethernet.AddressesEnabled = !on;
    SetOptionBit(SwitchAddressBit, on, 1);
}

// ---- Modbus TCP --------------------------------------------------------------------------------------

TEthernet_TCP::TEthernet_TCP(TMaps240c* maps, bool load)
    : TEthernet_TCP(maps, load, ptEthernetTcp, UserConfigEntryClass<TAnybusConfigEntry>())
{
    if (load)
        LoadRecord();
    // A loaded image carries its class's network code whatever was stored.
    SetHeaderWord(4, NetworkTcp);
}

TEthernet_TCP::TEthernet_TCP(TMaps240c* maps, bool load, quint16 protocolType, const TUserConfigEntryClass& entryClass)
    : TEthernetConfig(maps, load, protocolType, entryClass)
{
    SetHeaderWord(ModbusTimeoutWord, 60);
}

void TEthernet_TCP::SetModbusTCPAddressMode(bool on)
{
    SetModified(true);
    const quint16 word = HeaderWord(1);
    SetHeaderWord(1, static_cast<quint16>(on ? word | ModbusTcpAddressingBit : word & ~ModbusTcpAddressingBit));
}

void TEthernet_TCP::ShowSettingsPage()
{
    TEthernetConfig::ShowSettingsPage();
    IGatewayPage* page = GatewayPage();
    if (!page)
        return;
    TEthernetControls& controls = page->Controls().Ethernet;
    controls.ModbusGroupEnabled = true;
    controls.ModbusServerEnabled = !IsForcedModbusTcp();
    controls.ModbusServer = IsModbusServerEnabled();
    controls.ModbusTimeout = HeaderWord(ModbusTimeoutWord);
}

void TEthernet_TCP::ReadSettingsPage()
{
    TEthernetConfig::ReadSettingsPage();
    IGatewayPage* page = GatewayPage();
    if (!page)
        return;
    const TEthernetControls& controls = page->Controls().Ethernet;
    SetOptionBit(ModbusOffBit, !controls.ModbusServer, ServicesWord);
    SetHeaderWord(ModbusTimeoutWord, static_cast<quint16>(std::clamp(controls.ModbusTimeout, 0, 65535)));
}

void TEthernet_TCP::ShowAddressMode()
{
    TAnybusConfig::ShowAddressMode();
    IGatewayPage* page = GatewayPage();
    if (!page)
        return;
    TFieldbusControls& controls = page->Controls().Fieldbus;
    controls.ModbusAddrModeVisible = true;
    controls.AddressModeHeight = 50;
    controls.ModbusAddrMode = IsModbusTCPAddressMode();
    controls.ModbusAddrModeEnabled = !IsForcedModbusTcp();
}

bool TEthernet_TCP::IsModbusBitCandidate(const TAnybusRecord& candidate) const
{
    return IsModbusTCPAddressMode() && candidate.Instance() == NoInstance && candidate.Mode() == 0;
}

bool TEthernet_TCP::IsByteAddressMode() const
{
    if (IsModbusTCPAddressMode() && EditorShowing()) {
        try {
            if (ReadEntryFromForm().Instance() == NoInstance)
                return false;
        } catch (const Exception&) {
        }
    }
    return TAnybusConfig::IsByteAddressMode();
}

int TEthernet_TCP::EntryLocation(const TAnybusRecord& record)
{
    const TAnybusAreaSettings& area = AreaSettings();
    if (IsModbusTCPAddressMode() && record.Instance() == NoInstance) {
        const int start = record.IsWrite() ? area.WriteAreaStart : area.ReadAreaStart;
        SetCurrentAreaStart(start);
        const int reg = start + record.Offset() / 2;
        if (record.Mode() == 0)
            return reg * 16 + record.FillPosition() + (record.Offset() % 2 != 0 ? 8 : 0) + 1;
        return reg + 1;
    }
    SetCurrentAreaStart(area.WriteAreaStart);
    return area.WriteAreaStart + record.Offset() / (IsByteAddressMode() ? 1 : 2);
}

int TEthernet_TCP::LocationOfOffset(int offset, int bitPosition)
{
    TAnybusRecord record = EditCopy();
    try {
        record = ReadEntryFromForm();
    } catch (const Exception&) {
    }
    record.W[3] = static_cast<quint16>(std::max(offset, 0));
    record.SetBitPosition(std::clamp(bitPosition, 0, 7));
    return EntryLocation(record);
}

int TEthernet_TCP::OffsetOfLocation(int location) const
{
    const int d = IsByteAddressMode() ? 1 : 2;
    const TAnybusPanel& panel = EntryEditor().Anybus;
    if (panel.DisableInstance && IsModbusTCPAddressMode()) {
        const int number = location - 1;
        if (panel.Mode == 0)
            return (number - CurrentAreaStart() * 16) / 8;
        return (number - CurrentAreaStart()) * d;
    }
    return (location - CurrentAreaStart()) * d;
}

int TEthernet_TCP::EntryOffset(const TAnybusRecord& record) const
{
    if (IsModbusBitCandidate(record))
        return (record.W[3] - CurrentAreaStart() * 16) / 8;
    return (record.W[3] - CurrentAreaStart()) * (IsByteAddressMode() ? 1 : 2);
}

QString TEthernet_TCP::LocationText(const TAnybusRecord& candidate, const QString& bitText, bool firstEnd)
{
    if (IsModbusBitCandidate(candidate))
        return QStringLiteral("BIT Location ") + QString::number(EntryLocation(candidate));
    return TAnybusConfig::LocationText(candidate, bitText, firstEnd);
}

QString TEthernet_TCP::BitUsageCaption(const TAnybusRecord& candidate, QString& modbusSelection)
{
    if (!IsModbusBitCandidate(candidate))
        return TAnybusConfig::BitUsageCaption(candidate, modbusSelection);
    TAnybusRecord word = candidate;
    word.W[3] = static_cast<quint16>(candidate.Offset() - candidate.Offset() % 2);
    word.SetBitPosition(0);
    const int n = EntryLocation(word);
    const int b = EntryLocation(candidate);
    modbusSelection = candidate.Count() < 2 ? QStringLiteral("BIT Location %1 is Selected.").arg(b)
                                            : QStringLiteral("BIT Locations %1 - %2 are Selected.")
                                                  .arg(QString::number(b), QString::number(b + candidate.Count() - 1));
    return QStringLiteral("Usage for BIT Locations %1 - %2. ").arg(QString::number(n), QString::number(n + 15));
}

int TEthernet_TCP::BitOrderLegend(const TAnybusRecord& candidate) const
{
    return IsModbusBitCandidate(candidate) ? 0 : TAnybusConfig::BitOrderLegend(candidate);
}

QStringList TEthernet_TCP::BitUsageColumns(const TAnybusRecord& candidate) const
{
    if (!IsModbusBitCandidate(candidate))
        return TAnybusConfig::BitUsageColumns(candidate);
    QStringList captions = {QStringLiteral("Offset 0-16")};
    for (int bit = 0; bit < 16; ++bit)
        captions.append(QString::number(bit));
    return captions;
}

QString TEthernet_TCP::LocationListCaption(const TAnybusRecord& candidate) const
{
    return IsModbusBitCandidate(candidate) ? QStringLiteral("Location+")
                                           : TAnybusConfig::LocationListCaption(candidate);
}

QList<TBitUsageRow> TEthernet_TCP::LocationNeighbours(const TAnybusRecord& candidate)
{
    if (!IsModbusBitCandidate(candidate))
        return TAnybusConfig::LocationNeighbours(candidate);
    TAnybusRecord word = candidate;
    word.W[3] = static_cast<quint16>(candidate.Offset() - candidate.Offset() % 2);
    word.SetBitPosition(0);
    const int location = EntryLocation(word);
    QList<TBitUsageRow> rows;
    rows.append({word.Offset() == 0 ? QStringLiteral("  N/A") : QStringLiteral("  %1").arg(location - 16), -1, {}});
    rows.append({QStringLiteral("  %1").arg(location), candidate.IsMSBitFirst() ? 1 : 0, {}});
    rows.append({QStringLiteral("  %1").arg(location + 16), -1, {}});
    return rows;
}

// ---- Modbus TCP with the IT services -----------------------------------------------------------------

TEthernet_TCP_IT::TEthernet_TCP_IT(TMaps240c* maps, bool load)
    : TEthernet_TCP_IT(maps, load, ptEthernetTcpIt, UserConfigEntryClass<TAnybusConfigEntry>())
{
    if (load)
        LoadRecord();
    SetHeaderWord(4, NetworkTcpIt);
}

TEthernet_TCP_IT::TEthernet_TCP_IT(TMaps240c* maps, bool load, quint16 protocolType,
                                   const TUserConfigEntryClass& entryClass)
    : TEthernet_TCP(maps, load, protocolType, entryClass)
{
    SetHeaderWord(SMTPWord, 0xFFFF);
    SetHeaderWord(SMTPWord + 1, 0xFFFF);
    SetHeaderWord(DebugPortWord, 0x4000);
}

void TEthernet_TCP_IT::ShowSettingsPage()
{
    TEthernet_TCP::ShowSettingsPage();
    IGatewayPage* page = GatewayPage();
    if (!page)
        return;
    TEthernetControls& controls = page->Controls().Ethernet;
    const quint16 services = HeaderWord(ServicesWord);
    controls.WebGroupEnabled = true;
    controls.AdminMode = (services & AdminModeBit) != 0;
    controls.HTTP = (services & HttpOffBit) == 0;
    controls.FTP = (services & FtpOffBit) == 0;
    controls.Telnet = (services & TelnetOffBit) == 0;
    controls.VFS = (services & VfsOffBit) == 0;
    AddressToEdits(HeaderWord(SMTPWord), HeaderWord(SMTPWord + 1), controls.SMTP);
    controls.DebugPort = HeaderWord(DebugPortWord);
}

void TEthernet_TCP_IT::ReadSettingsPage()
{
    TEthernet_TCP::ReadSettingsPage();
    IGatewayPage* page = GatewayPage();
    if (!page)
        return;
    const TEthernetControls& controls = page->Controls().Ethernet;
    SetOptionBit(AdminModeBit, controls.AdminMode, ServicesWord);
    SetOptionBit(HttpOffBit, !controls.HTTP, ServicesWord);
    SetOptionBit(FtpOffBit, !controls.FTP, ServicesWord);
    SetOptionBit(TelnetOffBit, !controls.Telnet, ServicesWord);
    SetOptionBit(VfsOffBit, !controls.VFS, ServicesWord);
    quint16 high = 0;
    quint16 low = 0;
    if (EditsToAddress(controls.SMTP, high, low)) {
        SetHeaderWord(SMTPWord, high);
        SetHeaderWord(SMTPWord + 1, low);
    } else {
        ShowError(QStringLiteral("Invalid SMTP Server Address: each of its four numbers must lie between 0 and 255."));
    }
    SetHeaderWord(DebugPortWord, static_cast<quint16>(std::clamp(controls.DebugPort, 0, 65535)));
}

// ---- Modbus TCP, IT and EtherNet/IP ---------------------------------------------------------------------

QStringList TEthernet_TCP_IT_IPEntry::RowTexts() const
{
    return TAnybusConfigEntry::RowTexts() << InstanceCellText(Record().Instance(), TEthernet_TCP_IT_IP::Instances);
}

void TEthernet_TCP_IT_IPEntry::ReadFromForm()
{
    TAnybusConfigEntry::ReadFromForm();
    TAnybusRecord record = Record();
    record.SetInstance(ReadInstanceFromForm(TEthernet_TCP_IT_IP::Instances));
    SetRecord(record);
}

void TEthernet_TCP_IT_IPEntry::ShowOnForm()
{
    TAnybusConfigEntry::ShowOnForm();
    ShowInstanceOnForm(Record(), TEthernet_TCP_IT_IP::Instances);
}

TEthernet_TCP_IT_IP::TEthernet_TCP_IT_IP(TMaps240c* maps, bool load)
    : TEthernet_TCP_IT(maps, load, ptEthernetTcpItIp, UserConfigEntryClass<TEthernet_TCP_IT_IPEntry>())
{
    if (load)
        LoadRecord();
    SetHeaderWord(4, NetworkTcpItIp);
}

bool TEthernet_TCP_IT_IP::ForceModbusTcp(bool onlyIfNeeded)
{
    if (onlyIfNeeded && IsModbusServerEnabled() && IsModbusTCPAddressMode() && !IsEthernetIPEnabled())
        return true;
    SetModbusServerEnabled(true);
    SetModbusTCPAddressMode(true);
    SetEthernetIPEnabled(false);
    SetModified(true);
    SaveToFile();
    return true;
}

void TEthernet_TCP_IT_IP::ShowSettingsPage()
{
    TEthernet_TCP_IT::ShowSettingsPage();
    IGatewayPage* page = GatewayPage();
    if (!page)
        return;
    TEthernetControls& controls = page->Controls().Ethernet;
    controls.EthernetIPGroupVisible = !IsForcedModbusTcp();
    controls.EthernetIPGroupEnabled = true;
    controls.EthernetIP = IsEthernetIPEnabled();
}

void TEthernet_TCP_IT_IP::ReadSettingsPage()
{
    TEthernet_TCP_IT::ReadSettingsPage();
    if (IGatewayPage* page = GatewayPage())
        SetEthernetIPEnabled(page->Controls().Ethernet.EthernetIP);
}

void TEthernet_TCP_IT_IP::SetUpListColumns()
{
    TAnybusConfig::SetUpListColumns();
    if (IsEthernetIPEnabled())
        if (IGatewayPage* page = GatewayPage())
            page->Controls().Columns.append({QStringLiteral("I/O Instance"), 80});
}

void TEthernet_TCP_IT_IP::ShowEntryForm()
{
    TAnybusConfig::ShowEntryForm();
    TAnybusPanel& panel = EntryEditor().Anybus;
    const bool on = IsEthernetIPEnabled();
    panel.InstanceVisible = on;
    panel.DisableInstanceVisible = on;
    panel.InstanceMax = Instances;
    panel.DisableInstance = !on;
    // The switch's own handler gives the field its value: a new mapping
    // starts on instance 1 (none without EtherNet/IP), not on the last
    // mapping's.
    DisableInstanceClick(EntryEditor());
}

void TEthernet_TCP_IT_IP::UpdateEntryForm()
{
    TAnybusConfig::UpdateEntryForm();
    ShowInstanceCaption();
}

TAnybusRecord TEthernet_TCP_IT_IP::ReadEntryFromForm() const
{
    TAnybusRecord record = TAnybusConfig::ReadEntryFromForm();
    record.SetInstance(ReadInstanceFromForm(Instances));
    return record;
}

void TEthernet_TCP_IT_IP::ShowEntryInstance(const TAnybusRecord& record)
{
    ShowInstanceOnForm(record, Instances);
}

void TEthernet_TCP_IT_IP::LimitIOCount()
{
    TAnybusPanel& panel = EntryEditor().Anybus;
    if (!IsEthernetIPEnabled() || panel.DisableInstance) {
        TAnybusConfig::LimitIOCount();
        return;
    }
    static constexpr std::array<int, 3> maxima = {4096, 512, 256};
    panel.IOCountMax = panel.Mode >= 0 && panel.Mode < 3 ? maxima[std::size_t(panel.Mode)] : 0;
    panel.IOCount = std::min(panel.IOCount, panel.IOCountMax);
}

void TEthernet_TCP_IT_IP::EditEntry(bool adding)
{
    if (!IsEthernetIPEnabled() || !RefuseLongInstance(adding))
        TAnybusConfig::EditEntry(adding);
}
