#include "foundation/objects/ObjectChange.h"

#include "foundation/objects/ObjectBase.h"

TObjectChange::TObjectChange(std::initializer_list<TObjectBase*> objects)
{
    for (TObjectBase* object : objects)
        if (object)
            FObjects.push_back(object);
}

void TObjectChange::Undo()
{
    FValues.Undo();
    std::vector<TObjectBase*> alive;
    for (TObjectBase* object : FObjects)
        if (TObjectBasic::IsValidObject(object))
            alive.push_back(object);
    {
        TDocumentSavePause pause;
        // The files still hold these values: a tree that cannot take them
        // again (a table row refused as well) is no reason to leave the
        // views showing what was refused.
        for (TObjectBase* object : alive) {
            try {
                object->SaveToDatabase(false);
            } catch (...) {
            }
        }
    }
    for (TObjectBase* object : alive) {
        object->NotifyObservers(object, omValueChanged, nullptr);
        if (TObjectBase* owner = AsObjectBase(object->GetOwner()))
            TObjectBase::NotifyOwnerItemChange(owner, object, nullptr, object->IndexInOwner(), omItemChanged);
    }
}

bool TObjectChange::Run(std::initializer_list<TObjectBase*> objects, const std::function<bool()>& change)
{
    TObjectChange whole(objects);
    bool done = false;
    try {
        done = change();
    } catch (...) {
        whole.Undo();
        throw;
    }
    if (!done)
        whole.Undo();
    return done;
}
