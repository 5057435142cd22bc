/*
 * Connects the unit model to a gateway's register image by passing questions about registers,
 * routes and mappings to the TMaps240c list that CreateMaps builds. The list is fetched through
 * GetMaps240c at each use and may be null. Calls on a sender's existing mapping share one path:
 * FindRouteMapping turns the sender's record and channel into a gateway mapping, which the caller
 * then reads, changes or deletes. TUnit240G adds block registers, a forced Ethernet protocol and
 * three unit details. Their values are reached from the list through the configuration image to
 * the sensitivity image, which each setter saves to file at once.
 */
#include "devices/gateway240/Unit240C.h"

#include "devices/gateway240/Details240G.h"
#include "foundation/core/Globals.h"
#include "foundation/services/Prompt.h"
#include "foundation/settings/ConfigDBObject.h"
#include "foundation/text/TextConversions.h"
#include "legacy/LegacyServices.h"
#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/image240c/Rmt240c.h"
#include "legacy/mappings/RouteHelpers.h"
#include "project/unitlist/UnitsObject.h"

#include <typeinfo>

namespace {

constexpr quint8 GatewayRegisterType = 30;

} // namespace

// ---- TUnit240C ------------------------------------------------------------------------------------

TUnit240C::TUnit240C()
{
    // A plain gateway cannot be copied. The TUnit240G constructor runs after this one and turns
    // the command on again.
    MutableCommands().Copy = false;
}

TUnit240C::~TUnit240C() = default;

void TUnit240C::Create(const TUnitCreateParams& params)
{
    // The changes go into a copy because the caller's parameters must stay as they are, and they
    // have to be made before TUnit::Create receives them.
    TUnitCreateParams radio = params;
    radio.AddressMode = 1;
    radio.ParentUnitID.clear();
    TUnit::Create(radio);
}

void TUnit240C::LoadTypeCapabilities()
{
    TUnit::LoadTypeCapabilities();
    MutableCapabilities().Is240C = true;
}

TMaps240c* TUnit240C::GetMaps240c() const
{
    // The result can be null, so callers test it unless an earlier lookup such as FindRouteMapping
    // has already proved that the list is there.
    return TMaps240c::AsMaps240c(GetMaps());
}

I240cOwnedImage* TUnit240C::GetGatewayConfig() const
{
    const TMaps240c* maps = GetMaps240c();
    return maps ? maps->GetGatewayConfig() : nullptr;
}

std::unique_ptr<ILegacyIOList> TUnit240C::CreateInputOutputs(bool newUnit)
{
    return CreateLegacyIOList(*this, newUnit);
}

std::unique_ptr<IUnitMapList> TUnit240C::CreateMaps()
{
    return std::make_unique<TMaps240c>(*this);
}

QString TUnit240C::GetIONumberText(int number) const
{
    return number >= 1 && number <= 127 ? QStringLiteral("#") + QString::number(number) : QString();
}

bool TUnit240C::ResolveIOReference(const QString& ioText, bool, int& unitAddress, int& ioNumber) const
{
    // The address is filled in even when the method goes on to fail, and is -1 if the unit's
    // address text is not a number. ioNumber changes only on success.
    unitAddress = TextToIntDef(GetAddressText().trimmed(), -1);
    const int number = IsHashRef(ioText) ? HashRefToAddress(ioText) : -1;
    if (number < 0)
        return false;
    ioNumber = number;
    return true;
}

QString TUnit240C::GetIONumberTextByKind(int number, int) const
{
    return GetIONumberText(number);
}

TIORegisterDescription TUnit240C::GetIORegisterDescription(int reg) const
{
    TIORegisterDescription description;
    // The limit is virtual: register 4900 gets an unfilled description from a 240-C with its 4800
    // registers, but a filled one from a 240-G with 5000.
    if (reg < 0 || reg >= ImageRegisterCount())
        return description;
    description.Register = reg;
    description.BlockRegister = -1;
    description.Name = GetIODisplayName(QString::number(reg));
    description.IOType = GatewayRegisterType;
    description.RegistersPerValue = 1;
    description.UpperWord = 0;
    const TMaps240c* maps = GetMaps240c();
    // This is a flag for used or free rather than a true count; TUnit240G replaces it with one.
    description.UsageCount = maps && !maps->IsLocationFree(reg) ? 1 : 0;
    return description;
}

