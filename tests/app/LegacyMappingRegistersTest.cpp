// The I/O mapping dialog at a register end: the "..." pickers and the checks
// of a typed register, runs of mappings onto a gateway's free registers,
// the gateway running out of virtual addresses or changing its address,
// a set moving to a unit of the same type, and the Acknowledge box, the
// display timer and the output-offset warning.
#include "LegacyMappingDialogsSupport.h"

#include "app/legacy/MappingConfigForm.h"
#include "app/legacy/MappingDialogControls.h"
#include "common/TestSupport.h"
#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/image240c/RegisterSelection.h"
#include "legacy/image240c/Rmt240c.h"
#include "legacy/io/IOCommon.h"
#include "project/folder/ProjectObject.h"
#include "project/folder/ProjectTables.h"
#include "views/n8/registers/UnitIOSelectorForm.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace tarvix::test {
namespace {

// The gateway's register picker as the user answers it, with what it was
// asked.
class TPickedRegister : public IRegisterSelectionDialog
{
public:
    // Records the arguments of a call as one text, so a test can compare the whole sequence of
    // picker calls with a list of strings. A negative Pick plays the user cancelling: the return
    // is false, although location is still written with that value. No bit is ever picked, hence
    // the fixed -1.
    bool Choose(IRegisterSelection&, int start, int usageMode, int runLength, int& location, int& bit) override
    {
        Asked.append(QStringLiteral("start %1 usage %2 run %3").arg(start).arg(usageMode).arg(runLength));
        location = Pick;
        bit = -1;
        return Pick >= 0;
    }
    QStringList Asked;
    // Negative until a test sets it, so a picker that opens unexpectedly is answered as cancelled
    // but still leaves its entry in Asked.
    int Pick = -1;
};

// Finds a row by its exact caption and gives the first match. With no match the result is -1,
// which the callers hand straight to SelectOnly or AddToSelection, so the captions they name have
// to exist in the list.
int RowOf(const TLegacyRowsList& list, const QString& caption)
{
    for (int row = 0; row < list.Count(); ++row)
        if (list.Caption(row) == caption)
            return row;
    return -1;
}

// What a user does when leaving a box: the box loses the focus.
void Leave(QLineEdit* edit)
{
    // The event is built by hand and sent, not posted: sendEvent returns after the box has handled
    // it. The warning and the picker have therefore already run when Leave returns, and the next
    // line of a test can check them. It also needs no window that really has the keyboard focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &out);
}

// Adds a second gateway end to the dialog fixture and puts the scripted picker in place of the
// real one. Source, Target, Relay and Maps are inherited; Maps holds what Source sends, Image what
// Gateway sends. Tests from a unit edit a TMap of Maps, tests from the gateway a TMap240c of
// Image.
class LegacyMappingRegisters : public TLegacyMappingDialogsTest
{
protected:
    // The base set-up has to run first, since the gateway is added to what it prepares. The
    // prompts are cleared last because many tests compare the complete list of messages, and one
    // left from setting up would make them fail.
    void SetUp() override
    {
        TLegacyMappingDialogsTest::SetUp();
        Gateway = Add(QStringLiteral("240-C"), 3);
        ASSERT_NE(Gateway, nullptr);
        Image = TMaps240c::Of(Gateway);
        ASSERT_NE(Image, nullptr);
        TestPrompt().Clear();
    }

    // The dialog on the mapping, filled by `fill`; Apply when it is still
    // open after that.
    template <class TFill> bool Edit(TMapping& mapping, TFill fill, const QList<TMapping*>& set = {})
    {
        // The script is laid down before EditIOMapping is called, because that call returns after
        // the dialog has closed. The fill may close the form itself, so Apply is clicked just when
        // the form is still visible.
        TScriptedModal modal;
        modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
            fill(form);
            if (form.isVisible())
                form.OK_BitBtn->click();
        });
        // An empty set edits the one mapping; a set of several edits them together, with `mapping`
        // as the one the dialog is opened on.
        const bool applied = EditIOMapping(*Source, *Maps, mapping, set);
        // Without this check a dialog that was not shown would go unnoticed, as the expectations
        // inside the fill would simply not run.
        EXPECT_TRUE(modal.ScriptUsedUp());
        return applied;
    }

    // Asks the gateway, not the mapping, so it shows the link as the receiving end holds it. An
    // empty text is what the tests take as "not linked".
    QString RegisterOf(TMapping* mapping) const { return Gateway->GetIncomingMappingText(mapping); }

    TUnit* Gateway = nullptr;
    TMaps240c* Image = nullptr;
    TPickedRegister Picker;
    // Declared after Picker on purpose: members are destroyed in reverse order, so the
    // installation ends while the picker it points to still exists.
    TScopedInstall<IRegisterSelectionDialog*> FPicker{RegisterSelectionDialogSeam(), &Picker};
};

TEST_F(LegacyMappingRegisters, ATypedGatewayRegisterIsCheckedOnLeavingTheBox)
{
    // Register 0 is taken by a mapping already linked.
    TMap* linked = AddIO(QStringLiteral("DIN1"), Gateway, QStringLiteral("-1"));
    QString io;
    // The call does more than look up: it links the mapping to the register given and returns the
    // channel in io. That is why the dialog below offers 1 as the first free register and refuses
    // a typed 0.
    ASSERT_TRUE(Gateway->FindIncomingMapping(linked, QStringLiteral("0"), io));
    TestPrompt().Clear();

    TMap* mapping = NewMapping();
    // Set before the dialog opens, since the picker is asked from inside Leave. 40 is what
    // replaces the refused 0.
    Picker.Pick = 40;
    EXPECT_TRUE(Edit(*mapping, [&](TMappingConfig_Form& form) {
        form.OrigIO_ListView->SelectOnly(RowOf(*form.OrigIO_ListView, QStringLiteral("Digital Input 2")));
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(Gateway));
        EXPECT_EQ(form.DestIO_Label->text(), QStringLiteral("I/O Register"));
        EXPECT_FALSE(form.DestImage_SpeedButton->isHidden());
        EXPECT_EQ(form.DestIO_Edit->text(), QStringLiteral("1")) << "the first free register";

        // Not a number: refused and cleared.
        form.DestIO_Edit->clear();
        // Key events are used instead of setText because the check depends on the box having been
        // typed in; the later part of this test sets "zz" with setText and leaves without a
        // message.
        QTest::keyClicks(form.DestIO_Edit, QStringLiteral("4x"));
        Leave(form.DestIO_Edit);
        EXPECT_EQ(TestPrompt().Texts(),
                  QStringList{QStringLiteral("I/O Register Error : A valid integer must be provided.")});
        EXPECT_TRUE(form.DestIO_Edit->text().isEmpty());
        // Text that is no number ends with the message and the cleared box. The picker is kept for
        // a number that cannot be used.
        EXPECT_TRUE(Picker.Asked.isEmpty());

        // A register in use: the warning, then the picker, whose choice
        // goes into the box.
        TestPrompt().Clear();
        QTest::keyClicks(form.DestIO_Edit, QStringLiteral("0"));
        Leave(form.DestIO_Edit);
        EXPECT_EQ(
            TestPrompt().Texts(),
            QStringList{QStringLiteral("The Selected I/O Register is used or invalid. Make an alternate selection.")});
        // The refused 0 is not passed on as the starting point; the picker gets -1. Usage 1 is
        // what the destination end asks with, while the same check at the source end, further
        // down, asks with 2.
        EXPECT_EQ(Picker.Asked, QStringList{QStringLiteral("start -1 usage 1 run 1")});
        EXPECT_EQ(form.DestIO_Edit->text(), QStringLiteral("40"));

        // A free register passes silently.
        TestPrompt().Clear();
        form.DestIO_Edit->clear();
        QTest::keyClicks(form.DestIO_Edit, QStringLiteral("41"));
        Leave(form.DestIO_Edit);
        EXPECT_TRUE(TestPrompt().Texts().isEmpty());
        EXPECT_EQ(form.DestIO_Edit->text(), QStringLiteral("41"));
    }));
    // The last register typed is the one linked: 0 was refused, 40 came from the picker, and 41
    // replaced it before Apply.
    EXPECT_EQ(RegisterOf(mapping), QStringLiteral("41"));

    // Leaving a box that was not typed in checks nothing.
    TestPrompt().Clear();
    TMap* untouched = NewMapping();
    // The destination is set on the mapping beforehand, so the dialog opens with the gateway as
    // destination and the box holds a register. "zz" would be refused there if it had been typed.
    untouched->SetDestinationUnit(Gateway->GetUnitID());
    TScriptedModal modal;
    modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
        form.DestIO_Edit->setText(QStringLiteral("zz"));
        Leave(form.DestIO_Edit);
        EXPECT_TRUE(TestPrompt().Texts().isEmpty());
        form.Cancel_BitBtn->click();
    });
    EXPECT_FALSE(EditIOMapping(*Source, *Maps, *untouched));

    // The register a gateway sends from is checked the same way.
    TestPrompt().Clear();
    Picker.Asked.clear();
    Picker.Pick = 44;
    // The gateway is now the source, so its register stands in the origin box and the mapping
    // comes from Image instead of Maps.
    TMap240c* outgoing = Image->AddNewMapping(0, Gateway->GetUnitID());
    modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
        form.OrigIO_Edit->clear();
        // Two refusals in a row: "r" is no number and just clears the box, then 0 is refused as
        // used and the picker puts 44 in its place. The messages checked after the dialog has
        // closed are in that order.
        QTest::keyClicks(form.OrigIO_Edit, QStringLiteral("r"));
        Leave(form.OrigIO_Edit);
        EXPECT_TRUE(form.OrigIO_Edit->text().isEmpty());
        QTest::keyClicks(form.OrigIO_Edit, QStringLiteral("0"));
        Leave(form.OrigIO_Edit);
        EXPECT_EQ(form.OrigIO_Edit->text(), QStringLiteral("44"));
        form.Cancel_BitBtn->click();
    });
    EXPECT_FALSE(EditIOMapping(*Gateway, *Image, *outgoing));
    EXPECT_EQ(
        TestPrompt().Texts(),
        (QStringList{QStringLiteral("I/O Register Error : A valid integer must be provided."),
                     QStringLiteral("The Selected I/O Register is used or invalid. Make an alternate selection.")}));
    // One entry, although the box was left twice: the "r" did not open the picker.
    EXPECT_EQ(Picker.Asked, QStringList{QStringLiteral("start -1 usage 2 run 1")});
}

