// The legacy mapping dialogs on a unit's real mapping list: the I/O mapping
// dialog, the communications-fail dialog and the start-up poll dialog.
#include "LegacyMappingDialogsSupport.h"

#include "app/legacy/CommsMappingConfigForm.h"
#include "app/legacy/MappingConfigForm.h"
#include "app/legacy/MappingDialogControls.h"
#include "app/legacy/PollMappingConfigForm.h"
#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/image240c/Rmt240c.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace tarvix::test {
namespace {

using PollDialog = TLegacyMappingDialogsTest;

// Drives the three legacy mapping dialogs on a real unit list and checks what Apply, Cancel and a
// refusal leave behind. A script queued on TScriptedModal plays the user inside the modal dialog;
// the edit call then returns the dialog's answer, and the test reads the mapping, its list and the
// prompt's texts. The shared fixture builds its project anew before each test, while prompt texts
// pile up within a test, so loops clear them per case. For the poll and comms-fail dialogs an
// ordinary source stores the result in the mapping, whereas a gateway source sets a flag on a
// route and ends cancelled.
TEST_F(PollDialog, ClickingAPollUnitNamesTheMappingAndStoresTheUnit)
{
    TMap* mapping = NewMapping();
    TScriptedModal modal;
    // The script has to be queued before the edit call, which does not return until the dialog has
    // closed. It captures locals by reference, which works because they outlive that call.
    modal.Expect<TThePollMappingConfig_Form>([&](TThePollMappingConfig_Form& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Startup Mapping Configuration (Poll)"));
        EXPECT_EQ(form.SrcUnitName_Label->text(), Source->GetUnitName());
        // The source itself is no poll unit.
        EXPECT_EQ(form.PollUnit_ListView->RowOfUnit(Source), -1);
        form.PollUnit_ListView->SelectRow(form.PollUnit_ListView->RowOfUnit(Target));
        EXPECT_EQ(form.MappingName_Edit->text(), QStringLiteral("Poll on Startup to ") + Target->GetUnitName());
        // The fifth repeater box is usable for an ordinary source. For a gateway source the same
        // box is hidden, as BothDialogsSetTheRoutesFlagAndEndCancelled checks.
        EXPECT_TRUE(form.SandF_ComboBox[4]->isEnabled());
        form.SandF_ComboBox[0]->ShowText(Relay->GetUnitName());
        form.OK_BitBtn->click();
    });
    EXPECT_TRUE(EditStartupPollMapping(*Source, *Maps, *mapping));
    // Without this check a dialog that never opened would skip the expectations inside the script
    // unnoticed.
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(mapping->GetKind(), TMappingKind::Startup);
    EXPECT_EQ(mapping->GetDestinationUnitRef(), Target->GetUnitID());
    EXPECT_EQ(mapping->GetName(), QStringLiteral("Poll on Startup to ") + Target->GetUnitName());
    // Boxes count from 0 and stored repeaters from 1, so box 0 is repeater 1. A box left alone is
    // stored as "-1", the mark for no repeater.
    EXPECT_EQ(mapping->GetRepeater(1), Relay->GetUnitID());
    EXPECT_EQ(mapping->GetRepeater(2), QStringLiteral("-1"));
    EXPECT_TRUE(TestPrompt().Texts().isEmpty());

    // Only re-applied, it keeps its name.
    mapping->SetName(QStringLiteral("Morning poll"));
    modal.Expect<TThePollMappingConfig_Form>([](TThePollMappingConfig_Form& form) { form.OK_BitBtn->click(); });
    // No row is clicked this time. Choosing a poll unit is what proposes a name, so Apply alone
    // must not overwrite one that was set by hand.
    EXPECT_TRUE(EditStartupPollMapping(*Source, *Maps, *mapping));
    EXPECT_EQ(mapping->GetName(), QStringLiteral("Morning poll"));
}

// Two kinds of refusal with different messages: the unknown-unit row with text that is no address,
// and no row at all. Both must leave the mapping untouched, including the repeater the script has
// filled in.
TEST_F(PollDialog, APollToNoUnitEndsCancelledWithNothingStored)
{
    struct TCase
    {
        const char* Name;
        // True selects row 0, the row whose address is typed by hand; false selects -1, which
        // leaves no row chosen.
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
            // A valid repeater is entered in each case, so that the check for "-1" below shows
            // that a refused Apply does not store the path on its own.
            form.SandF_ComboBox[0]->ShowText(Relay->GetUnitName());
            form.OK_BitBtn->click();
        });
        EXPECT_FALSE(EditStartupPollMapping(*Source, *Maps, *mapping));
        EXPECT_EQ(TestPrompt().Texts(), QStringList{c.Message});
        // Left as its caller made it, to go on Cancel.
        EXPECT_EQ(mapping->GetKind(), TMappingKind::IO);
        // Refused mappings stay in the list, so the expected number grows with each case: in a
        // list of one the name is Mapping0, in a list of two Mapping1.
        EXPECT_EQ(mapping->GetName(), QStringLiteral("Mapping") + QString::number(Maps->Count() - 1));
        EXPECT_EQ(mapping->GetDestinationUnitRef(), QStringLiteral("None"));
        EXPECT_EQ(mapping->GetRepeater(1), QStringLiteral("-1"));
    }
}

// A poll to a unit the list does not show (the source itself, as a
// read-back may leave it) is shown with no row chosen; applied as it is
// shown, it is refused and stays as it was: kind, name, poll unit and path.
TEST_F(PollDialog, APollToAUnitTheListDoesNotShowStaysAsItWasWhenRefused)
{
    // Built directly from values, because the dialog offers no row for the source itself and so
    // could not produce this state.
    TMap* mapping = Maps->AddMappingFromValues(TMappingKind::Startup, QStringLiteral("NONE"), {Relay->GetUnitID()}, {},
                                               Source->GetUnitID(), QStringLiteral("None"), false, false);
    mapping->SetName(QStringLiteral("Morning poll"));
    TScriptedModal modal;
    modal.Expect<TThePollMappingConfig_Form>([&](TThePollMappingConfig_Form& form) {
        EXPECT_EQ(form.PollUnit_ListView->SelectedRow(), -1);
        EXPECT_EQ(form.PollUnit_Edit->text().toStdString(), "");
        EXPECT_EQ(form.SandF_ComboBox[0]->currentText(), Relay->GetUnitName());
        // A change made in the dialog before the refusal. Repeater 2 must still read "-1"
        // afterwards, not "#12".
        form.SandF_ComboBox[1]->ShowText(QStringLiteral("12"));
        form.OK_BitBtn->click();
    });
    EXPECT_FALSE(EditStartupPollMapping(*Source, *Maps, *mapping));
    EXPECT_TRUE(modal.ScriptUsedUp());
    // Joining all texts and comparing the whole also proves that there was exactly one message.
    EXPECT_EQ(TestPrompt().Texts().join(u'\n').toStdString(),
              "No Unit has been selected.  The mapping has not been saved correctly");
    EXPECT_EQ(mapping->GetKind(), TMappingKind::Startup);
    EXPECT_EQ(mapping->GetName().toStdString(), "Morning poll");
    EXPECT_EQ(mapping->GetDestinationUnitRef(), Source->GetUnitID());
    EXPECT_EQ(mapping->GetRepeater(1), Relay->GetUnitID());
    EXPECT_EQ(mapping->GetRepeater(2), QStringLiteral("-1"));
}

