// The configuration-image page (a unit's configuration images: gateway
// sensitivities and the images under a mapping node): the image's entry
// list, its three entry buttons and its settings and options groups. The
// image fills the page itself (TUserConfig::Display); what it shows on the
// settings and options groups it writes into the page's controls state,
// which the page answers as the main window's gateway page.
//
// Leaving the page applies its settings to the image and saves the image,
// once per showing.
#pragma once

#include "app/pages/PageHost.h"
#include "gateways/images/GatewayForms.h"

class QGroupBox;
class QPushButton;
class TRowListModel;
class TRowListView;
class TUserConfig;

class TConfigImagePage : public TPage, public IGatewayPage
{
    Q_OBJECT
public:
    explicit TConfigImagePage(TMainWindowContext& context, QWidget* parent = nullptr);
    ~TConfigImagePage() override;

    TRowListView* UserCfg_ListView = nullptr;
    QPushButton* AddSerialMapping_BitBtn = nullptr;
    QPushButton* Edit_SerialMapping_BitBtn = nullptr;
    QPushButton* Delete_SerialMapping_BitBtn = nullptr;
    // Settings groups.
    QGroupBox* MM_GroupBox = nullptr;
    QGroupBox* ModbusPlus_GroupBox = nullptr;
    QGroupBox* Profibus_GroupBox = nullptr;
    QGroupBox* BlankSettings_GroupBox = nullptr;
    QGroupBox* DeviceNet_GroupBox = nullptr;
    // Option groups.
    QGroupBox* FieldbusOptions_GroupBox = nullptr;
    QGroupBox* BlankOptions_GroupBox = nullptr;
    QGroupBox* Sensitivity_GroupBox = nullptr;
    QGroupBox* DF1Options_GroupBox = nullptr;

    TRowListModel* ListModel() const;
    // The image shown (the current configuration image), or nullptr.
    TUserConfig* CurrentImage() const;

    void ShowForNode(TTreeNode* node) override;
    // The image takes the page's settings and saves itself; the project
    // counts as changed since its last backup.
    void ApplyOnLeave() override;
    void ReleaseNode() override;

    // This page answers the images' page calls from now on.
    void InstallAsImagePage();

    // ---- IGatewayPage ----
    TGatewayPageControls& Controls() override { return FControls; }

private:
    // The controls state shown on the widgets this page has.
    void ShowControls();
    // The list forgets the image's rows and the image the list.
    void DetachImage();

    TGatewayPageControls FControls;
    TUserConfig* FImage = nullptr;
    // The node the image was taken from: the image lives as long as it.
    QPersistentModelIndex FImageNode;
};
