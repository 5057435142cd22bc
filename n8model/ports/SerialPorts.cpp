/*
 * Models a unit's two serial ports and the Modbus settings that belong to them. TSerial holds the
 * line settings as indexes into the string lists below and owns two settings objects, one for each
 * Modbus-based operating mode. The database keeps both objects under separate elements, while the
 * configuration carries only the one the operating mode selects. That mode must therefore be known
 * before the settings are read or written. Changes to the line settings go through
 * TSerial::Change, which saves and then notifies; the settings objects apply their own changes.
 */
#include "n8model/ports/SerialPorts.h"

#include "foundation/objects/ObjectChange.h"
#include "n8model/N8ViewClasses.h"

namespace {

const QString ModbusGroup = QStringLiteral("modbus");

} // namespace

// The position in the list is the stored value. ReadConfiguration and WriteToConfiguration test
// for 1 and 2, and TRS485 starts with 2, so entries must keep their places and new ones belong at
// the end.
const QStringList& SerialOperatingModes()
{
    static const QStringList modes{"None", "Modbus TCP/RTU", "KAVRO I/O"};
    return modes;
}

// Stored by index like the modes; the constructor's default of 6 is "9600".
const QStringList& SerialDataRates()
{
    static const QStringList rates{"110",   "300",   "600",   "1200",  "2400",   "4800",  "9600",
                                   "19200", "28800", "38400", "57600", "115200", "230400"};
    return rates;
}

// Each text gives data bits, parity and stop bits, so "8N1" is eight bits, no parity, one stop
// bit. The 7-bit entries have no N form and put S before M, unlike the 8-bit ones, so an index
// cannot be computed from its parts.
const QStringList& SerialDataFormats()
{
    static const QStringList formats{"8N1", "8E1", "8O1", "8M1", "8S1", "8N2", "8E2", "8O2", "8M2",
                                     "8S2", "7E1", "7O1", "7S1", "7M1", "7E2", "7O2", "7S2", "7M2"};
    return formats;
}

const QStringList& SerialFlowControls()
{
    static const QStringList controls{"None", "CTS/RTS"};
    return controls;
}

// ---- TSerialModbus -------------------------------------------------------------------

TSerialModbus::TSerialModbus(IObjectInterface* owner) : TObjectBase(owner)
{
    SetReadFieldsByName(true);
    SetReadFieldsByPosition(false);
    SetXMLTagDescription(QStringLiteral("group"), QStringLiteral("name"), ModbusGroup);
    FRequestPause = AddSetting("RequestPause", "RqstPause", 0, 999, 10);
    // Equal minimum and maximum make this a fixed 20. TSerialModbusProprietary widens the range
    // after this constructor has run.
    FConnectionsMax = AddSetting("ConnectionsMax", "MaxConn", 20, 20, 20);
    FResponseWait = AddSetting("ResponseWait", "RespWait", 5, 999, 100);
    FMaximumTries = AddSetting("MaximumTries", "MaxTry", 1, 10, 1);
}

// Creates a field at its default value. With inList false the field stays out of the field list,
// so the loads, saves and configuration writes that walk that list pass it by. The reset must
// follow SetRange, which sets the default but leaves the value alone.
TFieldInteger* TSerialModbus::AddSetting(const QString& name, const QString& item, qint32 minimum, qint32 maximum,
                                         qint32 defaultValue, bool inList)
{
    TFieldInteger* field = NewField<TFieldInteger>(name);
    field->SetXMLTagDescription(QStringLiteral("item"), QStringLiteral("name"), item);
    field->SetDatabaseElementName(item);
    field->SetRange(minimum, maximum, defaultValue);
    field->ResetToDefault();
    if (inList)
        GetFieldList()->AddField(field);
    return field;
}

qint32 TSerialModbus::GetRequestPause() const
{
    return FRequestPause->GetValue();
}
qint32 TSerialModbus::GetConnectionsMax() const
{
    return FConnectionsMax->GetValue();
}
qint32 TSerialModbus::GetResponseWait() const
{
    return FResponseWait->GetValue();
}
qint32 TSerialModbus::GetMaximumTries() const
{
    return FMaximumTries->GetValue();
}
qint32 TSerialModbus::GetConnectionTimeout() const
{
    // The field is created by the derived constructors, not by this class. Until then the timeout
    // reads as 0 and its limits as an empty TIntRange.
    return FConnectionTimeout ? FConnectionTimeout->GetValue() : 0;
}
void TSerialModbus::SetRequestPause(qint32 value)
{
    FRequestPause->SetValue(value);
}
void TSerialModbus::SetConnectionsMax(qint32 value)
{
    FConnectionsMax->SetValue(value);
}
void TSerialModbus::SetResponseWait(qint32 value)
{
    FResponseWait->SetValue(value);
}
void TSerialModbus::SetMaximumTries(qint32 value)
{
    FMaximumTries->SetValue(value);
}
TIntRange TSerialModbus::GetConnectionsMaxLimits() const
{
    return FConnectionsMax->GetRange();
}
TIntRange TSerialModbus::GetConnectionTimeoutLimits() const
{
    return FConnectionTimeout ? FConnectionTimeout->GetRange() : TIntRange{};
}
TIntRange TSerialModbus::GetRequestPauseLimits() const
{
    return FRequestPause->GetRange();
}
TIntRange TSerialModbus::GetResponseWaitLimits() const
{
    return FResponseWait->GetRange();
}
TIntRange TSerialModbus::GetMaximumTriesLimits() const
{
    return FMaximumTries->GetRange();
}

