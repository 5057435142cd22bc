// The table of the legacy and gateway commands whose writes fail in turn
// (FailedCommandWrites.h): Load into New of a legacy unit and of a 240-C
// module, Load Unit of a legacy unit, a new I/O mapping from the mappings
// page's popup menu, a unit detail edited on the Unit Details page, the
// project password saved, a gateway's Ethernet address confirmed for a
// network command, a 240-G's reset on comms fail ticked, and a configuration
// image page stored as its project closes (another project opened or made).
#include "FailedCommandWrites.h"

#include "app/dialogs/PasswordForm.h"
#include "app/legacy/UnitDetailForm.h"
#include "app/pages/ConfigImagePage.h"
#include "app/pages/GatewayConfigPage.h"
#include "app/pages/ProjectPage.h"
#include "app/pages/UnitDetailsPage.h"
#include "foundation/settings/ComPorts.h"
#include "gateways/fieldbus/EthernetConfig.h"
#include "legacy/SRecordImage240c.h"
#include "peers/LegacyUnitSimulator.h"
#include "peers/ModuleSimulator.h"
#include "project/images/UserConfigEncrypt.h"

#include <QMenu>

#include <optional>

namespace tarvix::test {
namespace {

// Each simulated line has its own port number: the legacy unit's rows register the first, the
// 240-C module's row the second. TearDown can therefore drop both without knowing which row ran.
constexpr int LegacyLoadPort = 77;
constexpr int ModuleLoadPort = 78;
// The parameter range is fixed from this number, while the table itself is built inside the test.
// A row added or removed must change it too, or the size assertion before RunCommandRow fails.
constexpr int LegacyCommandCount = 8;

// Helpers shared by the table of commands and the project-close test. The page finders click a
// tree node first, so that the page belongs to the named unit, and give null when the node, the
// click or the page's class does not fit; callers assert on the result before using it. Pages and
// images are looked up on each call and not kept, because the project may have been read again in
// between.
class TLegacyCommandWrites : public FailedCommandWrites
{
protected:
    // Both ports are dropped whichever row ran, also after a row that registered neither. It
    // happens before the base class takes down what it set up.
    void TearDown() override
    {
        UnregisterComPort(LegacyLoadPort);
        UnregisterComPort(ModuleLoadPort);
        FailedCommandWrites::TearDown();
    }

