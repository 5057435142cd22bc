// The I/O diagnostics windows: "Read Inputs", the base with Update, Done,
// Continuous and the five-second timer, and "IO Diagnostics", the N8 window
// that reads fixed blocks of registers and one of free choice over the
// unit's telnet connection ("reg-read"), shows them in a grid and writes
// single output values ("io-write").
#pragma once

#include "n8model/N8ViewClasses.h"
#include "views/FormView.h"
#include "views/n8connect/IODiagGrid.h"

#include <deque>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QWidget;

class TForm_ViewUnitIODiagnostics : public TForm_View
{
    Q_OBJECT
public:
    TForm_ViewUnitIODiagnostics(QWidget* owner, TObjectBasic* object);

    virtual bool ReadInputs() { return true; }
    virtual void ShowInputs() {}
    virtual void ResetDisplay() {}
    virtual void ClearStatus();
    virtual void ShowReadingStatus();
    virtual void ShowWritingStatus();
    virtual void SetupLayout();
    void AddStatusDot();
    QString StatusText() const;

    void BitBtn_UpdateClick();
    void CheckBox_ContinuousClick();
    virtual void Timer_ContinuosUpdateTimerTimer();
    void BitBtn_DoneClick();
    void BitBtn_ResetClick();

    QWidget* Panel_Buttons = nullptr;
    QPushButton* BitBtn_Reset = nullptr;
    QPushButton* BitBtn_Done = nullptr;
    QPushButton* BitBtn_Update = nullptr;
    QCheckBox* CheckBox_Continuous = nullptr;
    QLabel* Inputs_Status = nullptr;
    QScrollArea* ScrollBox = nullptr;
    QTimer* Timer_ContinuosUpdateTimer = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

class TForm_ViewUnitN8IODiagnostics : public TForm_ViewUnitIODiagnostics, public IN8TelnetForm
{
    Q_OBJECT
public:
    TForm_ViewUnitN8IODiagnostics(QWidget* owner, TObjectBasic* object);
    TForm_ViewUnitN8IODiagnostics(QWidget* owner, TObjectListBase* list, TObjectBasic* item);
    ~TForm_ViewUnitN8IODiagnostics() override;

    // IN8TelnetForm: the caller's open connection.
    void SetConnection(Tn8TelnetConnection* connection) override { Connection = connection; }
    int LoadAndConnect() override;

    Tn8TelnetConnection* Connection = nullptr;
    TUnitN8Base* Unit = nullptr;
    TGridViewUnitN8IO* Grid() const { return FGrid.get(); }
    TFrame_ViewUnitIODiagGrid* GridFrame = nullptr;

    struct TPendingWrite
    {
        int Block = 0;
        int ValueIndex = 0;
        double Value = 0;
    };
    const std::deque<TPendingWrite>& PendingWrites() const { return FPendingWrites; }
    bool Reading() const { return FReading; }

    void InitGrid();
    void LoadView() override;
    bool ReadInputs() override;
    void ShowInputs() override;
    void ResetDisplay() override;
    void SetupLayout() override;
    void Timer_ContinuosUpdateTimerTimer() override;

    // Reads one block (a failed read marks its values "x").
    void ReadBlock(int block);
    void RefreshBlock(int block);
    // Writes when nothing else runs; queues while a read runs; drops it
    // otherwise.
    void WriteValueGuarded(int block, int valueIndex, bool refresh, double value);
    // Resolves the value's register to an output and writes it; true when
    // the unit took it.
    bool WriteValue(int block, int valueIndex, bool refresh, double value);
    void SendPendingWrites();

    // The current cell of the grid.
    TIOBlockCell CurrentCell() const;
    // The menu for the current cell (keys) or the cell at the position
    // (mouse): which items show. The menu opens unless `prepareOnly`.
    void ShowCellPopup(bool prepareOnly = false);
    void ShowMousePopup(const QPoint& position, bool prepareOnly = false);
    // The grid's keys: 0/1 on an output bit, R/F3, F5, the menu key.
    void Frame_TableDrawGridKeyUp(QKeyEvent* event);

    void pum_RefreshClick();
    void pum_RefreshAllClick();
    void pum_SetOnClick();
    void pum_SetOFFClick();
    void pum_SetValueClick();

    QAction* pum_SetValue = nullptr;
    QAction* pum_SetOn = nullptr;
    QAction* pum_SetOFF = nullptr;
    QAction* pum_Refresh = nullptr;
    QAction* pum_RefreshAll = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void Repaint();
    void RowsChanged();

    std::unique_ptr<TGridViewUnitN8IO, TListViewItemDeleter> FGrid;
    std::deque<TPendingWrite> FPendingWrites;
    bool FReading = false;
    bool FPopupShown = false;
    bool FActivated = false;
    TIOBlockCell FPopupCell;
};
