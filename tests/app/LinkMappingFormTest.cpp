// The mapping linker on the stored legacy project: an unknown input mapping
// of the 240-C gateway "Control Room" (as a read-back leaves it) linked to
// the unit its route names, and the gateway model's lookups of remotes and
// source units it relies on; the address picker's maps of that project.
#include "FixtureProjects.h"

#include "app/legacy/AddressPickerForm.h"
#include "app/legacy/LinkMappingForm.h"
#include "app/mainwindow/ProjectSession.h"
#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/image240c/Rmt240c.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/V1Mappings.h"
#include "n8model/units/UnitN8Class.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/unitlist/UnitsObject.h"
#include "views/gateway/ImageLcnForm.h"
#include "views/tables/RowListModel.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace tarvix::test {
namespace {

// Drives the mapping linker, and at the end the address picker, against a fresh copy of a stored
// project opened through the main window. UnknownInput puts a route and an input mapping into the
// gateway's model, and the form under test is then handed that mapping. Tests that look at the
// form's lists and choices call FormShow directly; tests that link something queue a script in
// TScriptedModal and run the form modally through ShowInCommand. The script plays the user while
// ShowModal runs, and the model is compared with counts taken before. SetUp has to succeed first,
// since the tests rely on Units, Gateway and Maps.
class LinkMapping : public TProgramServicesTest
{
protected:
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        const QString folder = Scratch.filePath(QStringLiteral("legacy"));
        ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), folder));
        OpenProjectThroughWindow(*Window, folder);
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
        Units = Window->Session->Units();
        Gateway = Unit(QStringLiteral("Control Room"));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use Gateway
        // and Maps without checking them again.
        ASSERT_NE(Gateway, nullptr);
        Maps = TMaps240c::Of(Gateway);
        ASSERT_NE(Maps, nullptr);
    }

    // The cast gives null for anything that is not a TUnit, so callers assert the result before
    // using it.
    TUnit* Unit(const QString& name) const { return dynamic_cast<TUnit*>(Units->FindByName(name)); }
    // A unit added to the project as the Add Unit command adds it.
    TUnit* Added(const QString& model, int address, const QString& name)
    {
        // The picked address and the Yes are laid ready before AddUnit, because nothing can answer
        // while that call runs.
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = address;
        TestPrompt().Clear();
        TestPrompt().Answer(mrYes);
        TUnit* unit = Units->AddUnit(Units->GetCount(), model, 0xFFFF);
        // A null unit is handed back as it is; callers assert on it and print the prompt's texts
        // to show why the unit was not added.
        if (unit) {
            unit->SetUnitName(name);
            unit->SaveUnitRow();
        }
        return unit;
    }

    // An input mapping from the remote (a unit ID or "#" and an address) into
    // the image location, its source channel given, as the module's
    // read-back makes it.
    TMap240c* UnknownInput(const QString& remoteID, const QString& remoteRef, const QString& channel, int location)
    {
        TRmts240cRecord route;
        route.ID = remoteID;
        route.LOCALADDR = Gateway->GetUnitID();
        route.T240CADDR = QStringLiteral("#3");
        route.REMOTEADDR = remoteRef;
        // Four times "-1" means a route without repeaters: RepeaterPath turns it into an empty
        // list.
        route.SANDF1 = route.SANDF2 = route.SANDF3 = route.SANDF4 = QStringLiteral("-1");
        // The route goes in before the mapping, since the mapping's REMOTE field refers to it by
        // ID: mapping "RL1M" names route "RL1".
        Maps->LoadRemoteRow(route);
        TMaps240cRecord row;
        row.ID = remoteID + QStringLiteral("M");
        row.NAME = QStringLiteral("Unknown");
        row.TYPE = QStringLiteral("IP");
        row.REMOTE = remoteID;
        row.REMOTEIO = channel;
        row.IMAGELCN = QString::number(location);
        row.TIMER = QStringLiteral("-1");
        // The call tells whether the row was taken, not which mapping it became, so the mapping is
        // then looked up by its ID. A refused row gives null.
        if (!Maps->TakeImageMappingRow(row))
            return nullptr;
        return Maps->FindMappingByID(row.ID);
    }

    // The linker as the link mappings page opens it: inside the page's
    // command. Its modal result.
    int ShowInCommand(TLinkMapping_Form& form)
    {
        // Stays mrNone if the command never runs the lambda, so a test that expects mrOk fails
        // instead of passing on a dialog that was not shown.
        int result = mrNone;
        // The lambda returns true whatever the dialog's outcome, so a cancelled linker reaches the
        // caller through result alone.
        RunProjectChange(Window->Session->Project(), [&] {
            result = form.ShowModal();
            return true;
        });
        return result;
    }

    // Borrowed pointers that the fixture does not delete. GoogleTest makes a new fixture object
    // for each test, so they start as null and SetUp fills them for the project just opened.
    TUnits* Units = nullptr;
    TUnit* Gateway = nullptr;
    TMaps240c* Maps = nullptr;
};

