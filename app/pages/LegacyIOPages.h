// The per-I/O pages of a legacy unit: update times, reset (or comms-fail)
// times, sensitivities, set points, pulsed inputs and pulsed outputs. Each
// shows a list the unit's model fills and buttons that open the per-I/O
// dialogs on the selected rows.
//
// Several selected rows are edited by one dialog: it is shown for the first
// row and, unless cancelled, its OK is applied to every further row; the
// list is then filled again with the first of those rows selected.
#pragma once

#include "app/pages/PageHost.h"
#include "gateways/images/GatewayForms.h"
#include "project/unitlist/UnitGoing.h"

#include <QList>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class TRowListView;
class TUnit;

// What the per-I/O pages share: the unit of the node's parent, the list
// makers and the multiple-row edit.
class TLegacyListPage : public TPage
{
    Q_OBJECT
public:
    TLegacyListPage(TPageHost& host, const QString& sheetName, const QString& scrollBoxName, QWidget* parent = nullptr);

    void ReleaseNode() override;
    // The unit the page shows (nil when none, or when it is gone).
    TUnit* Unit() const;

    // Every list of the page filled again from the unit (the page's Fill
    // routines).
    virtual void ReadRows() {}

protected:
    // The unit of the selected node's parent; nil stops the page.
    TUnit* TakeSelectedParentUnit();
    // A list view allowing several selected rows, named as the page names
    // it, with its column captions.
    TRowListView* NewList(QWidget* parent, const char* name, const QStringList& captions);
    // The captions of the columns; a column without one is hidden. (The
    // list's columns fit their texts by themselves.)
    static void SetCaptions(TRowListView* list, const QStringList& captions);
    QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption);
    QLabel* NewUnitTypeLabel(QWidget* parent, const char* name);

private:
    // Rows name the unit's I/O: the lists are emptied when the unit goes.
    // When another unit goes and takes some of the unit's mappings with it,
    // the lists are emptied at once and read again once the command is
    // done.
    TUnitPointer<TUnit> FUnit;
    QList<TRowListView*> FLists;
};

// Kind 14: the update times of the inputs (a gateway's output timers).
class TUpdateTimesPage : public TLegacyListPage
{
    Q_OBJECT
public:
    explicit TUpdateTimesPage(TPageHost& host, QWidget* parent = nullptr);
    void ShowForNode(TTreeNode* node) override;
    void ReadRows() override;
    void Fill();
    void EditUpdateTime_BitBtnClick();

    TRowListView* UpdateTimes_ListView = nullptr;
    QLabel* UPdtUnitType_Label = nullptr;
    QPushButton* EditUpdateTime_BitBtn = nullptr;
};

// Kind 11: the reset times of the outputs (a gateway's comms-fail times).
// A 240-G's sensitivity image shows and takes its "Reset Registers on Comm's
// Fail" through this page's gateway controls.
class TResetTimesPage : public TLegacyListPage, public IGatewayPage
{
    Q_OBJECT
public:
    explicit TResetTimesPage(TPageHost& host, QWidget* parent = nullptr);
    void ShowForNode(TTreeNode* node) override;
    void ReadRows() override;
    void Fill();
    void EditDropTime_BitBtnClick();
    // A 240-G's sensitivity image takes the box's state and is saved.
    void CommsFailReset_CheckBoxClick();

    TGatewayPageControls& Controls() override { return FControls; }

    QGroupBox* DropTime_GroupBox = nullptr;
    TRowListView* DropTime_ListView = nullptr;
    QLabel* DrpUnitType_Label = nullptr;
    QCheckBox* CommsFailReset_CheckBox = nullptr;
    QPushButton* EditDropTime_BitBtn = nullptr;

private:
    // Runs `call` on the 240-G's sensitivity image with this page as the
    // images' page; nothing without a 240-G or its image.
    template <class F> void WithSensitivityImage(F call);

    TGatewayPageControls FControls;
};

// Kind 6.
class TSensitivitiesPage : public TLegacyListPage
{
    Q_OBJECT
public:
    explicit TSensitivitiesPage(TPageHost& host, QWidget* parent = nullptr);
    void ShowForNode(TTreeNode* node) override;
    void ReadRows() override;
    void Fill();
    void EditSens_BitBtnClick();

    TRowListView* Sens_ListView = nullptr;
    QLabel* SensUnitType_Label = nullptr;
    QPushButton* EditSens_BitBtn = nullptr;
};

// Kind 8: the unit edits its selected set points itself.
class TSetpointsPage : public TLegacyListPage
{
    Q_OBJECT
public:
    explicit TSetpointsPage(TPageHost& host, QWidget* parent = nullptr);
    void ShowForNode(TTreeNode* node) override;
    void ReadRows() override;
    void Fill();
    void EditSetpoint_BitBtnClick();

    TRowListView* Setpoints_ListView = nullptr;
    QLabel* SetPointType_Label = nullptr;
    QPushButton* EditSetpoint_BitBtn = nullptr;
};

// Kind 9: the pulse counts and the pulse rates.
class TPulsedInputsPage : public TLegacyListPage
{
    Q_OBJECT
public:
    explicit TPulsedInputsPage(TPageHost& host, QWidget* parent = nullptr);
    void ShowForNode(TTreeNode* node) override;
    void ReadRows() override;
    void FillCounts();
    void FillRates();
    void EditPulsedInput_BitBtnClick();
    void EditPulsedRated_BitBtnClick();

    TRowListView* PulsedInputs_ListView = nullptr;
    TRowListView* PulsedInputsRate_ListView = nullptr;
    QLabel* PinUnit_Label = nullptr;
    QPushButton* EditPulsedInput_BitBtn = nullptr;
    QPushButton* EditPulsedRated_BitBtn = nullptr;
};

// Kind 10: the enable flags and the update times of the pulsed outputs.
class TPulsedOutputsPage : public TLegacyListPage
{
    Q_OBJECT
public:
    explicit TPulsedOutputsPage(TPageHost& host, QWidget* parent = nullptr);
    void ShowForNode(TTreeNode* node) override;
    void ReadRows() override;
    void FillOutputs();
    void FillTimes();
    void PotEnable_BitBtnClick();
    void PulsedOutputs_ListViewDblClick();
    void EditPotUpdateTimes_BitBtnClick();

    QTabWidget* Pot_PageControl = nullptr;
    QWidget* PotEnable_TabSheet = nullptr;
    QWidget* PotUpdateTimes_TabSheet = nullptr;
    TRowListView* PulsedOutputs_ListView = nullptr;
    TRowListView* PotUpdateTimes_ListView = nullptr;
    QLabel* POTUnitType_Label = nullptr;
    QPushButton* PotEnable_BitBtn = nullptr;
    QPushButton* EditPotUpdateTimes_BitBtn = nullptr;
};