QString TUnit240C::GetIODisplayName(const QString& ioText) const
{
    const QString text = ioText.startsWith(QLatin1Char('#')) ? ioText.mid(1) : ioText;
    const int number = TMaps240c::NumberOfText(text);
    return number < 0 ? QStringLiteral("ERROR") : RegisterPrefix + QString::number(number);
}

bool TUnit240C::ContainsIncomingMapping(TMapping* mapping)
{
    TMaps240c* maps = GetMaps240c();
    // This goes through UnlinkInputMapping, not through the FindMapForMapping lookup that
    // GetIncomingMappingText uses, so do not treat it as a mere query.
    return maps && maps->UnlinkInputMapping(mapping);
}

QString TUnit240C::GetIncomingMappingText(TMapping* mapping) const
{
    const TMaps240c* maps = GetMaps240c();
    TMap240c* linked = nullptr;
    // The order of the tests matters: linked is used only after FindMapForMapping has returned
    // true.
    return maps && maps->FindMapForMapping(mapping, linked) ? linked->GetImageLocationText() : QString();
}

bool TUnit240C::FindIncomingMapping(TMapping* mapping, const QString& location, QString& destinationIO)
{
    TMaps240c* maps = GetMaps240c();
    if (!maps)
        return false;
    // The outcome of the link is not reported in the return value: true only says that a mapping
    // list was there.
    maps->LinkInputMapping(mapping, location, destinationIO);
    return true;
}

QString TUnit240C::DescribeIO(int, int address, int outputNumber, int sourceAddress, const QList<int>& repeaters) const
{
    const TMaps240c* maps = GetMaps240c();
    if (!maps)
        return {};
    // Output numbers count from 0 and channels from 1, so output 0 is looked up as channel 1.
    const int location = maps->FindInputLocation(sourceAddress, repeaters, address, outputNumber + 1);
    return location < 0 ? QString() : RegisterPrefix + QString::number(location);
}

bool TUnit240C::GetMappableRange(int /*kind*/, TIOAddressRestrictionRange& range) const
{
    range = TIOAddressRestrictionRange();
    range.First = 0;
    range.Last = RegisterCount240C - 1;
    range.Name = QStringLiteral("Registers");
    return true;
}

bool TUnit240C::IsValidMappingRegister(int start, int, bool, QString& message) const
{
    message.clear();
    return start < RegisterCount240C;
}

QString TUnit240C::GetIONameByDirection(int start) const
{
    const TMaps240c* maps = GetMaps240c();
    // A gateway without a list is treated like one with a full image, so callers have a single
    // exception to handle.
    if (!maps)
        throw EOutOfImageLcns();
    return maps->FindFreeImageLocation(start);
}

bool TUnit240C::IsValidIORegister(int reg) const
{
    const TMaps240c* maps = GetMaps240c();
    // The bounds are tested first, so IsLocationFree is not asked about a register outside the
    // image.
    return maps && reg >= 0 && reg < TMaps240c::LocationCount && maps->IsLocationFree(reg);
}

int TUnit240C::SelectImageRegister(QString& text, int runLength, int usageMode)
{
    TMaps240c* maps = GetMaps240c();
    // The text is both input and output, so callers have to read it again after a result of 1.
    return maps && maps->CheckRegisterControl(text, runLength, usageMode) ? 1 : 2;
}

int TUnit240C::SelectSourceIO(QObject* owner, int /*kind*/, int& number)
{
    return SelectRegister(owner, ruRadioInput, number);
}

int TUnit240C::SelectDestinationIO(QObject* owner, int /*kind*/, int& number)
{
    return SelectRegister(owner, ruRadioOutput, number);
}

int TUnit240C::SelectRegister(QObject* /*owner*/, int kind, int& number)
{
    QString text = QString::number(number);
    // Checks a run of one register. On failure number keeps its value; on success it comes from
    // the text, with the old number as the fallback if the text does not parse.
    if (SelectImageRegister(text, 1, kind) != 1)
        return 2;
    number = TextToIntDef(text, number);
    return 1;
}

