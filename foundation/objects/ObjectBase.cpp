#include "foundation/objects/ObjectBase.h"

#include "foundation/objects/ObjectListBase.h"
#include "foundation/objects/ViewFactories.h"

#include <algorithm>
#include <cstdint>

TObjectBase::TObjectBase(IObjectInterface* owner)
    : TObjectBasic(owner), FFieldList(std::make_unique<TFieldListDynamic>())
{}

TObjectBase::TObjectBase(IObjectInterface* owner, TWithoutFieldList) : TObjectBasic(owner) {}

TObjectBase::~TObjectBase()
{
    FFieldList.reset();
    FOwnedFields.clear();
}

void* TObjectBase::TFieldMemory::AllocateInNewBlock(std::size_t size)
{
    // Blocks come from operator new[], aligned for any field.
    const std::size_t blockSize = std::max(FNextBlockSize, size);
    FBlocks.push_back(std::make_unique_for_overwrite<std::byte[]>(blockSize));
    FNext = FBlocks.back().get() + size;
    FLeft = blockSize - size;
    FNextBlockSize = std::min<std::size_t>(FNextBlockSize * 2, 16 * 1024);
    return FBlocks.back().get();
}

bool TObjectBase::OwnsField(const TFieldDynamic* field) const
{
    return std::any_of(FOwnedFields.begin(), FOwnedFields.end(),
                       [field](const auto& owned) { return owned.get() == field; });
}

void TObjectBase::DestroyField(TFieldDynamic* field)
{
    auto found = std::find_if(FOwnedFields.begin(), FOwnedFields.end(),
                              [field](const auto& owned) { return owned.get() == field; });
    if (found != FOwnedFields.end())
        FOwnedFields.erase(found);
}

QString TObjectBase::GetElementTypeName() const
{
    return QString();
}

void TObjectBase::AddObserverDeep(IObjectInterface*, bool) {}

void TObjectBase::RemoveObserverDeep(IObjectInterface*, bool) {}

void TObjectBase::AddObserverToChild(TObjectBase* child, IObjectInterface* observer, bool recursive)
{
    if (child)
        child->AddObserverDeep(observer, recursive);
}

void TObjectBase::RemoveObserverFromChild(TObjectBase* child, IObjectInterface* observer, bool recursive)
{
    if (child)
        child->RemoveObserverDeep(observer, recursive);
}

void TObjectBase::Refresh(IObjectInterface* skipObserver)
{
    NotifyObservers(this, omRefresh, skipObserver);
}

std::unique_ptr<IViewForm> TObjectBase::CreateEditForm(QObject* formOwner)
{
    return FEditFormClass ? FEditFormClass->CreateForListItem(formOwner, this, nullptr) : nullptr;
}

int TObjectBase::EditModalWith(QObject* formOwner, const TObjectArray&)
{
    return EditModal(formOwner);
}

int TObjectBase::EditModal(QObject* formOwner)
{
    std::unique_ptr<IViewForm> form = CreateEditForm(formOwner);
    return form ? form->ShowModal() : 0;
}

IObjectObserver* TObjectBase::CreateTreeItem(QObject* itemOwner, IViewTree*, TTreeNode* node)
{
    return FTreeItemClass ? FTreeItemClass->CreateForNode(itemOwner, this, node) : nullptr;
}

TTreeNode* TObjectBase::AddTreeNode(QObject* itemOwner, IViewTree* tree, TTreeNode* parentNode)
{
    if (!tree)
        return nullptr;
    TTreeNode* node = tree->AddChildNode(parentNode);
    IObjectObserver* item = CreateTreeItem(itemOwner, tree, node);
    if (item)
        item->LoadView();
    tree->SetNodeData(node, item);
    return node;
}

IObjectObserver* TObjectBase::CreateListDataItem(QObject* rowOwner, int rowIndex)
{
    return FListDataItemClass ? FListDataItemClass->CreateWithIndex(rowOwner, rowIndex, this) : nullptr;
}

IObjectObserver* TObjectBase::CreateListItem(QObject* rowOwner, int rowIndex)
{
    return FListItemClass ? FListItemClass->CreateWithIndex(rowOwner, rowIndex, this) : nullptr;
}

void TObjectBase::InitNewDocument() {}

void TObjectBase::AttachLoadedDocument() {}

int TObjectBase::IndexInOwner() const
{
    const TObjectListBase* list = AsObjectListBase(GetOwner());
    return list ? list->IndexOf(this) : -1;
}

void TObjectBase::ApplyChange(bool deep, bool notifyOwner, IObjectInterface* skipObserver)
{
    ApplyChangeSaveIf(deep, notifyOwner, !deep, skipObserver);
}

void TObjectBase::ApplyChangeSaveIf(bool deep, bool notifyOwner, bool saveFile, IObjectInterface* skipObserver)
{
    {
        TDocumentSaveBatch batch;
        SaveToDatabase(deep);
        if (saveFile)
            SaveDocumentFile(GetDocument());
        batch.Commit();
    }
    NotifyObservers(this, omValueChanged, skipObserver);
    if (!notifyOwner)
        return;
    if (TObjectBase* owner = AsObjectBase(GetOwner()))
        NotifyOwnerItemChange(owner, this, skipObserver, IndexInOwner(), omItemChanged);
}

void TObjectBase::AddObserverTo(TObjectBasic* object, IObjectInterface* observer)
{
    if (object)
        object->AddObserver(observer);
}

void TObjectBase::RemoveObserverFrom(TObjectBasic* object, IObjectInterface* observer)
{
    if (object)
        object->RemoveObserver(observer);
}

void TObjectBase::NotifyOwnerItemChange(TObjectBasic* list, TObjectBasic* item, IObjectInterface* skipObserver,
                                        int index, int code)
{
    if (!list)
        return;
    TObjectMessage message = InitObjectMessage(code, list);
    message.Item = item;
    message.Index = index;
    list->BroadcastMessage(message, skipObserver);
}

void TObjectBase::DoResetToDefaults(bool saveFile, IObjectInterface* skipObserver)
{
    if (FFieldList)
        FFieldList->DoResetToDefaults(saveFile, skipObserver);
}

void TObjectBase::DoResetConfigToDefaults(bool saveFile, IObjectInterface* skipObserver)
{
    if (FFieldList)
        FFieldList->DoResetConfigToDefaults(saveFile, skipObserver);
}
