// What the unit commands tell and do, through the window: "Load Protocol
// Type" on a port that cannot be opened gives the port's error, not a
// protocol; an N8 unit's "Save to file" that fails gives the reason with its
// failure; "Load Unit" goes on with the unit that a read in place put in the
// old one's place.
#include "FixtureProjects.h"

#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/mainwindow/UnitController.h"
#include "foundation/objects/FieldDynamic.h"
#include "foundation/settings/ComPorts.h"
#include "n8model/units/UnitN8Base.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "views/n8/UnitN8Frames.h"
#include "views/n8connect/UnitConnectionFrame.h"
#include "views/n8connect/UnitLoadForm.h"
#include "views/tree/FrameViewConfigNavigator.h"
#include "views/tree/ProjectTreeModel.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

namespace tarvix::test {
namespace {

class CommandMessages : public TProgramServicesTest
{
protected:
    static constexpr int MissingPort = 241;

    void TearDown() override
    {
        UnregisterComPort(MissingPort);
        TProgramServicesTest::TearDown();
    }
    void Open(const QString& fixture)
    {
        ASSERT_NO_FATAL_FAILURE(OpenFixtureCopy(fixture));
        TestPrompt().Clear();
    }
    TUnit* Unit(const QString& name) const { return dynamic_cast<TUnit*>(Window->Session->Units()->FindByName(name)); }
};

TEST_F(CommandMessages, LoadProtocolTypeOnAPortThatCannotBeOpenedGivesThePortsError)
{
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("legacy")));
    // A port whose device is not there, chosen in "Serial Port Setup".
    const QString device = Scratch.filePath(QStringLiteral("no-such-port"));
    RegisterComPort(MissingPort, device);
    ChooseComPortFromMenu(*Window, MissingPort);
    ASSERT_EQ(Window->Session->Project()->GetCommPort(), MissingPort);

    TestPrompt().Answer(mrOk); // "Option available for gateway modules only, Continue?"
    Window->MenuItem_ReadUserType->trigger();
    const QStringList texts = TestPrompt().Texts();
    ASSERT_EQ(texts.size(), 2) << texts.join(u'\n').toStdString();
    EXPECT_EQ(texts[0], QStringLiteral("Option available for gateway modules only, Continue?"));
    EXPECT_FALSE(texts[1].startsWith(QStringLiteral("Configured Protocol Driver is:"))) << texts[1].toStdString();
    EXPECT_TRUE(texts[1].contains(QStringLiteral("no-such-port")) || texts[1].contains(ComPortName(MissingPort)))
        << texts[1].toStdString();
    EXPECT_EQ(TestPrompt().Records().back().Type, TMsgDlgType::mtError);
    EXPECT_TRUE(Window->isEnabled());
}

// "Program Unit" of the N8 page to a file: a file that cannot be written, and
// a unit whose broadcast group is gone, each name what stopped the save.
TEST_F(CommandMessages, AnN8SaveToFileThatFailsSaysWhy)
{
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("n8")));
    const QString name = QStringLiteral("North Field");
    TUnit* unit = Unit(name);
    ASSERT_NE(unit, nullptr);
    TFrame_ViewConfigNavigator* navigator = Window->Tree->Navigator();
    ASSERT_TRUE(Window->Tree->SelectNode(navigator->FindNodeOfUnit(nullptr, unit)));
    QCoreApplication::processEvents();
    auto* page = dynamic_cast<TFrame_ViewUnitN8*>(navigator->CurrentFrame());
    ASSERT_NE(page, nullptr);

    const QString failed = QStringLiteral("ERROR: Configuration save to file failed");
    const struct
    {
        const char* Name;
        QString File;
        QString Group; // the unit's broadcast group reference
        QString Reason;
    } cases[] = {
        {"no such folder", Scratch.filePath(QStringLiteral("missing/north.xml")), QString(),
         Scratch.filePath(QStringLiteral("missing"))},
        {"group gone", Scratch.filePath(QStringLiteral("north.xml")), QStringLiteral("NoSuchGroup"),
         QStringLiteral("Error looking up broadcast group address")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        unit->SetBroadcastAddressRef(c.Group);
        TestPrompt().Clear();
        {
            TScriptedModal modal;
            modal.Expect<TForm_ViewUnitProgram>([&c](TForm_ViewUnitProgram& form) {
                form.FrameConnection->rbFile->click();
                form.FrameConnection->edEthernetFileName->setText(c.File);
                form.BitBtn_OK->click();
                form.BitBtn_Cancel->click();
            });
            page->Button_ProgramUnit->click();
            EXPECT_TRUE(modal.ScriptUsedUp());
        }
        const QStringList texts = TestPrompt().Texts();
        ASSERT_EQ(texts.size(), 1) << texts.join(u'\n').toStdString();
        EXPECT_TRUE(texts[0].startsWith(failed + QStringLiteral("\r\n\r\n"))) << texts[0].toStdString();
        EXPECT_TRUE(texts[0].contains(c.Reason)) << texts[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(c.File));
    }
}

