// The gateway (fieldbus) configuration page: the fieldbus or Ethernet image
// of a 240C gateway shows its settings (TAnybusConfig::ShowSettingsPage) on
// the main window's gateway controls, with the frames page current and no
// frame shown. Leaving it reads the settings back into the image and saves
// the image, once per showing.
#pragma once

#include "app/pages/PageHost.h"

class TAnybusConfig;

class TGatewayConfigPage : public TPage
{
    Q_OBJECT
public:
    explicit TGatewayConfigPage(TMainWindowContext& context, QWidget* parent = nullptr);

    // The image shown, or nullptr.
    TAnybusConfig* CurrentImage() const;

    void ShowForNode(TTreeNode* node) override;
    void ApplyOnLeave() override;
};
