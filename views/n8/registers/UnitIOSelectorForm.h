// The "I/O Selector" dialog: one page per register range of a unit, each a
// grid of the range's registers (I/O type picture, name, address). The user
// clicks a first register or types its address; the block of the wanted
// length is marked, the page says why a block is not acceptable (nothing
// selected, not enough registers left in the range, registers in use) and
// "Apply" is enabled only for an acceptable block.
//
// The unit model makes the dialog through its registered form class
// (IUnitIOSelectorForm), sets the flags, adds the pages, selects the
// current register and shows it modally.
#pragma once

#include "project/units/IORegisterTypes.h"
#include "project/units/UnitInterfaces.h"
#include "views/n8/UnitThermocoupleFrame.h"
#include "views/n8connect/UnitLoadForm.h"
#include "views/tables/ListViewItemObject.h"

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TFrame_DrawGrid;
class TFrame_ViewUnitIOSelectors;
class TServiceScope;

// Status bits of a selection.
constexpr int ioSelPastEnd = 1;
constexpr int ioSelNone = 2;
constexpr int ioSelInUse = 4;

// The grid model of one range: one row per register from First to Last.
class TGridViewUnitIOSelection : public TGridViewItem
{
public:
    // Field ids.
    enum : int
    {
        fidImage = 0,
        fidName = 1,
        fidName2 = 2,
        fidAddress = 3,
        fidRBXAddress = 4,
    };
    struct TIOItemRecord
    {
        TIORegisterDescription Description;
        bool Loaded = false;
        bool Selected = false;
    };

    TGridViewUnitIOSelection(QObject* owner, TObjectBasic* object);

    TUnitBase* Unit = nullptr;
    int First = 0;
    int Last = -1;
    // Registers a selection covers.
    int Count = 0;
    bool IgnoreUsed = false;
    int Status = ioSelNone;
    // After every selection change.
    std::function<void()> OnSelectionChanged;

    bool HasIOList() const;
    void SetRange(int first, int last);
    int ItemCount() const { return int(FItems.size()); }
    const TIOItemRecord& Item(int index) const;
    void ClearSelection();
    void SelectBlock(int start);
    void SelectFrom(int index);
    void SelectAddress(int address);
    int FirstSelectedIndex() const;
    int SelectedAddress() const;
    int IndexOfAddress(int address) const;
    bool IsSelected(int index) const;
    // A selected register in use: drawn in red.
    bool IsSelectedInUse(int index) const;

    void ClearColumnMap() override;
    int GetRowCount() const override;
    QString GetFieldText(int fieldId, int column) const override;
    QString GetRowText(int listIndex, int layout, int column) const override;
    TDisplayProperties DataDisplayProperties(int listIndex, int fieldId,
                                             const TDisplayProperties& properties) const override;
    int DataImageIndex(int listIndex, int fieldId) const override;
    void FieldInput(QAbstractItemView* grid, int listIndex, const TCellInputEvent& event,
                    const TDisplayProperties& properties, int fieldId, int spare) override;

    // Set while the page moves the grid's current cell itself.
    bool IgnoreInput = false;

private:
    // The item with its description loaded.
    TIOItemRecord& Loaded(int index) const;
    mutable std::vector<TIOItemRecord> FItems;
};

// One page: the range's grid and the reason a selection is not acceptable.
class TFrame_ViewUnitIOSelector : public TFrame_ViewUnitGeneric
{
    Q_OBJECT
public:
    TFrame_ViewUnitIOSelector(QWidget* parent, TObjectBasic* unit);
    ~TFrame_ViewUnitIOSelector() override;

    TFrame_DrawGrid* Frame_DrawGrid = nullptr;
    QWidget* Panel_Info = nullptr;
    QLabel* Label_ErrorMsg = nullptr;

    TGridViewUnitIOSelection* Selection() const { return FSelection.get(); }
    // The register the edited object holds now; -1 none.
    int CurrentAddress = -1;
    bool AllowUsed = false;
    // Told of every selection change.
    std::function<void()> OnChanged;

    void SetRange(int first, int last);
    void SelectAddress(int address);
    void SelectAddressWithCount(int address, int count);
    void SetCount(int count);
    void SetIgnoreUsed(bool ignore);
    int SelectedAddress() const;
    int First() const;
    int Last() const;
    bool IsSelectionValid() const;
    bool UpdateErrorMessage();

private:
    // The block's first row current and near the top.
    void ShowSelection();
    std::unique_ptr<TGridViewUnitIOSelection, TListViewItemDeleter> FSelection;
};

// The page control of the dialog.
class TFrame_ViewUnitIOSelectors : public TFrame_ViewUnitGeneric
{
    Q_OBJECT
public:
    TFrame_ViewUnitIOSelectors(QWidget* parent, TObjectBasic* unit);

    QTabWidget* PageControl = nullptr;
    bool IgnoreUsed = false;
    bool AllowUsed = false;
    // Told of every page's selection change and of a tab change.
    std::function<void()> OnChanged;

    TFrame_ViewUnitIOSelector* AddPage(const QString& caption, int first, int last);
    void AddPagesForUnitRanges(const TDataTypeArray& dataTypes, int direction, int list);
    void AddPagesForRanges(const TIOAddressRestrictionRangeArray& ranges);
    void SetCurrentAddress(int address);
    void SelectAddress(int address);
    void SelectAddressAndCount(int address, int count);
    int SelectedAddress() const;
    bool IsSelectionValid() const;
    int PageCount() const { return int(FPages.size()); }
    TFrame_ViewUnitIOSelector* Page(int index) const { return FPages.at(std::size_t(index)); }
    TFrame_ViewUnitIOSelector* CurrentPage() const;

private:
    std::vector<TFrame_ViewUnitIOSelector*> FPages;
};

class TForm_ViewUnitIOSelector : public TForm_ViewUnitBase, public IUnitIOSelectorForm
{
    Q_OBJECT
public:
    TForm_ViewUnitIOSelector(QWidget* owner, TObjectBasic* unit);
    TForm_ViewUnitIOSelector(QWidget* owner, TObjectListBase* list, TObjectBasic* item);

    QWidget* Panel_Right = nullptr;
    QPushButton* BitBtn_OK = nullptr;
    QLabel* Label_Address = nullptr;
    QLineEdit* Edit_Address = nullptr;
    QPushButton* BitBtn_Cancel = nullptr;
    TFrame_ViewUnitIOSelectors* Selectors = nullptr;

    // IUnitIOSelectorForm.
    int ShowModal() override { return TForm_View::ShowModal(); }
    void SetIgnoreUsedRegisters(bool ignore) override;
    void SetAllowUsedRegisters(bool allow) override;
    void AddPagesForUnitRanges(const TDataTypeArray& dataTypes, int direction, int list) override;
    void AddPagesForRanges(const TIOAddressRestrictionRangeArray& ranges) override;
    void SetCurrentAddress(int address) override;
    void SelectAddressAndCount(int address, int count) override;
    int SelectedAddress() const override;

    void UpdateApply();
    // A page's selection or the tab changed.
    void SelectionChanged();
    void Edit_AddressChange();

private:
    void Build();
    bool FEditing = false;
};

TForm_ViewUnitIOSelector* AsForm_ViewUnitIOSelector(QObject* object);

// Registers the selector dialog's class ("TForm_ViewUnitIOSelector").
void RegisterIOSelectorForm(TServiceScope& services);