TEST_F(LegacyMappingRegisters, ThePickersMarkAsManyRegistersAsTheOtherEndChose)
{
    TMap* mapping = NewMapping();
    TScriptedModal modal;
    modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
        // Three inputs need three registers, which is where "run 3" in the expected picker calls
        // comes from.
        for (int row : {0, 1, 2})
            form.OrigIO_ListView->AddToSelection(row);
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(Gateway));
        // The text in the box is the picker's starting point. The first call starts at 12; the
        // picked 20 then stands in the box, so the second call starts at 20.
        form.DestIO_Edit->setText(QStringLiteral("12"));
        Picker.Pick = 20;
        form.DestImage_SpeedButton->click();
        EXPECT_EQ(form.DestIO_Edit->text(), QStringLiteral("20"));
        // The "Select I/O Register" row opens the picker too; cancelled it
        // leaves the box.
        Picker.Pick = -1;
        form.DestIO_ListView->SelectOnly(0);
        EXPECT_EQ(form.DestIO_Edit->text(), QStringLiteral("20"));
        form.Cancel_BitBtn->click();
    });
    EXPECT_FALSE(EditIOMapping(*Source, *Maps, *mapping));
    EXPECT_EQ(Picker.Asked,
              (QStringList{QStringLiteral("start 12 usage 1 run 3"), QStringLiteral("start 20 usage 1 run 3")}));

    // A gateway source: the picker for the register the mapping sends,
    // over the mapping count when no more than one output is chosen.
    Picker.Asked.clear();
    TMap240c* outgoing = Image->AddNewMapping(0, Gateway->GetUnitID());
    modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
        EXPECT_EQ(form.OrigIO_Label->text(), QStringLiteral("I/O Register"));
        EXPECT_FALSE(form.OrigImage_SpeedButton->isHidden());
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(Target));
        // One output chosen leaves the run at the mapping count, here 1. Adding row 1 further down
        // makes two outputs, so the second picker call asks for a run of 2. It starts at 33, the
        // register the first call picked.
        form.DestIO_ListView->SelectOnly(0);
        Picker.Pick = 33;
        form.OrigImage_SpeedButton->click();
        EXPECT_EQ(form.OrigIO_Edit->text(), QStringLiteral("33"));
        form.DestIO_ListView->AddToSelection(1);
        // Row 0 of the origin list opens the picker in the same way as the button. Pick is still
        // 33, so the box would not change.
        form.OrigIO_ListView->SelectOnly(0);
        form.Cancel_BitBtn->click();
    });
    EXPECT_FALSE(EditIOMapping(*Gateway, *Image, *outgoing));
    EXPECT_EQ(Picker.Asked,
              (QStringList{QStringLiteral("start 0 usage 2 run 1"), QStringLiteral("start 33 usage 2 run 2")}));
}

TEST_F(LegacyMappingRegisters, SeveralInputsToAGatewayTakeItsNextFreeRegisters)
{
    // Register 11 is taken already: the run steps over it.
    TMap* linked = AddIO(QStringLiteral("DIN4"), Gateway, QStringLiteral("-1"));
    QString io;
    // Links the mapping to register 11 in the middle of the run to come, which makes the run's
    // numbering jump.
    ASSERT_TRUE(Gateway->FindIncomingMapping(linked, QStringLiteral("11"), io));
    TestPrompt().Clear();

    TMap* mapping = NewMapping();
    const int count = Maps->Count();
    // The form outlives its modal run, so the mappings it made for the further inputs can be read
    // from it after Edit has returned.
    TMappingConfig_Form& form = *TheMappingConfig_Form();
    ASSERT_TRUE(Edit(*mapping, [&](TMappingConfig_Form& shown) {
        for (const char* input : {"Digital Input 1", "Digital Input 2", "Digital Input 3"})
            shown.OrigIO_ListView->AddToSelection(RowOf(*shown.OrigIO_ListView, QLatin1String(input)));
        shown.DestUnit_ListView->SelectRow(shown.DestUnit_ListView->RowOfUnit(Gateway));
        // Apply takes the text in the box whether it was typed or set. What setText leaves out is
        // the check on leaving the box.
        shown.DestIO_Edit->setText(QStringLiteral("10"));
    }));
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(QLatin1Char('|')).toStdString();
    // The edited mapping takes the first input itself, so three inputs add two mappings and not
    // three.
    ASSERT_EQ(Maps->Count(), count + 2);
    const QList<TMapping*> further = form.GetFurtherMappings();
    ASSERT_EQ(further.size(), 2);
    EXPECT_EQ(mapping->GetSourceIOName(), QStringLiteral("DIN1"));
    EXPECT_EQ(further.at(0)->GetSourceIOName(), QStringLiteral("DIN2"));
    EXPECT_EQ(further.at(1)->GetSourceIOName(), QStringLiteral("DIN3"));
    // From 10: the first input gets 10, the second would get 11 but that belongs to DIN4 and it
    // takes 12, and the third goes on with 13. The free registers are handed out in the order of
    // the inputs.
    EXPECT_EQ((QStringList{RegisterOf(mapping), RegisterOf(further.at(0)), RegisterOf(further.at(1))}),
              (QStringList{QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("13")}));
}