// An address without a unit in the project is kept as "#" and the number, where a known unit is
// stored by its ID. 44 is none of the fixture's addresses 5, 6, 9 and 10, so the typed text
// becomes "#44".
TEST_F(PollDialog, AnAddressTypedForAnUnknownUnitIsStoredAsAReference)
{
    TMap* mapping = NewMapping();
    TScriptedModal modal;
    modal.Expect<TThePollMappingConfig_Form>([](TThePollMappingConfig_Form& form) {
        form.PollUnit_ListView->SelectRow(0);
        // The address box takes typing once row 0 is selected; the test would otherwise set text
        // that a user could not enter.
        EXPECT_FALSE(form.PollUnit_Edit->isReadOnly());
        form.PollUnit_Edit->setText(QStringLiteral("44"));
        form.OK_BitBtn->click();
    });
    EXPECT_TRUE(EditStartupPollMapping(*Source, *Maps, *mapping));
    EXPECT_EQ(mapping->GetDestinationUnitRef(), QStringLiteral("#44"));

    // Shown again, the address is in the edit box with "Unknown Unit".
    TThePollMappingConfig_Form& form = *ThePollMappingConfig_Form();
    // Prepare fills the controls without running the dialog, so the stored state can be read back
    // with no script. The fixture's destructor frees the form.
    form.Prepare(mapping);
    EXPECT_EQ(form.PollUnit_ListView->SelectedRow(), 0);
    EXPECT_EQ(form.PollUnit_Edit->text(), QStringLiteral("44"));
}

// Choosing a poll unit also proposes a path, taken from a mapping the source already has to that
// unit. Here an I/O mapping reaches the target through the relay, so box 0 shows the relay and box
// 1 stays on its first row, "None".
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

// Checks both directions of the box: typed text to stored reference, and stored reference to shown
// text. A stored reference is a unit ID, "#" and an address, or "-1" for no repeater.
TEST_F(RepeaterBoxes, ReadAndShowReferences)
{
    TRepeaterComboBox box;
    Units->FillUnitCombo(box, TUnitFillFilter{nullptr, false, false, false, false, true, false}, true);
    struct TCase
    {
        QString Typed;
        QString Stored;
    };
    // Surrounding blanks are dropped, so " 7 " gives "#7". Text that is no address, such as "x",
    // is not reported but read as no repeater, just like an empty box or "None".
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
    // A name from the list is stored as the unit's ID, not as "#9", although the relay sits at
    // address 9.
    box.ShowText(Relay->GetUnitName());
    EXPECT_EQ(box.ReadReference(), Relay->GetUnitID());

    box.ShowReference(QStringLiteral("#12"));
    EXPECT_EQ(box.currentText(), QStringLiteral("12"));
    // A typed address matches no row, so the index is -1 although the box shows text. Row 0 is
    // "None"; the index therefore tells a typed repeater from an unused one.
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
    // The script holds a reference to `fill`, which stays valid because the dialog opens and
    // closes before this function returns.
    TScriptedModal modal;
    modal.Expect<TTheCommsMappingConfig_Form>([&](TTheCommsMappingConfig_Form& form) {
        fill(form);
        form.OK_BitBtn->click();
    });
    // In this free function the name means the program's own function and not the fixture's
    // wrapper of the same name, so the project command has to be opened here.
    const bool applied = MappingDialogInCommand(source, [&] { return EditCommsFailMapping(source, maps, mapping); });
    EXPECT_TRUE(modal.ScriptUsedUp());
    return applied;
}

// The start-up poll dialog shown on the mapping, `unit` chosen as its poll
// unit, then Apply: its answer.
bool ApplyPollOf(TMaps& maps, TUnit& source, TMapping& mapping, TUnit* unit)
{
    // Choosing the unit is all this script does before Apply, so the name and the path are
    // whatever the dialog proposes for it.
    TScriptedModal modal;
    modal.Expect<TThePollMappingConfig_Form>([unit](TThePollMappingConfig_Form& form) {
        form.PollUnit_ListView->SelectRow(form.PollUnit_ListView->RowOfUnit(unit));
        form.OK_BitBtn->click();
    });
    const bool applied = MappingDialogInCommand(source, [&] { return EditStartupPollMapping(source, maps, mapping); });
    EXPECT_TRUE(modal.ScriptUsedUp());
    return applied;
}

// Tests find outputs by caption and so do not depend on the order of the rows. The first exact
// match wins, and -1 means that the caption is not in the list.
int OutputRow(const TTheCommsMappingConfig_Form& form, const QString& caption)
{
    for (int row = 0; row < form.DestIO_ListView->Count(); ++row)
        if (form.DestIO_ListView->Caption(row) == caption)
            return row;
    return -1;
}