bool TUnit240C::HasMappingOnPath(const QString& destinationRef, const QString& destinationIO, bool oneBased,
                                 const QStringList& repeaterPath) const
{
    // The route lookup takes four repeaters, so a longer path cannot match and is turned down
    // before it is split.
    if (repeaterPath.size() >= 5)
        return false;
    const TMaps240c* maps = GetMaps240c();
    if (!maps)
        return false;
    QString r1, r2, r3, r4;
    SplitRepeaterPath(repeaterPath, r1, r2, r3, r4);
    return maps->FindByRoute(destinationRef, ToUnitIONumbering(destinationIO, oneBased), r1, r2, r3, r4) != nullptr;
}

QStringList TUnit240C::RemotePathOfAddress(const QString& reference) const
{
    const TMaps240c* maps = GetMaps240c();
    const TRmt240c* remote = maps ? maps->FindRemoteByAddress(reference) : nullptr;
    return remote ? remote->GetRepeaterPath() : QStringList();
}

// ---- A sender's single-register mapping -----------------------------------------------------------------

QString TUnit240C::ChannelOfRecord(const TMappingV1InputRecord& record, const QString& legacyRegisterText) const
{
    // Sender and gateway may number channels differently. CreateIncomingMapping uses the same flag
    // to convert back, so the two conversions have to stay in step.
    return ToUnitIONumbering(legacyRegisterText, record.NumberingFlag != 0);
}

// The shared lookup behind the deleting, reading, linking and naming calls below. A result that is
// not null also proves that the mapping list exists, and those callers rely on this when they use
// GetMaps240c without a test.
TMap240c* TUnit240C::FindRouteMapping(const TMappingV1InputRecord& record, const QString& legacyRegisterText) const
{
    const TMaps240c* maps = GetMaps240c();
    TMap240c* linked = nullptr;
    if (!maps ||
        !maps->FindMapForRoute(V1InputRecordToRmtRecord(record), ChannelOfRecord(record, legacyRegisterText), linked))
        return nullptr;
    return linked;
}

void TUnit240C::CreateIncomingMapping(TMappingV1InputRecord& record, qint32 imReg, const QString& legacyRegisterText,
                                      QString& registerText, QString& virtualAddressText)
{
    TMaps240c* maps = GetMaps240c();
    if (!maps)
        return;
    QString channel;
    // The channel goes in using the gateway's numbering, and the one the list answers is converted
    // back before the sender gets it. Without a list the method has already returned and both
    // output texts are untouched.
    maps->LinkOutputMapping(V1InputRecordToRmtRecord(record), ChannelOfRecord(record, legacyRegisterText),
                            QString::number(imReg), virtualAddressText, channel);
    registerText = FromUnitIONumbering(channel, record.NumberingFlag != 0);
    // The record is redirected only if the list answered an address; otherwise it keeps the
    // destination it had.
    if (!virtualAddressText.isEmpty())
        record.DestinationRef = virtualAddressText;
}

bool TUnit240C::DeleteIncomingMapping(const TMappingV1InputRecord& record, const QString& legacyRegisterText)
{
    TMap240c* linked = FindRouteMapping(record, legacyRegisterText);
    if (!linked)
        return false;
    TMaps240c* maps = GetMaps240c();
    // SourceUnit is tested first because a record may carry no unit; such a record takes the other
    // branch and the mapping is deleted.
    if (record.SourceUnit && record.SourceUnit->HasNoOutputs())
        maps->RemoveUnitFromRemotes(linked->GetID(), record.SourceUnit);
    else
        maps->DeleteMappingByID(linked->GetID());
    return true;
}

bool TUnit240C::HasIncomingMapping(const TMappingV1InputRecord& record, const QString& legacyRegisterText) const
{
    return FindRouteMapping(record, legacyRegisterText) != nullptr;
}

QString TUnit240C::GetIncomingMappingText(const TMappingV1InputRecord& record, const QString& legacyRegisterText) const
{
    const TMap240c* linked = FindRouteMapping(record, legacyRegisterText);
    return linked ? linked->GetImageLocationText() : QString();
}

