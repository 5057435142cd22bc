// In-place cell editors opened by the rows through the table's delegate:
// placing, reporting each keystroke, Esc and Tab, ranges, the delayed
// drop-down of a combo box, and freeing after the close.
#include "PumpTableSupport.h"

#include "views/tables/CanvasFunctions.h"
#include "views/tables/ObjectTableModel.h"
#include "views/tables/RowItemDelegate.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

using namespace tarvix::test;

// Two pumps in a table that sits at an offset inside its window.
class CellEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        List.Append(5, QStringLiteral("a"));
        List.Append(250, QStringLiteral("b"));
        Model.SetColumnCount(2);
        Model.AddRow(TListViewItem::CreateWithIndex<TPumpHeadingRow>(nullptr, &List, 0), 0);
        for (int i = 0; i < List.GetCount(); ++i)
            Model.AddRow(TakeListViewItem(List.Pump(i)->CreateListDataItem(nullptr, i)));
        View = new QTableView(&Window);
        View->setModel(&Model);
        View->setItemDelegate(&Delegate);
        View->setGeometry(20, 30, 300, 200);
        Window.resize(400, 300);
        Window.show();
        QApplication::setActiveWindow(&Window);
    }
    void TearDown() override
    {
        delete View;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TPumpRow* Row(int modelRow) const
    {
        return static_cast<TPumpRow*>(Model.RowAt(TObjectTableModel::ListIndexOfModelRow(modelRow)));
    }
    // Opens the row's editor of the cell; nil when none opened.
    QWidget* Open(int modelRow, int column)
    {
        const QModelIndex cell = Model.index(modelRow, column);
        View->setCurrentIndex(cell);
        View->edit(cell);
        return qobject_cast<QWidget*>(AsInPlaceEditor(QApplication::focusWidget()) ? QApplication::focusWidget()
                                                                                   : FindEditor());
    }
    QWidget* FindEditor() const
    {
        for (QWidget* child : View->viewport()->findChildren<QWidget*>())
            if (AsInPlaceEditor(child) && child->isVisible())
                return child;
        return nullptr;
    }
    static void FreeDeferred() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    TPumpList List;
    TObjectTableModel Model;
    TRowItemDelegate Delegate;
    QWidget Window;
    QTableView* View = nullptr;
};

TEST_F(CellEditorTest, TheEditorCoversTheCellOfATableAtAnOffset)
{
    for (int column : {0, 1}) {
        QWidget* editor = Open(0, column);
        ASSERT_NE(editor, nullptr) << column;
        const QRect cell = View->visualRect(Model.index(0, column));
        EXPECT_EQ(editor->mapToGlobal(QPoint(0, 0)), View->viewport()->mapToGlobal(cell.topLeft())) << column;
        EXPECT_EQ(editor->size(), cell.size()) << column;
        // Opening reported nothing.
        EXPECT_TRUE(Row(0)->Reports.isEmpty()) << column;
        QTest::keyClick(editor, Qt::Key_Escape);
        FreeDeferred();
    }
}

TEST_F(CellEditorTest, EachKeystrokeReportsAndEscStopsReportingKeepsWhatWasReportedAndFreesTheEditor)
{
    QWidget* editor = Open(0, 1);
    ASSERT_NE(AsEditTemp(editor), nullptr);
    int closed = 0;
    AsInPlaceEditor(editor)->OnCloseEditor = [&closed](QWidget*) { ++closed; };
    // The editor opens with its text selected: typing replaces it.
    QTest::keyClicks(editor, QStringLiteral("123"));
    EXPECT_EQ(Row(0)->Reports, QStringList({"1", "12", "123"}));

    QPointer<QWidget> watched(editor);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(closed, 1);
    ASSERT_TRUE(watched);
    EXPECT_FALSE(watched->isVisible());
    // Still alive until Qt frees it: a change now reaches nobody.
    AsEditTemp(watched)->setText(QStringLiteral("zzz"));
    EXPECT_EQ(Row(0)->Reports.size(), 3);
    EXPECT_EQ(List.Pump(0)->Label, "123"); // the reports stay in effect
    FreeDeferred();
    EXPECT_TRUE(watched.isNull());
    EXPECT_FALSE(View->isPersistentEditorOpen(Model.index(0, 1)));
}

TEST_F(CellEditorTest, TabInTheSpinEditorActsAsEsc)
{
    QWidget* editor = Open(0, 0);
    auto* spin = AsSpinEditTemp(editor);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->value(), 5);
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("9"));
    ASSERT_FALSE(Row(0)->Reports.isEmpty());
    EXPECT_EQ(Row(0)->Reports.last(), "9");
    const int reports = int(Row(0)->Reports.size());

    QPointer<QWidget> watched(editor);
    QTest::keyClick(spin, Qt::Key_Tab);
    ASSERT_TRUE(watched);
    spin->setValue(12);
    EXPECT_EQ(Row(0)->Reports.size(), reports);
    EXPECT_EQ(List.Pump(0)->Number, 9);
    FreeDeferred();
    EXPECT_TRUE(watched.isNull());
    // No editor is left open: the cell edits again.
    EXPECT_NE(Open(0, 0), nullptr);
}

