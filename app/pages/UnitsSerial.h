// The serial-units frame of the main window: shown for a host's "Serial
// Units" node and for "Unassociated Serial Units", it adds a serial unit of
// a chosen type under the selected node or reads one from the connected
// module into a new unit. It calls the unit commands directly.
#pragma once

#include "views/frames/FrameBase.h"

class QGroupBox;
class TGeneralPage;
class QLabel;
class QPushButton;
class TUnit;
class IMainWindow;

class TFrame_UnitsSerial : public TFrame_Base
{
    Q_OBJECT
public:
    TFrame_UnitsSerial(IMainWindow& window, QWidget* parent = nullptr);
    ~TFrame_UnitsSerial() override;

    static const QString DisabledMessage;    // "Serial expansion support is currently disabled."
    static const QString UnsupportedMessage; // "This configuration does not support serial expansion." ...

    QGroupBox* CreateSerialUnits_GroupBox = nullptr;
    QPushButton* AddSerialUnit_BitBtn = nullptr;
    QPushButton* LoadSerialUnit_BitBtn = nullptr;
    QLabel* Message_Label = nullptr;

    // Shows or hides the box; for a shown unit the buttons follow whether
    // the unit can be polled and can send, the message says why they are
    // off (maroon when the unit already has serial units, else navy).
    void ShowForUnit(TUnit* unit, bool visible);
    bool IsShown() const;

    // "Add a New Serial Unit": the serial unit types, then a unit of the
    // chosen type under the selected node.
    void AddSerialUnit_BitBtnClick();
    // "Load a New Serial Unit": a new unit under the selected node read from
    // the connected module. The frame is enabled and the progress display
    // closed again in every case.
    void LoadSerialUnit_BitBtnClick();

private:
    IMainWindow& FWindow;
};

// The frame shows on the general page for a host's "Serial Units" node and
// for "Unassociated Serial Units", made the first time one is shown.
void InstallUnitsSerialFrame(TGeneralPage& page, IMainWindow& window);
