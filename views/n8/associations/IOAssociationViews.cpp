/*
 * Turns an association between local and remote I/O registers into grid rows and writes the user's
 * choices back to it. The base view keeps the rows in FRows, looks up register descriptions and
 * ranges when they are first needed, and derives text, colours, pictures and hints from them. An
 * edit runs from EditField through a selector or in-place editor to a setter that updates row and
 * association, then to NotifyItemChanged; FSaving keeps Notify from treating that write as an
 * outside change. The single view works with one row and a textual remote reference, the block
 * view computes its rows from the first, and the random view folds register pairs into rows and
 * unfolds them again. BindAssociation must set the typed association pointer before loading has an
 * effect.
 */
#include "views/n8/associations/IOAssociationViews.h"

#include "devices/gateway240/Unit240C.h"
#include "foundation/services/Prompt.h"
#include "legacy/io/IOCommon.h"
#include "n8model/mappings/Mapping2.h"
#include "project/units/UnitObject.h"
#include "views/n8/registers/IOSelectorCombo.h"
#include "views/n8/registers/UnitIOSelectorForm.h"
#include "views/tables/ProgramImages.h"

#include <QAbstractItemView>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

const QColor LightRed(255, 160, 160);

TDisplayProperties Coloured(const TDisplayProperties& properties, const QColor& colour)
{
    TDisplayProperties result = properties;
    result.Colour = colour;
    result.UseColour = true;
    return result;
}

// Both ends belong to the range: with First 10 and Last 20, registers 10 and 20 pass and 21 does
// not.
bool InRange(const TIOAddressRestrictionRange& range, int reg)
{
    return reg >= range.First && reg <= range.Last;
}

// The pair of registers the side's description and range belong to.
void LoadSide(TRegAssociationSide& side, TUnit* unit, bool byReference)
{
    // The result is kept until Forget clears the flag, even when there was no unit to ask. Code
    // that changes Register, Reference or the unit must therefore call Forget, or the side goes on
    // showing the old description.
    if (!side.DescriptionLoaded) {
        side.Description = TIORegisterDescription();
        if (unit) {
            side.Description =
                byReference ? unit->GetIORegisterByRef(side.Reference) : unit->GetIORegisterDescription(side.Register);
        }
        // When the unit gives no register for a reference, or there is no unit, the number is
        // taken from the text: "#12" gives 12, while "#x" does not parse and leaves the
        // description as it was.
        if (byReference && side.Description.Register < 0 && side.Reference.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const int number = side.Reference.mid(1).toInt(&ok);
            if (ok)
                side.Description.Register = number;
        }
        side.DescriptionLoaded = true;
    }
    if (!side.RangeLookedUp) {
        // The range is looked up by Register even for a side described by its reference, so a side
        // with Register -1 has no range.
        side.RangeFound = unit && side.Register >= 0 && unit->GetIORegisterRange(side.Register, side.Range);
        side.RangeLookedUp = true;
    }
}

} // namespace

bool TErrorStatus::HasError() const
{
    // Warnings and hints do not count, so a row that has just these still passes IsValid.
    return std::any_of(Messages.cbegin(), Messages.cend(), [](const TErrorRecord& m) { return m.Kind == erError; });
}

// Drops what was derived from the register but keeps Register and Reference themselves, so the
// next lookup works from the present values. Range keeps its old numbers, which is why it may be
// read only while RangeFound is true.
void TRegAssociationSide::Forget()
{
    Status.Clear();
    DescriptionLoaded = false;
    Description = TIORegisterDescription();
    RangeLookedUp = false;
    RangeFound = false;
}

// ---- TIOAssociationBaseView -------------------------------------------------------------------

TIOAssociationBaseView::TIOAssociationBaseView(QObject* owner, TObjectBasic* object)
    : TGridViewItem(owner, object), FAssociation(dynamic_cast<TIOAssociationBase*>(object))
{
    // List index 0 is the heading, so methods that receive a list index subtract HeadingRowCount
    // to reach the data row.
    HeadingRowCount = 1;
    // One blank row exists from the start because the single and block views read FRows.front()
    // without testing for empty.
    FRows.resize(1);
}

TIOAssociationBaseView::~TIOAssociationBaseView() = default;

QString TIOAssociationBaseView::InvalidAddressText()
{
    return QStringLiteral("Invalid addresss");
}

QString TIOAssociationBaseView::InvalidStartAddressText()
{
    return QStringLiteral("Invalid start addresss");
}

QString TIOAssociationBaseView::NotInMappingText()
{
    return QStringLiteral("This address may not be included in this mapping");
}

QString TIOAssociationBaseView::RandomInvalidAddressText()
{
    return QStringLiteral("Invalid address");
}

QString TIOAssociationBaseView::PleaseSelectText()
{
    return QStringLiteral("Please Select ...");
}

TUnit* TIOAssociationBaseView::LocalUnit() const
{
    return FAssociation ? FAssociation->GetLocalUnit() : nullptr;
}

TUnit* TIOAssociationBaseView::RemoteUnit() const
{
    return FAssociation ? FAssociation->GetRemoteUnit() : nullptr;
}

// The association takes the unit first, because RemoteUnit() reads it from there and the lookups
// that follow must ask the new unit. Checks are run again just for views with a working copy; the
// single view leaves validity to its association.
void TIOAssociationBaseView::SetRemoteUnit(TUnit* unit)
{
    if (!FAssociation)
        return;
    FAssociation->SetRemoteUnit(unit);
    ReloadRemoteDescriptions();
    if (FWorkingCopy)
        for (int row = 0; row < RowCountOfCopy(); ++row)
            CheckRow(row);
    NotifyItemChanged();
}

// Goes further than SetRemoteUnit by loading the rows again: the local description decides how
// many registers a value takes, and with it the step of a block and the folding of random pairs.
void TIOAssociationBaseView::SetLocalUnit(TUnit* unit)
{
    if (!FAssociation)
        return;
    FAssociation->SetLocalUnit(unit);
    for (TRegAssociation& row : FRows)
        row.Local.Forget();
    LoadView();
    if (FWorkingCopy)
        for (int row = 0; row < RowCountOfCopy(); ++row)
            CheckRow(row);
    NotifyItemChanged();
}

void TIOAssociationBaseView::ReloadRemoteDescriptions()
{
    for (TRegAssociation& row : FRows)
        row.Remote.Forget();
}

