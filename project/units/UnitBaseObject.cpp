#include "project/units/UnitBaseObject.h"

#include "foundation/core/OutermostScopeImpl.h"
#include "foundation/objects/ObjectListBase.h"
#include "foundation/objects/RememberedCast.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/StringDef.h"
#include "foundation/text/TextConversions.h"
#include "foundation/text/Utilities.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitHooks.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

const QString UnitListRowClassName = QStringLiteral("TListViewUnit");
const QString UnitTreeNodeClassName = QStringLiteral("TTreeViewUnitNode");
const QString IOSelectorFormClassName = QStringLiteral("TForm_ViewUnitIOSelector");
const QString RadioNetworkName = QStringLiteral("IPRadio0");
// The program's default radio network.
constexpr quint32 DefaultRadioNetAddress = 0xC0A86400u; // 192.168.100.0
constexpr quint32 DefaultRadioNetMask = 0xFFFFFF00u;    // 255.255.255.0

} // namespace

// ---- Construction -------------------------------------------------------------------

TUnitBase::TUnitBase(IObjectInterface* owner) : TObjectBase(owner)
{
    CreateFrameworkFields();
    SetListItemClass(FindViewClass<TListViewItemClass>(UnitListRowClassName));
}

TUnitBase::TUnitBase(TLegacyUnit) : TObjectBase(nullptr)
{
    CreateUnitElementFields();
}

void TUnitBase::CompleteWithOwner()
{
    FNetworkInformation = CreateNetworkInformation();
    CreateChildObjects();
}

TUnitBase::~TUnitBase() = default;

void TUnitBase::CreateFrameworkFields()
{
    FSystemAddress = NewField<TFieldInteger>(QStringLiteral("SystemAddress"));
    FSystemAddress->SetDatabaseElementName(QStringLiteral("SystemAddress"));
    FSystemAddress->SetInDatabase(false);
    FSystemAddress->SetOnBeforeWrite([this](TFieldDynamic*) {
        const IUnitList* list = GetUnitList();
        if (list && list->HasProject())
            FSystemAddress->SetValue(list->GetSystemAddress());
    });

    FConfigVersion = NewField<TFieldString>(QStringLiteral("Config Version"));
    FConfigVersion->SetDatabaseElementName(QStringLiteral("CfgVersion"));

    FSecurityEnabled = NewField<TFieldBoolean>(QStringLiteral("ESecEn"));
    FSecurityEnabled->SetDatabaseElementName(QStringLiteral("ESecEn"));
    FSecurityEnabled->SetInDatabase(false);
    FSecurityEnabled->SetOnBeforeWrite([this](TFieldDynamic*) {
        const IUnitList* list = GetUnitList();
        QByteArray code;
        if (list && list->HasProject())
            FSecurityEnabled->SetValue(list->GetModuleSecurityCode(code));
    });

    FSecurityCode = NewField<TFieldAnsiString>(QStringLiteral("ESecCode"));
    FSecurityCode->SetDatabaseElementName(QStringLiteral("ESecCode"));
    FSecurityCode->SetInDatabase(false);
    FSecurityCode->SetOnBeforeWrite([this](TFieldDynamic*) {
        const IUnitList* list = GetUnitList();
        QByteArray code;
        if (list && list->HasProject())
            FSecurityCode->SetValue(list->GetModuleSecurityCode(code) ? BytesToHexText(code) : QString());
    });

    CreateUnitElementFields();
}

void TUnitBase::CreateUnitElementFields()
{
    FProgrammed = NewField<TFieldBoolean>(QStringLiteral("Unit Programmed"));
    FProgrammed->SetDatabaseElementName(QStringLiteral("Programmed"));
    FProgrammed->SetInConfig(false);

    FNote = NewField<TFieldString>(QStringLiteral("Unit Note"));
    FNote->SetDatabaseElementName(QStringLiteral("Note"));
    FNote->SetInConfig(false);
}

TUnitBase* TUnitBase::AsUnitBase(TObjectBasic* object)
{
    return dynamic_cast<TUnitBase*>(object);
}

// ---- Identity --------------------------------------------------------------------------

void TUnitBase::SetName(const QString& id)
{
    FUnitID = id;
}

void TUnitBase::SetUnitName(const QString& name)
{
    FUnitName = name;
}

QString TUnitBase::GetTypeName() const
{
    return FTypeName;
}

void TUnitBase::SetTypeName(const QString& typeName)
{
    FTypeName = typeName;
}

QString TUnitBase::GetAddressText() const
{
    return FAddressText;
}

void TUnitBase::SetAddressText(const QString& text)
{
    FAddressText = text;
    ReadAddressNumber();
}

void TUnitBase::ReadAddressNumber()
{
    qint32 number = -1;
    FAddressIsNumber = TryTrimmedTextToInt(FAddressText, number);
    FAddressNumber = FAddressIsNumber ? number : -1;
}

void TUnitBase::SetAddress(int address, bool)
{
    SetAddressText(QString::number(address));
}

void TUnitBase::SetBroadcastAddress(int) {}

// ---- Context ------------------------------------------------------------------------------

IUnitList* TUnitBase::GetUnits() const
{
    // The owners of units are nearly always of one class (the project's list).
    static thread_local TRememberedCast<IUnitList> asUnitList;
    return asUnitList(GetOwner());
}

IUnitList* TUnitBase::GetUnitList() const
{
    return GetUnits();
}

TProject* TUnitBase::GetProject() const
{
    const IUnitList* list = GetUnitList();
    return list ? list->GetProject() : nullptr;
}

int TUnitBase::GetSystemAddress() const
{
    const IUnitList* list = GetUnitList();
    return list ? list->GetSystemAddress() : GetOwnSystemAddress();
}

int TUnitBase::GetOwnSystemAddress() const
{
    return FSystemAddress ? FSystemAddress->GetValue() : 0;
}

quint32 TUnitBase::GetDefaultRadioNetAddress() const
{
    const IUnitList* list = GetUnitList();
    return list ? list->GetDefRadIPNetAddr() : DefaultRadioNetAddress;
}

quint32 TUnitBase::GetDefaultRadioNetMask() const
{
    const IUnitList* list = GetUnitList();
    return list ? list->GetDefRadIPNetMask() : DefaultRadioNetMask;
}

QString TUnitBase::MakeUniqueName(const QString& name) const
{
    const IUnitList* list = GetUnitList();
    return list ? list->UniqueName(name, this) : name;
}

