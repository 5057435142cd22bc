// The legacy mapping dialogs on a unit's real mapping list: the I/O mapping
// dialog, the communications-fail dialog and the start-up poll dialog.
#include "LegacyMappingDialogsSupport.h"

#include "app/legacy/CommsMappingConfigForm.h"
#include "app/legacy/MappingConfigForm.h"
#include "app/legacy/MappingDialogControls.h"
#include "app/legacy/PollMappingConfigForm.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/image240c/Rmt240c.h"

#include <QComboBox>
#include <QGroupBox>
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

// ---- Communications-fail dialog ---------------------------------------------------------------------------------

using CommsFailDialog = TLegacyMappingDialogsTest;

// The dialog shown on the mapping, filled by `fill`, then Apply: its answer.
template <class TFill> bool ApplyCommsFail(TMaps& maps, TUnit& source, TMapping& mapping, TFill fill)
{
    TScriptedModal modal;
    modal.Expect<TTheCommsMappingConfig_Form>([&](TTheCommsMappingConfig_Form& form) {
        fill(form);
        form.OK_BitBtn->click();
    });
    const bool applied = EditCommsFailMapping(source, maps, mapping);
    EXPECT_TRUE(modal.ScriptUsedUp());
    return applied;
}

int OutputRow(const TTheCommsMappingConfig_Form& form, const QString& caption)
{
    for (int row = 0; row < form.DestIO_ListView->Count(); ++row)
        if (form.DestIO_ListView->Caption(row) == caption)
            return row;
    return -1;
}

TEST_F(CommsFailDialog, TheFailedUnitChoicesAndTheirFailures)
{
    struct TCase
    {
        const char* Name;
        int FailedRow; // -2: the target's row
        QString FailedText;
        QString OutputCaption; // empty: none selected
        QString OutputText;
        bool Applied;
        QString Destination; // "target": its ID
        QString DestinationIO;
        QStringList Messages;
    };
    const QString dot2 = QStringLiteral("Digital Output 2");
    const TCase cases[] = {
        {"a unit", -2, {}, dot2, {}, true, QStringLiteral("target"), QStringLiteral("DOT2"), {}},
        {"an address", 0, QStringLiteral("17"), dot2, {}, true, QStringLiteral("#17"), QStringLiteral("DOT2"), {}},
        {"all units", 1, {}, dot2, {}, true, QStringLiteral("0"), QStringLiteral("DOT2"), {}},
        {"an output number", -2, {}, {}, QStringLiteral("3"), true, QStringLiteral("target"), QStringLiteral("#3"), {}},
        {"a bad address",
         0,
         QStringLiteral("x"),
         dot2,
         {},
         false,
         QStringLiteral("-1"),
         QStringLiteral("None"),
         {QStringLiteral("Invalid Destination Address.")}},
        {"no output",
         -2,
         {},
         {},
         {},
         false,
         QStringLiteral("target"),
         QStringLiteral("-1"),
         {QStringLiteral("Invalid Destination Address.")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TestPrompt().Clear();
        TMap* mapping = NewMapping();
        const bool applied = ApplyCommsFail(*Maps, *Source, *mapping, [&](TTheCommsMappingConfig_Form& form) {
            EXPECT_EQ(form.windowTitle(), TTheCommsMappingConfig_Form::Caption);
            EXPECT_FALSE(form.Repeaters_GroupBox->isVisible());
            form.FailedUnit_ListView->SelectRow(c.FailedRow == -2 ? form.FailedUnit_ListView->RowOfUnit(Target)
                                                                  : c.FailedRow);
            if (c.FailedRow == 1) {
                EXPECT_EQ(form.FailedUnit_Edit->text(), QStringLiteral("Any Unit"));
            }
            if (c.FailedRow == 0)
                form.FailedUnit_Edit->setText(c.FailedText);
            form.DestIO_ListView->clearSelection();
            if (!c.OutputCaption.isEmpty())
                form.DestIO_ListView->SelectOnly(OutputRow(form, c.OutputCaption));
            else
                form.DestIO_Edit->setText(c.OutputText);
        });
        EXPECT_EQ(applied, c.Applied);
        EXPECT_EQ(TestPrompt().Texts(), c.Messages);
        ASSERT_EQ(Maps->Item(Maps->Count() - 1), mapping);
        EXPECT_EQ(mapping->GetKind(), c.Applied ? TMappingKind::CommsFail : TMappingKind::Other);
        EXPECT_EQ(mapping->GetDestinationUnitRef(),
                  c.Destination == QLatin1String("target") ? Target->GetUnitID() : c.Destination);
        EXPECT_EQ(mapping->GetDestinationIOName(), c.DestinationIO);
        if (c.Applied) {
            EXPECT_EQ(mapping->GetSourceIOType(), TMappingIOType::NONE);
        }
        Maps->DeleteMappingByID(mapping->GetID());
    }
}

TEST_F(CommsFailDialog, ChangingOnlyTheOutputReplacesTheMappingWithANewOne)
{
    TMap* mapping = NewMapping();
    ASSERT_TRUE(ApplyCommsFail(*Maps, *Source, *mapping, [&](TTheCommsMappingConfig_Form& form) {
        form.FailedUnit_ListView->SelectRow(form.FailedUnit_ListView->RowOfUnit(Target));
        form.DestIO_ListView->SelectOnly(OutputRow(form, QStringLiteral("Digital Output 1")));
    }));
    const QString oldID = mapping->GetID();
    const int count = Maps->Count();

    // Shown again, the dialog shows what is stored; Apply alone keeps it.
    ASSERT_TRUE(ApplyCommsFail(*Maps, *Source, *mapping, [&](TTheCommsMappingConfig_Form& form) {
        EXPECT_EQ(form.FailedUnit_Edit->text(), Target->GetUnitName());
        EXPECT_EQ(form.DestIO_Edit->text(), QStringLiteral("Digital Output 1"));
    }));
    EXPECT_EQ(Maps->FindByID(oldID), mapping);

    ASSERT_TRUE(ApplyCommsFail(*Maps, *Source, *mapping, [&](TTheCommsMappingConfig_Form& form) {
        form.DestIO_ListView->SelectOnly(OutputRow(form, QStringLiteral("Digital Output 3")));
    }));
    EXPECT_EQ(Maps->FindByID(oldID), nullptr);
    ASSERT_EQ(Maps->Count(), count);
    const TMap* replacement = Maps->Item(count - 1);
    EXPECT_NE(replacement->GetID(), oldID);
    EXPECT_EQ(replacement->GetKind(), TMappingKind::CommsFail);
    EXPECT_EQ(replacement->GetDestinationUnitRef(), Target->GetUnitID());
    EXPECT_EQ(replacement->GetDestinationIOName(), QStringLiteral("DOT3"));
}

TEST_F(CommsFailDialog, ASecondMappingOfTheSameRouteIsRefused)
{
    const auto fill = [&](TTheCommsMappingConfig_Form& form) {
        form.FailedUnit_ListView->SelectRow(form.FailedUnit_ListView->RowOfUnit(Target));
        form.DestIO_ListView->SelectOnly(OutputRow(form, QStringLiteral("Digital Output 1")));
    };
    TMap* first = NewMapping();
    ASSERT_TRUE(ApplyCommsFail(*Maps, *Source, *first, fill));
    TTheCommsMappingConfig_Form& form = *TheCommsMappingConfig_Form();
    EXPECT_TRUE(form.CommsFailRouteIsUnique(first, Target->GetUnitID()));
    TMap* second = NewMapping();
    EXPECT_FALSE(ApplyCommsFail(*Maps, *Source, *second, fill));
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("The specified mapping already exists.")});
    EXPECT_EQ(second->GetKind(), TMappingKind::Other);
    EXPECT_FALSE(form.CommsFailRouteIsUnique(second, Target->GetUnitID()));
    // Another failed unit or another path is another route.
    EXPECT_TRUE(form.CommsFailRouteIsUnique(second, QStringLiteral("#33")));
    first->SetRepeater(1, Relay->GetUnitID());
    EXPECT_TRUE(form.CommsFailRouteIsUnique(second, Target->GetUnitID()));
}

