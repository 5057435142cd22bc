// The Profibus network editor of the running main window, over a copy of the
// stored Profibus project: the program's GSD folder holds the project's slave
// file, the user's folder (where files are installed) the files a test asks
// for. The editor opens as the user opens it, from the tree's network node,
// and its windows are driven as the user drives them.
#pragma once

#include "FixtureProjects.h"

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
#include "views/profibus/ProfibusNetworkForm.h"
#include "views/tree/ProjectTreeModel.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <optional>

namespace tarvix::test {

inline const QString PlantGatewayName = QStringLiteral("Plant Gateway");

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
    TProfibusMstrConfig* Master() const
    {
        const TMaps240c* maps = TMaps240c::Of(Gateway());
        I240cOwnedImage* config = maps ? maps->GetGatewayConfig() : nullptr;
        return config ? dynamic_cast<TProfibusMstrConfig*>(&config->GetImage()) : nullptr;
    }

    TTreeNode* NetworkNode() const
    {
        TUnit* unit = Gateway();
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
        TTreeNode* network = NetworkNode();
        ASSERT_NE(network, nullptr);
        TScriptedModal modal;
        modal.Expect<TTheProfiMstr_Form>([&step](TTheProfiMstr_Form& form) {
            step(form);
            form.reject();
        });
        if (dialogs)
            dialogs(modal);
        ASSERT_TRUE(Window->Tree->SelectNode(network));
        EXPECT_TRUE(modal.ScriptUsedUp());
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
        catalogue->scrollToItem(found.first());
        const QPoint at = catalogue->visualItemRect(found.first()).center();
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
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, catalogue->viewport()->mapToGlobal(at));
        QApplication::sendEvent(catalogue->viewport(), &click);
        EXPECT_TRUE(chosen) << command.toStdString();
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
