// The main window's unit page shows the selected unit's address and its
// secondary address in two labels; a configured unit that adopts the address
// of the unit it is connected to shows it there at once. The main window
// installs the labels (UnitAddressLabelsSeam); without them nothing is
// shown.
#pragma once

#include "foundation/services/Seam.h"

#include <QString>

class IUnitAddressLabels
{
public:
    virtual ~IUnitAddressLabels();
    virtual void ShowUnitAddress(const QString& address) = 0;
    virtual void ShowSecondaryAddress(const QString& address) = 0;
};

TSeam<IUnitAddressLabels*>& UnitAddressLabelsSeam();
