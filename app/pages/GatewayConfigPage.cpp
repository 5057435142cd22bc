#include "app/pages/GatewayConfigPage.h"

#include "app/mainwindow/MainWindowContext.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/ConfigImagePage.h"
#include "app/pages/GeneralPage.h"
#include "foundation/services/Hourglass.h"
#include "gateways/fieldbus/AnybusConfig.h"
#include "gateways/profibus/ProfibusMasterConfig.h"
#include "project/folder/ProjectObject.h"
#include "views/tree/ProjectTreeModel.h"

#include <QPointer>
#include <QStackedWidget>

TGatewayConfigPage::TGatewayConfigPage(TMainWindowContext& context, QWidget* parent)
    : TPage(context, QStringLiteral("TabSheet_GatewayConfig"), QStringLiteral("GatewayConfig_ScrollBox"), parent)
{}

TAnybusConfig* TGatewayConfigPage::CurrentImage() const
{
    TTreeNode* node = Node();
    return node ? dynamic_cast<TAnybusConfig*>(node->GetUserConfig()) : nullptr;
}

void TGatewayConfigPage::ShowForNode(TTreeNode*)
{
    THourglass hourglass;
    TPageHost& pages = *Context().Pages;
    // The frames page, with no frame.
    if (auto* general = pages.PageAs<TGeneralPage>(NodeKinds::HostSerialUnits)) {
        pages.PageControl()->setCurrentWidget(general);
        pages.ShowPage(general->ScrollBox());
        general->ShowGeneralFrame(nullptr);
    }
    if (TAnybusConfig* image = CurrentImage()) {
        // The images show their settings on the main window's gateway page.
        if (auto* imagePage = pages.PageAs<TConfigImagePage>(NodeKinds::ImageMappings))
            imagePage->InstallAsImagePage();
        image->ShowSettingsPage();
        pages.PageApplied = false;
        // The Profibus master's settings are its network editor: once it is
        // closed the views are rebuilt by selecting the node's parent (after
        // this selection change has ended).
        if (dynamic_cast<TProfibusMstrConfig*>(image) && Context().Tree) {
            QPointer<TTreeController> tree(Context().Tree);
            QMetaObject::invokeMethod(
                this,
                [tree] {
                    if (tree)
                        tree->SelectParentNode();
                },
                Qt::QueuedConnection);
        }
        return;
    }
    pages.PageApplied = false;
}

void TGatewayConfigPage::ApplyOnLeave()
{
    TAnybusConfig* image = CurrentImage();
    if (!image)
        return;
    image->ReadSettingsPage();
    image->SaveToFile();
    if (TProject* project = Context().Session ? Context().Session->Project() : nullptr)
        project->SetBackedUp(false);
}