QList<IUnitNetwork*> TUnitBase::GetNetworkList() const
{
    QList<IUnitNetwork*> networks;
    if (!FNetworkInformation)
        return networks;
    for (int i = 0; i < FNetworkInformation->Count(); ++i)
        if (IUnitNetwork* network = FNetworkInformation->Network(i))
            networks.append(network);
    return networks;
}

quint32 TUnitBase::AllocateRadioIPAddress(IUnitNetwork* network, quint32 low, quint32 high)
{
    if (!network)
        return 0;
    if (IUnitList* list = GetUnitList())
        return list->FindFreeIPAddress(this, network->GetName(), low, high);
    return network->GetIPAddress();
}

// ---- Fields -----------------------------------------------------------------------------------

void TUnitBase::BroadcastToObservers(int code)
{
    NotifyObservers(this, code, nullptr);
}

bool TUnitBase::IsProgrammed() const
{
    return FProgrammed && FProgrammed->GetValue();
}

void TUnitBase::SetProgrammed(bool programmed)
{
    if (!FProgrammed)
        return;
    FProgrammed->SetValue(programmed);
    TXMLNode element;
    FProgrammed->SaveToDatabaseNode(GetDocument(), GetUnitElement(), true, element);
    BroadcastToObservers(omUnitProgrammedChanged);
    SaveDocumentFile(GetDocument());
}

QString TUnitBase::GetNote() const
{
    return FNote ? FNote->GetValue() : QString();
}

void TUnitBase::SetNote(const QString& note)
{
    if (!FNote)
        return;
    FNote->SetValue(note);
    TXMLNode element;
    FNote->SaveToDatabaseNode(GetDocument(), GetUnitElement(), true, element);
    BroadcastToObservers(omUnitNoteChanged);
    SaveDocumentFile(GetDocument());
}

void TUnitBase::SetNoteValue(const QString& note)
{
    if (FNote)
        FNote->SetValue(note);
}

void TUnitBase::SetConfigVersionText(const QString& text)
{
    if (!FConfigVersion)
        return;
    FConfigVersion->SetValue(text);
    SaveToDatabase(false);
    BroadcastToObservers(omValueChanged);
}

void TUnitBase::SetNameChecked(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw EUnit_Name(EUnit_Name::TooShort);
    if (const IUnitList* list = GetUnitList()) {
        const TUnitBase* holder = list->FindByName(trimmed);
        if (holder && holder != this)
            throw EUnit_Name(EUnit_Name::Duplicate);
    }
    SetUnitName(trimmed);
    SaveToDatabase(false);
    BroadcastToObservers(omUnitNameChanged);
}

// ---- Broadcast address ----------------------------------------------------------------------------

void TUnitBase::ChangeBroadcastAddress(int address)
{
    SetBroadcastAddress(address);
    SaveToDatabase(false);
    BroadcastToObservers(omBroadcastAddressChanged);
}

int TUnitBase::GetBroadcastFieldValue(TObjectBasic* object)
{
    const TUnitBase* unit = AsUnitBase(object);
    const TFieldIntegerHashID* field = unit ? unit->GetBroadcastField() : nullptr;
    return field ? field->GetValue() : -1;
}

TFieldIntegerHashID* TUnitBase::GetBroadcastField() const
{
    for (TFieldDynamic* field : FSubclassFields)
        if (TFieldIntegerHashID* hashField = AsFieldIntegerHashID(field))
            return hashField;
    return nullptr;
}

QString TUnitBase::GetBroadcastAddressRef() const
{
    if (const TFieldIntegerHashID* field = GetBroadcastField())
        return field->GetIDText();
    return UnitAddressToHashRef(FBroadcastAddress);
}

void TUnitBase::SetBroadcastAddressRef(const QString& reference)
{
    if (TFieldIntegerHashID* field = GetBroadcastField()) {
        field->SetIDText(reference);
        return;
    }
    if (reference.isEmpty() || reference == QLatin1String("0") || reference == QLatin1String("-1"))
        FBroadcastAddress = 0;
    else if (reference.startsWith(QLatin1Char('#')))
        FBroadcastAddress = HashRefToUnitAddress(reference);
}

void TUnitBase::SetBroadcastAddressRefAndSave(const QString& reference)
{
    SetBroadcastAddressRef(reference);
    try {
        SaveToDatabase(false);
    } catch (const std::exception&) {
        // The reference is set; the next save writes it.
    }
}

void TUnitBase::EditBroadcastAddress()
{
    if (!GetUnitList())
        return;
    int address = GetBroadcastAddress();
    if (UnitDialogs().InputNumber(QStringLiteral("Change Broadcast Address"), QStringLiteral("Broadcast Address"),
                                  address, 0, 95))
        ChangeBroadcastAddress(address);
}

// ---- Configuration versions ----------------------------------------------------------------------

TConfigVersionRec TUnitBase::GetConfigVersion() const
{
    return FConfigVersionRec;
}

bool TUnitBase::IsConfigVersionSupported(qint32 versionWord) const
{
    return FSupportedConfigVersions.contains(versionWord);
}

bool TUnitBase::CheckFormatVersion(qint32 versionWord, QString& message) const
{
    if (IsConfigVersionSupported(versionWord))
        return true;
    message = QStringLiteral("This configuration/format version (") + VersionWordToText(quint16(versionWord)) +
              QStringLiteral(") is not supported!") + CRLF + CRLF +
              QStringLiteral("There may be another version of this software which will support it.");
    return false;
}

// ---- Comparing configurations ---------------------------------------------------------------------

QString TUnitBase::RadioAddressText() const
{
    const IUnitNetwork* radio = FNetworkInformation ? FNetworkInformation->FindByName(RadioNetworkName) : nullptr;
    return radio ? IPAddressToText(radio->GetIPAddress()) : QString();
}

