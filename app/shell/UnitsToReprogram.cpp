/*
 * Keeps the list of unit IDs awaiting reprogramming and turns it into one warning. Adding units
 * sets the due flag and extends the list, both held in ProgramValues; showing the warning resolves
 * the IDs to names in the open unit list and resets both. A watch started by the first add keeps
 * the IDs right when a unit is replaced.
 */
#include "app/shell/UnitsToReprogram.h"

#include "app/shell/ProgramValues.h"
#include "foundation/services/Prompt.h"
#include "project/unitlist/UnitGoing.h"
#include "project/units/UnitBaseObject.h"
#include "project/units/UnitListInterface.h"
#include "project/units/UnitObject.h"

#include <QStringList>

namespace {

void AddID(QStringList& ids, const TUnit* unit)
{
    if (unit && !unit->GetUnitID().isEmpty() && !ids.contains(unit->GetUnitID()))
        ids.append(unit->GetUnitID());
}

// A unit that takes another's place takes its place in the list too.
void FollowReplacedUnits()
{
    // A function static, so the watch is made at the first call and later calls add no second one.
    static const TUnitGoingWatch watch([](const TUnitGoingNotice& notice) {
        if (notice.What != TUnitGoing::Replaced || !notice.Replacement)
            return;
        QStringList& ids = ProgramValues().UnitsToReprogram;
        const QString oldID = notice.Unit->GetUnitID();
        const QString newID = notice.Replacement->GetUnitID();
        const qsizetype at = ids.indexOf(oldID);
        if (at < 0 || oldID == newID)
            return;
        // With 5 and 6 listed and 5 replaced by a unit whose ID is 6, the 5 is removed, since
        // overwriting it would list 6 twice.
        if (ids.contains(newID))
            ids.removeAt(at);
        else
            ids[at] = newID;
    });
}

} // namespace

void AddUnitsToReprogramOf(const TUnit* unit, const TUnit* other)
{
    FollowReplacedUnits();
    TProgramValues& values = ProgramValues();
    // Due even when both units are null or already listed; the warning then depends on the names
    // found.
    values.ReprogramWarningDue = true;
    AddID(values.UnitsToReprogram, unit);
    AddID(values.UnitsToReprogram, other);
}

QString UnitsToReprogramText()
{
    const IUnitList* units = TheUnitList();
    QStringList names;
    for (const QString& id : ProgramValues().UnitsToReprogram)
        if (const TUnit* unit = units ? units->FindByID(id) : nullptr)
            names.append(unit->GetUnitName());
    return names.join(QStringLiteral(", "));
}

bool ShowReprogramWarning()
{
    TProgramValues& values = ProgramValues();
    if (!values.ProjectOpen || !values.ReprogramWarningDue)
        return false;
    const QString names = UnitsToReprogramText();
    // The names are taken first because this empties the list they come from.
    ClearUnitsToReprogram();
    if (names.isEmpty())
        return false;
    MessageDlg(QStringLiteral("The following units MUST be reprogrammed for the new mappings to take effect: \r\r") +
                   names,
               TMsgDlgType::mtWarning, mbOK);
    return true;
}

void ClearUnitsToReprogram()
{
    TProgramValues& values = ProgramValues();
    values.ReprogramWarningDue = false;
    values.UnitsToReprogram.clear();
}
