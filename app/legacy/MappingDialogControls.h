// The controls the legacy mapping dialogs share: a list of units (with the
// "Unknown Unit" and "All Units" rows the unit list fills), a repeater box
// that takes a unit or a typed address, and a list of I/O rows over the
// model's row interface.
#pragma once

#include "legacy/display/LegacyDisplay.h"
#include "legacy/io/IOCommon.h"
#include "project/unitlist/UnitsObject.h"

#include <QComboBox>
#include <QListWidget>

#include <exception>
#include <functional>
#include <span>

class QBoxLayout;
class QGroupBox;
class QLabel;
class TRepeaterComboBox;
class TUnit;

// Unit rows; each row carries its unit (none for "Unknown Unit" and "All
// Units").
class TUnitRowsList : public QListWidget, public IUnitRowsFill
{
public:
    explicit TUnitRowsList(QWidget* parent = nullptr);
    void Clear() override { clear(); }
    void AddRow(const QString& caption, int imageIndex, TUnitBase* unit) override;
    TUnit* RowUnit(int row) const;
    // The row carrying the unit; -1 when none does.
    int RowOfUnit(const TUnitBase* unit) const;
    int RowOfCaption(const QString& caption) const;
    int SelectedRow() const;
    void SelectRow(int row);
};

// A repeater box: "None" first, then unit names; the user may type an
// address instead.
class TRepeaterComboBox : public QComboBox, public IUnitComboFill
{
public:
    explicit TRepeaterComboBox(QWidget* parent = nullptr);
    void Clear() override { clear(); }
    void AddItem(const QString& text, TUnitBase* unit) override;
    // The item whose text the box shows (the one chosen in the list); -1
    // for typed text.
    int ChosenIndex() const;
    // The unit of the chosen item; nil for "None", typed text or an item
    // without a unit.
    TUnitBase* ChosenUnit() const;
    // The item of the unit; -1 when none.
    int IndexOfUnit(const TUnitBase* unit) const;
    // A unit reference selects the unit's name; any other reference shows
    // its address text with no entry chosen, "None" when that is "-1".
    void ShowReference(const QString& reference);
    // "None": "-1"; typed text: "#" + the number when it is one other than
    // -1, else "-1"; a unit's item: that unit's ID (the unit the item
    // stands for, never another of the same name).
    QString ReadReference() const;
    // Shows the text with no entry chosen ("None" chooses the first).
    void ShowText(const QString& text);
};

// A list of I/O rows filled by the legacy model; each row keeps the model
// object it shows.
class TLegacyRowsList : public QListWidget, public ILegacyListView
{
public:
    explicit TLegacyRowsList(QWidget* parent = nullptr);

    void Clear() override;
    int Count() const override { return count(); }
    int AddRow(TObjectBasic* data, const QString& caption, int imageIndex) override;
    TObjectBasic* RowData(int row) const override;
    QString Caption(int row) const override;
    void SetCaption(int row, const QString& caption) override;
    int ImageIndex(int row) const override;
    void SetImageIndex(int row, int imageIndex) override;
    int SubItemCount(int) const override { return 0; }
    QString SubItem(int, int) const override { return {}; }
    void AddSubItem(int, const QString&) override {}
    void ClearSubItems(int) override {}
    int ColumnCount() const override { return 1; }
    void SetColumnCaption(int, const QString&) override {}

    // The selected rows in list order.
    QList<int> SelectedRows() const;
    int FirstSelectedRow() const;
    void SelectOnly(int row);
    void AddToSelection(int row);
    int RowOfData(const TObjectBasic* data) const;

private:
    QList<TObjectBasic*> FData;
    QList<int> FImages;
};

// The project's unit list; nil without a project.
TUnits* MappingDialogUnits();
// The message dialogs of the mapping dialogs (one OK button).
void ShowMappingError(const QString& text);
void ShowMappingInformation(const QString& text);
// An Apply whose write failed inside a command that puts the project back:
// the failure is left to that command (it reads the project again and then
// shows the message once) and the dialog closes without OK. False outside
// such a command: the dialog handles the failure itself.
bool LeaveFailedApplyToCommand(const std::exception& error);
// Runs a dialog's OK handler so: false when it failed and the failure was
// left to the command (the dialog then closes without OK); a failure
// outside such a command goes on as it came.
bool ApplyInCommand(const std::function<void()>& apply);
// The text is a whole number (surrounding blanks allowed).
bool IsIntegerText(const QString& text, int* value = nullptr);
// The destination I/O type and number an output row's object stands for:
// an analogue output AOT, a digital output DOT (DIOOUTPUT for the output
// half of a digital I/O pin), with `pulsed` a pulsed output POT; false for
// any other object.
bool OutputRowIO(const TObjectBasic* object, bool pulsed, TMappingIOType& type, int& number);

// A row of `column`: "Source Unit:" and the source unit's name label
// ("SrcUnitName_Label", at most `width` pixels wide), which it answers.
QLabel* AddSourceUnitRow(QWidget* form, QBoxLayout* column, int width);
// The "Via Repeaters" group: one numbered row per box, the boxes named
// "SandF<n>_ComboBox" and their numbers "Label_SandF<n>"; `labels` (as
// long as `boxes`, or empty) gets the number labels.
QGroupBox* NewRepeaterGroup(QWidget* parent, std::span<TRepeaterComboBox*> boxes, std::span<QLabel*> labels = {});