    // The project's port set to the simulated line. The port chosen is a
    // setting of the program that is read again as a project closes: each
    // run of a command chooses it again.
    void UsePort(int port, const std::string& slavePath)
    {
        // The number is tied to the simulator's path first and then chosen through the window. The
        // assertion shows that the choice reached the project; as it only leaves this helper,
        // callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        RegisterComPort(port, QString::fromStdString(slavePath));
        ChooseComPortFromMenu(*Window, port);
        ASSERT_EQ(Window->Session->Project()->GetCommPort(), port);
    }
    // "&Load into New" of the type, the new unit first made at `address`.
    void LoadIntoNew(const QString& type, int address)
    {
        // The answer to the address question is set before the menu item is triggered, because the
        // question comes up while the trigger is still running.
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = address;
        TScriptedModal modal;
        modal.Expect<TTheUnitType_Form>([type](TTheUnitType_Form& form) {
            // A type missing from the list gives findText's -1, which leaves no type selected
            // instead of a wrong one.
            form.UnitTypes_ComboBox->setCurrentIndex(form.UnitTypes_ComboBox->findText(type));
            // Takes the first protocol only when the form offers some and has chosen none; a
            // protocol the form has already chosen is kept.
            if (form.ProtocolTypes_ComboBox->count() > 0 && form.ProtocolTypes_ComboBox->currentIndex() < 0)
                form.ProtocolTypes_ComboBox->setCurrentIndex(0);
            form.OK_BitBtn->click();
        });
        Window->UnitOptions_LoadNew->trigger();
        // A run may end before the form is shown. Its unused step is dropped here without a
        // complaint, and the row's own check decides whether the load took place.
        modal.DropUnusedSteps();
    }
    TUnitPage* UnitPageOf(const QString& name)
    {
        // The page is fetched by kind, not by unit, so the click has to come first to point it at
        // this unit.
        if (!Click(Window->Tree->FindNodeOfUnit(Named(name))))
            return nullptr;
        return qobject_cast<TUnitPage*>(Window->Pages->MadePageOfKind(NodeKinds::Unit));
    }
    // The node of the gateway's own configuration image of the kind.
    TTreeNode* GatewayImageNode(const QString& unitName, int kind) const
    {
        // A unit can have several images and nodes, so a node matches only if its image belongs to
        // the unit of that name, the node is of the wanted kind, and the image is the very one the
        // unit's 240-C maps give as the gateway's own.
        for (TTreeNode* node : Window->Tree->TreeModel()->AllNodes()) {
            TUserConfig* image = node->GetUserConfig();
            // A node without an image gives a null unit and is passed over, as is an image whose
            // owner is not a TUnit.
            auto* unit = image ? dynamic_cast<TUnit*>(image->GetUnit()) : nullptr;
            if (unit && unit->GetUnitName() == unitName && Window->Tree->NodeKind(node) == kind &&
                TMaps240c::Of(unit) && image == TMaps240c::Of(unit)->GetGatewayImage())
                return node;
        }
        return nullptr;
    }
    // Takes the page now shown, not one fetched by kind; if the click led to a page of another
    // class, the cast gives null.
    TGatewayConfigPage* EthernetSettings()
    {
        TTreeNode* node = GatewayImageNode(QStringLiteral("Ethernet"), NodeKinds::GatewayConfiguration);
        if (!node || !Click(node))
            return nullptr;
        return qobject_cast<TGatewayConfigPage*>(Window->Pages->CurrentPage());
    }
    TResetTimesPage* ResetTimesOf(const QString& name)
    {
        TTreeNode* node = Window->Tree->FindUnitChildNode(Named(name), NodeKinds::ResetTimes);
        if (!node || !Click(node))
            return nullptr;
        return qobject_cast<TResetTimesPage*>(Window->Pages->MadePageOfKind(NodeKinds::ResetTimes));
    }
    // Null when the unit has no 240-C maps, and also when its gateway image is of another kind
    // than Ethernet.
    TEthernetConfig* EthernetImage() const
    {
        TMaps240c* maps = TMaps240c::Of(Named(QStringLiteral("Ethernet")));
        return maps ? dynamic_cast<TEthernetConfig*>(maps->GetGatewayImage()) : nullptr;
    }
    // Works through key events as a user would. QLineEdit::setText would not emit textEdited, so a
    // page that listens for typing could miss the change.
    static void Retype(QLineEdit* edit, const QString& keys)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, keys);
    }
};

// The parameter is an index into the table and not the row itself, since the rows capture
// simulators and counters that live only inside the test body.
class FailedLegacyCommandWritesEach : public TLegacyCommandWrites, public ::testing::WithParamInterface<int>
{};

