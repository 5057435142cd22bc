// The mappings page of a legacy unit in the running main window, on the
// stored "linking" project: a mapping made with "New IO Mapping" and edited
// with "Edit", the I/O mapping dialog driven by clicks and keys as a user
// drives it; what the page lists and what Mapping.DBF keeps, also after the
// project is opened again through the window.
#include "FixtureProjects.h"

#include "app/legacy/CommsMappingConfigForm.h"
#include "app/legacy/MappingConfigForm.h"
#include "app/legacy/MappingDialogControls.h"
#include "app/legacy/PollMappingConfigForm.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/MappingsPage.h"
#include "app/pages/PageHost.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/image240c/Rmt240c.h"
#include "legacy/mappings/Maps.h"
#include "project/unitlist/UnitsObject.h"
#include "views/tables/RowListModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <vector>

namespace tarvix::test {
namespace {

const QString InvalidDestination = QStringLiteral("Invalid Destination Address. Mapping not saved.");

// The row of the list with that caption; -1 when none.
int ListRowCaptioned(const QListWidget& list, const QString& caption)
{
    for (int row = 0; row < list.count(); ++row)
        if (list.item(row)->text() == caption)
            return row;
    return -1;
}

// A click on the row of the list with that caption, as a user gives it.
void ClickListRow(QListWidget& list, const QString& caption)
{
    const int row = ListRowCaptioned(list, caption);
    ASSERT_GE(row, 0) << "no row " << caption.toStdString() << " in " << list.objectName().toStdString();
    list.scrollToItem(list.item(row));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.visualItemRect(list.item(row)).center());
}

// A drag from the row of one caption to the row of another, as a user makes
// it: pressed on the first, moved, released on the second.
void DragListRows(QListWidget& list, const QString& from, const QString& to)
{
    const int first = ListRowCaptioned(list, from);
    const int last = ListRowCaptioned(list, to);
    ASSERT_TRUE(first >= 0 && last >= 0) << from.toStdString() << " / " << to.toStdString();
    const QPoint start = list.visualItemRect(list.item(first)).center();
    const QPoint end = list.visualItemRect(list.item(last)).center();
    QTest::mousePress(list.viewport(), Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(list.viewport(), (start + end) / 2);
    QTest::mouseMove(list.viewport(), end);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, Qt::NoModifier, end);
}

// The captions of the selected rows.
QStringList SelectedListCaptions(const QListWidget& list)
{
    QStringList captions;
    for (int row = 0; row < list.count(); ++row)
        if (list.item(row)->isSelected())
            captions.append(list.item(row)->text());
    return captions;
}

// Every row of the page shows a mapping its list holds.
void ExpectRowsOfHeldMappings(TMappingsPage& page)
{
    const TRowListModel& rows = *page.ListModel();
    for (int row = 0; row < rows.Count(); ++row) {
        const TObjectBasic* data = rows.RowData(row);
        bool held = false;
        for (int i = 0; page.Mappings() && i < page.Mappings()->Count(); ++i)
            held = held || page.Mappings()->MappingAt(i) == data;
        EXPECT_TRUE(held) << "row " << row << " shows a mapping its list no longer holds";
    }
}

// An Apply the mapping dialog refuses: of a new mapping (else of the row
// edited), the dialog filled by `Fill`, and the message it gives.
template <typename TForm> struct TRefusedApply
{
    const char* Name;
    bool New;
    std::function<void(TForm&)> Fill;
    QString Message;
};

class MappingsPageWindow : public TProgramServicesTest
{
protected:
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenFixtureCopy(QStringLiteral("linking"), &Folder));
    }

    TUnits& Units() const { return *Window->Session->Units(); }
    TUnit* Named(const char* name) const { return dynamic_cast<TUnit*>(Units().FindByName(QLatin1String(name))); }
    void Reopen()
    {
        Window->Projects->CloseProject();
        ASSERT_FALSE(ProgramValues().ProjectOpen);
        OpenProjectThroughWindow(*Window, Folder);
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
    }
    // The unit's mappings node selected by the tree: its page.
    TMappingsPage* ShowMappings(const char* unit)
    {
        TTreeNode* node = Window->Tree->FindUnitChildNode(Named(unit), NodeKinds::Mappings);
        if (!node || !Window->Tree->SelectNode(node))
            return nullptr;
        return qobject_cast<TMappingsPage*>(Window->Pages->MadePageOfKind(NodeKinds::Mappings));
    }
    // A click on the page's row.
    static void ClickPageRow(TMappingsPage& page, int row)
    {
        TRowListView& list = *page.MappingConfig_ListView;
        const QModelIndex index = list.model()->index(row, 0);
        list.scrollTo(index);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.visualRect(index).center());
    }
    // What each row of the page shows, its cells joined by "|".
    static QStringList PageRows(TMappingsPage& page)
    {
        QStringList rows;
        const TRowListModel& model = *page.ListModel();
        for (int row = 0; row < model.Count(); ++row) {
            QStringList cells{model.Caption(row)};
            for (int i = 0; i < model.SubItemCount(row); ++i)
                cells.append(model.SubItem(row, i));
            rows.append(cells.join(u'|'));
        }
        return rows;
    }
    // Each I/O mapping of the unit as its list holds it: source I/O,
    // destination unit's name, destination I/O, the five repeaters.
    QStringList Stored(const char* unit) const
    {
        QStringList rows;
        const auto* maps = dynamic_cast<const TMappings*>(Named(unit)->GetMaps());
        for (int i = 0; maps && i < maps->Count(); ++i) {
            const TMapping& m = *maps->MappingAt(i);
            if (m.GetKind() != TMappingKind::IO && m.GetKind() != TMappingKind::OP)
                continue;
            const TUnit* destination = Units().FindByID(m.GetDestinationUnitRef());
            QStringList path;
            for (int position = 1; position <= TMapping::RepeaterCount; ++position)
                path.append(m.GetRepeater(position));
            rows.append(m.GetSourceIOName() + u'>' +
                        (destination ? destination->GetUnitName() : m.GetDestinationUnitRef()) + u':' +
                        m.GetDestinationIOName() + QStringLiteral(" via ") + path.join(u','));
        }
        return rows;
    }
    // "New IO Mapping": the input (empty: the register the dialog proposes)
    // to the unit's output, by clicks.
    void NewMapping(TMappingsPage& page, const QString& input, const char* unit, const QString& output,
                    const std::function<void(TMappingConfig_Form&)>& more = {})
    {
        TScriptedModal modal;
        modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
            if (!input.isEmpty())
                ClickListRow(*form.OrigIO_ListView, input);
            ClickListRow(*form.DestUnit_ListView, QLatin1String(unit));
            ClickListRow(*form.DestIO_ListView, output);
            if (more)
                more(form);
            form.OK_BitBtn->click();
        });
        page.NewIOMapping_BitBtn->click();
    }
    // Each refused Apply of `cases`, of a new mapping by `newButton` or of
    // the page's `row` by "Edit": the dialog's message, and what `stored`
    // lists of the unit, what the page shows and the mapping the row shows
    // (when `edited` is given) stay as they were.
    template <typename TForm>
    void ExpectRefusedAppliesKeep(TMappingsPage& page, QPushButton* newButton, int row,
                                  const std::vector<TRefusedApply<TForm>>& cases, const TUnit& unit,
                                  const std::function<QStringList(const TUnit&)>& stored,
                                  const TMapping* edited = nullptr)
    {
        const QStringList kept = stored(unit);
        const QStringList shown = PageRows(page);
        for (const TRefusedApply<TForm>& c : cases) {
            SCOPED_TRACE(c.Name);
            TestPrompt().Clear();
            {
                TScriptedModal modal;
                modal.Expect<TForm>([&](TForm& form) {
                    c.Fill(form);
                    form.OK_BitBtn->click();
                });
                if (c.New) {
                    newButton->click();
                } else {
                    ClickPageRow(page, row);
                    ASSERT_EQ(page.ListModel()->SelectedRows(), QList<int>{row});
                    page.EditMapping_BitBtn->click();
                }
                EXPECT_TRUE(modal.ScriptUsedUp());
            }
            EXPECT_EQ(TestPrompt().Texts().join(u'\n').toStdString(), c.Message.toStdString());
            EXPECT_EQ(stored(unit).join(u'\n').toStdString(), kept.join(u'\n').toStdString());
            EXPECT_EQ(PageRows(page).join(u'\n').toStdString(), shown.join(u'\n').toStdString());
            ExpectRowsOfHeldMappings(page);
            if (edited) {
                EXPECT_EQ(page.Mappings()->MappingAt(row), edited);
            }
        }
    }
    // The page's row shown again by "Edit": `check` reads the dialog, which
    // is then cancelled.
    template <typename TForm>
    static void ShowAgain(TMappingsPage& page, int row, const std::function<void(TForm&)>& check)
    {
        ClickPageRow(page, row);
        TScriptedModal modal;
        modal.Expect<TForm>([&](TForm& form) {
            check(form);
            form.Cancel_BitBtn->click();
        });
        page.EditMapping_BitBtn->click();
    }
    // The project opened again: what `stored` lists of the unit and what
    // its page shows are `kept` and `shown`.
    void ExpectKeptOnReopen(const char* unit, const std::function<QStringList(const TUnit&)>& stored,
                            const QStringList& kept, const QStringList& shown)
    {
        ASSERT_NO_FATAL_FAILURE(Reopen());
        EXPECT_EQ(stored(*Named(unit)).join(u'\n').toStdString(), kept.join(u'\n').toStdString());
        TMappingsPage* page = ShowMappings(unit);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(PageRows(*page).join(u'\n').toStdString(), shown.join(u'\n').toStdString());
    }

    QString Folder;
};

