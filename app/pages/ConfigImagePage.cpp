#include "app/pages/ConfigImagePage.h"

#include "app/mainwindow/MainWindowContext.h"
#include "app/mainwindow/ProjectSession.h"
#include "foundation/services/Hourglass.h"
#include "project/folder/ProjectObject.h"
#include "views/tables/RowListModel.h"
#include "views/tree/ProjectTreeModel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QGroupBox* NewGroup(const char* name, const QString& title, QWidget* parent)
{
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(QLatin1String(name));
    group->setVisible(false);
    return group;
}

} // namespace

TConfigImagePage::TConfigImagePage(TMainWindowContext& context, QWidget* parent)
    : TPage(context, QStringLiteral("TabSheet_UserConfig"), QStringLiteral("UserConfig_ScrollBox"), parent)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("UserConfig_Content"));
    auto* column = new QVBoxLayout(content);

    auto* groups = new QHBoxLayout;
    auto* settings = new QVBoxLayout;
    MM_GroupBox = NewGroup("MM_GroupBox", QStringLiteral("Modbus Master Settings"), content);
    ModbusPlus_GroupBox = NewGroup("ModbusPlus_GroupBox", QStringLiteral("Modbus Plus Settings"), content);
    Profibus_GroupBox = NewGroup("Profibus_GroupBox", QStringLiteral("Profibus Settings"), content);
    BlankSettings_GroupBox = NewGroup("BlankSettings_GroupBox", QString(), content);
    DeviceNet_GroupBox = NewGroup("DeviceNet_GroupBox", QStringLiteral("DeviceNet Settings"), content);
    for (QGroupBox* group :
         {MM_GroupBox, ModbusPlus_GroupBox, Profibus_GroupBox, BlankSettings_GroupBox, DeviceNet_GroupBox}) {
        group->setMinimumSize(260, 120);
        settings->addWidget(group);
    }
    auto* options = new QVBoxLayout;
    FieldbusOptions_GroupBox = NewGroup("FieldbusOptions_GroupBox", QStringLiteral("Fieldbus Options"), content);
    BlankOptions_GroupBox = NewGroup("BlankOptions_GroupBox", QString(), content);
    Sensitivity_GroupBox = NewGroup("Sensitivity_GroupBox", QStringLiteral("Sensitivity"), content);
    DF1Options_GroupBox = NewGroup("DF1Options_GroupBox", QStringLiteral("DF1 Options"), content);
    for (QGroupBox* group :
         {FieldbusOptions_GroupBox, BlankOptions_GroupBox, Sensitivity_GroupBox, DF1Options_GroupBox}) {
        group->setMinimumSize(260, 120);
        options->addWidget(group);
    }
    groups->addLayout(settings);
    groups->addLayout(options);
    groups->addStretch(1);
    column->addLayout(groups);

    UserCfg_ListView = new TRowListView(content);
    UserCfg_ListView->setObjectName(QStringLiteral("UserCfg_ListView"));
    column->addWidget(UserCfg_ListView, 1);

    auto* buttons = new QHBoxLayout;
    const auto button = [content, buttons](const char* name) {
        auto* pushButton = new QPushButton(content);
        pushButton->setObjectName(QLatin1String(name));
        pushButton->setAutoDefault(false);
        buttons->addWidget(pushButton);
        return pushButton;
    };
    AddSerialMapping_BitBtn = button("AddSerialMapping_BitBtn");
    Edit_SerialMapping_BitBtn = button("Edit_SerialMapping_BitBtn");
    Delete_SerialMapping_BitBtn = button("Delete_SerialMapping_BitBtn");
    AddSerialMapping_BitBtn->setText(QStringLiteral("New Serial Mapping"));
    Edit_SerialMapping_BitBtn->setText(QStringLiteral("Edit Serial Mapping"));
    Delete_SerialMapping_BitBtn->setText(QStringLiteral("Delete Serial Mapping"));
    buttons->addStretch(1);
    column->addLayout(buttons);
    SetContent(content);
}

TConfigImagePage::~TConfigImagePage()
{
    DetachImage();
    if (TUserConfig::GetPage() == this)
        TUserConfig::SetPage(nullptr);
}

TRowListModel* TConfigImagePage::ListModel() const
{
    return UserCfg_ListView->Model();
}

TUserConfig* TConfigImagePage::CurrentImage() const
{
    // Only while its node is in the tree: the image goes with its node.
    const auto* model = qobject_cast<const TProjectTreeModel*>(FImageNode.model());
    TTreeNode* node = model && FImageNode.isValid() ? model->NodeOf(FImageNode) : nullptr;
    return node && node->GetUserConfig() == FImage ? FImage : nullptr;
}

void TConfigImagePage::InstallAsImagePage()
{
    TUserConfig::SetPage(this);
}

void TConfigImagePage::ShowForNode(TTreeNode* node)
{
    THourglass hourglass;
    ShowOwnScrollBox();
    for (QGroupBox* group :
         {MM_GroupBox, ModbusPlus_GroupBox, Profibus_GroupBox, BlankSettings_GroupBox, DeviceNet_GroupBox,
          FieldbusOptions_GroupBox, BlankOptions_GroupBox, Sensitivity_GroupBox, DF1Options_GroupBox})
        group->setVisible(false);
    if (Context().Pages)
        Context().Pages->PageApplied = false;
    DetachImage();
    FImage = node ? node->GetUserConfig() : nullptr;
    FImageNode = FImage ? QPersistentModelIndex(node->GetModel()->IndexOf(node)) : QPersistentModelIndex();
    FControls = TGatewayPageControls();
    if (!FImage)
        return;
    InstallAsImagePage();
    FImage->SetListView(ListModel());
    FImage->Display();
    ShowControls();
}

void TConfigImagePage::ShowControls()
{
    const auto& captions = FControls.ButtonCaptions;
    if (!captions[0].isEmpty()) {
        AddSerialMapping_BitBtn->setText(captions[0]);
        Edit_SerialMapping_BitBtn->setText(captions[1]);
        Delete_SerialMapping_BitBtn->setText(captions[2]);
    }
    BlankSettings_GroupBox->setVisible(FControls.BlankGroupsShown);
    BlankOptions_GroupBox->setVisible(FControls.BlankGroupsShown);
    TRowListModel* model = ListModel();
    for (int column = 0; column < model->ColumnCount(); ++column) {
        const bool used = column < FControls.Columns.size();
        model->SetColumnCaption(column, used ? FControls.Columns[column].Caption : QString());
        UserCfg_ListView->setColumnHidden(column, !used);
        if (used)
            UserCfg_ListView->header()->resizeSection(column, FControls.Columns[column].Width);
    }
}

void TConfigImagePage::ApplyOnLeave()
{
    TUserConfig* image = CurrentImage();
    if (!image)
        return;
    image->ApplyPageSettings();
    image->SaveToFile();
    if (TProject* project = Context().Session ? Context().Session->Project() : nullptr)
        project->SetBackedUp(false);
}

void TConfigImagePage::ReleaseNode()
{
    DetachImage();
    TPage::ReleaseNode();
}

void TConfigImagePage::DetachImage()
{
    if (TUserConfig* image = CurrentImage(); image && image->GetListView() == ListModel())
        image->SetListView(nullptr);
    FImage = nullptr;
    FImageNode = QPersistentModelIndex();
    ListModel()->Clear();
}
