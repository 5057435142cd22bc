// A project whose folder cannot be written, through the window: a project
// setting the project file refuses is reported and not taken (the page, the
// tree and the Unit Summary show what Project.ini holds), and the images
// freed when the program ends are saved, and their failure told, once.
#include "FixtureProjects.h"

#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/PageHost.h"
#include "app/pages/ProjectPage.h"
#include "app/pages/UnitPage.h"
#include "app/reports/PrintPreview.h"
#include "app/reports/ProgramPrinter.h"
#include "devices/r720/BlockMaps720RMT.h"
#include "devices/r720/Unit720RMT.h"
#include "legacy/image240c/GatewayImages.h"
#include "legacy/image240c/Maps240c.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "views/tree/ProjectTreeModel.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace tarvix::test {
namespace {

// Nothing can be written into the folder while the object lives: its mode
// allows no new entries, and for root, whom the mode does not stop, no file
// can grow (as on a full disk).
class TUnwritableFolder
{
public:
    explicit TUnwritableFolder(const QString& folder) : FFolder(QFile::encodeName(folder))
    {
        FLocked = ::chmod(FFolder.constData(), 0555) == 0;
        if (::geteuid() == 0)
            FFull.emplace(0);
    }
    ~TUnwritableFolder()
    {
        FFull.reset();
        ::chmod(FFolder.constData(), 0755);
    }
    TUnwritableFolder(const TUnwritableFolder&) = delete;
    TUnwritableFolder& operator=(const TUnwritableFolder&) = delete;
    bool Active() const { return FLocked && (!FFull || FFull->Active()); }

private:
    QByteArray FFolder;
    bool FLocked = false;
    std::optional<TScopedFileSizeLimit> FFull;
};

class UnwritableProject : public TProgramServicesTest
{
protected:
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(OpenFixtureCopy(QStringLiteral("legacy"), &Folder));
        ASSERT_NE(Project(), nullptr);
        TestPrompt().Clear();
    }
    void TearDown() override
    {
        DeletePreviewWindows();
        TProgramServicesTest::TearDown();
    }

    TProject* Project() const { return Window->Session->Project(); }
    QString IniPath() const { return Folder + QStringLiteral("/Project.ini"); }
    TProjectPage* ShowProjectPage() const
    {
        if (!Window->Tree->SelectNode(Window->Tree->ProjectNode()))
            return nullptr;
        return Window->Pages->PageAs<TProjectPage>(NodeKinds::Project);
    }
    // The value of a detail row of the unit's Unit Summary, as printed.
    QString SummaryDetail(const QString& unitName, const QString& row) const
    {
        auto* unit = dynamic_cast<TUnit*>(Window->Session->Units()->FindByName(unitName));
        if (!unit || !Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(unit)))
            return QStringLiteral("(no unit)");
        auto* page = qobject_cast<TUnitPage*>(Window->Pages->MadePageOfKind(NodeKinds::Unit));
        if (!page)
            return QStringLiteral("(no page)");
        std::vector<TPrintRecord> trace;
        GetAlPrinter().Trace = &trace;
        page->UnitSummary_BitBtn->click();
        GetAlPrinter().Trace = nullptr;
        bool found = false;
        for (const TPrintRecord& record : trace) {
            if (record.Control == QLatin1String("DetailName_AlField"))
                found = record.Text == row;
            else if (found && record.Control == QLatin1String("DetailValue_AlField"))
                return record.Text;
        }
        return QStringLiteral("(no row)");
    }

    // File > Exit (no backup question) while nothing can be written into
    // the project folder.
    void EndTheProgramWithTheFolderUnwritable()
    {
        Window->Menu_FileBackupProjectPrompt->setChecked(false);
        TUnwritableFolder locked(Folder);
        ASSERT_TRUE(locked.Active());
        TestPrompt().Clear();
        ASSERT_TRUE(Window->close());
    }

    QString Folder;
};