int TUnitBase::ConfirmConfigurationLoad(const TDeviceInfoRec& record)
{
    QString message;
    if (record.VersionValid)
        CheckFormatVersion(record.ConfigVersion, message);
    else
        message = QStringLiteral("There is an error in the configuration/format version information. ") + CRLF + CRLF +
                  QStringLiteral("This configuration can not be loaded");
    if (!message.isEmpty())
        throw Exception(message);

    QString lines;
    const QString newName = MakeUniqueName(record.DeviceName);
    if (!newName.isEmpty() && newName != GetUnitName())
        lines += FormatChangeLine(QStringLiteral("Name: "), GetUnitName(), newName) + CRLF;
    const bool hasRadio = FNetworkInformation && FNetworkInformation->FindByName(RadioNetworkName);
    const QString radioAddress = RadioAddressText();
    if (hasRadio && !record.RadioIPAddressText.isEmpty() && record.RadioIPAddressText != radioAddress)
        lines += FormatChangeLine(QStringLiteral("Radio IP Address: "), radioAddress, record.RadioIPAddressText) + CRLF;

    QString text;
    if (!lines.isEmpty()) {
        text = QStringLiteral("The configuration being loaded will change the following configuration value(s).") +
               CRLF + CRLF + lines + CRLF + CRLF;
        if (!record.ConfigVersionText.isEmpty())
            text += QStringLiteral("Configuration version: ") + record.ConfigVersionText + CRLF + CRLF;
        text += QStringLiteral("Continue with configuration load?");
    } else {
        if (!record.DeviceName.isEmpty())
            return mrOk;
        text = QStringLiteral("The configuration being loaded may be blank or unitialised.") + CRLF + CRLF +
               QStringLiteral("The Device Name has not been Set.") + CRLF + CRLF +
               QStringLiteral("Continue with Load ?");
    }
    return MessageDlg(text, TMsgDlgType::mtWarning, mbOKCancel);
}

int TUnitBase::ConfirmConfigurationUpdate(const TDeviceInfoRec& record)
{
    return ListConfigurationChanges(record, GetConfigVersion());
}

int TUnitBase::ListConfigurationChanges(const TDeviceInfoRec& record, TConfigVersionRec version)
{
    CheckMappingsForVersion(version);
    QString lines;
    if (!record.DeviceName.isEmpty() && record.DeviceName != GetUnitName())
        lines += FormatChangeLine(QStringLiteral("Name: "), record.DeviceName, GetUnitName()) + CRLF;
    const bool hasRadio = FNetworkInformation && FNetworkInformation->FindByName(RadioNetworkName);
    const QString radioAddress = RadioAddressText();
    if (hasRadio && record.RadioIPAddressText != radioAddress)
        lines += FormatChangeLine(QStringLiteral("Radio IP Address: "), record.RadioIPAddressText, radioAddress) + CRLF;
    if (lines.isEmpty())
        return mrOk;
    QString text =
        QStringLiteral("This device configuration update will change the following configuration value(s).") + CRLF +
        CRLF + lines;
    if (!record.ConfigVersionText.isEmpty())
        text += QStringLiteral("Current configuration version: ") + record.ConfigVersionText + CRLF + CRLF;
    text += CRLF + CRLF + QStringLiteral("Continue with device configuration update?");
    return MessageDlg(text, TMsgDlgType::mtWarning, mbOKCancel);
}

bool TUnitBase::CheckConfigurationFile(const TDeviceInfoRec&)
{
    return true;
}

bool TUnitBase::CheckConnectedDevice(const TDeviceInfoRec&)
{
    return true;
}

bool TUnitBase::CheckConfigurationVersion(const TDeviceInfoRec&)
{
    return true;
}

bool TUnitBase::CheckDeviceRecord(const TDeviceInfoRec&)
{
    return true;
}

void TUnitBase::CheckMappingsForVersion(TConfigVersionRec) {}

// ---- Unit configuration files -----------------------------------------------------------------------

