/*
 * Lets the user pick a block of consecutive registers of a unit from tabbed grids, one grid per
 * address range. A click or a typed address ends in SelectBlock, which marks the rows and sets the
 * Status bits. The change then travels outward through callbacks, from grid model to page to tab
 * control to form, and each level refreshes what it shows. The flags for used registers are copied
 * into a page when it is added, so they must be set before the pages. The current address reaches
 * only pages that already exist, so it is set after them and before the selection.
 */
#include "views/n8/registers/UnitIOSelectorForm.h"

#include "foundation/services/Seam.h"
#include "project/units/IORegisterBlocks.h"
#include "project/units/UnitBaseObject.h"
#include "views/tables/FrameDrawGrid.h"
#include "views/tables/ProgramImages.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QColor ErrorRed(255, 0, 0);
const QColor InfoBlue(0, 0, 255);

// Paints the rows of the selected block in the selection colours, a
// selected register in use in red.
class TIOSelectionDelegate : public QStyledItemDelegate
{
public:
    TIOSelectionDelegate(QObject* parent, TGridViewUnitIOSelection* selection)
        : QStyledItemDelegate(parent), FSelection(selection)
    {}
    // Returning no editor keeps the cells read-only, whatever edit trigger the grid has.
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }

protected:
    // The highlight comes from the model's Selected flags instead of the view's own selection, so
    // a whole block of rows can light up after one click. Grid rows here start at the first
    // register, with no heading row to subtract.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_HasFocus;
        if (!FSelection->IsSelected(index.row())) {
            option->state &= ~QStyle::State_Selected;
            return;
        }
        // State_Active keeps the strong highlight colours when the keyboard focus is elsewhere,
        // for example in the address edit.
        option->state |= QStyle::State_Selected | QStyle::State_Active;
        if (FSelection->IsSelectedInUse(index.row()))
            option->palette.setColor(QPalette::HighlightedText, ErrorRed);
    }

private:
    TGridViewUnitIOSelection* FSelection;
};

} // namespace

// ---- TGridViewUnitIOSelection --------------------------------------------------------------------

TGridViewUnitIOSelection::TGridViewUnitIOSelection(QObject* owner, TObjectBasic* object)
    : TGridViewItem(owner, object), Unit(TUnitBase::AsUnitBase(object))
{
    // The heading counts as list index 0 in DataDisplayProperties, DataImageIndex and FieldInput,
    // which subtract it to reach an item. GetRowText gets an item index directly.
    HeadingRowCount = 1;
}

bool TGridViewUnitIOSelection::HasIOList() const
{
    return Unit && Unit->GetN8IORegisters();
}

// Builds one blank record per register, so 100 to 103 gives four; descriptions are fetched later
// by Loaded. Any earlier selection is lost. OnSelectionChanged is not called, so the caller must
// refresh its own display.
void TGridViewUnitIOSelection::SetRange(int first, int last)
{
    FItems.clear();
    if (HasIOList() && last >= first) {
        First = first;
        Last = last;
        FItems.resize(std::size_t(last - first + 1));
    } else {
        // First 0 with Last -1 is the empty range: no address can pass a test of First <= address
        // <= Last.
        First = 0;
        Last = -1;
    }
    Status = ioSelNone;
}

// Fetches a description on first use and keeps it until SetRange rebuilds the records, so a large
// range costs nothing until its rows are drawn or selected. FItems is mutable for this reason. The
// index is not checked, so callers must keep it within ItemCount.
TGridViewUnitIOSelection::TIOItemRecord& TGridViewUnitIOSelection::Loaded(int index) const
{
    TIOItemRecord& item = FItems[std::size_t(index)];
    if (!item.Loaded) {
        item.Description = Unit ? Unit->GetIORegisterDescription(First + index) : TIORegisterDescription();
        item.Loaded = true;
    }
    return item;
}

const TGridViewUnitIOSelection::TIOItemRecord& TGridViewUnitIOSelection::Item(int index) const
{
    return Loaded(index);
}

void TGridViewUnitIOSelection::ClearSelection()
{
    for (TIOItemRecord& item : FItems)
        item.Selected = false;
    Status = ioSelNone;
}