// Gives -1 for a row outside the copy and for a view without a working copy; the single view
// overrides this and asks its association.
int TIOAssociationBaseView::GetLocalRegisterAt(int row) const
{
    return row >= 0 && row < RowCountOfCopy() && FWorkingCopy ? FRows.at(std::size_t(row)).Local.Register : -1;
}

int TIOAssociationBaseView::GetRemoteRegisterAt(int row) const
{
    return row >= 0 && row < RowCountOfCopy() && FWorkingCopy ? FRows.at(std::size_t(row)).Remote.Register : -1;
}

// The derived views call this first and then set their own typed pointer from the same bound
// object.
void TIOAssociationBaseView::BindAssociation()
{
    FAssociation = dynamic_cast<TIOAssociationBase*>(GetBoundObject());
}

// For a mapping kind that reads, the local side receives and must be an output, while the remote
// side may be anything. For a non-read kind, and without an association, the two directions are
// swapped.
int TIOAssociationBaseView::LocalDirection() const
{
    return FAssociation && !IsNonReadMappingKind(FAssociation->GetMappingKind()) ? ioDirectionOutput : ioDirectionAny;
}

int TIOAssociationBaseView::RemoteDirection() const
{
    return FAssociation && !IsNonReadMappingKind(FAssociation->GetMappingKind()) ? ioDirectionAny : ioDirectionOutput;
}

// Changes the association and leaves FRows alone; the rows follow when the association reports
// omValueChanged to Notify. The random view overrides this and changes its rows first.
void TIOAssociationBaseView::AddRow()
{
    if (FAssociation)
        FAssociation->AddPair();
}

void TIOAssociationBaseView::DeleteRow(int row)
{
    if (FAssociation)
        FAssociation->DeletePair(row);
}

// The association's own verdict comes first. A working copy is then judged row by row, checking
// rows that have no result yet and stopping at the first error. GetDataRowCount sets the limit, so
// the hidden rows of a block without both starts are not judged.
bool TIOAssociationBaseView::IsValid()
{
    if (!FAssociation || !FAssociation->IsValid())
        return false;
    if (!FWorkingCopy)
        return true;
    for (int row = 0; row < GetDataRowCount(); ++row) {
        const TRegAssociation& entry = FRows.at(std::size_t(row));
        if (!entry.Local.Status.Checked || !entry.Remote.Status.Checked)
            CheckRow(row);
        if (entry.Local.Status.HasError() || entry.Remote.Status.HasError())
            return false;
    }
    return true;
}

// Fills the cached description on first use although the method is const. The reference points
// into FRows and goes stale once rows are added, erased or rebuilt.
const TRegAssociationSide& TIOAssociationBaseView::LoadedLocal(int row) const
{
    EnsureLocal(row);
    return FRows.at(std::size_t(row)).Local;
}

const TRegAssociationSide& TIOAssociationBaseView::LoadedRemote(int row) const
{
    EnsureRemote(row);
    return FRows.at(std::size_t(row)).Remote;
}

void TIOAssociationBaseView::EnsureLocal(int row) const
{
    LoadSide(FRows.at(std::size_t(row)).Local, LocalUnit(), false);
}

void TIOAssociationBaseView::EnsureRemote(int row) const
{
    // A view without a working copy, the single one, describes its remote side by reference text;
    // block and random views do so by register number.
    LoadSide(FRows.at(std::size_t(row)).Remote, RemoteUnit(), !FWorkingCopy);
}

const TRegAssociationSide& TIOAssociationBaseView::Side(int row, bool local) const
{
    return local ? LoadedLocal(row) : LoadedRemote(row);
}

// The owning grid's view is told before OnItemChanged runs, so a handler of the latter finds the
// first notice already sent.
void TIOAssociationBaseView::NotifyItemChanged()
{
    NotifyOwnerView(InitObjectMessage(omValueChanged, FAssociation));
    if (OnItemChanged)
        OnItemChanged();
}

void TIOAssociationBaseView::ClearColumnMap()
{
    ClearLayouts();
    // The order gives the column numbers that the frame relies on: 0 and 3 for the pictures, 1 and
    // 4 for the names, 2 and 5 for the numbers. Changing it means changing the frame too.
    for (const int field :
         {fidLocalImage, fidLocalName, fidLocalNumber, fidRemoteImage, fidRemoteName, fidRemoteNumber})
        AddColumnField(0, field);
}

QString TIOAssociationBaseView::GetFieldText(int fieldId, int) const
{
    switch (fieldId) {
    case fidLocalNumber:
    case fidRemoteNumber:
        return QStringLiteral("I/O Number");
    case fidLocalInternalName:
        return QStringLiteral("Local Internal I/O Name");
    case fidLocalName:
        return QStringLiteral("Local I/O");
    case fidRemoteInternalName:
        return QStringLiteral("Remote Internal I/O Name");
    case fidRemoteName:
        return QStringLiteral("Remote I/O");
    default:
        return QString();
    }
}

// Here the index is already a data row, without the heading, unlike in DataDisplayProperties or
// GetFieldHint. Both counts are tested because a block may show fewer rows than it keeps.
QString TIOAssociationBaseView::GetRowText(int listIndex, int layout, int column) const
{
    if (listIndex < 0 || listIndex >= GetDataRowCount() || listIndex >= RowCountOfCopy())
        return QString();
    return CellTextAt(listIndex, FieldAt(layout, column));
}

// Tells whether a cell asks the user to choose. Local register 0 counts as not chosen, but remote
// register 0 is a real address, hence the tests against 1 and 0. A remote name asks just when
// there is a unit to choose from.
bool TIOAssociationBaseView::IsPlaceholder(int row, int fieldId) const
{
    if (!IsRowEditable(row))
        return false;
    const TRegAssociation& entry = FRows.at(std::size_t(row));
    switch (fieldId) {
    case fidLocalNumber:
    case fidLocalInternalName:
    case fidLocalName:
        return entry.Local.Register < 1;
    case fidRemoteNumber:
        return entry.Remote.Register < 0;
    case fidRemoteInternalName:
    case fidRemoteName:
        return RemoteUnit() && entry.Remote.Register < 0;
    default:
        return false;
    }
}

