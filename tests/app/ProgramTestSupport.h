// A program installed in a temporary folder: its settings file beside it, its
// per-user settings in the folder too, and the program-wide state reset
// around each test.
#pragma once

#include "app/TarvixStartup.h"
#include "app/mainwindow/MainForm.h"
#include "common/TestSupport.h"
#include "foundation/core/Rescale.h"
#include "foundation/settings/ConfigDBObject.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace tarvix::test {

// One key of a settings file to change: a value, or std::nullopt to remove it.
struct TSettingChange
{
    QString Section;
    QString Key;
    std::optional<QString> Value;
};

// The settings text with the changes made: a key present in its section is
// replaced (or removed), a missing one is added at the start of the section.
inline QString ChangeSettings(const QString& text, const QList<TSettingChange>& changes)
{
    QStringList lines = text.split(u'\n');
    for (const TSettingChange& change : changes) {
        const QString header = u'[' + change.Section + u']';
        const qsizetype start = lines.indexOf(header);
        EXPECT_GE(start, 0) << "no section " << change.Section.toStdString();
        if (start < 0)
            continue;
        qsizetype line = start + 1;
        bool found = false;
        for (; line < lines.size() && !lines[line].startsWith(u'['); ++line)
            if (lines[line].startsWith(change.Key + u'=')) {
                found = true;
                break;
            }
        if (found && change.Value)
            lines[line] = change.Key + u'=' + *change.Value;
        else if (found)
            lines.removeAt(line);
        else if (change.Value)
            lines.insert(start + 1, change.Key + u'=' + *change.Value);
    }
    return lines.join(u'\n');
}

class TProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FDir.filePath(QStringLiteral("registry")));
        ResetProgram();
        ResetDpiScale();
        InitSettingsFileNames(ProgramPath());
    }

    void TearDown() override
    {
        Form.reset();
        FreeStartupForms();
        FreeAllConfigDBs();
        ResetProgramValues();
        ResetDpiScale();
    }

    // The program-wide values as the main block leaves them.
    static void ResetProgram()
    {
        ResetProgramValues();
        SetApplicationTitle(BuiltInApplicationTitle());
    }

    QString Folder() const { return FDir.path(); }
    QString FilePath(const QString& name) const { return FDir.filePath(name); }
    QString ProgramPath() const { return FilePath(QStringLiteral("Tarvix")); }
    QString SettingsPath() const { return FilePath(QStringLiteral("Tarvix.cpf")); }

    static QString FixtureSettings()
    {
        return QString::fromLatin1(ReadFileBytes(FixturePath(QStringLiteral("app/start.cpf"))));
    }
    void WriteFile(const QString& name, const QString& text) const { WriteFileBytes(FilePath(name), text.toLatin1()); }
    // The fixture settings beside the program, with changes.
    void WriteSettings(const QList<TSettingChange>& changes = {}) const
    {
        WriteFile(QStringLiteral("Tarvix.cpf"), ChangeSettings(FixtureSettings(), changes));
    }

    TTheMainForm& CreateForm()
    {
        Form.reset();
        Form = std::make_unique<TTheMainForm>();
        return *Form;
    }

    std::unique_ptr<TTheMainForm> Form;

private:
    QTemporaryDir FDir;
};

} // namespace tarvix::test
