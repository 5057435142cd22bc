// What the project tests share: a scratch folder, a main window stand-in
// whose program version and backup the test sets, and Project.ini helpers.
#pragma once

#include "common/ScriptedPrompt.h"
#include "common/TestSupport.h"
#include "foundation/settings/IniFile.h"
#include "project/folder/ProjectObject.h"
#include "project/images/UserConfigEncrypt.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace tarvix::test {

// Lets project code run without a main window by installing a host whose callbacks answer from the
// fixture's members. They read those members when called, so a test can change the version, port
// or backup result midway, and each backup request is kept as one of these records in call order.
// MakeProject creates the project through the same Project.ini path that the detail helpers use.
struct TBackupCall
{
    QString Folder;
    QString StartFolder;
    QString FileName;
};

class TProjectTestBase : public ::testing::Test
{
protected:
    TProjectTestBase()
    {
        // A static setting that outlives the fixture, so the destructor puts the default back for
        // later tests.
        TPasswordConfig::SetHashIterations(1000);
        TProjectHost host;
        host.GetProgramVersionText = [this] { return ProgramVersion; };
        host.GetCommPort = [this] { return CommPort; };
        host.GetProductString = [] { return QStringLiteral("Tarvix Configuration Utility"); };
        host.GetBrandWord = [] { return QStringLiteral("Kavro"); };
        host.GetApplicationTitle = [] { return QStringLiteral("  Wireless I/O Configuration  "); };
        host.BackupProject = [this](const QString& folder, const QString& start, const QString& name) {
            Backups.push_back({folder, start, name});
            return BackupResult;
        };
        FHost.emplace(ProjectHostSeam(), host);
        TestPrompt().SetLenient(false);
    }
    ~TProjectTestBase() override { TPasswordConfig::SetHashIterations(TPasswordConfig::DefaultHashIterations); }

    QString Folder() const { return FDir.path() + QLatin1Char('/'); }
    QString Path(const QString& name) const { return FDir.filePath(name); }
    QString IniPath() const { return Path(QStringLiteral("Project.ini")); }

    // A new project made the way the New command makes it, then closed.
    void MakeProject(const QString& name = QStringLiteral("Pump Station"))
    {
        TProjectCommandResult created = CreateProjectFolder(IniPath(), name);
        ASSERT_TRUE(created.Project) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    }
    void WriteDetail(const QString& key, const QString& value)
    {
        TIniFile ini(IniPath());
        ini.WriteString(TProject::DetailsSection, key, value);
    }
    QString ReadDetail(const QString& key) const
    {
        // The default text lets a test tell an absent key from one stored with an empty value.
        return TIniFile(IniPath()).ReadString(TProject::DetailsSection, key, QStringLiteral("<missing>"));
    }
    QStringList Files() const { return QDir(FDir.path()).entryList(QDir::Files, QDir::Name); }

    QString ProgramVersion = QStringLiteral("2.3.0.41");
    int CommPort = 0;
    bool BackupResult = true;
    std::vector<TBackupCall> Backups;

private:
    QTemporaryDir FDir;
    // Declared last and so destroyed first: the installed callbacks hold a pointer to this fixture
    // and must not outlast the members they read.
    std::optional<TScopedInstall<TProjectHost>> FHost;
};

} // namespace tarvix::test