QString TIOAssociationBaseView::CellTextAt(int row, int fieldId) const
{
    const bool local = IsLocalField(fieldId);
    const TRegAssociationSide& side = Side(row, local);
    switch (fieldId) {
    case fidLocalNumber:
        if (IsPlaceholder(row, fieldId))
            return QStringLiteral("...");
        return QString::number(side.Register);
    case fidRemoteNumber:
        // Without a remote unit the number cell carries the request to select, since the name cell
        // stays empty in that case.
        if (IsPlaceholder(row, fieldId))
            return RemoteUnit() ? QStringLiteral("...") : PleaseSelectText();
        return QString::number(side.Register);
    case fidLocalInternalName:
    case fidLocalName:
    case fidRemoteInternalName:
    case fidRemoteName:
        if (IsPlaceholder(row, fieldId))
            return PleaseSelectText();
        return side.Description.Name;
    default:
        return QString();
    }
}

TDisplayProperties TIOAssociationBaseView::SideStyle(int row, bool local, const TDisplayProperties& properties) const
{
    return ErrorTextStyle(properties, Side(row, local).Status.HasError());
}

TDisplayProperties TIOAssociationBaseView::DataDisplayProperties(int listIndex, int fieldId,
                                                                 const TDisplayProperties& properties) const
{
    const int row = listIndex - HeadingRowCount;
    if (row < 0 || row >= GetDataRowCount() || row >= RowCountOfCopy())
        return properties;
    // The request to choose wins over error colouring; a side without a register has nothing to be
    // wrong about.
    if (IsPlaceholder(row, fieldId))
        return HighlightTextStyle(properties, true);
    return SideStyle(row, IsLocalField(fieldId), properties);
}

int TIOAssociationBaseView::DataImageIndex(int listIndex, int fieldId) const
{
    const int row = listIndex - HeadingRowCount;
    if (row < 0 || row >= GetDataRowCount() || row >= RowCountOfCopy())
        return -1;
    if (fieldId != fidLocalImage && fieldId != fidRemoteImage)
        return -1;
    const bool local = fieldId == fidLocalImage;
    const TRegAssociationSide& side = Side(row, local);
    // No picture while the side asks for a register.
    if (local ? side.Register < 1 : side.Register < 0)
        return -1;
    return DrawIOTypeImage(side.Description.IOType, side.Description.UsageCount > 0);
}

QString TIOAssociationBaseView::MessagesHint(const TErrorStatus& status)
{
    QStringList lines;
    for (const TErrorRecord& message : status.Messages) {
        // The prefixes are padded to the same nine characters so that the message texts line up. A
        // kind other than warning or hint is labelled as an error.
        const char* prefix = message.Kind == erWarning ? "Warning: "
                             : message.Kind == erHint  ? "Hint:    "
                                                       : "Error:   ";
        lines.append(QLatin1String(prefix) + message.Text);
    }
    return lines.join(QStringLiteral("\r\n"));
}

QString TIOAssociationBaseView::GetFieldHint(int listIndex, int, int, int fieldId) const
{
    const int row = listIndex - HeadingRowCount;
    if (row < 0 || row >= GetDataRowCount() || row >= RowCountOfCopy() || fieldId < 0)
        return QString();
    return MessagesHint(Side(row, IsLocalField(fieldId)).Status);
}

// Opens the modal selector and returns the chosen address, or -1 when there is no unit or the
// dialog is cancelled. Callers must test for >= 0 before storing the result, since -1 stands for
// "no register" in the rows.
int TIOAssociationBaseView::SelectRegister(TUnit* unit, int current, int direction, int count, bool ignoreUsed) const
{
    if (!unit)
        return -1;
    QWidget* owner = qobject_cast<QWidget*>(GetOwner());
    auto form = std::make_unique<TForm_ViewUnitIOSelector>(owner ? owner->window() : nullptr, unit);
    form->SetIgnoreUsedRegisters(ignoreUsed);
    form->SetAllowUsedRegisters(false);
    form->AddPagesForUnitRanges(AllDataTypes(), direction, IORegisterListFull);
    form->SetCurrentAddress(current);
    form->SelectAddressAndCount(current, std::max(count, 1));
    if (form->ShowModal() != mrOk)
        return -1;
    return form->SelectedAddress();
}

TIORegisterDescriptionArray TIOAssociationBaseView::DropDownDescriptions(TUnit* unit, int direction) const
{
    if (!unit)
        return {};
    // A side that must be an output is offered output kinds alone; otherwise the list holds the
    // other kinds as well, inputs first.
    const TIOTypeBroadArray& kinds = direction == ioDirectionOutput ? OutputBroadKinds() : AllBroadKindsInputsFirst();
    return RemoveUpperWordsOfTwoRegisterTypes(unit->GetIORegisterDescriptions(0, kinds));
}

namespace {

// Runs the step once the table is back in its loop, unless the table is
// gone by then (a register selector is modal: it is not opened inside the
// table's own editor call).
void Later(const TCellEditContext& context, std::function<void()> step)
{
    // The grid, or failing that the editor's parent, serves as context object of the timer: Qt
    // drops the call if that object is destroyed before the timer fires.
    QObject* anchor = context.Grid ? static_cast<QObject*>(context.Grid) : static_cast<QObject*>(context.Parent);
    if (!anchor) {
        // With no object to tie the timer to, the step runs at once.
        step();
        return;
    }
    QTimer::singleShot(0, anchor, std::move(step));
}

void OpenDropDown(TCellEditContext& context, IObjectInterface* row, int rowIndex, int fieldId,
                  const TIORegisterDescriptionArray& descriptions, int address, const TDisplayProperties& properties)
{
    TComboBoxIODropDown* dropDown = CreateIODropDown(context, row, rowIndex, fieldId);
    dropDown->setMaxVisibleItems(30);
    FillIODropDown(*dropDown, descriptions);
    SetIODropDownAddress(*dropDown, address);
    PlaceComboEditor(dropDown->currentIndex(), context, dropDown, properties);
    // Reporting is switched on after the list is filled and the present address selected, so that
    // what is reported from here on is the user's choice.
    dropDown->SetReportValue(true);
    // Its list opens by itself once the editor is in place.
    dropDown->DropDownSoon();
}

} // namespace