// Marks up to Count registers from start and works out Status without notifying anyone; SelectFrom
// and SelectAddress do that afterwards. With 10 items, Count 4 and start 8, rows 8 and 9 are
// marked, and since 8 + 4 exceeds 10, ioSelPastEnd is set.
void TGridViewUnitIOSelection::SelectBlock(int start)
{
    ClearSelection();
    const int items = ItemCount();
    // A block covers at least its first register.
    const int count = std::max(Count, 1);
    bool inUse = false;
    for (int index = std::max(start, 0); index < items && index < start + count; ++index) {
        TIOItemRecord& item = Loaded(index);
        item.Selected = true;
        if (item.Description.UsageCount >= 1)
            inUse = true;
    }
    // A start outside the items leaves the ioSelNone set by ClearSelection. Otherwise 0 means a
    // free block that fits, and both bits can be set together, giving 5.
    if (start >= 0 && start < items)
        Status = (inUse ? ioSelInUse : 0) | (start + count > items ? ioSelPastEnd : 0);
}

void TGridViewUnitIOSelection::SelectFrom(int index)
{
    SelectBlock(index);
    if (OnSelectionChanged)
        OnSelectionChanged();
}

// An address outside the range clears the selection instead of being ignored, and listeners are
// told in both cases, so the message and the Apply button follow.
void TGridViewUnitIOSelection::SelectAddress(int address)
{
    if (address >= First && address <= Last)
        SelectBlock(address - First);
    else
        ClearSelection();
    if (OnSelectionChanged)
        OnSelectionChanged();
}

// SelectBlock marks one unbroken run, so the first marked row is the start of the block.
int TGridViewUnitIOSelection::FirstSelectedIndex() const
{
    for (int i = 0; i < ItemCount(); ++i)
        if (FItems[std::size_t(i)].Selected)
            return i;
    return -1;
}

// Callers must test for a negative result, not for zero, because register 0 can be a real
// selection.
int TGridViewUnitIOSelection::SelectedAddress() const
{
    const int index = FirstSelectedIndex();
    return index < 0 ? -1 : First + index;
}

int TGridViewUnitIOSelection::IndexOfAddress(int address) const
{
    return address >= First && address <= Last ? address - First : -1;
}

// Bounds are checked here because the delegate passes grid rows straight in, and the heading row
// arrives as -1 from DataDisplayProperties.
bool TGridViewUnitIOSelection::IsSelected(int index) const
{
    return index >= 0 && index < ItemCount() && FItems[std::size_t(index)].Selected;
}

// IsSelected runs first and so also guards the unchecked index used by Loaded.
bool TGridViewUnitIOSelection::IsSelectedInUse(int index) const
{
    return IsSelected(index) && Loaded(index).Description.UsageCount >= 1;
}

void TGridViewUnitIOSelection::ClearColumnMap()
{
    ClearLayouts();
    AddColumnField(0, fidImage);
    AddColumnField(0, fidName);
    AddColumnField(0, fidAddress);
    SetFieldColumnWidth(fidImage, 33);
    SetFieldColumnWidth(fidName, 109);
    SetFieldColumnWidth(fidAddress, 64);
}

// One row is added for the heading, so registers 0 to 15 give 17 rows. A unit without I/O
// registers gives 0 and shows no heading either.
int TGridViewUnitIOSelection::GetRowCount() const
{
    return HasIOList() ? ItemCount() + 1 : 0;
}

QString TGridViewUnitIOSelection::GetFieldText(int fieldId, int) const
{
    switch (fieldId) {
    case fidName:
    case fidName2:
        return QStringLiteral("Name");
    case fidAddress:
        return QStringLiteral("Address");
    case fidRBXAddress:
        return QStringLiteral("RBX Address");
    default:
        return QString();
    }
}

QString TGridViewUnitIOSelection::GetRowText(int listIndex, int layout, int column) const
{
    if (listIndex < 0 || listIndex >= ItemCount())
        return QString();
    const TIORegisterDescription& description = Loaded(listIndex).Description;
    switch (FieldAt(layout, column)) {
    case fidName:
    case fidName2:
        return description.Name;
    case fidAddress:
        return QString::number(description.Register);
    case fidRBXAddress:
        return QString::number(description.BlockRegister);
    default:
        return QString();
    }
}