TEST_F(CommsFailDialog, AFailedGatewayReachedAtAFurtherAddressGetsOneCopyOnce)
{
    TUnit* gateway = AddGatewayWithTwoAddresses();
    ASSERT_NE(gateway, nullptr);
    const auto fill = [&](TTheCommsMappingConfig_Form& form) {
        form.FailedUnit_ListView->SelectRow(form.FailedUnit_ListView->RowOfUnit(gateway));
        form.DestIO_ListView->SelectOnly(OutputRow(form, QStringLiteral("Digital Output 4")));
    };
    const auto commsFails = [this] {
        QStringList rows;
        for (int i = 0; i < Maps->Count(); ++i)
            if (Maps->Item(i)->GetKind() == TMappingKind::CommsFail)
                rows.append(Maps->Item(i)->GetDestinationUnitRef() + u' ' + Maps->Item(i)->GetDestinationIOName());
        return rows;
    };
    TMap* mapping = NewMapping();
    ASSERT_TRUE(ApplyCommsFail(*Maps, *Source, *mapping, fill));
    const QStringList expected = {gateway->GetUnitID() + QStringLiteral(" DOT4"), QStringLiteral("#4 DOT4")};
    EXPECT_EQ(commsFails(), expected);
    // Applied again, the copy exists already.
    ASSERT_TRUE(ApplyCommsFail(*Maps, *Source, *mapping, [](TTheCommsMappingConfig_Form&) {}));
    EXPECT_EQ(commsFails(), expected);
    // A poll of the gateway re-applies the comms-fail mappings on it: no
    // more copies either.
    TMap* poll = NewMapping();
    TScriptedModal modal;
    modal.Expect<TThePollMappingConfig_Form>([&](TThePollMappingConfig_Form& form) {
        form.PollUnit_ListView->SelectRow(form.PollUnit_ListView->RowOfUnit(gateway));
        form.OK_BitBtn->click();
    });
    EXPECT_TRUE(EditStartupPollMapping(*Source, *Maps, *poll));
    EXPECT_EQ(commsFails(), expected);
}

TEST_F(CommsFailDialog, AllUnitsIsStoredAsZeroAndNeverPropagated)
{
    ASSERT_NE(AddGatewayWithTwoAddresses(), nullptr);
    const int count = Maps->Count();
    TMap* mapping = NewMapping();
    ASSERT_TRUE(ApplyCommsFail(*Maps, *Source, *mapping, [&](TTheCommsMappingConfig_Form& form) {
        form.FailedUnit_ListView->SelectRow(1);
        form.DestIO_ListView->SelectOnly(OutputRow(form, QStringLiteral("Digital Output 4")));
    }));
    EXPECT_EQ(mapping->GetDestinationUnitRef(), QStringLiteral("0"));
    EXPECT_EQ(Maps->Count(), count + 1);
    // Shown again: "All Units".
    TTheCommsMappingConfig_Form& form = *TheCommsMappingConfig_Form();
    form.Prepare(mapping);
    EXPECT_EQ(form.FailedUnit_ListView->SelectedRow(), 1);
    EXPECT_EQ(form.FailedUnit_Edit->text(), QStringLiteral("All Units"));
}

} // namespace
} // namespace tarvix::test