// Starts the editor that suits the field and the unit. Either a modal selector is scheduled, whose
// result goes straight to a setter, or an in-place editor is made, whose result comes back through
// EditorValueChanged.
void TIOAssociationBaseView::EditField(TCellEditContext& context, int listIndex, const TDisplayProperties& properties,
                                       int, int fieldId)
{
    const int row = listIndex - HeadingRowCount;
    if (!FAssociation || row < 0 || row >= GetDataRowCount() || !IsRowEditable(row))
        return;
    const TRegAssociation& entry = FRows.at(std::size_t(row));
    TUnit* remote = RemoteUnit();
    switch (fieldId) {
    case fidLocalNumber: {
        const int current = entry.Local.Register;
        const int count = RegistersPerRow(row);
        // Register and count are captured by value because FRows may be rebuilt before the step
        // runs, which would leave a reference into it stale. The units are asked for again inside
        // the step for the same reason.
        Later(context, [this, row, current, count] {
            const int chosen = SelectRegister(LocalUnit(), current, LocalDirection(), count, false);
            if (chosen >= 0)
                SetLocalFromEditor(row, chosen);
        });
        break;
    }
    case fidLocalName:
        if (LocalUnit())
            OpenDropDown(context, this, row, fieldId, DropDownDescriptions(LocalUnit(), LocalDirection()),
                         entry.Local.Register, properties);
        break;
    case fidRemoteNumber:
        // These units get the register selector. Another unit, or none, gets a plain number editor
        // from 0 to 65535, where an unset register of -1 starts at 0.
        if (remote && (remote->IsType240C() || remote->IsBroadcastGroup())) {
            const int current = entry.Remote.Register;
            const int count = RegistersPerRow(row);
            Later(context, [this, row, current, count] {
                const int chosen = SelectRegister(RemoteUnit(), current, RemoteDirection(), count, false);
                if (chosen >= 0)
                    SetRemoteFromEditor(row, chosen);
            });
        } else {
            CreateSpinEditorInRange(context, this, std::max(entry.Remote.Register, 0), {}, properties, fieldId, 0, row,
                                    0, 65535);
        }
        break;
    case fidRemoteName:
        // The cast gives null for a null unit as well, so without a remote unit neither branch
        // runs and the name cannot be edited.
        if (dynamic_cast<TUnit240C*>(remote)) {
            const int current = entry.Remote.Register;
            const int count = RegistersPerRow(row);
            Later(context, [this, row, current, count] {
                const int chosen = SelectRegister(RemoteUnit(), current, RemoteDirection(), count, false);
                if (chosen >= 0)
                    SetRemoteFromEditor(row, chosen);
            });
        } else if (remote) {
            OpenDropDown(context, this, row, fieldId, DropDownDescriptions(remote, RemoteDirection()),
                         entry.Remote.Register, properties);
        }
        break;
    default:
        break;
    }
}

// Receives the data row that was handed to the editor, not a list index. Editors other than the
// spin box and the I/O drop-down are ignored, so an unknown widget cannot overwrite a register
// with -1.
void TIOAssociationBaseView::EditorValueChanged(QWidget* editor, int rowIndex, int, int fieldId)
{
    int value = -1;
    if (auto* spin = AsSpinEditTemp(editor))
        value = spin->value();
    else if (auto* dropDown = qobject_cast<TComboBoxIODropDown*>(editor))
        value = GetIODropDownAddress(*dropDown);
    else
        return;
    if (IsLocalField(fieldId))
        SetLocalFromEditor(rowIndex, value);
    else
        SetRemoteFromEditor(rowIndex, value);
}

void TIOAssociationBaseView::Notify(TObjectMessage message)
{
    // FSaving is set while a view writes to its association. Without this test the view would
    // reload in the middle of its own save and announce the same edit twice.
    if (message.Code != omValueChanged || !FAssociation || message.Sender != FAssociation || FSaving)
        return;
    LoadFromAssociation();
    if (OnItemChanged)
        OnItemChanged();
}

// Binding is repeated on each call, but FAttached keeps the observer from being added a second
// time.
void TIOAssociationBaseView::AttachToModel()
{
    BindAssociation();
    if (FAssociation && !FAttached) {
        FAssociation->AddObserver(this);
        FAttached = true;
    }
}

void TIOAssociationBaseView::DetachFromModel()
{
    // The association may have been destroyed before its view, so it is tested before
    // RemoveObserver is called on it.
    if (FAssociation && FAttached && TObjectBasic::IsValidObject(FAssociation))
        FAssociation->RemoveObserver(this);
    FAttached = false;
}

void TIOAssociationBaseView::LoadView()
{
    LoadFromAssociation();
}

// ---- TIOAssociationSingleView -----------------------------------------------------------------

TIOAssociationSingleView::TIOAssociationSingleView(QObject* owner, TObjectBasic* object)
    : TIOAssociationBaseView(owner, object)
{}

// Sets the pointer that the loading, saving and editing methods test first; while it is null they
// do nothing.
void TIOAssociationSingleView::BindAssociation()
{
    TIOAssociationBaseView::BindAssociation();
    FSingle = AsIOAssociationSingle(GetBoundObject());
}

int TIOAssociationSingleView::GetLocalRegisterAt(int row) const
{
    return row == 0 && FSingle ? FSingle->GetLocalRegisterValue() : -1;
}

// Takes over just the sides that differ, so an unchanged register keeps its loaded description and
// the unit is not asked again.
void TIOAssociationSingleView::LoadFromAssociation()
{
    if (!FSingle)
        return;
    TRegAssociation& entry = FRows.front();
    if (entry.Local.Register != FSingle->GetLocalRegisterValue()) {
        entry.Local.Register = FSingle->GetLocalRegisterValue();
        entry.Local.Forget();
    }
    if (entry.Remote.Reference != FSingle->GetRemoteReference()) {
        entry.Remote.Reference = FSingle->GetRemoteReference();
        entry.Remote.Register = -1;
        // A numeric reference also gives the register: "#12" sets 12. A reference by name, or one
        // such as "#x", leaves -1, and the lookup by reference then has to supply the number.
        if (entry.Remote.Reference.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const int number = entry.Remote.Reference.mid(1).toInt(&ok);
            entry.Remote.Register = ok ? number : -1;
        }
        entry.Remote.Forget();
    }
}

void TIOAssociationSingleView::SetLocalFromEditor(int, int value)
{
    if (!FSingle)
        return;
    // The association reports the change while the setter runs; the flag makes Notify skip it, and
    // NotifyItemChanged below announces the edit once.
    FSaving = true;
    FSingle->SetLocalRegisterValue(value);
    FSaving = false;
    FRows.front().Local.Register = value;
    FRows.front().Local.Forget();
    NotifyItemChanged();
}

void TIOAssociationSingleView::SetRemoteReferenceFromEditor(int, const QString& text)
{
    if (!FSingle)
        return;
    FSaving = true;
    FSingle->SetRemoteReference(text);
    FSaving = false;
    // The reference is read back from the association instead of being taken from the text, so the
    // row shows what was stored. Forget follows because an unchanged reference would otherwise
    // keep its old description.
    LoadFromAssociation();
    FRows.front().Remote.Forget();
    NotifyItemChanged();
}

