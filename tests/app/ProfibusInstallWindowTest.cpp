// Installing GSD files from the Profibus network editor of the running main
// window, over a copy of the stored Profibus project: the program's own GSD
// folder and the user's folder are both read into the catalogue, so a file
// whose name either of them holds is refused with the copy message and the
// catalogue keeps its devices, also when the editor is opened again and
// when the library is read again as the next start reads it. Uninstalling a
// file from the editor's catalogue closes the editor before the mappings are
// loaded again, and the program goes on.
#include "ProfibusWindowSupport.h"

#include <QPointer>

namespace tarvix::test {
namespace {

const QString CopyRefused = QStringLiteral("Unable to copy file - a file with the same name may already exist.");
const QString Installed =
    QStringLiteral("GSD file successfully installed. Is there an accompanying .bmp or .dib file?");

class ProfibusInstallWindow : public TProfibusWindowTest
{
protected:
    // A file of the fixture copied under `name` into a folder of its own,
    // as the user has it before installing it.
    QString Outside(const QString& fixture, const QString& name) const
    {
        const QString folder = Scratch.filePath(QStringLiteral("downloads"));
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(GSDFixture(fixture), path));
        return path;
    }

    static QAction* InstallCommand(const TTheProfiMstr_Form& form)
    {
        for (const QMenu* menu : form.findChildren<QMenu*>())
            for (QAction* action : menu->actions())
                if (action->text() == QStringLiteral("Install GSD File"))
                    return action;
        return nullptr;
    }
};

TEST_F(ProfibusInstallWindow, AFileOfANameTheProgramsFolderHoldsIsRefusedAndListedOnce)
{
    QStringList before;
    InEditor([&](TTheProfiMstr_Form& form) { before = Devices(form); });
    ASSERT_EQ(before.size(), 1);

    // The program's own file chosen again from elsewhere, by its name and by
    // its name in capitals.
    for (const QString& name : {ModularStationFile, ModularStationFile.toUpper()}) {
        SCOPED_TRACE(name.toStdString());
        InEditor([&](TTheProfiMstr_Form& form) {
            QAction* install = InstallCommand(form);
            ASSERT_NE(install, nullptr);
            TestPrompt().Clear();
            TestPrompt().AnswerText(Outside(ModularStationFile, name));
            install->trigger();
            EXPECT_EQ(Messages(), QStringList{CopyRefused});
            EXPECT_EQ(Devices(form), before);
        });
        EXPECT_TRUE(TestPrompt().ScriptUsedUp());
    }
    EXPECT_TRUE(QDir(UserFolder()).entryList(QDir::Files).isEmpty());

    // Opened again, and read again as the next start reads it: one device.
    InEditor([&](TTheProfiMstr_Form& form) { EXPECT_EQ(Devices(form), before); });
    EXPECT_EQ(TGSDLibraryHost(ProgramFolder(), UserFolder()).Library().Count(), 1);

    // A file of another name goes into the user's folder and is listed.
    InEditor([&](TTheProfiMstr_Form& form) {
        TestPrompt().Clear();
        TestPrompt().AnswerText(Outside(OneModuleFile, OneModuleFile)).Answer(mrNo);
        InstallCommand(form)->trigger();
        EXPECT_EQ(Messages(), QStringList{Installed});
        EXPECT_EQ(Devices(form).size(), 2);
    });
    EXPECT_TRUE(QFileInfo::exists(QDir(UserFolder()).filePath(OneModuleFile)));
    // Now the user's folder holds it: installing it again is refused too.
    InEditor([&](TTheProfiMstr_Form& form) {
        TestPrompt().Clear();
        TestPrompt().AnswerText(Outside(OneModuleFile, OneModuleFile));
        InstallCommand(form)->trigger();
        EXPECT_EQ(Messages(), QStringList{CopyRefused});
        EXPECT_EQ(Devices(form).size(), 2);
    });
    EXPECT_EQ(TGSDLibraryHost(ProgramFolder(), UserFolder()).Library().Count(), 2);
}

// "Uninstall GSD File" from the catalogue's popup menu, of the file a slave
// uses and of one no slave uses: the database is saved, the editor closes,
// then every unit's mappings are loaded once; the program goes on, the file
// is gone from the folder and from the catalogue, and the editor opens again.
TEST_F(ProfibusInstallWindow, UninstallingAFileClosesTheEditorThenReloadsTheMappings)
{
    // A second file, no slave's, in the user's folder.
    ASSERT_TRUE(QFile::copy(GSDFixture(OneModuleFile), QDir(UserFolder()).filePath(OneModuleFile)));
    Host.emplace(ProgramFolder(), UserFolder());
    int reloads = 0;
    TProjectHost host = ProjectHostSeam().Get();
    host.ReloadMappings = [&reloads, reload = host.ReloadMappings] {
        ++reloads;
        reload();
    };
    TScopedInstall<TProjectHost> counting(ProjectHostSeam(), host);

    struct TCase
    {
        QString File;
        QString Folder;
        bool Used;
    };
    const std::vector<TCase> cases = {{OneModuleFile, UserFolder(), false},
                                      {ModularStationFile, ProgramFolder(), true}};
    for (const TCase& uninstall : cases) {
        SCOPED_TRACE(uninstall.File.toStdString());
        QString device;
        quint16 ident = 0;
        for (int n = 0; n < TheGSDLibrary().Count(); ++n)
            if (QFileInfo(TheGSDLibrary().Files(n)->GetPath()).fileName() == uninstall.File) {
                device = TheGSDLibrary().Files(n)->ModelName;
                ident = TheGSDLibrary().Files(n)->IdentNumber;
            }
        ASSERT_FALSE(device.isEmpty());
        const int before = reloads;
        TTreeNode* network = NetworkNode();
        ASSERT_NE(network, nullptr);
        TScriptedModal modal;
        QPointer<TTheProfiMstr_Form> editor;
        int slavesShown = -1;
        modal.Expect<TTheProfiMstr_Form>([&](TTheProfiMstr_Form& form) {
            editor = &form;
            slavesShown = form.PanelCount() - 1;
            TestPrompt().Clear();
            TestPrompt().Answer(mrYes);
            CatalogueCommand(form, device, QStringLiteral("Uninstall GSD File"));
            // Closed by the command itself; nothing reloaded while it is open.
            EXPECT_EQ(reloads, before);
        });
        ASSERT_TRUE(Window->Tree->SelectNode(network));
        EXPECT_TRUE(WaitUntil([&] { return modal.ScriptUsedUp(); }, 5000));
        ASSERT_TRUE(WaitUntil([&] { return reloads > before; }, 5000));
        QApplication::processEvents();
        EXPECT_EQ(reloads, before + 1);
        ASSERT_FALSE(editor.isNull());
        EXPECT_FALSE(editor->isVisible());
        EXPECT_FALSE(QFileInfo::exists(QDir(uninstall.Folder).filePath(uninstall.File)));
        EXPECT_EQ(TheGSDLibrary().FindByIdent(ident), nullptr);
        const QStringList messages = Messages();
        const QString missing =
            QStringLiteral("Unable to find GSD file for Ident = 0x%1").arg(ident, 4, 16, QLatin1Char('0'));
        EXPECT_EQ(messages.filter(missing, Qt::CaseInsensitive).size(), uninstall.Used ? 1 : 0)
            << messages.join(u'\n').toStdString();

        // The editor opens again over the reloaded master: the catalogue
        // without the device, the same slaves, the used file's ones without
        // their file.
        ASSERT_TRUE(WaitUntil([&] { return Window->Tree->Selected() != network; }, 5000));
        InEditor([&](TTheProfiMstr_Form& form) {
            EXPECT_FALSE(Devices(form).contains(device));
            EXPECT_EQ(form.PanelCount() - 1, slavesShown);
            for (int panel = 1; panel < form.PanelCount(); ++panel)
                EXPECT_EQ(form.Panel(panel)->GSDMissing(), uninstall.Used) << panel;
        });
    }
}

// ---- The target rotation time ----

// The master properties' target rotation time, as the dialog shows it.
QString ShownTtr(TTheProfiMstr_Form& form)
{
    QString shown;
    TScriptedModal modal;
    modal.Expect<TTheProfiMstrProperties_Form>([&shown](TTheProfiMstrProperties_Form& properties) {
        shown = MasterEdit(properties, QStringLiteral("Ttr_Edit"))->text();
        ClickButton(properties, QDialogButtonBox::Cancel);
    });
    QTest::mouseDClick(form.Panel(0), Qt::LeftButton);
    EXPECT_TRUE(modal.ScriptUsedUp());
    return shown;
}

// The file of the project's slave uninstalled from the network editor while
// a second master has a slave of it too: the database is stored as it
// stands before the file goes, so both slaves stay configured with the bus
// timing they count in (each master's stored record word for word as it
// was, the master properties showing the same target rotation time),
// though without their file once the masters are read again. Installed
// again from the editor, the slaves take it at once and count as before,
// in both masters, and stay so when the project is opened again.
TEST_F(ProfibusInstallWindow, UninstallingAFileLeavesTheTimingOfItsSlavesAndInstallingItCountsThemAgain)
{
    // The second master, at 4, with a slave of the file.
    ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("240-G"), 4, QStringLiteral("Profibus Master")));
    TUnit* second = dynamic_cast<TUnit*>(Window->Session->Units()->FindByAddress(4));
    ASSERT_NE(MasterOf(second), nullptr);
    InEditorOf(second, [](TTheProfiMstr_Form& form) {
        CatalogueCommand(form, RepeaterModel, QStringLiteral("Add to Network"));
        EXPECT_EQ(form.PanelCount(), 2);
    });
    const auto masters = [&] { return std::vector<TProfibusMstrConfig*>{Master(), MasterOf(second)}; };
    // Each master at 1.5 Mbit/s with no slave: 12411 bit times; the slave's
    // share: its MaxTsdr_1.5M (25) + max_Tsdr (150) + Tset (1) + Tqui (0) +
    // Tslot_Init (300) + 333.
    constexpr quint32 alone = 12411;
    constexpr quint32 withSlave = alone + 25 + 150 + 1 + 0 + 300 + 333;
    const auto expectTtr = [&](quint32 ttr, bool withFile, const char* when) {
        SCOPED_TRACE(when);
        for (TProfibusMstrConfig* master : masters()) {
            ASSERT_NE(master, nullptr);
            ASSERT_EQ(master->Database().SlaveCount(), 1);
            EXPECT_EQ(master->Database().GetTtr(), ttr) << master->Database().GetFileName().toStdString();
            EXPECT_EQ(StoredTtr(master->Database()), ttr) << master->Database().GetFileName().toStdString();
            EXPECT_EQ(master->Database().GetSlave(0)->GetGSDFile() != nullptr, withFile);
        }
    };
    ASSERT_NO_FATAL_FAILURE(expectTtr(withSlave, true, "with the file"));
    // Each master's stored database record, word for word.
    const auto storedDatabases = [&] {
        QList<std::optional<QList<quint16>>> records;
        for (TProfibusMstrConfig* master : masters()) {
            const TProfibusDatabase& database = master->Database();
            records.append(StoredRecordWords(database.GetFileName(), database.GetTypeWord(), database.GetUnitWord()));
        }
        return records;
    };
    const auto before = storedDatabases();
    ASSERT_TRUE(before.at(0) && before.at(1));

    TestPrompt().Clear();
    ASSERT_NO_FATAL_FAILURE(UninstallThroughEditor(Gateway(), RepeaterModel));
    EXPECT_FALSE(Messages().contains(WatchdogRefused));
    ASSERT_NO_FATAL_FAILURE(expectTtr(withSlave, false, "uninstalled"));
    EXPECT_EQ(storedDatabases(), before);
    for (TUnit* gateway : {Gateway(), second})
        InEditorOf(gateway, [](TTheProfiMstr_Form& form) {
            EXPECT_TRUE(form.Panel(1)->GSDMissing());
            EXPECT_EQ(ShownTtr(form), QString::number(withSlave));
        });

    // Installed again from elsewhere: the slave shows its device and the
    // master properties the time with its share before the editor closes.
    InEditor([&](TTheProfiMstr_Form& form) {
        TestPrompt().Clear();
        TestPrompt().AnswerText(Outside(ModularStationFile, ModularStationFile)).Answer(mrNo);
        InstallCommand(form)->trigger();
        EXPECT_EQ(Messages(), QStringList{Installed});
        EXPECT_FALSE(form.Panel(1)->GSDMissing());
        EXPECT_EQ(form.Panel(1)->Caption(), QStringLiteral("(1) ") + RepeaterModel);
        EXPECT_EQ(ShownTtr(form), QString::number(withSlave));
    });
    ASSERT_NO_FATAL_FAILURE(expectTtr(withSlave, true, "installed again"));
    InEditorOf(second, [](TTheProfiMstr_Form& form) { EXPECT_EQ(ShownTtr(form), QString::number(withSlave)); });

    ASSERT_NO_FATAL_FAILURE(Reopen());
    second = dynamic_cast<TUnit*>(Window->Session->Units()->FindByAddress(4));
    ASSERT_NO_FATAL_FAILURE(expectTtr(withSlave, true, "opened again"));
}

