// Settings the project cannot store are not taken: the security code of the
// project page, the N8 unit page's identification fields, name and notes,
// and its broadcast group. With the disk refusing the write, one message
// shows, the model keeps the value the files hold, the page shows it, no
// file changes, a later save of something else does not write the refused
// value, and the project opens again with the old one.
#include "FixtureProjects.h"

#include "app/mainwindow/MainFormServices.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/PageHost.h"
#include "app/pages/ProjectPage.h"
#include "common/ScriptedModal.h"
#include "common/ScriptedPrompt.h"
#include "n8model/units/UnitN8Base.h"
#include "project/folder/ProjectObject.h"
#include "project/images/UserConfigEncrypt.h"
#include "project/unitlist/UnitsObject.h"
#include "views/dialogs/FormViewVexconProjectKavroSecurityKey.h"
#include "views/frames/FrameViewFieldString.h"
#include "views/n8/BroadcastUnitSelectorForm.h"
#include "views/n8/UnitN8Frames.h"
#include "views/tables/RowListModel.h"
#include "views/tree/FrameViewConfigNavigator.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tarvix::test {
namespace {

// ---- The project page's security code ------------------------------------------------------

class RefusedSecurityCode : public TProjectCopyTest
{
protected:
    void SetUp() override
    {
        TProjectCopyTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("legacy")));
        ASSERT_TRUE(Click(QString()));
        Page = Window->Pages->PageAs<TProjectPage>(NodeKinds::Project);
        ASSERT_NE(Page, nullptr);
        TestPrompt().Clear();
    }
    TEncryptConfig& Image() const { return *Window->Session->Project()->GetEncryptConfig(); }
    // "Edit Security Code" (or ticking "Enable Security" when `tick`): the
    // question answered OK, the code entered in the dialog and OK.
    void EnterCode(const QString& code, bool tick = false)
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewVexconProjectKavroSecurityKey>([code](TForm_ViewVexconProjectKavroSecurityKey& form) {
            // The dialog opens on the code in force.
            form.MaskEdit_SecurityCode->clear();
            form.MaskEdit_SecurityConfirm->clear();
            QTest::keyClicks(form.MaskEdit_SecurityCode, code);
            QTest::keyClicks(form.MaskEdit_SecurityConfirm, code);
            form.BitBtn_OK->click();
        });
        TestPrompt().Answer(mrOk);
        if (tick)
            Page->EnableSecurity_CheckBox->click();
        else
            Page->BitBtn_EditSecurityCode->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    // What Program Unit sends a module for a code (none: empty).
    static TWordArrayDynamic ModuleWords(const QString& code)
    {
        TWordArrayDynamic words;
        if (code.isEmpty()) {
            words.fill(0xFFFF, 5);
            return words;
        }
        for (int i = 0; i < 8; i += 2)
            words.append(quint16(code.at(i).toLatin1() << 8 | quint8(code.at(i + 1).toLatin1())));
        words.append(0);
        return words;
    }
    // The page, the project's image, the next Program Unit and the file hold
    // `code` (none: empty), and the project's files are `files` when given.
    void HoldsCode(const QString& code, const QMap<QString, QByteArray>* files = nullptr)
    {
        const TEncryptConfig stored(Window->Session->Project()->GetFolder());
        EXPECT_EQ(stored.GetEnabled(), !code.isEmpty());
        EXPECT_EQ(Page->EnableSecurity_CheckBox->isChecked(), !code.isEmpty());
        EXPECT_EQ(Image().GetEnabled(), !code.isEmpty());
        if (!code.isEmpty()) {
            EXPECT_EQ(Image().GetValue(), code);
        }
        EXPECT_EQ(Image().GetWords(), ModuleWords(code));
        if (files) {
            EXPECT_EQ(ChangedFiles(*files), QStringList());
        }
    }

    TProjectPage* Page = nullptr;
};