TEST_F(LegacyMappingRegisters, OneGatewayOutputRunsOverTheOutputsChosen)
{
    TMap240c* outgoing = Image->AddNewMapping(0, Gateway->GetUnitID());
    const int count = int(Image->AllMappings().size());
    TScriptedModal modal;
    modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
        // The one register given is the start of the run: with two outputs chosen, the edited
        // mapping sends from 50 and the one made for the second output from 51.
        form.OrigIO_Edit->setText(QStringLiteral("50"));
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(Target));
        for (const char* output : {"Digital Output 1", "Digital Output 2"})
            form.DestIO_ListView->AddToSelection(RowOf(*form.DestIO_ListView, QLatin1String(output)));
        form.OK_BitBtn->click();
    });
    ASSERT_TRUE(EditIOMapping(*Gateway, *Image, *outgoing));
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(QLatin1Char('|')).toStdString();
    const QList<TMapping*> further = TheMappingConfig_Form()->GetFurtherMappings();
    ASSERT_EQ(further.size(), 1);
    EXPECT_EQ(int(Image->AllMappings().size()), count + 1);
    // The form hands back general mappings. The cast is needed to read the register a gateway
    // mapping sends from, and it gives null for any other kind.
    auto* second = TMap240c::AsMap240c(further.first());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(outgoing->GetImageLocationText(), QStringLiteral("50"));
    EXPECT_EQ(second->GetImageLocationText(), QStringLiteral("51"));
    EXPECT_EQ(outgoing->GetDestinationUnitRef(), Target->GetUnitID());
    EXPECT_EQ(second->GetDestinationUnitRef(), Target->GetUnitID());
    // Checks that the outputs were shared out, one for each mapping, without fixing which of the
    // two got which.
    EXPECT_NE(outgoing->GetDestinationIOName(), second->GetDestinationIOName());
}

TEST_F(LegacyMappingRegisters, AnN8DestinationOffersItsOutputRegisters)
{
    TUnit* n8 = Add(QStringLiteral("N8"), 12);
    ASSERT_NE(n8, nullptr);
    // A float over two registers is offered once, by its first register.
    const TIORegisterDescriptionArray registers = RemoveUpperWordsOfTwoRegisterTypes(
        n8->GetIORegisterDescriptions(0, {TIOTypeBroad::tIOB_DigOut, TIOTypeBroad::tIOB_AnalogueOut}));
    // The script below uses the first two registers, one picked in the unit's own picker and one
    // selected as a row, so fewer than two would index past the end.
    ASSERT_GE(registers.size(), 2);
    TestPrompt().Clear();
    TMap* mapping = NewMapping();
    TScriptedModal modal;
    modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
        form.OrigIO_ListView->SelectOnly(0);
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(n8));
        EXPECT_EQ(form.GetDestinationMode(), TMappingConfig_Form::dmRegisters);
        EXPECT_EQ(form.DestIO_Label->text(), QStringLiteral("I/O Register"));
        // The extra row is "Select I/O Register" at the top. Register i of the array therefore
        // stands on row i + 1, so row 2 below is registers.at(1).
        ASSERT_EQ(form.DestIO_ListView->Count(), registers.size() + 1);
        EXPECT_EQ(form.DestIO_ListView->Caption(0), QStringLiteral("Select I/O Register"));
        EXPECT_EQ(form.DestIO_Edit->text(), n8->GetOutputName());

        // A register row shows its number and locks the box.
        form.DestIO_ListView->SelectOnly(2);
        EXPECT_EQ(form.DestIO_Edit->text(), QString::number(registers.at(1).Register));
        EXPECT_FALSE(form.DestIO_Edit->isEnabled());
        // An unknown unit takes a typed output again.
        form.DestUnit_ListView->SelectRow(0);
        EXPECT_TRUE(form.DestIO_Edit->isEnabled());
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(n8));
        // Puts the selection back on the second register first, so that the picker's choice of the
        // first one, row 1, is seen as a change.
        form.DestIO_ListView->SelectOnly(2);

        // "Select I/O Register": the unit's own register picker.
        form.DestIO_ListView->SelectOnly(0);
        EXPECT_TRUE(form.DestIO_Edit->isEnabled());
        EXPECT_EQ(form.DestIO_Edit->text(), QString::number(registers.at(0).Register));
        EXPECT_EQ(form.DestIO_ListView->FirstSelectedRow(), 1) << "the picked register's row";

        // Typing selects the row of the register typed, row 0 for none.
        form.DestIO_Edit->clear();
        QTest::keyClicks(form.DestIO_Edit, QString::number(registers.at(1).Register));
        EXPECT_EQ(form.DestIO_ListView->FirstSelectedRow(), 2);
        // The digit is added to what already stands in the box, so a register 12 would become 129.
        // That is no register offered by the unit, and the selection falls back to row 0.
        QTest::keyClicks(form.DestIO_Edit, QStringLiteral("9"));
        EXPECT_EQ(form.DestIO_ListView->FirstSelectedRow(), 0);

        // Apply refuses what is no register.
        TestPrompt().Clear();
        // Set and not typed, so the text reaches Apply without any earlier check. Apply itself has
        // to refuse it and keep the dialog open, after which the same dialog is used to finish
        // properly.
        form.DestIO_Edit->setText(QStringLiteral("1x"));
        form.OK_BitBtn->click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Invalid Destination I/O Register Selection")});
        TestPrompt().Clear();
        form.DestIO_Edit->setText(QString::number(registers.at(1).Register));
        form.OK_BitBtn->click();
    });
    // Registered before EditIOMapping starts, because the selector opens while the mapping
    // dialog's own script is still running.
    modal.Expect<TForm_ViewUnitIOSelector>([&](TForm_ViewUnitIOSelector& selector) {
        selector.Edit_Address->setText(QString::number(registers.at(0).Register));
        selector.BitBtn_OK->click();
    });
    EXPECT_TRUE(EditIOMapping(*Source, *Maps, *mapping));
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(n8->GetIncomingMappingText(mapping), QString::number(registers.at(1).Register));
}

TEST_F(LegacyMappingRegisters, ASetBetweenTwoGatewaysMovesFromTheTypedRegisters)
{
    TUnit* far = Add(QStringLiteral("240-C"), 30);
    ASSERT_NE(far, nullptr);
    TestPrompt().Clear();
    // Two registers of one gateway to two of the other, made with the
    // mapping count.
    TMap240c* first = Image->AddNewMapping(0, Gateway->GetUnitID());
    TScriptedModal modal;
    modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
        form.OrigIO_Edit->setText(QStringLiteral("60"));
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(far));
        EXPECT_FALSE(form.NumMappings_SpinEdit->isHidden());
        // With single registers at both ends there is no selection to count, so the spin box says
        // how many mappings to make. Two from 60 to 70 gives 60 to 70 and 61 to 71.
        form.NumMappings_SpinEdit->setValue(2);
        form.DestIO_Edit->setText(QStringLiteral("70"));
        form.OK_BitBtn->click();
    });
    ASSERT_TRUE(EditIOMapping(*Gateway, *Image, *first));
    // The second mapping is found by elimination: it goes to the same far gateway and is not the
    // first. That works because these two are the gateway's only mappings to it.
    TMap240c* second = nullptr;
    for (TMap240c* mapping : Image->AllMappings())
        if (mapping != first && mapping->GetDestinationUnitRef() == first->GetDestinationUnitRef())
            second = mapping;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetImageLocationText(), QStringLiteral("60"));
    EXPECT_EQ(second->GetImageLocationText(), QStringLiteral("61"));
    EXPECT_EQ(far->GetIncomingMappingText(first), QStringLiteral("70"));
    EXPECT_EQ(far->GetIncomingMappingText(second), QStringLiteral("71"));

    // Edited together: the count shows the set; typed registers are where
    // the set starts.
    modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
        EXPECT_FALSE(form.NumMappings_SpinEdit->isHidden());
        EXPECT_FALSE(form.NumMappings_SpinEdit->isEnabled());
        EXPECT_EQ(form.NumMappings_SpinEdit->value(), 2);
        form.OrigIO_Edit->clear();
        // Both starts are typed, so both ends move together: 60 and 61 become 80 and 81, and 70
        // and 71 become 90 and 91. The mappings stay the same objects, which is why first and
        // second can still be read afterwards.
        QTest::keyClicks(form.OrigIO_Edit, QStringLiteral("80"));
        form.DestIO_Edit->clear();
        QTest::keyClicks(form.DestIO_Edit, QStringLiteral("90"));
        form.OK_BitBtn->click();
    });
    ASSERT_TRUE(EditIOMapping(*Gateway, *Image, *first, {first, second}));
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(first->GetImageLocationText(), QStringLiteral("80"));
    EXPECT_EQ(second->GetImageLocationText(), QStringLiteral("81"));
    EXPECT_EQ(far->GetIncomingMappingText(first), QStringLiteral("90"));
    EXPECT_EQ(far->GetIncomingMappingText(second), QStringLiteral("91"));
}

