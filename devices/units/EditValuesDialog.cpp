/*
 * Holds the one shared slot through which editors reach the installed two-value dialog.
 */
#include "devices/units/EditValuesDialog.h"

IEditValuesDialog::~IEditValuesDialog() = default;

TSeam<IEditValuesDialog*>& EditValuesDialogSeam()
{
    static TSeam<IEditValuesDialog*> seam;
    return seam;
}

IEditValuesDialog* EditValuesDialog()
{
    return EditValuesDialogSeam().Get();
}