// The system address, the name and the backup folder, each refused by
// Project.ini: the message says so, and what the program goes on with is
// what the file holds. Once the folder can be written again they are taken.
TEST_F(UnwritableProject, ASettingTheProjectFileRefusesIsNotTaken)
{
    TProjectPage* page = ShowProjectPage();
    ASSERT_NE(page, nullptr);
    const int address = Project()->GetSystemAddress();
    const QString name = Project()->GetName();
    const QString backups = Project()->GetBackupDir();
    ASSERT_NE(address, 100);
    const QByteArray before = ReadFileBytes(IniPath());
    const QString refused = QStringLiteral("The project setting %1 could not be saved.");
    {
        TUnwritableFolder locked(Folder);
        ASSERT_TRUE(locked.Active());

        page->SystemAddress_Edit->selectAll();
        QTest::keyClicks(page->SystemAddress_Edit, QStringLiteral("100"));
        EXPECT_FALSE(Window->Pages->EntriesSettled);
        TestPrompt().Answer(mrOk); // "If the system address is changed all units will need to be reprogrammed."
        page->UpdateSystemAddress_SpeedButton->click();
        const QStringList texts = TestPrompt().Texts();
        ASSERT_EQ(texts.size(), 2) << texts.join(u'\n').toStdString();
        EXPECT_TRUE(texts[1].startsWith(refused.arg(QStringLiteral("System Address")))) << texts[1].toStdString();
        EXPECT_EQ(page->SystemAddress_Edit->text(), QString::number(address));
        EXPECT_EQ(Project()->GetSystemAddress(), address);
        EXPECT_EQ(Window->Session->Units()->GetSystemAddress(), address);
        EXPECT_TRUE(Window->Pages->EntriesSettled);

        TestPrompt().Clear();
        page->ProjectName_Edit->setFocus();
        page->ProjectName_Edit->end(false);
        QTest::keyClick(page->ProjectName_Edit, Qt::Key_X);
        EXPECT_EQ(TestPrompt().Texts().size(), 1);
        EXPECT_TRUE(TestPrompt().Texts().value(0).startsWith(refused.arg(QStringLiteral("Project Name"))));
        EXPECT_EQ(page->ProjectName_Edit->text(), name);
        EXPECT_EQ(Project()->GetName(), name);
        EXPECT_EQ(Window->Tree->ProjectNode()->GetText(), name);

        TestPrompt().Clear();
        page->Edit_BackupPath->setText(Scratch.filePath(QStringLiteral("backups")));
        EXPECT_EQ(TestPrompt().Texts().size(), 1);
        EXPECT_TRUE(TestPrompt().Texts().value(0).startsWith(refused.arg(QStringLiteral("Default Backup Folder"))));
        EXPECT_EQ(page->Edit_BackupPath->text(), backups);
        EXPECT_EQ(Project()->GetBackupDir(), backups);
    }
    EXPECT_EQ(ReadFileBytes(IniPath()), before);
    // The units would be programmed with the address the report prints.
    TestPrompt().Clear();
    EXPECT_EQ(SummaryDetail(QStringLiteral("Pump House"), QStringLiteral("System Address")), QString::number(address));

    // Writable again: the address is taken and stays after reopening.
    page = ShowProjectPage();
    ASSERT_NE(page, nullptr);
    page->SystemAddress_Edit->setText(QStringLiteral("100"));
    TestPrompt().Clear();
    TestPrompt().Answer(mrOk);
    page->UpdateSystemAddress_SpeedButton->click();
    EXPECT_EQ(TestPrompt().Texts().size(), 1) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(SummaryDetail(QStringLiteral("Pump House"), QStringLiteral("System Address")), QStringLiteral("100"));
    Window->Menu_FileBackupProjectPrompt->setChecked(false);
    ASSERT_TRUE(Window->close());
    Window = &CreateForm();
    Window->show();
    OpenProjectThroughWindow(*Window, Folder);
    ASSERT_NE(Project(), nullptr);
    EXPECT_EQ(Project()->GetSystemAddress(), 100);
}

// The 720R-MT's block-map image, changed and not yet saved when the program
// ends, cannot be written: one attempt, one message.
TEST_F(UnwritableProject, AnImageThatCannotBeSavedWhenTheProgramEndsIsToldOnce)
{
    auto* unit = dynamic_cast<TUnit720RMT*>(Window->Session->Units()->FindByName(QStringLiteral("Reservoir")));
    ASSERT_NE(unit, nullptr);
    TBlockMaps720RMT& image = *unit->GetBlockMaps();
    QList<quint16> low = image.GetRotaryTable(0);
    low[0] = quint16(low[0] + 1);
    image.SetRotaryTable(0, low);
    image.SetModified(true);
    const QByteArray before = ReadFileBytes(Folder + QStringLiteral("/Mps720.bin"));
    ASSERT_NO_FATAL_FAILURE(EndTheProgramWithTheFolderUnwritable());
    EXPECT_EQ(Window->Session->Project(), nullptr);
    const QStringList told = TestPrompt().Texts().filter(QStringLiteral("Mps720.bin"));
    ASSERT_EQ(told.size(), 1) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Cannot write file"))) << told[0].toStdString();
    EXPECT_EQ(ReadFileBytes(Folder + QStringLiteral("/Mps720.bin")), before);
}

// The gateways' images (each gateway's configuration, block mappings and
// block sensitivity), to be written when the program ends into files that
// cannot be written: each image is tried and told once, and no file changes.
TEST_F(UnwritableProject, GatewayImagesThatCannotBeSavedWhenTheProgramEndsAreToldOnceEach)
{
    Window->Projects->CloseProject();
    ASSERT_NO_FATAL_FAILURE(OpenFixtureCopy(QStringLiteral("gateway"), &Folder));
    const QStringList files = {QStringLiteral("UserCfg.bin"), QStringLiteral("ExtCfg.bin"),
                               QStringLiteral("Senscfg.bin")};
    QList<int> images(files.size(), 0);
    TUnits* units = Window->Session->Units();
    for (int i = 0; i < units->GetCount(); ++i) {
        auto* unit = dynamic_cast<TUnit*>(units->UnitItem(i));
        TMaps240c* maps = unit ? TMaps240c::Of(unit) : nullptr;
        if (!maps)
            continue;
        I240cOwnedImage* config = maps->GetGatewayConfig();
        ASSERT_NE(config, nullptr) << unit->GetUnitName().toStdString();
        ASSERT_NE(maps->GetBlockMappings(), nullptr) << unit->GetUnitName().toStdString();
        config->GetImage().SetModified(true);
        maps->GetBlockMappings()->GetImage().SetModified(true);
        ++images[0];
        ++images[1];
        if (TUserConfig* sensitivity = config->GetSensitivityImage()) {
            sensitivity->SetModified(true);
            ++images[2];
        }
    }
    ASSERT_EQ(images[0], 5);
    ASSERT_GT(images[2], 0);
    // Emptied files: each image has its record to write (a record that
    // comes out as the file holds it already needs no writing).
    for (const QString& file : files)
        ASSERT_TRUE(QFile::resize(Folder + u'/' + file, 0));
    ASSERT_NO_FATAL_FAILURE(EndTheProgramWithTheFolderUnwritable());
    EXPECT_EQ(Window->Session->Project(), nullptr);
    for (qsizetype i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        const QStringList told = TestPrompt().Texts().filter(u'/' + files[i]);
        EXPECT_EQ(told.size(), images[i]) << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_EQ(QFileInfo(Folder + u'/' + files[i]).size(), 0);
    }
}

} // namespace
} // namespace tarvix::test
