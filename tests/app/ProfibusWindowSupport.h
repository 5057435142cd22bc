// The Profibus network editor of the running main window, over a copy of the
// stored Profibus project: the program's GSD folder holds the project's slave
// file, the user's folder (where files are installed) the files a test asks
// for. The editor opens as the user opens it, from the tree's network node,
// and its windows are driven as the user drives them.
#pragma once

#include "FixtureProjects.h"

#include "app/mainwindow/MainFormServices.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "gateways/GSDTestSupport.h"
#include "gateways/profibus/GSDLibrary.h"
#include "gateways/profibus/ProfibusMasterConfig.h"
#include "legacy/image240c/Maps240c.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/profibus/ProfibusListWidget.h"
#include "views/profibus/ProfibusMasterPropertiesForm.h"
#include "views/profibus/ProfibusNetworkForm.h"
#include "views/tree/ProjectTreeModel.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <limits>
#include <optional>

namespace tarvix::test {

inline const QString PlantGatewayName = QStringLiteral("Plant Gateway");
inline const QString WatchdogRefused =
    QStringLiteral("Unable to calculate Watchdog Timeout - parameter cannot be set.");
// The model of the project's slave (si0380a7.gsd).
inline const QString RepeaterModel = QStringLiteral("Diagnostic Repeater");

// ---- The master properties dialog ----

inline void ClickButton(QWidget& dialog, QDialogButtonBox::StandardButton which)
{
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QTest::mouseClick(buttons->button(which), Qt::LeftButton);
}

inline QLineEdit* MasterEdit(const TTheProfiMstrProperties_Form& form, const QString& name)
{
    return form.findChild<QLineEdit*>(name);
}

// A bus parameter typed over its edit, as the user types it.
inline void TypeInto(QLineEdit* edit, const QString& text)
{
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// "User Defined" clicked and the bus parameter page shown.
inline void UserDefinedPage(TTheProfiMstrProperties_Form& form)
{
    QListWidget* profiles = form.ProfileList();
    QTest::mouseClick(profiles->viewport(), Qt::LeftButton, Qt::NoModifier,
                      profiles->visualItemRect(profiles->item(1)).center());
    form.Pages()->setCurrentIndex(1);
}

// The largest target rotation time whose watchdog two byte factors reach at
// the baud rate with the retry limit.
inline quint32 LargestTtr(int baudCode, quint8 retryLimit)
{
    const auto fits = [&](quint32 ttr) {
        try {
            TProfibusDatabase::ComputeWatchdog(baudCode, ttr, retryLimit);
            return true;
        } catch (const EUserConfigError&) {
            return false;
        }
    };
    quint64 low = 0;
    quint64 high = std::numeric_limits<quint32>::max();
    while (low < high) {
        const quint64 middle = low + (high - low + 1) / 2;
        if (fits(quint32(middle)))
            low = middle;
        else
            high = middle - 1;
    }
    return quint32(low);
}

// In the master properties: "User Defined", Retry Limit 255, and Tslot_Init
// and max Tsdr raised until the target rotation time is as near the largest
// the watchdog takes as their steps allow (the steps each raise it by are
// read from the page after Recalculate; max Tsdr's is one bit time per
// counted slave, `perMaxTsdr`). Answers the time reached; OK is left to the
// caller.
inline quint32 RaiseTtrTowards(TTheProfiMstrProperties_Form& form, quint32 largest, qint64* perMaxTsdr = nullptr)
{
    UserDefinedPage(form);
    TypeInto(MasterEdit(form, QStringLiteral("RetryLimit_Edit")), QStringLiteral("255"));
    auto* recalculate = form.findChild<QPushButton*>(QStringLiteral("Recalculate_Button"));
    const auto ttrFor = [&](int tslot, int maxTsdr) {
        TypeInto(MasterEdit(form, QStringLiteral("TSlot_Edit")), QString::number(tslot));
        TypeInto(MasterEdit(form, QStringLiteral("Tsdr_max_Edit")), QString::number(maxTsdr));
        QTest::mouseClick(recalculate, Qt::LeftButton);
        return MasterEdit(form, QStringLiteral("Ttr_Edit"))->text().toLongLong();
    };
    int tslot = 300;
    int maxTsdr = 150;
    const qint64 perTslot = ttrFor(tslot + 1, maxTsdr) - ttrFor(tslot, maxTsdr);
    tslot += int((largest - ttrFor(tslot, maxTsdr)) / perTslot);
    const qint64 perSlave = ttrFor(tslot, maxTsdr + 1) - ttrFor(tslot, maxTsdr);
    if (perSlave > 0)
        maxTsdr += int((largest - ttrFor(tslot, maxTsdr)) / perSlave);
    if (perMaxTsdr != nullptr)
        *perMaxTsdr = perSlave;
    return quint32(ttrFor(tslot, maxTsdr));
}

// The target rotation time the project's file holds for the database.
inline std::optional<quint32> StoredTtr(const TProfibusDatabase& database)
{
    const auto words = StoredRecordWords(database.GetFileName(), database.GetTypeWord(), database.GetUnitWord());
    if (!words || words->size() < ProfibusMaster::RecordSize / 2)
        return std::nullopt;
    return (quint32(words->at(ProfibusMaster::Ttr / 2)) << 16) | words->at(ProfibusMaster::Ttr / 2 + 1);
}

// ---- Driving the network editor ----

// A click on the row of the list that shows the text.
inline void ClickListRow(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    list->scrollToItem(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(found.first()).center());
    ASSERT_EQ(list->currentItem(), found.first());
}

// A right click on the item of the list or tree, then the popup menu's
// command chosen as a user does (moved to, Return).
inline void PopupCommandOn(QTreeWidget* view, QTreeWidgetItem* item, const QString& command)
{
    view->scrollToItem(item);
    const QPoint at = view->visualItemRect(item).center();
    bool chosen = false;
    QTimer choose;
    choose.setInterval(20);
    QObject::connect(&choose, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || chosen)
            return;
        for (QAction* action : menu->actions())
            if (action->text() == command) {
                chosen = true;
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        menu->close();
    });
    choose.start();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &click);
    EXPECT_TRUE(chosen) << command.toStdString();
}