namespace {

QString FolderWithSeparator(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

} // namespace

bool TUnitBase::LoadConfigurationFile(QObject* form, const QString& fileName, bool withDialog)
{
    QString chosen = fileName;
    return LoadConfigurationFileAs(form, chosen, withDialog);
}

bool TUnitBase::LoadConfigurationFileAs(QObject* form, QString& chosen, bool withDialog)
{
    const QString fileName = chosen;
    std::unique_ptr<TUnitConfigDocument> document = CreateConfigDocument(form);
    if (!document)
        throw EUnitXMLConfigReadError(fileName, GetTypeName());
    if (withDialog) {
        if (!document->OpenWithDialog(chosen))
            return false;
    } else {
        try {
            document->LoadFromFile(fileName);
        } catch (const std::exception&) {
            throw EUnitXMLConfigReadError(fileName, GetTypeName());
        }
    }
    const TXMLNode root = document->DocumentElement();
    if (!root)
        throw EUnitXMLConfigReadError(document->FileName().isEmpty() ? chosen : document->FileName(), GetTypeName());
    const TDeviceInfoRec record = document->ReadDeviceInfo(GetTypeName());
    if (!record.VersionValid)
        throw EUnitXMLConfigReadError(QStringLiteral("Invalid configuration format version"));
    if (!IsConfigVersionSupported(record.ConfigVersion))
        throw EUnitXMLConfigReadError(QStringLiteral("Unsupported configuration version"));
    TConfigVersionRec version;
    version.VersionNumber = record.ConfigVersion;
    {
        // A unit's tables name other units by ID, row by row.
        const TUnitListLookups lookups(GetUnitList());
        ReadConfiguration(document.get(), root, true, version);
    }
    if (!document->FileName().isEmpty())
        chosen = document->FileName();
    return true;
}

bool TUnitBase::LoadConfigurationFileFrom(QObject* form, const QString& fileName, bool withDialog)
{
    QString chosen = fileName.isEmpty() ? FolderWithSeparator(GetLastConfigFolder()) : fileName;
    if (!LoadConfigurationFileAs(form, chosen, withDialog))
        return false;
    SetLastConfigFolder(QFileInfo(chosen).absolutePath());
    return true;
}

bool TUnitBase::SaveUnitConfigurationFile(QObject* form, const QString& fileName, TConfigVersionRec version)
{
    QString chosen = fileName;
    return SaveUnitConfigurationFileAs(form, chosen, version);
}

bool TUnitBase::SaveUnitConfigurationFileAs(QObject* form, QString& chosen, TConfigVersionRec version)
{
    std::unique_ptr<TUnitConfigDocument> document = CreateConfigDocument(form);
    if (!document)
        return false;
    bool newFile = false;
    if (!document->SelectFileWithDialog(chosen, false, true, newFile))
        return false;
    document->SetAutoIndent();
    document->Clear();
    // Built only to be saved.
    document->SetRowsAsText(true);
    TXMLNode root;
    WriteToConfiguration(document.get(), TXMLNode(), true, version, root);
    if (root)
        document->SaveToFile(chosen);
    return true;
}

bool TUnitBase::SaveUnitConfigurationFileTo(QObject* form, const QString& fileName, TConfigVersionRec version)
{
    QString chosen = fileName.isEmpty() ? FolderWithSeparator(GetLastConfigFolder()) : fileName;
    if (!SaveUnitConfigurationFileAs(form, chosen, version))
        return false;
    SetLastConfigFolder(QFileInfo(chosen).absolutePath());
    return true;
}

void TUnitBase::ReadConfigurationText(QObject* form, const QString& text, TConfigVersionRec version)
{
    ReadConfigurationBytes(form, text.toUtf8(), version);
}

void TUnitBase::ReadConfigurationBytes(QObject* form, const QByteArray& bytes, TConfigVersionRec version)
{
    std::unique_ptr<TUnitConfigDocument> document = CreateConfigDocument(form);
    if (!document)
        throw EUnitXMLConfigReadError(QString());
    document->LoadFromBytes(bytes);
    const TUnitListLookups lookups(GetUnitList());
    ReadConfiguration(document.get(), document->DocumentElement(), true, version);
}

bool TUnitBase::WriteUnitConfigurationToStream(QObject* form, QByteArray& stream, TConfigVersionRec version)
{
    std::unique_ptr<TUnitConfigDocument> document = CreateConfigDocument(form);
    if (!document)
        return false;
    if (!stream.isEmpty())
        document->LoadFromBytes(stream);
    // Built only to be saved.
    document->SetRowsAsText(true);
    TXMLNode root;
    WriteToConfiguration(document.get(), TXMLNode(), true, version, root);
    if (root)
        stream = document->SaveToBytes();
    return true;
}

QString TUnitBase::GetLastConfigFolder()
{
    if (FLastConfigFolder.isEmpty())
        if (const IUnitList* list = GetUnitList())
            FLastConfigFolder = list->GetLastConfigFolder();
    return FLastConfigFolder;
}

void TUnitBase::SetLastConfigFolder(const QString& folder)
{
    FLastConfigFolder = folder;
    IUnitList* list = GetUnitList();
    if (list && list->GetLastConfigFolder().isEmpty())
        list->SetLastConfigFolder(folder);
}

bool TUnitBase::ReadConfigurationXML(TXMLBase*, TXMLNode& root)
{
    root = TXMLNode();
    return false;
}

void TUnitBase::BuildConfigurationXML(TXMLBase* document, TXMLNode root, bool deep, TConfigVersionRec version)
{
    if (!deep)
        return;
    TXMLNode own;
    if (FMappingContainer)
        FMappingContainer->WriteToConfiguration(document, root, deep, version, own);
    if (FN8IOList)
        FN8IOList->WriteToConfiguration(document, root, deep, version, own);
}

void TUnitBase::ReadConfiguration(TXMLBase* document, TXMLNode ownNode, bool deep, TConfigVersion version)
{
    if (!document)
        throw EUnitXMLConfigReadError(QString());
    if (FMappingContainer) {
        TXMLNode own;
        FMappingContainer->LoadConfiguration(document, ownNode, own, deep, version);
    }
    if (FN8IOList)
        FN8IOList->ReadConfiguration(document, ownNode, deep, version);
}

void TUnitBase::WriteToConfiguration(TXMLBase* document, TXMLNode, bool deep, TConfigVersion version, TXMLNode& ownNode)
{
    ownNode = TXMLNode();
    TXMLNode root;
    if (ReadConfigurationXML(document, root) && root) {
        BuildConfigurationXML(document, root, deep, version);
        ownNode = root;
    }
}

// ---- Project XML binding ------------------------------------------------------------------------

void TUnitBase::BindToXML(TXMLBase* document, TXMLNode unitElement)
{
    BindDatabaseNode(document, unitElement);
    BindUnitNodeParts();
    if (FConnectionHistory)
        FConnectionHistory->BindDatabaseNode(document, unitElement);
}

namespace {

// A name compared with short words of small letters, ignoring the case of
// ASCII letters, read in one pass (as the names of a Unit element's parts
// are short and ASCII). Its kind: a short ASCII name, a longer ASCII name
// (no part's name), or a name with a byte beyond ASCII.
struct TLowerName
{
    enum TKind
    {
        Short,
        Long,
        BeyondAscii
    };
    static constexpr std::size_t Room = 8;
    // The first Room bytes, the first in the lowest byte, each with bit 5
    // set: that joins each capital to its small letter and takes no other
    // byte to a letter.
    std::uint64_t Folded = 0;
    std::size_t Size = 0;
    TKind Kind = Short;

    explicit TLowerName(const char* name)
    {
        std::uint64_t word = 0;
        unsigned bits = 0;
        std::size_t size = 0;
        for (; name[size] != 0; ++size) {
            const auto c = static_cast<unsigned char>(name[size]);
            bits |= c;
            if (size < Room)
                word |= std::uint64_t(c) << (8 * size);
        }
        Size = size;
        Kind = bits >= 0x80 ? BeyondAscii : size > Room ? Long : Short;
        const std::size_t kept = std::min(size, Room);
        Folded = word | (kept == 0 ? 0 : 0x2020202020202020ull >> (8 * (Room - kept)));
    }
    // Whether the name is the word (small letters only) in any case.
    template <std::size_t N> bool Is(const char (&word)[N]) const
    {
        static_assert(N - 1 <= Room);
        std::uint64_t packed = 0;
        for (std::size_t i = 0; i + 1 < N; ++i)
            packed |= std::uint64_t(static_cast<unsigned char>(word[i])) << (8 * i);
        return Kind == Short && Size == N - 1 && Folded == packed;
    }
};

// The parts TXMLProject::GetUnitNodeParts finds (the first "Type", "name"
// and "ID" attributes and the first "Note" child element, names in any
// case) in one pass over the element, adding nothing; false when one of
// them is missing or a name holds a byte beyond ASCII (names beyond ASCII
// are compared by Unicode case folding there).
bool FindUnitNodePartsInPlace(TXMLNode unit, TProjectUnitNodes& parts)
{
    if (!unit)
        return false;
    TProjectUnitNodes found;
    for (TXMLAttribute attribute = unit.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        const TLowerName name(attribute.name());
        if (name.Kind == TLowerName::BeyondAscii)
            return false;
        TXMLAttribute* part = name.Is("type")   ? &found.Type
                              : name.Is("name") ? &found.Name
                              : name.Is("id")   ? &found.ID
                                                : nullptr;
        if (part && !*part)
            *part = attribute;
    }
    if (!found.Type || !found.Name || !found.ID)
        return false;
    for (TXMLNode child = unit.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const TLowerName name(child.name());
        if (name.Kind == TLowerName::BeyondAscii)
            return false;
        if (name.Is("note")) {
            found.Note = child;
            parts = found;
            return true;
        }
    }
    return false;
}

// The UTF-8 bytes of a text: ASCII texts converted on the stack.
class TUtf8Key
{
public:
    explicit TUtf8Key(const QString& text)
    {
        const qsizetype size = text.size();
        const auto* units = reinterpret_cast<const char16_t*>(text.constData());
        bool ascii = size <= qsizetype(sizeof FBuffer);
        qsizetype i = 0;
#if defined(__SSE2__)
        // Eight at a time: units with no bit above the lowest seven are
        // packed to their bytes.
        const __m128i beyondAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
        for (; ascii && i + 8 <= size; i += 8) {
            const __m128i wide = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
            const __m128i high = _mm_and_si128(wide, beyondAscii);
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF)
                ascii = false;
            else
                _mm_storel_epi64(reinterpret_cast<__m128i*>(FBuffer + i), _mm_packus_epi16(wide, wide));
        }
#endif
        for (; ascii && i < size; ++i) {
            if (units[i] >= 0x80)
                ascii = false;
            else
                FBuffer[i] = char(units[i]);
        }
        if (ascii) {
            FView = std::string_view(FBuffer, std::size_t(size));
        } else {
            FHeap = text.toUtf8();
            FView = std::string_view(FHeap.constData(), std::size_t(FHeap.size()));
        }
    }
    std::string_view View() const
    {
        return FView;
    }

private:
    char FBuffer[64];
    QByteArray FHeap;
    std::string_view FView;
};

// A hash of bytes, eight at a time.
quint64 IDHash(std::string_view bytes)
{
    constexpr quint64 Multiplier = 0x9E3779B97F4A7C15ull;
    quint64 hash = bytes.size() * Multiplier;
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        quint64 word;
        std::memcpy(&word, bytes.data() + at, 8);
        hash = (hash ^ word) * Multiplier;
        hash ^= hash >> 29;
    }
    quint64 tail = 0;
    if (at < bytes.size())
        std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
    hash = (hash ^ tail) * Multiplier;
    return hash ^ (hash >> 32);
}

} // namespace

