// The 720R-MT's rotary switch set points ("Setpoints"): a low and a high set
// point per switch position 0..9 of the analogue or the thermocouple input,
// edited on the page "Table", or one pair for all positions on the page
// "Single". The pairs live in the unit's block-map image; the dialog's copy
// goes into it only on OK.
#pragma once

#include "app/r720/Frame720RMTTables.h"
#include "devices/units/ConversionObj.h"
#include "views/FormBase.h"

#include <QAbstractTableModel>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;
class TFrame_720RMTRotaryTable;
class TUnit720RMT;

class T720RMTRotaryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit T720RMTRotaryModel(TFrame_720RMTRotaryTable& frame);
    void Redraw();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    TFrame_720RMTRotaryTable& FFrame;
};

// The set-point cell editor: Enter saves a value the frame takes (its
// refusal is shown and keeps the cell in edit), Escape abandons the edit.
class T720RMTRotaryDelegate : public T720RMTLineEditDelegate
{
    Q_OBJECT
public:
    explicit T720RMTRotaryDelegate(TFrame_720RMTRotaryTable& frame);

    // The pending edit abandoned.
    void Cancel();
    // The pending edit saved when the frame takes its text, and ended; a
    // refusal is shown and keeps the cell in edit (false).
    bool Commit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFrame_720RMTRotaryTable& FFrame;
};

class TFrame_720RMTRotaryTable : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Positions = 10;

    explicit TFrame_720RMTRotaryTable(QWidget* parent = nullptr);

    // Columns bound, the ten pairs read from the image.
    void LoadUnit(TUnit720RMT* unit, bool analogue);
    void ReadFromUnit();
    void WriteToUnit();
    // 1 Raw, 2 mA, 3 %.
    void SetDisplayUnits(int code);
    int DisplayUnits() const { return FDisplayUnits; }
    QString GetRangeText() const;
    // The text as a raw word of the display unit; a refusal is shown
    // (unless quiet) and answers false.
    bool ParseSetPoint(const QString& text, quint16& raw, bool quiet = false) const;
    QString FormatSetPoint(quint16 raw) const;
    // Whether the cell (column 1 low, 2 high) takes the text: a set point
    // of the display unit, a low not above the row's high, a high not below
    // its low.
    bool CellCanSave(int row, int column, const QString& text, bool quiet = false) const;
    // Stores a value CellCanSave took.
    bool StoreCell(int row, int column, const QString& text);
    void CancelEdit();
    // A pending edit saved and ended; false when its value was refused
    // (shown, the cell stays in edit). True when nothing is being edited.
    bool CommitEdit();
    bool IsEditing() const;

    QList<quint16> Low;
    QList<quint16> High;
    QTableView* Table_Rotary = nullptr;
    T720RMTRotaryModel* Model() const { return FModel; }
    T720RMTRotaryDelegate* Delegate() const { return FDelegate; }

private:
    TUnit720RMT* FUnit = nullptr;
    bool FAnalogue = true;
    int FDisplayUnits = 2;
    T720RMTRotaryModel* FModel = nullptr;
    T720RMTRotaryDelegate* FDelegate = nullptr;
};

class TForm_720RMTRotarySetPoint : public TForm_Base
{
    Q_OBJECT
public:
    explicit TForm_720RMTRotarySetPoint(QWidget* owner = nullptr);
    ~TForm_720RMTRotarySetPoint() override;

    void LoadTable(TUnit720RMT* unit, bool analogue);
    void FillUnitsCombo(int mask);
    void ShowSingleValues();

    // ---- Handlers ----
    void ComboBox_UnitsClick();
    void BitBtn_OKClick();

    TUnitConversionObj& Conversion() { return FConversion; }

    QLabel* Label_Title = nullptr;
    QComboBox* ComboBox_Units = nullptr;
    QLabel* Label_Range = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget* Tab_Table = nullptr;
    QWidget* Tab_Single = nullptr;
    TFrame_720RMTRotaryTable* Frame_RotaryTable = nullptr;
    QLineEdit* Edit_LowSP = nullptr;
    QLineEdit* Edit_HighSP = nullptr;
    QPushButton* BitBtn_OK = nullptr;
    QPushButton* BitBtn_Cancel = nullptr;

    // The first low set point of the table, its cell current, or the low
    // set point of the page "Single": what the user types replaces it.
    QWidget* ActiveControl() const override;

protected:
    void done(int result) override;

private:
    TUnit720RMT* FUnit = nullptr;
    bool FAnalogue = true;
    quint16 FSingleLow = 0;
    quint16 FSingleHigh = 0;
    TUnitConversionObj FConversion;
};