inline QTreeWidgetItem* StationRow(const TTheProfiMstr_Form& form, int row)
{
    QTreeWidgetItem* item = form.StationList()->topLevelItem(row);
    form.StationList()->scrollToItem(item);
    return item;
}

inline QPoint RowCentre(const TTheProfiMstr_Form& form, int row)
{
    return form.StationList()->visualItemRect(StationRow(form, row)).center();
}

// A double click on a row of the station list, as a mouse sends it: a
// click, then the double click.
inline void DoubleClickRow(TTheProfiMstr_Form& form, int row)
{
    QWidget* viewport = form.StationList()->viewport();
    const QPoint at = RowCentre(form, row);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
}

// The text a station row shows in the list's "Type" column.
inline QString StationType(const TTheProfiMstr_Form& form, int row)
{
    return form.StationList()->topLevelItem(row)->text(2);
}

// A press on the catalogue's node, as a drag of it starts.
inline void PressCatalogueNode(TTheProfiMstr_Form& form, QTreeWidgetItem* node)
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

inline QTreeWidgetItem* DeviceNode(const TTheProfiMstr_Form& form, const QString& model)
{
    const QList<QTreeWidgetItem*> found = form.Catalogue()->findItems(model, Qt::MatchExactly | Qt::MatchRecursive);
    return found.size() == 1 ? found.first() : nullptr;
}

