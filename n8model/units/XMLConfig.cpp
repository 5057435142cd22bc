/*
 * Turns a parsed N8 configuration document into a flat device record, without building a unit.
 * ReadDeviceInfo clears the record, checks the root group, copies the item texts group by group,
 * and last derives the numeric version from the two version texts. The texts are kept as found,
 * apart from the default addresses put in for blank ones. The free functions at the top work on
 * the record alone, so records filled in another way can use them too.
 */
#include "n8model/units/XMLConfig.h"

#include "foundation/text/TextConversions.h"

const QString N8ConfigRootName = QStringLiteral("N8Config");

namespace {

TXMLNode Group(TXMLNode node, const QString& name)
{
    return TXMLBase::FindNamedChild(node, QStringLiteral("group"), name, true, true);
}

// The text of the "val" of the item of that name.
QString ItemText(TXMLNode group, const QString& name)
{
    const TXMLNode item = TXMLBase::FindNamedChild(group, QStringLiteral("item"), name, true, true);
    return TXMLBase::GetCDataOrText(TXMLBase::FindChildElement(item, QStringLiteral("val"), true));
}

// Surrounding blanks and a sign are accepted, empty text is not. `value` is overwritten even on
// failure, so callers pass a scratch variable.
bool IsDecimalInteger(const QString& text, qint32& value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok, 10);
    return ok;
}

} // namespace

void ClearDeviceInfo(TN8DeviceInfoRec& record)
{
    record = TN8DeviceInfoRec();
}

bool VersionTextToWord(const QString& major, const QString& minor, qint32& word, qint32 defaultWord)
{
    // The default stands in only when both texts are empty. With "2" and "" the parse below fails
    // and the answer is false, whatever the default.
    if (major.isEmpty() && minor.isEmpty()) {
        if (defaultWord <= 0)
            return false;
        word = defaultWord;
        return true;
    }
    qint32 high = 0;
    qint32 low = 0;
    if (!IsDecimalInteger(major, high) || !IsDecimalInteger(minor, low))
        return false;
    // "2" and "5" give 0x0205 = 517; "258" and "3" give 0x0203 = 515, because the mask drops the
    // bits above the low byte of the major number.
    word = ((high << 8) & 0xFF00) | (low & 0xFF);
    return true;
}

bool UpdateDeviceInfoVersion(TN8DeviceInfoRec& record, qint32 defaultWord)
{
    // On failure VersionWord keeps its earlier value, so it means something only together with
    // VersionValid.
    record.VersionValid = VersionTextToWord(record.VersionMajor, record.VersionMinor, record.VersionWord, defaultWord);
    return record.VersionValid;
}

bool DeviceInfoVersion(const TN8DeviceInfoRec& record, qint32& word, qint32 defaultWord)
{
    return VersionTextToWord(record.VersionMajor, record.VersionMinor, word, defaultWord);
}

TDeviceInfoRec ToUnitDeviceInfo(const TN8DeviceInfoRec& record)
{
    TDeviceInfoRec info;
    info.DeviceName = record.DeviceName;
    info.ConfigVersionText = record.CfgVersion;
    info.RadioIPAddressText = record.IPAddress;
    info.ConfigVersion = quint16(record.VersionWord);
    info.VersionValid = record.VersionValid;
    return info;
}

TXMLConfig::TXMLConfig(QObject* owner) : FOwner(owner)
{
    // The file carries the unit's login.
    SetOwnerOnly(true);
}

bool TXMLConfig::IsConfigRoot(TXMLNode node)
{
    return node && QString::fromUtf8(node.name()) == QLatin1String("group") &&
           QString::fromUtf8(node.attribute("name").value()) == N8ConfigRootName;
}

