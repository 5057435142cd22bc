/*
 * Keeps one shared set of program values, built on first use and handed out by reference.
 */
#include "app/shell/ProgramValues.h"

#include "foundation/services/Prompt.h"

namespace {

TProgramValues& Values()
{
    static TProgramValues values;
    return values;
}

} // namespace

QString BuiltInApplicationTitle()
{
    return QStringLiteral("Tarvix Configuration Utility for Wireless I/O and Gateways");
}

TProgramValues& ProgramValues()
{
    return Values();
}

void ResetProgramValues()
{
    // Assigned in place, so references already handed out stay valid and see the fresh values.
    Values() = TProgramValues();
}

void SetApplicationTitle(const QString& title)
{
    Values().ApplicationTitle = title;
    SetMessageCaption(title);
}