// A mapping edited to another destination by a key, then applied without an
// output: the message, and the mapping stays as it was, in the list, on the
// page, in the dialog shown again and after the project is opened again. The
// Output box follows the destination list: empty once the outputs of
// another unit are listed with none chosen. From a 360-K and from the 240-C
// gateway (whose source is a register of its image).
TEST_F(MappingsPageWindow, AFailedApplyOfAnEditKeepsTheMappingAsItWas)
{
    struct TCase
    {
        const char* Unit;
        QString Input; // empty: the gateway's register
        QString Shown; // what the source box shows
    };
    const TCase cases[] = {
        {"Pond North", QStringLiteral("Digital Input 1"), QStringLiteral("Digital Input 1")},
        {"Control Room", QString(), QStringLiteral("0")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Unit);
        TMappingsPage* page = ShowMappings(c.Unit);
        ASSERT_NE(page, nullptr);
        TestPrompt().Clear();
        const QStringList before = PageRows(*page);
        NewMapping(*page, c.Input, "Well Pump", QStringLiteral("Digital Output 1"));
        EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
        const QStringList made = Stored(c.Unit);
        ASSERT_EQ(made.size(), 1);
        EXPECT_TRUE(made.first().endsWith(QStringLiteral(">Well Pump:DOT1 via -1,-1,-1,-1,-1")))
            << made.first().toStdString();
        const QStringList shown = PageRows(*page);
        ASSERT_EQ(shown.size(), before.size() + 1);
        int row = 0;
        while (row < shown.size() && before.contains(shown.at(row)))
            ++row;
        ASSERT_LT(row, shown.size());

        ClickPageRow(*page, row);
        ASSERT_EQ(page->ListModel()->SelectedRows(), QList<int>{row});
        TestPrompt().Clear();
        {
            TScriptedModal modal;
            modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
                EXPECT_EQ(form.DestIO_Edit->text().toStdString(), "Digital Output 1");
                ClickListRow(*form.DestUnit_ListView, QStringLiteral("Well Pump"));
                QTest::keyClick(form.DestUnit_ListView, Qt::Key_Down);
                ASSERT_EQ(form.DestUnit_ListView->currentItem()->text().toStdString(), "Flow Meter");
                EXPECT_EQ(form.DestUnit_Edit->text().toStdString(), "Flow Meter");
                // Flow Meter's outputs, none chosen: the box says so.
                EXPECT_GT(form.DestIO_ListView->count(), 0);
                EXPECT_TRUE(SelectedListCaptions(*form.DestIO_ListView).isEmpty());
                EXPECT_EQ(form.DestIO_Edit->text().toStdString(), "");
                form.OK_BitBtn->click();
            });
            page->EditMapping_BitBtn->click();
        }
        EXPECT_EQ(TestPrompt().Texts(), QStringList{InvalidDestination});
        EXPECT_EQ(Stored(c.Unit), made);
        EXPECT_EQ(PageRows(*page), shown);

        // Edit again: the dialog shows the mapping as it was.
        ShowAgain<TMappingConfig_Form>(*page, row, [&](TMappingConfig_Form& form) {
            EXPECT_EQ(form.OrigIO_Edit->text(), c.Shown);
            EXPECT_EQ(form.DestUnit_Edit->text().toStdString(), "Well Pump");
            EXPECT_EQ(SelectedListCaptions(*form.DestIO_ListView), QStringList{QStringLiteral("Digital Output 1")});
            EXPECT_EQ(form.DestIO_Edit->text().toStdString(), "Digital Output 1");
        });
        ASSERT_NO_FATAL_FAILURE(Reopen());
        EXPECT_EQ(Stored(c.Unit), made);
        page = ShowMappings(c.Unit);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(PageRows(*page), shown);
    }
}

