/*
 * Adapts the driver-library unit to the 360 and 380 families: units are created as radio units,
 * registers are shifted by the output offset, and each family states which commands it offers. The
 * K units leave registers unshifted and read their revision themselves over the project's serial
 * port. That path runs from the serial link through SendCommandAndRead and the revision parser
 * into FRevision, from which the display text and the bare firmware version are taken.
 */
#include "devices/units360/Unit360.h"

#include "comms/VVCommModuleLink.h"
#include "devices/units360/SerialCommandQuery.h"
#include "foundation/core/Globals.h"
#include "foundation/services/ModuleLink.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/TextConversions.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"

// ---- TUnit360 ----------------------------------------------------------------------------------------

void TUnit360::AfterLoad()
{
    TrimAddresses();
}

int TUnit360::ToLocalRegister(int reg) const
{
    return reg - GetPositiveOutputOffset();
}

int TUnit360::FromLocalRegister(int reg) const
{
    return reg + GetPositiveOutputOffset();
}

QString TUnit360::ToLocalRegisterText(const QString& reg) const
{
    qint32 number = 0;
    if (!TryTextToInt(reg.trimmed(), number))
        return reg;
    return QString::number(ToLocalRegister(number));
}

TMapping* TUnit360::ValidateMappingSource(const QString& sourceIOName, const QStringList& repeaters, bool oneBased,
                                          const QString& destinationIO, const QString& destinationRef, bool invert)
{
    QString source = sourceIOName;
    // Text that is no number counts as offset 0, and the source then passes through unchanged.
    // With an offset of 100, "#130" becomes "#30".
    const int offset = TextToIntDef(GetOutputOffsetText().trimmed(), 0);
    if (offset > 0) {
        const int number = IsHashRef(source) ? HashRefToAddress(source) : -1;
        source = number < 0 ? QString() : AddressToHashRef(number - offset);
    }
    return TUnitDLL::ValidateMappingSource(source, repeaters, oneBased, destinationIO, destinationRef, invert);
}

void TUnit360::CreateAsRadioUnit(const TUnitCreateParams& params)
{
    // The caller's parameters are const, so the radio settings go into a copy, whatever address
    // mode or parent was asked for.
    TUnitCreateParams radio = params;
    radio.AddressMode = 1;
    radio.ParentUnitID.clear();
    TUnitDLL::Create(radio);
}

// ---- TUnit360U ---------------------------------------------------------------------------------------

TUnit360U::TUnit360U()
{
    TUnitCommands& commands = MutableCommands();
    commands.FirmwareVersion = true;
    commands.ReadInputs = true;
    commands.ToneReversals = true;
    commands.Frequency = true;
    commands.TxPower = true;
    commands.AinCalibration = false;
}

void TUnit360U::Create(const TUnitCreateParams& params)
{
    CreateAsRadioUnit(params);
}

// ---- TUnit360K ---------------------------------------------------------------------------------------

TUnit360K::TUnit360K()
{
    TUnitCommands& commands = MutableCommands();
    commands.FirmwareVersion = true;
    commands.ReadInputs = true;
    commands.ToneReversals = true;
    commands.Frequency = false;
    commands.TxPower = false;
    commands.AinCalibration = true;
}

void TUnit360K::Create(const TUnitCreateParams& params)
{
    CreateAsRadioUnit(params);
}

int TUnit360K::SupportsFeature(int) const
{
    const QString& section = GetModelCode();
    // The answer depends on the model code alone; the feature number passed in is ignored.
    return section == QLatin1String("720K") || section == QLatin1String("720K2") || section == QLatin1String("730K")
               ? 3
               : 2;
}

QString TUnit360K::TimeUnitText() const
{
    return QStringLiteral("Seconds");
}

TMapping* TUnit360K::ValidateMappingSource(const QString& sourceIOName, const QStringList& repeaters, bool oneBased,
                                           const QString& destinationIO, const QString& destinationRef, bool invert)
{
    // Calls TUnitDLL directly, passing over the offset subtraction in TUnit360. This has to agree
    // with the K unit's register conversions, which return their argument as it is.
    return TUnitDLL::ValidateMappingSource(sourceIOName, repeaters, oneBased, destinationIO, destinationRef, invert);
}

bool TUnit360K::ReadFirmwareVersionText(QString& text)
{
    const TProject* project = GetProject();
    std::unique_ptr<IModuleLink> link;
    if (!project || !project->CreateSerialLink(link))
        return false;
    auto* serial = dynamic_cast<TVVCommModuleLink*>(link.get());
    if (!serial)
        return false;
    // The port belongs to the link, so `link` must outlive every use of this reference.
    TVVComm& port = serial->Comm();
    // Has to come before the exchange, because SendCommandAndRead takes the wait for its wake-up
    // carriage return from the port's time-outs.
    port.SetTimeouts(10, 0, 5, 0, 0);
    QString reply;
    bool answered = false;
    try {
        answered = SendCommandAndRead(port, 1, QStringLiteral("rv"), QStringLiteral("rv"), reply);
    } catch (const ECancelProgress&) {
        // Handlers are tried in order, so this one must stay ahead of the general one: a cancel
        // then reaches the caller instead of showing the connection error.
        throw;
    } catch (const std::exception&) {
        answered = false;
    }
    if (!answered) {
        ShowError(QStringLiteral("Error connecting to the unit.") + CRLF +
                  QStringLiteral("Please check the connection and try again."));
        return false;
    }
    TRevisionRecord record;
    // A reply that cannot be parsed fails without a message, and FRevision keeps the last good
    // revision because parsing fills a local record.
    if (!ParseRevisionReply(CutRevisionReply(reply), record))
        return false;
    FRevision = record;
    text = record.DisplayText;
    return true;
}

bool TUnit360K::ReadFirmwareVersionOnly(TUnit360K& unit, QString& text)
{
    QString display;
    if (!unit.ReadFirmwareVersionText(display))
        return false;
    // Taken from the record that the successful read has just stored; the display text is dropped.
    // On failure `text` is left untouched.
    text = unit.FRevision.FirmwareVersion;
    return true;
}
