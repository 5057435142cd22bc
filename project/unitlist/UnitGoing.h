// What the unit list tells before it lets go of a unit, or of what a unit
// holds, as an item model tells rowsAboutToBeRemoved: whoever holds the unit
// (a page, a frame, a modeless window, a list of units to program) hears it
// while the unit is still whole and lets go first. Delete Unit, Change Unit
// Type, a protocol change, a failed Load into New and Close Project all go
// through it.
//
// A unit that goes takes with it what OTHER units held of it: their mappings
// into it, the links of mappings through it, routes and register marks. Once
// that is done the list tells `OthersChanged`, and whoever shows rows of any
// unit (a page's list of mappings, update times, the address map) drops the
// rows and reads them again.
//
// Everything here runs in the window thread.
#pragma once

#include <functional>

class TUnitBase;

enum class TUnitGoing
{
    // The unit leaves the list and is freed.
    Deleted,
    // The unit leaves the list for `Replacement`, which takes its place.
    Replaced,
    // The list goes with the project, and every unit with it.
    Closed,
    // The unit stays; its configuration images or mapping lists are freed
    // and made anew.
    PartsReplaced,
    // Told after the fact: other units' mappings, links, routes or register
    // marks were freed or changed because `Unit` goes or has gone (the
    // pointer is only compared). Every unit but `Unit` stays.
    OthersChanged,
};

struct TUnitGoingNotice
{
    TUnitGoing What = TUnitGoing::Deleted;
    const TUnitBase* Unit = nullptr;
    const TUnitBase* Replacement = nullptr;

    // The unit itself goes (every kind but PartsReplaced and OthersChanged).
    bool UnitGoes() const { return What != TUnitGoing::PartsReplaced && What != TUnitGoing::OthersChanged; }
};

// Tells every listener, in the order they started to listen (in
// UnitsBaseObject.cpp). A listener may
// stop listening, or another start, while it hears.
void AnnounceUnitGoing(const TUnitGoingNotice& notice);
// OthersChanged for the unit: what other units held of it is gone or moved.
void AnnounceOthersChanged(const TUnitBase* unit);

// Listens while it lives.
class TUnitGoingWatch
{
public:
    using THandler = std::function<void(const TUnitGoingNotice& notice)>;
    explicit TUnitGoingWatch(THandler handler);
    ~TUnitGoingWatch();
    TUnitGoingWatch(const TUnitGoingWatch&) = delete;
    TUnitGoingWatch& operator=(const TUnitGoingWatch&) = delete;

private:
    friend void AnnounceUnitGoing(const TUnitGoingNotice& notice);
    THandler FHandler;
};

// A unit held across user actions: nil once the list has told that the unit
// goes. `OnGoing` (when set) hears every notice about the unit, PartsReplaced
// too, with the unit still whole (the pointer has let go of it already): a
// holder lets go there of what it took from the unit (an image's list view,
// a mapping list). `OnOthersChanged` (when set) hears, while a unit is held,
// that another unit went and took some of the held unit's mappings, links or
// marks with it: rows taken from the held unit are dropped and read again.
template <class T> class TUnitPointer
{
public:
    TUnitPointer() = default;
    explicit TUnitPointer(T* unit) : FUnit(unit) {}
    TUnitPointer(const TUnitPointer&) = delete;
    TUnitPointer& operator=(const TUnitPointer&) = delete;

    TUnitPointer& operator=(T* unit)
    {
        FUnit = unit;
        return *this;
    }
    T* Get() const { return FUnit; }
    T* operator->() const { return FUnit; }
    explicit operator bool() const { return FUnit != nullptr; }

    std::function<void(T& unit, const TUnitGoingNotice& notice)> OnGoing;
    std::function<void(T& unit)> OnOthersChanged;

private:
    T* FUnit = nullptr;
    TUnitGoingWatch FWatch{[this](const TUnitGoingNotice& notice) {
        if (notice.What == TUnitGoing::OthersChanged) {
            if (FUnit && OnOthersChanged &&
                static_cast<const void*>(notice.Unit) != static_cast<const void*>(AsBase(FUnit)))
                OnOthersChanged(*FUnit);
            return;
        }
        if (!FUnit || static_cast<const void*>(notice.Unit) != static_cast<const void*>(AsBase(FUnit)))
            return;
        T* unit = FUnit;
        if (notice.UnitGoes())
            FUnit = nullptr;
        if (OnGoing)
            OnGoing(*unit, notice);
    }};

    static const TUnitBase* AsBase(const T* unit) { return unit; }
};