void TUnit240C::LinkIncomingMapping(const TMappingV1InputRecord& record, const QString& legacyRegisterText)
{
    // A route without a gateway mapping is passed over without an error; the unlinking and the
    // naming setter below do the same.
    if (TMap240c* linked = FindRouteMapping(record, legacyRegisterText))
        GetMaps240c()->UseImageLocation(linked->GetImageLocationText(), false);
}

void TUnit240C::UnlinkIncomingMapping(const TMappingV1InputRecord& record, const QString& legacyRegisterText)
{
    if (TMap240c* linked = FindRouteMapping(record, legacyRegisterText))
        GetMaps240c()->FreeImageLocation(linked);
}

QString TUnit240C::GetIncomingMappingName(const TMappingV1InputRecord& record, const QString& legacyRegisterText) const
{
    const TMap240c* linked = FindRouteMapping(record, legacyRegisterText);
    return linked ? linked->GetTimer() : QString();
}

void TUnit240C::SetIncomingMappingName(const TMappingV1InputRecord& record, const QString& legacyRegisterText,
                                       const QString& name)
{
    if (TMap240c* linked = FindRouteMapping(record, legacyRegisterText))
        linked->SetTimer(name);
}

// ---- TUnit240G ----------------------------------------------------------------------------------------

TUnit240G::TUnit240G()
{
    MutableCommands().Copy = true;
    // Each detail keeps a reference to this gateway. That holds because FDetails owns the details
    // and goes away together with the unit.
    FDetails.Add(std::make_unique<TDetail240GTxRetries>(*this));
    FDetails.Add(std::make_unique<TDetail240GNoAckTxNum>(*this));
    FDetails.Add(std::make_unique<TDetail240GResetOnBufferEmpty>(*this));
}

TUnit240G::~TUnit240G() = default;

void TUnit240G::Create(const TUnitCreateParams& params)
{
    TUnit240C::Create(params);
    // The transmit-only count a new unit starts with, and the one an
    // unreadable stored count is replaced by.
    const int count = GetNoAckTxCount();
    // On loading, a stored 4 is kept while 0 or 9 becomes 3; a new unit gets 3 whatever was read.
    // Without a sensitivity image the setter does nothing.
    if (params.NewUnit || count == 0 || count > 5)
        SetNoAckTxCount(DefaultNoAckTransmissions);
    ApplyEthernetProtocol(true);
}

void TUnit240G::LoadTypeCapabilities()
{
    TUnit240C::LoadTypeCapabilities();
    ApplyEthernetProtocol(false);
}

bool TUnit240G::AfterLoadFromUnit(bool loaded)
{
    // The method answers true whatever was loaded; the flag only travels on to ForceModbusTcp.
    ApplyEthernetProtocol(loaded);
    return true;
}

// Reads the setting for this unit's model again on each call and, if it forces Modbus TCP, passes
// that on to the configuration image. With another setting only the flag is updated and the image
// is left alone. onlyIfNeeded is handed to the image unchanged.
void TUnit240G::ApplyEthernetProtocol(bool onlyIfNeeded)
{
    try {
        const QString value = ReadIniString(GetModelCode(), QStringLiteral("EthernetProtocol"), QString());
        // Letter case and surrounding spaces do not matter, so " forcemodbustcp " counts as well.
        FForceModbusTcp = value.trimmed().compare(QLatin1String("ForceModBusTCP"), Qt::CaseInsensitive) == 0;
        if (!FForceModbusTcp)
            return;
        TMaps240c* maps = GetMaps240c();
        // An index of 0xFFFF is first replaced by the type stored with the maps, so that the
        // Ethernet test below judges the stored type.
        if (GetProtocolTypeIndex() == 0xFFFF && maps)
            SetProtocolType(static_cast<quint16>(maps->StoredConfigType()));
        if (GetProtocolTypeIndex() == ptEthernetTcpItIp)
            if (I240cOwnedImage* config = GetGatewayConfig())
                config->ForceModbusTcp(onlyIfNeeded);
    } catch (const std::exception&) {
        // The unit keeps what it had; the settings reader said why.
    }
}

void TUnit240G::AddUnitDetails(IUnitDetailListView& view)
{
    FDetails.AddToList(view);
}

