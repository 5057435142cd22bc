// Keeps one observer (a frame, table model, tree node, controller) in the
// observer lists of the model objects it shows, and takes it out again.
//
// A model object may be freed before the view that shows it: the observer
// then leaves only the lists of objects still alive (TObjectBasic's registry
// of live objects answers that by comparing the pointer, never following it).
#pragma once

#include "foundation/objects/ObjectBasic.h"

#include <QList>

class TModelObservation
{
public:
    explicit TModelObservation(IObjectObserver* observer);
    // DetachAll().
    ~TModelObservation();
    TModelObservation(const TModelObservation&) = delete;
    TModelObservation& operator=(const TModelObservation&) = delete;

    // Adds the observer to the object's list once (nullptr: nothing).
    void Attach(TObjectBasic* object);
    // Takes the observer out of the object's list, only while the object is
    // alive (it may have died first); forgets the object in any case.
    void Detach(TObjectBasic* object);
    // Detaches from every object attached, in reverse order.
    void DetachAll();
    bool IsAttachedTo(const TObjectBasic* object) const;
    const QList<TObjectBasic*>& Objects() const { return FObjects; }
    IObjectObserver* Observer() const { return FObserver; }

    // Notify handlers for IObjectObserver::GetNotifyHandler and
    // GetNotifyFromHandler: deliver the message to the observer's Notify
    // (NotifyFrom). Nothing for nil.
    static void DispatchNotify(IObjectObserver* observer, TObjectMessage message);
    static void DispatchNotifyFrom(IObjectObserver* observer, IObjectObserver* sender, TObjectMessage message);

private:
    IObjectObserver* FObserver = nullptr;
    QList<TObjectBasic*> FObjects;
};
