/*
 * Keeps the single registry of view factories, built on the first call.
 */
#include "foundation/objects/ViewFactories.h"

IViewForm::~IViewForm() = default;
TViewClass::~TViewClass() = default;
IViewTree::~IViewTree() = default;

TRegistry<const TViewClass*>& ViewClasses()
{
    static TRegistry<const TViewClass*> registry;
    return registry;
}
