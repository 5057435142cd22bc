// One-line registration of list row classes.
//
// A row class TRow (a TListViewItem with the constructor (QObject* owner,
// TObjectBasic* object)) gets one class object for the program, through
// which model objects make its rows (TListViewItem::CreateWithIndex).
// RegisterRowClass enters it in ViewClasses() under its class name and, when
// given a member of TN8ViewClasses, puts it there too; the scope puts back
// what was there before.
//
//   RegisterRowClass<TListViewMapping>(services, "TListViewMapping", &TN8ViewClasses::MappingRow);
#pragma once

#include "foundation/objects/ObjectBase.h"
#include "foundation/objects/ViewFactories.h"
#include "foundation/services/Seam.h"
#include "n8model/N8ViewClasses.h"
#include "views/tables/ListViewItemObject.h"

#include <type_traits>

template <class TRow> class TListViewItemClassOf : public TListViewItemClass
{
    static_assert(std::is_base_of_v<TListViewItem, TRow>);

public:
    // The caller owns the row (a TListViewItem: free it with
    // TListViewItemDeleter, e.g. through TakeListViewItem).
    IObjectObserver* CreateWithIndex(QObject* owner, int rowIndex, TObjectBase* object) const override
    {
        return TListViewItem::CreateWithIndex<TRow>(owner, static_cast<TObjectBasic*>(object), rowIndex).release();
    }
};

// The program's one class object of the row class.
template <class TRow> const TListViewItemClass* ListViewItemClassOf()
{
    static const TListViewItemClassOf<TRow> rowClass;
    return &rowClass;
}

// The N8 model's slot of a row class.
using TN8RowClassSlot = const TListViewItemClass* TN8ViewClasses::*;

// Puts the class into the N8 model's slot until the scope ends.
void InstallN8RowClass(TServiceScope& services, TN8RowClassSlot slot, const TListViewItemClass* rowClass);

template <class TRow>
void RegisterRowClass(TServiceScope& services, const QString& className, TN8RowClassSlot n8Slot = nullptr)
{
    const TListViewItemClass* rowClass = ListViewItemClassOf<TRow>();
    services.Register(ViewClasses(), className, static_cast<const TViewClass*>(rowClass));
    if (n8Slot)
        InstallN8RowClass(services, n8Slot, rowClass);
}
