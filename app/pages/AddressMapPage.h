// The address map of the open project ("Address Map" of the Utilities
// menu): one row per unit address 1..127 with the names of the units that
// hold it and a picture of its state; "&Details" lists a row's units.
#pragma once

#include "app/pages/PageHost.h"

#include <memory>

class QAction;
class QMenu;
class QTreeView;
class TAddressMapModel;

class TAddressMapPage : public TPage
{
    Q_OBJECT
public:
    explicit TAddressMapPage(TMainWindowContext& context, QWidget* parent = nullptr);
    ~TAddressMapPage() override;

    // AddressMap_MenuClick: "No Project is selected." without a project;
    // else the page becomes current, filled for the project's units.
    void AddressMap_MenuClick();
    void Fill();
    // "&Details" and the double click: the selected row's units, when it
    // holds any, in the units list titled "Unit Details".
    void Context_AddressMapDetailsClick();
    // Where the popup is shown; tests replace it.
    std::function<void(QMenu* menu, const QPoint& globalPosition)> PopupAt;

    QTreeView* AddressMap_ListView = nullptr;
    QMenu* AddressMap_PopupMenu = nullptr;
    QAction* Context_AddressMapDetails = nullptr;
    TAddressMapModel* Model() const { return FModel; }

private:
    TAddressMapModel* FModel = nullptr;
};

// The window's address map page, made (as a sheet of the page host) on
// first use.
TAddressMapPage* AddressMapPageOf(TMainWindowContext& context);