bool TUnit240G::EditUnitDetail(TUnitDetail* detail)
{
    if (!detail)
        return false;
    // The detail is tied to this unit before the form opens, so that the edit applies to the
    // gateway it was started from.
    detail->SetUnit(this);
    return detail->Edit();
}

void TUnit240G::AddUnitDetailsToReport(IUnitReport& report)
{
    FDetails.AddToUnitReport(report);
}

bool TUnit240G::HasPlainRadioAddress() const
{
    return GetGatewayConfig() != nullptr;
}

bool TUnit240G::CanBePolled() const
{
    const I240cOwnedImage* config = GetGatewayConfig();
    return config && config->IsFieldbusType();
}

bool TUnit240G::CanSendComms() const
{
    const I240cOwnedImage* config = GetGatewayConfig();
    // Stricter than CanBePolled: the fieldbus image must also have its serial expansion enabled.
    // Both answer false without a configuration image.
    return config && config->IsFieldbusType() && config->SerialExpansionEnabled();
}

void TUnit240G::LoadUserConfigs()
{
    // Both steps are optional: without a list or without block mappings no usage is marked.
    if (const TMaps240c* maps = GetMaps240c())
        if (I240cOwnedImage* blocks = maps->GetBlockMappings())
            blocks->MarkAllUsage();
}

void TUnit240G::MarkRegistersUsed(int firstRegister, int count)
{
    if (TMaps240c* maps = GetMaps240c())
        maps->MarkRegisterUsage(firstRegister, count, ruBlockInput);
}

void TUnit240G::MarkRegistersFree(int firstRegister, int count)
{
    // The usage kind must be the one MarkRegistersUsed passes, so that the two calls undo each
    // other.
    if (TMaps240c* maps = GetMaps240c())
        maps->ClearRegisterUsage(firstRegister, count, ruBlockInput);
}

TIORegisterDescription TUnit240G::GetIORegisterDescription(int reg) const
{
    TIORegisterDescription description = TUnit240C::GetIORegisterDescription(reg);
    // A filled description has a Register of 0 or more and gets the full usage count here, in
    // place of the base class's 0 or 1.
    if (description.Register >= 0)
        if (const TMaps240c* maps = GetMaps240c())
            description.UsageCount = maps->RegisterUsageCount(reg);
    return description;
}

bool TUnit240G::GetIORegisterRange(int reg, TIOAddressRestrictionRange& range) const
{
    // This range covers the whole image, 0 to 4999, whereas GetMappableRange ends at 4499.
    // Registers from 4500 on are open to blocks but not to single mappings.
    if (reg < 0 || reg >= RegisterCount240G)
        return false;
    range = TIOAddressRestrictionRange();
    range.First = 0;
    range.Last = RegisterCount240G - 1;
    range.Name = QStringLiteral("Registers");
    return true;
}

bool TUnit240G::GetMappableRange(int /*kind*/, TIOAddressRestrictionRange& range) const
{
    range = TIOAddressRestrictionRange();
    range.First = 0;
    range.Last = MappablePages * 100 - 1;
    range.Name = QStringLiteral("Registers");
    return true;
}

bool TUnit240G::IsValidMappingRegister(int start, int count, bool block, QString& message) const
{
    message.clear();
    // A block may run up to the end of the image: 10 registers from 4990 finish at 4999 and pass,
    // 11 finish at 5000 and fail. A single mapping must start within the first 45 pages of 100, so
    // 4499 passes and 4500 does not.
    if (block)
        return start >= 0 && start + count - 1 <= RegisterCount240G - 1;
    return start >= 0 && start < MappablePages * 100;
}

// Only asks the question; CopyFrom does the copying, and the text has to be kept in line with what
// that method copies.
bool TUnit240G::ConfirmCopy()
{
    const QString text = QStringLiteral("Copy unit '%1' ?").arg(GetUnitName()) + CRLF + CRLF +
                         QStringLiteral("Field bus mappings, Unit Details and sensitivity blocks will be copied,") +
                         CRLF + QStringLiteral("however other mappings will not be copied!");
    return MessageDlg(text, TMsgDlgType::mtConfirmation, mbYes | mbCancel) == mrYes;
}

