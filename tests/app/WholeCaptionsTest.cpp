// Texts shown whole, on their own controls, in the fonts the tests use: the
// project password dialog's check box, a unit page's heading for the
// longest name a unit takes, and the gateway image pages, which draw no
// empty box.
#include "FixtureProjects.h"

#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/ConfigImagePage.h"
#include "app/pages/PageHost.h"
#include "app/pages/ProjectPage.h"
#include "app/pages/UnitPage.h"
#include "gateways/images/SensConfig.h"
#include "views/n8/UnitN8Frames.h"
#include "views/tree/FrameViewConfigNavigator.h"
#include "views/tree/ProjectTreeModel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace tarvix::test {
namespace {

// A label's text fits the label; a button's caption (a check box's with its
// box) fits the button.
std::string Cut(const QWidget& control)
{
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        if (needed > label->contentsRect().width())
            return label->text().toStdString() + ": " + std::to_string(needed) + " > " +
                   std::to_string(label->contentsRect().width());
    } else if (control.width() < control.sizeHint().width()) {
        return control.objectName().toStdString() + ": " + std::to_string(control.sizeHint().width()) + " > " +
               std::to_string(control.width());
    }
    return {};
}

// A 50-character name, the longest a unit takes, of the widest letters.
const QString LongName = QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWW MMMMMMMMMMMMMMMMMMMMMMMM");

class WholeCaptions : public TProjectCopyTest
{
protected:
    void SetUp() override
    {
        TProjectCopyTest::SetUp();
        if (HasFatalFailure())
            return;
        Window->resize(1280, 800);
        ASSERT_EQ(LongName.size(), 50);
    }
};

TEST_F(WholeCaptions, ThePasswordCheckBoxShowsWholeEachTimeTheDialogShows)
{
    ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("legacy")));
    auto* page = Click(NodeAt(QString())) ? qobject_cast<TProjectPage*>(Window->Pages->CurrentPage()) : nullptr;
    ASSERT_NE(page, nullptr);
    for (const int showing : {1, 2}) {
        SCOPED_TRACE(showing);
        std::string shown;
        std::string ticked;
        TScriptedModal modal;
        modal.Expect<TForm_Base>([&](TForm_Base& form) {
            auto* enable = form.findChild<QCheckBox*>(QStringLiteral("EnableSecurity_CheckBox"));
            ASSERT_NE(enable, nullptr);
            EXPECT_EQ(enable->text(), QStringLiteral("Enable Password Protection"));
            shown = Cut(*enable);
            QTest::mouseClick(enable, Qt::LeftButton, {}, QPoint(8, enable->height() / 2));
            WaitUntil([&] { return Cut(*enable).empty(); }, 1000);
            ticked = Cut(*enable);
            form.reject();
        });
        page->BitBtn1->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
        EXPECT_EQ(shown, "");
        EXPECT_EQ(ticked, "");
    }
}

TEST_F(WholeCaptions, AUnitPagesHeadingShowsTheLongestNameWhole)
{
    // A legacy unit renamed on its page.
    ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("legacy")));
    ASSERT_TRUE(Click(QStringLiteral("Units/Reservoir")));
    auto* page = qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
    ASSERT_NE(page, nullptr);
    page->UnitName_Edit->setFocus();
    page->UnitName_Edit->selectAll();
    QTest::keyClicks(page->UnitName_Edit, LongName);
    QTest::keyClick(page->UnitName_Edit, Qt::Key_Return);
    ASSERT_TRUE(Click(QStringLiteral("Units/") + LongName)) << TestPrompt().Texts().join(u'\n').toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->Unit_Label->text(), LongName);
    EXPECT_EQ(Cut(*page->Unit_Label), "");

    // An N8 unit renamed on its page.
    Window->Projects->CloseProject();
    QString folder;
    ASSERT_NO_FATAL_FAILURE(OpenFixtureCopy(QStringLiteral("n8"), &folder));
    ASSERT_TRUE(Click(QStringLiteral("Units/North Field")));
    auto* n8 = dynamic_cast<TFrame_ViewUnitN8*>(Window->Tree->Navigator()->CurrentFrame());
    ASSERT_NE(n8, nullptr);
    n8->Edit_UnitName->setFocus();
    n8->Edit_UnitName->selectAll();
    QTest::keyClicks(n8->Edit_UnitName, LongName);
    QTest::keyClick(n8->Edit_UnitName, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(n8->Label_Title->text(), LongName);
    EXPECT_EQ(Cut(*n8->Label_Title), "");
}

// The gateway image pages draw only the groups the image fills: no empty,
// untitled box.
TEST_F(WholeCaptions, AGatewayImagePageDrawsNoEmptyBox)
{
    ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("gateway")));
    int pages = 0;
    for (TTreeNode* node : Window->Tree->TreeModel()->AllNodes()) {
        const int kind = Window->Tree->NodeKind(node);
        if (kind != NodeKinds::GatewaySensitivity && kind != NodeKinds::ImageMappings)
            continue;
        SCOPED_TRACE(node->GetParent()->GetText().toStdString() + "/" + node->GetText().toStdString());
        ASSERT_TRUE(Click(node));
        auto* page = qobject_cast<TConfigImagePage*>(Window->Pages->CurrentPage());
        ASSERT_NE(page, nullptr);
        ++pages;
        for (QGroupBox* group : page->findChildren<QGroupBox*>()) {
            if (!group->isVisibleTo(Window))
                continue;
            bool holds = false;
            for (QWidget* child : group->findChildren<QWidget*>())
                holds = holds || child->isVisibleTo(group);
            EXPECT_TRUE(!group->title().isEmpty() && holds) << group->objectName().toStdString();
        }
    }
    // The five gateways' sensitivity and image pages.
    EXPECT_GE(pages, 10);
}

} // namespace
} // namespace tarvix::test