TEST_F(RefusedSecurityCode, ACodeOrAClearingTheFileRefusesLeavesTheCodeInForce)
{
    // A first code refused: the box is clear again and modules are told
    // that encryption is off.
    QMap<QString, QByteArray> files = FolderFiles();
    {
        TScopedFileSizeLimit full(0);
        ASSERT_TRUE(full.Active());
        EnterCode(QStringLiteral("F1rst!cd"), true);
    }
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1) << TestPrompt().Texts().join(u'\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(HoldsCode(QString(), &files));

    // With room it is stored; then a change and a clearing are refused.
    EnterCode(QStringLiteral("K3y!code"));
    files = FolderFiles();
    ASSERT_NO_FATAL_FAILURE(HoldsCode(QStringLiteral("K3y!code"), &files));
    TestPrompt().Clear();
    {
        TScopedFileSizeLimit full(0);
        EnterCode(QStringLiteral("N3w!code"));
    }
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1) << TestPrompt().Texts().join(u'\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(HoldsCode(QStringLiteral("K3y!code"), &files));
    TestPrompt().Clear();
    {
        TScopedFileSizeLimit full(0);
        TestPrompt().Answer(mrOk);
        Page->EnableSecurity_CheckBox->click();
    }
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1) << TestPrompt().Texts().join(u'\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(HoldsCode(QStringLiteral("K3y!code"), &files));

    // The project opens again with the code it held (closing it writes its
    // images).
    ASSERT_NO_FATAL_FAILURE(Reopen());
    ASSERT_TRUE(Click(QString()));
    Page = Window->Pages->PageAs<TProjectPage>(NodeKinds::Project);
    ASSERT_NE(Page, nullptr);
    ASSERT_NO_FATAL_FAILURE(HoldsCode(QStringLiteral("K3y!code")));
}

// ---- The N8 unit page ---------------------------------------------------------------------

const QString NorthField = QStringLiteral("North Field");

class RefusedN8Settings : public TProjectCopyTest
{
protected:
    void SetUp() override
    {
        TProjectCopyTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("n8")));
        ASSERT_NO_FATAL_FAILURE(ShowPage());
    }
    void ShowPage()
    {
        ASSERT_TRUE(Click(QStringLiteral("Units/") + NorthField));
        Page = dynamic_cast<TFrame_ViewUnitN8*>(Window->Tree->Navigator()->CurrentFrame());
        ASSERT_NE(Page, nullptr);
        TestPrompt().Clear();
    }
    TUnitN8Base& Unit() const { return *TUnitN8Base::AsUnitN8Base(Named(NorthField)); }
    // The page's editor of the unit's identification field.
    TFrame_ViewFieldString* Editor(const QString& field) const
    {
        const TFieldString* bound = Unit().FieldOf(field);
        for (TFrame_View* editor : Page->FieldEditors)
            if (auto* text = dynamic_cast<TFrame_ViewFieldString*>(editor); text && text->StringField == bound)
                return text;
        return nullptr;
    }
    // The field's text typed into its editor on the page, then Enter.
    void EnterField(const QString& field, const QString& text)
    {
        TFrame_ViewFieldString* editor = Editor(field);
        ASSERT_NE(editor, nullptr) << field.toStdString();
        editor->Edit_FieldValue->setFocus();
        editor->Edit_FieldValue->selectAll();
        QTest::keyClicks(editor->Edit_FieldValue, text);
        QTest::keyClick(editor->Edit_FieldValue, Qt::Key_Return);
    }
    void EnterName(const QString& text)
    {
        Page->Edit_UnitName->setFocus();
        Page->Edit_UnitName->setText(text);
        QTest::keyClick(Page->Edit_UnitName, Qt::Key_Return);
    }
    // The notes typed, then the focus leaves them as a Tab takes it.
    void EnterNotes(const QString& text)
    {
        Page->Memo_Notes->setPlainText(text);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(Page->Memo_Notes, &out);
    }
    // The project's files, without the date a table's header takes when
    // it is written (a row written and put back is the row it was).
    QMap<QString, QByteArray> StoredFiles() const
    {
        QMap<QString, QByteArray> files = FolderFiles();
        for (auto file = files.begin(); file != files.end(); ++file)
            if (file.key().endsWith(QStringLiteral(".DBF"), Qt::CaseInsensitive) && file.value().size() > 4)
                file.value().replace(1, 3, QByteArray(3, '\0'));
        return files;
    }
    // Config.Dat has room for nothing bigger than the tables: the unit's
    // row is written, its project file is not.
    static constexpr long long RoomForTheTablesOnly = 20000;

    TFrame_ViewUnitN8* Page = nullptr;
};

