/*
 * Keeps the fail-safe blocks of a unit and writes them to its configuration as rows of seven
 * columns. Each block holds its values in fields whose names, ranges and defaults are set in the
 * constructor. The overlap rule is enforced in Assign, which asks the owner list; new blocks from
 * AddFailure and edits from AssignFromView both pass through it before anything is stored. The
 * overlap test itself is shared with the sensitivity blocks.
 */
#include "n8model/blocks/UpdateFailures.h"

#include "foundation/text/ModbusFunctions.h"
#include "n8model/N8ViewClasses.h"
#include "n8model/blocks/SensitivityBlocks.h"
#include "n8model/core/FieldBinding.h"

namespace {

// Names the table in the container tag and again in the warning after a load, so that both speak
// of the same table.
const QString UpdateFailuresTable = QStringLiteral("ConfigTable");

} // namespace

TUpdateFailure::TUpdateFailure(IObjectInterface* owner) : TFieldElementsObject(owner)
{
    // The limits leave the values at zero: a new block holds zeros until it
    // is given its values; the defaults serve the project reader and the
    // writer.
    FAddress = NewField<TFieldInteger>(QStringLiteral("Address"), [](TFieldInteger& field) {
        field.SetDatabaseElementName(QStringLiteral("FirstRegister"));
        field.SetRange(1, 65535, 1);
    });
    FCount = NewField<TFieldInteger>(QStringLiteral("Count"), [](TFieldInteger& field) {
        field.SetDatabaseElementName(QStringLiteral("Count"));
        field.SetRange(1, 65535, 1);
    });
    FTimeOut = NewField<TFieldInteger>(QStringLiteral("TimeOut"), [](TFieldInteger& field) {
        field.SetDatabaseElementName(QStringLiteral("TimeOut"));
        field.SetRange(0, 172800, 600);
    });
    FInitialiseAtStartup = NewField<TFieldBoolean>(QStringLiteral("InitialiseAtStartup"), [](TFieldBoolean& field) {
        field.SetDatabaseElementName(QStringLiteral("InitialiseAtStart"));
    });
    FStateStartup = NewField<TFieldDouble>(QStringLiteral("StateStartup"), [](TFieldDouble& field) {
        field.SetDatabaseElementName(QStringLiteral("StateStartup"));
        field.SetRange(-10000, 10000, 0);
    });
    FInvalidate = NewField<TFieldBoolean>(QStringLiteral("Invalidate"), [](TFieldBoolean& field) {
        field.SetDatabaseElementName(QStringLiteral("InvalidateOnFail"));
    });
    FStateFail = NewField<TFieldDouble>(QStringLiteral("StateFail"), [](TFieldDouble& field) {
        field.SetDatabaseElementName(QStringLiteral("StateFail"));
        field.SetRange(-10000, 10000, 0);
    });
    // Seven fields, the column count that WriteToConfiguration passes on; a field added here needs
    // that number raised with it.
    TFieldDynamic* const fields[] = {FAddress,      FCount,      FTimeOut,  FInitialiseAtStartup,
                                     FStateStartup, FInvalidate, FStateFail};
    GetFieldList()->AddFields(fields);
    SetEditFormClass(N8ViewClasses().UpdateFailureForm);
    SetListItemClass(N8ViewClasses().UpdateFailureRow);
    SetListDataItemClass(N8ViewClasses().UpdateFailureDataRow);
}

qint32 TUpdateFailure::GetAddress() const
{
    return FAddress->GetValue();
}

qint32 TUpdateFailure::GetCount() const
{
    return FCount->GetValue();
}

qint32 TUpdateFailure::GetTimeOut() const
{
    return FTimeOut->GetValue();
}

double TUpdateFailure::GetStateFail() const
{
    return FStateFail->GetValue();
}

double TUpdateFailure::GetStateStartup() const
{
    return FStateStartup->GetValue();
}

bool TUpdateFailure::GetInvalidate() const
{
    return FInvalidate->GetValue();
}

bool TUpdateFailure::GetInitialiseAtStartup() const
{
    return FInitialiseAtStartup->GetValue();
}

// Nil for a block whose owner is absent or is not a fail-safe list, since dynamic_cast passes nil
// through both steps.
TUpdateFailures* TUpdateFailure::GetFailures() const
{
    return TUpdateFailures::AsUpdateFailures(dynamic_cast<TObjectBasic*>(GetOwner()));
}

// Judged by the first register alone; the rest of the run is not looked at.
bool TUpdateFailure::IsBitBlock() const
{
    return IsModbusBitAddress(GetAddress());
}

