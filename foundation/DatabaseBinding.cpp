// The database binding of model objects and fields to the project database
// XML. These are the bodies the binding fills; until then each call keeps its
// template behaviour (bind, forward, or nothing).
#include "foundation/ObjectListBase.h"

// ---- TObjectBasic ---------------------------------------------------------------

void TObjectBasic::BindDatabaseNode(TXMLBase* document, TXMLNode node)
{
    // Document and node travel as a pair, because IsDatabaseBound needs both of them.
    SetDatabaseBinding(document, node);
}

void TObjectBasic::BindDatabaseElement(TXMLBase*, TXMLNode) {}

bool TObjectBasic::IsDatabaseBound() const
{
    // A document without a node, or a node without a document, counts as unbound.
    return FDocument && FDatabaseNode;
}

void TObjectBasic::DeleteDatabaseNode() {}

void TObjectBasic::LoadFromDatabaseNode(TXMLBase*, TXMLNode, bool, TXMLNode&) {}

void TObjectBasic::LoadFromDatabase(bool deep)
{
    // LoadFromDatabaseNode takes its last argument by non-const reference, so a named node has to
    // exist for the call. It starts out default-constructed and is dropped on return; a caller
    // that wants it must call LoadFromDatabaseNode itself.
    TXMLNode element;
    // The stored binding is passed on without asking IsDatabaseBound, so on an unbound object
    // LoadFromDatabaseNode can receive a null document or an empty node.
    LoadFromDatabaseNode(FDocument, FDatabaseNode, deep, element);
}

void TObjectBasic::SaveToDatabaseNode(TXMLBase*, TXMLNode, bool, TXMLNode&) {}

void TObjectBasic::SaveToDatabase(bool deep)
{
    // The mirror of LoadFromDatabase: same stored binding, same throwaway element, and again no
    // test that the object is bound.
    TXMLNode element;
    SaveToDatabaseNode(FDocument, FDatabaseNode, deep, element);
}

TXMLNode TObjectBasic::FindOrAddDatabaseParentNode(TXMLBase*, TXMLNode node)
{
    // The node given is the parent itself; no level is added to the document.
    return node;
}

TXMLNode TObjectBasic::FindOrAddDatabaseElement(TXMLBase*, TXMLNode)
{
    // Unlike the parent lookup above, this does not give the argument back: the result is a
    // default-constructed node, and the document stays unchanged.
    return TXMLNode();
}

// ---- Fields ----------------------------------------------------------------------

void TFieldDynamic::LoadFromDatabaseNode(TXMLBase*, TXMLNode, bool, TXMLNode&) {}

void TFieldDynamic::SaveToDatabaseNode(TXMLBase*, TXMLNode, bool, TXMLNode&) {}

// The element variants take the same arguments as the node variants, which lets the ID fields
// below send a node call straight on to them.
void TFieldDynamic::LoadFromDatabaseElement(TXMLBase*, TXMLNode, bool, TXMLNode&) {}

void TFieldDynamic::SaveToDatabaseElement(TXMLBase*, TXMLNode, bool, TXMLNode&) {}

void TFieldIPAddressID::LoadFromDatabaseNode(TXMLBase* document, TXMLNode node, bool deep, TXMLNode& element)
{
    // An ID field takes the element route even when called through the node entry point. `element`
    // goes on by reference, so whatever the element variant stores there reaches the caller.
    LoadFromDatabaseElement(document, node, deep, element);
}

void TFieldIPAddressID::SaveToDatabaseNode(TXMLBase* document, TXMLNode node, bool deep, TXMLNode& element)
{
    // Saving must take the same route as loading, or the field would be written in one form and
    // looked for in another.
    SaveToDatabaseElement(document, node, deep, element);
}

void TFieldIntegerID::LoadFromDatabaseNode(TXMLBase* document, TXMLNode node, bool deep, TXMLNode& element)
{
    // Same redirection as in TFieldIPAddressID, with all four arguments unchanged.
    LoadFromDatabaseElement(document, node, deep, element);
}

void TFieldIntegerID::SaveToDatabaseNode(TXMLBase* document, TXMLNode node, bool deep, TXMLNode& element)
{
    // Kept in step with the load above, for the same reason as in TFieldIPAddressID.
    SaveToDatabaseElement(document, node, deep, element);
}

// ---- Per-field helpers of TObjectBase -----------------------------------------------

void TObjectBase::BindIPAddressIDField(TXMLBase*, TXMLNode, TFieldIPAddressID*) {}
void TObjectBase::BindStringField(TXMLBase*, TXMLNode, TFieldStringBase*) {}
void TObjectBase::BindIntegerField(TXMLBase*, TXMLNode, TFieldInteger*) {}
void TObjectBase::BindDoubleField(TXMLBase*, TXMLNode, TFieldDouble*) {}
void TObjectBase::BindBooleanField(TXMLBase*, TXMLNode, TFieldBoolean*) {}
// From here on the helpers receive the field alone; only the Bind helpers above are handed a
// document and a node.
void TObjectBase::WriteIPAddressIDField(TFieldIPAddressID*) {}
void TObjectBase::WriteStringField(TFieldStringBase*) {}
void TObjectBase::WriteIntegerField(TFieldInteger*) {}
void TObjectBase::WriteIntegerFieldOrBlank(TFieldInteger*, bool) {}
void TObjectBase::WriteDoubleField(TFieldDouble*) {}
void TObjectBase::WriteBooleanField(TFieldBoolean*) {}
void TObjectBase::ReadIPAddressIDField(TFieldIPAddressID*) {}
void TObjectBase::ReadStringField(TFieldStringBase*) {}
void TObjectBase::ReadIntegerField(TFieldInteger*) {}
void TObjectBase::ReadIntegerFieldWithSpecial(TFieldInteger*, qint32) {}
void TObjectBase::ReadDoubleField(TFieldDouble*) {}
void TObjectBase::ReadBooleanField(TFieldBoolean*) {}

// ---- Lists -------------------------------------------------------------------------

void TObjectListBase::LoadItems(bool) {}
void TObjectListBase::LoadItemsFromElements(bool, const QString&) {}
void TObjectListBase::LoadItemFromElement(TXMLBase*, TXMLNode, bool) {}
void TObjectListBase::SaveItems(bool) {}
void TObjectListBase::RewriteItemElements(bool, const QString&) {}
void TObjectListBase::BindItemsByID(TXMLBase*, TXMLNode) {}

void TFieldListDynamic::LoadFromDatabaseNode(TXMLBase*, TXMLNode, bool, TXMLNode&) {}

void TFieldListDynamic::SaveToDatabaseNode(TXMLBase*, TXMLNode, bool, TXMLNode&) {}