// With the slave's file uninstalled and the bus parameters raised until the
// target rotation time is as near the largest the watchdog takes as they
// go, installing the file again is refused with the watchdog's message: the
// file leaves the user's folder and the catalogue again, the slave stays
// without it, and the master's record, in memory and in its file, is what
// it was; so it is when the project is opened again.
TEST_F(ProfibusInstallWindow, AFileWhoseSlavesTheBusCannotCarryIsRefusedWhole)
{
    ASSERT_NO_FATAL_FAILURE(UninstallThroughEditor(Gateway(), RepeaterModel));
    TProfibusDatabase* database = &Master()->Database();
    const quint32 largest = LargestTtr(database->GetBaudRate(), 255);
    quint32 reached = 0;
    TestPrompt().Clear();
    InEditor([](TTheProfiMstr_Form& form) { QTest::mouseDClick(form.Panel(0), Qt::LeftButton); },
             [&](TScriptedModal& modal) {
                 modal.Expect<TTheProfiMstrProperties_Form>([&](TTheProfiMstrProperties_Form& form) {
                     reached = RaiseTtrTowards(form, largest);
                     ClickButton(form, QDialogButtonBox::Ok);
                 });
             });
    // The editor's close loads the mappings again: the slave's file is
    // missing, and nothing else is said.
    ASSERT_EQ(Messages(), QStringList{QStringLiteral("Unable to find GSD file for Ident = 0x80A7")});
    database = &Master()->Database();
    ASSERT_EQ(database->GetTtr(), reached);
    const QByteArray stored = ReadFileBytes(database->GetFileName());

    QStringList devices;
    InEditor([&](TTheProfiMstr_Form& form) {
        devices = Devices(form);
        ASSERT_FALSE(devices.contains(RepeaterModel));
        TestPrompt().Clear();
        TestPrompt().AnswerText(Outside(ModularStationFile, ModularStationFile));
        InstallCommand(form)->trigger();
        EXPECT_EQ(Messages(), QStringList{WatchdogRefused});
        EXPECT_EQ(Devices(form), devices);
        EXPECT_TRUE(form.Panel(1)->GSDMissing());
        EXPECT_EQ(form.Panel(1)->Caption(), QStringLiteral("(1) GSD Error!"));
        EXPECT_EQ(Master()->Database().GetTtr(), reached);
    });
    EXPECT_TRUE(TestPrompt().ScriptUsedUp());
    EXPECT_FALSE(QFileInfo::exists(QDir(UserFolder()).filePath(ModularStationFile)));
    EXPECT_EQ(TheGSDLibrary().FindByIdent(0x80A7), nullptr);
    EXPECT_EQ(ReadFileBytes(Master()->Database().GetFileName()), stored);

    ASSERT_NO_FATAL_FAILURE(Reopen());
    database = &Master()->Database();
    EXPECT_EQ(database->GetTtr(), reached);
    ASSERT_EQ(database->SlaveCount(), 1);
    EXPECT_EQ(database->GetSlave(0)->GetGSDFile(), nullptr);
    InEditor([&](TTheProfiMstr_Form& form) { EXPECT_EQ(Devices(form), devices); });
}

} // namespace
} // namespace tarvix::test
