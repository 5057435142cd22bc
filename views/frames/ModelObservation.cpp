/*
 * Pairs each AddObserver with a later RemoveObserver by remembering the attached objects in
 * FObjects, which the destructor empties.
 */
#include "views/frames/ModelObservation.h"

TModelObservation::TModelObservation(IObjectObserver* observer) : FObserver(observer) {}

TModelObservation::~TModelObservation()
{
    DetachAll();
}

void TModelObservation::Attach(TObjectBasic* object)
{
    if (!object || !FObserver)
        return;
    // One entry per object keeps one AddObserver matched by one RemoveObserver.
    if (FObjects.contains(object))
        return;
    FObjects.append(object);
    object->AddObserver(FObserver);
}

void TModelObservation::Detach(TObjectBasic* object)
{
    if (!object)
        return;
    FObjects.removeAll(object);
    if (FObserver && TObjectBasic::IsValidObject(object))
        object->RemoveObserver(FObserver);
}

void TModelObservation::DetachAll()
{
    while (!FObjects.isEmpty()) {
        // Taken out of the list before the validity check, so the loop ends even when the objects
        // are already dead.
        TObjectBasic* object = FObjects.takeLast();
        if (FObserver && TObjectBasic::IsValidObject(object))
            object->RemoveObserver(FObserver);
    }
}

bool TModelObservation::IsAttachedTo(const TObjectBasic* object) const
{
    // The cast only fits the list's element type; the pointer is compared, not followed.
    return object && FObjects.contains(const_cast<TObjectBasic*>(object));
}

void TModelObservation::DispatchNotify(IObjectObserver* observer, TObjectMessage message)
{
    if (observer)
        observer->Notify(message);
}

void TModelObservation::DispatchNotifyFrom(IObjectObserver* observer, IObjectObserver* sender, TObjectMessage message)
{
    if (observer)
        observer->NotifyFrom(sender, message);
}
