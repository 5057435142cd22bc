// "Compile System" of the running main window on the stored legacy project
// (a 240-2, the 720R-MT "Reservoir", a 240-C gateway and a serial 240-1 on
// its host): every unit compiles without an error; the dialog left open
// after its project closed compiles nothing.
#include "FixtureProjects.h"

#include "app/legacy/CompileForm.h"
#include "app/legacy/LegacyForms.h"
#include "app/mainwindow/ProjectController.h"
#include "project/folder/ProjectObject.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace tarvix::test {
namespace {

using LegacyCompileWindow = TProgramServicesTest;

TEST_F(LegacyCompileWindow, TheFixtureProjectCompilesWithoutErrors)
{
    // Without a project there is nothing to compile.
    TestPrompt().Clear();
    TestPrompt().SetLenient(true);
    Window->CompileSystem_Menu->trigger();
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("No Project is selected.")});

    ASSERT_NO_FATAL_FAILURE(OpenFixtureCopy(QStringLiteral("legacy")));

    Window->CompileSystem_Menu->trigger();
    TTheCompile_Form* form = ExistingCompile_Form();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isModal());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Compiling..."));
    EXPECT_EQ(form->Compiled_Label->text(), QStringLiteral("Uncompiled"));
    EXPECT_FALSE(form->Cancel_BitBtn->isEnabled());

    form->Compile_BitBtn->click();
    const QStringList lines = form->Error_Memo->toPlainText().split(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("Compiling Unit: Reservoir")));
    for (const TFixtureUnit& unit : FixtureProject(QStringLiteral("legacy")).Units)
        EXPECT_TRUE(lines.contains(QStringLiteral("Compiling Unit: ") + unit.Name)) << unit.Name.toStdString();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.mid(lines.size() - 3),
              QStringList({QStringLiteral("Finished"), QStringLiteral("Errors = 0"), QStringLiteral("Warnings = 0")}))
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(form->Compiled_Label->text(), QStringLiteral("COMPILED"));
    EXPECT_EQ(form->Compiled_Label->palette().color(QPalette::WindowText), QColor(Qt::darkGreen));

    // A change that makes a compile necessary clears the flag.
    ProjectHost().ClearCompiledFlag();
    EXPECT_EQ(form->Compiled_Label->text(), QStringLiteral("Uncompiled"));
    form->OK_BitBtn->click();
    EXPECT_FALSE(form->isVisible());
    FreeLegacyForms();
}

// The dialog stays open when its project closes: it then shows the project
// uncompiled, and Compile says that no project is selected and compiles
// nothing.
TEST_F(LegacyCompileWindow, OutlivingItsProjectItCompilesNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenFixtureCopy(QStringLiteral("legacy")));
    Window->CompileSystem_Menu->trigger();
    TTheCompile_Form* form = ExistingCompile_Form();
    ASSERT_NE(form, nullptr);
    form->Compile_BitBtn->click();
    ASSERT_EQ(form->Compiled_Label->text(), QStringLiteral("COMPILED"));

    // Closed as "Close Project" closes it, without a backup.
    TestPrompt().Answer(mrNo);
    ASSERT_TRUE(Window->Projects->CloseProjectAsked());
    ASSERT_FALSE(ProgramValues().ProjectOpen);
    TestPrompt().Clear();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->Compiled_Label->text(), QStringLiteral("Uncompiled"));
    const QString lines = form->Error_Memo->toPlainText();
    form->Compile_BitBtn->click();
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("No Project is selected.")});
    EXPECT_EQ(TestPrompt().Records().back().Type, TMsgDlgType::mtError);
    EXPECT_EQ(form->Error_Memo->toPlainText(), lines);
    EXPECT_EQ(form->Compiled_Label->text(), QStringLiteral("Uncompiled"));
    EXPECT_FALSE(form->GetCompiled());
    form->OK_BitBtn->click();
    FreeLegacyForms();
}

} // namespace
} // namespace tarvix::test