inline QTreeWidgetItem* ModuleNode(const TTheProfiMstr_Form& form, const QString& model, const QString& module)
{
    QTreeWidgetItem* device = DeviceNode(form, model);
    for (int n = 0; device != nullptr && n < device->childCount(); ++n)
        if (device->child(n)->text(0) == module)
            return device->child(n);
    return nullptr;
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
inline TDragAnswer DragOnto(QWidget* target, const QObject* source, const QPoint& at)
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
inline TDragAnswer DragNodeOntoRow(TTheProfiMstr_Form& form, QTreeWidgetItem* node, int row)
{
    PressCatalogueNode(form, node);
    return DragOnto(form.StationList()->viewport(), form.Catalogue(), RowCentre(form, row));
}

// A station row pressed and dragged onto another row.
inline TDragAnswer DragRowOntoRow(TTheProfiMstr_Form& form, int source, int target)
{
    QWidget* viewport = form.StationList()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, RowCentre(form, source));
    const TDragAnswer answer = DragOnto(viewport, form.StationList(), RowCentre(form, target));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, RowCentre(form, source));
    return answer;
}

// The catalogue's device dragged onto the bus of the network area.
inline TDragAnswer DragNodeOntoBus(TTheProfiMstr_Form& form, QTreeWidgetItem* node)
{
    PressCatalogueNode(form, node);
    const QRect master = form.Panel(0)->geometry();
    const QPoint onBus(master.right() + 20, master.center().y());
    EXPECT_TRUE(form.IsOnBus(onBus));
    return DragOnto(form.NetworkArea(), form.Catalogue(), onBus);
}

