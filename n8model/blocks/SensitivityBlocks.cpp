/*
 * Keeps runs of registers that share a sensitivity, and carries them between memory, the project
 * XML and the unit configuration. A block holds its values in three fields, while its owner list
 * judges whether a range is free, because that takes a look at the other blocks. Assign and
 * AddBlockWithNode check first, then set the values, save and notify, so a refused value changes
 * nothing. Loading and saving a block have no effect until it is bound to its project node.
 */
#include "n8model/blocks/SensitivityBlocks.h"

#include "foundation/objects/ObjectChange.h"
#include "n8model/N8ViewClasses.h"

namespace {

const QString TableName = QStringLiteral("Sensitivity");

} // namespace

bool RegisterBlocksOverlap(qint32 b, qint32 n, qint32 a, qint32 c)
{
    if (n < 1 || c < 1)
        return false;
    if (a == b)
        return true;
    // The earlier run overlaps when its last register reaches the start of the later one: 30001
    // with count 12 ends at 30012, so a range from 30012 overlaps and one from 30013 does not. The
    // sum is taken in 64 bits, since start plus count can exceed a qint32.
    if (b < a)
        return !(qint64(b) + n - 1 < a);
    return !(qint64(a) + c - 1 < b);
}

// ---- TSensitivityBlock ------------------------------------------------------------

TSensitivityBlock::TSensitivityBlock(IObjectInterface* owner) : TObjectBase(owner)
{
    FRegLocal = NewField<TFieldInteger>(QStringLiteral("RegLocal"), [](TFieldInteger& field) {
        field.SetDatabaseElementName(QStringLiteral("FirstRegister"));
    });
    FCount = NewField<TFieldInteger>(
        QStringLiteral("Count"), [](TFieldInteger& field) { field.SetDatabaseElementName(QStringLiteral("Count")); });
    FSensitivity = NewField<TFieldDouble>(QStringLiteral("Sensitivity"), [](TFieldDouble& field) {
        field.SetDatabaseElementName(QStringLiteral("Sensitivity"));
    });
    TFieldDynamic* const fields[] = {FRegLocal, FCount, FSensitivity};
    GetFieldList()->AddFields(fields);
    // A block with no sensitivity list as its owner gets no row class here.
    if (GetBlocks())
        SetListItemClass(N8ViewClasses().SensitivityBlockRow);
}

qint32 TSensitivityBlock::GetRegLocal() const
{
    return FRegLocal->GetValue();
}

qint32 TSensitivityBlock::GetCount() const
{
    return FCount->GetValue();
}

double TSensitivityBlock::GetSensitivity() const
{
    return FSensitivity->GetValue();
}

void TSensitivityBlock::SetRegLocal(qint32 value)
{
    FRegLocal->SetValue(value);
}

void TSensitivityBlock::SetCount(qint32 value)
{
    FCount->SetValue(value);
}

void TSensitivityBlock::SetSensitivity(double value)
{
    FSensitivity->SetValue(value);
}

TSensitivityBlocks* TSensitivityBlock::GetBlocks() const
{
    return dynamic_cast<TSensitivityBlocks*>(GetOwner());
}

void TSensitivityBlock::CheckSensitivity(double sensitivity)
{
    // What is stored must load again: the project reader takes 0 for a
    // value outside its range.
    const TFloatRange limits = GetSensitivityLimits();
    // Written as a negated range test because a NaN fails both comparisons and must be refused
    // too; testing for below Minimum or above Maximum would let it through.
    if (!(sensitivity >= limits.Minimum && sensitivity <= limits.Maximum))
        throw ESensBVal();
}

bool TSensitivityBlock::DoesNotOverlap(qint32 first, qint32 count) const
{
    return !RegisterBlocksOverlap(GetRegLocal(), GetCount(), first, count);
}

void TSensitivityBlock::SetValues(qint32 first, qint32 count, double sensitivity)
{
    SetRegLocal(first);
    SetCount(count);
    SetSensitivity(sensitivity);
}

