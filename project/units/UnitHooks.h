// What the project's units need to be told when the program starts: the
// unit classes by model text, and the dialogs of the main window.
//
// The device models and the N8 unit model register their unit classes in
// UnitClasses() (RegisterDevicesServices, RegisterN8ModelServices); the main
// window installs its dialogs in UnitDialogsSeam(). Without a class the unit
// list makes no unit of that model; without dialogs every question is
// answered as cancelled.
#pragma once

#include "foundation/services/Seam.h"
#include "project/units/UnitInterfaces.h"

#include <QString>

#include <functional>
#include <memory>

class IObjectInterface;

// ---- Unit classes -------------------------------------------------------------------

// A unit class as the model factory gives it for a model text. (The name
// TUnitClass belongs to the configured-unit base of the device models.)
struct TUnitModelClass
{
    // A new unit of the class, not yet created as new or loaded (TUnit's
    // Create, TUnitBase's BindToXML); N8 units with the owner given.
    std::function<std::unique_ptr<TUnitBase>(IObjectInterface* owner)> Create;
    // The unit type code of the model: 1..29, 0 for none.
    int TypeCode = 0;
};

// The unit classes by model text, trimmed and upper-cased. A key that ends
// in "*" stands for every model text that begins with what precedes it
// ("260S-11*"); "*" alone for every model no other key takes.
TRegistry<TUnitModelClass>& UnitClasses();
// The class for a model text: its own key, else the longest prefix key that
// matches, else "*"; nullptr when none does.
const TUnitModelClass* UnitClassForModel(const QString& model);
// A new unit of the class for the model text; nullptr when there is none.
std::unique_ptr<TUnitBase> CreateUnitOfModel(const QString& model, IObjectInterface* owner);
// A new unit of the class; nullptr for none or a class without a factory.
std::unique_ptr<TUnitBase> CreateUnitOfClass(const TUnitModelClass* unitClass, IObjectInterface* owner);
// The unit type code of the model's class; 0 for none.
int UnitTypeCodeForModel(const QString& model);
// Codes 1..16 and 19..22 are radio nodes, 1..4 and 23..26 serial nodes
// (1..4 both; 0 and 27..29 neither).
bool IsRadioNodeTypeCode(int code);
bool IsSerialNodeTypeCode(int code);

// ---- The main window's dialogs ----------------------------------------------------------

// The dialogs of the main window the units open.
class IUnitDialogs
{
public:
    virtual ~IUnitDialogs();
    // The address picker: mode 0 any, 1 radio, 2 serial; `count` addresses
    // from the picked base; true on OK with the base in `address`.
    virtual bool PickUnitAddress(TUnit* unit, int mode, int count, bool newUnit, int& address) = 0;
    // A whole number in minimum..maximum; true on OK.
    virtual bool InputNumber(const QString& title, const QString& prompt, int& value, int minimum, int maximum) = 0;
    // The communications monitor closes before a unit is deleted ("Monitor
    // Comms Form will be closed. Continue?"); false keeps the unit.
    virtual bool CloseCommsMonitorForDelete() = 0;
    // The broadcast unit selector shown modally; its modal result.
    virtual int ShowBroadcastUnitSelector(QObject* owner, TUnitBase* unit) = 0;
    // The unit type dialog: true on OK, with the chosen type name (empty
    // when none was chosen). Cancelled here.
    virtual bool ChooseUnitType(QString& typeName);
};

// Where the main window installs its dialogs (it keeps them); nullptr, the
// default, stands for dialogs that cancel every question (and let a
// deletion go on).
TSeam<IUnitDialogs*>& UnitDialogsSeam();
// The installed dialogs, or the cancelling ones.
IUnitDialogs& UnitDialogs();