TEST_F(RefusedN8Settings, AFieldNameOrNoteTheProjectCannotStoreStaysAsTheFilesHoldIt)
{
    const QString location = Unit().FieldOf(QStringLiteral("Location"))->GetValue();
    const QString note = Unit().GetNote();
    ASSERT_NE(location, QStringLiteral("Pump pit"));
    const QMap<QString, QByteArray> files = StoredFiles();
    const struct
    {
        const char* Name;
        std::function<void()> Enter;
        std::function<void()> Holds;
    } cases[] = {
        // The Location editor last: the focus leaves each editor as the
        // next case takes it.
        {"unit name", [&] { EnterName(QStringLiteral("South Field")); },
         [&] {
             EXPECT_EQ(Unit().GetUnitName(), NorthField);
             EXPECT_EQ(Page->Edit_UnitName->text(), NorthField);
             EXPECT_NE(NodeAt(QStringLiteral("Units/") + NorthField), nullptr);
         }},
        {"notes", [&] { EnterNotes(QStringLiteral("Serviced in May")); },
         [&] {
             EXPECT_EQ(Unit().GetNote(), note);
             EXPECT_EQ(Page->Memo_Notes->toPlainText(), note);
         }},
        {"Location", [&] { EnterField(QStringLiteral("Location"), QStringLiteral("Pump pit")); },
         [&] {
             EXPECT_EQ(Unit().FieldOf(QStringLiteral("Location"))->GetValue(), location);
             EXPECT_EQ(Editor(QStringLiteral("Location"))->Edit_FieldValue->text(), location);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TestPrompt().Clear();
        {
            TScopedFileSizeLimit full(RoomForTheTablesOnly);
            ASSERT_TRUE(full.Active());
            c.Enter();
        }
        // The edit ended inside the editor's own event: the project is read
        // again from a queued call, and the page shown again with it.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1) << TestPrompt().Texts().join(u'\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(ShowPage());
        c.Holds();
        EXPECT_EQ(ChangedFiles(files, StoredFiles()), QStringList());
    }

    // A later save of another field writes that field alone.
    TestPrompt().Clear();
    ASSERT_NO_FATAL_FAILURE(EnterField(QStringLiteral("Owner"), QStringLiteral("Water Board")));
    EXPECT_EQ(TestPrompt().Texts(), QStringList());
    EXPECT_EQ(Unit().FieldOf(QStringLiteral("Owner"))->GetValue(), QStringLiteral("Water Board"));
    ASSERT_NO_FATAL_FAILURE(Reopen());
    ASSERT_NO_FATAL_FAILURE(ShowPage());
    EXPECT_EQ(Unit().FieldOf(QStringLiteral("Owner"))->GetValue(), QStringLiteral("Water Board"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Holds();
    }
}

// A device name with a letter the Units table cannot hold is refused as a
// legacy unit's name is, whether Enter or Tab ends it: one message naming
// the letter, the name in force shown again on the page and in the tree,
// and no file changed. A Western European letter is taken as typed. The
// project opened again has the name taken.
TEST_F(RefusedN8Settings, ADeviceNameWithALetterTheTablesCannotHoldIsRefused)
{
    const QString refusal = QStringLiteral("A unit name cannot hold the character \"\u0416\": the project's tables and "
                                           "project file keep Western European (Windows-1252) text.");
    const QString typed = NorthField + QStringLiteral(" \u0416");
    const QMap<QString, QByteArray> files = StoredFiles();
    TUnitN8Base& unit = Unit();
    const struct
    {
        const char* Name;
        std::function<void()> End;
    } endings[] = {
        {"Enter", [&] { QTest::keyClick(Page->Edit_UnitName, Qt::Key_Return); }},
        {"Tab",
         [&] {
             QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
             QCoreApplication::sendEvent(Page->Edit_UnitName, &out);
         }},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.Name);
        TestPrompt().Clear();
        Page->Edit_UnitName->setFocus();
        Page->Edit_UnitName->setText(typed);
        ending.End();
        EXPECT_EQ(TestPrompt().Texts(), QStringList{refusal});
        EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1);
        EXPECT_EQ(unit.GetUnitName(), NorthField);
        EXPECT_EQ(Page->Edit_UnitName->text(), NorthField);
        EXPECT_EQ(Page->Label_Title->text(), NorthField);
        EXPECT_NE(NodeAt(QStringLiteral("Units/") + NorthField), nullptr);
        EXPECT_EQ(ChangedFiles(files, StoredFiles()), QStringList());
    }

    const QString western = QStringLiteral("North Field \u00C9t\u00E9");
    TestPrompt().Clear();
    EnterName(western);
    EXPECT_EQ(TestPrompt().Texts(), QStringList());
    EXPECT_EQ(unit.GetUnitName(), western);
    EXPECT_EQ(Page->Edit_UnitName->text(), western);

    ASSERT_NO_FATAL_FAILURE(Reopen());
    ASSERT_TRUE(Click(QStringLiteral("Units/") + western));
    auto* page = dynamic_cast<TFrame_ViewUnitN8*>(Window->Tree->Navigator()->CurrentFrame());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Edit_UnitName->text(), western);
    ASSERT_NE(Named(western), nullptr);
    EXPECT_EQ(Named(NorthField), nullptr);
}

