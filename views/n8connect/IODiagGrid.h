// The I/O diagnostics grid: blocks of registers laid out over grid rows
// (`TGridViewUnitIOBlocks`), the N8 register map with its texts, colours
// and in-place editors (`TGridViewUnitN8IO`), the editors that send their
// value, and the frame that holds the grid and its menu.
#pragma once

#include "comms/n8/EthernetConnection.h"
#include "project/units/IORegisterTypes.h"
#include "views/tables/CanvasFunctions.h"
#include "views/tables/FrameViewTableBase.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QMenu;
class TUnitN8Base;

// One block of registers and the values of its last read.
struct TIOBlockRecord
{
    QString Name;
    int First = 1;
    int Count = 0;
    bool Editable = false;
    TRegReadValueStateArray Values;
};

// The fields of a block's cells.
enum TIOBlockField
{
    ibfDescription = 0,
    ibfAddress = 1,
    ibfCount = 2,
    ibfValue = 3,
};

// Messages of the grid to its window.
constexpr int IOGridRowsChanged = 1826;
constexpr int IOGridSendValue = 3024;

// A cell mapped to its block.
struct TIOBlockCell
{
    int Block = -1;
    int Field = -1;
    // In a value column: the value's index in the block (valid below
    // Count); in a fixed column: the row within the block.
    int ValueIndex = -1;
    int RowInBlock = -1;
    bool Valid() const { return Block >= 0; }
};

class TGridViewUnitIOBlocks : public TGridViewItem
{
public:
    TGridViewUnitIOBlocks(QObject* owner, TObjectBasic* object);

    int FixedColumns = 3;
    std::vector<TIOBlockRecord> Blocks;

    // A copy of the record at the position (a negative or too large one
    // appends).
    void AddBlock(const TIOBlockRecord& record, int position = -1);
    int ValuesPerRow() const { return GetColumnCount() - FixedColumns; }
    // At least one row, also without values.
    int RowsOfBlock(int block) const;
    // The heading rows and the rows of every block.
    int GetRowCount() const override;
    // The cell of a grid row (heading rows included) and column; invalid in
    // the heading rows and below the blocks.
    TIOBlockCell CellAt(int gridRow, int column) const;
    // The grid row of a block's first row.
    int FirstRowOfBlock(int block) const;

    QString CellText(int gridRow, int column, int layout) const override;
    TDisplayProperties DataDisplayProperties(int gridRow, int fieldId,
                                             const TDisplayProperties& properties) const override;
    void EditField(TCellEditContext& context, int gridRow, const TDisplayProperties& properties, int column,
                   int fieldId) override;

    // The field-level operations of a cell.
    virtual QString BlockFieldText(const TIOBlockCell& cell) const;
    virtual bool BlockFieldInRed(const TIOBlockCell&) const { return false; }
    virtual void EditBlockField(TCellEditContext&, const TIOBlockCell&, const TDisplayProperties&) {}
};

class TGridViewUnitN8IO : public TGridViewUnitIOBlocks
{
public:
    TGridViewUnitN8IO(QObject* owner, TObjectBasic* unit);

    // The thirteen blocks of the N8 window, in grid order.
    static std::vector<TIOBlockRecord> N8Blocks();

    TUnitN8Base* Unit = nullptr;
    TIOAddressRestrictionRangeArray RegisterMap;
    // The block index of "Custom".
    int CustomBlock() const { return int(Blocks.size()) - 1; }

    // The range of the register map holding the register; none outside.
    std::optional<TIOAddressRestrictionRange> RangeOf(int reg) const;
    static bool IsWideRange(const TIOAddressRestrictionRange& range);
    // The register of a block's value (two registers per value in 32-bit
    // and floating-point ranges).
    int RegisterOfValue(int block, int valueIndex) const;
    // The cell's block value lies in an output range (of bits).
    bool IsOutputValue(const TIOBlockCell& cell) const;
    bool IsOutputBitValue(const TIOBlockCell& cell) const;
    // A value as the grid shows it.
    QString ValueText(int block, int valueIndex) const;

    // The Custom block's first register (a 32-bit or floating-point even
    // register is lowered to the odd one before it) and count, each cut to
    // stay in the range; the owner view hears of the rows.
    void SetCustomFirst(int first);
    void SetCustomCount(int count);
    // The largest count the Custom block may take from its first register.
    int CustomCountLimit() const;

    QString BlockFieldText(const TIOBlockCell& cell) const override;
    bool BlockFieldInRed(const TIOBlockCell& cell) const override;
    void EditBlockField(TCellEditContext& context, const TIOBlockCell& cell,
                        const TDisplayProperties& properties) override;

    // Sends a value editor's value (Enter, or its close) to the window.
    std::function<void(int block, int valueIndex, double value)> OnSendValue;
    // The Custom block's rows changed.
    std::function<void()> OnRowsChanged;

private:
    void CutCustomCount();
};

// The in-place editors that send their value on Enter and when they close.
class TSpinEditTempN8IODiagnostics : public TSpinEditTemp
{
    Q_OBJECT
public:
    using TSpinEditTemp::TSpinEditTemp;
    std::function<void()> OnSend;
    // Sends when the editor reports its value (once).
    void SendValue();

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
};

class TEditTempN8IODebug : public TEditTemp
{
    Q_OBJECT
public:
    using TEditTemp::TEditTemp;
    std::function<void()> OnSend;
    void SendValue();

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
};

// The grid frame: the table and its menu; Space or the menu key and the
// right mouse button open the menu through the window's callbacks.
class TFrame_ViewUnitIODiagGrid : public TFrame_ViewTableBase
{
    Q_OBJECT
public:
    TFrame_ViewUnitIODiagGrid(QWidget* parent, TObjectBasic* object);

    TFrame_DrawGrid* Frame_Table = nullptr;
    QMenu* PopupMenu = nullptr;

    std::function<void(TFrame_ViewUnitIODiagGrid* frame)> OnKeyPopup;
    std::function<void(TFrame_ViewUnitIODiagGrid* frame, const QPoint& position)> OnRightClick;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