TDisplayProperties TGridViewUnitIOSelection::DataDisplayProperties(int listIndex, int,
                                                                   const TDisplayProperties& properties) const
{
    return ErrorTextStyle(properties, IsSelectedInUse(listIndex - HeadingRowCount));
}

// Returns -1 for no picture, which covers the heading row and every field but the image. The
// picture depends on the I/O type and on whether the register is used at least once.
int TGridViewUnitIOSelection::DataImageIndex(int listIndex, int fieldId) const
{
    const int index = listIndex - HeadingRowCount;
    if (fieldId != fidImage || index < 0 || index >= ItemCount())
        return -1;
    const TIORegisterDescription& description = Loaded(index).Description;
    return DrawIOTypeImage(description.IOType, description.UsageCount >= 1);
}

// A click on a register makes it the start of a new block. IgnoreInput keeps ShowSelection's own
// cell move from being taken for a click, which would select and notify again.
void TGridViewUnitIOSelection::FieldInput(QAbstractItemView*, int listIndex, const TCellInputEvent& event,
                                          const TDisplayProperties&, int, int)
{
    if (IgnoreInput || event.Kind != ciClick || listIndex < HeadingRowCount)
        return;
    SelectFrom(listIndex - HeadingRowCount);
}

// ---- TFrame_ViewUnitIOSelector -------------------------------------------------------------------

TFrame_ViewUnitIOSelector::TFrame_ViewUnitIOSelector(QWidget* parent, TObjectBasic* unit)
    : TFrame_ViewUnitGeneric(parent, unit, TObjectArray(), QStringLiteral("Frame_ViewUnitIOSelector"))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Frame_DrawGrid = new TFrame_DrawGrid(this);
    Frame_DrawGrid->ClickEvents = true;
    QPalette palette = Frame_DrawGrid->DrawGrid->palette();
    palette.setColor(QPalette::Base, QColor(240, 250, 255));
    Frame_DrawGrid->DrawGrid->setPalette(palette);
    // The view's own selection is turned off because the delegate paints the block from the
    // model's flags.
    Frame_DrawGrid->DrawGrid->setSelectionMode(QAbstractItemView::NoSelection);
    Frame_DrawGrid->DrawGrid->verticalHeader()->hide();
    Frame_DrawGrid->DrawGrid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(Frame_DrawGrid, 1);
    Panel_Info = new QWidget(this);
    Panel_Info->setObjectName(QStringLiteral("Panel_Info"));
    auto* info = new QHBoxLayout(Panel_Info);
    info->setContentsMargins(4, 4, 4, 4);
    Label_ErrorMsg = new QLabel(Panel_Info);
    Label_ErrorMsg->setObjectName(QStringLiteral("Label_ErrorMsg"));
    Label_ErrorMsg->setWordWrap(true);
    info->addWidget(Label_ErrorMsg);
    layout->addWidget(Panel_Info);

    FSelection = TListViewItem::CreateUnindexed<TGridViewUnitIOSelection>(this, unit);
    // The message is brought up to date before OnChanged passes the news on. The viewport needs an
    // explicit repaint, as changing the model's flags gives the view no signal of its own.
    FSelection->OnSelectionChanged = [this] {
        UpdateErrorMessage();
        Frame_DrawGrid->DrawGrid->viewport()->update();
        if (OnChanged)
            OnChanged();
    };
    Frame_DrawGrid->DrawGrid->setItemDelegate(new TIOSelectionDelegate(Frame_DrawGrid, FSelection.get()));
    Frame_DrawGrid->SetGridItem(FSelection.get());
    Frame_DrawGrid->ApplyColumnWidths();
    UpdateErrorMessage();
}

// Members are destroyed after this body has run, so FSelection is still alive while the grid is
// detached from it.
TFrame_ViewUnitIOSelector::~TFrame_ViewUnitIOSelector()
{
    // The grid lets go of its item before the item goes.
    Frame_DrawGrid->ClearGridItem();
}

