// The table of the N8 pages' commands that store through a dialog or a
// window, run as the failed-write table runs its commands
// (FailedCommandWrites.h): a block added, edited and deleted on its table
// page, an analogue input edited with F2 on its I/O page, a write block
// added on the mappings page, a client mapping added on the Modbus page, the
// unit's configuration written to a file (the unit keeps the time it was
// written) and read back into the project from the file, an unknown mapping
// reconnected to its sender, and the mesh destinations resolved.
#include "FailedCommandWrites.h"
#include "views/DeviceSelectionSupport.h"

#include "N8WindowSupport.h"
#include "foundation/objects/FieldDynamic.h"
#include "n8model/blocks/SensitivityBlocks.h"
#include "n8model/mappings/BlockMappings.h"
#include "n8model/network/Networks.h"
#include "n8model/ports/ModbusTCP.h"
#include "n8model/units/UnitN8Base.h"
#include "views/n8/FrameIPAddress.h"
#include "views/n8/blocks/SensitivityBlockViews.h"
#include "views/n8/destinations/IPDeviceSelectionForm.h"
#include "views/n8/destinations/InputMappingLinkerForm.h"
#include "views/n8/io/IOEditForm.h"
#include "views/n8/io/IOPages.h"
#include "views/n8/mappings/MappingForm.h"
#include "views/n8/mappings/MappingsFrame.h"
#include "views/n8/ports/ModbusTCPFrames.h"
#include "views/n8/ports/ModbusTCPMappingForm.h"
#include "views/n8connect/UnitConnectionFrame.h"
#include "views/n8connect/UnitLoadForm.h"
#include "views/tables/CanvasFunctions.h"

#include <QRadioButton>
#include <QTableView>

#include <algorithm>