// One table covers each way of naming the failed unit and its output. An accepted case turns the
// new mapping into a comms-fail mapping; a refused one keeps it an I/O mapping with "None" for
// both unit and output.
TEST_F(CommsFailDialog, TheFailedUnitChoicesAndTheirFailures)
{
    struct TCase
    {
        const char* Name;
        int FailedRow; // -2: the target's row
        QString FailedText;
        QString OutputCaption; // empty: none selected
        QString OutputText;
        // The expected answer of the dialog. It also decides which kind the mapping must have
        // afterwards.
        bool Applied;
        QString Destination; // "target": its ID
        QString DestinationIO;
        QStringList Messages;
    };
    const QString dot2 = QStringLiteral("Digital Output 2");
    // Row 0 takes a typed address, so 17 becomes "#17", and row 1 stands for all units and becomes
    // "0". A typed output number is stored as it is, 3 as "#3", unlike in the I/O dialog, where 7
    // becomes "#8". A lacking output gives the same message as a bad address.
    const TCase cases[] = {
        {"a unit", -2, {}, dot2, {}, true, QStringLiteral("target"), QStringLiteral("DOT2"), {}},
        {"an address", 0, QStringLiteral("17"), dot2, {}, true, QStringLiteral("#17"), QStringLiteral("DOT2"), {}},
        {"all units", 1, {}, dot2, {}, true, QStringLiteral("0"), QStringLiteral("DOT2"), {}},
        {"an output number", -2, {}, {}, QStringLiteral("3"), true, QStringLiteral("target"), QStringLiteral("#3"), {}},
        // Refused: the new mapping stays as its caller made it, to go on
        // Cancel.
        {"a bad address",
         0,
         QStringLiteral("x"),
         dot2,
         {},
         false,
         QStringLiteral("None"),
         QStringLiteral("None"),
         {QStringLiteral("Invalid Destination Address.")}},
        {"no output",
         -2,
         {},
         {},
         {},
         false,
         QStringLiteral("None"),
         QStringLiteral("None"),
         {QStringLiteral("Invalid Destination Address.")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TestPrompt().Clear();
        TMap* mapping = NewMapping();
        const bool applied = ApplyCommsFail(*Maps, *Source, *mapping, [&](TTheCommsMappingConfig_Form& form) {
            EXPECT_EQ(form.windowTitle(), TTheCommsMappingConfig_Form::Caption);
            EXPECT_FALSE(form.Repeaters_GroupBox->isVisible());
            // The target's row is known only once the form has filled its list, so the -2 in the
            // table is resolved here.
            form.FailedUnit_ListView->SelectRow(c.FailedRow == -2 ? form.FailedUnit_ListView->RowOfUnit(Target)
                                                                  : c.FailedRow);
            if (c.FailedRow == 1) {
                // Clicking the row shows "Any Unit", whereas a stored "0" shown again reads "All
                // Units"; AllUnitsIsStoredAsZeroAndNeverPropagated checks the latter.
                EXPECT_EQ(form.FailedUnit_Edit->text(), QStringLiteral("Any Unit"));
            }
            if (c.FailedRow == 0)
                form.FailedUnit_Edit->setText(c.FailedText);
            // Drops whatever output is selected at this point, so that the table alone decides
            // between a row, a typed number and nothing.
            form.DestIO_ListView->clearSelection();
            if (!c.OutputCaption.isEmpty())
                form.DestIO_ListView->SelectOnly(OutputRow(form, c.OutputCaption));
            else
                form.DestIO_Edit->setText(c.OutputText);
        });
        EXPECT_EQ(applied, c.Applied);
        EXPECT_EQ(TestPrompt().Texts(), c.Messages);
        // Guards the reads below. Apply can also replace a mapping by a new one, after which this
        // pointer would no longer be valid.
        ASSERT_EQ(Maps->Item(Maps->Count() - 1), mapping);
        EXPECT_EQ(mapping->GetKind(), c.Applied ? TMappingKind::CommsFail : TMappingKind::IO);
        EXPECT_EQ(mapping->GetDestinationUnitRef(),
                  c.Destination == QLatin1String("target") ? Target->GetUnitID() : c.Destination);
        EXPECT_EQ(mapping->GetDestinationIOName(), c.DestinationIO);
        if (c.Applied) {
            EXPECT_EQ(mapping->GetSourceIOType(), TMappingIOType::NONE);
        }
        // Takes the mapping out again, so that a later case is not measured against a route left
        // by an earlier one.
        Maps->DeleteMappingByID(mapping->GetID());
    }
}

// Apply has two outcomes on a stored comms-fail mapping. With nothing changed the same object
// stays in the list; with another output it is deleted and a new mapping with a new ID is
// appended, so callers must not hold on to the old pointer.
TEST_F(CommsFailDialog, ChangingOnlyTheOutputReplacesTheMappingWithANewOne)
{
    TMap* mapping = NewMapping();
    ASSERT_TRUE(ApplyCommsFail(*Maps, *Source, *mapping, [&](TTheCommsMappingConfig_Form& form) {
        form.FailedUnit_ListView->SelectRow(form.FailedUnit_ListView->RowOfUnit(Target));
        form.DestIO_ListView->SelectOnly(OutputRow(form, QStringLiteral("Digital Output 1")));
    }));
    // Copied now, since the mapping itself is gone after the last Apply and its ID could not be
    // read from it any more.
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
    // One deleted and one added leave the count equal, and the new mapping is found at the end of
    // the list.
    ASSERT_EQ(Maps->Count(), count);
    const TMap* replacement = Maps->Item(count - 1);
    EXPECT_NE(replacement->GetID(), oldID);
    EXPECT_EQ(replacement->GetKind(), TMappingKind::CommsFail);
    EXPECT_EQ(replacement->GetDestinationUnitRef(), Target->GetUnitID());
    EXPECT_EQ(replacement->GetDestinationIOName(), QStringLiteral("DOT3"));
}

// Checks the rule twice: through the dialog, which refuses the second mapping with a message, and
// through CommsFailRouteIsUnique itself, with one part of the route varied at a time.
TEST_F(CommsFailDialog, ASecondMappingOfTheSameRouteIsRefused)
{
    const auto fill = [&](TTheCommsMappingConfig_Form& form) {
        form.FailedUnit_ListView->SelectRow(form.FailedUnit_ListView->RowOfUnit(Target));
        form.DestIO_ListView->SelectOnly(OutputRow(form, QStringLiteral("Digital Output 1")));
    };
    TMap* first = NewMapping();
    ASSERT_TRUE(ApplyCommsFail(*Maps, *Source, *first, fill));
    TTheCommsMappingConfig_Form& form = *TheCommsMappingConfig_Form();
    // A mapping does not count against itself: the first one is already stored with this very
    // route and must still pass, or it could not be applied again.
    EXPECT_TRUE(form.CommsFailRouteIsUnique(first, Target->GetUnitID()));
    TMap* second = NewMapping();
    EXPECT_FALSE(ApplyCommsFail(*Maps, *Source, *second, fill));
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("The specified mapping already exists.")});
    // Refused, the new mapping is left as its caller made it, to go on Cancel.
    EXPECT_EQ(second->GetKind(), TMappingKind::IO);
    EXPECT_EQ(second->GetDestinationIOName(), QStringLiteral("None"));
    // The refusal left the second mapping without an output, so it is set directly to give both
    // mappings the same unit, output and empty path.
    second->SetDestinationIOByType(TMappingIOType::DOT, 1, false);
    EXPECT_FALSE(form.CommsFailRouteIsUnique(second, Target->GetUnitID()));
    // Another failed unit or another path is another route.
    EXPECT_TRUE(form.CommsFailRouteIsUnique(second, QStringLiteral("#33")));
    // Now the first mapping goes through the relay and the second goes straight to the target, so
    // the two routes differ although unit and output agree.
    first->SetRepeater(1, Relay->GetUnitID());
    EXPECT_TRUE(form.CommsFailRouteIsUnique(second, Target->GetUnitID()));
}