// The first Unit element (its name in any case) of each ID under one Units
// element: a flat table of open addressing over the IDs' UTF-8 bytes, the
// bytes kept in one buffer (as they were when the element was indexed).
struct TUnitElementIndex
{
    // (Plain data, so that a table of them is made by clearing its bytes.)
    struct TSlot
    {
        quint64 Hash = 0;
        pugi::xml_node_struct* Element = nullptr;
        std::uint32_t Offset = 0;
        std::uint32_t Size = 0;
        bool Used = false;
    };
    TXMLNode Units;
    bool Built = false;
    std::vector<TSlot> Slots;
    std::size_t Count = 0;
    std::string Bytes;

    TXMLNode FindOrAdd(TXMLNode units, const QString& id)
    {
        if (!Built || Units != units)
            Build(units);
        const TUtf8Key key(id);
        const quint64 hash = IDHash(key.View());
        if (const TSlot* slot = Find(key.View(), hash))
            return TXMLNode(slot->Element);
        const TXMLNode element = FindOrAddUnitElement(units, id);
        Insert(key.View(), hash, element);
        return element;
    }

    static TXMLNode FindOrAddUnitElement(TXMLNode units, const QString& id)
    {
        return TXMLBase::FindOrAddChildByAttribute(units, QStringLiteral("Unit"), QStringLiteral("ID"), id, true,
                                                   false);
    }

private:
    void Build(TXMLNode units)
    {
        Units = units;
        Built = true;
        // Room for every child at most half full: the table is not grown
        // while it is built.
        std::size_t children = 0;
        for (TXMLNode child = units.first_child(); child; child = child.next_sibling())
            ++children;
        std::size_t room = 64;
        while ((children + 1) * 2 > room)
            room *= 2;
        Slots.assign(room, TSlot());
        Count = 0;
        Bytes.clear();
        Bytes.reserve(4096);
        for (TXMLNode child = units.first_child(); child; child = child.next_sibling()) {
            // (qstricmp's Latin-1 folding takes no byte beyond ASCII to one
            // of "Unit".)
            if (child.type() != pugi::node_element || !TLowerName(child.name()).Is("unit"))
                continue;
            // The first "ID" attribute, its name as written.
            TXMLAttribute attribute = child.first_attribute();
            while (attribute && std::strcmp(attribute.name(), "ID") != 0)
                attribute = attribute.next_attribute();
            if (!attribute)
                continue;
            const std::string_view value(attribute.value());
            const quint64 hash = IDHash(value);
            if (!Find(value, hash))
                Insert(value, hash, child);
        }
    }

    const TSlot* Find(std::string_view key, quint64 hash) const
    {
        const std::size_t mask = Slots.size() - 1;
        for (std::size_t i = std::size_t(hash) & mask;; i = (i + 1) & mask) {
            const TSlot& slot = Slots[i];
            if (!slot.Used)
                return nullptr;
            if (slot.Hash == hash && std::string_view(Bytes).substr(slot.Offset, slot.Size) == key)
                return &slot;
        }
    }

    void Insert(std::string_view key, quint64 hash, TXMLNode element)
    {
        if ((Count + 1) * 2 > Slots.size()) {
            std::vector<TSlot> old(Slots.size() * 2);
            old.swap(Slots);
            for (const TSlot& slot : old)
                if (slot.Used)
                    Place(slot);
        }
        TSlot slot;
        slot.Hash = hash;
        slot.Offset = std::uint32_t(Bytes.size());
        slot.Size = std::uint32_t(key.size());
        slot.Element = element.internal_object();
        slot.Used = true;
        Bytes.append(key);
        Place(slot);
        ++Count;
    }

    void Place(const TSlot& slot)
    {
        const std::size_t mask = Slots.size() - 1;
        std::size_t i = std::size_t(slot.Hash) & mask;
        while (Slots[i].Used)
            i = (i + 1) & mask;
        Slots[i] = slot;
    }
};

template class TOutermostScope<TUnitElementIndex>;

void TUnitBase::BindToXMLByID(TXMLBase* document)
{
    const TXMLProject* project = TXMLProject::AsXMLProject(document);
    if (!project || !project->UnitsNode())
        return;
    TUnitElementIndex* index = TUnitElementIndexScope::Active();
    const TXMLNode element = index ? index->FindOrAdd(project->UnitsNode(), GetUnitID())
                                   : TUnitElementIndex::FindOrAddUnitElement(project->UnitsNode(), GetUnitID());
    BindToXML(document, element);
}

void TUnitBase::BindUnitNodeParts()
{
    FUnitNodeParts = TProjectUnitNodes();
    FUnitNodePartsElement = GetUnitElement();
    // Mostly every part is there already: found in one pass; otherwise the
    // general way adds what is missing.
    if (!FindUnitNodePartsInPlace(GetUnitElement(), FUnitNodeParts))
        TXMLProject::GetUnitNodeParts(GetUnitElement(), FUnitNodeParts);
}

