/*
 * Gives the mapping dialogs their list and combo widgets, with helpers for messages, failed
 * Applies, number parsing and repeated layout. Fill code pushes entries in through Clear and
 * AddRow or AddItem, and each entry keeps a bare pointer that the widget does not own, so entries
 * must not outlive their objects. Lookups then turn a row into its object or an object into its
 * row, answering null or -1 when nothing matches. In the repeater box, ShowReference turns a
 * stored reference into what the user sees, and ReadReference turns the box back into a reference
 * to store.
 */
#include "app/legacy/MappingDialogControls.h"

#include "app/dialogs/DialogControls.h"

#include "foundation/core/Exceptions.h"
#include "foundation/services/Progress.h"
#include "foundation/services/Prompt.h"
#include "legacy/io/DigitalIO.h"
#include "legacy/io/PulsedIO.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/units/UnitObject.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

namespace {

constexpr int UnitRole = Qt::UserRole + 1;

} // namespace

// ---- TUnitRowsList ------------------------------------------------------------------------------------------

TUnitRowsList::TUnitRowsList(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TUnitRowsList::AddRow(const QString& caption, int, TUnitBase* unit)
{
    auto* item = new QListWidgetItem(caption, this);
    // The pointer goes in as TUnitBase* turned to void*, which forgets its type, so RowUnit must
    // cast back to exactly TUnitBase* before it narrows to TUnit.
    item->setData(UnitRole, QVariant::fromValue(static_cast<void*>(unit)));
}

// Null for a row outside the list, a row without a unit, and a unit that is a TUnitBase but no
// TUnit. The dynamic_cast reads the object itself, so the unit must still be alive.
TUnit* TUnitRowsList::RowUnit(int row) const
{
    const QListWidgetItem* it = item(row);
    return it ? dynamic_cast<TUnit*>(static_cast<TUnitBase*>(it->data(UnitRole).value<void*>())) : nullptr;
}

int TUnitRowsList::RowOfUnit(const TUnitBase* unit) const
{
    // The test of `unit` matters: a null would otherwise equal the null of the first row without a
    // unit and answer that row instead of -1.
    for (int row = 0; unit && row < count(); ++row)
        if (RowUnit(row) == unit)
            return row;
    return -1;
}

int TUnitRowsList::RowOfCaption(const QString& caption) const
{
    for (int row = 0; row < count(); ++row)
        if (item(row)->text() == caption)
            return row;
    return -1;
}

// Reads the selection, not Qt's current row: clearing the selection can leave a current row
// behind, which would then pass for a choice.
int TUnitRowsList::SelectedRow() const
{
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

// A row outside the list clears the selection, so the -1 of a failed lookup can be passed straight
// in.
void TUnitRowsList::SelectRow(int row)
{
    // One change of selection, as a click makes it.
    if (row >= 0 && row < count())
        setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    else
        clearSelection();
}

// ---- TRepeaterComboBox --------------------------------------------------------------------------------------

TRepeaterComboBox::TRepeaterComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // Without NoInsert, Enter would add typed text as an entry that carries no unit, and
    // ReadReference would then answer "-1" for a typed 12 instead of "#12".
    setInsertPolicy(QComboBox::NoInsert);
    setMinimumContentsLength(12);
}

void TRepeaterComboBox::AddItem(const QString& text, TUnitBase* unit)
{
    addItem(text, QVariant::fromValue(static_cast<void*>(unit)));
}

int TRepeaterComboBox::ChosenIndex() const
{
    // An empty box with no entry chosen stops here, so that the text search below cannot match an
    // entry whose text is empty.
    if (currentText().isEmpty() && currentIndex() < 0)
        return -1;
    // The entry chosen in the list is the one the box stands on (two units
    // may bear one name); typed text chooses the entry it spells.
    if (currentIndex() >= 0 && itemText(currentIndex()) == currentText())
        return currentIndex();
    return findText(currentText(), Qt::MatchExactly);
}

TUnitBase* TRepeaterComboBox::ChosenUnit() const
{
    const int index = ChosenIndex();
    // Entry 0 is the "None" entry and -1 is typed text, so only indexes above 0 can stand for a
    // unit. IndexOfUnit starts at 1 for the same reason.
    return index > 0 ? static_cast<TUnitBase*>(itemData(index).value<void*>()) : nullptr;
}

int TRepeaterComboBox::IndexOfUnit(const TUnitBase* unit) const
{
    for (int index = 1; unit && index < count(); ++index)
        if (itemData(index).value<void*>() == unit)
            return index;
    return -1;
}

void TRepeaterComboBox::ShowText(const QString& text)
{
    const int index = findText(text, Qt::MatchExactly);
    // The index goes first because setting it rewrites the edit text: -1, for text no entry has,
    // empties it. The text set afterwards is what stays visible.
    setCurrentIndex(index);
    setEditText(text);
}

void TRepeaterComboBox::ShowReference(const QString& reference)
{
    const TUnits* units = MappingDialogUnits();
    if (units && IsIDRef(reference) && !IsNoneRef(reference)) {
        if (const TUnit* unit = units->FindByID(reference)) {
            // The unit's own entry, not the first of its name.
            const int index = IndexOfUnit(unit);
            // The unit exists but the box has no entry for it, as when the fill left it out, so
            // its name is shown as text.
            if (index < 0) {
                ShowText(unit->GetUnitName());
                return;
            }
            setCurrentIndex(index);
            setEditText(itemText(index));
            return;
        }
    }
    // Reached for addresses, "none" references and IDs that no unit answers to. The "-1" stands
    // unless RefToAddressText replaces it, and then selects entry 0.
    QString text = QStringLiteral("-1");
    if (units && !IsNoneRef(reference))
        units->RefToAddressText(reference, text);
    if (text == QLatin1String("-1") || text.isEmpty())
        setCurrentIndex(0);
    else
        ShowText(text);
}

// The reverse of ShowReference. With no entry of that text, a typed " 007 " gives index -1, is
// parsed as 7 and stored as "#7"; a typed "-1" or "abc" gives "-1".
QString TRepeaterComboBox::ReadReference() const
{
    const int index = ChosenIndex();
    if (index == 0)
        return QStringLiteral("-1");
    if (index < 0) {
        int number = -1;
        if (IsIntegerText(currentText(), &number) && number != -1)
            return QLatin1Char('#') + QString::number(number);
        return QStringLiteral("-1");
    }
    const TUnitBase* unit = ChosenUnit();
    return unit ? unit->GetUnitID() : QStringLiteral("-1");
}

// ---- TLegacyRowsList ----------------------------------------------------------------------------------------

TLegacyRowsList::TLegacyRowsList(QWidget* parent) : QListWidget(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// The items, FData and FImages are parallel and share one row index, so all three are emptied
// together. Adding, removing or sorting items through QListWidget's own methods would break that
// match.
void TLegacyRowsList::Clear()
{
    clear();
    FData.clear();
    FImages.clear();
}

int TLegacyRowsList::AddRow(TObjectBasic* data, const QString& caption, int imageIndex)
{
    addItem(caption);
    FData.append(data);
    FImages.append(imageIndex);
    return count() - 1;
}

TObjectBasic* TLegacyRowsList::RowData(int row) const
{
    // QList::value answers null for a row out of range, so callers need no bounds check.
    return FData.value(row);
}

QString TLegacyRowsList::Caption(int row) const
{
    const QListWidgetItem* it = item(row);
    return it ? it->text() : QString();
}

void TLegacyRowsList::SetCaption(int row, const QString& caption)
{
    if (QListWidgetItem* it = item(row))
        it->setText(caption);
}

int TLegacyRowsList::ImageIndex(int row) const
{
    return FImages.value(row, -1);
}

void TLegacyRowsList::SetImageIndex(int row, int imageIndex)
{
    if (row >= 0 && row < FImages.size())
        FImages[row] = imageIndex;
}

// Walks the rows from the top because Qt's selectedItems() promises no order, and FirstSelectedRow
// relies on the first entry being the topmost.
QList<int> TLegacyRowsList::SelectedRows() const
{
    QList<int> rows;
    for (int r = 0; r < count(); ++r)
        if (item(r)->isSelected())
            rows.append(r);
    return rows;
}

int TLegacyRowsList::FirstSelectedRow() const
{
    const QList<int> rows = SelectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

void TLegacyRowsList::SelectOnly(int row)
{
    // One change of selection, as a click makes it.
    if (QListWidgetItem* it = item(row))
        setCurrentItem(it, QItemSelectionModel::ClearAndSelect);
    else
        clearSelection();
}

void TLegacyRowsList::AddToSelection(int row)
{
    if (QListWidgetItem* it = item(row)) {
        it->setSelected(true);
        // Single selection moves the current row along with the selected one; in the other modes
        // it is set only when there is none. The plain Select flag keeps rows already selected.
        if (selectionMode() == QAbstractItemView::SingleSelection || currentRow() < 0)
            setCurrentItem(it, QItemSelectionModel::Select);
    }
}

int TLegacyRowsList::RowOfData(const TObjectBasic* data) const
{
    for (int row = 0; data && row < FData.size(); ++row)
        if (FData.at(row) == data)
            return row;
    return -1;
}

// ---- Helpers --------------------------------------------------------------------------------------------------

TUnits* MappingDialogUnits()
{
    return TUnits::AsUnits(TheUnitList());
}

void ShowMappingError(const QString& text)
{
    MessageDlg(text, TMsgDlgType::mtError, mbOK);
}

void ShowMappingInformation(const QString& text)
{
    MessageDlg(text, TMsgDlgType::mtInformation, mbOK);
}

// Must be asked while the exception is still being handled, since ApplyInCommand rethrows when the
// answer is false. The open scope is tested first, so outside one even a cancel is left to the
// dialog.
bool LeaveFailedApplyToCommand(const std::exception& error)
{
    if (!TProjectChangeScope::IsOpen())
        return false;
    // A cancel closes the dialog and tells nobody.
    if (dynamic_cast<const EUserAbort*>(&error) || dynamic_cast<const ECancelProgress*>(&error))
        return true;
    // The project's own exceptions carry their text as Message(); for others what() is read as
    // UTF-8.
    const auto* own = dynamic_cast<const Exception*>(&error);
    NoteProjectWriteFailure(own ? own->Message() : QString::fromUtf8(error.what()));
    return true;
}

// True means only that `apply` did not throw. A handler that refuses its input without throwing
// must report that another way, as the poll dialog does through FResult.
bool ApplyInCommand(const std::function<void()>& apply)
{
    try {
        apply();
    } catch (const std::exception& error) {
        // The bare throw passes on the same exception with its full type; throwing `error` would
        // cut it down to std::exception.
        if (!LeaveFailedApplyToCommand(error))
            throw;
        return false;
    }
    return true;
}

// `value` is written only on success, so a caller's default survives bad text. " 42 " gives 42;
// "", "4x" and "3000000000", which is beyond int, are refused.
bool IsIntegerText(const QString& text, int* value)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (ok && value)
        *value = number;
    return ok;
}

// On false, `type` and `number` keep what they held. A null object fails each cast and so answers
// false.
bool OutputRowIO(const TObjectBasic* object, bool pulsed, TMappingIOType& type, int& number)
{
    if (const auto* analogue = dynamic_cast<const TAnalogueOutput*>(object)) {
        type = TMappingIOType::AOT;
        number = analogue->GetNumber();
    } else if (const auto* digital = dynamic_cast<const TDigitalOutput*>(object)) {
        type = digital->GetIOType() == TIOType::DIOOUTPUT ? TMappingIOType::DIOOUTPUT : TMappingIOType::DOT;
        number = digital->GetNumber();
    } else if (const auto* pulsedOutput = pulsed ? dynamic_cast<const TPulsedOutput*>(object) : nullptr) {
        type = TMappingIOType::POT;
        number = pulsedOutput->GetNumber();
    } else {
        return false;
    }
    return true;
}

QLabel* AddSourceUnitRow(QWidget* form, QBoxLayout* column, int width)
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Source Unit:"), form));
    auto* name = NewNamedControl<QLabel>("SrcUnitName_Label", form);
    name->setMaximumWidth(width);
    row->addWidget(name);
    row->addStretch(1);
    column->addLayout(row);
    return name;
}

// `boxes` is output: its pointers are overwritten with new controls that the group owns. Names
// count from 1 and grid rows from 0, so boxes[4] becomes "SandF5_ComboBox" in row 4.
QGroupBox* NewRepeaterGroup(QWidget* parent, std::span<TRepeaterComboBox*> boxes, std::span<QLabel*> labels)
{
    auto* group = new QGroupBox(QStringLiteral("Via Repeaters"), parent);
    auto* grid = new QGridLayout(group);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const int number = int(i) + 1;
        auto* label = new QLabel(QString::number(number), group);
        label->setObjectName(QStringLiteral("Label_SandF%1").arg(number));
        boxes[i] = new TRepeaterComboBox(group);
        boxes[i]->setObjectName(QStringLiteral("SandF%1_ComboBox").arg(number));
        grid->addWidget(label, int(i), 0);
        grid->addWidget(boxes[i], int(i), 1);
        // Each label is created in any case; a shorter or empty `labels` only means the caller
        // gets no pointer to it.
        if (i < labels.size())
            labels[i] = label;
    }
    return group;
}