TEST_F(RefusedN8Settings, ABroadcastGroupTheProjectCannotStoreIsNotTaken)
{
    TServiceScope windowDialogs;
    RegisterMainFormServices(windowDialogs);
    TUnit* group = Named(QStringLiteral("All Valves"));
    ASSERT_NE(group, nullptr);
    const QString before = Unit().GetBroadcastAddressRef();
    ASSERT_NE(before, group->GetUnitID());
    const QString shown = Page->Label_BroadcastAddress->text();
    const QMap<QString, QByteArray> files = StoredFiles();
    {
        TScopedFileSizeLimit full(RoomForTheTablesOnly);
        ASSERT_TRUE(full.Active());
        TScriptedModal modal;
        modal.Expect<TForm_ViewUnitBroadcastUnitSelector>([](TForm_ViewUnitBroadcastUnitSelector& form) {
            ASSERT_EQ(form.ListView_Units->Model()->Count(), 1);
            form.ListView_Units->selectionModel()->setCurrentIndex(form.ListView_Units->Model()->index(0, 0),
                                                                   QItemSelectionModel::ClearAndSelect |
                                                                       QItemSelectionModel::Rows);
            form.Button_OK->click();
            // Refused: the dialog closes; its one error follows.
            EXPECT_FALSE(form.isVisible());
        });
        TestPrompt().Answer(mrOk);
        Page->Button_BroadcastAddress->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(Unit().GetBroadcastAddressRef(), before);
    // The project was read again: the unit's page shown anew.
    ASSERT_NO_FATAL_FAILURE(ShowPage());
    EXPECT_EQ(Page->Label_BroadcastAddress->text(), shown);
    EXPECT_EQ(ChangedFiles(files, StoredFiles()), QStringList());

    // A later save of the unit does not write the refused group.
    TestPrompt().Clear();
    ASSERT_NO_FATAL_FAILURE(EnterField(QStringLiteral("Owner"), QStringLiteral("Water Board")));
    EXPECT_EQ(TestPrompt().Texts(), QStringList());
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Unit().GetBroadcastAddressRef(), before);
}

} // namespace
} // namespace tarvix::test
