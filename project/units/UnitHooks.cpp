/*
 * Turns a model text into its registered unit class, and from that into a new unit or a type code;
 * separately, hands out the dialogs that units open. Creation by model and the type code share one
 * lookup, so both see the same class. The registry and the seam are function-local statics, built
 * on first use, so callers need not care about initialisation order between source files.
 */
#include "project/units/UnitHooks.h"

#include "project/units/UnitBaseObject.h"

// ---- Unit classes -------------------------------------------------------------------

TRegistry<TUnitModelClass>& UnitClasses()
{
    static TRegistry<TUnitModelClass> registry(&NormalisedRegistryKey);
    return registry;
}

const TUnitModelClass* UnitClassForModel(const QString& model)
{
    const TRegistry<TUnitModelClass>& classes = UnitClasses();
    if (const TUnitModelClass* own = classes.Find(model))
        return own;
    // startsWith is case-sensitive, so the text first gets the registry's own normalisation.
    const QString text = classes.Normalise(model);
    const TUnitModelClass* best = nullptr;
    // Starting at -1 lets a bare "*", whose prefix length is 0, still match. For "260S-11B", "*"
    // scores 0 and "260S-11*" scores 7, so the longer wins whatever the key order.
    qsizetype bestLength = -1;
    for (const QString& key : classes.Keys()) {
        if (!key.endsWith(QLatin1Char('*')))
            continue;
        const QStringView prefix = QStringView(key).chopped(1);
        if (prefix.size() > bestLength && text.startsWith(prefix)) {
            best = classes.Find(key);
            bestLength = prefix.size();
        }
    }
    return best;
}

std::unique_ptr<TUnitBase> CreateUnitOfModel(const QString& model, IObjectInterface* owner)
{
    return CreateUnitOfClass(UnitClassForModel(model), owner);
}

std::unique_ptr<TUnitBase> CreateUnitOfClass(const TUnitModelClass* unitClass, IObjectInterface* owner)
{
    // An empty std::function throws when called, hence the test of Create.
    return unitClass && unitClass->Create ? unitClass->Create(owner) : nullptr;
}

int UnitTypeCodeForModel(const QString& model)
{
    const TUnitModelClass* unitClass = UnitClassForModel(model);
    return unitClass ? unitClass->TypeCode : 0;
}

// 17 and 18 fall between the two ranges and give false.
bool IsRadioNodeTypeCode(int code)
{
    return (code >= 1 && code <= 16) || (code >= 19 && code <= 22);
}

bool IsSerialNodeTypeCode(int code)
{
    return (code >= 1 && code <= 4) || (code >= 23 && code <= 26);
}

// ---- The main window's dialogs ----------------------------------------------------------

IUnitDialogs::~IUnitDialogs() = default;

bool IUnitDialogs::ChooseUnitType(QString&)
{
    return false;
}

namespace {

// The refusing answers leave the caller's address or value untouched. Closing the monitor is the
// exception: it answers true, because false would block the deletion.
class TCancellingDialogs : public IUnitDialogs
{
public:
    bool PickUnitAddress(TUnit*, int, int, bool, int&) override { return false; }
    bool InputNumber(const QString&, const QString&, int&, int, int) override { return false; }
    bool CloseCommsMonitorForDelete() override { return true; }
    int ShowBroadcastUnitSelector(QObject*, TUnitBase*) override { return 2; }
};

TCancellingDialogs GDefaultDialogs;

} // namespace

TSeam<IUnitDialogs*>& UnitDialogsSeam()
{
    static TSeam<IUnitDialogs*> seam;
    return seam;
}

// The seam is read on each call, so callers should ask again rather than keep the reference across
// an installation.
IUnitDialogs& UnitDialogs()
{
    IUnitDialogs* installed = UnitDialogsSeam().Get();
    return installed ? *installed : GDefaultDialogs;
}
