// The pages that store what they show when the selection leaves them (a
// gateway's configuration image, the 720R-MT tables), on a disk that takes
// no byte: the move is refused and the selection stays on the page's node,
// every project file is as it was, one error is shown, and the project is
// read again so that memory and the page show what the files hold. A close
// goes on after that one message. With room the change is stored.
#include "FixtureProjects.h"

#include "app/mainwindow/MainForm.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/ConfigImagePage.h"
#include "app/pages/GeneralPage.h"
#include "app/pages/NodeKinds.h"
#include "app/pages/PageHost.h"
#include "app/r720/Frame720RMTTables.h"
#include "app/r720/R720Pages.h"
#include "devices/r720/BlockMaps720RMT.h"
#include "devices/r720/Unit720RMT.h"
#include "legacy/image240c/Maps240c.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/tree/ProjectTreeModel.h"

#include <QComboBox>
#include <QRadioButton>

namespace tarvix::test {
namespace {

// A page whose edit is stored on leaving: where it is, how it is edited,
// and what the page and memory show of the edited value.
struct TLeaveCase
{
    const char* Fixture;
    const char* Unit;
    int Kind;
    // Changes the shown value (memory takes it at once).
    std::function<void(TPageHost& pages)> Edit;
    // What the page shows and what memory holds of the value.
    std::function<QString(TPageHost& pages, TUnit& unit)> Shown;
    std::function<QString(TUnit& unit)> Held;
};

void PrintTo(const TLeaveCase& leave, std::ostream* out)
{
    *out << leave.Unit;
}

TConfigImagePage* ImagePage(TPageHost& pages)
{
    return qobject_cast<TConfigImagePage*>(pages.CurrentPage());
}

TFrame_720RMTTables* TablesFrame(TPageHost& pages)
{
    auto* general = qobject_cast<TGeneralPage*>(pages.CurrentPage());
    return general ? Tables720RMTFrame(*general) : nullptr;
}

bool WordMode(TUnit& unit)
{
    return (TMaps240c::Of(&unit)->GetGatewayImage()->HeaderWord(1) & 0x2000) != 0;
}

const TLeaveCase ProfibusImage{
    "gateway",
    "Profibus Slave",
    NodeKinds::ImageMappings,
    [](TPageHost& pages) {
        TConfigImagePage* page = ImagePage(pages);
        ASSERT_NE(page, nullptr);
        (page->AddressModeWord_RadioButton->isChecked() ? page->AddressModeByte_RadioButton
                                                        : page->AddressModeWord_RadioButton)
            ->click();
    },
    [](TPageHost& pages, TUnit&) {
        TConfigImagePage* page = ImagePage(pages);
        return !page                                            ? QStringLiteral("(no page)")
               : page->AddressModeWord_RadioButton->isChecked() ? QStringLiteral("word")
                                                                : QStringLiteral("byte");
    },
    [](TUnit& unit) { return WordMode(unit) ? QStringLiteral("word") : QStringLiteral("byte"); },
};

const TLeaveCase TablesOf720RMT{
    "legacy",
    "Reservoir",
    NodeKinds::Tables720RMT,
    [](TPageHost& pages) {
        TFrame_720RMTTables* frame = TablesFrame(pages);
        ASSERT_NE(frame, nullptr);
        QComboBox* type = frame->ComboBox_ThermoCoupleType;
        type->setCurrentIndex(type->currentIndex() == 5 ? 4 : 5);
        frame->ComboBox_ThermoCoupleTypeClick();
    },
    [](TPageHost& pages, TUnit&) {
        TFrame_720RMTTables* frame = TablesFrame(pages);
        return frame ? QString::number(frame->ComboBox_ThermoCoupleType->currentIndex()) : QStringLiteral("(no frame)");
    },
    [](TUnit& unit) {
        auto* r720 = dynamic_cast<TUnit720RMT*>(&unit);
        return r720 ? QString::number(r720->GetBlockMaps()->GetThermocoupleType()) : QStringLiteral("(no unit)");
    },
};

class FailedPageLeave : public TProjectCopyTest, public ::testing::WithParamInterface<TLeaveCase>
{
protected:
    void SetUp() override
    {
        TProjectCopyTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(LinkDrivers());
        ASSERT_NO_FATAL_FAILURE(OpenCopy(QString::fromLatin1(GetParam().Fixture)));
    }

