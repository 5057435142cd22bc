#include "devices/units260s/Unit260SServices.h"

#include "devices/ModelFactory.h"

void RegisterUnit260SClasses(TServiceScope& services)
{
    RegisterModelRows(services, [](const QString& model) { return model.startsWith(QLatin1String("260S-")); });
}