// The gateway holds addresses 3 and 4, and the source has an I/O mapping to each. One Apply for
// the gateway therefore yields two comms-fail mappings, and neither a second Apply nor a poll may
// add more.
TEST_F(CommsFailDialog, AFailedGatewayReachedAtAFurtherAddressGetsOneCopyOnce)
{
    TUnit* gateway = AddGatewayWithTwoAddresses();
    ASSERT_NE(gateway, nullptr);
    const auto fill = [&](TTheCommsMappingConfig_Form& form) {
        form.FailedUnit_ListView->SelectRow(form.FailedUnit_ListView->RowOfUnit(gateway));
        form.DestIO_ListView->SelectOnly(OutputRow(form, QStringLiteral("Digital Output 4")));
    };
    // Lists the comms-fail mappings as "unit output" in list order, so one comparison covers their
    // number, their order and their content. The I/O mappings that came with the gateway are left
    // out.
    const auto commsFails = [this] {
        QStringList rows;
        for (int i = 0; i < Maps->Count(); ++i)
            if (Maps->Item(i)->GetKind() == TMappingKind::CommsFail)
                rows.append(Maps->Item(i)->GetDestinationUnitRef() + u' ' + Maps->Item(i)->GetDestinationIOName());
        return rows;
    };
    TMap* mapping = NewMapping();
    ASSERT_TRUE(ApplyCommsFail(*Maps, *Source, *mapping, fill));
    // The mapping that was edited names the gateway by its ID; the copy for the further address
    // names it as "#4". Both drive the same output.
    const QStringList expected = {gateway->GetUnitID() + QStringLiteral(" DOT4"), QStringLiteral("#4 DOT4")};
    EXPECT_EQ(commsFails(), expected);
    // Applied again, the copy exists already.
    ASSERT_TRUE(ApplyCommsFail(*Maps, *Source, *mapping, [](TTheCommsMappingConfig_Form&) {}));
    EXPECT_EQ(commsFails(), expected);
    // A poll of the gateway re-applies the comms-fail mappings on it: no
    // more copies either.
    TMap* poll = NewMapping();
    EXPECT_TRUE(ApplyPollOf(*Maps, *Source, *poll, gateway));
    EXPECT_EQ(commsFails(), expected);
}

// The gateway at two addresses is there to tempt the dialog into making copies. As the failed unit
// is "0" and no particular unit, the count must rise by one, the new mapping itself.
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

// A failed unit the list does not show (the source itself, as a read-back
// may leave it): no row is chosen, and a mapping replaced for its new
// output keeps that failed unit.
TEST_F(CommsFailDialog, AReplacementKeepsAFailedUnitTheListDoesNotShow)
{
    // The failed unit is the source, which the dialog cannot select, so the mapping is made from
    // values.
    TMap* mapping = Maps->AddMappingFromValues(TMappingKind::CommsFail, QStringLiteral("NONE"), {}, {},
                                               Source->GetUnitID(), QStringLiteral("DOT1"), false, false);
    const QString oldID = mapping->GetID();
    ASSERT_TRUE(ApplyCommsFail(*Maps, *Source, *mapping, [&](TTheCommsMappingConfig_Form& form) {
        // The script leaves this without a row on purpose. The failed unit of the replacement can
        // then come only from the stored mapping, not from a selection.
        EXPECT_EQ(form.FailedUnit_ListView->SelectedRow(), -1);
        form.DestIO_ListView->SelectOnly(OutputRow(form, QStringLiteral("Digital Output 3")));
    }));
    ASSERT_EQ(Maps->FindByID(oldID), nullptr);
    const TMap* replacement = Maps->Item(Maps->Count() - 1);
    EXPECT_EQ(replacement->GetKind(), TMappingKind::CommsFail);
    EXPECT_EQ(replacement->GetDestinationUnitRef(), Source->GetUnitID());
    EXPECT_EQ(replacement->GetDestinationIOName(), QStringLiteral("DOT3"));
}

// A comms-fail mapping on a gateway at 3 and 4 whose output the source's
// list does not show (DOT99, as a read-back may leave it): a poll of the
// gateway re-applies it unseen, and its copy for 4, which Apply would
// refuse, is not made; nothing is shown.
TEST_F(CommsFailDialog, ACopyApplyWouldRefuseIsNotMade)
{
    TUnit* gateway = AddGatewayWithTwoAddresses();
    ASSERT_NE(gateway, nullptr);
    Maps->AddMappingFromValues(TMappingKind::CommsFail, QStringLiteral("NONE"), {}, {}, gateway->GetUnitID(),
                               QStringLiteral("DOT99"), false, false);
    // IDs are compared instead of a count, because a mapping deleted and made again would leave
    // the count equal but change its ID.
    const QStringList before = Ids();
    TMap* poll = NewMapping();
    EXPECT_TRUE(ApplyPollOf(*Maps, *Source, *poll, gateway));
    EXPECT_EQ(TestPrompt().Texts().join(u'\n').toStdString(), "");
    // The list may grow by the poll alone: the DOT99 mapping keeps its ID and its place, and no
    // entry for address 4 appears.
    EXPECT_EQ(Ids(), before + QStringList{poll->GetID()});
}

// ---- I/O mapping dialog ---------------------------------------------------------------------------------------

using IOMappingDialog = TLegacyMappingDialogsTest;

// Serves both the input and the output list of the I/O dialog. A caption that is not found gives
// -1, which callers check where a wrong caption would mislead them.
int CaptionRow(const TLegacyRowsList& list, const QString& caption)
{
    for (int row = 0; row < list.Count(); ++row)
        if (list.Caption(row) == caption)
            return row;
    return -1;
}

// The dialog shown on the mapping, filled by `fill`, then Apply: its answer.
template <class TFill> bool ApplyIOMapping(TMaps& maps, TUnit& source, TMapping& mapping, TFill fill)
{
    TScriptedModal modal;
    modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
        fill(form);
        // Clicks Apply only while the dialog is still open, as choosing a destination can end it
        // from within `fill`.
        if (form.isVisible())
            form.OK_BitBtn->click();
    });
    const bool applied = MappingDialogInCommand(source, [&] { return EditIOMapping(source, maps, mapping); });
    EXPECT_TRUE(modal.ScriptUsedUp());
    return applied;
}