// The unit commands' "Load Unit" reading the N8 mesh unit in place from a
// file: the unit read takes the old one's place (which is freed), and the
// command goes on with the unit that now holds its ID.
TEST_F(CommandMessages, ReadingAUnitInPlaceGoesOnWithTheUnitThatTookItsPlace)
{
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("n8")));
    const QString mesh = QStringLiteral("Mesh Relay");
    TUnit* unit = Unit(mesh);
    ASSERT_NE(unit, nullptr);
    const QString id = unit->GetUnitID();
    TFieldString* location = TUnitN8Base::AsUnitN8Base(unit)->FieldOf(QStringLiteral("Location"));
    ASSERT_NE(location, nullptr);
    location->SetValue(QStringLiteral("Hilltop"));
    // As read from a module of configuration version 1.1.
    for (const char* item : {"ConfigVerMajor", "ConfigVerMinor"}) {
        auto* version = dynamic_cast<TFieldInteger*>(unit->GetFieldList()->FieldByName(QLatin1String(item)));
        ASSERT_NE(version, nullptr);
        version->SetValue(1);
    }
    TFrame_ViewConfigNavigator* navigator = Window->Tree->Navigator();
    ASSERT_TRUE(Window->Tree->SelectNode(navigator->FindNodeOfUnit(nullptr, unit)));
    QCoreApplication::processEvents();
    auto* page = dynamic_cast<TFrame_ViewUnitN8M*>(navigator->CurrentFrame());
    ASSERT_NE(page, nullptr);
    const QString file = Scratch.filePath(QStringLiteral("mesh.xml"));
    const auto onFile = [file](TForm_ViewUnitLoad& form) {
        form.FrameConnection->rbFile->click();
        form.FrameConnection->edEthernetFileName->setText(file);
        form.BitBtn_OK->click();
    };
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewUnitProgram>(onFile);
        page->Button_ProgramUnit->click();
        ASSERT_TRUE(modal.ScriptUsedUp());
    }
    ASSERT_TRUE(QFileInfo::exists(file)) << TestPrompt().Texts().join(u'\n').toStdString();
    location->SetValue(QStringLiteral("elsewhere"));

    ASSERT_EQ(Window->Tree->SelectedUnit(), unit);
    TestPrompt().Clear();
    // "Read Configuration From Unit?", then "Are you sure you want to
    // replace ...?"
    TestPrompt().Answer(mrYes).Answer(mrYes);
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewUnitLoad>(onFile);
        Window->Units->LoadUnit_BitBtnClick();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    TUnit* loaded = Unit(mesh);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetUnitID(), id);
    EXPECT_EQ(TUnitN8Base::AsUnitN8Base(loaded)->FieldOf(QStringLiteral("Location"))->GetValue(),
              QStringLiteral("Hilltop"));
    EXPECT_EQ(TestPrompt().Texts().last(), QStringLiteral("Loading Complete."))
        << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_TRUE(Window->isEnabled());
}

} // namespace
} // namespace tarvix::test