TEST_F(LegacyMappingRegisters, AMultiEditRunKeepsTheLinkedRegistersUnlessOneIsTyped)
{
    // Two inputs linked to registers 10 and 20; the next free above 30 is
    // 32.
    const auto link = [&](const char* input, const char* location) {
        TMap* mapping = AddIO(QLatin1String(input), Gateway, QStringLiteral("-1"));
        QString io;
        EXPECT_TRUE(Gateway->FindIncomingMapping(mapping, QLatin1String(location), io));
        // FindIncomingMapping links the mapping in the gateway and returns the channel it uses.
        // The mapping has to store that channel as its destination, or its own end would not name
        // the link.
        mapping->SetDestinationIO(io);
        return mapping;
    };
    TMap* first = link("DIN1", "10");
    TMap* second = link("DIN2", "20");
    // Takes 31, so the typed run starting at 30 cannot simply count up: the first mapping gets 30
    // and the second steps over to 32.
    link("DIN3", "31");
    ASSERT_EQ((QStringList{RegisterOf(first), RegisterOf(second)}),
              (QStringList{QStringLiteral("10"), QStringLiteral("20")}));
    const int count = Maps->Count();
    const int links = int(Image->AllMappings().size());
    // The cases run in order on the same two mappings, and each starts from what the one before
    // left. "untouched again" expects 30 and 32 because "typed" moved them there; on its own or in
    // another order it would fail.
    struct TCase
    {
        const char* Name;
        const char* Typed; // nullptr: nothing typed
        const char* First;
        const char* Second;
    };
    for (const TCase& c : {TCase{"untouched", nullptr, "10", "20"}, TCase{"typed", "30", "30", "32"},
                           TCase{"untouched again", nullptr, "30", "32"}}) {
        SCOPED_TRACE(c.Name);
        TestPrompt().Clear();
        EXPECT_TRUE(Edit(*first,
                         [&](TMappingConfig_Form& form) {
                             EXPECT_EQ(form.OrigIO_ListView->SelectedRows().size(), 2) << "both inputs of the set";
                             if (c.Typed) {
                                 // Clearing and typing marks the box as the user's entry. In the
                                 // cases without text the box is left alone, although it shows a
                                 // register, and then both links keep their own registers instead
                                 // of being numbered from it.
                                 form.DestIO_Edit->clear();
                                 QTest::keyClicks(form.DestIO_Edit, QLatin1String(c.Typed));
                             }
                         },
                         {first, second}));
        EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(QLatin1Char('|')).toStdString();
        // Two inputs for a set of two: the existing mappings and their links are used again. A
        // count that grew would mean the run had treated the second input as a further mapping.
        EXPECT_EQ(Maps->Count(), count) << "no mapping added";
        EXPECT_EQ(int(Image->AllMappings().size()), links) << "no link added";
        EXPECT_EQ(first->GetSourceIOName(), QStringLiteral("DIN1"));
        EXPECT_EQ(second->GetSourceIOName(), QStringLiteral("DIN2"));
        EXPECT_EQ((QStringList{RegisterOf(first), RegisterOf(second)}),
                  (QStringList{QLatin1String(c.First), QLatin1String(c.Second)}));
    }
}

TEST_F(LegacyMappingRegisters, ARunThatRunsOutOfImageLocationsStopsWithTheError)
{
    // Only registers 10 and 11 are free.
    for (int n = 0; n < TMaps240c::LocationCount; ++n)
        if (n != 10 && n != 11)
            Image->UseImageLocation(QString::number(n), false);
    TMap* mapping = NewMapping();
    // Taken after NewMapping, so the edited mapping counts as there before. The loop below
    // therefore looks at the further mappings the run made.
    const QStringList before = Ids();
    TestPrompt().Clear();
    const bool applied = Edit(*mapping, [&](TMappingConfig_Form& form) {
        for (const char* input : {"Digital Input 1", "Digital Input 2", "Digital Input 3"})
            form.OrigIO_ListView->AddToSelection(RowOf(*form.OrigIO_ListView, QLatin1String(input)));
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(Gateway));
        // The box offers the first of the two free registers. Three inputs are chosen, so the run
        // can take 10 and 11 and has nothing for the third, which gives the one message and a
        // refused dialog.
        EXPECT_EQ(form.DestIO_Edit->text(), QStringLiteral("10"));
    });
    EXPECT_FALSE(applied);
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Error: Out of I/O Registers")});
    // No half-made mapping is left behind: the lists hold what was there
    // and what was made in full.
    Maps = MapsOf(Source);
    for (int i = 0; i < Maps->Count(); ++i) {
        TMapping* left = Maps->Item(i);
        if (before.contains(left->GetID()))
            continue;
        SCOPED_TRACE(left->GetSourceIOName().toStdString());
        // A destination that is empty or "-1" marks a mapping without a unit. A mapping made by
        // the run may have neither that nor an empty register.
        EXPECT_FALSE(left->GetDestinationUnitRef().isEmpty() || left->GetDestinationUnitRef() == QLatin1String("-1"));
        EXPECT_FALSE(RegisterOf(left).isEmpty());
    }

    // The dialog is not left in its run: the next use applies normally.
    TMap* next = Maps->AddNewMapping(Maps->Count(), Source->GetUnitID());
    TestPrompt().Clear();
    EXPECT_TRUE(Edit(*next, [&](TMappingConfig_Form& form) {
        form.OrigIO_ListView->SelectOnly(RowOf(*form.OrigIO_ListView, QStringLiteral("Digital Input 4")));
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(Target));
        form.DestIO_ListView->SelectOnly(0);
    }));
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(QLatin1Char('|')).toStdString();
}

// ---- A gateway without free channels at its address ------------------------------------------------------

class GatewayWithoutChannels : public LegacyMappingRegisters
{
protected:
    void SetUp() override
    {
        // Calls the base fixture directly and not LegacyMappingRegisters::SetUp, which would add a
        // gateway at address 3. Gateway and Image are filled here instead, so the inherited
        // helpers work on the gateway at 95.
        TLegacyMappingDialogsTest::SetUp();
        // At 95 the gateway can only take a virtual address by moving.
        Gateway = Add(QStringLiteral("240-C"), 95);
        ASSERT_NE(Gateway, nullptr);
        Image = TMaps240c::Of(Gateway);
        ASSERT_NE(Image, nullptr);
        // Every channel of the source's route to the gateway in use.
        const int channels = Source->Capabilities().Num_OPChannels;
        ASSERT_GT(channels, 0);
        // Uses up one channel per turn, each on the next free register. The same input serves for
        // all of them, since it is the channels towards the gateway that have to run out and not
        // the inputs or the registers.
        for (int i = 0; i < channels; ++i) {
            TMap* mapping = AddIO(QStringLiteral("DIN1"), Gateway, QStringLiteral("-1"));
            QString io;
            ASSERT_TRUE(Gateway->FindIncomingMapping(mapping, Image->FirstFreeImageLocation(), io));
            mapping->SetDestinationIO(io);
        }
        TestPrompt().Clear();
    }
    // The opening of the question, with the unit's name put in. The tests compare it with
    // startsWith, so whatever follows in the message is left open.
    static QString ChangeQuestion(const QString& name)
    {
        return QStringLiteral("The Unit Address for %1 must be changed to allow virtual addresses to be added.")
            .arg(name);
    }
};

