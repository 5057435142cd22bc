// The N8 fixture project through the real window: the I/O kind nodes show
// their pages with the fixed points of an N8, and a name changed in the I/O
// edit dialog reaches Config.Dat only through OK.
#include "ColumnTexts.h"
#include "N8WindowSupport.h"

#include "n8model/N8ViewClasses.h"
#include "views/n8/io/IOEditForm.h"
#include "views/n8/io/IOPages.h"
#include "views/tree/FrameViewConfigNavigator.h"
#include "views/tree/ProjectTreeModel.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QStringDecoder>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace tarvix::test {
namespace {

class N8IOPagesWindow : public TN8WindowTest
{
protected:
    static QStringList Children(const TTreeNode* node)
    {
        QStringList captions;
        for (int index = 0; node && index < node->GetCount(); ++index)
            captions.append(node->GetChild(index)->GetText());
        return captions;
    }
    TTreeNode* IONode(const QString& unit) const
    {
        return Child(Child(Child(Window->Tree->ProjectNode(), QStringLiteral("Units")), unit), QStringLiteral("IO"));
    }
    QString ConfigDat() const
    {
        QFile file(QDir(Folder).filePath(QStringLiteral("Config.Dat")));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        const QByteArray bytes = file.readAll();
        QStringDecoder decode(QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8));
        return decode(bytes);
    }
};

TEST_F(N8IOPagesWindow, EachUnitsKindNodesShowTheirPagesWithTheFixedPoints)
{
    const QStringList kinds{"Digital Inputs", "Digital Outputs", "Pulsed Outputs", "Analogue Inputs",
                            "Analogue Outputs"};
    const int rows[] = {8, 8, 4, 16, 2};
    // A broadcast group has no I/O branch: only its expansion modules' node.
    EXPECT_EQ(IONode(QStringLiteral("All Valves")), nullptr);
    for (const QString unit : {"North Field", "Mesh Relay"}) {
        SCOPED_TRACE(unit.toStdString());
        TTreeNode* io = IONode(unit);
        ASSERT_NE(io, nullptr);
        EXPECT_EQ(Children(io), kinds + QStringList{"Expansion"});
        EXPECT_NE(dynamic_cast<TFrame_ViewIOsN8*>(Open(io)), nullptr);
        for (int i = 0; i < kinds.size(); ++i) {
            SCOPED_TRACE(kinds[i].toStdString());
            auto* page = dynamic_cast<TFrame_ViewIOsBase*>(Open(Child(io, kinds[i])));
            ASSERT_NE(page, nullptr);
            EXPECT_TRUE(page->isVisible());
            EXPECT_EQ(page->GroupBox_Table->title(), kinds[i]);
            EXPECT_EQ(page->Frame_Table->RowCount() - 1, rows[i]);
        }
    }
    // The model's objects were made with the views' classes in place.
    const TN8ViewClasses& classes = N8ViewClasses();
    for (const void* slot :
         {static_cast<const void*>(classes.IOEditForm), static_cast<const void*>(classes.IOsFrame),
          static_cast<const void*>(classes.AnalogueInputRow), static_cast<const void*>(classes.AnalogueInputsFrame),
          static_cast<const void*>(classes.RBXDescriptionsFrame), static_cast<const void*>(classes.RBXDescriptionForm)})
        EXPECT_NE(slot, nullptr);
}

TEST_F(N8IOPagesWindow, ANameChangedWithF2IsInConfigDatAfterOKOnly)
{
    auto* page = dynamic_cast<TFrame_ViewAnalogueInputs*>(Open(Child(IONode("North Field"), "Analogue Inputs")));
    ASSERT_NE(page, nullptr);
    QTableView& grid = *page->Frame_Table->DrawGrid;
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(0, 1));
    const auto rename = [&grid](const QString& name, bool ok) {
        TScriptedModal modal;
        modal.Expect<TForm_ViewIOEdit>([name, ok](TForm_ViewIOEdit& form) {
            form.Edit_Name->setText(name);
            (ok ? form.Button_Apply : form.Button_Cancel)->click();
        });
        QTest::keyClick(&grid, Qt::Key_F2);
        EXPECT_TRUE(modal.ScriptUsedUp());
    };
    ASSERT_FALSE(ConfigDat().isEmpty());
    rename(QStringLiteral("Cancelled Level"), false);
    EXPECT_FALSE(ConfigDat().contains(QStringLiteral("Cancelled Level")));
    EXPECT_NE(grid.model()->index(0, 1).data().toString(), QStringLiteral("Cancelled Level"));

    rename(QStringLiteral("North Tank Level"), true);
    EXPECT_TRUE(ConfigDat().contains(QStringLiteral("<Name>North Tank Level</Name>")));
    EXPECT_EQ(grid.model()->index(0, 1).data().toString(), QStringLiteral("North Tank Level"));
}