// The last five cells of each row: the repeaters as the page shows them.
QStringList ShownPaths(const QStringList& rows)
{
    QStringList paths;
    for (const QString& row : rows)
        paths.append(row.split(u'|').mid(row.split(u'|').size() - TMapping::RepeaterCount).join(u','));
    return paths;
}

// A path with a gap (Control Room, Well Pump, None, Flow Meter, 44) chosen in
// the repeater boxes: the page shows it closed up, Mapping.DBF keeps it
// closed up, and so does the page after the project is opened again.
TEST_F(MappingsPageWindow, AGapClosedInTheRepeaterPathIsClosedInTheTableToo)
{
    TMappingsPage* page = ShowMappings("Pond North");
    ASSERT_NE(page, nullptr);
    NewMapping(*page, QStringLiteral("Digital Input 1"), "Well Pump", QStringLiteral("Digital Output 1"));
    ASSERT_EQ(page->ListModel()->Count(), 1);
    ClickPageRow(*page, 0);
    TestPrompt().Clear();
    {
        TScriptedModal modal;
        modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
            const QStringList typed = {QStringLiteral("Control Room"), QStringLiteral("Well Pump"),
                                       QStringLiteral("None"), QStringLiteral("Flow Meter"), QStringLiteral("44")};
            for (int i = 0; i < typed.size(); ++i) {
                QComboBox& box = *form.SandF_ComboBox[std::size_t(i)];
                ASSERT_TRUE(box.isVisible());
                box.lineEdit()->selectAll();
                QTest::keyClicks(box.lineEdit(), typed.at(i));
                ASSERT_EQ(box.currentText(), typed.at(i));
            }
            form.OK_BitBtn->click();
        });
        page->EditMapping_BitBtn->click();
    }
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    const QString closed = QStringList{Named("Control Room")->GetUnitID(), Named("Well Pump")->GetUnitID(),
                                       Named("Flow Meter")->GetUnitID(), QStringLiteral("#44"), QStringLiteral("-1")}
                               .join(u',');
    const QStringList stored = {QStringLiteral("DIN1>Well Pump:DOT1 via ") + closed};
    const QStringList shown = {QStringLiteral("Control Room,Well Pump,Flow Meter,#44, ")};
    EXPECT_EQ(Stored("Pond North"), stored);
    EXPECT_EQ(ShownPaths(PageRows(*page)), shown);

    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Stored("Pond North"), stored);
    page = ShowMappings("Pond North");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ShownPaths(PageRows(*page)), shown);
}

// The Destination Unit list moved by a drag: the unit's box follows, and
// the Output box is empty while the new unit's outputs wait for a choice.
TEST_F(MappingsPageWindow, TheDestinationUnitFollowsADragAndTheOutputBoxEmpties)
{
    TMappingsPage* page = ShowMappings("Pond North");
    ASSERT_NE(page, nullptr);
    TScriptedModal modal;
    modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
        ClickListRow(*form.DestUnit_ListView, QStringLiteral("Well Pump"));
        ClickListRow(*form.DestIO_ListView, QStringLiteral("Digital Output 1"));
        ASSERT_EQ(form.DestIO_Edit->text().toStdString(), "Digital Output 1");
        DragListRows(*form.DestUnit_ListView, QStringLiteral("Well Pump"), QStringLiteral("Flow Meter"));
        EXPECT_EQ(SelectedListCaptions(*form.DestUnit_ListView), QStringList{QStringLiteral("Flow Meter")});
        EXPECT_EQ(form.DestUnit_Edit->text().toStdString(), "Flow Meter");
        EXPECT_TRUE(SelectedListCaptions(*form.DestIO_ListView).isEmpty());
        EXPECT_EQ(form.DestIO_Edit->text().toStdString(), "");
        form.Cancel_BitBtn->click();
    });
    page->NewIOMapping_BitBtn->click();
}