TEST(LinkMappingPath, TheRepeatersUpToTheFirstEmptyOne)
{
    // "-1", "NONE" and an empty text each end the path, and whatever follows is dropped: {"#5",
    // "NONE", "#6", "-1"} gives just {"#5"}. With four real entries there is no end mark and the
    // whole list is the path.
    const std::vector<std::pair<QStringList, QStringList>> cases = {
        {{"-1", "#5", "-1", "-1"}, {}},
        {{"#5", "NONE", "#6", "-1"}, {"#5"}},
        {{"#5", "#6", "", "#7"}, {"#5", "#6"}},
        {{"#5", "#6", "#7", "#8"}, {"#5", "#6", "#7", "#8"}},
    };
    for (const auto& [repeaters, path] : cases)
        EXPECT_EQ(TLinkMapping_Form::RepeaterPath(repeaters), path) << repeaters.join(u',').toStdString();
}

TEST_F(LinkMapping, TheGatewayFindsItsRemotesAndTheirRoutes)
{
    TMap240c* mapping = UnknownInput(QStringLiteral("RL1"), QStringLiteral("#8"), QStringLiteral("#1"), 20);
    ASSERT_NE(mapping, nullptr);
    int index = -1;
    // The lookup takes the bare address "8" although the route was loaded with "#8".
    EXPECT_TRUE(Maps->IndexOfRemoteUnit(QStringLiteral("8"), index));
    ASSERT_GE(index, 0);
    EXPECT_EQ(Maps->Remote(index), mapping->GetRemote());
    // index still holds the hit from above, so the -1 checked next shows that a miss overwrites
    // the argument.
    EXPECT_FALSE(Maps->IndexOfRemoteUnit(QStringLiteral("44"), index));
    EXPECT_EQ(index, -1);

    const TRmts240cRecord route = TMaps240c::RouteOfMapping(*mapping);
    EXPECT_EQ(route.REMOTEADDR, mapping->GetRemote()->Row().REMOTEADDR);
    EXPECT_EQ(route.T240CADDR, QStringLiteral("#3"));
    EXPECT_TRUE(TLinkMapping_Form::RepeaterPath({route.SANDF1, route.SANDF2, route.SANDF3, route.SANDF4}).isEmpty());

    // Only a mapping waiting in the placeholder moves to a route's remote.
    TRmt240c* remote = mapping->GetRemote();
    mapping->MoveToRouteRemote(true);
    EXPECT_EQ(mapping->GetRemote(), remote);

    // The linker: a source that is no unit of the project is not chosen,
    // and no other unit may be.
    TestPrompt().Clear();
    TestPrompt().SetLenient(true);
    TLinkMapping_Form form;
    form.Mapping = mapping;
    // Mapping must be set before FormShow, which works out the source from it. The direct call
    // needs no modal loop, so the lists can be read straight away.
    form.FormShow();
    // The route names its source as "#8" and not by a unit ID. The linker then chooses no unit,
    // even though "Well Pump" has address 8; the test that passes that unit's ID does get it
    // chosen.
    EXPECT_EQ(form.GetSourceUnit(), nullptr);
    ASSERT_GT(form.SourceUnit_ListView->count(), 0);
    for (int row = 0; row < form.SourceUnit_ListView->count(); ++row) {
        // The row moved to (by a click, a key or a drag): refused.
        form.SourceUnit_ListView->setCurrentRow(row);
        EXPECT_EQ(form.GetSourceUnit(), nullptr);
        // Going back to -1 also makes the next setCurrentRow a real change of row, which the list
        // has to report again.
        EXPECT_EQ(form.SourceUnit_ListView->currentRow(), -1);
    }
    // One refusal for each row tried: putting the row back to -1 must not ask a second time.
    EXPECT_EQ(TestPrompt().Texts().count(QStringLiteral("You cannot change the source unit here. Instead, delete the "
                                                        "unknown mapping, and add a new mapping.")),
              form.SourceUnit_ListView->count());
}

