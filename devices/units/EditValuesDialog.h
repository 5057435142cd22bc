// The generic dialog of two values: a caption, a label, two labelled values
// with their range texts; OK runs a check that may keep it open.
#pragma once

#include "foundation/services/Seam.h"

#include <QString>

#include <functional>

struct TEditValuesRequest
{
    QString Caption;
    QString Label;
    QString Name1;
    QString Range1;
    QString Value1;
    QString Name2;
    QString Range2;
    QString Value2;
    // Called on OK with the two entries; false keeps the dialog open (it
    // shows its own message).
    std::function<bool(const QString& value1, const QString& value2)> Validate;
};

class IEditValuesDialog
{
public:
    virtual ~IEditValuesDialog();
    // True when the dialog closed with OK; the entries then hold what the
    // check accepted.
    virtual bool Run(const TEditValuesRequest& request, QString& value1, QString& value2) = 0;
};

// Where the main window installs the dialog (it keeps it); nullptr, the
// default, leaves the editors without a dialog.
TSeam<IEditValuesDialog*>& EditValuesDialogSeam();
IEditValuesDialog* EditValuesDialog();
