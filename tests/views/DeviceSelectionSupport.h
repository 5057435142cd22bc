// The IP device selection answered as a user does: the Device cell of its
// first row opened as a click opens it and one of its entries chosen.
#pragma once

#include "views/n8/destinations/IPDeviceSelectionForm.h"
#include "views/tables/CanvasFunctions.h"

#include <gtest/gtest.h>

#include <QTableView>

#include <functional>

namespace tarvix::test {

// Chooses the first entry of the first row's Device list that `take`
// accepts and answers its text (empty when none did: a test failure). The
// list's count is given in `count` when asked.
inline QString ChooseDeviceEntry(TForm_ViewIPDeviceSelection& form, const std::function<bool(const QString&)>& take,
                                 int* count = nullptr)
{
    QTableView* table = form.Frame_Selection->Frame_Table->DrawGrid;
    TCellEditContext context;
    context.Parent = table->viewport();
    context.Grid = table;
    form.Frame_Selection->Item()->EditCell(context, 1, TDisplayProperties(), 1, 0);
    TComboBoxTemp* combo = AsComboBoxTemp(context.Editor);
    EXPECT_NE(combo, nullptr);
    if (!combo)
        return QString();
    if (count)
        *count = combo->count();
    int entry = -1;
    for (int i = 0; i < combo->count() && entry < 0; ++i)
        if (take(combo->itemText(i)))
            entry = i;
    EXPECT_GE(entry, 0);
    QString chosen;
    if (entry >= 0) {
        combo->setCurrentIndex(entry);
        chosen = combo->currentText();
    }
    delete combo;
    return chosen;
}

// Whether an entry of the Device list names another unit than `name`.
inline std::function<bool(const QString&)> AnotherThan(const QString& name)
{
    return [name](const QString& text) { return !text.isEmpty() && !text.startsWith(name); };
}

} // namespace tarvix::test