TEST_F(LinkMapping, TheSourceBehindAnOutputOffset)
{
    // "Pump House" sends from 5 without outputs: channel 9 lies in the
    // block of offset 8, which no unit at 5 uses.
    TUnit* pumpHouse = Unit(QStringLiteral("Pump House"));
    ASSERT_NE(pumpHouse, nullptr);
    ASSERT_TRUE(pumpHouse->HasNoOutputs());
    TMap240c* offset8 = UnknownInput(QStringLiteral("RL2"), pumpHouse->GetUnitID(), QStringLiteral("#9"), 21);
    ASSERT_NE(offset8, nullptr);
    TUnit* unit = pumpHouse;
    QString offset;
    // offset is filled in although the search fails, because the linker's message needs the
    // number: channel "#9" gives "8".
    EXPECT_FALSE(offset8->FindOffsetSourceUnit(unit, offset));
    EXPECT_EQ(offset, QStringLiteral("8"));

    // The linker says so and lists no unit.
    TestPrompt().Clear();
    TestPrompt().SetLenient(true);
    TLinkMapping_Form form;
    form.Mapping = offset8;
    form.FormShow();
    EXPECT_EQ(form.SourceUnit_ListView->count(), 0);
    // Comparing the whole list also shows that nothing else was prompted.
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList{QStringLiteral("The unknown mapping indicates a source unit that uses an Output Offset of "
                                         "8.\n\rHowever no such unit exists. The unit must exist to link the "
                                         "mapping.")});
}