// The Source I/O and the output lists: the box under each shows the row
// chosen by a click, a key or a drag, and is empty once no row is chosen
// (Ctrl and a click take the row out of the choice).
TEST_F(MappingsPageWindow, TheInputAndOutputBoxesFollowClickKeyAndDrag)
{
    struct TCase
    {
        const char* Name;
        std::function<QListWidget&(TMappingConfig_Form&)> List;
        std::function<QLineEdit&(TMappingConfig_Form&)> Box;
        QString First, Second, Third;
    };
    const TCase cases[] = {
        {"source", [](TMappingConfig_Form& form) -> QListWidget& { return *form.OrigIO_ListView; },
         [](TMappingConfig_Form& form) -> QLineEdit& { return *form.OrigIO_Edit; }, QStringLiteral("Digital Input 1"),
         QStringLiteral("Digital Input 2"), QStringLiteral("Digital Input 3")},
        {"output", [](TMappingConfig_Form& form) -> QListWidget& { return *form.DestIO_ListView; },
         [](TMappingConfig_Form& form) -> QLineEdit& { return *form.DestIO_Edit; }, QStringLiteral("Digital Output 1"),
         QStringLiteral("Digital Output 2"), QStringLiteral("Digital Output 3")},
    };
    TMappingsPage* page = ShowMappings("Well Pump");
    ASSERT_NE(page, nullptr);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedModal modal;
        modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
            ClickListRow(*form.DestUnit_ListView, QStringLiteral("Flow Meter"));
            QListWidget& list = c.List(form);
            QLineEdit& box = c.Box(form);
            ClickListRow(list, c.First);
            EXPECT_EQ(box.text(), c.First);
            QTest::keyClick(&list, Qt::Key_Down);
            EXPECT_EQ(SelectedListCaptions(list), QStringList{c.Second});
            EXPECT_EQ(box.text(), c.Second);
            // A drag chooses the rows it passes; the box shows the first, the
            // one Apply maps first.
            DragListRows(list, c.Second, c.Third);
            EXPECT_EQ(SelectedListCaptions(list), (QStringList{c.Second, c.Third}));
            EXPECT_EQ(box.text(), c.Second);
            // Each row taken out of the choice: none is left, nor in the box.
            for (const QString& caption : SelectedListCaptions(list)) {
                const int row = ListRowCaptioned(list, caption);
                QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier,
                                  list.visualItemRect(list.item(row)).center());
            }
            EXPECT_TRUE(SelectedListCaptions(list).isEmpty());
            EXPECT_EQ(box.text().toStdString(), "");
            form.Cancel_BitBtn->click();
        });
        page->NewIOMapping_BitBtn->click();
    }
}

// Every mapping of the unit's list as it stands: ID, kind, failed or
// destination unit (its name where it names one), destination I/O.
QStringList StoredMappings(TUnits& units, const TUnit& unit)
{
    QStringList rows;
    const auto* maps = dynamic_cast<const TMappings*>(unit.GetMaps());
    for (int i = 0; maps && i < maps->Count(); ++i) {
        const TMapping& m = *maps->MappingAt(i);
        const TUnit* destination = units.FindByID(m.GetDestinationUnitRef());
        rows.append(m.GetID() + u' ' + m.GetKindText() + u' ' +
                    (destination ? destination->GetUnitName() : m.GetDestinationUnitRef()) + u':' +
                    m.GetDestinationIOName());
    }
    return rows;
}

// A dialog that ends without OK after it deleted mappings the rows show
// (a failed Apply takes a new mapping, or one a run made, out of its list):
// the page lists what its list holds, for one edited row and for two edited
// together.
TEST_F(MappingsPageWindow, NoRowIsLeftOnAMappingADialogDeletedWithoutOK)
{
    TMappingsPage* page = ShowMappings("Well Pump");
    ASSERT_NE(page, nullptr);
    NewMapping(*page, QStringLiteral("Digital Input 1"), "Flow Meter", QStringLiteral("Digital Output 1"));
    NewMapping(*page, QStringLiteral("Digital Input 2"), "Flow Meter", QStringLiteral("Digital Output 2"));
    ASSERT_EQ(page->ListModel()->Count(), 2);
    const auto deleting = [](TUnit&, TMappings& mappings, TMapping& mapping, const QList<TMapping*>& set) {
        TMaps::AsMaps(&mappings)->DeleteMappingByID(set.isEmpty() ? mapping.GetID() : set.last()->GetID());
        return false;
    };
    const auto dialog = page->Dialogs.EditIOMapping;
    for (const bool both : {false, true}) {
        SCOPED_TRACE(both ? "two rows" : "one row");
        page->MappingConfig_ListView->selectAll();
        if (!both)
            ClickPageRow(*page, 0);
        ASSERT_EQ(page->ListModel()->SelectedRows().size(), both ? 2 : 1);
        const int before = page->Mappings()->Count();
        page->Dialogs.EditIOMapping = deleting;
        page->EditMapping_BitBtn->click();
        page->Dialogs.EditIOMapping = dialog;
        ASSERT_EQ(page->Mappings()->Count(), before - 1);
        EXPECT_EQ(page->ListModel()->Count(), before - 1);
        ExpectRowsOfHeldMappings(*page);
        NewMapping(*page, QStringLiteral("Digital Input 3"), "Flow Meter", QStringLiteral("Digital Output 3"));
    }
}

