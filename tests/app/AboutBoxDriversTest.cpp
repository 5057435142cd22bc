// The About box's "Installed Drivers" list, opened with Help > About with a
// project open: a Wirelane library beside the program whose Version call
// answers false is listed with "?" for each of its texts.
#include "FixtureProjects.h"

#include "app/dialogs/AboutBox.h"

#include <QFile>
#include <QTreeWidget>

namespace tarvix::test {
namespace {

class AboutBoxDrivers : public TProgramServicesTest
{};

TEST_F(AboutBoxDrivers, AWirelaneWhoseVersionCallFailsIsListedWithQuestionMarks)
{
    ASSERT_TRUE(QFile::link(QStringLiteral(FALSE_VERSION_DRIVERS_DIR), FilePath(QStringLiteral("Drivers"))));
    const QString folder = Scratch.filePath(QStringLiteral("n8"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("n8"), folder));
    OpenProjectThroughWindow(*Window, folder);
    ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();

    QStringList rows;
    TScriptedModal modal;
    modal.Expect<TAboutBox>([&rows](TAboutBox& box) {
        const QTreeWidget& list = *box.Drivers_ListView;
        for (int i = 0; i < list.topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list.topLevelItem(i);
            rows.append(item->text(0) + u'|' + item->text(1) + u'|' + item->text(2));
        }
        box.OKButton->click();
    });
    Window->HelpAbout_Menu->trigger();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_TRUE(rows.contains(QStringLiteral("Wirelane.dll|?.?.?|?"))) << rows.join(u'\n').toStdString();
}

} // namespace
} // namespace tarvix::test