TEST_F(LinkMapping, TheUnitOfTheRouteIsLinkedByItsInput)
{
    TUnit* wellPump = Unit(QStringLiteral("Well Pump"));
    ASSERT_NE(wellPump, nullptr);
    // The route carries the unit's ID here, which lets the linker choose the unit by itself.
    TMap240c* mapping = UnknownInput(QStringLiteral("RL3"), wellPump->GetUnitID(), QStringLiteral("#1"), 22);
    ASSERT_NE(mapping, nullptr);
    const int before = wellPump->GetMaps()->Count();

    TestPrompt().Clear();
    TestPrompt().SetLenient(true);
    TScriptedModal modal;
    // The script is stored now and runs later, inside ShowModal, so it must be queued before
    // ShowInCommand. The locals it captures by reference have to outlive that call.
    modal.Expect<TLinkMapping_Form>([&](TLinkMapping_Form& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Mapping Linker"));
        // The gateway and units without I/O mappings are not offered.
        EXPECT_FALSE(form.ListedUnits().contains(Gateway));
        EXPECT_EQ(form.GetSourceUnit(), wellPump);
        EXPECT_EQ(form.SourceUnit_Edit->text(), QStringLiteral("Well Pump"));
        const int wellRow = int(form.ListedUnits().indexOf(wellPump));
        EXPECT_EQ(form.SourceUnit_ListView->currentRow(), wellRow);

        // Another unit may not be chosen here.
        const int other = wellRow == 0 ? 1 : 0;
        if (other < form.SourceUnit_ListView->count()) {
            form.SourceUnit_ListViewClick(other);
            EXPECT_EQ(form.GetSourceUnit(), wellPump);
            EXPECT_EQ(form.SourceUnit_ListView->currentRow(), wellRow);
            EXPECT_TRUE(TestPrompt().Texts().contains(
                QStringLiteral("You cannot change the source unit here. Instead, delete the unknown mapping, and add "
                               "a new mapping.")));
        }

        // OK wants an input first.
        TestPrompt().Clear();
        // Cleared so that the exact comparison below does not meet the refusal from the unit list.
        TestPrompt().SetLenient(true);
        // A refused OK leaves the form open, so the script can go on and choose an input.
        form.OK_BitBtn->click();
        EXPECT_EQ(TestPrompt().Texts(),
                  QStringList{QStringLiteral("Please select a valid Source Unit and Source Input.")});
        TRowListModel& inputs = *form.SourceInput_ListView->Model();
        // A failed ASSERT in here leaves the lambda, not the test; the checks after ShowInCommand
        // still run.
        ASSERT_GT(inputs.Count(), 0);
        inputs.SelectAndShow(0);
        form.SourceInput_ListViewClick(0);
        EXPECT_EQ(form.SourceInput_Edit->text(), inputs.Caption(0));
        form.OK_BitBtn->click();
    });
    auto form = std::make_unique<TLinkMapping_Form>(Window);
    form->Mapping = mapping;
    EXPECT_EQ(ShowInCommand(*form), mrOk);
    // The form is destroyed before the model is checked, so the count is what remains once the
    // dialog has gone.
    form.reset();
    // The unit now sends its input to the gateway's remote channel.
    EXPECT_EQ(wellPump->GetMaps()->Count(), before + 1);
}

TEST_F(LinkMapping, CandidateUnitsAreListedAndMayBeChosen)
{
    TUnit* pumpHouse = Unit(QStringLiteral("Pump House"));
    TUnit* reservoir = Unit(QStringLiteral("Reservoir"));
    ASSERT_TRUE(pumpHouse && reservoir);
    TMap240c* mapping = UnknownInput(QStringLiteral("RL4"), QStringLiteral("#12"), QStringLiteral("#1"), 23);
    ASSERT_NE(mapping, nullptr);
    TLinkMapping_Form form;
    form.Mapping = mapping;
    // With Candidates filled, the list holds these units in this order, none is chosen at first
    // and the user is free to choose. Left empty, as in the tests above, the linker takes the unit
    // from the route.
    form.Candidates = {pumpHouse, reservoir};
    form.FormShow();
    EXPECT_EQ(form.ListedUnits(), (QList<TUnit*>{pumpHouse, reservoir}));
    EXPECT_EQ(form.GetSourceUnit(), nullptr);
    // Inputs belong to a unit, so their list stays disabled until one is chosen.
    EXPECT_FALSE(form.SourceInput_ListView->isEnabled());
    form.SourceUnit_ListView->setCurrentRow(1);
    form.SourceUnit_ListViewClick(1);
    EXPECT_EQ(form.GetSourceUnit(), reservoir);
    EXPECT_EQ(form.SourceUnit_Edit->text(), QStringLiteral("Reservoir"));
    EXPECT_TRUE(form.SourceInput_ListView->isEnabled());
    EXPECT_GT(form.SourceInput_ListView->Model()->Count(), 0);
    // A choice is not final: choosing another row replaces the source unit.
    form.SourceUnit_ListView->setCurrentRow(0);
    form.SourceUnit_ListViewClick(0);
    EXPECT_EQ(form.GetSourceUnit(), pumpHouse);
}

