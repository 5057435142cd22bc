// The N8 window tests' shared steps: the main window on a copy of the stored
// N8 project with its tree's navigator, and the mapping dialog filled as a
// write block.
#pragma once

#include "FixtureProjects.h"
#include "common/ScriptedPrompt.h"
#include "common/TestSupport.h"

#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "views/n8/associations/FrameViewIOAssociation.h"
#include "views/n8/mappings/MappingForm.h"
#include "views/n8/mappings/TimeHMSFrame.h"
#include "views/n8/registers/IOSelectorCombo.h"
#include "views/tree/FrameViewConfigNavigator.h"
#include "views/tree/ProjectTreeModel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

#include <gtest/gtest.h>

namespace tarvix::test {

// The main window on a copy of the stored N8 project in the scratch folder
// (`Folder`), opened by the window's Open Project, and its tree's navigator.
class TN8WindowTest : public TProgramServicesTest
{
protected:
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        Folder = Scratch.filePath(QStringLiteral("n8"));
        ASSERT_TRUE(CopyFixtureProject(QStringLiteral("n8"), Folder));
        OpenProjectThroughWindow(*Window, Folder);
        ASSERT_NE(Window->Session->Project(), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
        Navigator = Window->Tree->Navigator();
        ASSERT_NE(Navigator, nullptr);
    }
    // The node's child of that caption; null when there is none.
    static TTreeNode* Child(const TTreeNode* node, const QString& caption)
    {
        for (int index = 0; node && index < node->GetCount(); ++index)
            if (node->GetChild(index)->GetText() == caption)
                return node->GetChild(index);
        return nullptr;
    }
    // The page the navigator shows after selecting the node.
    QWidget* Open(TTreeNode* node)
    {
        if (!node || !Navigator->Select(node))
            return nullptr;
        QCoreApplication::processEvents();
        return Navigator->CurrentFrame();
    }

    QString Folder;
    TFrame_ViewConfigNavigator* Navigator = nullptr;
};

// In an N8 mapping dialog: the "Remote I/O" drop-down of the first row of
// the I/O grid, opened as a click opens it; null when none opens.
inline TComboBoxIODropDown* OpenRemoteIODropDown(TForm_ViewMapping& form)
{
    QTableView* grid = form.Frame_IOAssociation->DrawGrid;
    const QModelIndex remote = form.Frame_IOAssociation->GridModel()->index(0, 4);
    grid->setCurrentIndex(remote);
    grid->edit(remote);
    return grid->findChild<TComboBoxIODropDown*>();
}

// The mapping dialog filled as a write block named `name` of four registers
// from local 10001 to remote 1 of the unit at address 3, updated every
// `seconds` (the dialog's own time when negative); validated, then OK.
inline void FillWriteBlock(TForm_ViewMapping& form, const QString& name, int seconds = -1)
{
    form.SelectKind(mk2BlockWrite);
    form.ComboBox_Destination->setCurrentIndex(-1);
    form.ComboBox_Destination->setEditText(QStringLiteral("3"));
    form.Edit_MappingName->setText(name);
    TIOAssociationBlockView* block = form.Frame_IOAssociation->BlockItem();
    ASSERT_NE(block, nullptr);
    block->SetLocalFromEditor(0, 10001);
    block->SetRemoteFromEditor(0, 1);
    form.SpinEdit_IOCount->setValue(4);
    if (seconds >= 0)
        form.Frame_UpdateTime->SetSeconds(seconds);
    ASSERT_TRUE(form.Validate());
    form.BitBtn_OK->click();
}

// Clicks the dialog's `button` (OK or Apply) while the disk takes no more
// bytes, the prompt's texts cleared first: the failed write ends the dialog
// (`closed`) and shows nothing yet, for the command it runs in puts the
// project back and says so once as it ends (ExpectTheCommandsOneError).
// Call under ASSERT_NO_FATAL_FAILURE.
inline void ClickWhileDiskFull(const QWidget& dialog, QAbstractButton& button, bool& closed)
{
    TestPrompt().Clear();
    {
        TScopedFileSizeLimit full(0);
        ASSERT_TRUE(full.Active());
        button.click();
    }
    closed = !dialog.isVisible();
    EXPECT_EQ(TestPrompt().Texts().size(), 0) << TestPrompt().Texts().join(u'\n').toStdString();
}

// After a command whose write failed: exactly one message, an error that
// gives the system's reason.
inline void ExpectTheCommandsOneError()
{
    EXPECT_EQ(TestPrompt().Texts().size(), 1) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1);
    EXPECT_FALSE(TestPrompt().Texts().join(u'\n').contains(QStringLiteral("Unknown error")))
        << TestPrompt().Texts().join(u'\n').toStdString();
    TestPrompt().Clear();
}

} // namespace tarvix::test
