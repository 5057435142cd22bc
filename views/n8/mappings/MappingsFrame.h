// The mapping page of an N8-family unit: every mapping of its container in
// one table (legacy write, poll, block write, block read, gather/scatter,
// then the three mesh lists), the table commands, the command that resolves
// the mesh mappings' destination IP addresses and, below a splitter, the
// unit's unknown input mappings with their "Reconnect" command.
#pragma once

#include "views/tables/FrameViewTableManager.h"

#include <QList>
#include <QSplitter>

class QLabel;
class TMappingList;
class TMappings2;
class TMappingsV1Incoming;

// The unknown input mappings: the legacy incoming mappings that no source
// unit answers, each of which the mapping linker can reconnect.
class TFrame_ViewInputMappingManage : public TFrame_ViewTableManager
{
    Q_OBJECT
public:
    TFrame_ViewInputMappingManage(QWidget* parent, TObjectBasic* object);
    TFrame_ViewInputMappingManage(QWidget* parent, TObjectBasic* object, const TObjectArray& objects);

    QLabel* Label_InputMappings = nullptr;
    TMappingsV1Incoming* Incoming = nullptr;

    void LoadView() override;
    void AttachToModel() override;
    // A change of the incoming mappings (or of their container) fills the
    // table again once the change is complete: a mapping is added to its
    // destination before its sender keeps the mapping that sends it, so
    // only then can it tell whether it links. A deleted mapping's row goes
    // at once.
    void Notify(TObjectMessage message) override;
    // Whether a fill of the table is waiting for the change to complete.
    bool ReloadPending() const { return FReloadPending; }
    // The data rows shown.
    int DataRowCount() const;
    // "Reconnect": the mapping linker for the selected mapping.
    void ReconnectClick();

signals:
    // After every fill of the table, with its number of data rows.
    void RowsChanged(int dataRows);

private:
    void ReloadWhenChangeComplete();
    bool FLoading = false;
    bool FReloadPending = false;
    // A Reconnect loads the rows again: the source references then move to
    // the senders found (a page only shown changes nothing).
    bool FMoveSources = false;
};

// The splitter between the mapping table and the unknown mappings; its
// handle may also be moved by the program.
class TSplitter_InputMappings : public QSplitter
{
    Q_OBJECT
public:
    using QSplitter::QSplitter;
    // Moves the handle above the bottom panel to `position` (from the top),
    // as dragging it does.
    void MoveHandle(int position) { moveSplitter(position, 1); }
};

class TFrame_ViewMappingsEdit : public TFrame_ViewTableManager
{
    Q_OBJECT
public:
    TFrame_ViewMappingsEdit(QWidget* parent, TObjectBasic* object);
    TFrame_ViewMappingsEdit(QWidget* parent, TObjectBasic* object, const TObjectArray& objects);

    QLabel* Label_Title = nullptr;
    QPushButton* BitBtn_GuessDestinationUnits = nullptr;
    TSplitter_InputMappings* Splitter_InputMappings = nullptr;
    QWidget* Panel_Bottom = nullptr;
    TFrame_ViewInputMappingManage* Frame_InputMappings = nullptr;
    TMappings2* Mappings = nullptr;

    // The lists whose mappings the table shows, in table order.
    QList<TMappingList*> ShownLists() const;
    void LoadView() override;
    void RefreshView() override;
    void AttachToModel() override;
    void AfterShow() override;
    void Notify(TObjectMessage message) override;
    void RebuildTable() override;
    void AddHeading() override;
    void AddObjectRowsToTable() override;
    // The resolve button follows the unresolved count.
    void UpdateResolveButton();
    // The bottom panel and the splitter show only with unknown mappings.
    void UpdateBottomPanel();
    bool BottomPanelShown() const;
    // The bottom panel may take the height while the control panel and the
    // table at its minimum height stay within the rest of the frame.
    bool CanResizeBottomPanel(int newHeight) const;
    static constexpr int TableMinimumHeight = 80;
    // "Resolve Destination IP Addresses".
    void BitBtn_GuessDestinationUnitsClick();
    void AddMappingClick();

private:
    // A move of the splitter that gives the bottom panel a height it may
    // not take is undone.
    void SplitterMoved();
    QList<int> FAcceptedSizes;
};