TEST_F(LinkMapping, AGatewaySourcePicksALocationOfItsImage)
{
    TUnit* source = Added(QStringLiteral("240-C"), 4, QStringLiteral("Relay Gateway"));
    ASSERT_NE(source, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    TMaps240c* sourceImage = TMaps240c::Of(source);
    ASSERT_NE(sourceImage, nullptr);
    TMap240c* mapping = UnknownInput(QStringLiteral("RL5"), source->GetUnitID(), QStringLiteral("#1"), 24);
    ASSERT_NE(mapping, nullptr);
    const int before = sourceImage->Count();

    TestPrompt().Clear();
    TestPrompt().SetLenient(true);
    QString picked;
    QStringList refused;
    TScriptedModal modal;
    modal.Expect<TLinkMapping_Form>([&](TLinkMapping_Form& form) {
        // The gateway's inputs are no list: its register is picked.
        EXPECT_EQ(form.GetSourceUnit(), source);
        EXPECT_FALSE(form.SourceInput_ListView->isEnabled());
        // isHidden tells whether the button itself was hidden, whether or not its window is on
        // screen.
        EXPECT_FALSE(form.OrigImage_SpeedButton->isHidden());
        EXPECT_EQ(form.SourceInput_ListView->Model()->Count(), 0);
        form.OK_BitBtn->click();
        // Copied here because later steps may add texts; it is compared after the dialog has
        // closed.
        refused = TestPrompt().Texts();
        // The click opens the location dialog and returns once that is closed, so the edit box can
        // be read on the next line.
        form.OrigImage_SpeedButton->click();
        picked = form.SourceInput_Edit->text();
        form.OK_BitBtn->click();
    });
    // Queued second because it opens second, nested in the linker's script while that is still
    // running.
    modal.Expect<TImageLcn_Form>([](TImageLcn_Form& form) {
        form.GoToLocation(240);
        form.OKButton()->click();
    });
    auto form = std::make_unique<TLinkMapping_Form>(Window);
    form->Mapping = mapping;
    const int result = ShowInCommand(*form);
    form.reset();
    EXPECT_EQ(refused, QStringList{QStringLiteral("Please select a valid Source Unit and Source Input.")});
    EXPECT_EQ(picked, QStringLiteral("240"));
    // The source gateway's image sends the picked location to the gateway's
    // remote channel: one output mapping, and the unknown mapping is linked.
    EXPECT_EQ(result, mrOk);
    ASSERT_EQ(sourceImage->Count(), before + 1);
    TMap240c* sent = nullptr;
    // Searches by what the mapping does, since its ID is not known here. sent stays null when no
    // output mapping uses location 240.
    for (TMap240c* candidate : sourceImage->AllMappings())
        if (candidate->IsOutputMapping240c() && candidate->GetImageLocationText() == QStringLiteral("240"))
            sent = candidate;
    ASSERT_NE(sent, nullptr);
    ASSERT_NE(sent->GetRemote(), nullptr);
    EXPECT_FALSE(sent->GetRemote()->IsPlaceholder());
    // The new output goes to "#1", the same channel the unknown input was recorded with, which is
    // what joins the two ends.
    EXPECT_EQ(sent->GetDestinationIOName(), QStringLiteral("#1"));
    EXPECT_FALSE(sourceImage->IsLocationFree(240));
    EXPECT_TRUE(sourceImage->IsOutputLocation(240));
    EXPECT_FALSE(mapping->IsUnlinked());
}

TEST_F(LinkMapping, AnN8SourceListsItsRegistersBehindTheRegisterPickerRow)
{
    // Casting null gives null, so the one assertion covers both a refused addition and a unit of
    // another class.
    auto* source = dynamic_cast<TUnitN8Class*>(Added(QStringLiteral("N8"), 2, QStringLiteral("North Field")));
    ASSERT_NE(source, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    TMap240c* mapping = UnknownInput(QStringLiteral("RL6"), source->GetUnitID(), QStringLiteral("#1"), 25);
    ASSERT_NE(mapping, nullptr);
    // The expected rows, read from the unit itself. The dialog's row 0 is the register picker, so
    // description n stands in row n + 1.
    const TIORegisterDescriptionArray descriptions =
        source->GetIORegisterDescriptions(0, {TIOTypeBroad::tIOB_DigIn, TIOTypeBroad::tIOB_AnalogueIn,
                                              TIOTypeBroad::tIOB_DigOut, TIOTypeBroad::tIOB_AnalogueOut});
    // Two are needed because the script chooses the second register.
    ASSERT_GE(descriptions.size(), 2);
    TMappingsV1Write* writes = source->GetMappings() ? source->GetMappings()->GetLegacyWrite() : nullptr;
    ASSERT_NE(writes, nullptr);
    const int before = writes->GetCount();

    TestPrompt().Clear();
    TestPrompt().SetLenient(true);
    TScriptedModal modal;
    modal.Expect<TLinkMapping_Form>([&](TLinkMapping_Form& form) {
        EXPECT_EQ(form.GetSourceUnit(), source);
        TRowListModel& rows = *form.SourceInput_ListView->Model();
        ASSERT_EQ(rows.Count(), descriptions.size() + 1);
        EXPECT_EQ(rows.Caption(0), TLinkMapping_Form::SelectRegisterRow);
        EXPECT_EQ(rows.SelectedRows(), QList<int>{0}) << "no register chosen yet";
        // The second register's row.
        rows.SelectAndShow(2);
        form.SourceInput_ListViewClick(2);
        EXPECT_EQ(form.GetRegister(), descriptions.at(1).Register);
        EXPECT_EQ(form.SourceInput_Edit->text(), rows.Caption(2));
        form.OK_BitBtn->click();
    });
    auto form = std::make_unique<TLinkMapping_Form>(Window);
    form->Mapping = mapping;
    EXPECT_EQ(ShowInCommand(*form), mrOk);
    form.reset();
    // The N8 writes that register to the gateway's channel.
    EXPECT_EQ(writes->GetCount(), before + 1) << TestPrompt().Texts().join(u'\n').toStdString();
}

TEST_F(LinkMapping, TheAddressPickerMapsRadioAndVirtualAddresses)
{
    TUnit* wellPump = Unit(QStringLiteral("Well Pump"));
    TUnit* flowMeter = Unit(QStringLiteral("Flow Meter"));
    ASSERT_TRUE(wellPump && flowMeter);
    TAddressPicker_Form form;
    // Gives the row of an address as "image|name", such as "3|Well Pump". A listed address without
    // a unit gives "1|", and one that is not listed gives an empty text, so the two cannot be
    // confused.
    const auto row = [&form](int address) -> QString {
        const TAddressMapRows& rows = form.Rows();
        for (int r = 0; r < rows.RowCount(); ++r)
            if (rows.Caption(r) == QString::number(address))
                return QString::number(rows.ImageIndex(r)) + u'|' + (rows.SubItemCount(r) ? rows.SubItem(r, 0) : "");
        return {};
    };
    // The radio units' map: every unit with a radio or virtual address.
    form.SetMode(1);
    form.Unit = wellPump;
    // Mode and unit are set before FormShow, which fills the rows from them. The same form is used
    // again below, so the second call has to replace the first map.
    form.FormShow();
    EXPECT_EQ(form.Rows().RowCount(), 127);
    EXPECT_EQ(row(8), QStringLiteral("3|Well Pump"));
    EXPECT_EQ(row(100), QStringLiteral("4|Flow Meter"));
    // Address 9 is listed although no unit has it; its image differs from those of the two used
    // addresses.
    EXPECT_EQ(row(9), QStringLiteral("1|"));
    // The virtual addresses of the serial unit's host.
    form.SetMode(2);
    form.Unit = flowMeter;
    form.FormShow();
    EXPECT_EQ(form.Rows().RowCount(), 32);
    EXPECT_EQ(form.Rows().Caption(0), QStringLiteral("96"));
    EXPECT_EQ(row(100), QStringLiteral("4|Flow Meter"));
    // 100 is taken by "Flow Meter" itself; its free neighbour 101 is accepted, which enables OK
    // and sets Address.
    form.SelectAddress(101);
    EXPECT_TRUE(form.OK_BitBtn->isEnabled()) << form.GetMessage().toStdString();
    EXPECT_EQ(form.Address, 101);
}

} // namespace
} // namespace tarvix::test