TEST_F(GatewayWithoutChannels, RefusingTheAddressChangeRunsOutOfVirtualAddresses)
{
    TMap* mapping = NewMapping();
    // The ID is kept because the refused mapping is deleted by the dialog. After Edit the pointer
    // must not be used, and the lists are asked by ID.
    const QString id = mapping->GetID();
    // Answers the question about the address. With No there is no way left to get a channel, so
    // the second message follows.
    TestPrompt().Answer(mrNo);
    EXPECT_FALSE(Edit(*mapping, [&](TMappingConfig_Form& form) {
        form.OrigIO_ListView->SelectOnly(RowOf(*form.OrigIO_ListView, QStringLiteral("Digital Input 2")));
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(Gateway));
    }));
    const QStringList texts = TestPrompt().Texts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts.at(0).startsWith(ChangeQuestion(Gateway->GetUnitName())));
    EXPECT_TRUE(
        texts.at(1).startsWith(QStringLiteral("There are no free virtual addresses that are suitable for the unit %1.")
                                   .arg(Gateway->GetUnitName())));
    EXPECT_EQ(Maps->FindByID(id), nullptr) << "the mapping is deleted";
    EXPECT_EQ(Gateway->GetAddressText(), QStringLiteral("95"));
}

TEST_F(GatewayWithoutChannels, AnAddressChangeInARunAppliesThePairAgain)
{
    // Alone: the mapping is deleted and the gateway moves.
    TMap* single = NewMapping();
    const QString id = single->GetID();
    TestPrompt().Answer(mrYes);
    // False although the user said Yes: the move costs the single mapping, so nothing was applied.
    // In a run, as tested further down, the mapping is made again instead.
    EXPECT_FALSE(Edit(*single, [&](TMappingConfig_Form& form) {
        form.OrigIO_ListView->SelectOnly(RowOf(*form.OrigIO_ListView, QStringLiteral("Digital Input 2")));
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(Gateway));
    }));
    EXPECT_EQ(TestPrompt().Texts().size(), 1) << "no message beyond the question";
    // The lists are loaded again after the move.
    Maps = MapsOf(Source);
    EXPECT_EQ(Maps->FindByID(id), nullptr);
    // Checks just that the address changed. Which address the gateway moves to is left open.
    EXPECT_NE(Gateway->GetAddressText(), QStringLiteral("95"));
}

// A mapping that stood before the dialog and is moved to the gateway: the
// gateway's refusal (no virtual address left, or the address change that
// makes the mapping to be added again) leaves it as it was, in the list and
// in the table, whichever the answer to the address change.
TEST_F(GatewayWithoutChannels, AnEditedMappingTheGatewayRefusesStaysAsItWas)
{
    // No has to come first. Yes moves the gateway away from 95, and the refusal for want of a
    // channel at that address could then no longer be brought about in the second turn.
    for (const int answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer == mrNo ? "No" : "Yes");
        // Goes through a repeater and to a named output, so there is something in each of these
        // fields that a half-applied edit could lose.
        TMap* mapping = AddIO(QStringLiteral("DIN2"), Target, QStringLiteral("DOT1"), {Relay->GetUnitID()});
        const QString id = mapping->GetID();
        // The order here has to match the list read from the table record at the end of the loop,
        // as both are compared with the same `before`: input, unit, output, two repeaters and
        // kind.
        const auto fields = [](const TMapping& m) {
            return QStringList{m.GetSourceIOName(), m.GetDestinationUnitRef(), m.GetDestinationIOName(),
                               m.GetRepeater(1),    m.GetRepeater(2),          m.GetKindText()};
        };
        const QStringList before = fields(*mapping);
        TestPrompt().Clear();
        TestPrompt().Answer(answer);
        EXPECT_FALSE(Edit(*mapping, [&](TMappingConfig_Form& form) {
            form.OrigIO_ListView->SelectOnly(RowOf(*form.OrigIO_ListView, QStringLiteral("Digital Input 3")));
            form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(Gateway));
            // Together with the other input and the other unit, this changes the source, the
            // destination and the first repeater, so a field that is not put back shows up in the
            // comparison.
            form.SandF_ComboBox[0]->ShowText(QStringLiteral("None"));
        }));
        // value(0) gives an empty text when there is no message at all, so the check fails cleanly
        // instead of reading past the end of the list.
        EXPECT_TRUE(TestPrompt().Texts().value(0).startsWith(ChangeQuestion(Gateway->GetUnitName())));
        // The lists may have been loaded again after a move.
        Maps = MapsOf(Source);
        TMap* kept = Maps->FindByID(id);
        ASSERT_NE(kept, nullptr) << "the mapping is kept";
        EXPECT_EQ(fields(*kept), before);
        // The fields alone would not show a link left behind in the gateway, so the gateway is
        // asked as well.
        EXPECT_TRUE(RegisterOf(kept).isEmpty());
        TMappingsDB& table = *MappingsDB();
        QStringList stored;
        // Reads the stored rows directly, since the mapping in memory could be right while the
        // table still held the edit. If no row has the ID, `stored` stays empty and the comparison
        // fails.
        for (int row = 0; row < table.GetLiveCount(); ++row) {
            TMappingsRecord record;
            if (table.ReadRecord(row, record) && record.ID == id)
                stored = {record.FRMIO, record.TOADDR, record.TOIO, record.SANDF1, record.SANDF2, record.TYPE};
        }
        EXPECT_EQ(stored, before);
    }
}

TEST_F(GatewayWithoutChannels, InARunTheMappingAfterTheAddressChangeIsMadeOnceMore)
{
    // One channel left: the first input takes it, the second moves the
    // gateway and is applied again to a new mapping.
    ASSERT_TRUE(Maps->FindByID(Maps->Item(Maps->Count() - 1)->GetID()));
    // This takes the mapping's link out of the gateway, as the set fixture below shows with the
    // register empty after the same call. It has to come before the delete, because it needs the
    // mapping, and it is what frees the one channel.
    Gateway->ContainsIncomingMapping(Maps->Item(Maps->Count() - 1));
    Maps->DeleteMappingByID(Maps->Item(Maps->Count() - 1)->GetID());
    TMap* mapping = NewMapping();
    const QString id = mapping->GetID();
    // Counted with the edited mapping already in the list. The second input adds one, that one is
    // deleted when the gateway moves, and its replacement is added, so the end is count + 1.
    const int count = Maps->Count();
    TestPrompt().Answer(mrYes);
    ASSERT_TRUE(Edit(*mapping, [&](TMappingConfig_Form& form) {
        for (const char* input : {"Digital Input 2", "Digital Input 3"})
            form.OrigIO_ListView->AddToSelection(RowOf(*form.OrigIO_ListView, QLatin1String(input)));
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(Gateway));
    }));
    EXPECT_EQ(TestPrompt().Texts().size(), 1);
    EXPECT_NE(Gateway->GetAddressText(), QStringLiteral("95"));
    // The first mapping and the one made again, in the lists loaded again
    // after the move; the one that asked is gone.
    Maps = MapsOf(Source);
    mapping = Maps->FindByID(id);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(Maps->Count(), count + 1);
    // The replacement is the newest mapping and so the last in the list. The first one is found by
    // its ID, because its pointer may date from before the lists were loaded again.
    TMapping* again = Maps->Item(Maps->Count() - 1);
    EXPECT_EQ(mapping->GetSourceIOName(), QStringLiteral("DIN2"));
    EXPECT_EQ(again->GetSourceIOName(), QStringLiteral("DIN3"));
    EXPECT_FALSE(RegisterOf(mapping).isEmpty());
    EXPECT_FALSE(RegisterOf(again).isEmpty());
    EXPECT_NE(RegisterOf(mapping), RegisterOf(again));
}