// The model does not notify on a new range, so the grid and the message are refreshed here.
// OnChanged is not called either; the form updates itself after adding its pages.
void TFrame_ViewUnitIOSelector::SetRange(int first, int last)
{
    FSelection->SetRange(first, last);
    Frame_DrawGrid->Invalidate();
    Frame_DrawGrid->ApplyColumnWidths();
    UpdateErrorMessage();
}

// With nothing selected the current cell stays where it is, but the repaint still removes the old
// highlight.
void TFrame_ViewUnitIOSelector::ShowSelection()
{
    const int first = FSelection->FirstSelectedIndex();
    TDrawGrid* grid = Frame_DrawGrid->DrawGrid;
    if (first >= 0) {
        const QModelIndex cell = grid->model()->index(first, 1);
        FSelection->IgnoreInput = true;
        grid->setCurrentIndex(cell);
        FSelection->IgnoreInput = false;
        grid->scrollTo(cell, QAbstractItemView::PositionAtTop);
    }
    grid->viewport()->update();
}

void TFrame_ViewUnitIOSelector::SelectAddress(int address)
{
    FSelection->SelectAddress(address);
    const int index =
        FSelection->FirstSelectedIndex() >= 0 ? FSelection->FirstSelectedIndex() : FSelection->IndexOfAddress(address);
    if (index > 0)
        Frame_DrawGrid->DrawGrid->scrollTo(Frame_DrawGrid->DrawGrid->model()->index(index, 1),
                                           QAbstractItemView::PositionAtTop);
    ShowSelection();
}

void TFrame_ViewUnitIOSelector::SelectAddressWithCount(int address, int count)
{
    // The count must be in place first, because SelectBlock reads it when it marks the rows.
    SetCount(count);
    FSelection->SelectAddress(address);
    ShowSelection();
}

// Takes effect at the next selection; a block that is already marked keeps its length.
void TFrame_ViewUnitIOSelector::SetCount(int count)
{
    FSelection->Count = count;
}

// Changes only what counts as acceptable. Used registers in the block are still drawn in red, and
// the message is not refreshed until the selection or range changes.
void TFrame_ViewUnitIOSelector::SetIgnoreUsed(bool ignore)
{
    FSelection->IgnoreUsed = ignore;
}

int TFrame_ViewUnitIOSelector::SelectedAddress() const
{
    return FSelection->SelectedAddress();
}

int TFrame_ViewUnitIOSelector::First() const
{
    return FSelection->First;
}

int TFrame_ViewUnitIOSelector::Last() const
{
    return FSelection->Last;
}

// The in-use bit is dropped when used registers are to be ignored, or when the block starts at the
// register held now, so keeping the present address is accepted. ioSelNone and ioSelPastEnd are
// never forgiven: with AllowUsed a status of 4 passes, but 5, used and past the end, does not.
bool TFrame_ViewUnitIOSelector::IsSelectionValid() const
{
    int status = FSelection->Status;
    if (FSelection->IgnoreUsed || (CurrentAddress >= 0 && CurrentAddress == SelectedAddress()))
        status &= ~ioSelInUse;
    return status == 0 || (AllowUsed && status == ioSelInUse);
}

// Shows at most one reason and returns whether the selection is acceptable. The order of the tests
// sets the priority: a status of 5 reports too few registers, not registers in use.
bool TFrame_ViewUnitIOSelector::UpdateErrorMessage()
{
    Label_ErrorMsg->hide();
    const bool valid = IsSelectionValid();
    if (valid)
        return true;
    const int status = FSelection->Status;
    auto show = [this](const QString& text, const QColor& colour) {
        Label_ErrorMsg->setText(text);
        QPalette palette = Label_ErrorMsg->palette();
        palette.setColor(QPalette::WindowText, colour);
        Label_ErrorMsg->setPalette(palette);
        Label_ErrorMsg->show();
    };
    if (status & ioSelNone)
        show(QStringLiteral("Please select a register."), InfoBlue);
    else if (status & ioSelPastEnd)
        show(QStringLiteral("There are not enough free registers starting at this address location"), ErrorRed);
    else if ((status & ioSelInUse) && !AllowUsed)
        show(QStringLiteral("One or more selected registers are already in use."), ErrorRed);
    return false;
}

