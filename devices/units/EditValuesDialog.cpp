#include "devices/units/EditValuesDialog.h"

namespace {
IEditValuesDialog* GDialog = nullptr;
} // namespace

IEditValuesDialog::~IEditValuesDialog() = default;

IEditValuesDialog* EditValuesDialog()
{
    return GDialog;
}

IEditValuesDialog* InstallEditValuesDialog(IEditValuesDialog* dialog)
{
    IEditValuesDialog* previous = GDialog;
    GDialog = dialog;
    return previous;
}