// The plain path through the dialog: input, destination, output, one repeater and the invert flag
// go in, are compared with the stored fields, and are then shown again from those fields.
TEST_F(IOMappingDialog, AnInputMappedToAnOutputThroughARepeater)
{
    TMap* mapping = NewMapping();
    EXPECT_TRUE(ApplyIOMapping(*Maps, *Source, *mapping, [&](TMappingConfig_Form& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Mapping Configuration"));
        EXPECT_EQ(form.OrigIO_Label->text(), QStringLiteral("Input"));
        // The number of mappings and the acknowledge box are not offered for this ordinary source.
        EXPECT_TRUE(form.NumMappings_SpinEdit->isHidden());
        EXPECT_TRUE(form.CheckBox_AcknowledgeMessage->isHidden());
        // An ordinary unit may map to its own outputs.
        EXPECT_GE(form.DestUnit_ListView->RowOfUnit(Source), 0);
        EXPECT_EQ(form.DestUnit_ListView->item(0)->text(), QStringLiteral("Unknown Unit"));
        form.OrigIO_ListView->SelectOnly(CaptionRow(*form.OrigIO_ListView, QStringLiteral("Digital Input 2")));
        // The destination has to be chosen before the output, because the output list is filled
        // for the chosen unit.
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(Target));
        EXPECT_EQ(form.GetDestinationUnit(), Target);
        EXPECT_EQ(form.DestIO_Label->text(), QStringLiteral("Output"));
        form.DestIO_ListView->SelectOnly(CaptionRow(*form.DestIO_ListView, QStringLiteral("Analogue Output 1")));
        form.SandF_ComboBox[0]->ShowText(Relay->GetUnitName());
        form.Invert_CheckBox->setChecked(true);
    }));
    EXPECT_EQ(TestPrompt().Texts(), QStringList());
    EXPECT_EQ(mapping->GetKind(), TMappingKind::IO);
    // The caption is split into a type and a number: "Digital Input 2" becomes DIN and 2,
    // "Analogue Output 1" becomes AOT and 1.
    EXPECT_EQ(mapping->GetSourceIOType(), TMappingIOType::DIN);
    EXPECT_EQ(mapping->GetSourceIONumber(), 2);
    EXPECT_TRUE(mapping->GetInvert());
    EXPECT_EQ(mapping->GetDestinationUnitRef(), Target->GetUnitID());
    EXPECT_EQ(mapping->GetDestinationIOType(), TMappingIOType::AOT);
    EXPECT_EQ(mapping->GetDestinationIONumber(), 1);
    EXPECT_EQ(mapping->GetRepeater(1), Relay->GetUnitID());
    EXPECT_EQ(mapping->GetRepeater(2), QStringLiteral("-1"));

    // Shown again, the dialog shows what is stored.
    TMappingConfig_Form& form = *TheMappingConfig_Form();
    form.Prepare(mapping);
    EXPECT_EQ(form.OrigIO_Edit->text(), QStringLiteral("Digital Input 2"));
    EXPECT_EQ(form.DestUnit_Edit->text(), Target->GetUnitName());
    EXPECT_EQ(form.DestIO_Edit->text(), QStringLiteral("Analogue Output 1"));
    EXPECT_EQ(form.SandF_ComboBox[0]->currentText(), Relay->GetUnitName());
    EXPECT_TRUE(form.Invert_CheckBox->isChecked());
}

// With row 0 chosen there is no unit whose outputs could be listed, so both the address and the
// output number are typed. Bad text in either one is refused with the same message.
TEST_F(IOMappingDialog, AnUnknownUnitTakesTypedAddressAndOutputNumber)
{
    struct TCase
    {
        const char* Name;
        QString Unit;
        QString Output;
        bool Applied;
        QString Destination;
        QString DestinationIO;
    };
    const QString invalid = QStringLiteral("Invalid Destination Address. Mapping not saved.");
    // The typed output counts from 0 and the stored one from 1: 0 becomes "#1" and 7 becomes "#8".
    // A negative number is refused, so -3 does not turn into "#-2".
    const TCase cases[] = {
        {"output 0", QStringLiteral("21"), QStringLiteral("0"), true, QStringLiteral("#21"), QStringLiteral("#1")},
        {"output 7", QStringLiteral("21"), QStringLiteral("7"), true, QStringLiteral("#21"), QStringLiteral("#8")},
        {"negative output", QStringLiteral("21"), QStringLiteral("-3"), false, {}, {}},
        {"letters as output", QStringLiteral("21"), QStringLiteral("a"), false, {}, {}},
        {"letters as unit", QStringLiteral("b"), QStringLiteral("1"), false, {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TestPrompt().Clear();
        TMap* mapping = NewMapping();
        // Copied before the dialog runs, since a refusal deletes the mapping and its pointer must
        // not be used afterwards.
        const QString id = mapping->GetID();
        const bool applied = ApplyIOMapping(*Maps, *Source, *mapping, [&](TMappingConfig_Form& form) {
            form.OrigIO_ListView->SelectOnly(0);
            form.DestUnit_ListView->SelectRow(0);
            EXPECT_FALSE(form.DestUnit_Edit->isReadOnly());
            EXPECT_EQ(form.DestIO_ListView->Count(), 0);
            form.DestUnit_Edit->setText(c.Unit);
            form.DestIO_Edit->setText(c.Output);
        });
        EXPECT_EQ(applied, c.Applied);
        if (c.Applied) {
            EXPECT_TRUE(TestPrompt().Texts().isEmpty());
            EXPECT_EQ(mapping->GetDestinationUnitRef(), c.Destination);
            EXPECT_EQ(mapping->GetDestinationIOName(), c.DestinationIO);
            // Shown again: the number typed.
            TMappingConfig_Form& form = *TheMappingConfig_Form();
            // Showing the mapping takes the offset off again, so "#8" appears as the 7 that was
            // typed.
            form.Prepare(mapping);
            EXPECT_EQ(form.DestUnit_ListView->SelectedRow(), 0);
            EXPECT_EQ(form.DestUnit_Edit->text(), c.Unit);
            EXPECT_EQ(form.DestIO_Edit->text(), c.Output);
        } else {
            EXPECT_EQ(TestPrompt().Texts(), QStringList{invalid});
            // A failed mapping is gone from its list.
            EXPECT_EQ(Maps->FindByID(id), nullptr);
        }
    }
}

// Empty and unreadable boxes do not leave holes in the stored path. The boxes hold 12, q, the
// relay, nothing and 40; q counts as no repeater, so the path is "#12", the relay and "#40",
// followed by two "-1". The order of the rest is kept.
TEST_F(IOMappingDialog, RepeaterBoxesStoreTypedAddressesAndCloseGaps)
{
    TMap* mapping = NewMapping();
    ASSERT_TRUE(ApplyIOMapping(*Maps, *Source, *mapping, [&](TMappingConfig_Form& form) {
        form.OrigIO_ListView->SelectOnly(0);
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(Target));
        form.DestIO_ListView->SelectOnly(0);
        form.SandF_ComboBox[0]->ShowText(QStringLiteral("12"));
        form.SandF_ComboBox[1]->ShowText(QStringLiteral("q"));
        form.SandF_ComboBox[2]->ShowText(Relay->GetUnitName());
        form.SandF_ComboBox[4]->ShowText(QStringLiteral("40"));
    }));
    const QStringList stored = {mapping->GetRepeater(1), mapping->GetRepeater(2), mapping->GetRepeater(3),
                                mapping->GetRepeater(4), mapping->GetRepeater(5)};
    EXPECT_EQ(stored, (QStringList{QStringLiteral("#12"), Relay->GetUnitID(), QStringLiteral("#40"),
                                   QStringLiteral("-1"), QStringLiteral("-1")}));
}

// Ties each input caption to the type and number stored for it, and back. Inputs that exist once,
// such as "Battery Volts", carry the number 1.
TEST_F(IOMappingDialog, TheSourceCodeOfEachInputRow)
{
    struct TCase
    {
        QString Caption;
        TMappingIOType Code;
        int Number;
    };
    const TCase cases[] = {
        {QStringLiteral("Digital Input 1"), TMappingIOType::DIN, 1},
        {QStringLiteral("Digital Input 4"), TMappingIOType::DIN, 4},
        {QStringLiteral("Battery Volts"), TMappingIOType::BATTVS, 1},
        {QStringLiteral("Low Battery"), TMappingIOType::LOWVOLTS, 1},
        {QStringLiteral("Mains Fail"), TMappingIOType::MAINS, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Caption.toStdString());
        TMap* mapping = NewMapping();
        ASSERT_TRUE(ApplyIOMapping(*Maps, *Source, *mapping, [&](TMappingConfig_Form& form) {
            const int row = CaptionRow(*form.OrigIO_ListView, c.Caption);
            // A failed assertion leaves only this lambda, not the test. ApplyIOMapping still
            // clicks Apply afterwards, so the checks below run in that case too.
            ASSERT_GE(row, 0);
            form.OrigIO_ListView->SelectOnly(row);
            form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(Target));
            form.DestIO_ListView->SelectOnly(0);
        }));
        EXPECT_EQ(mapping->GetSourceIOType(), c.Code);
        EXPECT_EQ(mapping->GetSourceIONumber(), c.Number);
        // Shown again, the same row is selected.
        TMappingConfig_Form& form = *TheMappingConfig_Form();
        form.Prepare(mapping);
        // Guards the way back from type and number to a row, which has to give the caption the
        // case started from.
        EXPECT_EQ(form.OrigIO_Edit->text(), c.Caption);
    }
}

