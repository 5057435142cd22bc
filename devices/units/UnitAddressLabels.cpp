/*
 * Holds the shared slot for the main window's address labels.
 */
#include "devices/units/UnitAddressLabels.h"

IUnitAddressLabels::~IUnitAddressLabels() = default;

TSeam<IUnitAddressLabels*>& UnitAddressLabelsSeam()
{
    static TSeam<IUnitAddressLabels*> seam;
    return seam;
}