// Builds the whole table for each parameter and runs one row of it. A row gives its title, the
// project it starts from, an optional preparation (nullptr for none), the command, and the check
// of the result. The command can run several times, so it finds its pages anew and sets its port
// and prompt answers itself.
TEST_P(FailedLegacyCommandWritesEach, CommandIsWholeOrNotAtAll)
{
    // The simulators are declared ahead of the table because its lambdas hold them by reference;
    // they must last until RunCommandRow returns.
    peers::TLegacyUnitSimulator line;
    line.ActAs240Unit("240 02");
    peers::TModuleSimulator module;
    // Set by the preparation of the Load into New rows, whose checks expect exactly one unit more.
    // Left at -1 it would make such a check expect no units at all.
    int unitsBefore = -1;
    // Pump House (at 5) written into the simulated unit from its unit page.
    const auto programPumpHouse = [&] {
        ASSERT_NO_FATAL_FAILURE(UsePort(LegacyLoadPort, line.SlavePath()));
        TUnitPage* page = UnitPageOf(QStringLiteral("Pump House"));
        ASSERT_NE(page, nullptr);
        TestPrompt().Clear();
        TestPrompt().SetLenient(true);
        // Given before the click, as the question is asked while the click is being handled.
        TestPrompt().Answer(mrYes);
        page->ProgramUnit_BitBtn->click();
        // A load can only prove something if the unit really holds Pump House. Without this a
        // failed programming would show up later as a failed load.
        ASSERT_TRUE(TestPrompt().Texts().contains(
            QStringLiteral("Programming Complete. Please power down the unit to complete programming.")))
            << TestPrompt().Texts().join(u'\n').toStdString();
        // Leaves no texts or answers of the preparation behind for the command that follows.
        TestPrompt().Clear();
        unitsBefore = Units().GetCount();
    };
    // The work of checking a password grows with the iteration count, and the password is hashed
    // and verified over and over as the row repeats.
    const auto passwordPromptsFast = [] { TPasswordConfig::SetHashIterations(1000); };
    // The count is static, so it would carry over into later tests of the same program. The guard
    // puts it back also when an assertion leaves the test early.
    const auto restoreIterations =
        qScopeGuard([] { TPasswordConfig::SetHashIterations(TPasswordConfig::DefaultHashIterations); });
    const QString password = QStringLiteral("Pump5ecret");
    // Once the password is kept, the project asks for it as it opens: the
    // password typed is checked against what the project holds.
    std::optional<TScopedInstall<TProjectHost>> askedForPassword;
    // Becomes true only when a project being opened asks for the password and its image accepts
    // it, so the check can tell that this happened.
    bool passwordTaken = false;

    const std::vector<TCommandRow> rows = {
        {"Load into New of a legacy unit", "legacy", programPumpHouse,
         [&] {
             ChooseComPortFromMenu(*Window, LegacyLoadPort);
             // The unit answers at 5, Pump House's address: it is loaded
             // there all the same (the first answer is to picking the new
             // unit's address by hand).
             TestPrompt().SetLenient(true);
             TestPrompt().Answer(mrYes).Answer(mrYes);
             // The address picked is 4 while the unit answers at 5. The check looks at 5, so it
             // passes only if the address comes from the unit.
             LoadIntoNew(QStringLiteral("240-2"), 4);
         },
         [&] {
             // One unit more and two at address 5: Pump House is still there beside the loaded
             // unit and was not replaced by it.
             EXPECT_EQ(Units().GetCount(), unitsBefore + 1);
             EXPECT_EQ(Units().ListUnitsWithAddressValue(5).size(), 2);
         }},
        {"Load into New of a 240-C module", "legacy",
         [&] {
             ASSERT_NO_FATAL_FAILURE(UsePort(ModuleLoadPort, module.SlavePath()));
             // The module holds a gateway at 7 with one remote, the unit
             // at 9, which it reaches as the gateway address 40.
             std::string records;
             for (const QString& record :
                  {BuildAddressSRecord(7, Units().GetSystemAddress()),
                   BuildRemoteSRecord(T240cRemoteImage{0, 9, {}, 40, 0xFFFF, true, false, false})})
                 records += record.toStdString() + "\r\n";
             // The module answers the R command with these records, each ended by a carriage
             // return and a line feed.
             module.AddCommand("R", records);
             unitsBefore = Units().GetCount();
         },
         [&] {
             ChooseComPortFromMenu(*Window, ModuleLoadPort);
             TestPrompt().SetLenient(true);
             // The address picked is 50, but the records place the gateway at 7, which is where
             // the check looks for it.
             LoadIntoNew(QStringLiteral("240-C"), 50);
         },
         [&] {
             // Exactly one unit more: the gateway is added, and the remote at 9 named in the
             // records adds no unit of its own.
             ASSERT_EQ(Units().GetCount(), unitsBefore + 1);
             TUnit* gateway = Units().FindByAddress(7);
             ASSERT_NE(gateway, nullptr);
             EXPECT_NE(TMaps240c::Of(gateway), nullptr);
             // The name is formed from the type and the address read from the module, 240-C and 7.
             EXPECT_EQ(gateway->GetUnitName(), QStringLiteral("240-C#7"));
         }},
        {"Load Unit of a legacy unit", "legacy", programPumpHouse,
         [&] {
             ChooseComPortFromMenu(*Window, LegacyLoadPort);
             TUnitPage* page = UnitPageOf(QStringLiteral("Pump House"));
             ASSERT_NE(page, nullptr);
             TestPrompt().SetLenient(true);
             TestPrompt().Answer(mrYes);
             page->LoadUnit_BitBtn->click();
         },
         [&] {
             // The unit is looked up by name again after the load. It must still be found as Pump
             // House and keep address 5.
             ASSERT_NE(Named(QStringLiteral("Pump House")), nullptr);
             EXPECT_EQ(Named(QStringLiteral("Pump House"))->GetLowestAddress(), 5);
         }},
        {"a new I/O mapping from the mappings page's popup menu", "legacy", nullptr,
         [&] {
             TMappingsPage* page = MappingsPageOf(QStringLiteral("Pump House"));
             ASSERT_NE(page, nullptr);
             TScriptedModal modal;
             modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
                 // The rows are found by caption, so the test does not depend on the order of the
                 // list.
                 TLegacyRowsList& inputs = *form.OrigIO_ListView;
                 for (int row = 0; row < inputs.Count(); ++row)
                     if (inputs.Caption(row) == QLatin1String("Digital Input 2"))
                         inputs.SelectOnly(row);
                 // The destination unit is selected before the outputs are searched, because the
                 // loop below reads DestIO_ListView as it stands after this choice.
                 form.DestUnit_ListView->SelectRow(
                     form.DestUnit_ListView->RowOfUnit(Named(QStringLiteral("Well Pump"))));
                 TLegacyRowsList& outputs = *form.DestIO_ListView;
                 for (int row = 0; row < outputs.Count(); ++row)
                     if (outputs.Caption(row) == QLatin1String("Digital Output 2"))
                         outputs.SelectOnly(row);
                 form.OK_BitBtn->click();
             });
             page->AddIOMapping_PopupMenuItem->trigger();
             modal.DropUnusedSteps();
         },
         [&] {
             const auto* maps = dynamic_cast<const TMappings*>(Named(QStringLiteral("Pump House"))->GetMaps());
             ASSERT_NE(maps, nullptr);
             // Exactly one mapping, so a run repeated after failed ones has left no extra copies
             // behind.
             ASSERT_EQ(maps->Count(), 1);
             EXPECT_EQ(maps->MappingAt(0)->GetDestinationUnitRef(), Named(QStringLiteral("Well Pump"))->GetUnitID());
         }},
        {"a unit detail edited on the Unit Details page", "gateway", nullptr,
         [&] {
             TTreeNode* node =
                 Window->Tree->FindUnitChildNode(Named(QStringLiteral("Line Master")), NodeKinds::UnitDetails);
             ASSERT_TRUE(node && Click(node));
             auto* page = Window->Pages->PageAs<TUnitDetailsPage>(NodeKinds::UnitDetails);
             ASSERT_NE(page, nullptr);
             // The detail to edit is the selected row, so the first row is selected before the
             // button opens the form.
             page->Model()->SelectAndShow(0);
             TScriptedModal modal;
             modal.Expect<TForm_UnitDetail>([](TForm_UnitDetail& form) {
                 form.Edit_Value->setText(QStringLiteral("1"));
                 form.OK_BitBtn->click();
                 // If OK did not close the form, it is cancelled; otherwise its modal loop would
                 // go on and the test would never return.
                 if (form.isVisible())
                     form.Cancel_BitBtn->click();
             });
             page->UnitWide_BitBtn->click();
             modal.DropUnusedSteps();
         },
         [&] {
             TTreeNode* node =
                 Window->Tree->FindUnitChildNode(Named(QStringLiteral("Line Master")), NodeKinds::UnitDetails);
             ASSERT_TRUE(node && Click(node));
             auto* page = Window->Pages->PageAs<TUnitDetailsPage>(NodeKinds::UnitDetails);
             ASSERT_NE(page, nullptr);
             // Reads the first row, the one edited, from a page reached through the tree again.
             EXPECT_EQ(page->Model()->SubItem(0, 0), QStringLiteral("1"));
         }},
        {"the project password saved", "legacy", passwordPromptsFast,
         [&] {
             passwordPromptsFast();
             ASSERT_TRUE(Click(QString()));
             auto* page = qobject_cast<TProjectPage*>(Window->Pages->MadePageOfKind(NodeKinds::Project));
             ASSERT_NE(page, nullptr);
             {
                 TScriptedModal modal;
                 modal.Expect<TPasswordForm>([&](TPasswordForm& form) {
                     // Security is switched on before the code is entered, and the code is typed
                     // twice, since the form keeps a confirmation apart from it.
                     form.EnableSecurity_CheckBox->setChecked(true);
                     form.SecurityCode_MaskEdit->setText(password);
                     form.SecurityCode_MaskEditEnter();
                     form.SecurityConfirm_MaskEdit->setText(password);
                     form.SecuritySave_SpeedButton->click();
                     TestPrompt().SetLenient(true);
                     form.OK_BitBtn->click();
                     if (form.isVisible())
                         form.reject();
                 });
                 page->BitBtn1->click();
                 modal.DropUnusedSteps();
             }
             // The prompt is replaced only after a run that really left the password enabled, and
             // only once: a failed run leaves the project without one, and later runs find the
             // replacement in place.
             if (Window->Session->Project()->GetPasswordConfig()->GetEnabled() && !askedForPassword) {
                 // Starts from a copy of the present host, so only the password question changes
                 // and its other answers stay as they were.
                 TProjectHost host = ProjectHost();
                 host.VerifyPassword = [&](TPasswordConfig& image) {
                     passwordTaken = image.Verify(password);
                     return passwordTaken;
                 };
                 askedForPassword.emplace(ProjectHostSeam(), host);
             }
         },
         [&] {
             EXPECT_TRUE(passwordTaken);
             TPasswordConfig* image = Window->Session->Project()->GetPasswordConfig();
             ASSERT_NE(image, nullptr);
             EXPECT_TRUE(image->GetEnabled());
             // The image must accept the password itself; the enabled flag alone would not show
             // that the right one was kept.
             EXPECT_TRUE(image->Verify(password));
         }},
        {"a gateway's Ethernet address confirmed for a network command", "gateway", nullptr,
         [&] {
             TGatewayConfigPage* page = EthernetSettings();
             ASSERT_NE(page, nullptr);
             const QStringList localHost = {QStringLiteral("127"), QStringLiteral("0"), QStringLiteral("0"),
                                            QStringLiteral("1")};
             // Each of the four parts has its own edit, filled from the left.
             for (int i = 0; i < 4; ++i)
                 Retype(page->IP_Edits[std::size_t(i)], localHost[i]);
             // The address is stored before the question; No sends nothing.
             TestPrompt().Answer(mrNo);
             page->EthProgram_BitBtn->click();
         },
         [&] {
             ASSERT_NE(EthernetImage(), nullptr);
             // The parts are packed with the first in the highest byte: 127 gives 0x7F and the
             // last part, 1, gives the lowest byte.
             EXPECT_EQ(EthernetImage()->GetIPAddress(), 0x7F000001u);
         }},
        {"a 240-G's Reset Registers on Comm's Fail ticked", "gateway", nullptr,
         [&] {
             auto* page = ResetTimesOf(QStringLiteral("Line Master"));
             ASSERT_NE(page, nullptr);
             ASSERT_TRUE(page->CommsFailReset_CheckBox->isVisible());
             // Unticked at the start of each run, so the click ticks it. After a failed run this
             // also shows that the tick was not kept.
             ASSERT_FALSE(page->CommsFailReset_CheckBox->isChecked());
             // There is no OK button here: the click on the box is the whole command.
             page->CommsFailReset_CheckBox->click();
         },
         [&] {
             auto* page = ResetTimesOf(QStringLiteral("Line Master"));
             ASSERT_NE(page, nullptr);
             EXPECT_TRUE(page->CommsFailReset_CheckBox->isChecked());
         }},
    };
    // Stops before a row is picked if the table and LegacyCommandCount disagree; otherwise a
    // surplus row would go untested without notice.
    ASSERT_EQ(rows.size(), std::size_t(LegacyCommandCount));
    RunCommandRow(rows.at(std::size_t(GetParam())));
}