// A comms-fail mapping made on the page by clicks: the failed unit's row
// and the output.
void NewCommsFail(TMappingsPage& page, const QString& failed, const QString& output)
{
    TScriptedModal modal;
    modal.Expect<TTheCommsMappingConfig_Form>([&](TTheCommsMappingConfig_Form& form) {
        ClickListRow(*form.FailedUnit_ListView, failed);
        ClickListRow(*form.DestIO_ListView, output);
        form.OK_BitBtn->click();
    });
    page.NewCommsMapping_BitBtn->click();
}

// A comms-fail mapping's Apply refused (an address that is no number, no
// output chosen, the route of another comms-fail mapping) keeps what was
// stored: an edited mapping stays as it was (its ID, failed unit and output)
// in the list, on the page, in the dialog shown again and in Mapping.DBF
// after the project is opened again; a new one refused stores nothing. The
// messages are the dialog's own.
TEST_F(MappingsPageWindow, ARefusedApplyOfACommsFailMappingKeepsWhatWasStored)
{
    const QString invalid = QStringLiteral("Invalid Destination Address.");
    const QString exists = QStringLiteral("The specified mapping already exists.");
    TMappingsPage* page = ShowMappings("Well Pump");
    ASSERT_NE(page, nullptr);
    NewCommsFail(*page, QStringLiteral("Tank Valves"), QStringLiteral("Digital Output 1"));
    NewCommsFail(*page, QStringLiteral("Flow Meter"), QStringLiteral("Digital Output 2"));
    const TUnit& wellPump = *Named("Well Pump");
    const QStringList stored = StoredMappings(Units(), wellPump);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_TRUE(stored.at(0).endsWith(QStringLiteral(" CommsFail Tank Valves:DOT1"))) << stored.at(0).toStdString();
    EXPECT_TRUE(stored.at(1).endsWith(QStringLiteral(" CommsFail Flow Meter:DOT2"))) << stored.at(1).toStdString();
    const QStringList shown = PageRows(*page);
    ASSERT_EQ(shown.size(), 2);
    const auto storedOf = [this](const TUnit& unit) { return StoredMappings(Units(), unit); };

    // A new mapping, else the second one edited.
    const std::vector<TRefusedApply<TTheCommsMappingConfig_Form>> cases = {
        {"another failed unit by an address that is no number", false,
         [](TTheCommsMappingConfig_Form& form) {
             ClickListRow(*form.FailedUnit_ListView, QStringLiteral("Unknown Unit"));
             QTest::keyClicks(form.FailedUnit_Edit, QStringLiteral("x"));
             ClickListRow(*form.DestIO_ListView, QStringLiteral("Digital Output 3"));
         },
         invalid},
        {"the output taken out of the choice", false,
         [](TTheCommsMappingConfig_Form& form) {
             const int row = ListRowCaptioned(*form.DestIO_ListView, QStringLiteral("Digital Output 2"));
             ASSERT_GE(row, 0);
             QTest::mouseClick(form.DestIO_ListView->viewport(), Qt::LeftButton, Qt::ControlModifier,
                               form.DestIO_ListView->visualItemRect(form.DestIO_ListView->item(row)).center());
             ASSERT_TRUE(SelectedListCaptions(*form.DestIO_ListView).isEmpty());
         },
         invalid},
        {"the route of the first mapping", false,
         [](TTheCommsMappingConfig_Form& form) {
             ClickListRow(*form.FailedUnit_ListView, QStringLiteral("Tank Valves"));
             ClickListRow(*form.DestIO_ListView, QStringLiteral("Digital Output 1"));
         },
         exists},
        {"a new one by an address that is no number", true,
         [](TTheCommsMappingConfig_Form& form) {
             ClickListRow(*form.FailedUnit_ListView, QStringLiteral("Unknown Unit"));
             ClickListRow(*form.DestIO_ListView, QStringLiteral("Digital Output 3"));
         },
         invalid},
        {"a new one on the route of the first mapping", true,
         [](TTheCommsMappingConfig_Form& form) {
             ClickListRow(*form.FailedUnit_ListView, QStringLiteral("Tank Valves"));
             ClickListRow(*form.DestIO_ListView, QStringLiteral("Digital Output 1"));
         },
         exists},
    };
    ASSERT_NO_FATAL_FAILURE(ExpectRefusedAppliesKeep(*page, page->NewCommsMapping_BitBtn, 1, cases, wellPump, storedOf,
                                                     page->Mappings()->MappingAt(1)));

    // Shown again, the dialog shows the mapping as it was.
    ShowAgain<TTheCommsMappingConfig_Form>(*page, 1, [](TTheCommsMappingConfig_Form& form) {
        EXPECT_EQ(SelectedListCaptions(*form.FailedUnit_ListView), QStringList{QStringLiteral("Flow Meter")});
        EXPECT_EQ(form.FailedUnit_Edit->text().toStdString(), "Flow Meter");
        EXPECT_EQ(SelectedListCaptions(*form.DestIO_ListView), QStringList{QStringLiteral("Digital Output 2")});
        EXPECT_EQ(form.DestIO_Edit->text().toStdString(), "Digital Output 2");
    });
    ExpectKeptOnReopen("Well Pump", storedOf, stored, shown);
}

// ---- Start-up poll mappings ------------------------------------------------------------------------------------