// An analogue input's name and filter time changed in its dialog while the
// project file cannot be written: the dialog closes at Apply, the project
// is put back and read again, and the one message tells why; the point and
// its row keep what Config.Dat holds.
TEST_F(N8IOPagesWindow, AnEditWhoseSaveFailsLeavesThePointAsTheFileHoldsIt)
{
    // The page is made again when the project is read again.
    const auto grid = [this]() -> QTableView* {
        auto* page = dynamic_cast<TFrame_ViewAnalogueInputs*>(Open(Child(IONode("North Field"), "Analogue Inputs")));
        return page ? page->Frame_Table->DrawGrid : nullptr;
    };
    ASSERT_NE(grid(), nullptr);
    grid()->setFocus();
    grid()->setCurrentIndex(grid()->model()->index(0, 1));
    const auto cell = [&grid](int column) { return grid()->model()->index(0, column).data().toString(); };
    const QString name = cell(1);
    const QString filter = cell(2);
    const QString stored = ConfigDat();
    ASSERT_FALSE(stored.isEmpty());
    QString typedFilter;
    bool closed = false;
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewIOEdit>([&](TForm_ViewIOEdit& form) {
            ASSERT_EQ(form.Edit_FilterTime->text(), filter);
            bool number = false;
            const double value = filter.toDouble(&number);
            ASSERT_TRUE(number) << filter.toStdString();
            typedFilter = QString::number(value + 0.3);
            form.Edit_Name->setText(QStringLiteral("Unsaved Level"));
            form.Edit_FilterTime->setText(typedFilter);
            ASSERT_NO_FATAL_FAILURE(ClickWhileDiskFull(form, *form.Button_Apply, closed));
            if (!closed)
                form.Button_Cancel->click();
        });
        // The press alone: the page that took it is gone once the project
        // was read again.
        QTest::keyPress(grid(), Qt::Key_F2);
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    EXPECT_TRUE(closed);
    ExpectTheCommandsOneError();
    ASSERT_NE(grid(), nullptr);
    EXPECT_EQ(cell(1), name);
    EXPECT_EQ(cell(2), filter);
    EXPECT_EQ(ConfigDat(), stored);
    EXPECT_FALSE(ConfigDat().contains(QStringLiteral("Unsaved Level")));

    // Applied once the file can be written, the values typed are stored.
    grid()->setFocus();
    grid()->setCurrentIndex(grid()->model()->index(0, 1));
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewIOEdit>([&](TForm_ViewIOEdit& form) {
            EXPECT_EQ(form.Edit_Name->text(), name);
            EXPECT_EQ(form.Edit_FilterTime->text(), filter);
            form.Edit_FilterTime->setText(typedFilter);
            form.Button_Apply->click();
        });
        QTest::keyClick(grid(), Qt::Key_F2);
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    EXPECT_EQ(cell(2), typedFilter);
}

// An analogue input's scaling edited in its dialog: the table shows the
// new Low and High cells whole, as every other cell.
TEST_F(N8IOPagesWindow, AScalingEditedInTheDialogShowsWholeInTheTable)
{
    auto* page = dynamic_cast<TFrame_ViewAnalogueInputs*>(Open(Child(IONode("North Field"), "Analogue Inputs")));
    ASSERT_NE(page, nullptr);
    QTableView& grid = *page->Frame_Table->DrawGrid;
    QList<int> columns;
    for (int column = 0; column < grid.model()->columnCount(); ++column)
        columns << column;
    ExpectColumnTextsWhole(grid, columns);
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(0, 1));
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewIOEdit>([](TForm_ViewIOEdit& form) {
            ASSERT_NE(form.ScalingFrame(), nullptr);
            form.ScalingFrame()->Edit_Low->setText(QStringLiteral("-25000.5"));
            form.ScalingFrame()->Edit_High->setText(QStringLiteral("100000.88"));
            form.Button_Apply->click();
        });
        QTest::keyClick(&grid, Qt::Key_F2);
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    // High, the last column, as the point holds it (its zero and span keep
    // the value to their steps).
    const QString high = grid.model()->index(0, columns.last()).data().toString();
    EXPECT_TRUE(high.startsWith(QStringLiteral("10000")) && high.endsWith(QStringLiteral("mA => 20mA")))
        << high.toStdString();
    ExpectColumnTextsWhole(grid, columns);
}

} // namespace
} // namespace tarvix::test
