// The unit list's fillers of the dialogs' combo boxes and list views, and
// its two tools that talk to the driver libraries: the connected unit's
// address and the driver versions.
#include "foundation/services/Prompt.h"
#include "foundation/settings/ConfigDBObject.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/LegacyDriver.h"
#include "project/units/UnitHooks.h"
#include "project/units/UnitObject.h"

// Fills combo boxes and row views with units through small interfaces, and runs two tools on the
// unit drivers. Each filler clears its target, adds fixed entries with a null unit where wanted,
// and then appends the units that pass its test in list order, handing over the TUnit pointer so
// that a selection leads back to the unit. The driver tools go from a unit type to its settings
// section, from there to a driver name, and unload each driver they managed to load.
IUnitComboFill::~IUnitComboFill() = default;
IUnitRowsFill::~IUnitRowsFill() = default;
IDriverVersionRows::~IDriverVersionRows() = default;

namespace {

const QString NoneText = QStringLiteral("None");
const QString UnitTypesSection = QStringLiteral("Unit_Types");

} // namespace

// The exclusions come first; after them a unit still has to support at least one of the mapping
// kinds asked for. With IOMappingUnits and BlockMappingUnits both false, no unit passes.
bool TUnitFillFilter::Passes(const TUnit& unit) const
{
    if (&unit == Exclude)
        return false;
    if ((NoReceiveOnly && unit.IsReceiveOnly()) || (NoUnitsWithoutOutputs && unit.HasNoOutputs()))
        return false;
    if ((Not240C && unit.IsType240C()) || (Only240C && !unit.IsType240C()))
        return false;
    return (IOMappingUnits && unit.SupportsIOMappings()) || (BlockMappingUnits && unit.SupportsBlockMappings());
}

void TUnits::FillUnitCombo(IUnitComboFill& combo, const TUnitFillFilter& filter, bool withNone) const
{
    combo.Clear();
    if (withNone)
        combo.AddItem(NoneText, nullptr);
    for (TUnit* unit : Units())
        if (filter.Passes(*unit))
            combo.AddItem(unit->GetUnitName(), unit);
}

// The filter is taken by value, so setting Exclude leaves the caller's own filter alone. An
// Exclude the caller had set is replaced, even by null when the owner may be listed.
void TUnits::FillUnitComboForMapping(IUnitComboFill& combo, TUnit* mappingOwner, bool excludeOwner,
                                     TUnitFillFilter filter) const
{
    filter.Exclude = excludeOwner ? mappingOwner : nullptr;
    FillUnitCombo(combo, filter, true);
}

// ofClass narrows the rows further; an empty function lets every unit that passes the filter
// through.
void TUnits::FillUnitListView(IUnitRowsFill& view, const TUnitFillFilter& filter, bool withUnknown, bool withAll,
                              const std::function<bool(const TUnit&)>& ofClass) const
{
    view.Clear();
    if (withUnknown)
        view.AddRow(QStringLiteral("Unknown Unit"), UnknownUnitImageIndex, nullptr);
    if (withAll)
        view.AddRow(QStringLiteral("All Units"), AllUnitsImageIndex, nullptr);
    for (TUnit* unit : Units())
        if (filter.Passes(*unit) && (!ofClass || ofClass(*unit)))
            view.AddRow(unit->GetUnitName(), UnitRowImageIndex, unit);
}

void TUnits::FillBlockDestinationListView(IUnitRowsFill& view, const TUnitBase* exclude) const
{
    view.Clear();
    view.AddRow(QStringLiteral("Unknown Unit"), UnknownUnitImageIndex, nullptr);
    for (TUnit* unit : Units())
        if (unit != exclude && !unit->HasNoOutputs() && unit->SupportsBlockMappings())
            view.AddRow(unit->GetUnitName(), UnitRowImageIndex, unit);
}

// Differs from the block list above in its last condition: receive-only units are dropped here,
// whereas there the unit must support block mappings and receive-only is not tested.
void TUnits::FillDestinationListView(IUnitRowsFill& view, const TUnitBase* exclude) const
{
    view.Clear();
    view.AddRow(QStringLiteral("Unknown Unit"), UnknownUnitImageIndex, nullptr);
    for (TUnit* unit : Units())
        if (unit != exclude && !unit->HasNoOutputs() && !unit->IsReceiveOnly())
            view.AddRow(unit->GetUnitName(), UnitRowImageIndex, unit);
}

// anyUnit lifts the Allow_Block_Maps condition, but ownUnit stays out either way.
void TUnits::FillBlockMappingUnitCombo(IUnitComboFill& combo, const TUnitBase* ownUnit, bool anyUnit) const
{
    combo.Clear();
    combo.AddItem(NoneText, nullptr);
    for (TUnit* unit : Units())
        if (unit != ownUnit && (anyUnit || unit->Capabilities().Allow_Block_Maps))
            combo.AddItem(unit->GetUnitName(), unit);
}

