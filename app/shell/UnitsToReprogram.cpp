#include "app/shell/UnitsToReprogram.h"

#include "app/shell/ProgramValues.h"
#include "foundation/services/Prompt.h"
#include "project/units/UnitObject.h"

namespace {

void AddName(QStringList& names, const QString& name)
{
    if (!name.isEmpty() && !names.contains(name))
        names.append(name);
}

} // namespace

void AddUnitsToReprogram(const QString& unitName, const QString& otherUnitName)
{
    TProgramValues& values = ProgramValues();
    values.ReprogramWarningDue = true;
    AddName(values.UnitsToReprogram, unitName);
    AddName(values.UnitsToReprogram, otherUnitName);
}

void AddUnitsToReprogramOf(TUnit* unit, TUnit* other)
{
    AddUnitsToReprogram(unit ? unit->GetUnitName() : QString(), other ? other->GetUnitName() : QString());
}

QString UnitsToReprogramText()
{
    return ProgramValues().UnitsToReprogram.join(QStringLiteral(", "));
}

bool ShowReprogramWarning()
{
    TProgramValues& values = ProgramValues();
    if (!values.ProjectOpen || !values.ReprogramWarningDue)
        return false;
    MessageDlg(QStringLiteral("The following units MUST be reprogrammed for the new mappings to take effect: \r\r") +
                   UnitsToReprogramText(),
               TMsgDlgType::mtWarning, mbOK);
    values.ReprogramWarningDue = false;
    values.UnitsToReprogram.clear();
    return true;
}