// Inputs and outputs are paired in list order, and the shorter selection sets the number of pairs.
// Three inputs and two outputs give DIN1 to DOT2 and DIN2 to DOT4, while DIN3 is left out. The
// first pair goes into the mapping being edited, so only one is added.
TEST_F(IOMappingDialog, ThreeInputsAndTwoOutputsMakeOneFurtherMapping)
{
    TMap* mapping = NewMapping();
    // Already includes the mapping being edited, so the further mapping is found at this index
    // after Apply.
    const int count = Maps->Count();
    ASSERT_TRUE(ApplyIOMapping(*Maps, *Source, *mapping, [&](TMappingConfig_Form& form) {
        for (const char* input : {"Digital Input 1", "Digital Input 2", "Digital Input 3"})
            form.OrigIO_ListView->AddToSelection(CaptionRow(*form.OrigIO_ListView, QLatin1String(input)));
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(Target));
        for (const char* output : {"Digital Output 2", "Digital Output 4"})
            form.DestIO_ListView->AddToSelection(CaptionRow(*form.DestIO_ListView, QLatin1String(output)));
    }));
    ASSERT_EQ(Maps->Count(), count + 1);
    const TMap* further = Maps->Item(count);
    EXPECT_EQ(mapping->GetSourceIOName(), QStringLiteral("DIN1"));
    EXPECT_EQ(mapping->GetDestinationIOName(), QStringLiteral("DOT2"));
    EXPECT_EQ(further->GetSourceIOName(), QStringLiteral("DIN2"));
    EXPECT_EQ(further->GetDestinationIOName(), QStringLiteral("DOT4"));
    EXPECT_EQ(further->GetDestinationUnitRef(), Target->GetUnitID());
    EXPECT_EQ(further->GetKind(), TMappingKind::IO);
    // The form reports only the mappings it added, without the one it was opened on.
    EXPECT_EQ(TheMappingConfig_Form()->GetFurtherMappings(), QList<TMapping*>{Maps->Item(count)});
}

// A unit under a host can reach others only through that host, so the dialog fixes the first
// repeater according to the destination. The script chooses the host first and the target second,
// to see the box free and then locked on one form.
TEST_F(IOMappingDialog, ASerialUnitMappingOutsideItsHostsFamilyGoesThroughItsHost)
{
    // The fixture's Add cannot place a unit under a host, so the picked address and the yes to the
    // prompt are prepared by hand for AddUnitUnder.
    Dialogs.PickAnswer = true;
    Dialogs.PickedAddress = 100;
    TestPrompt().Answer(mrYes);
    TUnit* serial = Units->AddUnitUnder(Units->GetCount(), QStringLiteral("240-1"), Relay, 0xFFFF);
    ASSERT_NE(serial, nullptr);
    ASSERT_TRUE(serial->HasVirtualAddress());
    ASSERT_EQ(serial->GetParentUnitID(), Relay->GetUnitID());
    // The serial unit has a mapping list of its own; the fixture's Maps belongs to the source and
    // is not used here.
    TMaps* maps = MapsOf(serial);
    TMap* mapping = maps->AddNewMapping(maps->Count(), serial->GetUnitID());
    ASSERT_TRUE(ApplyIOMapping(*maps, *serial, *mapping, [&](TMappingConfig_Form& form) {
        form.OrigIO_ListView->SelectOnly(0);
        // The host itself: no repeater forced.
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(Relay));
        EXPECT_TRUE(form.SandF_ComboBox[0]->isEnabled());
        EXPECT_EQ(form.SandF_ComboBox[0]->ChosenIndex(), 0);
        // Another unit: the host is repeater 1, and the box is locked.
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(Target));
        EXPECT_FALSE(form.SandF_ComboBox[0]->isEnabled());
        EXPECT_EQ(form.SandF_ComboBox[0]->currentText(), Relay->GetUnitName());
        // With the host in box 0, the user's own path begins in box 1 and is stored from repeater
        // 2 on.
        form.SandF_ComboBox[1]->ShowText(QStringLiteral("30"));
        form.DestIO_ListView->SelectOnly(0);
    }));
    EXPECT_EQ(mapping->GetRepeater(1), Relay->GetUnitID());
    EXPECT_EQ(mapping->GetRepeater(2), QStringLiteral("#30"));
}