// The view is cleared before the reference is read, so a reference that gives no address leaves an
// empty list and not the rows of the previous one.
void TUnits::ListUnitsAtRefAddress(IUnitRowsFill& view, const QString& reference) const
{
    view.Clear();
    QString address;
    if (!RefToAddressText(reference, address))
        return;
    for (TUnit* unit : Units())
        if (unit->GetAddressText() == address)
            view.AddRow(unit->GetUnitName(), UnitRowImageIndex, unit);
}

// ---- The driver tools ------------------------------------------------------------------------------------------

bool TUnits::ReadUnitAddressCommand()
{
    // Every return gives true, also after a cancelled choice or a failed load, so the result
    // doesn't tell whether an address was read. What was found is shown in a dialog only.
    QString type;
    if (!UnitDialogs().ChooseUnitType(type))
        return true;
    if (type.isEmpty()) {
        MessageDlg(QStringLiteral("No Unit Type Selected.  Select a Unit Type and Try Again."), TMsgDlgType::mtError,
                   mbCancel);
        return true;
    }
    QString driverName;
    try {
        const QString section = ReadRequiredIniString(type, UnitTypesSection);
        // A gateway type throws here on purpose, to end in the same handler and message as
        // settings that can't be read.
        if (ReadRequiredIniString(QStringLiteral("240-C"), section) == QLatin1String("1"))
            throw EConfigDBException(QStringLiteral("240-C"));
        driverName = ReadRequiredIniString(QStringLiteral("Driver"), section);
    } catch (const EConfigDBException&) {
        MessageDlg(QStringLiteral("Option is not available for this unit type."), TMsgDlgType::mtInformation, mbOK);
        return true;
    }
    std::unique_ptr<IUnitDriver> driver = CreateUnitDriver();
    if (!driver || !driver->Load(driverName))
        return true;
    const TProject* project = GetProject();
    // Without a project, port 0 is opened. The port is closed only if it was opened, and before
    // the driver is unloaded, also when logging on or reading failed.
    if (driver->OpenCommPort(project ? project->GetCommPort() : 0)) {
        QString addressText;
        QString systemText;
        if (driver->LoggOn() && driver->ReadUnitAddresses(addressText, systemText)) {
            bool number = false;
            // Only the low byte of the number is shown as the address: 261 would appear as 5. Text
            // that is no number shows as Error, while the system address is passed on as read.
            const int address = addressText.trimmed().toInt(&number);
            MessageDlg(QStringLiteral("The connected unit details. Address = ") +
                           (number ? QString::number(address & 0xFF) : QStringLiteral("Error")) +
                           QStringLiteral(" System Address = ") + systemText,
                       TMsgDlgType::mtInformation, mbOK);
        }
        driver->CloseCommPort();
    }
    driver->Unload();
    return true;
}

void TUnits::ListDriverVersions(IDriverVersionRows& rows) const
{
    // The third part goes into a column of its own: 1, 2, 3, 4 gives the version 1.2.4 and a
    // separate 3.
    const auto addRow = [&rows](const QString& caption, const QString& a, const QString& b, const QString& c,
                                const QString& d) { rows.AddRow(caption, a + u'.' + b + u'.' + d, c); };
    // LoadUnitTypes appends ConfiguredModelNames itself, after the names read from the settings,
    // so they are passed over here and not looked up as settings entries.
    for (const QString& type : GetUnitTypes()) {
        // "NONE" heads the list and names no model.
        if (type == QLatin1String("NONE") || ConfiguredModelNames.contains(type))
            continue;
        // No handler surrounds this read, unlike in ReadUnitAddressCommand: an exception from it
        // ends the listing, with the rows added so far left in place.
        const QString section = ReadRequiredIniString(type, UnitTypesSection);
        // The gateways' sections name no library.
        const QString driverName = ReadIniString(section, QStringLiteral("Driver"), QString()).trimmed();
        // Types can share a driver, and HasRow keeps it to one row. A driver that gave no version
        // has no row, so the next type naming it tries it again.
        if (driverName.isEmpty() || driverName == QLatin1String("N/A") || rows.HasRow(driverName))
            continue;
        std::unique_ptr<IUnitDriver> driver = CreateUnitDriver();
        QString a, b, c, d;
        if (driver && driver->Load(driverName)) {
            if (driver->GetVersion(a, b, c, d))
                addRow(driverName, a, b, c, d);
            driver->Unload();
        }
    }
    QString a, b, c, d;
    // The serial library belongs to no unit type, so its row is added last, outside the loop. The
    // function may be unset and is tested before the call.
    if (const auto& serial = DriverLibrarySeam().Get().ReadSerialLibraryVersion; serial && serial(a, b, c, d))
        addRow(QStringLiteral("Wirelane.dll"), a, b, c, d);
}
