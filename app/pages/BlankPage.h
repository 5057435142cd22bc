// The main (blank) page: the logo, the title and the project buttons; shown
// without a project and for nodes that have no page of their own.
#pragma once

#include "app/pages/PageHost.h"

class QLabel;
class QPushButton;

class TBlankPage : public TPage
{
    Q_OBJECT
public:
    explicit TBlankPage(TPageHost& host, QWidget* parent = nullptr);

    QLabel* Image_MainLogo = nullptr;
    QLabel* Title_Label = nullptr;
    QPushButton* OpenNewProject_BitBtn = nullptr;
    QPushButton* OpenExistingProject_BitBtn = nullptr;
    QPushButton* OpenPreviousProject_BitBtn = nullptr;
    QLabel* PreviousProject_Label = nullptr;
    QPushButton* ViewRawCfg_BitBtn = nullptr;
};
