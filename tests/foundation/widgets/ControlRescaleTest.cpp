/*
 * Checks that dialogs, their controls, frames and tables are resized by the ratio of a dot density
 * to 96, with exact pixel results that also pin down the rounding. A typical test builds widgets
 * at their design size, gives a density to InitDpiScale, calls one of the rescale functions and
 * compares geometry. The list of excluded classes and the scale live outside the widgets, so the
 * fixture resets them around the tests.
 */
#include "foundation/widgets/ControlRescale.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>

namespace {

class Rescaling : public ::testing::Test
{
protected:
    void SetUp() override { ResetDpiScale(); }
    void TearDown() override
    {
        ResetDpiScale();
        // The list is shared by the tests of one process; a class left in it would keep later
        // tests from scaling the children of such a container.
        RescaleExcludedClasses().clear();
    }

    // A dialog of 200 × 100 holding a group box with an edit, a right-aligned
    // label and a panel with a button-sized child.
    void Build()
    {
        FForm = std::make_unique<QDialog>();
        FForm->resize(200, 100);
        FGroup = new QGroupBox(FForm.get());
        FGroup->setGeometry(10, 10, 100, 60);
        FEdit = new QLineEdit(FGroup);
        FEdit->setGeometry(4, 20, 40, 21);
        FLabel = new QLabel(QStringLiteral("Right"), FForm.get());
        FLabel->setAlignment(Qt::AlignRight);
        FLabel->setGeometry(100, 80, 40, 13);
        FPanel = new QFrame(FForm.get());
        FPanel->setGeometry(120, 10, 60, 40);
        FInner = new QWidget(FPanel);
        FInner->setGeometry(10, 10, 20, 20);
    }

    // The dialog owns the other widgets through Qt parenting, so the raw pointers below are valid
    // only after Build() and while FForm lives.
    std::unique_ptr<QDialog> FForm;
    QGroupBox* FGroup = nullptr;
    QLineEdit* FEdit = nullptr;
    QLabel* FLabel = nullptr;
    QFrame* FPanel = nullptr;
    QWidget* FInner = nullptr;
};

TEST_F(Rescaling, AtNinetySixDotsOnlyDialogsGrow)
{
    Build();
    InitDpiScale(96);
    RescaleForm(FForm.get());
    RescaleFrame(FPanel);
    EXPECT_EQ(FForm->size(), QSize(200, 100));
    EXPECT_EQ(FGroup->geometry(), QRect(10, 10, 100, 60));
    EXPECT_EQ(FInner->geometry(), QRect(10, 10, 20, 20));

    RescaleDialog(FForm.get());
    // A dialog gets 5% on top of the factor: 200 × 1.05 = 210 and 100 × 1.05 = 105.
    EXPECT_EQ(FForm->size(), QSize(210, 105));
    EXPECT_EQ(FGroup->geometry(), QRect(10, 10, 100, 60)); // controls stay

    SetFormBuxFixEnabled(false);
    RescaleDialog(FForm.get());
    EXPECT_EQ(FForm->size(), QSize(210, 105));
}

TEST_F(Rescaling, FormControlsFollowTheFactor)
{
    Build();
    FGroup->setMinimumHeight(30);
    InitDpiScale(144); // factor 1.5
    // The label's right edge, 100 + 40 = 140, goes to 210; less the kept width of 40 this gives
    // the left of 170 expected below.
    RescaleForm(FForm.get());
    EXPECT_EQ(FForm->size(), QSize(315, 158)); // × 1.575, rounded up
    EXPECT_EQ(FGroup->geometry(), QRect(15, 15, 150, 90));
    EXPECT_EQ(FGroup->minimumHeight(), 45);
    // An edit's height follows its font.
    EXPECT_EQ(FEdit->geometry(), QRect(6, 30, 60, 21));
    // A right-aligned label keeps its width and its right edge scales.
    EXPECT_EQ(FLabel->geometry(), QRect(170, 120, 40, 13));
    EXPECT_EQ(FInner->geometry(), QRect(15, 15, 30, 30));

    SetFormBuxFixEnabled(false);
    // With the switch off the call changes nothing; otherwise the width of 150 would grow again to
    // 225.
    RescaleForm(FForm.get());
    EXPECT_EQ(FGroup->geometry(), QRect(15, 15, 150, 90));
}

TEST_F(Rescaling, ExcludedContainersAreMovedButNotEntered)
{
    Build();
    RescaleExcludedClasses().append(&QFrame::staticMetaObject);
    // The entries come in the order in which Build() creates the dialog's children, so index 2 is
    // the panel. The edit is not counted at this level because it hangs below the group box.
    const TControlDetailsArray tree =
        CollectControlDetails(FForm.get(), RescaleContainerClasses(), RescaleExcludedClasses(), true);
    ASSERT_EQ(tree.size(), 3u); // group box, label, panel
    EXPECT_EQ(tree[2]->Control, FPanel);
    EXPECT_TRUE(tree[2]->Children.empty());
    EXPECT_EQ(tree[0]->Children.size(), 1u);

    InitDpiScale(192); // factor 2
    RescaleForm(FForm.get());
    EXPECT_EQ(FPanel->geometry(), QRect(240, 20, 120, 80));
    // Child coordinates are relative to the parent, so the inner widget travels with the panel
    // although its own geometry stays as designed.
    EXPECT_EQ(FInner->geometry(), QRect(10, 10, 20, 20));
}

TEST_F(Rescaling, ViewFramesAreRescaledOnce)
{
    Build();
    InitDpiScale(192);
    // The property must exist and be false for the guard to work: the first call doubles the frame
    // and sets it to true, the second finds it true and leaves 120 × 80.
    FPanel->setProperty("Rescaled", false);
    RescaleFrame(FPanel);
    RescaleFrame(FPanel);
    EXPECT_EQ(FPanel->size(), QSize(120, 80));
    EXPECT_EQ(FInner->geometry(), QRect(20, 20, 40, 40));
    EXPECT_TRUE(FPanel->property("Rescaled").toBool());

    // Other frames have no mark and grow each time.
    QFrame plain;
    plain.resize(10, 10);
    RescaleFrame(&plain);
    RescaleFrame(&plain);
    EXPECT_EQ(plain.size(), QSize(40, 40));

    SetFrameScaleEnabled(false);
    RescaleFrame(&plain);
    EXPECT_EQ(plain.size(), QSize(40, 40));
}

TEST_F(Rescaling, TablesAndTheScreenFactor)
{
    QStandardItemModel model(3, 2);
    QTableView table;
    table.setModel(&model);
    table.setColumnWidth(0, 45);
    table.setRowHeight(1, 22);
    RescaleOvcTable(&table); // factor 1: nothing
    EXPECT_EQ(table.columnWidth(0), 45);

    InitDpiScale(120);
    RescaleOvcTable(&table);
    EXPECT_EQ(table.columnWidth(0), 56); // 56.25
    EXPECT_EQ(table.rowHeight(1), 28);   // 27.5 to the even 28

    QWidget form;
    const TDpiScale scale = InitDpiScaleFactor(&form);
    EXPECT_GT(scale.ScreenPixelsPerInch, 0);
    EXPECT_EQ(form.property("DesignPixelsPerInch").toInt(), 96);
    // The factor is stored on the form as well as returned, and DialogScaleFactor() then reports
    // the same value.
    EXPECT_DOUBLE_EQ(form.property("DpiScaleFactor").toDouble(), scale.ScreenPixelsPerInch / 96.0);
    EXPECT_DOUBLE_EQ(DialogScaleFactor(), scale.DpiScaleFactor);
}

} // namespace
