// The table of commands whose writes fail in turn (FailedCommandWrites.h):
// the N8 unit page's own Delete Unit, Unit Address and broadcast group,
// Delete Unit from the navigator's menu of a unit another unit's mapping
// writes to, the 720R-MT's block mappings New, Edit and Delete, Delete Unit
// and Change Unit Type of a 720R-MT, Delete Unit of a serial unit a block
// mapping writes to, a 260S serial unit added under its host, New Unit and
// Copy Unit of a unit with pulse rates, a mapping linked into a 240-C
// gateway's register, Link Mapping on a gateway's link mappings page, a
// rename, New Unit, Change Unit Type, Change Address, a gateway's protocol
// change, a new mapping from the mapping dialog and two rows edited
// together.
//
// Config.Dat made read-only while the project is open is a case of its own.
#include "FailedCommandWrites.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace tarvix::test {
namespace {

// The file may be read but not written, renamed over or removed while the
// object lives, whoever the user (root too): it is made immutable.
class TImmutableFile
{
public:
    // The constructor cannot report failure, so the outcome of setting the flag goes into FActive.
    // Whoever makes the object has to ask Active() before counting on the lock, since setting the
    // flag needs both a file system that keeps it and the privilege to change it.
    explicit TImmutableFile(const QString& path) : FPath(QFile::encodeName(path)) { FActive = SetImmutable(true); }
    ~TImmutableFile()
    {
        // The flag is kept by the file system, not by the process, so it would outlast the test
        // and stop the project copy from being written or removed. When the constructor could not
        // set it, there is nothing to take back.
        if (FActive)
            SetImmutable(false);
    }
    // Two objects for one file would each clear the flag at their own end, and the first to go
    // would unlock the file while the other still counts on it.
    TImmutableFile(const TImmutableFile&) = delete;
    TImmutableFile& operator=(const TImmutableFile&) = delete;
    bool Active() const { return FActive; }

private:
    // Sets or clears the immutable bit by reading the file's flags, changing that one bit and
    // writing them back. Answers false when the file cannot be opened or when either ioctl is
    // refused; in those cases the flags stay as they were.
    bool SetImmutable(bool on)
    {
        // Opened for reading although the flags are to be changed: the ioctls need no write access
        // on the descriptor, and an immutable file cannot be opened for writing, so the call that
        // clears the flag would fail here.
        const int fd = ::open(FPath.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            // The other flags of the file must survive both ways. FS_IMMUTABLE_FL is 0x10, so
            // flags of 0x80000 become 0x80010 when it is set and 0x80000 again when it is cleared.
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            // The kernel refuses this to a process without the capability to change the immutable
            // flag, even for a file it owns; done is then false and the object is not active.
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QByteArray FPath;
    // True from the moment the flag was set by this object; it decides both what Active() answers
    // and whether the destructor clears the flag.
    bool FActive = false;
};

// The number of rows in the table below, kept by hand. The test parameters are made from it before
// a test body runs, while the rows exist only inside the body, so a row added or taken out needs
// this number changed too.
constexpr int CommandCount = 22;

// The parameter is the index of a row, so each command is a test of its own, with its own fixture,
// and a failure in one leaves the others to run.
class FailedCommandWritesEach : public FailedCommandWrites, public ::testing::WithParamInterface<int>
{};

// Builds the whole table, then runs the one row the parameter picks. The rows are built in the
// body because their functions capture this and the locals by reference; RunCommandRow ends before
// those locals do. An ASSERT inside such a function leaves just that function, and it is
// RunCommandRow that checks for failures and stops the row.
TEST_P(FailedCommandWritesEach, CommandIsWholeOrNotAtAll)
{
    // Called within the commands, right before the click that asks, and not once in Prepare: a
    // command is run many times over, and the prompts are cleared between the runs.
    const auto answerYes = [] { TestPrompt().Answer(mrYes); };
    // A second N8 at 20, into which North Field's mapping "Valve Run"
    // sends its register 10001 (to the new unit's output #3).
    const QString second = QStringLiteral("N8#20");
    // Makes the unit first, because the mapping needs the ID of its destination. The mapping is
    // made straight in North Field's list of writes, without the dialog; a null answer means it
    // was refused and fails the preparation.
    const auto mapIntoSecondN8 = [&] {
        ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("N8"), 20));
        auto* north = TUnitN8Class::AsUnitN8Class(Named(QStringLiteral("North Field")));
        TUnit* target = Named(second);
        ASSERT_NE(north, nullptr);
        ASSERT_NE(target, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
        TMappingEditorValues values;
        values.Destination = target->GetUnitID();
        values.Name = QStringLiteral("Valve Run");
        values.RegLocal = 10001;
        values.RemoteRegister = QStringLiteral("#3");
        ASSERT_NE(north->GetMappings()->GetLegacyWrite()->CreateFromEditor(nullptr, values), nullptr);
    };
    // Answers -1 when the unit is gone, is not an N8 or has no mappings object, so that a missing
    // unit is not taken for one with an empty list, which gives 0.
    const auto mappingCount = [this](const QString& name) {
        const TUnitN8Class* n8 = TUnitN8Class::AsUnitN8Class(Named(name));
        return n8 && n8->GetMappings() ? n8->GetMappings()->GetLegacyWrite()->GetCount() : -1;
    };
    // Carries a count from a row's Prepare to its Stored. It stands outside the functions because
    // the project is reopened many times in between, and must outlive them.
    int northMappings = -1;
    // A command with three writes runs five times: once with no room on the disk, once for each
    // failing write and once to the end. So the commands look up their units, nodes and pages by
    // name in each run and keep no pointer over a reopen, and Stored must find the change made
    // exactly once.
    const std::vector<TCommandRow> rows = {
        {"the N8 unit page's Delete Unit", "n8", nullptr,
         [&] {
             TFrame_ViewUnitBase* page = N8PageOf(QStringLiteral("Mesh Relay"));
             ASSERT_NE(page, nullptr);
             answerYes();
             page->Button_DeleteUnit->click();
         },
         [&] { EXPECT_EQ(Named(QStringLiteral("Mesh Relay")), nullptr); }},
        {"Delete Unit from the navigator's menu of a unit another unit's mapping writes to", "n8",
         [&] {
             // The count is taken after "Valve Run" is added, so it includes the mapping that is
             // to go with the unit. Had North Field three mappings then, Stored would expect two.
             mapIntoSecondN8();
             northMappings = mappingCount(QStringLiteral("North Field"));
         },
         [&] { DeleteFromNavigator(second); },
         [&] {
             EXPECT_EQ(Named(second), nullptr);
             EXPECT_EQ(mappingCount(QStringLiteral("North Field")), northMappings - 1);
         }},
        {"the N8 unit page's Unit Address", "n8", nullptr,
         [&] {
             TFrame_ViewUnitBase* page = N8PageOf(QStringLiteral("North Field"));
             ASSERT_NE(page, nullptr);
             // N8PageOf answers the base class of the unit pages, while the address button is
             // reached through TFrame_ViewUnit; a page of another class ends the command here and
             // not at the click.
             auto* unitPage = dynamic_cast<TFrame_ViewUnit*>(page);
             ASSERT_NE(unitPage, nullptr);
             // The fixture's dialogs stand in for the user and pick address 15, which Stored then
             // reads back from the reopened project.
             Dialogs.PickAnswer = true;
             Dialogs.PickedAddress = 15;
             unitPage->Button_UnitAddress->click();
         },
         [&] { EXPECT_EQ(Named(QStringLiteral("North Field"))->GetAddressText(), QStringLiteral("15")); }},
        {"the N8 unit page's broadcast group", "n8", nullptr,
         [&] {
             // This row needs the real group selector, so the dialogs are replaced for the length
             // of one run. The order matters: install is declared after dialogs and so goes first,
             // before the object it points to.
             TBroadcastSelectorDialogs dialogs;
             const TScopedInstall<IUnitDialogs*> install(UnitDialogsSeam(), &dialogs);
             auto* page = dynamic_cast<TFrame_ViewUnit*>(N8PageOf(QStringLiteral("North Field")));
             ASSERT_NE(page, nullptr);
             // Holds before the first run and must hold again before each later one: a group left
             // behind by a failed write would be found here as well.
             ASSERT_TRUE(Named(QStringLiteral("North Field"))->GetBroadcastAddressRef().isEmpty());
             TScriptedModal modal;
             modal.Expect<TForm_ViewUnitBroadcastUnitSelector>([](TForm_ViewUnitBroadcastUnitSelector& form) {
                 // The fixture offers a single group, so row 0 is not a guess; Stored checks that
                 // it was "All Valves".
                 ASSERT_EQ(form.ListView_Units->Model()->Count(), 1);
                 form.ListView_Units->selectionModel()->setCurrentIndex(form.ListView_Units->Model()->index(0, 0),
                                                                        QItemSelectionModel::ClearAndSelect |
                                                                            QItemSelectionModel::Rows);
                 form.Button_OK->click();
             });
             page->Button_BroadcastAddress->click();
             // The selector is expected to show in the failing runs too, since its OK is what
             // leads to the writes. A script not used up would mean that the command ended before
             // asking.
             EXPECT_TRUE(modal.ScriptUsedUp());
         },
         [&] {
             EXPECT_EQ(Named(QStringLiteral("North Field"))->GetBroadcastAddressRef(),
                       Named(QStringLiteral("All Valves"))->GetUnitID());
         }},
        {"New block mapping of a 720R-MT to a 240-C register", "legacy", nullptr,
         [&] { NewBlockMapping(QStringLiteral("Level"), QStringLiteral("Control Room"), QStringLiteral("100")); },
         [&] {
             // Exactly one mapping: the runs that failed before the last one must not have added
             // theirs.
             auto* reservoir = dynamic_cast<TUnit720RMT*>(Named(QStringLiteral("Reservoir")));
             ASSERT_EQ(reservoir->GetBlockMaps()->GetCount(), 1);
             EXPECT_EQ(reservoir->GetBlockMaps()->Entry(0)->GetName(), QStringLiteral("Level"));
         }},
        {"Edit of a 720R-MT's block mapping", "legacy",
         [&] { NewBlockMapping(QStringLiteral("Level"), QStringLiteral("Control Room"), QStringLiteral("100")); },
         [&] {
             // The mapping to edit was stored by Prepare and read back by a reopen, so the table
             // must show one row before the command starts.
             TFrame_720RMTMappingsTable* table = ReservoirTable();
             ASSERT_NE(table, nullptr);
             ASSERT_EQ(table->Model()->Count(), 1);
             table->Model()->SelectAndShow(0);
             TScriptedModal modal;
             modal.Expect<TForm_720RMTMapping>([](TForm_720RMTMapping& form) {
                 form.Edit_MappingName->setText(QStringLiteral("Tank Level"));
                 form.OK_BitBtn->click();
                 // A refused OK leaves the form showing. Cancel then closes it; otherwise its
                 // modal loop would keep running and the click that opened it would not return.
                 if (form.isVisible())
                     form.Cancel_BitBtn->click();
             });
             table->BitBtn_Edit->click();
             EXPECT_TRUE(modal.ScriptUsedUp());
         },
         [&] {
             auto* reservoir = dynamic_cast<TUnit720RMT*>(Named(QStringLiteral("Reservoir")));
             // Still one entry after the edit: the new name has to replace "Level", not stand
             // beside it.
             ASSERT_EQ(reservoir->GetBlockMaps()->GetCount(), 1);
             EXPECT_EQ(reservoir->GetBlockMaps()->Entry(0)->GetName(), QStringLiteral("Tank Level"));
         }},
        {"Delete of a 720R-MT's block mapping", "legacy",
         [&] { NewBlockMapping(QStringLiteral("Level"), QStringLiteral("Control Room"), QStringLiteral("100")); },
         [&] {
             TFrame_720RMTMappingsTable* table = ReservoirTable();
             ASSERT_NE(table, nullptr);
             ASSERT_EQ(table->Model()->Count(), 1);
             table->Model()->SelectAndShow(0);
             answerYes();
             table->BitBtn_Delete->click();
         },
         [&] {
             auto* reservoir = dynamic_cast<TUnit720RMT*>(Named(QStringLiteral("Reservoir")));
             EXPECT_EQ(reservoir->GetBlockMaps()->GetCount(), 0);
         }},
        {"Delete Unit of a 720R-MT", "legacy", nullptr,
         [&] {
             // The menu action is given no unit by the test, so the click on the node is what
             // chooses the unit to delete.
             ASSERT_TRUE(Click(UnitNode(QStringLiteral("Reservoir"))));
             answerYes();
             Window->Tree->Context_Delete->trigger();
         },
         [&] { EXPECT_EQ(Named(QStringLiteral("Reservoir")), nullptr); }},
        {"Delete Unit of a serial unit a block mapping writes to", "legacy",
         [&] {
             // The input is named here because NewBlockMapping takes the analogue input by
             // default, and this destination is a digital output.
             NewBlockMapping(QStringLiteral("Flow"), QStringLiteral("Flow Meter"), QStringLiteral("Digital Output 1"),
                             QStringLiteral("Digital Input 1"));
         },
         [&] {
             ASSERT_TRUE(Click(UnitNode(QStringLiteral("Flow Meter"))));
             answerYes();
             Window->Tree->Context_Delete->trigger();
             // Refused, the unit stays selected.
             if (Named(QStringLiteral("Flow Meter"))) {
                 // Checked in the failing runs only. In the run that goes through, the unit is
                 // gone and there is no such path to select.
                 EXPECT_EQ(SelectedPath(), QStringLiteral("Waterworks/Units/Well Pump/Serial Units/Flow Meter"));
             }
         },
         [&] {
             EXPECT_EQ(Named(QStringLiteral("Flow Meter")), nullptr);
             auto* reservoir = dynamic_cast<TUnit720RMT*>(Named(QStringLiteral("Reservoir")));
             // The one mapping made in Prepare wrote to the deleted unit and has to go with it, in
             // the same command: 1 before, 0 after.
             EXPECT_EQ(reservoir->GetBlockMaps()->GetCount(), 0);
         }},
        {"Change Unit Type of a 720R-MT with a block mapping", "legacy",
         [&] {
             NewBlockMapping(QStringLiteral("Flow"), QStringLiteral("Well Pump"), QStringLiteral("Digital Output 1"),
                             QStringLiteral("Digital Input 1"));
         },
         [&] { ChangeTypeOf(QStringLiteral("Reservoir"), QStringLiteral("720R-MT")); },
         [&] {
             // The type chosen is the one the unit already has, so what is tested is that the
             // change carries everything over: the unit is found under its old name, with its
             // block mapping and its address 12.
             auto* reservoir = dynamic_cast<TUnit720RMT*>(Named(QStringLiteral("Reservoir")));
             ASSERT_NE(reservoir, nullptr);
             EXPECT_EQ(reservoir->GetBlockMaps()->GetCount(), 1);
             EXPECT_EQ(reservoir->GetLowestAddress(), 12);
         }},
        {"a new 260S serial unit under its host", "legacy", nullptr,
         [&] {
             // Stored counts six units after the one successful run; a unit kept by a failed run
             // would make it more.
             TTreeNode* serial = NodeAt(QStringLiteral("Units/Well Pump/Serial Units"));
             ASSERT_TRUE(Click(serial));
             auto* frame = Window->findChild<TFrame_UnitsSerial*>();
             ASSERT_TRUE(frame && frame->AddSerialUnit_BitBtn->isEnabled());
             Dialogs.PickAnswer = true;
             Dialogs.PickedAddress = 104;
             TestPrompt().Answer(mrYes); // "Do you wish to manually select the address?"
             TScriptedModal modal;
             modal.Expect<TTheUnitType_Form>([](TTheUnitType_Form& form) {
                 // findText answers -1 for a text it does not find, which would leave the box with
                 // no type chosen, so the text must match the program's name for the type apart
                 // from case.
                 form.UnitTypes_ComboBox->setCurrentIndex(
                     form.UnitTypes_ComboBox->findText(QStringLiteral("260S-11 (DIO)"), Qt::MatchFixedString));
                 form.OK_BitBtn->click();
             });
             frame->AddSerialUnit_BitBtn->click();
             EXPECT_TRUE(modal.ScriptUsedUp());
         },
         [&] { EXPECT_EQ(Units().GetCount(), 6); }},
        {"New Unit of a 240-2 (pulse rates)", "legacy", nullptr, [&] { NewUnitAt(QStringLiteral("240-2"), 20); },
         [&] { EXPECT_NE(Named(QStringLiteral("240-2#20")), nullptr); }},
        {"Copy Unit of a 240-2 (pulse rates)", "legacy", nullptr,
         [&] {
             // The copy is looked for by its address, 40, and not by a name, so the row does not
             // depend on how the program names a copy.
             ASSERT_TRUE(Click(UnitNode(QStringLiteral("Pump House"))));
             Dialogs.PickAnswer = true;
             Dialogs.PickedAddress = 40;
             Window->Tree->Context_Copy->trigger();
         },
         [&] { EXPECT_NE(Units().FindByAddress(40), nullptr); }},
        {"New IO mapping into a 240-C gateway's register", "legacy", nullptr,
         [&] {
             TMappingsPage* page = MappingsPageOf(QStringLiteral("Well Pump"));
             ASSERT_NE(page, nullptr);
             TScriptedModal modal;
             modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
                 // The input is found by its caption, so its place in the list does not matter;
                 // SelectOnly drops whatever was selected when the dialog opened.
                 TLegacyRowsList& list = *form.OrigIO_ListView;
                 for (int row = 0; row < list.Count(); ++row)
                     if (list.Caption(row) == QLatin1String("Digital Input 2"))
                         list.SelectOnly(row);
                 form.DestUnit_ListView->SelectRow(
                     form.DestUnit_ListView->RowOfUnit(Named(QStringLiteral("Control Room"))));
                 form.DestIO_Edit->setText(QStringLiteral("10"));
                 form.SandF_ComboBox[0]->ShowText(QStringLiteral("Flow Meter"));
                 form.OK_BitBtn->click();
             });
             page->NewIOMapping_BitBtn->click();
             // A write that fails before the dialog shows ends the command.
             modal.DropUnusedSteps();
         },
         [&] {
             const auto* maps = dynamic_cast<const TMappings*>(Named(QStringLiteral("Well Pump"))->GetMaps());
             ASSERT_NE(maps, nullptr);
             EXPECT_EQ(maps->Count(), 1);
         }},
        {"Link Mapping of a gateway's mapping from an unknown input", "linking", nullptr,
         [&] {
             TLinkMappingsPage* page = LinkPage();
             ASSERT_NE(page, nullptr);
             TRowListModel& model = *page->Mapping240C_ListView->Model();
             // Searches from the last row up for the mapping with ID "RL1M". The cast is tested
             // before it is used, as a row may carry something other than a TMap240c. With no
             // match the row ends at -1, which the check below refuses before it can be used as an
             // index.
             int row = model.Count() - 1;
             while (row >= 0 && !(dynamic_cast<TMap240c*>(model.RowData(row)) &&
                                  dynamic_cast<TMap240c*>(model.RowData(row))->GetID() == QLatin1String("RL1M")))
                 --row;
             ASSERT_GE(row, 0);
             // Select adds to a selection, so without this a row selected earlier would be linked
             // along with the one meant.
             page->Mapping240C_ListView->clearSelection();
             page->Mapping240C_ListView->selectionModel()->select(model.index(row, 0), QItemSelectionModel::Select |
                                                                                           QItemSelectionModel::Rows);
             TScriptedModal modal;
             modal.Expect<TLinkMapping_Form>([](TLinkMapping_Form& form) {
                 TRowListModel& inputs = *form.SourceInput_ListView->Model();
                 ASSERT_GT(inputs.Count(), 0);
                 inputs.SelectAndShow(0);
                 // Selecting a row from code is not a mouse click, so the form's click handler is
                 // called directly for it to take the chosen input.
                 form.SourceInput_ListViewClick(0);
                 form.OK_BitBtn->click();
             });
             page->Link240CMap_BitBtn->click();
             EXPECT_TRUE(modal.ScriptUsedUp());
         },
         [&] {
             // The link is made on the gateway's page, but its result is looked for at Well Pump,
             // as one mapping in that unit's own list.
             const auto* maps = dynamic_cast<const TMappings*>(Named(QStringLiteral("Well Pump"))->GetMaps());
             ASSERT_NE(maps, nullptr);
             EXPECT_EQ(maps->Count(), 1);
         }},
        {"a unit renamed on its page", "legacy", nullptr,
         [&] {
             ASSERT_TRUE(Click(UnitNode(QStringLiteral("Pump House"))));
             auto* page = qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
             ASSERT_NE(page, nullptr);
             page->UnitName_Edit->setFocus();
             // Puts the cursor at the end with nothing marked, so the typed text is added and
             // "Pump House" becomes "Pump House X"; with the text marked, typing would replace it.
             // Return then hands the edit in.
             page->UnitName_Edit->end(false);
             QTest::keyClicks(page->UnitName_Edit, QStringLiteral(" X"));
             QTest::keyClick(page->UnitName_Edit, Qt::Key_Return);
         },
         [&] { EXPECT_NE(Named(QStringLiteral("Pump House X")), nullptr); }},
        {"New Unit of a 240-1", "legacy", nullptr, [&] { NewUnitAt(QStringLiteral("240-1"), 20); },
         [&] { EXPECT_NE(Named(QStringLiteral("240-1#20")), nullptr); }},
        {"Change Unit Type of a 240-2 to a 240-3", "legacy", nullptr,
         [&] { ChangeTypeOf(QStringLiteral("Pump House"), QStringLiteral("240-3")); },
         [&] {
             // Found under its old name, so the change of type must keep the name. Only the start
             // of the type name is compared, since more may follow it.
             TUnit* retyped = Named(QStringLiteral("Pump House"));
             ASSERT_NE(retyped, nullptr);
             EXPECT_TRUE(retyped->GetTypeName().startsWith(QStringLiteral("240-3")));
         }},
        {"Change Address on a unit's page", "legacy", nullptr,
         [&] {
             ASSERT_TRUE(Click(UnitNode(QStringLiteral("Pump House"))));
             auto* page = qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
             ASSERT_NE(page, nullptr);
             Dialogs.PickAnswer = true;
             Dialogs.PickedAddress = 15;
             page->ChangeAddr_BitBtn->click();
         },
         [&] { EXPECT_EQ(Named(QStringLiteral("Pump House"))->GetLowestAddress(), 15); }},
        {"a gateway's protocol changed", "legacy", nullptr,
         [&] {
             ASSERT_TRUE(Click(UnitNode(QStringLiteral("Control Room"))));
             auto* page = qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
             ASSERT_NE(page, nullptr);
             TScriptedModal modal;
             modal.Expect<TTheUnitType_Form>([](TTheUnitType_Form& form) {
                 QComboBox* protocols = form.ProtocolTypes_ComboBox;
                 // Picks a protocol other than the shown one, whichever that is: index 0 goes to
                 // 1, and an index such as 3 goes to 0. Choosing the same one again would leave
                 // nothing to write.
                 protocols->setCurrentIndex(protocols->currentIndex() == 0 ? 1 : 0);
                 form.OK_BitBtn->click();
             });
             TestPrompt().Answer(mrOk); // "Are you sure you want to change the Protocol Type ..."
             page->ChangeProtocol_Button->click();
             EXPECT_TRUE(modal.ScriptUsedUp());
         },
         [&] { EXPECT_NE(Named(QStringLiteral("Control Room"))->GetProtocolTypeIndex(), 11); }},
        {"a new mapping from the mapping dialog", "legacy", nullptr,
         [&] {
             TMappingsPage* page = MappingsPageOf(QStringLiteral("Pump House"));
             ASSERT_NE(page, nullptr);
             TScriptedModal modal;
             modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
                 TLegacyRowsList& list = *form.OrigIO_ListView;
                 for (int row = 0; row < list.Count(); ++row)
                     if (list.Caption(row) == QLatin1String("Digital Input 1"))
                         list.SelectOnly(row);
                 form.DestUnit_ListView->SelectRow(
                     form.DestUnit_ListView->RowOfUnit(Named(QStringLiteral("Well Pump"))));
                 // The output is looked for after the destination unit is chosen, since it belongs
                 // to that unit.
                 TLegacyRowsList& outputs = *form.DestIO_ListView;
                 for (int row = 0; row < outputs.Count(); ++row)
                     if (outputs.Caption(row) == QLatin1String("Digital Output 1"))
                         outputs.SelectOnly(row);
                 form.OK_BitBtn->click();
             });
             page->NewIOMapping_BitBtn->click();
             modal.DropUnusedSteps();
         },
         [&] {
             const auto* maps = dynamic_cast<const TMappings*>(Named(QStringLiteral("Pump House"))->GetMaps());
             ASSERT_NE(maps, nullptr);
             EXPECT_EQ(maps->Count(), 1);
         }},
        {"update times of two rows edited together", "legacy", nullptr,
         [&] {
             TTreeNode* node =
                 Window->Tree->FindUnitChildNode(Named(QStringLiteral("Pump House")), NodeKinds::UpdateTimes);
             ASSERT_TRUE(node && Click(node));
             auto* page = qobject_cast<TUpdateTimesPage*>(Window->Pages->MadePageOfKind(NodeKinds::UpdateTimes));
             ASSERT_NE(page, nullptr);
             TRowListView& list = *page->UpdateTimes_ListView;
             // Rows 1 and 2 are edited, so there must be at least three; the first row stays out
             // of the selection.
             ASSERT_GE(list.Model()->Count(), 3);
             list.clearSelection();
             // Both rows go in with a plain Select, which adds; ClearAndSelect would leave just
             // row 2 selected, and the edit would not be one of two rows together.
             for (int row : {1, 2})
                 list.selectionModel()->select(list.Model()->index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
             TScriptedModal modal;
             // Days, hours, minutes and seconds of 00, 00, 07 and 00 are shown in the table as
             // "00:00:07:00", the text Stored looks for.
             modal.Expect<TTheUpdatetimesForm>([](TTheUpdatetimesForm& form) {
                 form.Days_Edit->setText(QStringLiteral("00"));
                 form.Hours_Edit->setText(QStringLiteral("00"));
                 form.Mins_Edit->setText(QStringLiteral("07"));
                 form.Secs_Edit->setText(QStringLiteral("00"));
                 form.OK_BitBtn->click();
             });
             page->EditUpdateTime_BitBtn->click();
             modal.DropUnusedSteps();
         },
         [&] {
             TTreeNode* node =
                 Window->Tree->FindUnitChildNode(Named(QStringLiteral("Pump House")), NodeKinds::UpdateTimes);
             ASSERT_TRUE(node && Click(node));
             auto* page = qobject_cast<TUpdateTimesPage*>(Window->Pages->MadePageOfKind(NodeKinds::UpdateTimes));
             ASSERT_NE(page, nullptr);
             const TRowListModel& model = *page->UpdateTimes_ListView->Model();
             // The time is looked for in the whole row, so the check does not depend on its
             // column; the bar between the cells keeps two neighbours from forming the text
             // together. Both rows must have it, as one command changed both.
             for (int row : {1, 2}) {
                 QStringList cells{model.Caption(row)};
                 for (int index = 0; index < model.SubItemCount(row); ++index)
                     cells << model.SubItem(row, index);
                 EXPECT_TRUE(cells.join(u'|').contains(QStringLiteral("00:00:07:00")))
                     << cells.join(u'|').toStdString();
             }
         }},
    };
    // Holds CommandCount to the table. Were the constant too small, the last rows would go
    // untested without a word; too large, and the index below would run past the end.
    ASSERT_EQ(rows.size(), std::size_t(CommandCount));
    RunCommandRow(rows.at(std::size_t(GetParam())));
}