// Range leaves out its end, so the parameters are 0 to 7 for eight rows.
INSTANTIATE_TEST_SUITE_P(LegacyCommands, FailedLegacyCommandWritesEach, ::testing::Range(0, LegacyCommandCount));

// A gateway's configuration image page whose edit is stored as its project
// closes (another project opened or made): on a disk that takes nothing,
// then with each of its writes failing in turn, the project closes with one
// error giving the reason, its files as they were and the edit not kept;
// with every write allowed the edit is kept.
using FailedLegacyCloseWrites = TLegacyCommandWrites;

TEST_F(FailedLegacyCloseWrites, AnImagePageStoredAsItsProjectClosesIsWholeOrNotAtAll)
{
    // The project is laid out once for all turns of the loop. This works because a failed close
    // must leave its files alone, so the next turn starts from the same state.
    ASSERT_NO_FATAL_FAILURE(OpenFresh(QStringLiteral("gateway")));
    // Called again after each opening, since closing the project ends the use of the page found
    // before.
    const auto imagePage = [this]() -> TConfigImagePage* {
        TTreeNode* node = GatewayImageNode(QStringLiteral("Line Master"), NodeKinds::ImageMappings);
        if (!node || !Click(node))
            return nullptr;
        return qobject_cast<TConfigImagePage*>(Window->Pages->CurrentPage());
    };
    QStringList outside;
    // Collects the path of each write made outside a command. The handler is global, so the
    // earlier one is kept and put back by the guard.
    const TWriteOutsideCommandHandler previous =
        SetWriteOutsideCommandHandler([&outside](const QString& path) { outside << path; });
    const auto restore = qScopeGuard([&] { SetWriteOutsideCommandHandler(previous); });
    // The number of writes a close makes is not known beforehand: the loop goes on until one
    // succeeds, and 50 only keeps it from running on for ever.
    bool stored = false;
    // 0: a disk that takes nothing; n: the nth write fails.
    for (int nth = 0; nth < 50 && !stored; ++nth) {
        SCOPED_TRACE(nth == 0 ? std::string("a full disk") : "write " + std::to_string(nth) + " fails");
        TConfigImagePage* page = imagePage();
        ASSERT_NE(page, nullptr);
        // Still 9600 at each turn, so an edit from a failed turn has not slipped into the project.
        ASSERT_EQ(page->MM_Serial_Baud->currentText(), QStringLiteral("9600"));
        page->MM_Serial_Baud->setEditText(QStringLiteral("38400"));
        // setEditText does not emit editingFinished, so the signal is sent by hand. The page then
        // takes the value into its controls, as the next assertion shows.
        emit page->MM_Serial_Baud->lineEdit()->editingFinished();
        ASSERT_EQ(page->Controls().Serial.Baud, QStringLiteral("38400"));
        // Taken after the edit and before the close, so a difference found later comes from the
        // close alone.
        const QMap<QString, QByteArray> before = FolderFiles();
        TestPrompt().Clear();
        outside.clear();
        // The counter runs on from turn to turn, so only its growth during this close is
        // meaningful.
        const int passed = ProjectWritesPassed();
        {
            // One of the two is set in each turn. Both end with this block, so the project is
            // opened again with no failure in force.
            std::optional<TScopedFileSizeLimit> disk;
            std::optional<TScopedWriteFailure> failure;
            if (nth == 0)
                disk.emplace(0);
            else
                failure.emplace(nth);
            Window->Projects->CloseProject();
            // Work queued by the close runs while the failure is still in force, so its writes are
            // tested as well.
            for (int turn = 0; turn < 5; ++turn)
                QCoreApplication::processEvents();
        }
        ASSERT_FALSE(ProgramValues().ProjectOpen);
        EXPECT_EQ(outside.join(u' ').toStdString(), "");
        const QString texts = TestPrompt().Texts().join(u'\n');
        // Fewer than nth writes means that the one due to fail was never reached. With a close of
        // three writes, turns 1 to 3 fail, and turn 4 finds 3 < 4 and counts as stored. Turn 0
        // never counts, since nothing can be written in it.
        stored = nth > 0 && ProjectWritesPassed() - passed < nth;
        if (stored) {
            EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 0) << texts.toStdString();
        } else {
            EXPECT_EQ(ChangedFiles(before).join(u' ').toStdString(), "");
            EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1) << texts.toStdString();
            EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtInformation), 0) << texts.toStdString();
            // The text for ENOSPC is asked for only where a single write was made to fail; the
            // turn with the size limit just has to give one error.
            if (nth > 0) {
                EXPECT_TRUE(texts.contains(qt_error_string(ENOSPC))) << texts.toStdString();
            }
        }
        TestPrompt().Clear();
        // Opening the project again reads it from its files, so the value checked below is the
        // stored one and not what a page remembered.
        OpenProjectThroughWindow(*Window, Folder);
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
        page = imagePage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->MM_Serial_Baud->currentText(), stored ? QStringLiteral("38400") : QStringLiteral("9600"));
        // Ends the loop at the first turn with a failure, also one from an EXPECT, as further
        // turns would start from a doubtful state.
        ASSERT_FALSE(HasFailure());
    }
    // Tells a loop ended by a successful close from one that ran into the limit of 50.
    EXPECT_TRUE(stored);
}

} // namespace
} // namespace tarvix::test