// Relies on the association alone; the single view keeps no check results for its row.
bool TIOAssociationSingleView::IsValid()
{
    return FSingle && FSingle->IsValid();
}

// Judges the remote side by its reference text instead of its register, since a reference by name
// has Register -1 and is still a choice.
bool TIOAssociationSingleView::IsPlaceholder(int, int fieldId) const
{
    const TRegAssociation& entry = FRows.front();
    switch (fieldId) {
    case fidLocalNumber:
        return entry.Local.Register < 1;
    case fidLocalInternalName:
    case fidLocalName:
        return LocalUnit() && entry.Local.Register < 1;
    case fidRemoteNumber:
        return entry.Remote.Reference.isEmpty();
    case fidRemoteInternalName:
    case fidRemoteName:
        return RemoteUnit() && entry.Remote.Reference.isEmpty();
    default:
        return false;
    }
}

QString TIOAssociationSingleView::CellTextAt(int row, int fieldId) const
{
    const TRegAssociationSide& local = LoadedLocal(row);
    const TRegAssociationSide& remote = LoadedRemote(row);
    switch (fieldId) {
    case fidLocalNumber:
        return IsPlaceholder(row, fieldId) ? QStringLiteral("...") : QString::number(local.Register);
    case fidLocalInternalName:
    case fidLocalName:
        if (!LocalUnit())
            return QString();
        return IsPlaceholder(row, fieldId) ? PleaseSelectText() : local.Description.Name;
    case fidRemoteNumber:
        if (IsPlaceholder(row, fieldId))
            return QStringLiteral("...");
        // The described register is preferred. Failing that, the text itself is shown without its
        // mark: "#ab" appears as "ab", and a name appears unchanged.
        if (remote.Description.Register >= 0)
            return QString::number(remote.Description.Register);
        return remote.Reference.startsWith(QLatin1Char('#')) ? remote.Reference.mid(1) : remote.Reference;
    case fidRemoteInternalName:
    case fidRemoteName:
        if (!RemoteUnit())
            return QString();
        return IsPlaceholder(row, fieldId) ? PleaseSelectText() : remote.Description.Name;
    default:
        return QString();
    }
}

TDisplayProperties TIOAssociationSingleView::SideStyle(int row, bool local, const TDisplayProperties& properties) const
{
    // The local side keeps its given style; an unknown local register is not marked here.
    if (local)
        return properties;
    // A reference the destination does not describe is drawn in red.
    const TRegAssociationSide& remote = LoadedRemote(row);
    const bool described = RemoteUnit() && remote.Description.IOType != IOTypeNone;
    return ErrorTextStyle(properties, !remote.Reference.isEmpty() && !described);
}

int TIOAssociationSingleView::DataImageIndex(int listIndex, int fieldId) const
{
    if (fieldId == fidRemoteImage && FRows.front().Remote.Reference.isEmpty())
        return -1;
    // The base method would show no picture for a Register of -1, which a reference by name has,
    // so the type comes from the description instead.
    if (fieldId == fidRemoteImage) {
        const TRegAssociationSide& remote = LoadedRemote(0);
        return DrawIOTypeImage(remote.Description.IOType, remote.Description.UsageCount > 0);
    }
    return TIOAssociationBaseView::DataImageIndex(listIndex, fieldId);
}

void TIOAssociationSingleView::EditField(TCellEditContext& context, int listIndex, const TDisplayProperties& properties,
                                         int, int fieldId)
{
    const int row = listIndex - HeadingRowCount;
    // The single view has one data row, so another index, including the heading's -1, opens no
    // editor.
    if (!FSingle || row != 0)
        return;
    const TRegAssociation& entry = FRows.front();
    TUnit* remote = RemoteUnit();
    switch (fieldId) {
    case fidLocalNumber: {
        const int current = entry.Local.Register;
        Later(context, [this, current] {
            const int chosen = SelectRegister(LocalUnit(), current, LocalDirection(), 1, true);
            if (chosen >= 0)
                SetLocalFromEditor(0, chosen);
        });
        break;
    }
    case fidLocalName:
        if (LocalUnit())
            OpenDropDown(context, this, row, fieldId,
                         LocalUnit()->GetIORegisterDescriptions(0, AllBroadKindsInputsFirst()), entry.Local.Register,
                         properties);
        break;
    case fidRemoteNumber:
        if (remote && remote->IsType240C()) {
            const int current = LoadedRemote(0).Description.Register;
            Later(context, [this, current] {
                // The chosen number is stored as a reference: 17 becomes "#17".
                const int chosen = SelectRegister(RemoteUnit(), current, RemoteDirection(), 1, true);
                if (chosen >= 0)
                    SetRemoteReferenceFromEditor(0, QStringLiteral("#") + QString::number(chosen));
            });
        } else {
            const TRegAssociationSide& side = LoadedRemote(0);
            // A missing register starts at 0, and one above the editor's range is brought down to
            // 255.
            const int start = std::clamp(side.Description.Register >= 0 ? side.Description.Register : 0, 0, 255);
            CreateSpinEditorInRange(context, this, start, {}, properties, fieldId, 0, row, 0, 255);
        }
        break;
    case fidRemoteName:
        if (dynamic_cast<TUnit240C*>(remote)) {
            const int current = LoadedRemote(0).Description.Register;
            Later(context, [this, current] {
                const int chosen = SelectRegister(RemoteUnit(), current, RemoteDirection(), 1, true);
                if (chosen >= 0)
                    SetRemoteReferenceFromEditor(0, QStringLiteral("#") + QString::number(chosen));
            });
        } else if (remote) {
            OpenDropDown(context, this, row, fieldId, remote->GetIORegisterDescriptions(0, OutputBroadKinds()),
                         LoadedRemote(0).Description.Register, properties);
        }
        break;
    default:
        break;
    }
}

// Differs from the base in turning a remote number into a "#" reference, and in ignoring a
// negative one, which would make a reference such as "#-1".
void TIOAssociationSingleView::EditorValueChanged(QWidget* editor, int rowIndex, int, int fieldId)
{
    int value = -1;
    if (auto* spin = AsSpinEditTemp(editor))
        value = spin->value();
    else if (auto* dropDown = qobject_cast<TComboBoxIODropDown*>(editor))
        value = GetIODropDownAddress(*dropDown);
    else
        return;
    if (IsLocalField(fieldId))
        SetLocalFromEditor(rowIndex, value);
    else if (value >= 0)
        SetRemoteReferenceFromEditor(rowIndex, QStringLiteral("#") + QString::number(value));
}