class TProfibusWindowTest : public TProgramServicesTest
{
protected:
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(ProgramFolder()));
        ASSERT_TRUE(QDir().mkpath(UserFolder()));
        ASSERT_TRUE(QFile::copy(GSDFixture(ModularStationFile), QDir(ProgramFolder()).filePath(ModularStationFile)));
        for (const QString& file : UserFiles())
            ASSERT_TRUE(QFile::copy(GSDFixture(file), QDir(UserFolder()).filePath(file)));
        Host.emplace(ProgramFolder(), UserFolder());
        Services->Install(GSDLibrarySeam(), &*Host);
        ASSERT_NO_FATAL_FAILURE(OpenFixtureCopy(QStringLiteral("profibus"), &ProjectFolder));
    }

    // The fixture GSD files the user's folder holds before the program
    // starts (none unless a test says so).
    virtual QStringList UserFiles() const { return {}; }

    QString ProgramFolder() const { return Scratch.filePath(QStringLiteral("program/GSD")); }
    QString UserFolder() const { return Scratch.filePath(QStringLiteral("user/GSD")); }

    TUnit* Gateway() const { return dynamic_cast<TUnit*>(Window->Session->Units()->FindByName(PlantGatewayName)); }
    // The gateway's master configuration as the open project holds it.
    TProfibusMstrConfig* Master() const { return MasterOf(Gateway()); }
    // A gateway's master configuration as the open project holds it.
    static TProfibusMstrConfig* MasterOf(TUnit* unit)
    {
        const TMaps240c* maps = TMaps240c::Of(unit);
        I240cOwnedImage* config = maps ? maps->GetGatewayConfig() : nullptr;
        return config ? dynamic_cast<TProfibusMstrConfig*>(&config->GetImage()) : nullptr;
    }

    TTreeNode* NetworkNode() const { return NetworkNodeOf(Gateway()); }
    TTreeNode* NetworkNodeOf(TUnit* unit) const
    {
        TTreeNode* unitNode = unit ? Window->Tree->FindNodeOfUnit(unit) : nullptr;
        for (int index = 0; unitNode && index < unitNode->GetCount(); ++index)
            if (unitNode->GetChild(index)->GetText() == TProfibusMstrConfig::NetworkNodeCaption)
                return unitNode->GetChild(index);
        return nullptr;
    }

    // The catalogue's device nodes (one per GSD file) as the editor lists
    // them.
    static QStringList Devices(const TTheProfiMstr_Form& form)
    {
        QStringList devices;
        const QTreeWidget* catalogue = form.Catalogue();
        QList<const QTreeWidgetItem*> pending{catalogue->invisibleRootItem()};
        while (!pending.isEmpty()) {
            const QTreeWidgetItem* item = pending.takeFirst();
            for (int index = 0; index < item->childCount(); ++index)
                pending.append(item->child(index));
            if (TTheProfiMstr_Form::NodeFile(item) != nullptr)
                devices.append(item->text(0));
        }
        return devices;
    }

    // The network node selected: the editor opens; `step` runs in it, then
    // it is closed (and the program saves what it changed). `dialogs`
    // queues the steps of the dialogs `step` opens, in their order.
    void InEditor(const std::function<void(TTheProfiMstr_Form&)>& step,
                  const std::function<void(TScriptedModal&)>& dialogs = {})
    {
        InEditorOf(Gateway(), step, dialogs);
    }
    // The same for the network of another gateway.
    void InEditorOf(TUnit* gateway, const std::function<void(TTheProfiMstr_Form&)>& step,
                    const std::function<void(TScriptedModal&)>& dialogs = {})
    {
        TTreeNode* network = NetworkNodeOf(gateway);
        ASSERT_NE(network, nullptr);
        TScriptedModal modal;
        modal.Expect<TTheProfiMstr_Form>([&step](TTheProfiMstr_Form& form) {
            step(form);
            form.reject();
        });
        if (dialogs)
            dialogs(modal);
        ASSERT_TRUE(Window->Tree->SelectNode(network));
        // The editor opens once the selection change has ended.
        EXPECT_TRUE(WaitUntil([&] { return modal.ScriptUsedUp(); }, 5000));
        // Back on the unit's node, ready to open the editor again.
        ASSERT_TRUE(WaitUntil([&] { return Window->Tree->Selected() != network; }, 5000));
    }

    // The messages (not the file dialogs) shown since the last Clear.
    static QStringList Messages()
    {
        QStringList texts;
        for (const TPromptRecord& record : TestPrompt().Records())
            if (record.Kind == TPromptRecord::Message || record.Kind == TPromptRecord::Show)
                texts.append(record.Text);
        return texts;
    }

    // A right click on the catalogue's node of the device, then the popup
    // menu's command chosen as a user does (moved to, Return).
    static void CatalogueCommand(TTheProfiMstr_Form& form, const QString& device, const QString& command)
    {
        QTreeWidget* catalogue = form.Catalogue();
        const QList<QTreeWidgetItem*> found = catalogue->findItems(device, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << device.toStdString();
        PopupCommand(catalogue, found.first(), command);
    }

    static void PopupCommand(QTreeWidget* view, QTreeWidgetItem* item, const QString& command)
    {
        PopupCommandOn(view, item, command);
    }

    // "Uninstall GSD File" of the device, answered Yes, in the editor of the
    // gateway's network: the editor closes and every unit's mappings are
    // loaded again.
    void UninstallThroughEditor(TUnit* gateway, const QString& device)
    {
        TTreeNode* network = NetworkNodeOf(gateway);
        ASSERT_NE(network, nullptr);
        const int reloads = MappingsReloadCount();
        TScriptedModal modal;
        modal.Expect<TTheProfiMstr_Form>([&](TTheProfiMstr_Form& form) {
            TestPrompt().Answer(mrYes);
            CatalogueCommand(form, device, QStringLiteral("Uninstall GSD File"));
        });
        ASSERT_TRUE(Window->Tree->SelectNode(network));
        // The editor opens once the selection change has ended.
        EXPECT_TRUE(WaitUntil([&] { return modal.ScriptUsedUp(); }, 5000));
        ASSERT_TRUE(WaitUntil([&] { return MappingsReloadCount() > reloads; }, 5000));
        ASSERT_TRUE(WaitUntil([&] { return Window->Tree->Selected() != network; }, 5000));
    }

    // The project closed (and saved) and opened again through the window.
    void Reopen()
    {
        Window->Projects->CloseProject();
        ASSERT_FALSE(ProgramValues().ProjectOpen);
        OpenProjectThroughWindow(*Window, ProjectFolder);
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
    }

    std::optional<TGSDLibraryHost> Host;
    QString ProjectFolder;
};

} // namespace tarvix::test
