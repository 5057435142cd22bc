// The register selector of the newer units' dialogs and the register cell
// helpers of their tables.
//
// TComboBox_IOSelector is an editable combo box listing a unit's named
// registers; it also takes a typed register number (accepted on Enter, when
// the box is left, or after a pause) and checks the chosen first register
// and the block's count against the unit's restriction ranges: the block
// must lie in one range, and ranges of two-register values want an odd
// start and an even count. The owner dialog wires its count spin box to it.
//
// TComboBoxIODropDown is the in-place drop-down of register descriptions a
// table cell opens; IORegisterCell gives the text and colour of a cell that
// names a register.
#pragma once

#include "foundation/objects/ObjectBasic.h"
#include "project/units/IORegisterTypes.h"
#include "views/tables/CanvasFunctions.h"

#include <QComboBox>
#include <QString>

#include <functional>

class QKeyEvent;
class QSpinBox;
class QTimer;

class TComboBox_IOSelector : public QComboBox
{
    Q_OBJECT
public:
    explicit TComboBox_IOSelector(QWidget* parent = nullptr);
    ~TComboBox_IOSelector() override;

    // The register of the selected item, else the typed (or given) one.
    int GetAddress() const;
    void SetAddress(int address);
    // The chosen register stays chosen when it is still listed.
    void SetDescriptions(const TIORegisterDescriptionArray& descriptions);
    const TIORegisterDescriptionArray& GetDescriptions() const { return FDescriptions; }
    void SetRanges(const TIOAddressRestrictionRangeArray& ranges) { FRanges = ranges; }
    const TIOAddressRestrictionRangeArray& GetRanges() const { return FRanges; }
    // In a range that wants an even count an odd count steps the count edit
    // instead (unless the user is typing into it).
    void SetCount(int count);
    // 1 when the count is 0 or less.
    int GetCount() const { return FCount > 0 ? FCount : 1; }
    // No register chosen.
    bool IsNone() const { return GetAddress() <= 0; }
    // Sets ErrorText: "Invalid selection", "Past end of block", or the start
    // and count rules, one a line.
    bool Validate();
    const QString& GetErrorText() const { return FErrorText; }
    // The first register lies in a bit range.
    bool IsBitRange(bool locateFirst);
    void LocateRanges();
    bool EvenStartOK() const;
    bool OddStartOK() const;
    bool EvenCountOK() const;
    // An odd count edit becomes even (down by one, or 2 from 0).
    void MakeCountEven();
    // Selects the item of the text, else the text's number (-1 when it is
    // no number or negative); then fires OnAccepted.
    void AcceptText();

    // The range index of the block's first and last register.
    int StartRangeIndex = -1;
    int EndRangeIndex = -1;
    bool StartInRange = false;
    bool EndInRange = false;
    // The range that holds the first register; nil when none.
    const TIOAddressRestrictionRange* StartRange() const;

    // Text typed since the last accept.
    bool Typing = false;
    // Accepts typed text after a pause (2 s; tests shorten it).
    QTimer* AcceptTimer = nullptr;
    // The owner's count edit, adjusted by the even-count rule.
    QSpinBox* CountEdit = nullptr;
    // Set by the owner while the user types into the count edit.
    bool CountTyping = false;
    // After an item was picked from the list, and after every accept.
    std::function<void()> OnSelect;
    std::function<void()> OnAccepted;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ShowAddress();
    int IndexOfAddress(int address) const;
    bool RangeFlag(bool TIOAddressRestrictionRange::*flag) const;

    TIORegisterDescriptionArray FDescriptions;
    TIOAddressRestrictionRangeArray FRanges;
    int FAddress = 0;
    int FCount = 0;
    QString FErrorText;
};

class QLabel;

// The register check of a selector's owner dialog: the selection is
// acceptable when it validates (or, where the owner allows it, when no
// register is chosen); the register label then turns blue and the
// description label hides, otherwise the label turns red and the
// description shows the selector's ErrorText. Without a unit nothing is
// acceptable.
bool CheckSelectorRegister(TComboBox_IOSelector* selector, bool withUnit, bool noneAcceptable, QLabel* registerLabel,
                           QLabel* descriptionLabel);

// A key that types a character (not an arrow, Enter or a modifier).
bool IsTypedKey(const QKeyEvent* event);

// The in-place drop-down of a register cell.
class TComboBoxIODropDown : public TComboBoxTemp
{
    Q_OBJECT
public:
    explicit TComboBoxIODropDown(QWidget* parent = nullptr);

    TIORegisterDescriptionArray Descriptions;
    // The register shown when no item is selected.
    int Address = -1;
};

// A drop-down owned by the table's viewport for the row's field; the caller
// places it with PlaceComboEditor.
TComboBoxIODropDown* CreateIODropDown(TCellEditContext& context, IObjectInterface* row, int rowIndex, int fieldId);
void FillIODropDown(TComboBoxIODropDown& dropDown, const TIORegisterDescriptionArray& descriptions);
void SetIODropDownAddress(TComboBoxIODropDown& dropDown, int address);
int GetIODropDownAddress(const TComboBoxIODropDown& dropDown);
// The name of the selection: the legacy point's name, else "#" and the
// register; empty without a selection.
QString IODropDownText(const TComboBoxIODropDown& dropDown);
// "#n" selects register n, an identifier the legacy point of that name;
// anything else selects nothing.
void SelectIODropDownByText(TComboBoxIODropDown& dropDown, const QString& text);

// What a table cell that names a register shows.
struct TIORegisterCell
{
    QString Text;
    // "#" and a number the unit does not know: drawn in red.
    bool Error = false;
};
// With `showDisabled` an address below 1 reads "Disabled"; otherwise the
// register's name from the unit the object is or belongs to, "#n" in red
// for a register the unit does not know, "#n" without a name or unit.
TIORegisterCell IORegisterCell(TObjectBasic* object, int address, bool showDisabled);