void TUnitBase::LoadUnitNodeFields()
{
    const TXMLNode element = GetUnitElement();
    TXMLNode found;
    if (FNote) {
        // The parts' Note is the first "Note" child in any case, the element
        // the field looks for.
        const TXMLNode note = std::exchange(FJustBoundNote, TXMLNode());
        if (!note || !FNote->LoadFromFoundDatabaseElement(GetDocument(), element, note, found))
            FNote->LoadFromDatabaseNode(GetDocument(), element, true, found);
    }
    if (FProgrammed)
        FProgrammed->LoadFromDatabaseNode(GetDocument(), element, true, found);
}

void TUnitBase::SaveUnitNodeFields()
{
    if (!GetUnitElement())
        return;
    if (!FUnitNodeParts.Type)
        BindUnitNodeParts();
    FUnitNodeParts.Type.set_value(GetTypeName().toUtf8().constData());
    FUnitNodeParts.Name.set_value(GetUnitName().toUtf8().constData());
    FUnitNodeParts.ID.set_value(GetUnitID().toUtf8().constData());
    TXMLNode found;
    if (FNote)
        FNote->SaveToDatabaseNode(GetDocument(), GetUnitElement(), true, found);
    if (FProgrammed)
        FProgrammed->SaveToDatabaseNode(GetDocument(), GetUnitElement(), true, found);
}

void TUnitBase::LoadFromDatabase(bool deep)
{
    if (!TXMLProject::AsXMLProject(GetDocument()) || !GetUnitElement())
        return;
    LoadUnitNodeFields();
    if (FConnectionHistory)
        FConnectionHistory->LoadFromDatabase(deep);
    // (A list not made yet holds no field to load.)
    TXMLNode found;
    if (TFieldListDynamic* list = ExistingFieldList())
        list->LoadFromDatabaseNode(GetDocument(), GetUnitElement(), deep, found);
}

void TUnitBase::LoadFromDatabaseJustBound(bool deep)
{
    // Nothing was removed from the document since the parts were found.
    FJustBoundNote = FUnitNodePartsElement == GetUnitElement() ? FUnitNodeParts.Note : TXMLNode();
    struct TForget
    {
        TXMLNode& Note;
        ~TForget() { Note = TXMLNode(); }
    } forget{FJustBoundNote};
    LoadFromDatabase(deep);
}

void TUnitBase::SaveToDatabase(bool deep)
{
    if (!TXMLProject::AsXMLProject(GetDocument()) || !GetUnitElement())
        return;
    SaveUnitNodeFields();
    if (FConnectionHistory)
        FConnectionHistory->SaveToDatabase(true);
    TXMLNode found;
    GetFieldList()->SaveToDatabaseNode(GetDocument(), GetUnitElement(), true, found);
    GetDocument()->SetModified(true);
    if (!deep)
        SaveDocumentFile(GetDocument());
}

// ---- Model messages ---------------------------------------------------------------------------------

void TUnitBase::HandleMessage(TObjectMessage message, IObjectInterface* skipObserver)
{
    switch (message.Code) {
    case omUnitAddressesChanged:
        if (message.Sender && message.Sender != this) {
            message.Sender = this;
            SendMessageToOwner(message, skipObserver);
            BroadcastMessage(message, skipObserver);
        }
        break;
    case omUnitListAddressesChanged: {
        const TObjectBasic* list = dynamic_cast<TObjectBasic*>(GetUnits());
        if (list && message.Sender == list) {
            if (FMappingContainer)
                FMappingContainer->HandleMessage(message, skipObserver);
            BroadcastMessage(message, skipObserver);
        }
        break;
    }
    case omRBXDescriptionChanged:
        if (FRBXDescriptionList && message.Sender == FRBXDescriptionList.get() && FMappingContainer)
            FMappingContainer->HandleMessage(message, skipObserver);
        break;
    default:
        break;
    }
}

void TUnitBase::NotifyAddressesChanged()
{
    SendMessageToOwner(InitObjectMessage(omUnitAddressesChanged, this), nullptr);
}

void TUnitBase::RefreshAddresses()
{
    RefreshMeshDestinations();
    NotifyAddressesChanged();
}

void TUnitBase::RefreshMeshDestinations()
{
    IUnitMappingContainer* container = GetUnitMappingContainer();
    if (!container)
        return;
    container->UpdateMeshDestinationsFromUnit();
    container->UpdateMeshDestinationsFromProject();
    container->CountUnresolvedDestinations();
}

int TUnitBase::RefreshMeshDestinationsAfterLoad(QObject* owner, bool askForDevices)
{
    IUnitMappingContainer* container = GetUnitMappingContainer();
    if (!container)
        return mrOk;
    container->UpdateMeshDestinationsFromUnit();
    container->UpdateMeshDestinationsFromProject();
    return askForDevices ? container->SelectDestinationDevices(owner) : int(mrOk);
}

void TUnitBase::RestartExpiryTimer()
{
    if (FExpiryPeriod <= 0) {
        FExpiryStart = QDateTime();
        FExpiryEnd = QDateTime();
        return;
    }
    FExpiryStart = QDateTime::currentDateTime();
    FExpiryEnd = FExpiryStart.addSecs(FExpiryPeriod);
    BroadcastToObservers(omExpiryTimerRestarted);
}

// ---- What the unit class provides -------------------------------------------------------------

std::unique_ptr<IUnitNetworkInformation> TUnitBase::CreateNetworkInformation()
{
    return nullptr;
}

std::unique_ptr<TUnitConfigDocument> TUnitBase::CreateConfigDocument(QObject*) const
{
    return nullptr;
}

IUnitIORegisters* TUnitBase::GetN8IORegisters() const
{
    return nullptr;
}

IUnitMappingContainer* TUnitBase::GetUnitMappingContainer() const
{
    return nullptr;
}

IConnectionPasswords* TUnitBase::GetConnectionPasswords() const
{
    return nullptr;
}

std::unique_ptr<IUnitLoadForm> TUnitBase::CreateLoadForm(QObject*)
{
    return nullptr;
}

std::unique_ptr<IUnitLoadForm> TUnitBase::CreateProgramForm(QObject*)
{
    return nullptr;
}

bool TUnitBase::IsProjectUnit() const
{
    return false;
}

// ---- Forms ---------------------------------------------------------------------------------------------