void TSerialModbus::Changed(IObjectInterface* view)
{
    ApplyChange(false, false, view);
}

// A setting changed to the value it holds stores nothing (a box commits as
// the focus enters it as well as when it leaves).
void TSerialModbus::ChangePortNumber(IObjectInterface*, qint32) {}

// Does nothing at this level, where no timeout field is created. TSerialModbusTCP has the version
// that stores a value.
void TSerialModbus::ChangeConnectionTimeout(IObjectInterface*, qint32) {}

void TSerialModbus::ChangeConnectionsMax(IObjectInterface* view, qint32 value)
{
    if (value == GetConnectionsMax())
        return;
    SetConnectionsMax(value);
    Changed(view);
}
void TSerialModbus::ChangeMaximumTries(IObjectInterface* view, qint32 value)
{
    if (value == GetMaximumTries())
        return;
    SetMaximumTries(value);
    Changed(view);
}
void TSerialModbus::ChangeRequestPause(IObjectInterface* view, qint32 value)
{
    if (value == GetRequestPause())
        return;
    SetRequestPause(value);
    Changed(view);
}
void TSerialModbus::ChangeResponseWait(IObjectInterface* view, qint32 value)
{
    if (value == GetResponseWait())
        return;
    SetResponseWait(value);
    Changed(view);
}

void TSerialModbus::BindDatabaseNode(TXMLBase* document, TXMLNode node)
{
    TObjectBase::BindDatabaseNode(document, node);
}

// An unbound object keeps its present values, as there is no node to read from.
void TSerialModbus::LoadFromDatabase(bool deep)
{
    if (!IsDatabaseBound())
        return;
    TXMLNode element;
    GetFieldList()->LoadFromDatabaseNode(GetDocument(), GetDatabaseNode(), deep, element);
}

// Writes only the fields into the document and does not ask for the file to be saved; that is left
// to the caller.
void TSerialModbus::SaveToDatabase(bool deep)
{
    if (!IsDatabaseBound())
        return;
    TXMLNode element;
    GetFieldList()->SaveToDatabaseNode(GetDocument(), GetDatabaseNode(), deep, element);
}

void TSerialModbus::WriteToConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version,
                                         TXMLNode& ownNode)
{
    if (!document || !node)
        return;
    ownNode = FindOrAddConfigNode(document, node);
    TXMLNode unused;
    GetFieldList()->WriteToConfiguration(document, ownNode, deep, version, unused);
}

TSerialModbusTCPBase::TSerialModbusTCPBase(IObjectInterface* owner) : TSerialModbus(owner)
{
    // The gateways listen on fixed ports: the number is never stored.
    FPortNumber = AddSetting("PortNumber", "port", 0, 0, 0, false);
}

qint32 TSerialModbusTCPBase::GetPortNumber() const
{
    return FPortNumber->GetValue();
}

TIntRange TSerialModbusTCPBase::GetPortNumberLimits() const
{
    return FPortNumber->GetRange();
}

TSerialModbusTCP::TSerialModbusTCP(IObjectInterface* owner) : TSerialModbusTCPBase(owner)
{
    // Created here and not in the shared base because the two derived classes need different
    // ranges: 0 to 65535 here, a fixed 60 in TSerialModbusProprietary.
    FConnectionTimeout = AddSetting("ConnectionTimeout", "ConnTimeout", 0, 65535, 60);
}

void TSerialModbusTCP::ChangePortNumber(IObjectInterface* view, qint32 value)
{
    if (value == GetPortNumber())
        return;
    FPortNumber->SetValue(value);
    Changed(view);
}

void TSerialModbusTCP::ChangeConnectionTimeout(IObjectInterface* view, qint32 value)
{
    if (value == GetConnectionTimeout())
        return;
    FConnectionTimeout->SetValue(value);
    Changed(view);
}