// Every mapping of the unit's list as it stands: ID, kind, name, poll (or
// destination) unit and the five repeaters, each a unit's name where it
// names one.
QStringList StoredPolls(TUnits& units, const TUnit& unit)
{
    const auto named = [&units](const QString& reference) {
        const TUnit* found = units.FindByID(reference);
        return found ? found->GetUnitName() : reference;
    };
    QStringList rows;
    const auto* maps = dynamic_cast<const TMappings*>(unit.GetMaps());
    for (int i = 0; maps && i < maps->Count(); ++i) {
        const TMapping& m = *maps->MappingAt(i);
        QStringList path;
        for (int position = 1; position <= TMapping::RepeaterCount; ++position)
            path.append(named(m.GetRepeater(position)));
        rows.append(m.GetID() + u' ' + m.GetKindText() + QStringLiteral(" '") + m.GetName() + QStringLiteral("' ") +
                    named(m.GetDestinationUnitRef()) + QStringLiteral(" via ") + path.join(u','));
    }
    return rows;
}

// Every route of a 240-C gateway: remote unit, path and whether it polls on
// start-up.
QStringList GatewayRoutes(const TUnit& gateway)
{
    QStringList routes;
    const TMaps240c* image = TMaps240c::Of(&gateway);
    for (const TRmt240c* remote : image ? image->RealRemotes() : QList<TRmt240c*>{}) {
        const TRmts240cRecord& route = remote->Row();
        routes.append(route.ID + u' ' + route.REMOTEADDR + QStringLiteral(" via ") +
                      QStringList{route.SANDF1, route.SANDF2, route.SANDF3, route.SANDF4}.join(u',') +
                      (route.POLLSTART ? QStringLiteral(" polls") : QString()));
    }
    return routes;
}

// A text typed into a repeater box as a user types it.
void TypeRepeater(TRepeaterComboBox& box, const QString& text)
{
    box.lineEdit()->selectAll();
    QTest::keyClicks(box.lineEdit(), text);
}

// The selected row of a unit list taken out of the choice by Ctrl and a
// click, as a user does it.
void UnchooseUnitRow(TUnitRowsList& list)
{
    const int row = list.SelectedRow();
    ASSERT_GE(row, 0);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list.visualItemRect(list.item(row)).center());
    ASSERT_EQ(list.SelectedRow(), -1);
}

// "New Poll Mapping" filled by `fill` and applied.
void NewPoll(TMappingsPage& page, const std::function<void(TThePollMappingConfig_Form&)>& fill)
{
    TScriptedModal modal;
    modal.Expect<TThePollMappingConfig_Form>([&](TThePollMappingConfig_Form& form) {
        fill(form);
        form.OK_BitBtn->click();
    });
    page.NewPollMapping_BitBtn->click();
}

// A poll mapping's Apply refused (no poll unit chosen, an address that is
// no number) keeps what was stored: an edited mapping stays as it was (its
// kind, name, poll unit and path) in the list, on the page, in the dialog
// shown again and in Mapping.DBF after the project is opened again; a new
// one refused stores nothing. The messages are the dialog's own.
TEST_F(MappingsPageWindow, ARefusedApplyOfAPollMappingKeepsWhatWasStored)
{
    const QString noUnit = QStringLiteral("No Unit has been selected.  The mapping has not been saved correctly");
    const QString invalid = QStringLiteral("Invalid Unit Address.");
    TMappingsPage* page = ShowMappings("Well Pump");
    ASSERT_NE(page, nullptr);
    TestPrompt().Clear();
    NewPoll(*page, [](TThePollMappingConfig_Form& form) {
        ClickListRow(*form.PollUnit_ListView, QStringLiteral("Tank Valves"));
        TypeRepeater(*form.SandF_ComboBox[0], QStringLiteral("Flow Meter"));
    });
    NewPoll(*page, [](TThePollMappingConfig_Form& form) {
        ClickListRow(*form.PollUnit_ListView, QStringLiteral("Unknown Unit"));
        QTest::keyClicks(form.PollUnit_Edit, QStringLiteral("44"));
    });
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    // As Mapping.DBF keeps them (a name of at most 25 characters).
    ASSERT_NO_FATAL_FAILURE(Reopen());
    page = ShowMappings("Well Pump");
    ASSERT_NE(page, nullptr);
    const TUnit& wellPump = *Named("Well Pump");
    const QStringList stored = StoredPolls(Units(), wellPump);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_TRUE(stored.at(0).endsWith(
        QStringLiteral(" Startup 'Poll on Startup to Tank V' Tank Valves via Flow Meter,-1,-1,-1,-1")))
        << stored.at(0).toStdString();
    EXPECT_TRUE(stored.at(1).endsWith(QStringLiteral(" #44 via -1,-1,-1,-1,-1"))) << stored.at(1).toStdString();
    const QStringList shown = PageRows(*page);
    ASSERT_EQ(shown.size(), 2);
    ASSERT_EQ(page->ListModel()->ImageIndex(0), 1);
    const auto storedOf = [this](const TUnit& unit) { return StoredPolls(Units(), unit); };

    // A new mapping, else the first one edited.
    const std::vector<TRefusedApply<TThePollMappingConfig_Form>> cases = {
        {"a new one with no unit chosen", true, [](TThePollMappingConfig_Form&) {}, noUnit},
        {"a new one by an address that is no number", true,
         [](TThePollMappingConfig_Form& form) {
             ClickListRow(*form.PollUnit_ListView, QStringLiteral("Unknown Unit"));
             QTest::keyClicks(form.PollUnit_Edit, QStringLiteral("4x"));
         },
         invalid},
        {"another unit and path, then no unit chosen", false,
         [](TThePollMappingConfig_Form& form) {
             ClickListRow(*form.PollUnit_ListView, QStringLiteral("Control Room"));
             TypeRepeater(*form.SandF_ComboBox[1], QStringLiteral("12"));
             UnchooseUnitRow(*form.PollUnit_ListView);
             EXPECT_EQ(form.PollUnit_Edit->text().toStdString(), "");
         },
         noUnit},
        {"an address that is no number", false,
         [](TThePollMappingConfig_Form& form) {
             TypeRepeater(*form.SandF_ComboBox[0], QStringLiteral("None"));
             ClickListRow(*form.PollUnit_ListView, QStringLiteral("Unknown Unit"));
             QTest::keyClicks(form.PollUnit_Edit, QStringLiteral("x"));
         },
         invalid},
        {"an address left empty, reached by a key", false,
         [](TThePollMappingConfig_Form& form) {
             QTest::keyClick(form.PollUnit_ListView, Qt::Key_Home);
             ASSERT_EQ(form.PollUnit_ListView->SelectedRow(), 0);
             EXPECT_FALSE(form.PollUnit_Edit->isReadOnly());
             EXPECT_EQ(form.PollUnit_Edit->text().toStdString(), "");
         },
         invalid},
    };
    ASSERT_NO_FATAL_FAILURE(ExpectRefusedAppliesKeep(*page, page->NewPollMapping_BitBtn, 0, cases, wellPump, storedOf,
                                                     page->Mappings()->MappingAt(0)));

    // Shown again, the dialog shows the mapping as it was.
    ShowAgain<TThePollMappingConfig_Form>(*page, 0, [](TThePollMappingConfig_Form& form) {
        EXPECT_EQ(SelectedListCaptions(*form.PollUnit_ListView), QStringList{QStringLiteral("Tank Valves")});
        EXPECT_EQ(form.PollUnit_Edit->text().toStdString(), "Tank Valves");
        EXPECT_EQ(form.SandF_ComboBox[0]->currentText().toStdString(), "Flow Meter");
        EXPECT_EQ(form.SandF_ComboBox[1]->currentText().toStdString(), "None");
    });
    ExpectKeptOnReopen("Well Pump", storedOf, stored, shown);
}