int TUnitBase::ShowForm(std::unique_ptr<IUnitLoadForm> form, TUnitBase* connectedUnit)
{
    if (!form)
        return 0;
    if (connectedUnit)
        form->SetConnectedUnit(connectedUnit);
    form->LoadView();
    return form->ShowModal();
}

int TUnitBase::ShowLoadForm(QObject* owner, TUnitBase* connectedUnit)
{
    const int result = ShowForm(CreateLoadForm(owner), connectedUnit);
    if (result == mrOk)
        RefreshMeshDestinationsAfterLoad(owner, false);
    return result;
}

int TUnitBase::ShowProgramForm(QObject* owner)
{
    const int result = ShowForm(CreateProgramForm(owner), nullptr);
    if (result == mrOk)
        AfterProgramForm();
    return result;
}

void TUnitBase::AfterProgramForm() {}

TUnitBase* TUnitBase::CreateFromConnectedUnit(QObject* owner, bool addToProject, std::unique_ptr<TUnitBase>* created)
{
    IUnitList* list = GetUnitList();
    if (!list)
        return nullptr;
    std::unique_ptr<TUnitBase> copy = CreateCopy(dynamic_cast<IObjectInterface*>(list));
    if (!copy || !copy->IsProjectUnit())
        throw EUnit(QStringLiteral("Not a TUnit"));
    const IConnectionPasswords* ourPasswords = GetConnectionPasswords();
    IConnectionPasswords* theirPasswords = copy->GetConnectionPasswords();
    if (ourPasswords && theirPasswords) {
        theirPasswords->SetLastProgrammedPassword(ourPasswords->GetLastProgrammedPassword());
        theirPasswords->SetLastSuccessfulPassword(ourPasswords->GetLastSuccessfulPassword());
    }
    if (copy->ShowLoadForm(owner, this) != mrOk)
        return nullptr;
    list->CheckConnectedUnit(this, copy.get());
    TUnitBase* unit = copy.get();
    if (addToProject) {
        list->AddUnit(std::move(copy));
        return unit;
    }
    if (!created)
        return nullptr;
    *created = std::move(copy);
    return unit;
}

bool TUnitBase::ConfirmReplaceWithConnected()
{
    QString text = AppStrings().RBXQuestions.ReplaceWithModule;
    text.replace(QStringLiteral("%s"), GetUnitName());
    return MessageDlg(text, TMsgDlgType::mtWarning, mbYesNo) == mrYes;
}

std::unique_ptr<TUnitBase> TUnitBase::CreateCopy(IObjectInterface* owner) const
{
    return CreateUnitOfModel(FTypeName, owner);
}

// ---- I/O registers -------------------------------------------------------------------------

TIORestrictionBuilder TUnitBase::GetIOGridRestrictions() const
{
    return &BuildGeneralIORange;
}

TIORestrictionBuilder TUnitBase::GetWriteRestrictions() const
{
    return &BuildModbusRegisterRanges;
}

TIORestrictionBuilder TUnitBase::GetReadRestrictions() const
{
    return &BuildModbusRegisterRanges;
}

TIORestrictionBuilder TUnitBase::GetSensitivityBlockRestrictions() const
{
    return &BuildGeneralIORange;
}

TIORestrictionBuilder TUnitBase::GetUpdateFailureRestrictions() const
{
    return &BuildGeneralIORange;
}

TIORestrictionBuilder TUnitBase::GetAuxRestrictions() const
{
    return &BuildGeneralIORange;
}

TIOAddressRestrictionRangeArray TUnitBase::GetIOAddressRestrictions() const
{
    const IUnitIORegisters* registers = GetN8IORegisters();
    if (!registers)
        return {};
    return FilterIORestrictionRanges(registers->GetAddressRanges(IORegisterListFull), BitDataTypes(),
                                     ioDirectionOutput);
}

TIOAddressRestrictionRangeArray TUnitBase::GetIOAddressRestrictionsAll() const
{
    const IUnitIORegisters* registers = GetN8IORegisters();
    if (!registers)
        return {};
    return FilterIORestrictionRanges(registers->GetAddressRanges(IORegisterListFull), BitDataTypes(), ioDirectionAny);
}

TIORegisterDescription TUnitBase::GetIORegisterByRef(const QString& reference) const
{
    if (IsHashRef(reference)) {
        const int reg = HashRefToAddress(reference);
        return reg >= 0 ? GetIORegisterDescription(reg) : TIORegisterDescription();
    }
    if (IsIDRef(reference))
        return GetIORegisterByName(reference);
    return {};
}

TIORegisterDescription TUnitBase::GetIORegisterByName(const QString&) const
{
    return {};
}

TIORegisterDescription TUnitBase::GetIORegisterDescription(int reg) const
{
    const IUnitIORegisters* registers = GetN8IORegisters();
    return registers ? registers->GetRegisterDescription(reg) : TIORegisterDescription();
}

TIORegisterDescriptionArray TUnitBase::GetIORegisterDescriptions(int subUnit, const TIOTypeBroadArray& kinds) const
{
    const IUnitIORegisters* registers = GetN8IORegisters();
    return registers ? registers->GetSubUnitRegisterDescriptions(subUnit, kinds) : TIORegisterDescriptionArray();
}

QString TUnitBase::GetIORegisterName(int address) const
{
    const IUnitIORegisters* registers = GetN8IORegisters();
    return registers ? registers->GetRegisterName(address) : QString();
}

QString TUnitBase::GetIODefaultRegisterName(int address) const
{
    const IUnitIORegisters* registers = GetN8IORegisters();
    return registers ? registers->GetDefaultRegisterName(address) : QString();
}

int TUnitBase::GetIORegisterCount(int address) const
{
    const IUnitIORegisters* registers = GetN8IORegisters();
    return registers ? registers->GetRegisterCount(address) : -1;
}

bool TUnitBase::GetIORegisterRange(int reg, TIOAddressRestrictionRange& range) const
{
    const IUnitIORegisters* registers = GetN8IORegisters();
    return registers && registers->FindAddressRange(reg, range);
}

// ---- I/O selector ----------------------------------------------------------------------------

std::unique_ptr<IUnitIOSelectorForm> TUnitBase::NewIOSelectorForm(QObject* owner)
{
    const auto* formClass = FindViewClass<TFormViewClass>(IOSelectorFormClassName);
    if (!formClass)
        return nullptr;
    std::unique_ptr<IViewForm> form = formClass->CreateForObject(owner, this);
    auto* selector = dynamic_cast<IUnitIOSelectorForm*>(form.get());
    if (!selector)
        return nullptr;
    form.release();
    return std::unique_ptr<IUnitIOSelectorForm>(selector);
}

