// The N8 unit pages' own fields whose writes fail in turn
// (FailedCommandWrites.h): the device name typed on the unit page, an octet
// of the Ethernet page's IP address, a text field of the unit page, a spin
// field of the details page, a check box of the Modbus page and a serial
// port page left with a setting typed. Each edit ends inside its control's
// own event, so the project is read again from a queued call; once it was,
// the field shows what the files hold.
#include "FailedCommandWrites.h"

#include "n8model/network/Networks.h"
#include "n8model/ports/ModbusTCP.h"
#include "n8model/ports/SerialPorts.h"
#include "project/folder/ProjectChangeScope.h"
#include "views/frames/FrameViewFieldString.h"
#include "views/n8/FrameIPAddress.h"
#include "views/n8/NetworkSettingsFrame.h"
#include "views/n8/UnitDetailsN8Frame.h"
#include "views/n8/ports/ModbusTCPFrames.h"
#include "views/n8/ports/SerialFrames.h"

#include <QPlainTextEdit>
#include <QSpinBox>

namespace tarvix::test {
namespace {

const QString N8FieldsUnit = QStringLiteral("North Field");

// A row of the table, with what its field shows on its page (found anew).
struct TN8FieldRow
{
    // The part RunCommandRow takes too: a name, a fixture, an optional preparation, the command
    // and the check of its result.
    TCommandRow Row;
    // Gives text such as "no page" when the field can't be found, so a page missing after the
    // project was read again shows up as a plain mismatch instead of a crash.
    std::function<QString()> Shown;
};

// The parameter is an index and not the row itself, because the rows' lambdas capture the running
// fixture and locals of the test body, neither of which exists when the parameters are generated.
class FailedN8FieldWritesEach : public FailedCommandWrites, public ::testing::WithParamInterface<int>
{
protected:
    // Looked up by name at each call, so no unit pointer is kept across the point where the
    // project is read again.
    TUnitN8Base* North() const { return TUnitN8Base::AsUnitN8Base(Named(N8FieldsUnit)); }

    // The page of type TPage shown by a click on one of the unit's child
    // nodes, or with the caption given that one's.
    template <class TPage> TPage* ChildPage(const QString& caption = QString())
    {
        TTreeNode* unitNode = UnitNode(N8FieldsUnit);
        if (!unitNode)
            return nullptr;
        // Walks the nodes of the whole tree and keeps the direct children of the unit. Without a
        // caption each child is clicked in turn until one brings up a TPage.
        for (TTreeNode* node : Window->Tree->TreeModel()->AllNodes()) {
            if (node->GetParent() != unitNode || (!caption.isEmpty() && node->GetText() != caption))
                continue;
            if (!Click(node))
                continue;
            // Pages of this type may exist without being the one shown. isVisibleTo asks about
            // visibility relative to the window, so a page hidden behind another is passed over.
            for (TPage* page : Window->findChildren<TPage*>())
                if (page->isVisibleTo(Window))
                    return page;
        }
        return nullptr;
    }

    // The focus is given as the user gives it: the window is active.
    void ActivateWindow()
    {
        // Qt gives hasFocus and focus events to widgets of the active window only, so rows that
        // depend on real focus changes call this first. A failed wait ends only this function,
        // hence the ASSERT_NO_FATAL_FAILURE around the calls.
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
    }

    // The unit page's editor of the identification field.
    TFrame_ViewFieldString* FieldEditor(const QString& field)
    {
        auto* page = dynamic_cast<TFrame_ViewUnitN8*>(N8PageOf(N8FieldsUnit));
        if (!page)
            return nullptr;
        const TFieldString* bound = North()->FieldOf(field);
        // The page mixes editors of several kinds. The cast picks the text ones, and comparing the
        // field pointer finds the one bound to this unit's field, whatever its label says.
        for (TFrame_View* editor : page->FieldEditors)
            if (auto* text = dynamic_cast<TFrame_ViewFieldString*>(editor); text && text->StringField == bound)
                return text;
        return nullptr;
    }

    TFrame_ViewFieldIntegerSpinEdit* AckTxCountEditor()
    {
        auto* page = ChildPage<TFrame_ViewUntDetailsN8>();
        if (!page)
            return nullptr;
        // An editor may have no field bound, so the pointer is tested before its name is read.
        for (TFrame_ViewFieldIntegerSpinEdit* editor : page->FieldEditors)
            if (editor->IntegerField && editor->IntegerField->GetFieldName() == QLatin1String("AckTxCount"))
                return editor;
        return nullptr;
    }

    static QString OctetsOf(const TFrame_IPAddress* frame)
    {
        QStringList texts;
        for (QLineEdit* edit : frame->Edit_Octets)
            texts << edit->text();
        // Built from the text in the boxes, not from the stored address, since the test is about
        // what the user sees.
        return texts.join(u'.');
    }