// ---- A set between two gateways, the far one without free channels ---------------------------------------

class GatewaySetWithoutChannels : public LegacyMappingRegisters
{
protected:
    void SetUp() override
    {
        // Unlike the fixture above, this one keeps the gateway at 3, which is the source here; the
        // far gateway at 95 is the one that runs short.
        LegacyMappingRegisters::SetUp();
        // At 95 the far gateway can only take a virtual address by moving.
        Far = Add(QStringLiteral("240-C"), 95);
        ASSERT_NE(Far, nullptr);
        TestPrompt().Clear();
    }

    // Two registers of the gateway to two of the far one, made with the
    // mapping count; the second is then no longer linked.
    void MakeSetWithTheSecondUnlinked()
    {
        First = Image->AddNewMapping(0, Gateway->GetUnitID());
        TScriptedModal modal;
        modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
            form.OrigIO_Edit->setText(QStringLiteral("60"));
            form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(Far));
            form.NumMappings_SpinEdit->setValue(2);
            form.DestIO_Edit->setText(QStringLiteral("70"));
            form.OK_BitBtn->click();
        });
        ASSERT_TRUE(EditIOMapping(*Gateway, *Image, *First));
        for (TMap240c* mapping : Image->AllMappings())
            if (mapping != First && mapping->GetDestinationUnitRef() == First->GetDestinationUnitRef())
                Second = mapping;
        ASSERT_NE(Second, nullptr);
        ASSERT_EQ(FarRegisterOf(Second), QStringLiteral("71"));
        // The channel is checked before the link is taken away, because the tests build on the
        // second mapping holding "#2" while the first holds another one.
        ASSERT_EQ(Second->GetDestinationIOName(), QStringLiteral("#2"));
        // Takes the link out of the far gateway and reports that there was one. The mapping itself
        // still names "#2" as its destination, which gives the state the tests need: a channel
        // named at one end and read by nothing at the other.
        ASSERT_TRUE(Far->ContainsIncomingMapping(Second));
        ASSERT_TRUE(FarRegisterOf(Second).isEmpty());
        TestPrompt().Clear();
    }

    // `count` further mappings of the gateway to the far one, made as the
    // mapping count makes them.
    void AddFurther(int count, const char* farStart)
    {
        // The count passed includes First itself, hence the one added. farStart is where the
        // further mappings begin to look for registers in the far gateway, well away from 70 and
        // 71.
        Image->AddRegisterMappings(First, QLatin1String(farStart), count + 1);
        EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(QLatin1Char('|')).toStdString();
        TestPrompt().Clear();
    }

    QString FarRegisterOf(TMapping* mapping) const { return Far->GetIncomingMappingText(mapping); }

    // The channels the far gateway reads, as "address channel", one per
    // mapping linked into it.
    QStringList FarChannels() const
    {
        // Collected from the far gateway's own side, so a mapping that names a channel without
        // being linked does not appear. Two equal entries mean that two mappings read the same
        // channel.
        QStringList channels;
        for (TRmt240c* remote : TMaps240c::Of(Far)->RealRemotes())
            for (const auto& mapping : remote->Items())
                if (mapping->IsInputMapping())
                    channels.append(remote->Row().T240CADDR + QLatin1Char(' ') + mapping->GetRemoteIO());
        return channels;
    }
    static bool NoneTwice(const QStringList& list)
    {
        // A set drops repeated entries, so the sizes differ as soon as one entry occurs twice. An
        // empty list passes.
        return QSet<QString>(list.begin(), list.end()).size() == list.size();
    }

    // Each mapping of the gateway to the far one with its far register.
    QStringList FarRegisters() const
    {
        // Entries read like "61>71", or "61>" for a mapping without a link. They are sorted so
        // that two states can be compared whatever order the mappings are held in.
        QStringList registers;
        for (TMap240c* mapping : TMaps240c::Of(Gateway)->AllMappings())
            registers.append(mapping->GetImageLocationText() + QLatin1String(">") + FarRegisterOf(mapping));
        registers.sort();
        return registers;
    }

    bool ApplySet()
    {
        // Applies the set without changing anything in the dialog, so whatever happens comes from
        // linking the set again. First and Second must still exist when this is called.
        TScriptedModal modal;
        modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) { form.OK_BitBtn->click(); });
        const bool applied = EditIOMapping(*Gateway, *TMaps240c::Of(Gateway), *First, {First, Second});
        EXPECT_TRUE(modal.ScriptUsedUp());
        return applied;
    }

    TUnit* Far = nullptr;
    TMap240c* First = nullptr;
    TMap240c* Second = nullptr;
};

TEST_F(GatewaySetWithoutChannels, AMappingWhoseLinkWasTakenAwayKeepsItsChannel)
{
    MakeSetWithTheSecondUnlinked();
    // Every channel but the second's is taken; the second's stays held.
    const int channels = Gateway->Capabilities().Num_OPChannels;
    // First and Second account for two channels, so this fills the rest. With 8 channels, 6 are
    // added; the far gateway then reads 7, as the second is not linked, and "#2" must be the one
    // missing.
    AddFurther(channels - 2, "300");
    const QStringList taken = FarChannels();
    ASSERT_EQ(taken.size(), channels - 1);
    EXPECT_FALSE(taken.contains(QStringLiteral("%1 #2").arg(Far->GetUnitID())));

    // Applied again, the second is linked on its own channel: nothing to
    // ask, nothing moves.
    const QStringList before = FarRegisters();
    EXPECT_TRUE(ApplySet());
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Far->GetAddressText(), QStringLiteral("95"));
    EXPECT_EQ(Second->GetDestinationIOName(), QStringLiteral("#2"));
    EXPECT_EQ(FarRegisterOf(Second), QStringLiteral("71"));
    // Shown again untouched, the set keeps its registers at both ends.
    EXPECT_EQ(First->GetImageLocationText(), QStringLiteral("60"));
    EXPECT_EQ(Second->GetImageLocationText(), QStringLiteral("61"));
    EXPECT_EQ(FarRegisterOf(First), QStringLiteral("70"));
    EXPECT_EQ(FarChannels().size(), channels);
    EXPECT_TRUE(NoneTwice(FarChannels()));
    // The others keep their registers.
    QStringList after = FarRegisters();
    // The second's entry is the expected difference: "61>" before and "61>71" after. With it taken
    // out of both lists, the remaining ones have to be equal.
    after.removeOne(QStringLiteral("61>71"));
    QStringList unlinked = before;
    unlinked.removeOne(QStringLiteral("61>"));
    EXPECT_EQ(after.join(QLatin1Char(' ')), unlinked.join(QLatin1Char(' ')));
}

// As a project saved before could hold it: the second names channel 7,
// which a further mapping reads, and the far gateway has no channel left.
class GatewaySetNamingAChannelAnotherReads : public GatewaySetWithoutChannels
{
protected:
    void SetUp() override
    {
        GatewaySetWithoutChannels::SetUp();
        MakeSetWithTheSecondUnlinked();
        const int channels = Gateway->Capabilities().Num_OPChannels;
        AddFurther(channels - 2, "300");
        // Naming "#7" lets go of "#2", so one more mapping finds a channel. With 8 channels the
        // far gateway then reads the first, the 6 further ones and this last one, 8 in all, while
        // the second names a channel that one of them reads.
        Second->SetDestinationIO(QStringLiteral("#7"));
        AddFurther(1, "600");
        ASSERT_EQ(FarChannels().size(), channels);
        // What the others read, without the second's share of channel 7.
        Others = FarRegisters();
        // The entry is built with whatever register the far gateway gives for the second, because
        // "#7" can lead it to the register of the mapping that really reads that channel.
        Others.removeOne(QStringLiteral("61>") + FarRegisterOf(Second));
    }
    QStringList Others;
};