// A stored path of five repeaters leaves no room once the host is put in front. The host followed
// by 30, 31, 32, 33 and 34 would be six entries, so the proposal keeps the first five and 34 is
// lost.
TEST_F(IOMappingDialog, ThePathIsCutToTheBoxesShown)
{
    Dialogs.PickAnswer = true;
    Dialogs.PickedAddress = 101;
    TestPrompt().Answer(mrYes);
    TUnit* serial = Units->AddUnitUnder(Units->GetCount(), QStringLiteral("240-1"), Relay, 0xFFFF);
    ASSERT_NE(serial, nullptr);
    TMaps* maps = MapsOf(serial);
    // The path the unit already uses to the target is proposed, its host
    // put first and the last repeater dropped.
    maps->AddMappingFromValues(TMappingKind::IO, QStringLiteral("DIN1"),
                               {QStringLiteral("#30"), QStringLiteral("#31"), QStringLiteral("#32"),
                                QStringLiteral("#33"), QStringLiteral("#34")},
                               {}, Target->GetUnitID(), QStringLiteral("DOT1"), false, false);
    TMap* mapping = maps->AddNewMapping(maps->Count(), serial->GetUnitID());
    TMappingConfig_Form& form = *TheMappingConfig_Form();
    // The form is only prepared and never applied, so the test looks at the proposed path and
    // stores nothing.
    form.Prepare(mapping);
    form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(Target));
    QStringList shown;
    for (const TRepeaterComboBox* box : form.SandF_ComboBox)
        shown.append(box->currentText());
    EXPECT_EQ(shown, (QStringList{Relay->GetUnitName(), QStringLiteral("30"), QStringLiteral("31"),
                                  QStringLiteral("32"), QStringLiteral("33")}));
}

// Editing a set changes its mappings in place. Each keeps its own input and takes the output at
// the same position: the first goes from DIN1 to DOT3, the second from DIN2 to DOT4, both now on
// the relay.
TEST_F(IOMappingDialog, ASetEditedTogetherMovesToANewDestinationWithoutNewMappings)
{
    TMap* first = AddIO(QStringLiteral("DIN1"), Target, QStringLiteral("DOT1"));
    TMap* second = AddIO(QStringLiteral("DIN2"), Target, QStringLiteral("DOT2"));
    const int count = Maps->Count();
    TScriptedModal modal;
    modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
        // Both sources and both outputs come selected.
        EXPECT_EQ(form.OrigIO_ListView->SelectedRows().size(), 2);
        EXPECT_EQ(form.DestIO_ListView->SelectedRows().size(), 2);
        // The size of the set fixes the number of mappings, so the user cannot change it here.
        EXPECT_FALSE(form.NumMappings_SpinEdit->isEnabled());
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(Relay));
        // The outputs are chosen after the new unit, and as many as there are mappings, so that
        // the pairs come out even.
        for (const char* output : {"Digital Output 3", "Digital Output 4"})
            form.DestIO_ListView->AddToSelection(CaptionRow(*form.DestIO_ListView, QLatin1String(output)));
        form.OK_BitBtn->click();
    });
    EXPECT_TRUE(EditIOMapping(*Source, *Maps, *first, {first, second}));
    EXPECT_EQ(Maps->Count(), count);
    EXPECT_EQ(first->GetDestinationUnitRef(), Relay->GetUnitID());
    EXPECT_EQ(second->GetDestinationUnitRef(), Relay->GetUnitID());
    EXPECT_EQ(first->GetSourceIOName(), QStringLiteral("DIN1"));
    EXPECT_EQ(second->GetSourceIOName(), QStringLiteral("DIN2"));
    EXPECT_EQ(first->GetDestinationIOName(), QStringLiteral("DOT3"));
    EXPECT_EQ(second->GetDestinationIOName(), QStringLiteral("DOT4"));
}

// Both the unit and the output are changed in the controls before Cancel, so the test would notice
// if a selection were written to the mapping before Apply.
TEST_F(IOMappingDialog, CancelKeepsTheMappingAsItWas)
{
    TMap* mapping = AddIO(QStringLiteral("DIN1"), Target, QStringLiteral("DOT1"));
    TScriptedModal modal;
    modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(Relay));
        form.DestIO_ListView->SelectOnly(1);
        form.Cancel_BitBtn->click();
    });
    EXPECT_FALSE(EditIOMapping(*Source, *Maps, *mapping));
    EXPECT_EQ(mapping->GetDestinationUnitRef(), Target->GetUnitID());
    EXPECT_EQ(mapping->GetDestinationIOName(), QStringLiteral("DOT1"));
}

// ---- Gateway sources -----------------------------------------------------------------------------------------

using GatewaySource = TLegacyMappingDialogsTest;

// A new mapping in the gateway's placeholder, as its mappings page adds one.
TMap240c* NewGatewayMapping(TUnit& gateway)
{
    TMaps240c* image = TMaps240c::Of(&gateway);
    TMaps240cRecord record;
    record.TYPE = QStringLiteral("OP");
    std::unique_ptr<TMap240c> made = TMap240c::Create(true, *image->Placeholder(), record);
    // Read before the owner is moved away, as it is empty after that. The placeholder owns the
    // mapping, and the test only borrows it.
    TMap240c* mapping = made.get();
    image->AddToPlaceholder(std::move(made));
    return mapping;
}