// ---- TIOAssociationBlockView ------------------------------------------------------------------

TIOAssociationBlockView::TIOAssociationBlockView(QObject* owner, TObjectBasic* object)
    : TIOAssociationBaseView(owner, object)
{
    // The rows are the view's own copy, and just the first one is chosen by the user; RebuildRows
    // computes the others.
    FWorkingCopy = true;
    FFirstRowOnly = true;
}

void TIOAssociationBlockView::BindAssociation()
{
    TIOAssociationBaseView::BindAssociation();
    FBlock = AsIOAssociationBlock(GetBoundObject());
}

// While either start is missing a block shows one row, although FRows keeps its full size. With 8
// rows and no remote start, 1 is shown, and the other 7 appear once the start is chosen.
int TIOAssociationBlockView::GetDataRowCount() const
{
    if (FRows.empty())
        return 0;
    const TRegAssociation& first = FRows.front();
    if (first.Local.Register < 0 || first.Remote.Register < 0)
        return 1;
    return int(FRows.size());
}

int TIOAssociationBlockView::Step() const
{
    return RegistersPerValueOf(LoadedLocal(0).Description);
}

// Bits may form the longest blocks. An unset or undescribed first register gets the same wide
// limit, so the count is not restricted before the type is known.
int TIOAssociationBlockView::GetMaxRegisterCount() const
{
    const TRegAssociationSide& first = LoadedLocal(0);
    if (first.Register <= 0 || first.Description.IOType == IOTypeNone || IsBitIOType(TIOType(first.Description.IOType)))
        return 1024;
    return 64;
}

// Keeps the first row with its loaded description and computes the rest. With step 2, local 100
// and remote 200, the next rows are 102/202 and 104/204; a missing start gives -1 in that side of
// the further rows. At least one row remains, and the new rows still have to be checked by the
// caller.
void TIOAssociationBlockView::RebuildRows(int rowCount)
{
    rowCount = std::max(rowCount, 1);
    // Copied because assign destroys the old rows; it must be back in place before Step() reads
    // its description.
    TRegAssociation first = FRows.front();
    FRows.assign(std::size_t(rowCount), TRegAssociation());
    FRows.front() = first;
    const int step = Step();
    for (int i = 1; i < rowCount; ++i) {
        TRegAssociation& entry = FRows.at(std::size_t(i));
        entry.Local.Register = first.Local.Register < 0 ? -1 : first.Local.Register + step * i;
        entry.Remote.Register = first.Remote.Register < 0 ? -1 : first.Remote.Register + step * i;
    }
}

void TIOAssociationBlockView::SaveToAssociation()
{
    if (!FBlock)
        return;
    const TRegAssociationSide& first = LoadedLocal(0);
    // Tells whether a row stands for one register. That holds for one-register values and also for
    // a lone row that starts on an upper word, which covers just that half.
    const bool one =
        RegistersPerValueOf(first.Description) == 1 || (FRows.size() < 2 && first.Description.UpperWord != 0);
    FSaving = true;
    FBlock->SetLocalStart(first.Register);
    FBlock->SetRemoteStart(FRows.front().Remote.Register);
    // The association counts registers, not rows: 3 rows of two-register values are stored as 6.
    FBlock->SetCount((one ? 1 : 2) * int(FRows.size()));
    FSaving = false;
}

void TIOAssociationBlockView::LoadFromAssociation()
{
    if (!FBlock)
        return;
    TRegAssociation& first = FRows.front();
    if (first.Local.Register != FBlock->GetLocalStart()) {
        first.Local.Register = FBlock->GetLocalStart();
        first.Local.Forget();
    }
    if (first.Remote.Register != FBlock->GetRemoteStart()) {
        first.Remote.Register = FBlock->GetRemoteStart();
        first.Remote.Forget();
    }
    const int count = FBlock->GetCount();
    // An odd count is rounded up so that the last register keeps a row: 5 registers in steps of 2
    // give 3 rows. A count of 0 is raised to one row by RebuildRows.
    const int rows = Step() == 1 ? count : (count + 1) / 2;
    RebuildRows(rows);
    for (int i = 0; i < int(FRows.size()); ++i)
        CheckRow(i);
}

// Both starts are settled together, because moving one can require moving the other. The local
// start is aligned first, since its description decides the step and which half of a value the
// remote start must match.
void TIOAssociationBlockView::ChooseStarts(int localStart, int remoteStart)
{
    TUnit* local = LocalUnit();
    const int rows = int(FRows.size());
    if (local && localStart > 0) {
        const TIORegisterDescription chosen = local->GetIORegisterDescription(localStart);
        // A start on the upper half of a value is moved to the lower one, so 41 becomes 40. A
        // single row whose type is not a two-register type may stay on the upper word.
        if (chosen.UpperWord && (IsTwoRegisterTypeCode(chosen.IOType) || rows > 1))
            localStart -= 1;
    }
    TRegAssociation& first = FRows.front();
    first.Local.Register = localStart;
    first.Local.Forget();
    const TIORegisterDescription localDescription = LoadedLocal(0).Description;
    TUnit* remote = RemoteUnit();
    if (Step() == 2 && remote && remoteStart >= 0) {
        const TIORegisterDescription target = remote->GetIORegisterDescription(remoteStart);
        // Both sides must begin on the same half of a value. With the local side on a lower word,
        // remote 201 on an upper word becomes 200; with the local side on an upper word, remote
        // 200 on a lower word becomes 201.
        if (RegistersPerValueOf(target) == 2) {
            if (target.UpperWord && !localDescription.UpperWord)
                remoteStart -= 1;
            else if (localDescription.UpperWord && !target.UpperWord)
                remoteStart += 1;
        }
    }
    first.Remote.Register = remoteStart;
    first.Remote.Forget();
    RebuildRows(rows);
    for (int i = 0; i < int(FRows.size()); ++i)
        CheckRow(i);
    // Saved after the rows are rebuilt, because the stored count is worked out from the size of
    // FRows.
    SaveToAssociation();
    NotifyItemChanged();
}

void TIOAssociationBlockView::SetLocalFromEditor(int, int value)
{
    // Hands over the unchanged remote start too, so that it is aligned again with the new local
    // one.
    ChooseStarts(value, FRows.front().Remote.Register);
}

void TIOAssociationBlockView::SetRemoteFromEditor(int, int value)
{
    ChooseStarts(FRows.front().Local.Register, value);
}