std::unique_ptr<IUnitIOSelectorForm> TUnitBase::CreateIOSelector(QObject* owner, int currentRegister,
                                                                 const TDataTypeArray& dataTypes, int direction,
                                                                 int list, int count)
{
    std::unique_ptr<IUnitIOSelectorForm> form = NewIOSelectorForm(owner);
    if (!form)
        return nullptr;
    form->SetIgnoreUsedRegisters(list != IORegisterListSecond);
    form->SetAllowUsedRegisters(true);
    form->AddPagesForUnitRanges(dataTypes, direction, list);
    form->SetCurrentAddress(currentRegister);
    form->SelectAddressAndCount(currentRegister, count);
    return form;
}

std::unique_ptr<IUnitIOSelectorForm> TUnitBase::ShowIOSelector(QObject* owner, int currentRegister,
                                                               const TDataTypeArray& dataTypes, int direction, int list,
                                                               int count)
{
    return CreateIOSelector(owner, currentRegister, dataTypes, direction, list, count);
}

int TUnitBase::SelectIO(QObject* owner, int currentRegister, int direction, const TDataTypeArray& dataTypes, int list,
                        int& reg, int count)
{
    std::unique_ptr<IUnitIOSelectorForm> form =
        ShowIOSelector(owner, currentRegister, dataTypes, direction, list, count);
    if (!form)
        return mrCancel;
    const int result = form->ShowModal();
    if (result == mrOk)
        reg = form->SelectedAddress();
    return result;
}

int TUnitBase::SelectIOInRange(QObject* owner, int currentRegister, const TIOAddressRestrictionRange& range, int& reg,
                               int count)
{
    return SelectRegisterInRanges(owner, currentRegister, {range}, reg, count);
}

int TUnitBase::SelectRegisterInRanges(QObject* owner, int currentRegister,
                                      const TIOAddressRestrictionRangeArray& ranges, int& reg, int count)
{
    std::unique_ptr<IUnitIOSelectorForm> form = NewIOSelectorForm(owner);
    if (!form)
        return 0;
    form->SetIgnoreUsedRegisters(false);
    form->SetAllowUsedRegisters(true);
    form->AddPagesForRanges(ranges);
    form->SetCurrentAddress(currentRegister);
    form->SelectAddressAndCount(currentRegister, count);
    const int result = form->ShowModal();
    if (result == mrOk)
        reg = form->SelectedAddress();
    return result;
}

// ---- Project tree ----------------------------------------------------------------------------------------

TTreeNode* TUnitBase::InsertTreeNode(QObject* itemOwner, IProjectTree* tree, TTreeNode* before, TTreeNode* parent)
{
    if (!tree)
        return nullptr;
    TTreeNode* node = before ? tree->InsertNodeBefore(before) : tree->AddChildNode(parent);
    // The unit's own node: a subclass's AttachTreeNode adds one below the node.
    TUnitBase::AttachTreeNode(itemOwner, tree, node);
    return node;
}

void TUnitBase::AttachTreeNode(QObject* itemOwner, IProjectTree* tree, TTreeNode* node)
{
    if (!tree || !node)
        return;
    tree->SetNodeCaption(node, GetUnitName());
    IObjectObserver* item = nullptr;
    if (const auto* itemClass = FindViewClass<TTreeViewItemClass>(UnitTreeNodeClassName))
        item = itemClass->CreateForNode(itemOwner, this, node);
    if (item)
        AddObserver(item);
    tree->SetNodeData(node, item);
    AddTreeChildNodes(itemOwner, tree, node);
}

void TUnitBase::AddTreeChildNodes(QObject* itemOwner, IProjectTree* tree, TTreeNode* node)
{
    if (IUnitMappingContainer* container = GetUnitMappingContainer())
        container->AddTreeNodes(itemOwner, tree, node);
}

// ---- Address changes and deletion ----------------------------------------------------------------------

int TUnitBase::PickNewAddress(int)
{
    return -1;
}

bool TUnitBase::CanChangeAddress(int)
{
    return true;
}

bool TUnitBase::ChangeAddress(int address)
{
    if (!GetUnits() || !CanChangeAddress(address))
        return false;
    const int picked = PickNewAddress(address);
    if (picked <= 0)
        return false;
    SetAddress(picked, false);
    BroadcastToObservers(omValueChanged);
    return true;
}

bool TUnitBase::ConfirmDelete()
{
    return true;
}

void TUnitBase::RefreshLegacyWriteMappings() {}

bool TUnitBase::ConfirmAndDelete()
{
    IUnitList* list = GetUnitList();
    if (!list)
        return false;
    if (MessageDlg(QStringLiteral("Are you sure you want to delete unit '") + GetUnitName() +
                       QStringLiteral("' from this project?"),
                   TMsgDlgType::mtWarning, mbYesNo) != mrYes ||
        !ConfirmDelete())
        return false;
    // Once the deletion begins it runs to the end: a step that raises does
    // not stop the next, the unit leaves the list and is freed, and then the
    // first failure passes on. Nothing is left holding a half-deleted unit.
    std::exception_ptr failure;
    const auto step = [&failure](const std::function<void()>& run) {
        try {
            run();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    };
    // Holds the unit once the list let go of it, so that it is freed
    // whatever happens below.
    std::unique_ptr<TObjectBasic> held;
    step([&] { list->NotifyUnitDeleted(this); });
    step([&] { RefreshLegacyWriteMappings(); });
    step([&] { held = list->RemoveUnit(this); });
    step([&] { DeleteRecords(); });
    step([&] { BroadcastToObservers(omRefresh); });
    if (failure)
        std::rethrow_exception(failure);
    return true;
}

void TUnitBase::DeleteRecords()
{
    TXMLBase* document = GetDocument();
    DeleteDatabaseNode();
    SaveDocumentFile(document);
}

// ---- Slots the N8 classes fill -----------------------------------------------------------------------------

void TUnitBase::OpenTelnetSession() {}

int TUnitBase::ShowTerminal()
{
    return 1;
}

int TUnitBase::ShowCommsMonitor()
{
    return 0;
}

QWidget* TUnitBase::CreateUnitFrame(QWidget*)
{
    return nullptr;
}

QWidget* TUnitBase::CreateDetailsFrame(QWidget*)
{
    return nullptr;
}

void TUnitBase::ApplyDefaultRadioNetwork() {}

void TUnitBase::ResetSensitivityBlocks() {}

void TUnitBase::CreateChildObjects() {}

void TUnitBase::FreeChildObjects() {}