void TXMLConfig::ReadDeviceInfo(QObject* owner, TN8DeviceInfoRec& record, qint32 defaultWord) const
{
    // Cleared before the root check, so the early return cannot leave data of an earlier document
    // behind.
    ClearDeviceInfo(record);
    const TXMLNode root = DocumentElement();
    if (!IsConfigRoot(root))
        return;
    ReadDeviceInfoGroups(owner, root, record);
    // Must follow the group reading, which fills the version texts parsed here.
    UpdateDeviceInfoVersion(record, defaultWord);
}

void TXMLConfig::ReadDeviceInfoGroups(QObject* owner, TXMLNode root, TN8DeviceInfoRec& record) const
{
    record.ModelName.clear();
    const TXMLNode identification = Group(root, QStringLiteral("identification"));
    record.DeviceName = ItemText(identification, QStringLiteral("DeviceName"));
    record.Contact = ItemText(identification, QStringLiteral("Contact"));
    record.Description = ItemText(identification, QStringLiteral("Description"));
    record.Owner = ItemText(identification, QStringLiteral("Owner"));
    record.Location = ItemText(identification, QStringLiteral("Location"));
    record.CfgVersion = ItemText(identification, QStringLiteral("CfgVersion"));
    record.Locale = ItemText(identification, QStringLiteral("Locale"));
    record.ProductName = ItemText(identification, QStringLiteral("ProductName"));
    record.Radio = ItemText(identification, QStringLiteral("Radio"));

    const TXMLNode radio = Group(Group(root, QStringLiteral("networking")), QStringLiteral("er0"));
    // Without this group the addresses stay as the caller passed them; the default is set here
    // only when the group exists.
    if (radio) {
        record.SystemAddress = ItemText(radio, QStringLiteral("SystemAddress"));
        if (record.SystemAddress.trimmed().isEmpty())
            record.SystemAddress = QStringLiteral("1001");
        record.IPAddress = ItemText(radio, QStringLiteral("IP_Address"));
        record.IPNetmask = ItemText(radio, QStringLiteral("IP_Netmask"));
    }
    // For this product the protocol group, when present, replaces the radio's system address even
    // with a blank one. A radio address of 2000 and a blank protocol address thus end as 1001.
    if (record.ProductName == QLatin1String("N8")) {
        if (const TXMLNode protocol = Group(root, QStringLiteral("KAVROProtocol"))) {
            record.SystemAddress = ItemText(protocol, QStringLiteral("SystemAddress"));
            record.UnitAddress = ItemText(protocol, QStringLiteral("UnitAddress"));
        }
        if (record.SystemAddress.trimmed().isEmpty())
            record.SystemAddress = QStringLiteral("1001");
        if (record.UnitAddress.trimmed().isEmpty())
            record.UnitAddress = QStringLiteral("51");
    }
    ReadConfigurationGroup(owner, root, record);
}

void TXMLConfig::ReadConfigurationGroup(QObject*, TXMLNode root, TN8DeviceInfoRec& record) const
{
    const TXMLNode configuration = Group(root, QStringLiteral("Configuration"));
    record.VersionMajor = ItemText(configuration, QStringLiteral("Version_major"));
    record.VersionMinor = ItemText(configuration, QStringLiteral("Version_minor"));
    record.ConfigType = ItemText(configuration, QStringLiteral("Type"));
}

TDeviceInfoRec TXMLConfig::ReadDeviceInfo(const QString&) const
{
    TN8DeviceInfoRec record;
    // 256 is 0x0100, so a document with both version texts empty counts as version 1.0.
    ReadDeviceInfo(FOwner, record, 256);
    return ToUnitDeviceInfo(record);
}

void ReadDeviceInfoFromConfigFile(QObject* owner, const QString& fileName, TN8DeviceInfoRec& record, qint32 defaultWord)
{
    TXMLConfig document(owner);
    document.SetFileName(fileName);
    // Loading comes before the record is cleared, so a load that throws leaves the caller's record
    // unchanged.
    document.LoadFromFile(fileName);
    document.ReadDeviceInfo(owner, record, defaultWord);
}