// The count is in rows and is held to at least 1 by RebuildRows. No upper limit is applied here;
// the frame compares the stored register count with GetMaxRegisterCount.
void TIOAssociationBlockView::SetRowCount(int count)
{
    RebuildRows(count);
    for (int i = 0; i < int(FRows.size()); ++i)
        CheckRow(i);
    SaveToAssociation();
    NotifyItemChanged();
}

void TIOAssociationBlockView::CheckSide(int row, bool local)
{
    TRegAssociationSide& side = local ? FRows.at(std::size_t(row)).Local : FRows.at(std::size_t(row)).Remote;
    side.Status.Clear();
    side.Status.Checked = true;
    TUnit* unit = local ? LocalUnit() : RemoteUnit();
    // A side without a unit or register counts as checked and free of errors: there is nothing to
    // judge yet.
    if (!unit || (local ? side.Register <= 0 : side.Register < 0))
        return;
    // The rows are measured against the range of the first register, since a block must stay
    // within one range. With a range ending at 99 and a start of 98 in steps of 1, rows 98 and 99
    // pass while 100 and 101 get the error.
    const TRegAssociationSide& first = Side(0, local);
    if (first.RangeFound) {
        if (!InRange(first.Range, side.Register))
            side.Status.AddError(NotInMappingText());
        return;
    }
    // Reached when the first register belongs to no range, which puts an error on the whole block,
    // not just on its first row.
    side.Status.AddError(row == 0 ? InvalidAddressText() : InvalidStartAddressText());
}

void TIOAssociationBlockView::CheckLocalSide(int row)
{
    CheckSide(row, true);
}

void TIOAssociationBlockView::CheckRemoteSide(int row)
{
    CheckSide(row, false);
}

void TIOAssociationBlockView::CheckRow(int row)
{
    if (row < 0 || row >= RowCountOfCopy())
        return;
    // The lookups come before the checks, because the checks read RangeFound and Range.
    EnsureLocal(row);
    EnsureRemote(row);
    CheckLocalSide(row);
    CheckRemoteSide(row);
}

TDisplayProperties TIOAssociationBlockView::SideStyle(int row, bool local, const TDisplayProperties& properties) const
{
    const bool error = Side(row, local).Status.HasError();
    if (row == 0)
        return ErrorTextStyle(properties, error);
    // Computed rows have their own look: light red on an error, otherwise the style for derived
    // values that sets them apart from the first row.
    return error ? Coloured(properties, LightRed) : DerivedTextStyle(properties, true);
}

// ---- TIOAssociationRandomView -----------------------------------------------------------------

TIOAssociationRandomView::TIOAssociationRandomView(QObject* owner, TObjectBasic* object)
    : TIOAssociationBaseView(owner, object)
{
    FWorkingCopy = true;
}

void TIOAssociationRandomView::BindAssociation()
{
    TIOAssociationBaseView::BindAssociation();
    FRandom = AsIOAssociationRandom(GetBoundObject());
}

void TIOAssociationRandomView::SetRemoteUnit(TUnit* unit)
{
    // Compared before the base call, which changes what RemoteUnit() returns.
    const bool changed = RemoteUnit() != unit;
    TIOAssociationBaseView::SetRemoteUnit(unit);
    if (changed) {
        LoadView();
        // The base has already announced the change, but with the rows as they were before
        // LoadView, so it is announced again for the new ones.
        NotifyItemChanged();
    }
}

int TIOAssociationRandomView::RegistersPerRow(int row) const
{
    if (row < 0 || row >= RowCountOfCopy())
        return 1;
    const TIORegisterDescription& description = LoadedLocal(row).Description;
    // Two registers just for a row on the lower word of a two-register value; a row on the upper
    // word stands for that one register.
    return RegistersPerValueOf(description) == 2 && !description.UpperWord ? 2 : 1;
}

// Folds the two pairs of a two-register value into one row. If 100 is the lower word of such a
// value, the pairs 100/200 and 101/201 become the row 100/200, while 100/200 and 101/205 stay two
// rows because the remote side does not continue.
void TIOAssociationRandomView::RowsFromPairs()
{
    FRows.clear();
    if (!FRandom)
        return;
    TUnit* local = LocalUnit();
    const TIORegs& pairs = FRandom->RegisterPairs();
    for (int i = 0; i < pairs.size(); ++i) {
        TRegAssociation entry;
        entry.Local.Register = pairs.at(i).LocalRegister;
        entry.Remote.Register = pairs.at(i).RemoteRegister;
        FRows.push_back(entry);
        if (!local || i + 1 >= pairs.size() || entry.Local.Register <= 0)
            continue;
        const TIORegisterDescription description = local->GetIORegisterDescription(entry.Local.Register);
        if (RegistersPerValueOf(description) != 2 || description.UpperWord)
            continue;
        const TIORegPair& next = pairs.at(i + 1);
        // Two pairs without a remote register also belong together, so a value whose target is not
        // chosen yet is still one row.
        const bool remoteContinues =
            entry.Remote.Register < 0 ? next.RemoteRegister < 0 : next.RemoteRegister == entry.Remote.Register + 1;
        // Steps over the second pair, which the row just added already covers.
        if (next.LocalRegister == entry.Local.Register + 1 && remoteContinues)
            ++i;
    }
    // An association without pairs still shows one blank row in which the user can choose.
    if (FRows.empty())
        FRows.resize(1);
    for (int row = 0; row < RowCountOfCopy(); ++row)
        CheckRow(row);
}

// The reverse of RowsFromPairs: a row 100/200 on a two-register value becomes 100/200 and 101/201,
// and other rows become one pair each.
TIORegs TIOAssociationRandomView::ExpandRows() const
{
    TIORegs pairs;
    TUnit* remote = RemoteUnit();
    for (int row = 0; row < RowCountOfCopy(); ++row) {
        const TRegAssociationSide& local = LoadedLocal(row);
        const int reg = local.Register;
        const int target = FRows.at(std::size_t(row)).Remote.Register;
        const TIORegisterDescription& description = local.Description;
        int first = reg;
        bool two = false;
        if (RegistersPerValueOf(description) == 2) {
            if (!description.UpperWord) {
                two = true;
            } else if (IsTwoRegisterTypeCode(description.IOType)) {
                // A row that names the upper word of a two-register type still stands for the
                // whole value, so row 101 is written from 100 on.
                two = true;
                first = reg - 1;
            }
        }
        if (!two) {
            pairs.append({reg, target});
            continue;
        }
        int remoteFirst = target;
        // The remote pair must also begin on the lower word: a target of 201 that is an upper word
        // is written as 200 and 201.
        if (remote && target >= 0 && remote->GetIORegisterDescription(target).UpperWord)
            remoteFirst = target - 1;
        pairs.append({first, remoteFirst});
        // A missing remote register stays -1 in both pairs; adding 1 to it would give 0, which is
        // a real remote address.
        pairs.append({first + 1, remoteFirst < 0 ? -1 : remoteFirst + 1});
    }
    return pairs;
}

