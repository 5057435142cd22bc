// The program's GSD library: the files of a folder in name order.
#include "GSDTestSupport.h"

#include "foundation/services/Progress.h"

#include <gtest/gtest.h>

using namespace tarvix::test;

namespace {

// Collects the names by index, so comparing the result with a list checks the library's order as
// well as its contents.
QStringList FileNames(const TGSDLibrary& library)
{
    QStringList names;
    for (int i = 0; i < library.Count(); ++i)
        names << library.Files(i)->GetFileName();
    return names;
}

TEST(GSDLibrary, ReadsTheRealFilesInNameOrder)
{
    TTestGSDFolder folder;
    folder.CopyRealFiles();
    EXPECT_EQ(FileNames(folder.Library()), QStringList({OneModuleFile, SmallModularFile, ModularStationFile}));
    // A refused file leaves a message in the prompt, so an empty list shows that the copied files
    // were accepted.
    EXPECT_TRUE(TestPrompt().Texts().isEmpty());
    EXPECT_EQ(folder.Library().FindByIdent(0x80A7)->ModelName, QStringLiteral("Diagnostic Repeater"));
    EXPECT_EQ(folder.Library().FindByIdent(0x0536)->GetFileName(), OneModuleFile);
    EXPECT_EQ(folder.Library().FindByIdent(0x9999), nullptr);
}

TEST(GSDLibrary, OrderIgnoresCaseAndBrokenFilesAreSkippedWithTheirMessage)
{
    TTestGSDFolder folder;
    folder.Write(QStringLiteral("b.gsd"), SlaveText().replace("0x1234", "0x0002"));
    // A plain byte comparison would give A.GSD, D.Gsg, b.gsd, because capitals sort before small
    // letters; ignoring case puts b.gsd second.
    folder.Write(QStringLiteral("A.GSD"), SlaveText().replace("0x1234", "0x0001"));
    folder.Write(QStringLiteral("c.gse"), SlaveText().replace("Protocol_Ident=0", "Protocol_Ident=1"));
    // Has the same ident number as b.gsd. Both stay in the library, so the lookup by ident has to
    // choose between them.
    folder.Write(QStringLiteral("D.Gsg"), SlaveText().replace("0x1234", "0x0002"));
    // There is no header line here, yet the file is kept: it is listed by its name and found under
    // ident 0.
    folder.Write(QStringLiteral("nohead.gsd"), "Vendor_Name=\"x\"\n");
    folder.Write(QStringLiteral("notes.txt"), SlaveText());
    QDir(folder.Path(QString())).mkdir(QStringLiteral("folder.gsd"));

    const TGSDLibrary& library = folder.Library();
    EXPECT_EQ(FileNames(library), QStringList({"A.GSD", "b.gsd", "D.Gsg", "nohead.gsd"}));
    // One message for the whole folder: c.gse is refused with its path, while the repeated ident,
    // the missing header, notes.txt and the subfolder cause no prompt.
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList({folder.Path(QStringLiteral("c.gse")) + "\n\rNot a valid GSD File for a Profibus DP Slave"}));
    EXPECT_EQ(library.FindByIdent(2)->GetFileName(), QStringLiteral("b.gsd")) << "the first in library order";
    EXPECT_EQ(library.FindByIdent(0)->GetFileName(), QStringLiteral("nohead.gsd"));
}

TEST(GSDLibrary, AFileLeavesTheLibraryButLivesAsLongAsItIsUsed)
{
    TTestGSDFolder folder;
    folder.CopyRealFiles();
    TGSDLibrary& library = folder.Library();
    // The shared pointer has to be taken before RemoveFile, which ends the library's own hold on
    // the file; ModelName is still read through it afterwards.
    std::shared_ptr<const TGSDFile> used = library.FindByIdent(0x4224);
    library.RemoveFile(used.get());
    EXPECT_EQ(library.Count(), 2);
    EXPECT_EQ(library.FindByIdent(0x4224), nullptr);
    EXPECT_EQ(used->ModelName, QStringLiteral("PYPROFIBUS DUMMY"));
    library.AddFile(used);
    EXPECT_EQ(library.Files(2), used) << "an installed file is appended";
}

TEST(GSDLibrary, AMissingFolderIsMadeAndTheProgramHasOneLibrary)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("GSD"));
    TGSDLibraryHost host(folder);
    {
        // The inner block limits the installation: at its end the seam gets its former value back,
        // which the last check of the test relies on.
        TScopedInstall<TGSDLibraryHost*> install(GSDLibrarySeam(), &host);
        EXPECT_EQ(TheGSDLibrary().Count(), 0);
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_EQ(&TheGSDLibrary(), &host.Library()) << "read once";
    }
    EXPECT_NE(&TheGSDLibrary(), &host.Library());
}

TEST(GSDLibrary, TheProgressDisplayShowsTheFilesAndGetsItsStateBack)
{
    TTestGSDFolder folder;
    folder.CopyRealFiles();
    TProgress progress;
    // The display must be installed before Library() is called, because the files are read during
    // that call and not while they are copied.
    TScopedInstall<TProgress*> install(ProgressSeam(), &progress);
    progress.ResetSteps(7);
    progress.SetMainText(QStringLiteral("Opening Project"));
    progress.StepIt();
    (void)folder.Library();
    EXPECT_TRUE(progress.IsShowing());
    EXPECT_EQ(progress.MainText(), QStringLiteral("Opening Project"));
    EXPECT_EQ(progress.StepCount(), 7);
    EXPECT_EQ(progress.StepsDone(), 1);

    TTestGSDFolder second;
    second.CopyRealFiles();
    TProgress closed;
    TScopedInstall<TProgress*> installClosed(ProgressSeam(), &closed);
    (void)second.Library();
    EXPECT_FALSE(closed.IsShowing());
    // A display that was not showing keeps the text of the last file read, here the last one in
    // name order.
    EXPECT_EQ(closed.MainText(), QStringLiteral("Reading si0380a7.gsd..."));
}

} // namespace

namespace {

TEST(GSDLibrary, InstalledFilesAreReadWithTheProgramsOwn)
{
    QTemporaryDir program;
    QTemporaryDir user;
    WriteFileBytes(QDir(program.path()).filePath(QStringLiteral("b.gsd")), SlaveText());
    const QString installed = QDir(user.path()).filePath(QStringLiteral("GSD"));
    QDir().mkpath(installed);
    // The name a.gsd in the second folder sorts before b.gsd in the first, so the checks below
    // prove one merged order, not folder after folder.
    WriteFileBytes(QDir(installed).filePath(QStringLiteral("a.gsd")),
                   SlaveText().replace("Ident_Number=0x1234", "Ident_Number=0x4321"));
    TGSDLibraryHost host(program.path(), installed);
    EXPECT_EQ(host.GetInstallFolder(), installed);
    // ASSERT ends the test on a wrong count, so the indexes 0 and 1 below are not used on a
    // shorter list.
    ASSERT_EQ(host.Library().Count(), 2);
    EXPECT_EQ(host.Library().Files(0)->GetFileName(), QStringLiteral("a.gsd"));
    EXPECT_EQ(host.Library().Files(1)->GetFileName(), QStringLiteral("b.gsd"));
    // Without a folder of its own a host installs into the one it reads.
    EXPECT_EQ(TGSDLibraryHost(program.path()).GetInstallFolder(), program.path());
}

} // namespace
