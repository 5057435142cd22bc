// "New IO mapping" on a unit's shown Mappings page, scripted: the input (a
// gateway's register typed, else the input row chosen) to the destination's
// register or output typed, through the repeaters named.
#pragma once

#include "app/legacy/MappingConfigForm.h"
#include "app/legacy/MappingDialogControls.h"
#include "app/pages/MappingsPage.h"
#include "common/ScriptedModal.h"
#include "legacy/image240c/Maps240c.h"
#include "project/units/UnitObject.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include <gtest/gtest.h>

namespace tarvix::test {

inline void ScriptNewIOMapping(TMappingsPage& page, TUnit* source, const QString& input, TUnit* destination,
                               const QString& output, const QStringList& repeaters)
{
    TScriptedModal modal;
    modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
        if (TMaps240c::Of(source)) {
            form.OrigIO_Edit->setText(input);
        } else {
            TLegacyRowsList& list = *form.OrigIO_ListView;
            for (int row = 0; row < list.Count(); ++row)
                if (list.Caption(row) == input)
                    list.SelectOnly(row);
        }
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(destination));
        form.DestIO_Edit->setText(output);
        for (int i = 0; i < repeaters.size(); ++i)
            form.SandF_ComboBox[std::size_t(i)]->ShowText(repeaters.at(i));
        form.OK_BitBtn->click();
    });
    page.NewIOMapping_BitBtn->click();
    ASSERT_TRUE(modal.ScriptUsedUp());
}

} // namespace tarvix::test
