// "About": program name, version and build, the configurable web links and
// the installed driver libraries of the open project's unit types. Filled
// afresh at every showing from the settings (section HELP ABOUT: ICON,
// LINK, LINK2, Copyright and the credit links; section APPLICATION:
// BRANDSHOWK).
#pragma once

#include "views/FormBase.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QWidget;

class TAboutBox : public TForm_Base
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* owner = nullptr);

    QWidget* Panel_Main = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* Label_ProductName = nullptr;
    QLabel* Label_Uses = nullptr;
    QLabel* Label_Website = nullptr;
    QLabel* Label_Website2 = nullptr;
    QLabel* Label_Copyright = nullptr;
    QLabel* Label_Maker = nullptr;
    QLabel* Label_ZipCredit = nullptr;
    QLabel* Label_OrpheusCredit = nullptr;
    QWidget* Panel_LinksNversion = nullptr;
    QLabel* Version_Label = nullptr;
    QLabel* Build_Label = nullptr;
    QGroupBox* Drivers_GroupBox = nullptr;
    QTreeWidget* Drivers_ListView = nullptr;
    QPushButton* OKButton = nullptr;

    // The values the box shows besides the settings (the main window's).
    QString ProgramVersion;
    QString ProgramBuild;

    // Fills the box (done by every showing).
    void FillBox();
    // A link label: blank and inert below 4 characters, else a blue
    // underlined link that opens its text.
    static void SetLinkLabel(QLabel* label, const QString& value);
    // Opens the label's text when it is an http(s) or mailto address.
    static bool Label_WebsiteClick(const QLabel* label);
    // Whether an address is one the box opens.
    static bool IsOpenableLink(const QString& address);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
