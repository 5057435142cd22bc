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
        EXPECT_TRUE(modal.ScriptUsedUp());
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

} // namespace
} // namespace tarvix::test
