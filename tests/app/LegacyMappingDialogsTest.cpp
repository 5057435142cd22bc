// The legacy mapping dialogs on a unit's real mapping list: the I/O mapping
// dialog, the communications-fail dialog and the start-up poll dialog.
#include "LegacyMappingDialogsSupport.h"

#include "app/legacy/CommsMappingConfigForm.h"
#include "app/legacy/MappingConfigForm.h"
#include "app/legacy/MappingDialogControls.h"
#include "app/legacy/PollMappingConfigForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tarvix::test {
namespace {

using PollDialog = TLegacyMappingDialogsTest;

TEST_F(PollDialog, ClickingAPollUnitNamesTheMappingAndStoresTheUnit)
{
    TMap* mapping = NewMapping();
    TScriptedModal modal;
    modal.Expect<TThePollMappingConfig_Form>([&](TThePollMappingConfig_Form& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Startup Mapping Configuration (Poll)"));
        EXPECT_EQ(form.SrcUnitName_Label->text(), Source->GetUnitName());
        // The source itself is no poll unit.
        EXPECT_EQ(form.PollUnit_ListView->RowOfUnit(Source), -1);
        form.PollUnit_ListView->SelectRow(form.PollUnit_ListView->RowOfUnit(Target));
        EXPECT_EQ(form.MappingName_Edit->text(), QStringLiteral("Poll on Startup to ") + Target->GetUnitName());
        EXPECT_TRUE(form.SandF_ComboBox[4]->isEnabled());
        form.SandF_ComboBox[0]->ShowText(Relay->GetUnitName());
        form.OK_BitBtn->click();
    });
    EXPECT_TRUE(EditStartupPollMapping(*Source, *Maps, *mapping));
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(mapping->GetKind(), TMappingKind::Startup);
    EXPECT_EQ(mapping->GetDestinationUnitRef(), Target->GetUnitID());
    EXPECT_EQ(mapping->GetName(), QStringLiteral("Poll on Startup to ") + Target->GetUnitName());
    EXPECT_EQ(mapping->GetRepeater(1), Relay->GetUnitID());
    EXPECT_EQ(mapping->GetRepeater(2), QStringLiteral("-1"));
    EXPECT_TRUE(TestPrompt().Texts().isEmpty());

    // Only re-applied, it keeps its name.
    mapping->SetName(QStringLiteral("Morning poll"));
    modal.Expect<TThePollMappingConfig_Form>([](TThePollMappingConfig_Form& form) { form.OK_BitBtn->click(); });
    EXPECT_TRUE(EditStartupPollMapping(*Source, *Maps, *mapping));
    EXPECT_EQ(mapping->GetName(), QStringLiteral("Morning poll"));
}

TEST_F(PollDialog, APollToNoUnitEndsCancelledWithNothingStored)
{
    struct TCase
    {
        const char* Name;
        bool SelectUnknown;
        QString Typed;
        QString Message;
    };
    const TCase cases[] = {
        {"letters as address", true, QStringLiteral("abc"), QStringLiteral("Invalid Unit Address.")},
        {"empty address", true, QString(), QStringLiteral("Invalid Unit Address.")},
        {"no row", false, QString(),
         QStringLiteral("No Unit has been selected.  The mapping has not been saved correctly")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TestPrompt().Clear();
        TMap* mapping = NewMapping();
        TScriptedModal modal;
        modal.Expect<TThePollMappingConfig_Form>([&](TThePollMappingConfig_Form& form) {
            form.PollUnit_ListView->SelectRow(c.SelectUnknown ? 0 : -1);
            form.PollUnit_Edit->setText(c.Typed);
            form.OK_BitBtn->click();
        });
        EXPECT_FALSE(EditStartupPollMapping(*Source, *Maps, *mapping));
        EXPECT_EQ(TestPrompt().Texts(), QStringList{c.Message});
        EXPECT_EQ(mapping->GetKindText(), QStringLiteral("NONE"));
        EXPECT_NE(mapping->GetDestinationUnitRef(), QStringLiteral("-1"));
        EXPECT_NE(mapping->GetKind(), TMappingKind::Startup);
    }
}

TEST_F(PollDialog, AnAddressTypedForAnUnknownUnitIsStoredAsAReference)
{
    TMap* mapping = NewMapping();
    TScriptedModal modal;
    modal.Expect<TThePollMappingConfig_Form>([](TThePollMappingConfig_Form& form) {
        form.PollUnit_ListView->SelectRow(0);
        EXPECT_FALSE(form.PollUnit_Edit->isReadOnly());
        form.PollUnit_Edit->setText(QStringLiteral("44"));
        form.OK_BitBtn->click();
    });
    EXPECT_TRUE(EditStartupPollMapping(*Source, *Maps, *mapping));
    EXPECT_EQ(mapping->GetDestinationUnitRef(), QStringLiteral("#44"));

    // Shown again, the address is in the edit box with "Unknown Unit".
    TThePollMappingConfig_Form& form = *ThePollMappingConfig_Form();
    form.Prepare(mapping);
    EXPECT_EQ(form.PollUnit_ListView->SelectedRow(), 0);
    EXPECT_EQ(form.PollUnit_Edit->text(), QStringLiteral("44"));
}

TEST_F(PollDialog, APollUnitProposesThePathTheSourceAlreadyUses)
{
    AddIO(QStringLiteral("DIN1"), Target, QStringLiteral("DOT1"), {Relay->GetUnitID()});
    TMap* mapping = NewMapping();
    TThePollMappingConfig_Form& form = *ThePollMappingConfig_Form();
    form.Prepare(mapping);
    form.PollUnit_ListView->SelectRow(form.PollUnit_ListView->RowOfUnit(Target));
    EXPECT_EQ(form.SandF_ComboBox[0]->currentText(), Relay->GetUnitName());
    EXPECT_EQ(form.SandF_ComboBox[1]->ChosenIndex(), 0);
}

// ---- Repeater boxes ----------------------------------------------------------------------------------------

using RepeaterBoxes = TLegacyMappingDialogsTest;

TEST_F(RepeaterBoxes, ReadAndShowReferences)
{
    TRepeaterComboBox box;
    Units->FillUnitCombo(box, TUnitFillFilter{nullptr, false, false, false, false, true, false}, true);
    struct TCase
    {
        QString Typed;
        QString Stored;
    };
    const TCase typed[] = {{QStringLiteral("12"), QStringLiteral("#12")},
                           {QStringLiteral(" 7 "), QStringLiteral("#7")},
                           {QStringLiteral("x"), QStringLiteral("-1")},
                           {QStringLiteral("-1"), QStringLiteral("-1")},
                           {QString(), QStringLiteral("-1")},
                           {QStringLiteral("None"), QStringLiteral("-1")}};
    for (const TCase& c : typed) {
        box.ShowText(c.Typed);
        EXPECT_EQ(box.ReadReference(), c.Stored) << c.Typed.toStdString();
    }
    box.ShowText(Relay->GetUnitName());
    EXPECT_EQ(box.ReadReference(), Relay->GetUnitID());

    box.ShowReference(QStringLiteral("#12"));
    EXPECT_EQ(box.currentText(), QStringLiteral("12"));
    EXPECT_EQ(box.ChosenIndex(), -1);
    box.ShowReference(QStringLiteral("-1"));
    EXPECT_EQ(box.ChosenIndex(), 0);
    EXPECT_EQ(box.currentText(), QStringLiteral("None"));
    box.ShowReference(Target->GetUnitID());
    EXPECT_EQ(box.currentText(), Target->GetUnitName());
}

} // namespace
} // namespace tarvix::test