TSerialModbusProprietary::TSerialModbusProprietary(IObjectInterface* owner) : TSerialModbusTCPBase(owner)
{
    // Up to 24 modules; the value 20 of the base stays until it is set or
    // loaded.
    ConnectionsMaxField()->SetRange(1, 24, 1);
    FConnectionsPollMax = AddSetting("ConnectionsPollMax", "MaxUnitsToPoll", 1, 24, 3);
    FConnectionTimeout = AddSetting("ConnectionTimeout", "ConnTimeout", 60, 60, 60);
    // Keeps the fixed value out of the database only. Unlike the port number, the field is in the
    // field list and so still takes part in the configuration.
    FConnectionTimeout->SetInDatabase(false);
}

qint32 TSerialModbusProprietary::GetConnectionsPollMax() const
{
    return FConnectionsPollMax->GetValue();
}

TIntRange TSerialModbusProprietary::GetConnectionsPollMaxLimits() const
{
    return FConnectionsPollMax->GetRange();
}

void TSerialModbusProprietary::ChangeConnectionsPollMax(IObjectInterface* view, qint32 value)
{
    FConnectionsPollMax->SetValue(value);
    Changed(view);
}

// Replaces the default while keeping the limits, then sets the value as well, because a new
// default alone would leave the old value of 3 in place. The new default should lie within 1 to
// 24.
void TSerialModbusProprietary::SetConnectionsPollMaxDefault(qint32 value)
{
    const TIntRange range = FConnectionsPollMax->GetRange();
    FConnectionsPollMax->SetRange(range.Minimum, range.Maximum, value);
    FConnectionsPollMax->SetValue(value);
}

// ---- TSerial ----------------------------------------------------------------------------

TSerial::TSerial(TObjectBasic* unit, const QString& group, qint32 defaultMode) : TObjectBase(nullptr), FUnit(unit)
{
    SetReadFieldsByName(true);
    SetReadFieldsByPosition(false);
    SetXMLTagDescription(QStringLiteral("group"), QStringLiteral("name"), group);
    AddXMLConfigParentNodeDesc(QStringLiteral("group"), QStringLiteral("name"), QStringLiteral("serial"));
    SetDatabaseElementName(group);
    AddDatabaseParentNodeDesc(QStringLiteral("serial"));
    const auto add = [this](const char* name, const char* item, qint32 count, qint32 defaultValue) {
        TFieldInteger* field = NewField<TFieldInteger>(QString::fromLatin1(name));
        field->SetXMLTagDescription(QStringLiteral("item"), QStringLiteral("name"), QString::fromLatin1(item));
        field->SetDatabaseElementName(QString::fromLatin1(item));
        // The upper limit follows from the length of the text list: 13 data rates allow 0 to 12. A
        // list that grows widens its range without a change here.
        field->SetRange(0, count - 1, defaultValue);
        field->ResetToDefault();
        GetFieldList()->AddField(field);
        return field;
    };
    FOperatingMode = add("OpperatingMode", "Mode", int(SerialOperatingModes().size()), defaultMode);
    FBaudRate = add("BaudRate", "DataRate", int(SerialDataRates().size()), 6);
    FDataFormat = add("DataFormat", "DataParityStop", int(SerialDataFormats().size()), 0);
    FFlowControl = add("FlowControl", "FlowCtrl", int(SerialFlowControls().size()), 0);
    FModbus = std::make_unique<TSerialModbusTCP>(this);
    FModbus->SetDatabaseElementName(ModbusGroup);
    FExpansion = std::make_unique<TSerialModbusProprietary>(this);
    // Both settings objects describe themselves in XML as the group "modbus", so a configuration
    // has room for one of them. In the database they need different element names, since both are
    // stored there side by side.
    FExpansion->SetDatabaseElementName(QStringLiteral("modbusProprietory"));
}

TSerial::~TSerial() = default;

qint32 TSerial::GetOperatingMode() const
{
    return FOperatingMode->GetValue();
}
qint32 TSerial::GetBaudRate() const
{
    return FBaudRate->GetValue();
}
qint32 TSerial::GetDataFormat() const
{
    return FDataFormat->GetValue();
}
qint32 TSerial::GetFlowControl() const
{
    return FFlowControl->GetValue();
}

// Shared path of the four line settings. The code tells observers which setting changed, and the
// view that made the change is handed over to be skipped.
void TSerial::Change(IObjectInterface* view, TFieldInteger* field, qint32 value, int code)
{
    // A setting the project file cannot take goes back to what the file
    // holds (and the page shows it again).
    TObjectChange::Run({this}, [&] {
        field->SetValue(value);
        TDocumentSaveBatch batch;
        // The shallow save covers the four line settings and asks for the file write, but leaves
        // both Modbus settings objects alone. It opens a batch of its own inside this one.
        SaveToDatabase(false);
        batch.Commit();
        return true;
    });
    // Comes after the run has finished, so observers read the settled value and not one that may
    // still be taken back.
    NotifyObservers(this, code, view);
}

