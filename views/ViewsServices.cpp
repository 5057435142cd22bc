#include "views/ViewsServices.h"

#include "foundation/services/Hourglass.h"
#include "foundation/services/Prompt.h"
#include "foundation/services/Seam.h"
#include "views/QtHourglass.h"
#include "views/QtPrompt.h"

void RegisterViewsServices(TServiceScope& services)
{
    services.BeginSubsystem(QStringLiteral("views"));
    services.Install(PromptSeam(), &services.Make<TQtPrompt>());
    services.Install(HourglassSeam(), QtHourglassDisplay());
}