// A block without an owner list is left unchanged, without an error. Both checks come before
// SetValues, so a throw from them leaves the old values in place.
void TSensitivityBlock::Assign(IObjectInterface* view, qint32 first, qint32 count, double sensitivity)
{
    TSensitivityBlocks* blocks = GetBlocks();
    if (!blocks)
        return;
    CheckSensitivity(sensitivity);
    // The block itself is left out of the search, so its new range may overlap its old one.
    const int overlap = blocks->FindOverlap(this, first, count);
    if (overlap >= 0)
        throw ESensOverlap(overlap + 1);
    SetValues(first, count, sensitivity);
    {
        TDocumentSaveBatch batch;
        SaveToDatabase(false);
        batch.Commit();
    }
    NotifyObservers(blocks, omValueChanged, view);
}

// Answers 0 also when the block is in no list, no form class is installed or the class makes no
// dialog.
int TSensitivityBlock::EditInDialog(QObject* owner)
{
    if (!GetBlocks())
        return 0;
    const TFormViewClass* form = N8ViewClasses().SensitivityBlockForm;
    std::unique_ptr<IViewForm> dialog = form ? form->CreateForListItem(owner, this, GetBlocks()) : nullptr;
    return dialog ? dialog->ShowModal() : 0;
}

// Finds or makes one child element per field, by the field's database element name;
// LoadFromDatabase reads through these bound elements.
void TSensitivityBlock::BindDatabaseNode(TXMLBase* document, TXMLNode node)
{
    TObjectBase::BindDatabaseNode(document, node);
    for (TFieldDynamic* field : {static_cast<TFieldDynamic*>(FRegLocal), static_cast<TFieldDynamic*>(FCount),
                                 static_cast<TFieldDynamic*>(FSensitivity)})
        field->SetBoundElement(TXMLBase::FindOrAddChildElement(node, field->GetDatabaseElementName(), false));
}

void TSensitivityBlock::LoadFromDatabase(bool)
{
    if (!IsDatabaseBound())
        return;
    FRegLocal->SetValue(TXMLBase::GetNodeIntegerInRange(FRegLocal->GetBoundElement(), GetRegLocalLimits()));
    FCount->SetValue(TXMLBase::GetNodeIntegerInRange(FCount->GetBoundElement(), GetCountLimits()));
    FSensitivity->SetValue(TXMLBase::GetNodeFloatInRange(FSensitivity->GetBoundElement(), GetSensitivityLimits()));
}

// With deep false the block also saves the document file; with deep true it only writes its
// fields.
void TSensitivityBlock::SaveToDatabase(bool deep)
{
    if (!IsDatabaseBound())
        return;
    WriteIntegerField(FRegLocal);
    WriteIntegerField(FCount);
    WriteDoubleField(FSensitivity);
    if (!deep)
        SaveDocumentFile(GetDocument());
}

void TSensitivityBlock::WriteToConfiguration(TXMLBase* document, TXMLNode table, bool deep, TConfigVersion version,
                                             TXMLNode& row)
{
    GetFieldList()->WriteRowToConfig(document, table, deep, version, row);
}

// ---- TSensitivityBlocks --------------------------------------------------------------

TSensitivityBlocks::TSensitivityBlocks(IObjectInterface* ownerUnit) : TConfigTableList(ownerUnit)
{
    SetMaxCount(MaxBlocks);
    SetItemClass(&MakeObjectOfClass<TSensitivityBlock>);
    SetXMLTagDescription(QStringLiteral("table"), QStringLiteral("name"), TableName);
    // The view classes are read once, here, so the views must have filled N8ViewClasses before the
    // list is built.
    SetItemEditFormClass(N8ViewClasses().SensitivityBlockForm);
    SetListFrameClass(N8ViewClasses().SensitivityBlocksFrame);
    SetTreeItemClass(FindViewClass<TTreeViewItemClass>(QStringLiteral("TTreeViewUnitSensitivityBlocks")));
}

