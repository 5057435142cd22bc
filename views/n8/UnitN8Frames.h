// The pages the project navigator shows for an N8-family unit: the unit page
// of an N8 unit or broadcast group, the unit page of a mesh unit, and their
// bases. Each page is bound to its unit, writes edits straight back into the
// model and starts the unit's operations.
#pragma once

#include "views/frames/FrameView.h"

#include <QList>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TNetwork;
class TUnit;
class TUnitN8;
class TUnitN8Base;
class TUnitN8BroadcastGroup;
class TUnitN8M;
class TUnits;

// Unit addresses of units reached over the radio (1..95) and over a serial
// link (96..127).
bool IsRadioUnitAddress(qint32 address);
bool IsSerialUnitAddress(qint32 address);

class TFrame_ViewUnitBase : public TFrame_View
{
    Q_OBJECT
public:
    TFrame_ViewUnitBase(QWidget* parent, TObjectBasic* object,
                        const QString& componentName = QStringLiteral("Frame_ViewUnitBase"));
    TFrame_ViewUnitBase(QWidget* parent, TObjectBasic* object, const TObjectArray& objects,
                        const QString& componentName = QStringLiteral("Frame_ViewUnitBase"));

    QLabel* Label_Title = nullptr;
    QGroupBox* GroupBox_UnitDetails = nullptr;
    QLabel* Label_UnitType = nullptr;
    QLineEdit* Edit_UnitName = nullptr;
    QGroupBox* GroupBox_Communications = nullptr;
    QPushButton* Button_ProgramUnit = nullptr;
    QPushButton* Button_LoadUnit = nullptr;
    QPushButton* Button_MonitorComms = nullptr;
    QPushButton* Button_IODiagnostics = nullptr;
    QPushButton* Button_Terminal = nullptr;
    QLabel* Label_ResetCountdown = nullptr;
    QGroupBox* GroupBox_Notes = nullptr;
    QPlainTextEdit* Memo_Notes = nullptr;
    QGroupBox* GroupBox_UnitOptions = nullptr;
    QPushButton* Button_DeleteUnit = nullptr;
    QTimer* Timer_ResetCountdown = nullptr;

    virtual void BindUnit();
    virtual void LoadNetworkDetails();
    virtual void LoadAllFields();

    void AttachToModel() override;
    void LoadView() override;
    bool CanLeaveView() override;
    void Notify(TObjectMessage message) override;

    void LoadUnitName();
    void LoadUnitType();
    void LoadNotes();
    void UpdateResetCountdown();
    // False when the unit refused the name (the balloon shows why).
    bool CommitUnitName();
    bool CommitNotes();

    void ProgramUnitClick();
    // Load and Delete run once per click, after the click is processed.
    void LoadUnitClick();
    void DeleteUnitClick();
    void TerminalClick();
    void MonitorCommsClick();
    void IODiagnosticsClick();

    // Ctrl+Shift+F8 (exactly) shows or hides the Terminal button.
    bool ToggleTerminalButton(int key, Qt::KeyboardModifiers shift);

    TUnit* GetUnit() const { return FUnit; }
    TUnits* GetUnits() const { return FUnits; }
    TNetwork* GetRadioNetwork() const { return FRadioNetwork; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The rows of the details box, for subclasses that add their own.
    class QFormLayout* DetailsLayout = nullptr;
    // The page's boxes from top to bottom, for subclasses that add their own.
    class QVBoxLayout* PageLayout = nullptr;

    TUnit* FUnit = nullptr;
    TUnits* FUnits = nullptr;
    TNetwork* FRadioNetwork = nullptr;

private:
    void Build();
    void PostDeferred(int command);
    void RunDeferred(int command, quint32 first, quint32 second);
    quint32 FLoadCookies[2] = {0, 0};
    quint32 FDeleteCookies[2] = {0, 0};
};

class TFrame_ViewUnit : public TFrame_ViewUnitBase
{
    Q_OBJECT
public:
    TFrame_ViewUnit(QWidget* parent, TObjectBasic* object,
                    const QString& componentName = QStringLiteral("Frame_ViewUnit"));
    TFrame_ViewUnit(QWidget* parent, TObjectBasic* object, const TObjectArray& objects,
                    const QString& componentName = QStringLiteral("Frame_ViewUnit"));

    QLabel* Label_UnitAddressCaption = nullptr;
    QLabel* Label_UnitAddress = nullptr;
    QPushButton* Button_UnitAddress = nullptr;
    QLabel* Label_BroadcastCaption = nullptr;
    QLabel* Label_BroadcastAddress = nullptr;
    QPushButton* Button_BroadcastAddress = nullptr;

    virtual void LoadBroadcastAddress();
    void LoadUnitAddress();
    void LoadAllFields() override;
    void Notify(TObjectMessage message) override;
    void UnitAddressClick();
    void BroadcastAddressClick();

private:
    void Build();
};

class TFrame_ViewUnitN8 : public TFrame_ViewUnit
{
    Q_OBJECT
public:
    TFrame_ViewUnitN8(QWidget* parent, TObjectBasic* object);
    TFrame_ViewUnitN8(QWidget* parent, TObjectBasic* object, const TObjectArray& objects);
    ~TFrame_ViewUnitN8() override;

    QLabel* Label_EthernetAddress = nullptr;
    // The identification field editors the page made (owned).
    QList<TFrame_View*> FieldEditors;

    void BindUnit() override;
    void AttachToModel() override;
    void LoadView() override;
    void LoadAllFields() override;
    bool CanLeaveView() override;
    void Notify(TObjectMessage message) override;
    void HandleFormKeyDown(int key, Qt::KeyboardModifiers shift) override;
    void LoadEthernetAddress();
    void BuildFieldEditors();
    void RevertFieldEditors();
    // The eth0 interface is on and no DHCP client: its web page can be opened.
    bool EthernetLinkActive() const;
    void EthernetAddressClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    TUnitN8Base* FUnitN8Base = nullptr;
    TUnitN8* FUnitN8 = nullptr;
    TUnitN8BroadcastGroup* FBroadcastGroup = nullptr;
    TNetwork* FEthernet = nullptr;
};

class TFrame_ViewUnitN8M : public TFrame_ViewUnitBase
{
    Q_OBJECT
public:
    TFrame_ViewUnitN8M(QWidget* parent, TObjectBasic* object);
    TFrame_ViewUnitN8M(QWidget* parent, TObjectBasic* object, const TObjectArray& objects);
    ~TFrame_ViewUnitN8M() override;

    QGroupBox* GroupBox_RadioNetwork = nullptr;
    QLabel* Label_RadioNote = nullptr;
    QLineEdit* Edit_RadioIPAddress = nullptr;
    QLineEdit* Edit_RadioNetworkMask = nullptr;
    QPushButton* Button_RadioEdit = nullptr;
    QList<TFrame_View*> FieldEditors;

    void BindUnit() override;
    void LoadNetworkDetails() override;
    void LoadAllFields() override;
    bool CanLeaveView() override;
    void HandleFormKeyDown(int key, Qt::KeyboardModifiers shift) override;
    void RadioEditClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Build();
    TUnitN8Base* FUnitN8Base = nullptr;
    TUnitN8M* FUnitN8M = nullptr;
};