    // Changes made as a command of their own, before the row's command.
    void Prepared(const std::function<void()>& change)
    {
        // An ASSERT failing inside the change leaves only that lambda, and true is still returned
        // here; the failure is caught by the ASSERT_NO_FATAL_FAILURE around Prepare.
        ASSERT_TRUE(RunProjectChange(Window->Session->Project(), [&] {
            change();
            return true;
        }));
    }

    // The row's command on a disk that takes nothing: once the project was
    // read again, the field shows what it showed before.
    void ExpectTheFieldShowsWhatIsStored(const TN8FieldRow& row)
    {
        SCOPED_TRACE(row.Row.Name);
        ASSERT_NO_FATAL_FAILURE(OpenFresh(QString::fromLatin1(row.Row.Fixture)));
        if (row.Row.Prepare) {
            ASSERT_NO_FATAL_FAILURE(row.Row.Prepare());
            // Reopened so that the text taken next comes from the files and not from what the
            // preparation left in memory.
            ASSERT_NO_FATAL_FAILURE(Reopen());
        }
        const QString before = row.Shown();
        {
            // The limit lasts to the end of this block: the edit and the queued calls meet the
            // full disk, while the field is read afterwards with room again.
            TScopedFileSizeLimit disk(0);
            ASSERT_TRUE(disk.Active());
            row.Row.Command();
            // The edit only queues the reading again, so the event loop has to turn before
            // anything is compared. Several turns also take calls that were queued during an
            // earlier one.
            for (int turn = 0; turn < 5; ++turn)
                QCoreApplication::processEvents();
        }
        EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1) << TestPrompt().Texts().join(u'\n').toStdString();
        // The expected error is dropped here so that it isn't counted among the prompts of the run
        // that follows.
        TestPrompt().Clear();
        EXPECT_EQ(row.Shown().toStdString(), before.toStdString());
    }
};

// Needed when the suite is instantiated, before the table exists. A row added to the table needs
// this raised as well; the test body compares the two.
constexpr int N8FieldRowCount = 6;

TEST_P(FailedN8FieldWritesEach, FieldEditIsWholeOrNotAtAll)
{
    const QString renamed = QStringLiteral("North Field 2");
    const QString location = QStringLiteral("Pump pit");
    // Set by the row's command and read by its check through the reference captures, because the
    // value to expect depends on what the field showed.
    qint32 ackTxCount = -1;
    qint32 requestPause = -1;
    // Building the table runs none of the lambdas. Each test builds all the rows and uses one.
    const std::vector<TN8FieldRow> rows = {
        {{"the unit page's device name, ended with Enter", "n8", nullptr,
          [&] {
              TFrame_ViewUnitBase* page = N8PageOf(N8FieldsUnit);
              ASSERT_NE(page, nullptr);
              page->Edit_UnitName->setFocus();
              page->Edit_UnitName->setText(renamed);
              QTest::keyClick(page->Edit_UnitName, Qt::Key_Return);
          },
          [&] {
              // Both names are checked: the unit must be gone under the old one and found under
              // the new one.
              EXPECT_EQ(Named(N8FieldsUnit), nullptr);
              EXPECT_NE(Named(renamed), nullptr);
          }},
         [&] {
             // Found under the old name, which the project holds again once the failed rename was
             // put back.
             TFrame_ViewUnitBase* page = N8PageOf(N8FieldsUnit);
             return page ? page->Edit_UnitName->text() : QStringLiteral("no page");
         }},
        {{"an octet of the Ethernet page's IP address, ended with Enter", "n8",
          [&] {
              Prepared([&] {
                  TNetwork* ethernet = North()->GetEthernet();
                  ASSERT_NE(ethernet, nullptr);
                  ethernet->ChangeIPEnabled(nullptr, true);
                  ethernet->ChangeDHCPServiceUse(nullptr, false);
                  ethernet->ChangeIPNetworkMask(nullptr, 0xFFFFFF00u);
                  ethernet->ChangeIPAddress(nullptr, 0xC0A8017Bu);
              });
          },
          [&] {
              auto* page = ChildPage<TFrame_ViewNetworkSettings>(QStringLiteral("Ethernet"));
              ASSERT_NE(page, nullptr);
              ASSERT_NO_FATAL_FAILURE(ActivateWindow());
              QLineEdit* last = page->Frame_IPAddress->Edit_Octets[3];
              last->setFocus(Qt::MouseFocusReason);
              // Selected so that the typed digits replace the octet instead of being inserted into
              // it.
              last->selectAll();
              QTest::keyClicks(last, QStringLiteral("45"));
              QTest::keyClick(last, Qt::Key_Return);
          },
          [&] { EXPECT_EQ(North()->GetEthernet()->GetIPAddressText(), QStringLiteral("192.168.1.45")); }},
         [&] {
             auto* page = ChildPage<TFrame_ViewNetworkSettings>(QStringLiteral("Ethernet"));
             return page ? OctetsOf(page->Frame_IPAddress) : QStringLiteral("no page");
         }},
        {{"a text field of the unit page, ended with Enter", "n8", nullptr,
          [&] {
              TFrame_ViewFieldString* editor = FieldEditor(QStringLiteral("Location"));
              ASSERT_NE(editor, nullptr);
              editor->Edit_FieldValue->setFocus();
              editor->Edit_FieldValue->selectAll();
              QTest::keyClicks(editor->Edit_FieldValue, location);
              QTest::keyClick(editor->Edit_FieldValue, Qt::Key_Return);
          },
          [&] { EXPECT_EQ(North()->FieldOf(QStringLiteral("Location"))->GetValue(), location); }},
         [&] {
             TFrame_ViewFieldString* editor = FieldEditor(QStringLiteral("Location"));
             return editor ? editor->Edit_FieldValue->text() : QStringLiteral("no editor");
         }},
        {{"a spin field of the details page, stepped with the arrow key", "n8", nullptr,
          [&] {
              TFrame_ViewFieldIntegerSpinEdit* editor = AckTxCountEditor();
              ASSERT_NE(editor, nullptr);
              QSpinBox* spin = editor->SpinEdit_Value;
              // At its maximum the spin box would ignore the Up key, so the step goes down there.
              // With a maximum of 10, a value of 3 is expected to become 4, and 10 to become 9.
              const bool up = spin->value() < spin->maximum();
              ackTxCount = spin->value() + (up ? 1 : -1);
              spin->setFocus();
              QTest::keyClick(spin, up ? Qt::Key_Up : Qt::Key_Down);
          },
          [&] {
              TFrame_ViewFieldIntegerSpinEdit* editor = AckTxCountEditor();
              ASSERT_NE(editor, nullptr);
              EXPECT_EQ(editor->IntegerField->GetValue(), ackTxCount);
              EXPECT_EQ(editor->SpinEdit_Value->value(), ackTxCount);
          }},
         [&] {
             TFrame_ViewFieldIntegerSpinEdit* editor = AckTxCountEditor();
             return editor ? QString::number(editor->SpinEdit_Value->value()) : QStringLiteral("no editor");
         }},
        {{"the Modbus page's client check box", "n8", nullptr,
          [&] {
              auto* page = ChildPage<TFrame_ViewModbusTCP>(QStringLiteral("Modbus"));
              ASSERT_NE(page, nullptr);
              // The click toggles the box, so it must start clear for the check to expect the
              // client enabled.
              ASSERT_FALSE(page->CheckBox_ModbusMaster->isChecked());
              // Unlike setChecked, click() also emits the clicked signal, as a user's click does.
              page->CheckBox_ModbusMaster->click();
          },
          [&] { EXPECT_TRUE(North()->GetModbusTCP()->GetClientEnabled()); }},
         [&] {
             auto* page = ChildPage<TFrame_ViewModbusTCP>(QStringLiteral("Modbus"));
             return page ? QString::number(page->CheckBox_ModbusMaster->isChecked()) : QStringLiteral("no page");
         }},
        {{"the RS232 page left with its gateway's request pause typed", "n8",
          [&] { Prepared([&] { North()->GetRS232()->ChangeOperatingMode(nullptr, 1); }); },
          [&] {
              auto* page = ChildPage<TFrame_ViewRS232>(QStringLiteral("RS232"));
              ASSERT_NE(page, nullptr);
              ASSERT_NO_FATAL_FAILURE(ActivateWindow());
              QSpinBox* pause = page->Frame_ModbusTCP->RequestPause.SpinEdit;
              pause->setFocus();
              // Without the focus here there would be no focus to lose later, and so nothing to
              // make the page store the value.
              ASSERT_TRUE(pause->hasFocus());
              // Always differs from the value shown: with a minimum of 0, a shown 0 becomes 1 and
              // a shown 20 becomes 0.
              requestPause = pause->value() == pause->minimum() ? pause->minimum() + 1 : pause->minimum();
              pause->setValue(requestPause);
              // Stored as the focus leaves the page for the tree.
              Window->Tree->TreeView()->setFocus();
              ASSERT_FALSE(pause->hasFocus());
          },
          [&] { EXPECT_EQ(North()->GetRS232()->GetModbusSettings()->GetRequestPause(), requestPause); }},
         [&] {
             auto* page = ChildPage<TFrame_ViewRS232>(QStringLiteral("RS232"));
             return page ? QString::number(page->Frame_ModbusTCP->RequestPause.SpinEdit->value())
                         : QStringLiteral("no page");
         }},
    };
    // Stops before the lookup when the count and the table disagree, as a row beyond the count
    // would otherwise never run.
    ASSERT_EQ(rows.size(), std::size_t(N8FieldRowCount));
    const TN8FieldRow& row = rows.at(std::size_t(GetParam()));
    // The field's own check comes first, and the general run of the row is skipped if it fails
    // fatally.
    ASSERT_NO_FATAL_FAILURE(ExpectTheFieldShowsWhatIsStored(row));
    RunCommandRow(row.Row);
}

// The end of Range is excluded, so the indexes run from 0 to 5.
INSTANTIATE_TEST_SUITE_P(N8Fields, FailedN8FieldWritesEach, ::testing::Range(0, N8FieldRowCount));

} // namespace
} // namespace tarvix::test
