#include "devices/r720/R720Services.h"

#include "devices/ModelFactory.h"

void RegisterR720UnitClasses(TServiceScope& services)
{
    RegisterModelRows(services, [](const QString& model) {
        return model.endsWith(QLatin1String("R-MT")) || model.endsWith(QLatin1String("R-MR"));
    });
}