namespace tarvix::test {
namespace {

// Has to match the number of rows in the test below, from which it cannot be derived, because the
// parameters are made before the table.
constexpr int N8DialogCommandCount = 10;

// Finds the N8 pages by the captions of the tree and drives their dialogs by script. The finders
// look the unit up by name on each call: a failed command reads the project again, so a page,
// mapping or unit kept from before may be gone. The same helpers serve as preparation in one row
// and as command in another.
class FailedN8DialogWrites : public FailedCommandWrites, public ::testing::WithParamInterface<int>
{
protected:
    // The child of the node with that caption; null when there is none.
    static TTreeNode* N8DialogChild(const TTreeNode* node, const QString& caption)
    {
        // The node is tested in the loop's condition, so a null node simply gives null and lookups
        // can be chained without checks between them. Only direct children are compared.
        for (int index = 0; node && index < node->GetCount(); ++index)
            if (node->GetChild(index)->GetText() == caption)
                return node->GetChild(index);
        return nullptr;
    }
    // The shown page of the unit's node of that caption (the node under it
    // of the second caption, when given), after a click on it.
    template <class TFrame> TFrame* N8DialogPage(const QString& unit, const QString& caption, const QString& below = {})
    {
        // For the analogue inputs the path is North Field, IO, Analogue Inputs: the unit's node,
        // its child, and the child of that.
        TTreeNode* node = N8DialogChild(UnitNode(unit), caption);
        if (!below.isEmpty())
            node = N8DialogChild(node, below);
        if (!node || !Click(node))
            return nullptr;
        // Lets events that the click left queued run before a visible frame is looked for.
        QCoreApplication::processEvents();
        // findChildren also returns hidden frames, so only one that is visible is taken as the
        // page.
        for (TFrame* frame : Window->findChildren<TFrame*>())
            if (frame->isVisible())
                return frame;
        return nullptr;
    }
    TFrame_ViewSensitivityBlocks* SensitivityPage()
    {
        return N8DialogPage<TFrame_ViewSensitivityBlocks>(QStringLiteral("North Field"),
                                                          QStringLiteral("Sensitivity Blocks"));
    }
    // The first row of the table selected.
    static void SelectFirstRow(TFrame_DrawGrid& table)
    {
        table.DrawGrid->setFocus();
        // Row 0, column 1. The row is what Edit, Delete and F2 then work on; for the analogue
        // inputs this column holds the name.
        table.DrawGrid->setCurrentIndex(table.DrawGrid->model()->index(0, 1));
    }
    // Add on the sensitivity page: a block of `count` registers from 40001.
    void AddSensitivityBlock(int count)
    {
        TFrame_ViewSensitivityBlocks* page = SensitivityPage();
        ASSERT_NE(page, nullptr);
        TScriptedModal modal;
        // The count is captured by value, so the script does not depend on this function's
        // argument.
        modal.Expect<TForm_ViewSensitivityBlock>([count](TForm_ViewSensitivityBlock& form) {
            form.Selector->lineEdit()->setText(QStringLiteral("40001"));
            // The text is only put into the editor by setText; AcceptText makes the selector take
            // it as its register before OK is clicked.
            form.Selector->AcceptText();
            form.SpinEdit_Count->setValue(count);
            form.Edit_Sensitivity->setText(QStringLiteral("4"));
            form.BitBtn_OK->click();
            // A form that OK did not close is cancelled, so that its modal loop ends and the click
            // on Add returns.
            if (form.isVisible())
                form.BitBtn_Cancel->click();
        });
        page->BitBtn_Add->click();
        // The dialog has to appear in every run, also one whose write fails: storing comes after
        // it.
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    // Null when North Field is not found as an N8 unit, which the first check asserts on before
    // counting.
    TSensitivityBlocks* SensitivityBlocks() const
    {
        const auto* north = TUnitN8Base::AsUnitN8Base(Named(QStringLiteral("North Field")));
        return north ? north->GetSensitivityBlocks() : nullptr;
    }
    // Mesh Relay's configuration file written by the unit page's Program
    // Unit or read back by its Load Unit.
    QString ConfigurationFile() const { return Scratch.filePath(QStringLiteral("mesh-relay.xml")); }
    // One script serves both directions, since the program form can be handled as a load form.
    // Only the expected form, the answers to the questions and the button differ.
    void TransferThroughTheFile(bool program)
    {
        auto* page = dynamic_cast<TFrame_ViewUnitBase*>(N8PageOf(QStringLiteral("Mesh Relay")));
        ASSERT_NE(page, nullptr);
        const QString file = ConfigurationFile();
        TScriptedModal modal;
        const auto onFile = [file](TForm_ViewUnitLoad& form) {
            // The file is chosen as the connection before its name is entered, so the transfer
            // goes to the file and not to a unit.
            form.FrameConnection->rbFile->click();
            form.FrameConnection->edEthernetFileName->setText(file);
            form.BitBtn_OK->click();
            if (form.isVisible())
                form.BitBtn_Cancel->click();
        };
        if (program) {
            modal.Expect<TForm_ViewUnitProgram>(onFile);
            // "Overwrite the configuration in ...?"
            TestPrompt().Answer(mrYes);
            // Unlike the load below, this needs no turns of the event loop: the form has been
            // dealt with when the click returns.
            page->Button_ProgramUnit->click();
        } else {
            modal.Expect<TForm_ViewUnitLoad>(onFile);
            // "Read Configuration From Unit?", then the replacement.
            TestPrompt().Answer(mrYes).Answer(mrYes);
            page->Button_LoadUnit->click();
            // The load runs from a queued call.
            for (int turn = 0; turn < 5 && !modal.ScriptUsedUp(); ++turn)
                QCoreApplication::processEvents();
        }
        EXPECT_TRUE(modal.ScriptUsedUp());
        // Has an effect only when the expectation above has failed, and clears the step that was
        // left over.
        modal.DropUnusedSteps();
    }
    // The 360-1 units at address 5, by their secondary address.
    QList<TUnit*> Units360AtFive() const
    {
        // Both units share type and address, so their order in the project does not identify them.
        // Sorted by secondary address, index 0 and index 1 mean the same two units in the
        // preparation, the command and the check, even when the project has been read again.
        QList<TUnit*> found;
        for (TUnit* unit : Units().Units())
            if (unit->GetTypeName() == QStringLiteral("360-1") && unit->GetAddress() == 5)
                found.append(unit);
        std::sort(found.begin(), found.end(),
                  [](const TUnit* a, const TUnit* b) { return a->GetSecondaryAddress() < b->GetSecondaryAddress(); });
        return found;
    }
    // The incoming mappings of North Field, where the Reconnect row places its unknown mapping;
    // null when the unit is not found.
    TMappingsV1Incoming* NorthIncoming() const
    {
        auto* north = TUnitN8Class::AsUnitN8Class(Named(QStringLiteral("North Field")));
        return north ? north->GetMappings()->GetLegacyIncoming() : nullptr;
    }
    // Mesh Relay's mesh write to North Field's Ethernet address, its unit
    // not named.
    TMappingList* MeshWrites() const
    {
        auto* mesh = TUnitN8Class::AsUnitN8Class(Named(QStringLiteral("Mesh Relay")));
        return mesh ? mesh->GetMappings()->GetBlockWriteMesh() : nullptr;
    }
    // A missing unit or field gives an empty text, so the comparison in the check fails plainly
    // instead of using a null pointer.
    QString MeshRelayLocation() const
    {
        const auto* mesh = TUnitN8Base::AsUnitN8Base(Named(QStringLiteral("Mesh Relay")));
        const TFieldString* location = mesh ? mesh->FieldOf(QStringLiteral("Location")) : nullptr;
        return location ? location->GetValue() : QString();
    }
};

// Each parameter picks one row: title, starting project, optional preparation, command and check.
// Edit, Delete, Load and the like need something to work on, which their preparation makes, so
// that failing writes are met by the command under test and not by its setup.
TEST_P(FailedN8DialogWrites, CommandIsWholeOrNotAtAll)
{
    const std::vector<TCommandRow> rows = {
        {"Add of a sensitivity block through its dialog", "n8", nullptr, [&] { AddSensitivityBlock(2); },
         [&] {
             ASSERT_NE(SensitivityBlocks(), nullptr);
             // One block only: runs that failed before must not have left blocks of their own.
             ASSERT_EQ(SensitivityBlocks()->GetCount(), 1);
             EXPECT_EQ(SensitivityBlocks()->Block(0)->GetCount(), 2);
         }},
        {"Edit of a sensitivity block through its dialog", "n8", [&] { AddSensitivityBlock(2); },
         [&] {
             TFrame_ViewSensitivityBlocks* page = SensitivityPage();
             ASSERT_NE(page, nullptr);
             SelectFirstRow(*page->Frame_Table);
             TScriptedModal modal;
             modal.Expect<TForm_ViewSensitivityBlock>([](TForm_ViewSensitivityBlock& form) {
                 // Only the count changes, from the 2 of the preparation to 3; the other fields
                 // stay as the form shows them.
                 form.SpinEdit_Count->setValue(3);
                 form.BitBtn_OK->click();
                 if (form.isVisible())
                     form.BitBtn_Cancel->click();
             });
             page->BitBtn_Edit->click();
             EXPECT_TRUE(modal.ScriptUsedUp());
         },
         [&] {
             // The count of blocks is still one, so the edit changed the block and did not add a
             // second.
             ASSERT_EQ(SensitivityBlocks()->GetCount(), 1);
             EXPECT_EQ(SensitivityBlocks()->Block(0)->GetCount(), 3);
         }},
        {"Delete of a sensitivity block", "n8", [&] { AddSensitivityBlock(2); },
         [&] {
             TFrame_ViewSensitivityBlocks* page = SensitivityPage();
             ASSERT_NE(page, nullptr);
             SelectFirstRow(*page->Frame_Table);
             // "Delete the selected item?"
             TestPrompt().Answer(mrOk);
             page->BitBtn_Delete->click();
         },
         [&] { EXPECT_EQ(SensitivityBlocks()->GetCount(), 0); }},
        {"An analogue input renamed in its dialog, opened with F2", "n8", nullptr,
         [&] {
             auto* page = N8DialogPage<TFrame_ViewAnalogueInputs>(QStringLiteral("North Field"), QStringLiteral("IO"),
                                                                  QStringLiteral("Analogue Inputs"));
             ASSERT_NE(page, nullptr);
             SelectFirstRow(*page->Frame_Table);
             TScriptedModal modal;
             modal.Expect<TForm_ViewIOEdit>([](TForm_ViewIOEdit& form) {
                 form.Edit_Name->setText(QStringLiteral("Tank Level"));
                 // This form stores through Apply. Whether it closes itself decides if Cancel is
                 // still needed.
                 form.Button_Apply->click();
                 if (form.isVisible())
                     form.Button_Cancel->click();
             });
             // The press alone: a failed command reads the project again,
             // the page that took it with it.
             QTest::keyPress(page->Frame_Table->DrawGrid, Qt::Key_F2);
             EXPECT_TRUE(modal.ScriptUsedUp());
         },
         [&] {
             // The page is found again through the tree, as the one the command used may have gone
             // with a project read again.
             auto* page = N8DialogPage<TFrame_ViewAnalogueInputs>(QStringLiteral("North Field"), QStringLiteral("IO"),
                                                                  QStringLiteral("Analogue Inputs"));
             ASSERT_NE(page, nullptr);
             EXPECT_EQ(page->Frame_Table->DrawGrid->model()->index(0, 1).data().toString(),
                       QStringLiteral("Tank Level"));
         }},
        {"A write block added on the mappings page", "n8", nullptr,
         [&] {
             auto* page =
                 N8DialogPage<TFrame_ViewMappingsEdit>(QStringLiteral("North Field"), QStringLiteral("Mappings"));
             ASSERT_NE(page, nullptr);
             TScriptedModal modal;
             modal.Expect<TForm_ViewMapping>([](TForm_ViewMapping& form) {
                 // No OK is clicked here after the helper has filled the form; a form still open
                 // when it returns is cancelled.
                 FillWriteBlock(form, QStringLiteral("Valves"));
                 if (form.isVisible())
                     form.BitBtn_Cancel->click();
             });
             page->BitBtn_Add->click();
             EXPECT_TRUE(modal.ScriptUsedUp());
         },
         [&] {
             const auto* north = TUnitN8Class::AsUnitN8Class(Named(QStringLiteral("North Field")));
             const TMappingsBlockWrite* writes = north->GetMappings()->GetBlockWrite();
             // A single mapping with the name given, so neither a half-made block nor one from an
             // earlier run is present.
             ASSERT_EQ(writes->GetCount(), 1);
             EXPECT_EQ(writes->Mapping(0)->GetName(), QStringLiteral("Valves"));
         }},
        {"A client mapping added on the Modbus page", "n8",
         [&] {
             auto* page = N8DialogPage<TFrame_ViewModbusTCP>(QStringLiteral("North Field"), QStringLiteral("Modbus"));
             ASSERT_NE(page, nullptr);
             // Clicked only when not ticked, since a second click would switch the master off
             // again.
             if (!page->CheckBox_ModbusMaster->isChecked())
                 page->CheckBox_ModbusMaster->click();
         },
         [&] {
             auto* page = N8DialogPage<TFrame_ViewModbusTCP>(QStringLiteral("North Field"), QStringLiteral("Modbus"));
             ASSERT_NE(page, nullptr);
             // The client mappings have a frame of their own within the page, and the command
             // needs it for its Add button.
             ASSERT_NE(page->MappingsFrame, nullptr);
             TScriptedModal modal;
             modal.Expect<TForm_ViewModbusTCPMapping>([](TForm_ViewModbusTCPMapping& form) {
                 form.ComboBox_Direction->setCurrentIndex(0);
                 // The kind of network address is chosen before the address is filled in, so that
                 // the value belongs to the kind in use.
                 form.ComboBox_NetworkAddress->setCurrentIndex(TForm_ViewModbusTCPMapping::naIPAddressPort);
                 form.Frame_IPAddressSlave->SetAddress(0x0A000009);
                 form.LocalSelector->SetAddress(40001);
                 form.UpdateApply();
                 form.BitBtn_OK->click();
                 if (form.isVisible())
                     form.BitBtn_Cancel->click();
             });
             page->MappingsFrame->BitBtn_Add->click();
             EXPECT_TRUE(modal.ScriptUsedUp());
         },
         [&] {
             const auto* north = TUnitN8Base::AsUnitN8Base(Named(QStringLiteral("North Field")));
             ASSERT_EQ(north->GetModbusTCP()->GetMappings()->GetCount(), 1);
             // The server address must be the same number the form was given, which shows that the
             // entry reached the mapping.
             EXPECT_EQ(north->GetModbusTCP()->GetMappings()->GetMapping(0)->GetServerIP(), 0x0A000009u);
         }},
        {"Program Unit into a file: the unit keeps the time its configuration was written", "n8", nullptr,
         [&] { TransferThroughTheFile(true); },
         [&] {
             EXPECT_TRUE(QFileInfo::exists(ConfigurationFile()));
             const auto* mesh = TUnitN8Base::AsUnitN8Base(Named(QStringLiteral("Mesh Relay")));
             // The file alone is not enough: the stamp is read from the unit in the project, the
             // part of the command that a failed project write would lose.
             EXPECT_FALSE(mesh->GetConfigVersionStamp().isEmpty());
         }},
        {"Load Unit from a file into the project", "n8",
         [&] {
             // The file holds Mesh Relay at "Hilltop", the project another
             // place.
             auto* mesh = TUnitN8Base::AsUnitN8Base(Named(QStringLiteral("Mesh Relay")));
             ASSERT_NE(mesh, nullptr);
             // Set before the file is written, so that Hilltop is what the file carries.
             mesh->FieldOf(QStringLiteral("Location"))->SetValue(QStringLiteral("Hilltop"));
             // As read from a module of configuration version 1.1.
             for (const char* item : {"ConfigVerMajor", "ConfigVerMinor"}) {
                 // Both version fields are set to 1. The cast makes sure they are integer fields
                 // before a value is put in.
                 auto* version = dynamic_cast<TFieldInteger*>(mesh->GetFieldList()->FieldByName(QLatin1String(item)));
                 ASSERT_NE(version, nullptr);
                 version->SetValue(1);
             }
             // The same helper that is the command of the row above writes the file here; without
             // that file the load would have nothing to read.
             ASSERT_NO_FATAL_FAILURE(TransferThroughTheFile(true));
             ASSERT_TRUE(QFileInfo::exists(ConfigurationFile()));
             // Looked up again after the transfer and not reused from above, in case the unit
             // object has been replaced.
             mesh = TUnitN8Base::AsUnitN8Base(Named(QStringLiteral("Mesh Relay")));
             // The project has to differ from the file. Were it left at Hilltop, the check would
             // pass without any load having taken place.
             mesh->FieldOf(QStringLiteral("Location"))->SetValue(QStringLiteral("Valley"));
             mesh->ApplyChange(false, false, nullptr);
         },
         [&] { TransferThroughTheFile(false); }, [&] { EXPECT_EQ(MeshRelayLocation(), QStringLiteral("Hilltop")); }},
        {"Reconnect of an unknown mapping to the sender its register names", "n8",
         [&] {
             // Two 360 units at address 5 tell themselves apart by their
             // secondary address; a value from the second reaches North
             // Field, but its incoming mapping names the first.
             ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("360-1"), 5));
             // The second unit is put at the same address on purpose: the row is about telling two
             // such units apart.
             ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("360-1"), 5));
             const QList<TUnit*> senders = Units360AtFive();
             ASSERT_EQ(senders.size(), 2) << TestPrompt().Texts().join(u'\n').toStdString();
             auto* north = TUnitN8Class::AsUnitN8Class(Named(QStringLiteral("North Field")));
             TMappingV1InputRecord record;
             record.DestinationName = north->GetUnitID();
             record.DestinationRef = QStringLiteral("#") + north->GetAddressText();
             // The mapping is first made with its true sender, the second unit, so its register is
             // the one that belongs to that unit.
             record.SourceUnitName = senders.at(1)->GetUnitID();
             record.SourceUnit = senders.at(1);
             record.NumberingFlag = 1;
             QString registerText;
             QString virtualAddressText;
             north->CreateIncomingMapping(record, 40020, QString(), registerText, virtualAddressText);
             // Confirms that the call made the mapping before its first entry is used.
             ASSERT_EQ(NorthIncoming()->GetCount(), 1);
             TMappingV1Incoming* mapping = NorthIncoming()->Incoming(0);
             // Only the source text is changed to the first unit, while the register still points
             // to the second. This contradiction makes the mapping an unknown one.
             mapping->SetSourceText(senders.at(0)->GetUnitID());
             mapping->ApplyChangeSaveIf(false, true, true, nullptr);
         },
         [&] {
             auto* page =
                 N8DialogPage<TFrame_ViewMappingsEdit>(QStringLiteral("North Field"), QStringLiteral("Mappings"));
             ASSERT_NE(page, nullptr);
             TFrame_ViewInputMappingManage* unknown = page->Frame_InputMappings;
             ASSERT_NE(unknown, nullptr);
             // The table of unknown mappings must show just this one; otherwise the row selected
             // next could be another.
             ASSERT_EQ(unknown->DataRowCount(), 1);
             // List index 1 is the only data row here. ModelRowOfListIndex turns it into the row
             // of the model, as the two are not counted alike.
             unknown->Frame_Table->DrawGrid->setCurrentIndex(
                 unknown->Frame_Table->Model()->index(TObjectTableModel::ModelRowOfListIndex(1), 0));
             TScriptedModal modal;
             // Fetched at each run, since the unit objects can change between runs. value(1) gives
             // null for a shorter list where at(1) would stop the program.
             const TUnit* sender = Units360AtFive().value(1);
             modal.Expect<TForm_ViewInputMappingLinker>([sender](TForm_ViewInputMappingLinker& form) {
                 // The register's block of eight names the sender.
                 EXPECT_EQ(form.ChosenUnit(), sender);
                 ASSERT_GT(form.ListView_SourceInput->count(), 0);
                 // Any input will do, so the first is taken; the check compares the sender and the
                 // link, not the input.
                 form.ListView_SourceInput->setCurrentRow(0);
                 form.BitBtn_OK->click();
                 if (form.isVisible())
                     form.BitBtn_Cancel->click();
             });
             unknown->BitBtn_Edit->click();
             EXPECT_TRUE(modal.ScriptUsedUp());
         },
         [&] {
             ASSERT_EQ(NorthIncoming()->GetCount(), 1);
             // The source text, set to the first unit by the preparation, must now name the
             // second, and the mapping must also be linked to it, not merely renamed.
             EXPECT_EQ(NorthIncoming()->Incoming(0)->GetSourceText(), Units360AtFive().value(1)->GetUnitID());
             EXPECT_TRUE(NorthIncoming()->Incoming(0)->IsLinkedToSource());
         }},
        {"Resolve Destination IP Addresses on the mappings page", "n8",
         [&] {
             auto* north = TUnitN8Class::AsUnitN8Class(Named(QStringLiteral("North Field")));
             const TIPAddressInformation* networks =
                 TIPAddressInformation::AsIPAddressInformation(north->GetNetworkInformation());
             ASSERT_NE(networks, nullptr);
             const TNetwork* ethernet = networks->FindByKind(TNetwork::nkEthernet, 0);
             ASSERT_NE(ethernet, nullptr);
             TMappingEditorValues values;
             // The destination is given by North Field's Ethernet address alone, with no unit set
             // in these values; that is what leaves something to resolve.
             values.DeviceDestination.IPAddress = ethernet->GetIPAddress();
             values.RegLocal = 10001;
             values.RegRemote = 40302;
             values.Name = QStringLiteral("Mesh");
             auto* mesh = TUnitN8Class::AsUnitN8Class(Named(QStringLiteral("Mesh Relay")));
             // A null result means that no mapping was made, and the command would then have no
             // destination to ask about.
             ASSERT_NE(mesh->GetMappings()->GetBlockWriteMesh()->CreateFromEditor(nullptr, values), nullptr);
         },
         [&] {
             auto* page =
                 N8DialogPage<TFrame_ViewMappingsEdit>(QStringLiteral("Mesh Relay"), QStringLiteral("Mappings"));
             ASSERT_NE(page, nullptr);
             // A click sent from code does not need a visible button, so its visibility is
             // asserted separately, as a user would need it.
             ASSERT_TRUE(page->BitBtn_GuessDestinationUnits->isVisible());
             TScriptedModal modal;
             // The unit chosen for North Field's address: another than
             // North Field.
             modal.Expect<TForm_ViewIPDeviceSelection>([](TForm_ViewIPDeviceSelection& form) {
                 // North Field is the unit the address itself leads to. Choosing another lets the
                 // check tell the choice made in the dialog from a destination found without it.
                 ASSERT_FALSE(ChooseDeviceEntry(form, AnotherThan(QStringLiteral("North Field"))).isEmpty());
                 form.BitBtn_OK->click();
                 if (form.isVisible())
                     form.BitBtn_Cancel->click();
             });
             page->BitBtn_GuessDestinationUnits->click();
             // The destinations found from the project are stored before
             // the dialog shows: a failure there ends the command first.
             if (TestPrompt().CountOf(TMsgDlgType::mtError) > 0)
                 modal.DropUnusedSteps();
             // Holds in both cases: either the form was handled, or its step was dropped because
             // an error had ended the command before.
             EXPECT_TRUE(modal.ScriptUsedUp());
         },
         [&] {
             ASSERT_EQ(MeshWrites()->GetCount(), 1);
             const QString destination = MeshWrites()->Mapping(0)->GetDestinationText();
             EXPECT_FALSE(destination.isEmpty());
             // The destination must be set and must not be North Field, so the unit chosen in the
             // dialog is the one that was stored.
             EXPECT_NE(destination, Named(QStringLiteral("North Field"))->GetUnitID());
         }},
    };
    // Guards the lookup below: with too few rows a parameter would have no row, with too many the
    // last ones would never run.
    ASSERT_EQ(rows.size(), std::size_t(N8DialogCommandCount));
    RunCommandRow(rows.at(std::size_t(GetParam())));
}

// Gives the parameters 0 to 9, one for each of the ten rows, each run as a test of its own.
INSTANTIATE_TEST_SUITE_P(N8DialogCommands, FailedN8DialogWrites, ::testing::Range(0, N8DialogCommandCount));

} // namespace
} // namespace tarvix::test