void TUnit240G::CopyFrom(TUnit* other)
{
    TUnit240G* source = As240G(other);
    // As240G also accepts classes derived from TUnit240G, so the exact types are compared as well.
    // On a mismatch the method returns without a message and without a change.
    if (!Commands().Copy || !source || typeid(*source) != typeid(*this))
        return;
    // The protocol change comes first and the images are fetched after it, so that the type
    // comparison sees this unit's image as the change leaves it. Image settings are copied only
    // between images of the same class; the three unit details are copied either way.
    ChangeProtocolType(source->GetProtocolTypeIndex());
    I240cOwnedImage* own = GetGatewayConfig();
    I240cOwnedImage* theirs = source->GetGatewayConfig();
    if (own && theirs && typeid(*own) == typeid(*theirs))
        own->CopySettingsFrom(*theirs);
    SetTxRetries(source->GetTxRetries());
    SetNoAckTxCount(source->GetNoAckTxCount());
    SetResetOnBufferEmpty(source->GetResetOnBufferEmpty());
}

TUserConfig* TUnit240G::GetSensitivityImage() const
{
    I240cOwnedImage* config = GetGatewayConfig();
    // Null when the list, the configuration image or the sensitivity image is absent. The readers
    // below hand that null on to the image helpers, while the setters test for it.
    return config ? config->GetSensitivityImage() : nullptr;
}

int TUnit240G::GetTxRetries() const
{
    // The image counts transmissions, the first one included, while the user enters retries: 4
    // retries are stored as 5 transmissions and read back as 5 - 1 = 4.
    return GetTransmissions(GetSensitivityImage()) - 1;
}

void TUnit240G::SetTxRetries(int retries)
{
    // The range is not checked here; callers have to pass 0 to 4, as the detail's ApplyEntry does
    // after its own check.
    if (TUserConfig* image = GetSensitivityImage()) {
        SetTransmissions(image, retries + 1);
        image->SaveToFile();
    }
}

int TUnit240G::GetNoAckTxCount() const
{
    return GetNoAckTransmissions(GetSensitivityImage());
}

void TUnit240G::SetNoAckTxCount(int count)
{
    if (TUserConfig* image = GetSensitivityImage()) {
        SetNoAckTransmissions(image, count);
        image->SaveToFile();
    }
}

bool TUnit240G::GetResetOnBufferEmpty() const
{
    const TUserConfig* image = GetSensitivityImage();
    // The image holds two flags for this one setting, and either of them reads as yes. The setter
    // writes both, so switching it off has to clear the pair.
    return GetBufferEmptyResetA(image) || GetBufferEmptyResetB(image);
}

void TUnit240G::SetResetOnBufferEmpty(bool on)
{
    if (TUserConfig* image = GetSensitivityImage()) {
        SetBufferEmptyResetA(image, on);
        SetBufferEmptyResetB(image, on);
        image->SaveToFile();
    }
}

namespace {

// Writes value only on success and message only on failure, so callers should read each one only
// in its own case. With a range of 0 to 4, the entry " 3 " is trimmed and gives 3, while "5" fails
// and the message ends in "Valid range: 0 to 4".
bool CheckNumberEntry(const QString& text, int minimum, int maximum, const QString& prompt, int& value,
                      QString& message)
{
    qint32 number = 0;
    if (TryTextToInt(text.trimmed(), number) && number >= minimum && number <= maximum) {
        value = number;
        return true;
    }
    message = prompt + CRLF + CRLF +
              QStringLiteral("Valid range: %1 to %2").arg(QString::number(minimum), QString::number(maximum));
    return false;
}

} // namespace

bool TUnit240G::CheckTxRetriesEntry(const QString& text, int& value, QString& message)
{
    return CheckNumberEntry(text, 0, 4, QStringLiteral("Please enter the maximum number of Tx retries"), value,
                            message);
}

// Create replaces a stored count of 0 or above 5, so this range and that test have to be changed
// together.
bool TUnit240G::CheckNoAckTxCountEntry(const QString& text, int& value, QString& message)
{
    return CheckNumberEntry(text, 1, 5,
                            QStringLiteral("Please enter the number of transmissions required for Non-Acknowledged "
                                           "messages"),
                            value, message);
}
