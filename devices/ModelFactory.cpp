/*
 * Ties each model text to a type code and to a function that makes its unit, and puts these pairs
 * into the UnitClasses registry. RegisterModelClasses sends the whole table through
 * RegisterModelRows, which chooses the broadcast maker where a row has one and the development
 * switch is on. IsDriverProgrammedModel does not look at the table but keeps its own names, so a
 * new model may need an entry in both places.
 */
#include "devices/ModelFactory.h"

#include "devices/gateway240/Unit240C.h"
#include "devices/r720/Unit720RMR.h"
#include "devices/r720/Unit720RMT.h"
#include "devices/units/UnitDLL.h"
#include "devices/units260s/Unit260S.h"
#include "devices/units360/Unit360.h"
#include "foundation/services/Seam.h"
#include "foundation/settings/ConfigDBObject.h"
#include "project/units/UnitHooks.h"

namespace {

// Gives every unit class a maker of the same signature, so that its address fits the table. The
// class needs a default constructor, and the owner is not passed on to it.
template <class T> std::unique_ptr<TUnitBase> MakeUnit(IObjectInterface* /*owner*/)
{
    return std::make_unique<T>();
}

// Lets " 240r-mr " compare equal to "240R-MR".
QString Normalised(const QString& model)
{
    return model.trimmed().toUpper();
}

} // namespace

const std::vector<TModelFactoryRow>& ModelFactoryTable()
{
    // One row per model text; the 240-2 and 720-2 are their broadcast kind
    // while the development switch BroadCast is on, and every other model
    // text is a unit served by its driver library.
    static const std::vector<TModelFactoryRow> table = {
        {"240R-MR", 10, &MakeUnit<TUnit720RMR>},
        {"720R-MR", 12, &MakeUnit<TUnit720RMR>},
        {"240R-MT", 9, &MakeUnit<TUnit720RMT>},
        {"720R-MT", 11, &MakeUnit<TUnit720RMT>},
        {"240-C", 19, &MakeUnit<TUnit240C>},
        {"720-C", 20, &MakeUnit<TUnit240C>},
        {"240-G", 21, &MakeUnit<TUnit240G>},
        {"720-G", 22, &MakeUnit<TUnit240G>},
        {"240-1", 1, &MakeUnit<TUnit2401>},
        {"720-1", 5, &MakeUnit<TUnit2401>},
        {"240-2", 2, &MakeUnit<TUnit2402>, &MakeUnit<TUnit2402B>},
        {"720-2", 6, &MakeUnit<TUnit2402>, &MakeUnit<TUnit2402B>},
        {"240-3", 3, &MakeUnit<TUnit2403>},
        {"720-3", 7, &MakeUnit<TUnit2403>},
        {"240-4", 4, &MakeUnit<TUnit2404>},
        {"720-4", 8, &MakeUnit<TUnit2404>},
        {"360-1", 13, &MakeUnit<TUnit360U>},
        {"360-2", 14, &MakeUnit<TUnit360U>},
        {"360-K", 15, &MakeUnit<TUnit360K>},
        {"720-K", 16, &MakeUnit<TUnit360K>},
        {"360-K2", 17, &MakeUnit<TUnit380K>},
        {"720-K2", 18, &MakeUnit<TUnit380K>},
        {"380-K", 0, &MakeUnit<TUnit380K>},
        {"730-K", 0, &MakeUnit<TUnit380K>},
        {"260S-11*", 23, &MakeUnit<TUnit260S11>},
        {"260S-12*", 24, &MakeUnit<TUnit260S12>},
        {"260S-13*", 25, &MakeUnit<TUnit260S13>},
        {"260S-14*", 26, &MakeUnit<TUnit260S14>},
        {"*", 0, &MakeUnit<TUnitDLL>},
    };
    return table;
}

void RegisterModelClasses(TServiceScope& services)
{
    RegisterModelRows(services, [](const QString&) { return true; });
}

void RegisterModelRows(TServiceScope& services, const std::function<bool(const QString& model)>& which)
{
    // Read once for the whole run: turning the switch later changes nothing until the rows are
    // registered again. Without development settings it counts as off.
    const bool broadcast = DevIni() && DevIni()->BroadCast;
    for (const TModelFactoryRow& row : ModelFactoryTable()) {
        if (!which(QString::fromLatin1(row.ModelText)))
            continue;
        TModelClassMaker maker = broadcast && row.BroadcastClass ? row.BroadcastClass : row.Class;
        std::function<std::unique_ptr<TUnitBase>(IObjectInterface*)> create;
        // A row without a maker is still registered with its type code, but with an empty
        // function.
        if (maker)
            create = maker;
        services.Register(UnitClasses(), QString::fromLatin1(row.ModelText), {create, row.TypeCode});
    }
}

bool IsDriverProgrammedModel(const QString& model)
{
    static const QStringList selfProgrammed = {
        QStringLiteral("240R-MR"), QStringLiteral("240R-MT"), QStringLiteral("720R-MR"), QStringLiteral("720R-MT"),
        QStringLiteral("N8"),      QStringLiteral("N8M"),     QStringLiteral("N8B")};
    const QString text = Normalised(model);
    if (selfProgrammed.contains(text))
        return false;
    // These are matched by their beginning, unlike the whole names above: "260S-11A" gives false
    // here, while "720-1" passes both tests and gives true.
    for (const char* prefix : {"260S-11", "260S-12", "260S-13", "260S-14"})
        if (text.startsWith(QLatin1String(prefix)))
            return false;
    return true;
}

bool IsLoadableModel(const QString&)
{
    return true;
}