TSensitivityBlock* TSensitivityBlocks::Block(int index) const
{
    return dynamic_cast<TSensitivityBlock*>(GetItem(index));
}

// Blocks are told apart by pointer, so a block that is not in the list yet can be passed and is
// compared with every entry.
int TSensitivityBlocks::FindOverlap(const TSensitivityBlock* block, qint32 first, qint32 count) const
{
    for (int i = 0; i < GetCount(); ++i) {
        const TSensitivityBlock* other = Block(i);
        if (other && other != block && !other->DoesNotOverlap(first, count))
            return i;
    }
    return -1;
}

// The sensitivity is not checked here; AddBlockWithNode does that first. On an overlap the
// unique_ptr frees the new block and the list stays as it was.
TSensitivityBlock* TSensitivityBlocks::AddBlock(qint32 first, qint32 count, double sensitivity)
{
    auto block = std::make_unique<TSensitivityBlock>(this);
    const int overlap = FindOverlap(block.get(), first, count);
    if (overlap >= 0)
        throw ESensOverlap(overlap + 1);
    block->SetValues(first, count, sensitivity);
    TSensitivityBlock* added = block.get();
    Add(std::move(block));
    return added;
}

// Covers 30001 to 30012 and 38001 to 38024. Blocks already in these ranges would make AddBlock
// throw; EnsureDefaultBlocks calls this for an empty list only.
void TSensitivityBlocks::AddDefaultBlocks()
{
    AddBlock(30001, 12, 1000);
    AddBlock(38001, 24, 0.5);
}

void TSensitivityBlocks::EnsureDefaultBlocks()
{
    if (GetCount() == 0)
        AddDefaultBlocks();
}

TSensitivityBlock* TSensitivityBlocks::AddBlockWithNode(IObjectInterface* view, qint32 first, qint32 count,
                                                        double sensitivity)
{
    TSensitivityBlock::CheckSensitivity(sensitivity);
    TSensitivityBlock* block = AddBlock(first, count, sensitivity);
    // In a list without a project node the block is kept in memory only, and observers are still
    // told of it.
    if (IsDatabaseBound()) {
        try {
            TDocumentSaveBatch batch;
            block->BindDatabaseNode(GetDocument(), TXMLBase::AddElement(GetDatabaseNode(), QStringLiteral("tr")));
            block->SaveToDatabase(false);
            batch.Commit();
        } catch (...) {
            // A block the file cannot take goes again, from the list and the
            // tree alike.
            TDocumentSavePause pause;
            // A failure while deleting is swallowed so that the throw below passes on the error
            // that stopped the save.
            try {
                DeleteObject(block, false, false, nullptr);
            } catch (...) {
            }
            throw;
        }
    }
    NotifyItemChange(block, view, IndexOf(block), omItemAdded);
    return block;
}

int TSensitivityBlocks::AddWithEditForm(QObject* formOwner, const TObjectArray& extra)
{
    if (IsFull())
        throw ESensBLimit(GetMaxCount());
    return TObjectListBase::AddWithEditForm(formOwner, extra);
}

void TSensitivityBlocks::WriteToConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version,
                                              TXMLNode& ownNode)
{
    if (!document || !node)
        return;
    ownNode = FindOrAddConfigNode(document, node);
    // Three columns, one for each field added in the block's constructor.
    WriteTableRows(document, ownNode, 3, deep, version);
}

void TSensitivityBlocks::LoadConfiguration(TXMLBase* document, TXMLNode node, TXMLNode& ownNode, bool deep,
                                           TConfigVersion version)
{
    TObjectListBase::LoadConfiguration(document, node, ownNode, deep, version);
    FSkipped.Warn(TableName);
    // Must follow the reading of the rows: defaults added earlier could overlap blocks from the
    // table.
    EnsureDefaultBlocks();
}
