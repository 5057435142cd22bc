// The Profibus network editor of the running main window over a copy of the
// stored Profibus project, driven as the user drives it: panels double
// clicked, devices and rows dragged, popup commands chosen, the property
// dialogs filled and closed with their buttons. Station addresses stay
// unique, the master's included.
#include "ProfibusWindowSupport.h"

#include "gateways/profibus/ProfibusModules.h"
#include "views/profibus/ProfibusListWidget.h"
#include "views/profibus/ProfibusMasterPropertiesForm.h"
#include "views/profibus/ProfibusPropertiesForm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <limits>
#include <set>

namespace tarvix::test {
namespace {

const QString WatchdogRefused = QStringLiteral("Unable to calculate Watchdog Timeout - parameter cannot be set.");
const QString RepeaterModel = QStringLiteral("Diagnostic Repeater");

class ProfibusNetworkWindow : public TProfibusWindowTest
{
protected:
    QStringList UserFiles() const override { return {SmallModularFile}; }

    TProfibusDatabase& Database() const { return Master()->Database(); }

    // The station addresses the open project holds: the master's first.
    QList<int> StoredStations() const
    {
        const TProfibusDatabase& database = Database();
        QList<int> stations{database.GetMasterByte(ProfibusMaster::FDLAdd)};
        for (int n = 0; n < database.SlaveCount(); ++n)
            stations.append(database.GetSlave(n)->NodeAddress());
        return stations;
    }
};

// ---- Driving the editor ----

QTreeWidgetItem* StationRow(const TTheProfiMstr_Form& form, int row)
{
    QTreeWidgetItem* item = form.StationList()->topLevelItem(row);
    form.StationList()->scrollToItem(item);
    return item;
}

QPoint RowCentre(const TTheProfiMstr_Form& form, int row)
{
    return form.StationList()->visualItemRect(StationRow(form, row)).center();
}

// A double click on a row of the station list, as a mouse sends it: a
// click, then the double click.
void DoubleClickRow(TTheProfiMstr_Form& form, int row)
{
    QWidget* viewport = form.StationList()->viewport();
    const QPoint at = RowCentre(form, row);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
}

// The text a station row shows in the list's "Type" column.
QString StationType(const TTheProfiMstr_Form& form, int row)
{
    return form.StationList()->topLevelItem(row)->text(2);
}

// A press on the catalogue's node, as a drag of it starts.
void PressCatalogueNode(TTheProfiMstr_Form& form, QTreeWidgetItem* node)
{
    ASSERT_NE(node, nullptr);
    QTreeWidget* catalogue = form.Catalogue();
    node->parent()->setExpanded(true);
    catalogue->scrollToItem(node);
    const QPoint at = catalogue->visualItemRect(node).center();
    QTest::mousePress(catalogue->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(catalogue->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(catalogue->currentItem(), node);
}

QTreeWidgetItem* DeviceNode(const TTheProfiMstr_Form& form, const QString& model)
{
    const QList<QTreeWidgetItem*> found = form.Catalogue()->findItems(model, Qt::MatchExactly | Qt::MatchRecursive);
    return found.size() == 1 ? found.first() : nullptr;
}

// Whether the move onto `at` and the drop there were taken in.
struct TDragAnswer
{
    bool Moved = false;
    bool Dropped = false;
};

// The events Qt gives a drag from `source` that enters `target` at `at`,
// moves there and drops (no drag runs offscreen: the editor is told the
// source).
TDragAnswer DragOnto(QWidget* target, const QObject* source, const QPoint& at)
{
    const auto saved = TTheProfiMstr_Form::OnDragSource;
    TTheProfiMstr_Form::OnDragSource = [source](const QDropEvent&) { return source; };
    QMimeData data;
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    TTheProfiMstr_Form::OnDragSource = saved;
    return {move.isAccepted(), drop.isAccepted()};
}

// The catalogue's device (or module) dragged onto a row of the station list.
TDragAnswer DragNodeOntoRow(TTheProfiMstr_Form& form, QTreeWidgetItem* node, int row)
{
    PressCatalogueNode(form, node);
    return DragOnto(form.StationList()->viewport(), form.Catalogue(), RowCentre(form, row));
}

// A station row pressed and dragged onto another row.
TDragAnswer DragRowOntoRow(TTheProfiMstr_Form& form, int source, int target)
{
    QWidget* viewport = form.StationList()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, RowCentre(form, source));
    const TDragAnswer answer = DragOnto(viewport, form.StationList(), RowCentre(form, target));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, RowCentre(form, source));
    return answer;
}

// The panel captions, as the editor shows them.
QStringList Captions(const TTheProfiMstr_Form& form)
{
    QStringList captions;
    for (int index = 0; index < form.PanelCount(); ++index)
        captions.append(form.Panel(index)->Caption());
    return captions;
}

// The station address a slave panel's caption shows: "(n) ...".
int CaptionAddress(const QString& caption)
{
    return caption.mid(1, caption.indexOf(u')') - 1).toInt();
}

void ClickListRow(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    list->scrollToItem(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(found.first()).center());
    ASSERT_EQ(list->currentItem(), found.first());
}

QStringList ListTexts(const QListWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts.append(list->item(row)->text());
    return texts;
}

void ClickButton(QWidget& dialog, QDialogButtonBox::StandardButton which)
{
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QTest::mouseClick(buttons->button(which), Qt::LeftButton);
}

// ---- Station addresses ----

// The master moved to station 2 in its properties: the station list shows it
// there at once, and no device dropped, no slave row dragged and no "Add to
// Network" takes that address (nor any other taken one); the slave dialog
// does not offer it. Saved and opened again, every station has an address of
// its own and the project holds the slaves the editor showed, no others.
TEST_F(ProfibusNetworkWindow, TwoStationsNeverShareAnAddress)
{
    const QList<int> before = StoredStations();
    ASSERT_EQ(before.size(), 2);
    ASSERT_EQ(before.first(), 0);
    const int fixtureSlave = before.last();
    ASSERT_NE(fixtureSlave, 2);
    QStringList shown;
    TestPrompt().Clear();
    InEditor(
        [&](TTheProfiMstr_Form& form) {
            ASSERT_EQ(StationType(form, 0), QStringLiteral("Master"));
            QTest::mouseDClick(form.Panel(0), Qt::LeftButton);
            // Redrawn at once: the master's row is 2, row 0 is free.
            EXPECT_EQ(StationType(form, 2), QStringLiteral("Master"));
            EXPECT_EQ(StationType(form, 0), QString());
            EXPECT_TRUE(form.Panel(0)->Caption().startsWith(QStringLiteral("(2) ")));

            // A device dropped onto the master's row or the slave's is
            // refused; onto a free row it becomes a slave there.
            QTreeWidgetItem* device = DeviceNode(form, RepeaterModel);
            for (const int taken : {2, fixtureSlave}) {
                const TDragAnswer answer = DragNodeOntoRow(form, device, taken);
                EXPECT_FALSE(answer.Moved) << taken;
                EXPECT_FALSE(answer.Dropped) << taken;
            }
            EXPECT_EQ(form.PanelCount(), 2);
            const TDragAnswer free = DragNodeOntoRow(form, device, 7);
            EXPECT_TRUE(free.Dropped);
            ASSERT_EQ(form.PanelCount(), 3);
            EXPECT_EQ(StationType(form, 7), QStringLiteral("Slave"));

            // The new slave's row dragged onto the master's and onto the
            // other slave's is refused; onto a free row it moves.
            for (const int taken : {2, fixtureSlave}) {
                const TDragAnswer answer = DragRowOntoRow(form, 7, taken);
                EXPECT_FALSE(answer.Dropped) << taken;
            }
            EXPECT_EQ(StationType(form, 7), QStringLiteral("Slave"));
            EXPECT_TRUE(DragRowOntoRow(form, 7, 9).Dropped);
            EXPECT_EQ(StationType(form, 9), QStringLiteral("Slave"));
            EXPECT_EQ(StationType(form, 2), QStringLiteral("Master"));

            // "Add to Network": the lowest address no station has.
            CatalogueCommand(form, RepeaterModel, QStringLiteral("Add to Network"));
            ASSERT_EQ(form.PanelCount(), 4);
            std::set<int> taken{2, fixtureSlave, 9};
            int lowest = 1;
            while (taken.count(lowest) != 0)
                ++lowest;
            EXPECT_TRUE(form.Panel(3)->Caption().startsWith(QStringLiteral("(%1) ").arg(lowest)))
                << form.Panel(3)->Caption().toStdString();
            EXPECT_EQ(StationType(form, lowest), QStringLiteral("Slave"));

            // The slave dialog offers no other station's address.
            DoubleClickRow(form, 9);
            shown = Captions(form);
        },
        [&](TScriptedModal& modal) {
            modal.Expect<TTheProfiMstrProperties_Form>([](TTheProfiMstrProperties_Form& form) {
                ClickListRow(form.NodeAddressList(), QStringLiteral("2"));
                ClickButton(form, QDialogButtonBox::Ok);
            });
            modal.Expect<TTheProfiModuleProperties_Form>([&](TTheProfiModuleProperties_Form& form) {
                const QStringList offered = ListTexts(form.NodeAddressList());
                EXPECT_EQ(form.NodeAddressList()->currentItem()->text(), QStringLiteral("9"));
                for (const int other : {2, fixtureSlave})
                    EXPECT_FALSE(offered.contains(QString::number(other))) << other;
                ClickButton(form, QDialogButtonBox::Cancel);
            });
        });
    EXPECT_FALSE(Messages().contains(WatchdogRefused));

    ASSERT_NO_FATAL_FAILURE(Reopen());
    const QList<int> stored = StoredStations();
    EXPECT_EQ(stored.first(), 2);
    EXPECT_EQ(std::set<int>(stored.begin(), stored.end()).size(), std::size_t(stored.size()));
    // The slaves the editor showed, and no others.
    QList<int> shownSlaves;
    for (int panel = 1; panel < shown.size(); ++panel)
        shownSlaves.append(CaptionAddress(shown[panel]));
    EXPECT_EQ(stored.mid(1), shownSlaves);
    InEditor([&](TTheProfiMstr_Form& form) {
        EXPECT_EQ(Captions(form), shown);
        EXPECT_EQ(StationType(form, 2), QStringLiteral("Master"));
    });
}

} // namespace
} // namespace tarvix::test
