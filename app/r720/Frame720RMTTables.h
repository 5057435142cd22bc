// The "Thermocouple configuration" page of a 720R-MT: thermocouple type,
// cold-junction compensation and post-linearisation options, the
// post-linearisation values, and for a user-defined thermocouple the
// cold-junction and linearisation tables. Every change goes straight into
// the unit's block-map image; the main window saves the image when the page
// is left (OnTablesChanged tells it that there is something to save).
//
// The two tables are table views over a small model each; a cell takes a
// value only when it is valid (an invalid one keeps the cell in edit), and
// leaving the linearisation table sorts its pairs by their input.
#pragma once

#include "project/unitlist/UnitGoing.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableView;
class TBlockMaps720RMT;
class TUnit;
class TUnit720RMT;

// ---- Table values ----
// A signed input word shown in mV: word x 100 / 32767.
double InputWordToMilliVolts(quint16 word);
// mV (-100 .. 100) to the signed word; false outside or not a number.
bool MilliVoltsTextToWord(const QString& text, quint16& word);
// An output word in mA: word / 65535 x 31.99951171875 - 4.
double OutputWordToMilliamps(quint16 word);
// mA (-4 .. 27.99951171875) to the output word; false outside or not a
// number.
bool MilliampsTextToWord(const QString& text, quint16& word);
// 0 .. 65535; false for anything else.
bool RawTextToWord(const QString& text, quint16& word);
// The linearisation pairs sorted by their signed input, stably; outputs
// move with their inputs. `order` (may be null) receives, for each new
// place, the old place of its pair.
void SortLinearisationPairs(QList<quint16>& inputs, QList<quint16>& outputs, QList<int>* order = nullptr);

// One of the two tables over the image.
class T720RMTTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum TKind
    {
        ColdJunction,
        Linearisation
    };
    explicit T720RMTTableModel(TKind kind, QObject* parent = nullptr);

    void SetImage(TBlockMaps720RMT* image);
    TBlockMaps720RMT* Image() const { return FImage; }
    TKind Kind() const { return FKind; }
    // The text is a value the cell takes.
    bool CanSave(const QModelIndex& index, const QString& text) const;
    // Everything drawn again from the image.
    void Redraw();

    // Raised after a cell took its value.
    std::function<void()> OnChanged;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    bool Parse(const QModelIndex& index, const QString& text, quint16& word) const;

    TKind FKind;
    TBlockMaps720RMT* FImage = nullptr;
};

// The in-place editor of both tables: Enter saves a valid value (and goes
// to the table, not to a default button), an invalid value keeps the cell
// in edit, Escape abandons the edit.
// A line editor over a table cell; the editor and its cell are kept while
// the edit is open.
class T720RMTLineEditDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    bool IsEditing() const { return !FEditor.isNull(); }
    QLineEdit* Editor() const { return FEditor; }

protected:
    mutable QPointer<QLineEdit> FEditor;
    mutable QPersistentModelIndex FIndex;
};

class T720RMTCellDelegate : public T720RMTLineEditDelegate
{
    Q_OBJECT
public:
    using T720RMTLineEditDelegate::T720RMTLineEditDelegate;

    // Ends a pending edit: saved when `save` and the value is valid, else
    // abandoned. False when a value was refused.
    bool Finish(bool save);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool EditorValid() const;
};

class TFrame_720RMTTables : public QWidget
{
    Q_OBJECT
public:
    explicit TFrame_720RMTTables(QWidget* parent = nullptr);
    ~TFrame_720RMTTables() override;

    void LoadUnit(TUnit* unit);
    TUnit720RMT* Unit() const { return FUnit.Get(); }
    bool IsEditing() const;
    void FinishEditing();
    // Raised after every completed change.
    std::function<void(TFrame_720RMTTables& sender)> OnTablesChanged;

    void DisplayThermoCoupleSelection();
    void UpdatePostLinPanel();
    void ShowPostLinValues();
    void EnableColdJunctionTable(bool enabled);
    // The text colour of the greyed cold-junction table.
    static QColor GreyTextColour() { return QColor(128, 128, 128); }
    void SortLinearisationTable();

    // ---- Handlers ----
    void ComboBox_ThermoCoupleTypeClick();
    void CheckBox_PostLinClick();
    void CheckBox_TempCompClick();
    void ComboBox_DisplayFormatClick();
    void Button_EditPostLinClick();

    // ---- Controls ----
    QComboBox* ComboBox_ThermoCoupleType = nullptr;
    QCheckBox* CheckBox_TempComp = nullptr;
    QFrame* Panel_ThermoParams = nullptr;
    QCheckBox* CheckBox_PostLin = nullptr;
    QFrame* Panel_Tables = nullptr;
    QTableView* Table_ColdJunction = nullptr;
    QTableView* Table_Linearisation = nullptr;
    QFrame* Panel_Postlinearisation = nullptr;
    QLabel* Label_Param1 = nullptr;
    QLabel* Label_Param1Val = nullptr;
    QLabel* Label_Param2 = nullptr;
    QLabel* Label_Param2Val = nullptr;
    QLabel* Label_Warning = nullptr;
    QPushButton* Button_EditPostLin = nullptr;
    QComboBox* ComboBox_DisplayFormat = nullptr;

    T720RMTTableModel* ColdJunctionModel() const { return FColdJunction; }
    T720RMTTableModel* LinearisationModel() const { return FLinearisation; }
    T720RMTCellDelegate* ColdJunctionDelegate() const { return FColdJunctionDelegate; }
    T720RMTCellDelegate* LinearisationDelegate() const { return FLinearisationDelegate; }

private:
    TBlockMaps720RMT* Image() const;
    void TablesChanged();
    void FocusChanged(QWidget* old, QWidget* now);

    TUnitPointer<TUnit720RMT> FUnit;
    T720RMTTableModel* FColdJunction = nullptr;
    T720RMTTableModel* FLinearisation = nullptr;
    T720RMTCellDelegate* FColdJunctionDelegate = nullptr;
    T720RMTCellDelegate* FLinearisationDelegate = nullptr;
    // Set while the frame fills its controls: their handlers stay quiet.
    bool FFilling = false;
};