// ---- TFrame_ViewUnitIOSelectors ------------------------------------------------------------------

TFrame_ViewUnitIOSelectors::TFrame_ViewUnitIOSelectors(QWidget* parent, TObjectBasic* unit)
    : TFrame_ViewUnitGeneric(parent, unit, TObjectArray(), QStringLiteral("Frame_ViewUnitIOSelectors"))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setDocumentMode(true);
    layout->addWidget(PageControl);
    // The address and validity reported outward are those of the page in front, so a tab change
    // counts as a selection change.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] {
        if (OnChanged)
            OnChanged();
    });
}

TFrame_ViewUnitIOSelector* TFrame_ViewUnitIOSelectors::AddPage(const QString& caption, int first, int last)
{
    auto* page = new TFrame_ViewUnitIOSelector(PageControl, BoundObject);
    // IgnoreUsed and AllowUsed are copied at this moment; changing them later does not reach pages
    // that already exist.
    page->SetIgnoreUsed(IgnoreUsed);
    page->AllowUsed = AllowUsed;
    page->SetRange(first, last);
    page->OnChanged = [this] {
        if (OnChanged)
            OnChanged();
    };
    FPages.push_back(page);
    {
        // Adding the first tab makes it current and would emit currentChanged. Blocking the signal
        // avoids a notification for a half-built set of pages; the form calls SelectionChanged
        // once when all are added.
        const QSignalBlocker blocker(PageControl);
        PageControl->addTab(page, caption);
    }
    return page;
}

// Adds a page for each range of the unit that matches both the data types and the direction. If
// none matches there is no page, and IsSelectionValid stays false.
void TFrame_ViewUnitIOSelectors::AddPagesForUnitRanges(const TDataTypeArray& dataTypes, int direction, int list)
{
    const IUnitIORegisters* registers = GetUnit() ? GetUnit()->GetN8IORegisters() : nullptr;
    if (!registers)
        return;
    for (const TIOAddressRestrictionRange& range : registers->GetAddressRanges(list))
        if (DataTypeInSet(range.DataType, dataTypes) && DirectionMatches(range.Direction, quint8(direction)))
            AddPage(range.Name, range.First, range.Last);
}

// The caller's ranges are taken without filtering by type or direction. The unit must still have
// I/O registers, as the grids draw their rows from them.
void TFrame_ViewUnitIOSelectors::AddPagesForRanges(const TIOAddressRestrictionRangeArray& ranges)
{
    if (!GetUnit() || !GetUnit()->GetN8IORegisters())
        return;
    for (const TIOAddressRestrictionRange& range : ranges)
        AddPage(range.Name, range.First, range.Last);
}

// Reaches only the pages present now, and neither re-marks rows nor refreshes messages. The next
// selection takes the new address into account.
void TFrame_ViewUnitIOSelectors::SetCurrentAddress(int address)
{
    for (TFrame_ViewUnitIOSelector* page : FPages)
        page->CurrentAddress = address;
}

// Every page gets the address, so those that do not hold it lose their selection. Where ranges
// overlap, the last holder comes to the front: with pages 0 to 99 and 50 to 149, address 60 shows
// the second. If no page holds it, the tab stays.
void TFrame_ViewUnitIOSelectors::SelectAddress(int address)
{
    TFrame_ViewUnitIOSelector* holder = nullptr;
    for (TFrame_ViewUnitIOSelector* page : FPages) {
        page->SelectAddress(address);
        if (address >= page->First() && address <= page->Last())
            holder = page;
    }
    if (holder)
        PageControl->setCurrentWidget(holder);
}

void TFrame_ViewUnitIOSelectors::SelectAddressAndCount(int address, int count)
{
    for (TFrame_ViewUnitIOSelector* page : FPages) {
        if (address < page->First() || address > page->Last()) {
            // Pages without the address keep their selection but learn the count, so a later click
            // there marks a block of the right length.
            page->SetCount(count);
            continue;
        }
        PageControl->setCurrentWidget(page);
        page->SelectAddressWithCount(address, count);
    }
}