// The 240-C gateway's poll is its route's start-up flag: a poll refused
// (another path typed, then an address that is no number, or no unit
// chosen), new or edited, leaves every route, its flag and its path as they
// were, on the page and in Rmts240c.DBF after the project is opened again.
TEST_F(MappingsPageWindow, ARefusedApplyOfAGatewaysPollKeepsItsRoutes)
{
    TMappingsPage* page = ShowMappings("Control Room");
    ASSERT_NE(page, nullptr);
    TestPrompt().Clear();
    const QStringList before = GatewayRoutes(*Named("Control Room"));
    ASSERT_FALSE(before.isEmpty());
    NewPoll(*page, [](TThePollMappingConfig_Form& form) {
        ClickListRow(*form.PollUnit_ListView, QStringLiteral("Unknown Unit"));
        QTest::keyClicks(form.PollUnit_Edit, QStringLiteral("8"));
    });
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    ASSERT_EQ(GatewayRoutes(*Named("Control Room")).filter(QStringLiteral(" polls")).size(), 1);
    // As the project is opened again.
    ASSERT_NO_FATAL_FAILURE(Reopen());
    page = ShowMappings("Control Room");
    ASSERT_NE(page, nullptr);
    const TUnit& gateway = *Named("Control Room");
    const QStringList routes = GatewayRoutes(gateway);
    ASSERT_EQ(routes.size(), before.size());
    ASSERT_EQ(routes.filter(QStringLiteral(" polls")).size(), 1) << routes.join(u'\n').toStdString();
    const QStringList shown = PageRows(*page);
    int row = 0;
    while (row < shown.size() && page->ListModel()->ImageIndex(row) != 1)
        ++row;
    ASSERT_LT(row, shown.size()) << shown.join(u'\n').toStdString();
    const auto storedOf = [](const TUnit& unit) { return GatewayRoutes(unit); };

    // A new poll, else the route's poll edited.
    const std::vector<TRefusedApply<TThePollMappingConfig_Form>> cases = {
        {"a new one by a path and no unit chosen", true,
         [](TThePollMappingConfig_Form& form) { TypeRepeater(*form.SandF_ComboBox[0], QStringLiteral("Flow Meter")); },
         QStringLiteral("No Unit has been selected.  The mapping has not been saved correctly")},
        {"another path, then an address that is no number", false,
         [](TThePollMappingConfig_Form& form) {
             // The route's unit at 8.
             EXPECT_EQ(SelectedListCaptions(*form.PollUnit_ListView), QStringList{QStringLiteral("Well Pump")});
             TypeRepeater(*form.SandF_ComboBox[0], QStringLiteral("Flow Meter"));
             ClickListRow(*form.PollUnit_ListView, QStringLiteral("Unknown Unit"));
             QTest::keyClicks(form.PollUnit_Edit, QStringLiteral("x"));
         },
         QStringLiteral("Invalid Unit Address.")},
        {"another path, then no unit chosen", false,
         [](TThePollMappingConfig_Form& form) {
             TypeRepeater(*form.SandF_ComboBox[0], QStringLiteral("12"));
             UnchooseUnitRow(*form.PollUnit_ListView);
         },
         QStringLiteral("No Unit has been selected.  The mapping has not been saved correctly")},
    };
    ASSERT_NO_FATAL_FAILURE(
        ExpectRefusedAppliesKeep(*page, page->NewPollMapping_BitBtn, row, cases, gateway, storedOf));
    ExpectKeptOnReopen("Control Room", storedOf, routes, shown);
}