TEST_F(GatewaySetNamingAChannelAnotherReads, RefusingTheAddressChangeStopsWithTheMessage)
{
    // Kept as text since the second mapping is deleted in the course of this, and the lists are
    // then searched by ID.
    const QString secondId = Second->GetID();
    TestPrompt().Answer(mrNo);
    EXPECT_FALSE(ApplySet());
    const QStringList texts = TestPrompt().Texts();
    ASSERT_EQ(texts.size(), 2) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(
        texts.at(1).startsWith(QStringLiteral("There are no free virtual addresses that are suitable for the unit %1.")
                                   .arg(Far->GetUnitName())));
    EXPECT_EQ(Far->GetAddressText(), QStringLiteral("95"));
    // The second is deleted; the others read what they read.
    EXPECT_EQ(Image->FindMappingByID(secondId), nullptr);
    // The refused mapping must not leave its share of channel 7 behind, and the mapping that reads
    // the channel must keep its link.
    EXPECT_TRUE(NoneTwice(FarChannels()));
    QStringList after = FarRegisters();
    EXPECT_EQ(after.join(QLatin1Char(' ')), Others.join(QLatin1Char(' ')));
}

TEST_F(GatewaySetNamingAChannelAnotherReads, YesMovesTheFarGatewayAndMakesTheSecondAgain)
{
    const QString secondId = Second->GetID();
    // The total stays the same: the second mapping is deleted and one new mapping takes its place.
    const int count = int(Image->AllMappings().size());
    QStringList before = Others;
    TestPrompt().Answer(mrYes);
    EXPECT_TRUE(ApplySet());
    const QStringList texts = TestPrompt().Texts();
    ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.at(0).startsWith(
        QStringLiteral("The Unit Address for %1 must be changed to allow virtual addresses to be added.")
            .arg(Far->GetUnitName())));
    EXPECT_NE(Far->GetAddressText(), QStringLiteral("95"));

    // The second was made once more on a new mapping with a link of its
    // own; no channel is read twice and the others keep their registers.
    Image = TMaps240c::Of(Gateway);
    EXPECT_EQ(Image->FindMappingByID(secondId), nullptr);
    EXPECT_EQ(int(Image->AllMappings().size()), count);
    EXPECT_TRUE(NoneTwice(FarChannels()));
    // The new mapping has another ID, so it is found by the register it sends from. It keeps 61,
    // the register of the mapping it replaces.
    TMap240c* again = nullptr;
    for (TMap240c* mapping : Image->AllMappings())
        if (mapping->GetImageLocationText() == QLatin1String("61"))
            again = mapping;
    ASSERT_NE(again, nullptr) << FarRegisters().join(QLatin1Char(' ')).toStdString();
    // Which far register the new link gets is left open; it just has to have one. Its entry is
    // then taken out so that the rest can be compared with the state before.
    const QString linked = FarRegisterOf(again);
    EXPECT_FALSE(linked.isEmpty());
    QStringList after = FarRegisters();
    after.removeOne(QStringLiteral("61>") + linked);
    EXPECT_EQ(after.join(QLatin1Char(' ')), before.join(QLatin1Char(' ')));
}

// A run of three made with the mapping count when one channel of the route
// to the far gateway is left: the first takes it, the second needs a
// virtual address and so the far gateway to move, answered as given.
class CountRunWithoutChannels : public GatewaySetWithoutChannels
{
protected:
    // Carries out one run and checks its outcome. `moves` says whether the far gateway leaves
    // address 95, `made` lists the sending registers that must exist afterwards, and `messages` is
    // the number of prompts including the question.
    void Run(int answer, bool moves, const QStringList& made, int messages)
    {
        MakeSetWithTheSecondUnlinked();
        const int channels = Gateway->Capabilities().Num_OPChannels;
        // The second holds its channel, one more is free.
        AddFurther(channels - 3, "300");
        ASSERT_EQ(FarChannels().size(), channels - 2);
        const int count = int(Image->AllMappings().size());

        TMap240c* run = Image->AddNewMapping(0, Gateway->GetUnitID());
        TestPrompt().Answer(answer);
        TScriptedModal modal;
        modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
            form.OrigIO_Edit->setText(QStringLiteral("1000"));
            form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(Far));
            form.NumMappings_SpinEdit->setValue(3);
            form.DestIO_Edit->setText(QStringLiteral("2000"));
            form.OK_BitBtn->click();
        });
        // True with either answer: the edited mapping takes the last free channel before the
        // question comes up, so something was applied even when the run stops there.
        EXPECT_TRUE(EditIOMapping(*Gateway, *Image, *run));
        const QStringList texts = TestPrompt().Texts();
        ASSERT_EQ(texts.size(), messages) << texts.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(
            texts.at(0).startsWith(QStringLiteral("The Unit Address for %1 must be changed").arg(Far->GetUnitName())));
        if (messages > 1) {
            EXPECT_TRUE(texts.at(1).startsWith(QStringLiteral("There are no free virtual addresses")));
        }
        EXPECT_EQ(Far->GetAddressText() != QLatin1String("95"), moves);

        // Made in full or not at all; no channel read twice.
        Image = TMaps240c::Of(Gateway);
        // Collects the mappings sent from 1000 to 1009, which sets this run of at most three apart
        // from the set at 60 and 61.
        QStringList locations;
        for (TMap240c* mapping : Image->AllMappings())
            if (mapping->GetImageLocation() >= 1000 && mapping->GetImageLocation() < 1010) {
                EXPECT_FALSE(FarRegisterOf(mapping).isEmpty()) << mapping->GetImageLocationText().toStdString();
                locations.append(mapping->GetImageLocationText());
            }
        // Sorting as text is enough to give the order of the numbers, because the registers
        // compared all have four digits.
        locations.sort();
        EXPECT_EQ(locations, made);
        // The edited mapping was added after `count` was taken, so it is part of `made`. A mapping
        // left over without a link would show up as one too many.
        EXPECT_EQ(int(Image->AllMappings().size()), count + int(made.size()));
        EXPECT_TRUE(NoneTwice(FarChannels()));
    }
};

TEST_F(CountRunWithoutChannels, YesMovesTheFarGatewayAndTheRunGoesOn)
{
    // The second mapping brings up the question, the gateway moves, and the rest of the run needs
    // no further prompt: three mappings and one message.
    Run(mrYes, true, {QStringLiteral("1000"), QStringLiteral("1001"), QStringLiteral("1002")}, 1);
}

TEST_F(CountRunWithoutChannels, NoStopsTheRunWithTheMessage)
{
    // The first mapping stays, the second is not left behind half made, and the third is not
    // tried. The question and the message about virtual addresses make two.
    Run(mrNo, false, {QStringLiteral("1000")}, 2);
}

// ---- Sets and destinations ------------------------------------------------------------------------------

using IOMappingSets = TLegacyMappingDialogsTest;