// Null while there are no tabs, which the callers turn into address -1 and an invalid selection.
TFrame_ViewUnitIOSelector* TFrame_ViewUnitIOSelectors::CurrentPage() const
{
    return qobject_cast<TFrame_ViewUnitIOSelector*>(PageControl->currentWidget());
}

int TFrame_ViewUnitIOSelectors::SelectedAddress() const
{
    const TFrame_ViewUnitIOSelector* page = CurrentPage();
    return page ? page->SelectedAddress() : -1;
}

bool TFrame_ViewUnitIOSelectors::IsSelectionValid() const
{
    const TFrame_ViewUnitIOSelector* page = CurrentPage();
    return page && page->IsSelectionValid();
}

// ---- TForm_ViewUnitIOSelector --------------------------------------------------------------------

TForm_ViewUnitIOSelector::TForm_ViewUnitIOSelector(QWidget* owner, TObjectBasic* unit) : TForm_ViewUnitBase(owner, unit)
{
    Build();
}

TForm_ViewUnitIOSelector::TForm_ViewUnitIOSelector(QWidget* owner, TObjectListBase* list, TObjectBasic* item)
    : TForm_ViewUnitBase(owner, list, item)
{
    Build();
}

// Shared by both constructors. No pages exist yet, so UpdateApply leaves the Apply button disabled
// until a page has an acceptable block.
void TForm_ViewUnitIOSelector::Build()
{
    BindUnit();
    setWindowTitle(QStringLiteral("I/O Selector"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 0, 0);
    Selectors = new TFrame_ViewUnitIOSelectors(this, BoundObject);
    Selectors->OnChanged = [this] { SelectionChanged(); };
    layout->addWidget(Selectors, 1);

    Panel_Right = new QWidget(this);
    Panel_Right->setObjectName(QStringLiteral("Panel_Right"));
    auto* right = new QVBoxLayout(Panel_Right);
    BitBtn_OK = new QPushButton(QStringLiteral("Apply"), Panel_Right);
    BitBtn_OK->setObjectName(QStringLiteral("BitBtn_OK"));
    BitBtn_OK->setDefault(true);
    Label_Address = new QLabel(QStringLiteral("Address"), Panel_Right);
    Label_Address->setObjectName(QStringLiteral("Label_Address"));
    Edit_Address = new QLineEdit(Panel_Right);
    Edit_Address->setObjectName(QStringLiteral("Edit_Address"));
    // The address edit is made the active control, so the user can type a register at once.
    SetActiveControl(Edit_Address);
    BitBtn_Cancel = new QPushButton(QStringLiteral("Cancel"), Panel_Right);
    BitBtn_Cancel->setObjectName(QStringLiteral("BitBtn_Cancel"));
    right->addWidget(BitBtn_OK);
    right->addSpacing(12);
    right->addWidget(Label_Address);
    right->addWidget(Edit_Address);
    right->addStretch(1);
    right->addWidget(BitBtn_Cancel);
    Panel_Right->setFixedWidth(110);
    layout->addWidget(Panel_Right);

    connect(BitBtn_OK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(BitBtn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // textChanged also fires when the program sets the text, so Edit_AddressChange has to tell the
    // two apart by Busy.
    connect(Edit_Address, &QLineEdit::textChanged, this, [this] { Edit_AddressChange(); });
    UpdateApply();
    resize(619, 492);
    setMinimumSize(619, 492);
}

// Must be called before the pages are added, since each page copies the flag when it is created.
// The same holds for SetAllowUsedRegisters.
void TForm_ViewUnitIOSelector::SetIgnoreUsedRegisters(bool ignore)
{
    Selectors->IgnoreUsed = ignore;
}

void TForm_ViewUnitIOSelector::SetAllowUsedRegisters(bool allow)
{
    Selectors->AllowUsed = allow;
}

void TForm_ViewUnitIOSelector::AddPagesForUnitRanges(const TDataTypeArray& dataTypes, int direction, int list)
{
    Selectors->AddPagesForUnitRanges(dataTypes, direction, list);
    // Pages are added without any notification, so the Apply button and the address text are
    // brought up to date here.
    SelectionChanged();
}

void TForm_ViewUnitIOSelector::AddPagesForRanges(const TIOAddressRestrictionRangeArray& ranges)
{
    Selectors->AddPagesForRanges(ranges);
    SelectionChanged();
}

void TForm_ViewUnitIOSelector::SetCurrentAddress(int address)
{
    Selectors->SetCurrentAddress(address);
}

void TForm_ViewUnitIOSelector::SelectAddressAndCount(int address, int count)
{
    Selectors->SelectAddressAndCount(address, count);
    // Needed even though pages notify by themselves: when no page holds the address, none of them
    // is selected and no callback runs.
    SelectionChanged();
}

int TForm_ViewUnitIOSelector::SelectedAddress() const
{
    return Selectors->SelectedAddress();
}

void TForm_ViewUnitIOSelector::UpdateApply()
{
    BitBtn_OK->setEnabled(Selectors->IsSelectionValid());
}

// The Apply button is updated in every case, but the text is left alone while the user is in the
// edit, so typing is not overwritten under the cursor.
void TForm_ViewUnitIOSelector::SelectionChanged()
{
    UpdateApply();
    if (FEditing || Edit_Address->hasFocus())
        return;
    // The text is set inside RunBusy so that the textChanged it causes is not handled as typing,
    // which would select the address again.
    RunBusy([this] {
        const int address = SelectedAddress();
        Edit_Address->setText(address < 0 ? QString() : QString::number(address));
        // A default palette removes the red left by an earlier text that was not a number.
        Edit_Address->setPalette(QPalette());
    });
}

// Selects while the user types. With one page of 40 to 60, typing 4 clears the selection and
// disables Apply, and the following 5 selects 45.
void TForm_ViewUnitIOSelector::Edit_AddressChange()
{
    if (Busy)
        return;
    bool ok = false;
    const int address = Edit_Address->text().trimmed().toInt(&ok, 10);
    QPalette palette = Edit_Address->palette();
    // Text that is not a whole decimal number, including an empty edit, turns red and leaves the
    // marked block as it was.
    if (!ok) {
        palette.setColor(QPalette::Text, ErrorRed);
        Edit_Address->setPalette(palette);
        return;
    }
    Edit_Address->setPalette(QPalette());
    // The pages call back into SelectionChanged during SelectAddress; FEditing stops that call
    // from rewriting the text being typed.
    FEditing = true;
    Selectors->SelectAddress(address);
    FEditing = false;
    UpdateApply();
}

TForm_ViewUnitIOSelector* AsForm_ViewUnitIOSelector(QObject* object)
{
    return qobject_cast<TForm_ViewUnitIOSelector*>(object);
}

namespace {

// Makes the dialog for a unit; the model finds its selector contract on it.
class TIOSelectorFormClass : public TFormViewClass
{
public:
    // An owner that is not a widget casts to null, and the dialog then has no parent. The cast to
    // TForm_View selects the base through which the form is handed out as an IViewForm; the caller
    // owns the result.
    std::unique_ptr<IViewForm> CreateForObject(QObject* owner, TObjectBasic* object) const override
    {
        return std::unique_ptr<IViewForm>(
            static_cast<TForm_View*>(new TForm_ViewUnitIOSelector(qobject_cast<QWidget*>(owner), object)));
    }
    // The item must really be a TObjectBasic, as the static cast does not check it. The
    // constructor takes the list before the item, the reverse of the order here.
    std::unique_ptr<IViewForm> CreateForListItem(QObject* owner, TObjectBase* item,
                                                 TObjectListBase* list) const override
    {
        return std::unique_ptr<IViewForm>(static_cast<TForm_View*>(
            new TForm_ViewUnitIOSelector(qobject_cast<QWidget*>(owner), list, static_cast<TObjectBasic*>(item))));
    }
};

} // namespace

// The string is the key the class is registered under. It is independent of the C++ class name, so
// renaming one does not change the other.
void RegisterIOSelectorForm(TServiceScope& services)
{
    services.Register(ViewClasses(), QStringLiteral("TForm_ViewUnitIOSelector"),
                      static_cast<const TViewClass*>(&services.Make<TIOSelectorFormClass>()));
}