// The Poll Unit list: the box under it shows the row chosen by a click, a
// key or a drag (editable and empty on "Unknown Unit"), and is empty once no
// row is chosen, as Apply then finds no unit.
TEST_F(MappingsPageWindow, ThePollUnitBoxFollowsClickKeyAndDrag)
{
    TMappingsPage* page = ShowMappings("Well Pump");
    ASSERT_NE(page, nullptr);
    TScriptedModal modal;
    modal.Expect<TThePollMappingConfig_Form>([&](TThePollMappingConfig_Form& form) {
        TUnitRowsList& list = *form.PollUnit_ListView;
        ClickListRow(list, QStringLiteral("Tank Valves"));
        EXPECT_EQ(form.PollUnit_Edit->text().toStdString(), "Tank Valves");
        EXPECT_TRUE(form.PollUnit_Edit->isReadOnly());
        QTest::keyClick(&list, Qt::Key_Up);
        EXPECT_EQ(SelectedListCaptions(list), QStringList{QStringLiteral("Flow Meter")});
        EXPECT_EQ(form.PollUnit_Edit->text().toStdString(), "Flow Meter");
        EXPECT_EQ(form.MappingName_Edit->text().toStdString(), "Poll on Startup to Flow Meter");
        DragListRows(list, QStringLiteral("Flow Meter"), QStringLiteral("Control Room"));
        EXPECT_EQ(SelectedListCaptions(list), QStringList{QStringLiteral("Control Room")});
        EXPECT_EQ(form.PollUnit_Edit->text().toStdString(), "Control Room");
        // A gateway polled takes no fifth repeater.
        EXPECT_TRUE(form.SandF_ComboBox[4]->isHidden());
        QTest::keyClick(&list, Qt::Key_Home);
        EXPECT_EQ(SelectedListCaptions(list), QStringList{QStringLiteral("Unknown Unit")});
        EXPECT_FALSE(form.PollUnit_Edit->isReadOnly());
        EXPECT_EQ(form.PollUnit_Edit->text().toStdString(), "");
        ClickListRow(list, QStringLiteral("Tank Valves"));
        EXPECT_EQ(form.PollUnit_Edit->text().toStdString(), "Tank Valves");
        UnchooseUnitRow(list);
        EXPECT_EQ(form.PollUnit_Edit->text().toStdString(), "");
        EXPECT_TRUE(form.PollUnit_Edit->isReadOnly());
        form.Cancel_BitBtn->click();
    });
    page->NewPollMapping_BitBtn->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(page->ListModel()->Count(), 0);
}

// A comms-fail mapping for "All Units" (its failed unit reaches no address)
// outlives every new mapping that goes without being applied: a poll
// refused or cancelled, an I/O or comms-fail mapping cancelled. Mapping.DBF
// keeps it after the project is opened again.
TEST_F(MappingsPageWindow, ANewMappingThatGoesUnappliedLeavesTheAllUnitsCommsFailMapping)
{
    TMappingsPage* page = ShowMappings("Well Pump");
    ASSERT_NE(page, nullptr);
    NewCommsFail(*page, QStringLiteral("All Units"), QStringLiteral("Digital Output 1"));
    const TUnit& wellPump = *Named("Well Pump");
    const QStringList stored = StoredMappings(Units(), wellPump);
    ASSERT_EQ(stored.size(), 1);
    ASSERT_TRUE(stored.first().endsWith(QStringLiteral(" CommsFail 0:DOT1"))) << stored.first().toStdString();
    const QStringList shown = PageRows(*page);

    struct TCase
    {
        const char* Name;
        std::function<void(TScriptedModal&)> Script;
        QPushButton* TMappingsPage::*Button;
    };
    const TCase cases[] = {
        {"a poll refused",
         [](TScriptedModal& modal) {
             modal.Expect<TThePollMappingConfig_Form>([](TThePollMappingConfig_Form& form) {
                 ClickListRow(*form.PollUnit_ListView, QStringLiteral("Unknown Unit"));
                 form.OK_BitBtn->click();
             });
         },
         &TMappingsPage::NewPollMapping_BitBtn},
        {"a poll cancelled",
         [](TScriptedModal& modal) {
             modal.Expect<TThePollMappingConfig_Form>(
                 [](TThePollMappingConfig_Form& form) { form.Cancel_BitBtn->click(); });
         },
         &TMappingsPage::NewPollMapping_BitBtn},
        {"an I/O mapping cancelled",
         [](TScriptedModal& modal) {
             modal.Expect<TMappingConfig_Form>([](TMappingConfig_Form& form) { form.Cancel_BitBtn->click(); });
         },
         &TMappingsPage::NewIOMapping_BitBtn},
        {"a comms-fail mapping cancelled",
         [](TScriptedModal& modal) {
             modal.Expect<TTheCommsMappingConfig_Form>(
                 [](TTheCommsMappingConfig_Form& form) { form.Cancel_BitBtn->click(); });
         },
         &TMappingsPage::NewCommsMapping_BitBtn},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        {
            TScriptedModal modal;
            c.Script(modal);
            (page->*c.Button)->click();
            EXPECT_TRUE(modal.ScriptUsedUp());
        }
        EXPECT_EQ(StoredMappings(Units(), wellPump).join(u'\n').toStdString(), stored.join(u'\n').toStdString());
        EXPECT_EQ(PageRows(*page).join(u'\n').toStdString(), shown.join(u'\n').toStdString());
    }
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(StoredMappings(Units(), *Named("Well Pump")).join(u'\n').toStdString(), stored.join(u'\n').toStdString());
}

} // namespace
} // namespace tarvix::test