// Without an owner list the overlap check is skipped and the values are set directly. With one,
// the check precedes the first SetValue, so an overlap leaves all seven old values. For example,
// with 40001 count 10 at index 0, another block given 40010 count 2 raises EUFOverlap(1).
void TUpdateFailure::Assign(qint32 address, qint32 count, qint32 timeOut, double stateFail, double stateStartup,
                            bool invalidate, bool initialiseAtStartup)
{
    if (const TUpdateFailures* failures = GetFailures()) {
        const int overlap = failures->FindOverlap(this, address, count);
        if (overlap >= 0)
            throw EUFOverlap(overlap + 1);
    }
    FAddress->SetValue(address);
    FCount->SetValue(count);
    FTimeOut->SetValue(timeOut);
    FStateFail->SetValue(stateFail);
    FStateStartup->SetValue(stateStartup);
    FInvalidate->SetValue(invalidate);
    FInitialiseAtStartup->SetValue(initialiseAtStartup);
}

// An overlap throws out of Assign before anything is saved, and observers hear of the change only
// after the batch is committed.
void TUpdateFailure::AssignFromView(IObjectInterface* view, qint32 address, qint32 count, qint32 timeOut,
                                    double stateFail, double stateStartup, bool invalidate, bool initialiseAtStartup)
{
    Assign(address, count, timeOut, stateFail, stateStartup, invalidate, initialiseAtStartup);
    {
        TDocumentSaveBatch batch;
        SaveToDatabase(false);
        batch.Commit();
    }
    // The block is the sender here, whereas a sensitivity block names its list.
    NotifyObservers(this, omValueChanged, view);
}

void TUpdateFailure::WriteToConfiguration(TXMLBase* document, TXMLNode table, bool deep, TConfigVersion version,
                                          TXMLNode& row)
{
    GetFieldList()->WriteRowToConfig(document, table, deep, version, row);
}

// ---- TUpdateFailures ---------------------------------------------------------------------

TUpdateFailures::TUpdateFailures(IObjectInterface* ownerUnit) : TConfigTableList(ownerUnit)
{
    SetMaxCount(MaxBlocks);
    SetItemClass(&MakeObjectOfClass<TUpdateFailure>);
    // The rows sit two levels down: the group is the list's own node, and the table inside it is
    // described separately as the container.
    SetXMLTagDescription(QStringLiteral("group"), QStringLiteral("name"), QStringLiteral("FailSafe"));
    SetContainerTagDescription(QStringLiteral("table"), QStringLiteral("name"), UpdateFailuresTable);
    SetItemEditFormClass(N8ViewClasses().UpdateFailureForm);
    SetListItemClass(N8ViewClasses().UpdateFailureRow);
    SetListFrameClass(N8ViewClasses().UpdateFailuresFrame);
    SetTreeItemClass(FindViewClass<TTreeViewItemClass>(QStringLiteral("TTreeViewUnitUpdateFailures")));
}

TUpdateFailure* TUpdateFailures::Failure(int index) const
{
    return TUpdateFailure::AsUpdateFailure(GetItem(index));
}

// A block that still holds its initial zeros has count 0 and so overlaps nothing. With nil for
// block the range is tested against every entry.
int TUpdateFailures::FindOverlap(const TUpdateFailure* block, qint32 address, qint32 count) const
{
    for (int i = 0; i < GetCount(); ++i) {
        const TUpdateFailure* other = Failure(i);
        if (other && other != block && RegisterBlocksOverlap(other->GetAddress(), other->GetCount(), address, count))
            return i;
    }
    return -1;
}

TUpdateFailure* TUpdateFailures::AddFailure(IObjectInterface* view, qint32 address, qint32 count, qint32 timeOut,
                                            double stateFail, double stateStartup, bool invalidate,
                                            bool initialiseAtStartup)
{
    // The owner is given at construction so that Assign can check against the list before the
    // block is in it. On an overlap the unique_ptr frees the block, and AddItem is never reached.
    auto block = std::make_unique<TUpdateFailure>(this);
    block->Assign(address, count, timeOut, stateFail, stateStartup, invalidate, initialiseAtStartup);
    return static_cast<TUpdateFailure*>(AddItem(std::move(block), QStringLiteral("tr"), view, false));
}

void TUpdateFailures::WriteToConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version,
                                           TXMLNode& ownNode)
{
    if (!document || !node)
        return;
    // The caller gets the group back in ownNode, not the table inside it.
    ownNode = FindOrAddConfigNode(document, node);
    TXMLNode table = TXMLBase::FindOrAddChildByDescription(ownNode, GetContainerTagDescription(), true, true);
    WriteTableRows(document, table, 7, deep, version);
}

// No default blocks follow, unlike the sensitivity list, so a list may stay empty after a load.
void TUpdateFailures::LoadConfiguration(TXMLBase* document, TXMLNode node, TXMLNode& ownNode, bool deep,
                                        TConfigVersion version)
{
    TObjectListBase::LoadConfiguration(document, node, ownNode, deep, version);
    FSkipped.Warn(UpdateFailuresTable);
}