    TUnit& Unit() const { return *Named(QString::fromLatin1(GetParam().Unit)); }
    // The node of the page: for an image, the unit's gateway image (not
    // its block mappings).
    TTreeNode* PageNode() const
    {
        if (GetParam().Kind != NodeKinds::ImageMappings)
            return Window->Tree->FindUnitChildNode(&Unit(), GetParam().Kind);
        for (TTreeNode* node : Window->Tree->TreeModel()->AllNodes())
            if (Window->Tree->NodeKind(node) == GetParam().Kind && TMaps240c::Of(&Unit()) &&
                node->GetUserConfig() == TMaps240c::Of(&Unit())->GetGatewayImage())
                return node;
        return nullptr;
    }
    // The page's node selected and the value edited on it.
    void ShowAndEdit()
    {
        ASSERT_TRUE(Named(QString::fromLatin1(GetParam().Unit)));
        ASSERT_TRUE(Click(PageNode()));
        ASSERT_EQ(Window->Pages->CurrentKind(), GetParam().Kind);
        const QString held = Held();
        ASSERT_NO_FATAL_FAILURE(GetParam().Edit(*Window->Pages));
        ASSERT_NE(Held(), held) << "the edit did not reach memory";
        ASSERT_FALSE(Window->Pages->PageApplied);
    }
    QString Shown() const { return GetParam().Shown(*Window->Pages, Unit()); }
    QString Held() const { return GetParam().Held(Unit()); }
    std::string Prompts() const { return TestPrompt().Texts().join(u'\n').toStdString(); }
    // The one error of a refused leave has come (it comes once the move
    // was refused and the project was read again).
    static bool ErrorShown()
    {
        return WaitUntil([] { return TestPrompt().CountOf(TMsgDlgType::mtError) > 0; }, 10000);
    }
    // After a refused leave: the page's node selected, its page and memory
    // showing the value as before, every file as before, one message.
    void ExpectPutBack(const QString& before, const QMap<QString, QByteArray>& files)
    {
        ASSERT_TRUE(ErrorShown()) << Prompts();
        // Nothing more is queued behind the message.
        QCoreApplication::processEvents();
        EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1) << Prompts();
        EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtInformation), 0) << Prompts();
        EXPECT_TRUE(ProgramValues().ProjectOpen);
        EXPECT_EQ(Window->Tree->Selected(), PageNode());
        EXPECT_EQ(Window->Pages->CurrentKind(), GetParam().Kind);
        EXPECT_EQ(Held(), before);
        EXPECT_EQ(Shown(), before);
        EXPECT_EQ(ChangedFiles(files).join(u' ').toStdString(), "");
    }
};

TEST_P(FailedPageLeave, AMoveAwayThatCannotStoreThePageIsRefusedAndThePageShowsTheFiles)
{
    const QString before = Held();
    ASSERT_NO_FATAL_FAILURE(ShowAndEdit());
    const QMap<QString, QByteArray> files = FolderFiles();
    const int readAgain = ProjectReadAgainCount();
    TestPrompt().Clear();
    {
        TScopedFileSizeLimit disk(0);
        ASSERT_TRUE(disk.Active());
        EXPECT_FALSE(Click(Window->Tree->FindNodeOfUnit(&Unit())));
        ASSERT_NO_FATAL_FAILURE(ExpectPutBack(before, files));
    }
    EXPECT_EQ(ProjectReadAgainCount(), readAgain + 1);

    // With room the same edit is stored when the node is left.
    TestPrompt().Clear();
    ASSERT_NO_FATAL_FAILURE(ShowAndEdit());
    const QString edited = Held();
    ASSERT_TRUE(Click(Window->Tree->FindNodeOfUnit(&Unit())));
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 0) << Prompts();
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Held(), edited);
    ASSERT_TRUE(Click(PageNode()));
    EXPECT_EQ(Shown(), edited);
}

// Close Project with the page's store failing: the close goes on after the
// one message, nothing written on the way out; the project opened again is
// what its files held.
TEST_P(FailedPageLeave, ACloseThatCannotStoreThePageGoesOnAfterOneMessage)
{
    const QString before = Held();
    ASSERT_NO_FATAL_FAILURE(ShowAndEdit());
    const QMap<QString, QByteArray> files = FolderFiles();
    TestPrompt().Clear();
    {
        TScopedFileSizeLimit disk(0);
        ASSERT_TRUE(disk.Active());
        // No backup offered on the way out.
        Window->Menu_FileBackupProjectPrompt->setChecked(false);
        EXPECT_TRUE(Window->Projects->CloseProjectAsked());
        QCoreApplication::processEvents();
        EXPECT_FALSE(ProgramValues().ProjectOpen) << Prompts();
    }
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1) << Prompts();
    EXPECT_EQ(ChangedFiles(files).join(u' ').toStdString(), "");
    OpenProjectThroughWindow(*Window, Folder);
    ASSERT_TRUE(ProgramValues().ProjectOpen) << Prompts();
    EXPECT_EQ(Held(), before);
}

INSTANTIATE_TEST_SUITE_P(Pages, FailedPageLeave, ::testing::Values(ProfibusImage, TablesOf720RMT),
                         [](const ::testing::TestParamInfo<TLeaveCase>& info) {
                             return info.param.Kind == NodeKinds::Tables720RMT ? std::string("Tables720RMT")
                                                                               : std::string("GatewayImage");
                         });

} // namespace
} // namespace tarvix::test
