// The model factory: which unit class, which unit type code and which kind
// of programming a unit's model text stands for.
//
// Every function takes the model text trimmed and upper-cased. The classes
// are one table (ModelFactoryTable): a row names a model text (a text
// ending in "*" every text that begins with what precedes it, "*" alone every
// other text), its type code and its class; RegisterModelClasses puts the
// rows into the program's UnitClasses() registry. A class of a later
// subsystem (the N8 units) registers there itself. Which sections need a
// driver library and which models the program configures itself the
// project's unit list knows (UnitObject.cpp, UnitsObject.h).
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class IObjectInterface;
class TServiceScope;
class TUnitBase;

using TModelClassMaker = std::unique_ptr<TUnitBase> (*)(IObjectInterface* owner);

struct TModelFactoryRow
{
    const char* ModelText;
    int TypeCode;
    // Nil while the class is not part of the program: a model without a
    // class makes no unit (its rows stay as they are).
    TModelClassMaker Class;
    // The class while the development switch BroadCast is on; nil: Class.
    TModelClassMaker BroadcastClass = nullptr;
};

const std::vector<TModelFactoryRow>& ModelFactoryTable();

// Registers every row, the BroadCast switch read now (it is read when the
// development settings are opened, not at each call).
void RegisterModelClasses(TServiceScope& services);
// Registers the rows whose model text (key) `which` takes.
void RegisterModelRows(TServiceScope& services, const std::function<bool(const QString& model)>& which);

// False for the models the program programs itself: "240R-MR", "240R-MT",
// "720R-MR", "720R-MT", "N8", "N8M", "N8B" and the 260S modules.
bool IsDriverProgrammedModel(const QString& model);
// Every model text can be loaded.
bool IsLoadableModel(const QString& model);
