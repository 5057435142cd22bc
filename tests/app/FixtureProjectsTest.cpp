// The stored fixture projects and the maker that wrote them. The program,
// with its own services and shipped settings, makes each project through its
// main window: "&New Project", then each unit added as the Add Unit command
// adds it (the address picked, the questions answered Yes) and named. The
// stored copy and a freshly made one must both hold the units of the table
// in FixtureProjects.h.
//
// To write the stored projects again (into tests/fixtures/projects/), from
// the build folder:
//   QT_QPA_PLATFORM=offscreen tests/app/test_app --gtest_also_run_disabled_tests
//     --gtest_filter='StoredProjects.DISABLED_WritesTheStoredProjects'
#include "FixtureProjects.h"

#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"

#include <QLineEdit>
#include <QTest>

namespace tarvix::test {
namespace {

class StoredProjects : public TProgramServicesTest
{
protected:
    // Makes the project in the location; answers its folder.
    QString Make(const TFixtureProject& fixture, const QString& location)
    {
        EXPECT_TRUE(QDir().mkpath(location));
        {
            TScriptedModal modal;
            modal.Expect<TNewProject_Form>([&](TNewProject_Form& form) {
                TestPrompt().AnswerText(location);
                form.Location_BitBtn->click();
                QTest::keyClicks(form.ProjectName_Edit, fixture.Name);
                TestPrompt().Answer(mrOk);
                form.OK_BitBtn->click();
            });
            Window->NewProject_Menu->trigger();
        }
        TUnits* units = Window->Session->Units();
        EXPECT_NE(units, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
        for (const TFixtureUnit& unit : fixture.Units) {
            if (!units)
                break;
            SCOPED_TRACE(unit.Name.toStdString());
            TUnit* host = unit.Host.isEmpty() ? nullptr : dynamic_cast<TUnit*>(units->FindByName(unit.Host));
            Dialogs.PickAnswer = true;
            Dialogs.PickedAddress = unit.Address;
            TestPrompt().Clear();
            TestPrompt().Answer(mrYes);
            TUnit* added = host ? units->AddUnitUnder(units->GetCount(), unit.Model, host, unit.Protocol)
                                : units->AddUnit(units->GetCount(), unit.Model, unit.Protocol);
            if (!added) {
                ADD_FAILURE() << "not added: " << TestPrompt().Texts().join(u'\n').toStdString();
                continue;
            }
            added->SetUnitName(unit.Name);
            added->SaveUnitRow();
        }
        Window->Projects->CloseProject();
        return QDir(location).filePath(fixture.Name);
    }

    // The units of the project in the folder, opened through the window,
    // one line each: name, model, address and host, in the list's order.
    QStringList Describe(const QString& folder)
    {
        OpenProjectThroughWindow(*Window, folder);
        QStringList lines;
        TUnits* units = Window->Session->Units();
        EXPECT_NE(units, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
        for (const TUnit* unit : units ? units->Units() : QList<TUnit*>()) {
            const TUnit* host = unit->GetParentUnitID().isEmpty() ? nullptr : units->FindByID(unit->GetParentUnitID());
            lines.append(QStringLiteral("%1 | %2 | %3 | %4")
                             .arg(unit->GetUnitName(), unit->GetTypeName())
                             .arg(unit->GetAddress())
                             .arg(host ? host->GetUnitName() : QString()));
        }
        Window->Projects->CloseProject();
        return lines;
    }
};

TEST_F(StoredProjects, MadeAndStoredProjectsHoldTheUnitsOfTheirTable)
{
    for (const TFixtureProject& fixture : FixtureProjects()) {
        SCOPED_TRACE(fixture.Folder.toStdString());
        QStringList expected;
        for (const TFixtureUnit& unit : fixture.Units)
            expected.append(
                QStringLiteral("%1 | %2 | %3 | %4").arg(unit.Name, unit.Model).arg(unit.Address).arg(unit.Host));
        const QString made = Make(fixture, Scratch.filePath(QStringLiteral("made/") + fixture.Folder));
        EXPECT_EQ(Describe(made), expected);
        const QString stored = Scratch.filePath(QStringLiteral("stored/") + fixture.Folder);
        ASSERT_TRUE(CopyFixtureProject(fixture.Folder, stored));
        EXPECT_EQ(Describe(stored), expected);
    }
}

// Writes the stored projects again; run by hand (see the top of the file).
TEST_F(StoredProjects, DISABLED_WritesTheStoredProjects)
{
    for (const TFixtureProject& fixture : FixtureProjects()) {
        SCOPED_TRACE(fixture.Folder.toStdString());
        const QString made = Make(fixture, Scratch.filePath(fixture.Folder));
        const QString stored = FixtureProjectPath(fixture.Folder);
        ASSERT_TRUE(QDir(stored).removeRecursively());
        ASSERT_TRUE(CopyFolder(made, stored));
    }
}

} // namespace
} // namespace tarvix::test