TEST_F(IOMappingSets, ASetMovingToAUnitOfTheSameTypeKeepsItsOutputs)
{
    TUnit* other = Add(QStringLiteral("240-3"), 7);
    ASSERT_NE(other, nullptr);
    // Two different kinds of output, so the choice carried over to the other unit cannot come from
    // simply taking the first rows of the list.
    TMap* first = AddIO(QStringLiteral("DIN1"), Target, QStringLiteral("AOT1"));
    TMap* second = AddIO(QStringLiteral("DIN2"), Target, QStringLiteral("DOT2"));
    TestPrompt().Clear();
    TScriptedModal modal;
    modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(other));
        QStringList chosen;
        for (int row : form.DestIO_ListView->SelectedRows())
            chosen.append(form.DestIO_ListView->Caption(row));
        // Checked before Apply: the outputs are already selected in the new unit's list when the
        // unit is chosen, and Apply then takes them from there.
        EXPECT_EQ(chosen, (QStringList{QStringLiteral("Analogue Output 1"), QStringLiteral("Digital Output 2")}));
        form.OK_BitBtn->click();
    });
    EXPECT_TRUE(EditIOMapping(*Source, *Maps, *first, {first, second}));
    EXPECT_EQ(first->GetDestinationUnitRef(), other->GetUnitID());
    EXPECT_EQ(second->GetDestinationUnitRef(), other->GetUnitID());
    EXPECT_EQ(first->GetDestinationIOName(), QStringLiteral("AOT1"));
    EXPECT_EQ(second->GetDestinationIOName(), QStringLiteral("DOT2"));

    // A unit of another type: nothing chosen for the set.
    modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(Relay));
        EXPECT_TRUE(form.DestIO_ListView->SelectedRows().isEmpty());
        form.Cancel_BitBtn->click();
    });
    EXPECT_FALSE(EditIOMapping(*Source, *Maps, *first, {first, second}));
}

TEST_F(IOMappingSets, TheDisplayTimerScrollsOnceAfterShowing)
{
    TMap* mapping = AddIO(QStringLiteral("DIN1"), Target, QStringLiteral("DOT1"));
    TScriptedModal modal;
    modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
        EXPECT_EQ(form.DisplayTimer->interval(), 50);
        EXPECT_TRUE(form.DisplayTimer->isSingleShot());
        EXPECT_TRUE(form.DisplayTimer->isActive());
        // The selected input out of sight until the timer scrolls to it.
        const int last = form.OrigIO_ListView->Count() - 1;
        // The list is squeezed to a height of 40 below, so it needs enough rows for the last one
        // to lie outside it.
        ASSERT_GT(last, 4);
        form.OrigIO_ListView->setFixedHeight(40);
        form.OrigIO_ListView->SelectOnly(last);
        form.OrigIO_ListView->setCurrentRow(last);
        // Has to come after setCurrentRow, which itself scrolls to the row. Without it the input
        // would be in sight before the timer ran and the check would prove nothing.
        form.OrigIO_ListView->scrollToTop();
        // Started again because the timer runs once per start, and the run begun on showing the
        // dialog may not see the list as it is arranged here.
        form.DisplayTimer->start();
        EXPECT_TRUE(WaitUntil([&] { return !form.DisplayTimer->isActive(); }, 2000));
        const QRect shown = form.OrigIO_ListView->visualItemRect(form.OrigIO_ListView->item(last));
        // A row that is partly in sight counts, as it may not fit fully into so low a list.
        EXPECT_TRUE(form.OrigIO_ListView->viewport()->rect().intersects(shown));
        form.Cancel_BitBtn->click();
    });
    EXPECT_FALSE(EditIOMapping(*Source, *Maps, *mapping));
}

TEST_F(IOMappingSets, TheAcknowledgeBoxOfA240GSource)
{
    TUnit* g = Add(QStringLiteral("240-G"), 40);
    ASSERT_NE(g, nullptr);
    TMaps240c* image = TMaps240c::Of(g);
    ASSERT_NE(image, nullptr);
    struct TCase
    {
        const char* Name;
        TUnit* Destination;
        bool Checked;
        bool NoAck;
    };
    // Each to a unit of its own, so that each makes its own route.
    for (const TCase& c : {TCase{"unchecked", Target, false, true}, TCase{"checked", Relay, true, false}}) {
        SCOPED_TRACE(c.Name);
        TestPrompt().Clear();
        TMap240c* outgoing = image->AddNewMapping(0, g->GetUnitID());
        TScriptedModal modal;
        modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
            EXPECT_FALSE(form.CheckBox_AcknowledgeMessage->isHidden());
            form.OrigIO_Edit->setText(image->FirstFreeImageLocation());
            form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(c.Destination));
            form.DestIO_ListView->SelectOnly(0);
            form.CheckBox_AcknowledgeMessage->setEnabled(true);
            form.CheckBox_AcknowledgeMessage->setChecked(c.Checked);
            form.OK_BitBtn->click();
        });
        ASSERT_TRUE(EditIOMapping(*g, *image, *outgoing));
        // The flag belongs to the route and not to the mapping, so there has to be a real route,
        // not a placeholder, before reading the flag means anything.
        ASSERT_NE(outgoing->GetRemote(), nullptr);
        EXPECT_FALSE(outgoing->GetRemote()->IsPlaceholder());
        EXPECT_EQ(outgoing->GetRemote()->GetNoAck(), c.NoAck);
        // Shown again, the box shows the route's flag.
        TMappingConfig_Form& form = *TheMappingConfig_Form();
        // Fills the form directly, without showing it, which is enough to see the box loaded from
        // the route.
        form.Prepare(outgoing);
        EXPECT_EQ(form.CheckBox_AcknowledgeMessage->isChecked(), c.Checked);
    }

    // Any other gateway hides the box and stores acknowledged routes.
    TUnit* gateway = Add(QStringLiteral("240-C"), 3);
    TMaps240c* other = TMaps240c::Of(gateway);
    TMap240c* outgoing = other->AddNewMapping(0, gateway->GetUnitID());
    TScriptedModal modal;
    modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
        EXPECT_TRUE(form.CheckBox_AcknowledgeMessage->isHidden());
        // The box is unchecked although it is hidden, which for the 240-G would store NoAck. The
        // route must come out acknowledged all the same, so the state of the hidden box is not
        // taken over.
        form.CheckBox_AcknowledgeMessage->setChecked(false);
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(Target));
        form.DestIO_ListView->SelectOnly(0);
        form.OK_BitBtn->click();
    });
    ASSERT_TRUE(EditIOMapping(*gateway, *other, *outgoing));
    ASSERT_NE(outgoing->GetRemote(), nullptr);
    EXPECT_FALSE(outgoing->GetRemote()->GetNoAck());
}

TEST_F(IOMappingSets, AnOutputOffsetSourceMapsOnlyToAGateway)
{
    TUnit* offset = Add(QStringLiteral("360-K"), 20);
    ASSERT_NE(offset, nullptr);
    ASSERT_TRUE(offset->UsesOutputOffset());
    // The type supports an offset, as asserted just above, and is given one here before its
    // mapping is made.
    offset->SetOutputOffset(QStringLiteral("16"));
    TUnit* gateway = Add(QStringLiteral("240-C"), 3);
    ASSERT_NE(gateway, nullptr);
    TMaps* maps = MapsOf(offset);
    ASSERT_NE(maps, nullptr);
    TMap* mapping = maps->AddNewMapping(maps->Count(), offset->GetUnitID());
    TestPrompt().Clear();
    TScriptedModal modal;
    modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
        // Remembered because the refused choice of another unit has to put the selection back on
        // this row.
        const int gatewayRow = form.DestUnit_ListView->RowOfUnit(gateway);
        form.DestUnit_ListView->SelectRow(gatewayRow);
        EXPECT_TRUE(TestPrompt().Texts().isEmpty());
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(Target));
        EXPECT_EQ(TestPrompt().Texts(),
                  QStringList{QStringLiteral("The source unit for this mapping uses an Output Offset Address, but "
                                             "such a unit can only map to a gateway.")});
        // The refusal covers both the row shown and the unit the form works with. If just one of
        // them went back, Apply would map to a unit other than the one on screen.
        EXPECT_EQ(form.DestUnit_ListView->SelectedRow(), gatewayRow);
        EXPECT_EQ(form.GetDestinationUnit(), gateway);
        form.Cancel_BitBtn->click();
    });
    EXPECT_FALSE(EditIOMapping(*offset, *maps, *mapping));
}

} // namespace
} // namespace tarvix::test