// For a gateway the result lives on its route to the other unit and not in the mapping. The
// dialogs therefore answer false even when they took effect; the route's flag and the prompt's
// texts tell success from failure.
TEST_F(GatewaySource, BothDialogsSetTheRoutesFlagAndEndCancelled)
{
    TUnit* gateway = AddGatewayWithTwoAddresses();
    ASSERT_NE(gateway, nullptr);
    // This route exists because AddGatewayWithTwoAddresses has mapped an input of the source into
    // the gateway.
    TRmt240c* route = TMaps240c::Of(gateway)->FindRemoteByAddress(Source->GetUnitID());
    ASSERT_NE(route, nullptr);
    // Both flags must start out false, or the checks after the dialogs would prove nothing.
    ASSERT_FALSE(route->IsStartupPollWanted());
    ASSERT_FALSE(route->IsCommsFailPollWanted());

    TMap240c* poll = NewGatewayMapping(*gateway);
    TScriptedModal modal;
    modal.Expect<TThePollMappingConfig_Form>([&](TThePollMappingConfig_Form& form) {
        form.PollUnit_ListView->SelectRow(form.PollUnit_ListView->RowOfUnit(Source));
        EXPECT_TRUE(form.SandF_ComboBox[4]->isHidden());
        // Puts text into the hidden fifth box all the same. Repeater 5 must still be "-1"
        // afterwards, so a box that is not shown is not stored.
        form.SandF_ComboBox[4]->ShowText(QStringLiteral("77"));
        form.OK_BitBtn->click();
    });
    EXPECT_FALSE(EditStartupPollMapping(*gateway, *TMaps240c::Of(gateway), *poll));
    EXPECT_TRUE(route->IsStartupPollWanted());
    EXPECT_EQ(poll->GetRepeater(5), QStringLiteral("-1"));

    TMap240c* commsFail = NewGatewayMapping(*gateway);
    modal.Expect<TTheCommsMappingConfig_Form>([&](TTheCommsMappingConfig_Form& form) {
        EXPECT_EQ(form.windowTitle(), TTheCommsMappingConfig_Form::GatewayCaption);
        // The reverse of the ordinary source: a gateway chooses no output here, but it does get
        // the repeater boxes.
        EXPECT_TRUE(form.DestIO_GroupBox->isHidden());
        EXPECT_FALSE(form.Repeaters_GroupBox->isHidden());
        form.FailedUnit_ListView->SelectRow(form.FailedUnit_ListView->RowOfUnit(Source));
        form.OK_BitBtn->click();
    });
    EXPECT_FALSE(EditCommsFailMapping(*gateway, *TMaps240c::Of(gateway), *commsFail));
    EXPECT_TRUE(route->IsCommsFailPollWanted());
    EXPECT_TRUE(TestPrompt().Texts().isEmpty());

    // No route to the poll unit: the model's warning, still cancelled.
    TMap240c* orphan = NewGatewayMapping(*gateway);
    modal.Expect<TThePollMappingConfig_Form>([&](TThePollMappingConfig_Form& form) {
        // The relay has no mapping to or from this gateway, so there is no route that could carry
        // the flag.
        form.PollUnit_ListView->SelectRow(form.PollUnit_ListView->RowOfUnit(Relay));
        form.OK_BitBtn->click();
    });
    EXPECT_FALSE(EditStartupPollMapping(*gateway, *TMaps240c::Of(gateway), *orphan));
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList{QStringLiteral(
                  "A valid I/O mapping must be made to/from the destination before this type of mapping can exist.")});
}

// A "Don't Send In Comms Fail" mapping refused for an address that is no
// number: the message, and neither the mapping nor any route is changed.
TEST_F(GatewaySource, ACommsFailAddressThatIsNoNumberChangesNothing)
{
    TUnit* gateway = AddGatewayWithTwoAddresses();
    ASSERT_NE(gateway, nullptr);
    TRmt240c* route = TMaps240c::Of(gateway)->FindRemoteByAddress(Source->GetUnitID());
    ASSERT_NE(route, nullptr);
    TMap240c* commsFail = NewGatewayMapping(*gateway);
    TScriptedModal modal;
    modal.Expect<TTheCommsMappingConfig_Form>([&](TTheCommsMappingConfig_Form& form) {
        form.FailedUnit_ListView->SelectRow(0);
        form.FailedUnit_Edit->setText(QStringLiteral("x"));
        // A valid repeater beside the bad address. The check for "-1" shows that the address is
        // refused before the path is stored.
        form.SandF_ComboBox[0]->ShowText(QStringLiteral("12"));
        form.OK_BitBtn->click();
    });
    EXPECT_FALSE(EditCommsFailMapping(*gateway, *TMaps240c::Of(gateway), *commsFail));
    EXPECT_EQ(TestPrompt().Texts().join(u'\n').toStdString(), "Invalid Destination Address.");
    // OP is the type NewGatewayMapping gave it, so the refusal has not turned it into a comms-fail
    // mapping.
    EXPECT_EQ(commsFail->GetKind(), TMappingKind::OP);
    EXPECT_EQ(commsFail->GetRepeater(1), QStringLiteral("-1"));
    EXPECT_FALSE(route->IsCommsFailPollWanted());
}

// Choosing a gateway for a mapping that points to an address it does not hold asks to allocate
// that address. The allocation lasts only as long as the dialog is not cancelled, and addresses
// held before must survive it.
TEST_F(GatewaySource, AnAddressAllocatedToAGatewayIsReleasedOnCancel)
{
    TUnit* gateway = AddGatewayWithTwoAddresses();
    ASSERT_NE(gateway, nullptr);
    const auto holds = [gateway](int address) { return gateway->GetAddresses()->ContainsAddress(address); };
    struct TCase
    {
        const char* Name;
        // The answer to the question whether to allocate the address, not the button that ends the
        // dialog.
        int Answer;
        bool Apply;
        bool Held;
    };
    const TCase cases[] = {
        {"refused", mrCancel, false, false},
        {"allocated, then cancelled", mrOk, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TestPrompt().Clear();
        TestPrompt().Answer(c.Answer);
        TMap* mapping = NewMapping();
        // The gateway holds 3 and 4, so 7 is new to it and selecting its row has to bring up the
        // question.
        mapping->SetDestinationUnit(QStringLiteral("#7"));
        TScriptedModal modal;
        modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
            form.OrigIO_ListView->SelectOnly(0);
            form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(gateway));
            // After a refusal the dialog must be closed by now, since the check for address 7
            // would fail if it were still open. After an OK it is open and the address is already
            // held, before any Apply.
            if (form.isVisible()) {
                EXPECT_TRUE(holds(7));
                form.Cancel_BitBtn->click();
            }
        });
        EXPECT_FALSE(EditIOMapping(*Source, *Maps, *mapping));
        // value(0) gives an empty string when there was no prompt, so a lacking question fails the
        // comparison without an access out of range.
        EXPECT_EQ(TestPrompt().Texts().value(0),
                  QStringLiteral("Changing the Destination Unit here will allocate the address 7 to Unit ") +
                      gateway->GetUnitName() + QStringLiteral(". Continue?"));
        EXPECT_EQ(holds(7), c.Held);
        // Releasing address 7 must not take the gateway's own further address with it.
        EXPECT_TRUE(holds(4));
    }
    // Below the gateway's base address: refused with its message.
    TestPrompt().Clear();
    TestPrompt().Answer(mrOk);
    TMap* low = NewMapping();
    // The gateway's base address is 3, so 2 lies below it. The question comes first and is
    // answered with OK; the error is then the second text, which is why index 1 is read below.
    low->SetDestinationUnit(QStringLiteral("#2"));
    TScriptedModal modal;
    modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
        // Selecting the gateway is the whole script. No button is clicked, so the false answer
        // does not come from Cancel.
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(gateway));
    });
    EXPECT_FALSE(EditIOMapping(*Source, *Maps, *low));
    EXPECT_EQ(TestPrompt().Texts().value(1),
              QStringLiteral("Error: The address cannot be less than the unit base address"));
    EXPECT_FALSE(holds(2));
}

} // namespace
} // namespace tarvix::test