void TSerial::ChangeBaudRate(IObjectInterface* view, qint32 index)
{
    Change(view, FBaudRate, index, omSerialDataRateChanged);
}
void TSerial::ChangeOperatingMode(IObjectInterface* view, qint32 index)
{
    Change(view, FOperatingMode, index, omSerialModeChanged);
}
void TSerial::ChangeDataFormat(IObjectInterface* view, qint32 index)
{
    Change(view, FDataFormat, index, omSerialFormatChanged);
}
void TSerial::ChangeFlowControl(IObjectInterface* view, qint32 index)
{
    Change(view, FFlowControl, index, omSerialFlowControlChanged);
}

void TSerial::BindDatabaseNode(TXMLBase* document, TXMLNode node)
{
    TObjectBase::BindDatabaseNode(document, node);
    // Both settings objects are bound whatever the operating mode is, so the settings of the mode
    // not in use are kept in the database too.
    FModbus->BindDatabaseElement(document, node);
    FExpansion->BindDatabaseElement(document, node);
}

void TSerial::LoadFromDatabase(bool deep)
{
    if (!IsDatabaseBound())
        return;
    TXMLNode element;
    GetFieldList()->LoadFromDatabaseNode(GetDocument(), GetDatabaseNode(), true, element);
    // The line settings are loaded in either case; deep adds the two settings objects, again
    // without regard to the mode.
    if (deep) {
        FModbus->LoadFromDatabase(true);
        FExpansion->LoadFromDatabase(true);
    }
}

void TSerial::SaveToDatabase(bool deep)
{
    if (!IsDatabaseBound())
        return;
    TDocumentSaveBatch batch;
    TXMLNode element;
    GetFieldList()->SaveToDatabaseNode(GetDocument(), GetDatabaseNode(), true, element);
    if (deep) {
        FModbus->SaveToDatabase(true);
        FExpansion->SaveToDatabase(true);
    } else {
        // Only the shallow branch asks for the file write here, which Change relies on.
        SaveDocumentFile(GetDocument());
    }
    batch.Commit();
}

void TSerial::ReadConfiguration(TXMLBase* document, TXMLNode ownNode, bool deep, TConfigVersion version)
{
    // Must come first: it reads the operating mode that the choice below depends on. With mode 1
    // in the file the Modbus TCP/RTU settings are loaded, with mode 2 the expansion settings, and
    // with mode 0 neither, so an object that is not chosen keeps its values.
    TObjectBase::ReadConfiguration(document, ownNode, deep, version);
    TSerialModbus* settings = nullptr;
    if (GetOperatingMode() == 1)
        settings = FModbus.get();
    else if (GetOperatingMode() == 2)
        settings = FExpansion.get();
    TXMLNode own;
    if (settings)
        settings->LoadConfiguration(document, ownNode, own, deep, version);
}

void TSerial::WriteToConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version,
                                   TXMLNode& ownNode)
{
    if (!document || !node)
        return;
    ownNode = FindOrAddConfigNode(document, node);
    TXMLNode unused;
    GetFieldList()->WriteToConfiguration(document, ownNode, deep, version, unused);
    // Mirrors the choice made in ReadConfiguration. The two objects share one group name, so
    // writing both would put them in the same place; mode 0 writes the line settings alone.
    if (GetOperatingMode() == 1)
        FModbus->WriteToConfiguration(document, ownNode, deep, version, unused);
    else if (GetOperatingMode() == 2)
        FExpansion->WriteToConfiguration(document, ownNode, deep, version, unused);
}

TRS232::TRS232(TObjectBasic* unit) : TSerial(unit, QStringLiteral("ttyS0"), 0)
{
    // This port polls one module by default, where the expansion settings otherwise start with 3.
    // The call works here because the TSerial constructor has already created them.
    GetExpansionSettings()->SetConnectionsPollMaxDefault(1);
    SetFrameClass(N8ViewClasses().RS232Frame);
    SetTreeItemClass(FindViewClass<TTreeViewItemClass>(QStringLiteral("TTreeViewUnitRS232")));
}

// Differs from TRS232 in starting with operating mode 2, so its expansion settings are the ones a
// new configuration carries, and in keeping their poll default of 3.
TRS485::TRS485(TObjectBasic* unit) : TSerial(unit, QStringLiteral("ttyS1"), 2)
{
    SetFrameClass(N8ViewClasses().RS485Frame);
    SetTreeItemClass(FindViewClass<TTreeViewItemClass>(QStringLiteral("TTreeViewUnitRS485")));
}