TEST_F(CellEditorTest, ASpinEditorOpenedWithARangeStaysInsideIt)
{
    // The second pump's 250 lies above the range 0..100: clamped on opening,
    // without a report.
    auto* spin = AsSpinEditTemp(Open(1, 0));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->minimum(), 0);
    EXPECT_EQ(spin->maximum(), 100);
    EXPECT_EQ(spin->value(), 100);
    EXPECT_TRUE(Row(1)->Reports.isEmpty());
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("150"));
    QTest::keyClick(spin, Qt::Key_Up);
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_LE(spin->value(), 100);
    for (const QString& report : Row(1)->Reports)
        EXPECT_LE(report.toInt(), 100) << report.toStdString();
    EXPECT_LE(List.Pump(1)->Number, 100);
    QTest::keyClick(spin, Qt::Key_Escape);
    FreeDeferred();
}

TEST_F(CellEditorTest, OnlyARowReceivesReports)
{
    auto* edit = AsEditTemp(Open(0, 1));
    ASSERT_NE(edit, nullptr);
    // The editor now names the pump itself (a model object, no row).
    edit->SetRowItem(List.Pump(0));
    QTest::keyClicks(edit, QStringLiteral("xy"));
    EXPECT_TRUE(Row(0)->Reports.isEmpty());
    EXPECT_EQ(List.Pump(0)->Label, "a");
    QTest::keyClick(edit, Qt::Key_Escape);
    FreeDeferred();
}

// Counts how often a widget is shown.
class TShowCounter : public QObject
{
public:
    int Shown = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++Shown;
        return false;
    }
};

TEST_F(CellEditorTest, AComboEditorDropsDownOnceAbout200msAfterOpening)
{
    // A row opens its combo box itself: made, filled, placed, reporting on,
    // then DropDownSoon.
    const QModelIndex cell = Model.index(0, 1);
    View->setCurrentIndex(cell);
    TCellEditContext context{View->viewport(), View, View->visualRect(cell), nullptr};
    QPointer<TComboBoxTemp> combo = new TComboBoxTemp(context.Parent);
    EXPECT_FALSE(combo->isVisible());
    combo->addItems({QStringLiteral("Off"), QStringLiteral("Low"), QStringLiteral("High")});
    PrepareComboEditor(combo, context, Row(0), pfStage, 0, 1);
    PlaceComboEditor(1, context, combo, TDisplayProperties());
    EXPECT_EQ(context.Editor, combo.data());
    EXPECT_EQ(combo->geometry(), View->visualRect(cell));
    EXPECT_TRUE(Row(0)->Reports.isEmpty());
    combo->SetReportValue(true);

    // The list waits for a one-shot 200 ms timer of the combo box's own; it
    // does not drop down at once. Only the order is checked here, never how
    // punctually a busy machine runs the timer.
    TShowCounter popups;
    combo->view()->window()->installEventFilter(&popups);
    QElapsedTimer clock;
    clock.start();
    combo->DropDownSoon();
    auto* timer = combo->findChild<QTimer*>(QStringLiteral("DropDownTimer"), Qt::FindDirectChildrenOnly);
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 200);
    EXPECT_EQ(popups.Shown, 0);
    EXPECT_FALSE(combo->view()->isVisible());

    // Then it drops down, not before the timer's time, and the timer goes.
    ASSERT_TRUE(WaitUntil([&] { return popups.Shown > 0; }, 10000));
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_TRUE(combo->view()->isVisible());
    EXPECT_TRUE(WaitUntil(
        [&] {
            return combo->findChild<QTimer*>(QStringLiteral("DropDownTimer"), Qt::FindDirectChildrenOnly) == nullptr;
        },
        10000));
    combo->hidePopup();
    // No second drop-down follows: nothing is left to open it.
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(popups.Shown, 1);

    combo->setCurrentIndex(2);
    EXPECT_EQ(Row(0)->Reports, QStringList({"High"}));
    EXPECT_EQ(List.Pump(0)->Stage, 2);
    delete combo;
}

// The table releases the combo editor (hiding it, its row perhaps gone with
// a refill of the table) before the drop-down's time: the list never drops
// down, and nothing reaches the row.
TEST_F(CellEditorTest, AComboEditorReleasedBeforeItsDropDownStaysClosed)
{
    const QModelIndex cell = Model.index(0, 1);
    View->setCurrentIndex(cell);
    TCellEditContext context{View->viewport(), View, View->visualRect(cell), nullptr};
    QPointer<TComboBoxTemp> combo = new TComboBoxTemp(context.Parent);
    combo->addItems({QStringLiteral("Off"), QStringLiteral("Low"), QStringLiteral("High")});
    PrepareComboEditor(combo, context, Row(0), pfStage, 0, 1);
    PlaceComboEditor(1, context, combo, TDisplayProperties());
    combo->SetReportValue(true);
    TShowCounter popups;
    combo->view()->window()->installEventFilter(&popups);
    combo->DropDownInterval = 20;
    combo->DropDownSoon();
    // As the table's release does it.
    combo->SetReportValue(false);
    combo->hide();
    ASSERT_TRUE(WaitUntil(
        [&] {
            return combo->findChild<QTimer*>(QStringLiteral("DropDownTimer"), Qt::FindDirectChildrenOnly) == nullptr;
        },
        10000));
    EXPECT_EQ(popups.Shown, 0);
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_TRUE(Row(0)->Reports.isEmpty());
    delete combo;
}

} // namespace
