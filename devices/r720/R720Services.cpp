#include "devices/r720/R720Services.h"

#include "devices/ModelFactory.h"
#include "foundation/services/Seam.h"
#include "project/units/UnitBaseObject.h"
#include "project/units/UnitHooks.h"

void RegisterR720UnitClasses(TServiceScope& services)
{
    // The model factory's rows of the family.
    for (const TModelFactoryRow& row : ModelFactoryTable()) {
        const QString model = QString::fromLatin1(row.ModelText);
        if (model.endsWith(QLatin1String("R-MT")) || model.endsWith(QLatin1String("R-MR")))
            services.Register(UnitClasses(), model, {row.Class, row.TypeCode});
    }
}