// Range leaves out its upper end, so the parameters run from 0 to 21, one for each row.
INSTANTIATE_TEST_SUITE_P(Commands, FailedCommandWritesEach, ::testing::Range(0, CommandCount));

} // namespace
} // namespace tarvix::test

namespace tarvix::test {
namespace {

// Config.Dat made read-only while the project is open, then Pump House
// renamed: one error that names the file and why, and the project stays
// open as its files hold it (the old name); once the file may be written
// again the rename is stored.
TEST_F(FailedCommandWrites, AConfigDatMadeReadOnlyWhileOpenKeepsTheProjectOpenAsStored)
{
    ASSERT_NO_FATAL_FAILURE(OpenFresh(QStringLiteral("legacy")));
    // Run twice, first refused and then stored. It finds the node and the page anew each time,
    // because the project is closed and opened in between. Its ASSERTs leave the lambda only, and
    // the checks after each call show whether the rename took place.
    const auto rename = [this] {
        TTreeNode* node = UnitNode(QStringLiteral("Pump House"));
        ASSERT_TRUE(Click(node));
        auto* page = qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
        ASSERT_NE(page, nullptr);
        page->UnitName_Edit->setFocus();
        page->UnitName_Edit->end(false);
        QTest::keyClicks(page->UnitName_Edit, QStringLiteral(" X"));
        QTest::keyClick(page->UnitName_Edit, Qt::Key_Return);
    };
    // Opened and closed once, the copy holds what each open and close leaves.
    ASSERT_NO_FATAL_FAILURE(Reopen());
    const QMap<QString, QByteArray> before = FolderFiles();
    const std::string held = Held();
    {
        // The block sets how long the file is locked: the flag is cleared at its closing brace,
        // before the project is opened again.
        TImmutableFile locked(QDir(Folder).filePath(QStringLiteral("Config.Dat")));
        // Without the privilege or the file system support the rename would simply succeed, and
        // the checks below would say nothing about a refused write, so the test is skipped.
        if (!locked.Active())
            GTEST_SKIP() << "the file system here keeps no immutable files";
        TestPrompt().Clear();
        rename();
        EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1) << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_TRUE(TestPrompt().Texts().join(u'\n').contains(QStringLiteral("Config.Dat")))
            << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_TRUE(ProgramValues().ProjectOpen);
        ASSERT_NE(Window->Session->Project(), nullptr);
        EXPECT_EQ(ChangedFiles(before).join(u' ').toStdString(), "");
        EXPECT_EQ(Held(), held);
        // Held() covers the units and the tree but not the page, so the edit field is checked by
        // itself: the typed " X" must be gone from it. The page is asked for again in case the
        // refusal replaced it.
        auto* page = qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->UnitName_Edit->text(), QStringLiteral("Pump House"));
        // Closed while the file is still read-only: nothing more to say.
        TestPrompt().Clear();
        // The prompts were cleared just before, so an error counted after this comes from closing
        // and not from the rename.
        Window->Projects->CloseProject();
        EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 0) << TestPrompt().Texts().join(u'\n').toStdString();
    }
    // Compared a second time because closing may write as well; the first comparison was made with
    // the project still open.
    EXPECT_EQ(ChangedFiles(before).join(u' ').toStdString(), "");
    OpenProjectThroughWindow(*Window, Folder);
    ASSERT_TRUE(ProgramValues().ProjectOpen);
    EXPECT_EQ(Held(), held);
    TestPrompt().Clear();
    // The same steps as in the refused run, now with the lock gone: this shows that it was the
    // lock, and nothing left over from the refusal, that stopped the rename.
    rename();
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 0) << TestPrompt().Texts().join(u'\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(Reopen());
    // Looked up after a reopen, so the name comes from the files and not from what memory held.
    EXPECT_NE(Named(QStringLiteral("Pump House X")), nullptr);
}

} // namespace
} // namespace tarvix::test
