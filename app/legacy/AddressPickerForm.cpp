/*
 * Lets the user pick a unit address from a map of free, used and conflicting addresses and checks
 * the choice while it is made. The caller sets the mode, Unit and AddressCount first; showing the
 * form then fills FRows and copies it to the table row by row, so both share their row numbers. A
 * change of selection runs UpdateOKState, which has CheckSelection set Address and the message and
 * then enables or disables OK. Address stays -1 as long as the selected row is refused.
 */
#include "app/legacy/AddressPickerForm.h"

#include "app/TarvixStartup.h"
#include "app/dialogs/DialogControls.h"
#include "app/dialogs/UnitsListForm.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/TextConversions.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/tables/RowListModel.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The highest address for a unit whose IsType240C holds; the last address of its block counts, not
// just the first. With four addresses the highest start is 92, since 92 + 4 - 1 = 95.
constexpr int LastRadioAddress = 95;
// The message area's least height: three lines of its text.
constexpr int MessageAreaHeight = 64;

// A message as the message area shows it: each line break one break,
// whichever of CR and LF make it.
QString ShownMessageText(QString text)
{
    // The pairs go first: if a lone CR were replaced before them, "a\r\nb" would turn into two
    // breaks instead of one.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace

TAddressPicker_Form::TAddressPicker_Form(QWidget* owner) : TForm_Base(owner)
{
    setObjectName(QStringLiteral("AddressPicker_Form"));
    setWindowTitle(QStringLiteral("Address Picker"));
    setMinimumSize(294, 417);
    auto* column = new QVBoxLayout(this);
    Address_ListView = new TRowListView(this, 2);
    Address_ListView->setObjectName(QStringLiteral("Address_ListView"));
    Address_ListView->Model()->SetColumnCaption(0, QStringLiteral("Unit Address"));
    Address_ListView->Model()->SetColumnCaption(1, QStringLiteral("Unit Name"));
    Address_ListView->SetGivenColumnWidth(0, 85);
    Address_ListView->header()->setStretchLastSection(true);
    Address_ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list shows its own actions as its context menu, so the one action serves both the menu
    // and the shortcut.
    Address_ListView->setContextMenuPolicy(Qt::ActionsContextMenu);
    Context_AddressMapDetails = new QAction(QStringLiteral("&Details"), Address_ListView);
    Context_AddressMapDetails->setObjectName(QStringLiteral("Context_AddressMapDetails"));
    Context_AddressMapDetails->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    Context_AddressMapDetails->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    Address_ListView->addAction(Context_AddressMapDetails);
    column->addWidget(Address_ListView, 1);
    Memo_Error = NewNamedControl<QPlainTextEdit>("Memo_Error", this);
    Memo_Error->setReadOnly(true);
    Memo_Error->setFrameShape(QFrame::NoFrame);
    Memo_Error->setFixedHeight(MessageAreaHeight);
    // The area grows to show a long message whole; a message longer than
    // the form can hold scrolls.
    Memo_Error->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lets eventFilter see the area's resize events, on which its height depends.
    Memo_Error->installEventFilter(this);
    column->addWidget(Memo_Error);
    OK_BitBtn = NewOKButton(this);
    Cancel_BitBtn = NewCancelButton(this);
    AddOKCancelRow(column, OK_BitBtn, Cancel_BitBtn);

    // A mouse click moves the current row before it selects it, the arrow
    // keys do both at once: the row is checked whenever either changes.
    connect(Address_ListView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { Address_ListViewSelectItem(); });
    connect(Address_ListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Address_ListViewSelectItem(); });
    connect(Address_ListView, &QAbstractItemView::doubleClicked, this, [this] { Address_ListViewDblClick(); });
    connect(Context_AddressMapDetails, &QAction::triggered, this, [this] { Context_AddressMapDetailsClick(); });
    connect(OK_BitBtn, &QPushButton::clicked, this, [this] { OK_BitBtnClick(); });
    connect(Cancel_BitBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TAddressPicker_Form::~TAddressPicker_Form()
{
    // The rows of the last fill can still hold their unit lists when the form goes.
    FreeAddressMapListViewData(FRows);
}

void TAddressPicker_Form::SetMode(int mode)
{
    // Also frees when the same mode is set again. The new mode shows in the rows at the next
    // FormShow, which is where they are filled.
    if ((FMode == 1 || FMode == 2) && mode < 3)
        FreeAddressMapListViewData(FRows);
    FMode = mode;
}

// The list that holds the picked unit comes first, then the application's current one. The result
// can be null, and the callers test for it.
TUnits* TAddressPicker_Form::Units() const
{
    if (Unit)
        if (TUnits* units = TUnits::AsUnits(Unit->GetUnitList()))
            return units;
    return TUnits::AsUnits(TheUnitList());
}

void TAddressPicker_Form::showEvent(QShowEvent* event)
{
    TForm_Base::showEvent(event);
    FormShow();
}

void TAddressPicker_Form::mouseDoubleClickEvent(QMouseEvent* event)
{
    TForm_Base::mouseDoubleClickEvent(event);
    FormDblClick();
}

void TAddressPicker_Form::FormShow()
{
    Address = -1;
    FillRows();
    TRowListModel& model = *Address_ListView->Model();
    model.Clear();
    for (int row = 0; row < FRows.RowCount(); ++row) {
        // Added in the order of FRows: the checks take the table's row number and look it up in
        // FRows directly.
        const int added = model.AddRow(nullptr, FRows.Caption(row), FRows.ImageIndex(row));
        if (FRows.SubItemCount(row) > 0)
            model.AddSubItem(added, FRows.SubItem(row, 0));
    }
    Address_ListView->clearSelection();
    Address_ListView->setCurrentIndex(QModelIndex());
    // Called directly because clearing a selection that is already empty sends no signal. With no
    // row selected it leaves OK disabled and the request to make a selection in the message area.
    UpdateOKState();
}

void TAddressPicker_Form::FillRows()
{
    // Without a unit list the map is still filled, but no units are entered in it. In modes 1 and
    // 2 the refresh that takes the picture numbers comes last, after the units are in the rows.
    TUnits* units = Units();
    switch (FMode) {
    case 1:
        FillAddressMapListView(FRows);
        if (units)
            units->AddUnitsToListView(FRows, true);
        RefreshAddressMapListView(FRows, RadioImage, VirtualImage, ErrorImage, FreeImage);
        break;
    case 2:
        FillVirtualAddressMapListView(FRows);
        // Mode 2 is tied to the parent of the picked unit; without a unit an empty parent ID is
        // passed.
        if (units)
            units->AddVirtualAddressesToListView(FRows, Unit ? Unit->GetParentUnitID() : QString());
        RefreshAddressMapListView(FRows, RadioImage, VirtualImage, ErrorImage, FreeImage);
        break;
    // Any mode other than 1 and 2 gets the plain map.
    default:
        FillAddressMapListView(FRows);
        if (units)
            units->MarkAddressesInListView(FRows, RadioImage, VirtualImage, FreeImage, ErrorImage);
        break;
    }
}

void TAddressPicker_Form::FormDblClick()
{
    DefaultLayout();
}

void TAddressPicker_Form::DefaultLayout()
{
    // A maximized or minimized window keeps its state; otherwise a double click brings the form
    // back to its smallest size.
    if (isMaximized() || isMinimized())
        return;
    resize(294, 417);
}

int TAddressPicker_Form::SelectedRow() const
{
    // A row counts when it is both current and selected. During a mouse click the current row
    // moves first, and a row can lose its selection while it stays current; both cases give -1.
    const QModelIndex current = Address_ListView->currentIndex();
    if (!current.isValid() || !Address_ListView->selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return -1;
    return current.row();
}

// Rows are matched by their caption text. Selection and current index are both set because
// SelectedRow asks for both, and the signals they send run the usual check. An address with no row
// clears both.
void TAddressPicker_Form::SelectAddress(int address)
{
    for (int row = 0; row < FRows.RowCount(); ++row)
        if (FRows.Caption(row) == QString::number(address)) {
            Address_ListView->Model()->SelectAndShow(row);
            Address_ListView->setCurrentIndex(Address_ListView->Model()->index(row, 0));
            return;
        }
    Address_ListView->clearSelection();
    Address_ListView->setCurrentIndex(QModelIndex());
}

void TAddressPicker_Form::ShowMessage(const QString& text, bool blue)
{
    QPalette palette = Memo_Error->palette();
    palette.setColor(QPalette::Text, blue ? QColor(Qt::blue) : QColor(Qt::red));
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    Memo_Error->setPalette(palette);
    // Kept with the caller's own line breaks, while the area gets the evened-out text.
    FMessage = text;
    Memo_Error->setPlainText(ShownMessageText(text));
    Memo_Error->setVisible(!text.isEmpty());
    FitMessageArea();
}

void TAddressPicker_Form::FitMessageArea()
{
    // The lines as the area lays them out at its width, and the room the
    // area keeps beside them (it scrolls once they pass its height less its
    // margin and one pixel).
    QTextDocument& document = *Memo_Error->document();
    // The height is the sum of the wrapped blocks plus margins. With ten 16-pixel lines, a
    // document margin of 4 and no contents margins, 160 + 4 + 1 = 165 is needed; a form 417 high
    // allows 208, so the area becomes 165 high. Two such lines need 37 and get the least height of
    // 64.
    QAbstractTextDocumentLayout& layout = *document.documentLayout();
    int lines = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        lines += int(layout.blockBoundingRect(block).height());
    const QMargins margins = Memo_Error->contentsMargins();
    const int needed = lines + int(document.documentMargin()) + 1 + margins.top() + margins.bottom();
    // Never more than half the form: the list keeps its room.
    const int most = std::max(MessageAreaHeight, height() / 2);
    // The upper limit was raised to MessageAreaHeight because clamp needs its limits in order: a
    // form 100 high would otherwise give 50, below 64.
    const int wanted = std::clamp(needed, MessageAreaHeight, most);
    if (Memo_Error->height() != wanted)
        Memo_Error->setFixedHeight(wanted);
}

bool TAddressPicker_Form::eventFilter(QObject* watched, QEvent* event)
{
    // Only a new width changes the wrapping. Ignoring changes of height alone also keeps the
    // height set by FitMessageArea from queuing another call. The event itself still goes on to
    // the base class.
    if (watched == Memo_Error && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<const QResizeEvent*>(event);
        // Once the area has laid its lines out at its new width.
        if (resize->size().width() != resize->oldSize().width())
            QMetaObject::invokeMethod(
                this, [this] { FitMessageArea(); }, Qt::QueuedConnection);
    }
    return TForm_Base::eventFilter(watched, event);
}

bool TAddressPicker_Form::CheckSelection()
{
    // Cleared first, so that an early return leaves no address behind from the row selected
    // before.
    Address = -1;
    const int row = SelectedRow();
    if (row < 0) {
        ShowMessage(QStringLiteral("Please make a selection."), true);
        return false;
    }
    const QString text = FRows.Caption(row);
    QString message;
    TUnits* units = Units();
    // The unit list checks the address with the unit's parent in view; the unit's own check stands
    // in when there is no list. Without a Unit both are skipped and the row's state alone decides.
    if (Unit && units && !units->CheckUnitAddressWithParent(Unit, AddressCount, text, message)) {
        ShowMessage(message);
        return false;
    }
    if (Unit && !units && !Unit->CheckAddressText(text, message)) {
        ShowMessage(message);
        return false;
    }
    qint32 address = -1;
    TryTextToInt(text, address);
    // Set before the row checks because both read Address; it goes back to -1 when they refuse. A
    // count of 0 or 1 takes the single check.
    Address = address;
    const bool valid = AddressCount <= 1 ? CheckSingleAddress(row) : CheckSeveralAddresses(row);
    if (!valid) {
        Address = -1;
        return false;
    }
    ShowMessage(QString());
    return true;
}

bool TAddressPicker_Form::CheckSingleAddress(int row)
{
    const int image = FRows.ImageIndex(row);
    // A row that is not free can still pass when IsShareable allows it, and this holds for an
    // error row too.
    if (image != FreeImage && !IsShareable(row)) {
        ShowMessage(image == ErrorImage ? QStringLiteral("Address is in Error.  Please select a free address.")
                                        : QStringLiteral("Address already used.  Please select a free address."));
        return false;
    }
    // A count of 0 is taken as one address here, so the end of the block does not fall below its
    // start.
    if (Unit && Unit->IsType240C() && (Address < 1 || Address + qMax(AddressCount, 1) - 1 > LastRadioAddress)) {
        ShowMessage(QStringLiteral("Address must be between 1 and 95 for this unit type."));
        return false;
    }
    return true;
}

bool TAddressPicker_Form::CheckSeveralAddresses(int row)
{
    const bool gateway = Unit && Unit->IsType240C();
    // The remainder decides: 7 % 2 is 1 and is refused, 8 % 2 is 0 and goes on to the row checks.
    if (Unit && !gateway && Unit->NeedsSeveralAddresses() && Address % 2 != 0) {
        ShowMessage(QStringLiteral("This type of unit must start on an even address.  Please make an alternative "
                                   "selection."));
        return false;
    }
    // Takes AddressCount rows in a row from the selected one, and the first that does not fit ends
    // the check. With 127 rows, a start at row 125 and a count of 3, rows 125 and 126 exist but
    // 127 does not, so the choice is refused. The row limit is tested before the row is looked up.
    for (int i = 0; i < AddressCount; ++i) {
        const int at = row + i;
        const bool fits = at < FRows.RowCount() && IsFreeOrOwn(at) && (!gateway || Address + i <= LastRadioAddress);
        if (fits)
            continue;
        const QString first = QStringLiteral("This Unit requires ") + QString::number(AddressCount) +
                              QStringLiteral(" Addresses.  One of the required Addresses is used or is in error. ") +
                              QStringLiteral("\r\n");
        ShowMessage(first + (gateway ? QStringLiteral("(ALL Addresses must be between 1 and 95 for this unit type.) "
                                                      "Please make an alternative selection.")
                                     : QStringLiteral("Please make an alternative selection.")));
        return false;
    }
    return true;
}

// The unit's own rows count as available, so a unit that changes its address may take a block
// overlapping its present one. In modes 1 and 2 this means no entry, or a single one that belongs
// to Unit.
bool TAddressPicker_Form::IsFreeOrOwn(int row) const
{
    const int image = FRows.ImageIndex(row);
    if (image == FreeImage)
        return true;
    if (FMode == 1 || FMode == 2) {
        const TUnitAddressItemList* items = FRows.RowItems(row);
        return !items || items->Count() == 0 || (items->Count() == 1 && items->Item(0)->Unit == Unit);
    }
    // The map of mode 0 names the one unit holding a row; an error row is
    // held by several.
    return image != ErrorImage && Unit && FRows.SubItemCount(row) > 0 && FRows.SubItem(row, 0) == Unit->GetUnitName();
}

bool TAddressPicker_Form::IsShareable(int row) const
{
    // Sharing needs a picked unit that has no outputs or has a secondary address; otherwise the
    // holders of the row do not matter.
    if (!Unit || !(Unit->HasNoOutputs() || Unit->HasSecondaryAddress()))
        return false;
    if (FMode == 1 || FMode == 2) {
        const TUnitAddressItemList* items = FRows.RowItems(row);
        return items && AllItemsHaveSecondaryAddress(*items);
    }
    qint32 address = -1;
    TUnits* units = Units();
    if (!units || !TryTextToInt(FRows.Caption(row), address))
        return false;
    // Mode 0 keeps no unit lists in its rows, so the holders are asked from the unit list. Unit
    // itself is passed over; one other holder with outputs is enough to refuse. An address without
    // holders is not shared, which gives false.
    const QList<TUnit*> holders = units->ListUnitsContainingAddress(address);
    if (holders.isEmpty())
        return false;
    for (const TUnit* holder : holders)
        if (holder != Unit && !holder->HasNoOutputs())
            return false;
    return true;
}

void TAddressPicker_Form::UpdateOKState()
{
    // Run on each update for its effects as well: it sets Address and the message. The test below
    // is stricter for used rows: CheckSeveralAddresses accepts rows held by Unit itself, but OK
    // also needs such a first row to be shareable.
    const bool valid = CheckSelection();
    const int row = SelectedRow();
    const bool used = row >= 0 && (FRows.ImageIndex(row) == RadioImage || FRows.ImageIndex(row) == VirtualImage);
    OK_BitBtn->setEnabled(valid && row >= 0 && (!used || IsShareable(row)));
}

void TAddressPicker_Form::Address_ListViewSelectItem()
{
    UpdateOKState();
}

void TAddressPicker_Form::Address_ListViewDblClick()
{
    // Checks the row again before acting on it, so a double click on a refused row leaves the
    // dialog open with the reason showing.
    UpdateOKState();
    if (OK_BitBtn->isEnabled())
        OK_BitBtn->click();
}

void TAddressPicker_Form::OK_BitBtnClick()
{
    // A last guard on the result: mrOk is given only with a selected row and an address of 0 or
    // more, so the caller can rely on Address after it.
    if (SelectedRow() >= 0 && Address >= 0) {
        done(mrOk);
        return;
    }
    ShowError(QStringLiteral("A valid address has not been selected. Operation cancelled."));
    done(mrCancel);
}

void TAddressPicker_Form::Context_AddressMapDetailsClick()
{
    const int row = SelectedRow();
    const TUnitAddressItemList* items = row >= 0 ? FRows.RowItems(row) : nullptr;
    // No selection, no unit list and an empty list all end here without a message.
    if (!items || items->IsEmpty())
        return;
    TForm_UnitsList* form = TheUnitsList_Form();
    // The dialog keeps a pointer to this list, which belongs to the row, so the rows must stay as
    // they are until ShowModal returns. What is picked there is not used.
    form->ShowUnits(*items, QStringLiteral("Unit Details"));
    form->ShowModal();
}