void TIOAssociationRandomView::SaveToAssociation()
{
    if (!FRandom)
        return;
    FSaving = true;
    FRandom->SetRegisterPairs(ExpandRows());
    FSaving = false;
}

void TIOAssociationRandomView::LoadFromAssociation()
{
    RowsFromPairs();
}

// The order matters: the association's pairs are normalised, folded into rows, written back in
// expanded form so that both halves of a value are present, and read again so that the rows match
// what is stored. Duplicates are removed last.
void TIOAssociationRandomView::LoadView()
{
    if (!FRandom)
        return;
    FRandom->NormaliseTwoRegisterPairs();
    RowsFromPairs();
    for (int row = 0; row < RowCountOfCopy(); ++row)
        CheckRow(row);
    FRandom->SetRegisterPairsQuiet(ExpandRows());
    RowsFromPairs();
    for (std::size_t i = 0; i < FRows.size(); ++i)
        for (std::size_t j = FRows.size() - 1; j > i; --j)
            if (FRows.at(j).Local.Register == FRows.at(i).Local.Register &&
                FRows.at(j).Remote.Register == FRows.at(i).Remote.Register)
                FRows.erase(FRows.begin() + std::ptrdiff_t(j));
}

// Rebuilds the rows from the pairs as reported, without the writing back and removal of duplicates
// that LoadView does. FSaving filters out this view's own saves as in the base.
void TIOAssociationRandomView::Notify(TObjectMessage message)
{
    if (message.Code != omValueChanged || !FRandom || message.Sender != FRandom || FSaving)
        return;
    RowsFromPairs();
    if (OnItemChanged)
        OnItemChanged();
}

// Just the local side is forgotten, so the remote description stays loaded. The other setter does
// the same for the remote side.
void TIOAssociationRandomView::SetLocalFromEditor(int row, int value)
{
    if (row < 0 || row >= RowCountOfCopy())
        return;
    TRegAssociationSide& side = FRows.at(std::size_t(row)).Local;
    side.Register = value;
    side.Forget();
    CheckRow(row);
    SaveToAssociation();
    NotifyItemChanged();
}

void TIOAssociationRandomView::SetRemoteFromEditor(int row, int value)
{
    if (row < 0 || row >= RowCountOfCopy())
        return;
    TRegAssociationSide& side = FRows.at(std::size_t(row)).Remote;
    side.Register = value;
    side.Forget();
    CheckRow(row);
    SaveToAssociation();
    NotifyItemChanged();
}

// The count is in rows, held between 1 and the maximum. New rows are blank and go to the end, and
// surplus rows are cut from the end whether or not they are filled.
void TIOAssociationRandomView::SetRowCount(int count)
{
    count = std::clamp(count, 1, GetMaxRegisterCount());
    while (RowCountOfCopy() < count)
        FRows.emplace_back();
    while (RowCountOfCopy() > count)
        FRows.pop_back();
    SaveToAssociation();
    NotifyItemChanged();
}

void TIOAssociationRandomView::AddRow()
{
    // At the maximum the request is ignored without a change or a notice.
    if (RowCountOfCopy() >= GetMaxRegisterCount())
        return;
    FRows.emplace_back();
    SaveToAssociation();
    NotifyItemChanged();
}

void TIOAssociationRandomView::DeleteRow(int row)
{
    // The last remaining row cannot be deleted, so FRows keeps at least one row.
    if (row < 0 || row >= RowCountOfCopy() || RowCountOfCopy() < 2)
        return;
    FRows.erase(FRows.begin() + row);
    SaveToAssociation();
    NotifyItemChanged();
}

// Works on the association, not on FRows. FSaving is not set, so a change reported by the
// association reaches Notify and rebuilds the rows.
void TIOAssociationRandomView::RemoveEmptyRows()
{
    if (FRandom)
        FRandom->RemoveEmptyPairs();
}

void TIOAssociationRandomView::CheckSide(int row, bool local)
{
    TRegAssociationSide& side = local ? FRows.at(std::size_t(row)).Local : FRows.at(std::size_t(row)).Remote;
    side.Status.Clear();
    side.Status.Checked = true;
    TUnit* unit = local ? LocalUnit() : RemoteUnit();
    if (!unit || (local ? side.Register <= 0 : side.Register < 0))
        return;
    // Random rows are independent, so each is tested against the range of its own register, not
    // that of the first row as in a block.
    if (!side.RangeFound || !InRange(side.Range, side.Register))
        side.Status.AddError(RandomInvalidAddressText());
}

void TIOAssociationRandomView::CheckLocalSide(int row)
{
    CheckSide(row, true);
}

void TIOAssociationRandomView::CheckRemoteSide(int row)
{
    CheckSide(row, false);
}

void TIOAssociationRandomView::CheckRow(int row)
{
    if (row < 0 || row >= RowCountOfCopy())
        return;
    // The range has to be looked up before the checks, which would otherwise report an address
    // whose range was not asked for.
    EnsureLocal(row);
    EnsureRemote(row);
    CheckLocalSide(row);
    CheckRemoteSide(row);
}

// ---- The grid item classes ----------------------------------------------------------------------

TIOAssociationViewPtr NewIOAssociationSingleView(QObject* ownerGrid, TIOAssociationBase* association)
{
    // The caller receives the owning pointer and must keep it while the grid shows the item, as
    // the frame does in FItems. The association's kind is not tested here; the typed pointer is
    // set later by BindAssociation.
    return TListViewItem::CreateUnindexed<TIOAssociationSingleView>(ownerGrid, association);
}

TIOAssociationViewPtr NewIOAssociationBlockView(QObject* ownerGrid, TIOAssociationBase* association)
{
    return TListViewItem::CreateUnindexed<TIOAssociationBlockView>(ownerGrid, association);
}

TIOAssociationViewPtr NewIOAssociationRandomView(QObject* ownerGrid, TIOAssociationBase* association)
{
    return TListViewItem::CreateUnindexed<TIOAssociationRandomView>(ownerGrid, association);
}
