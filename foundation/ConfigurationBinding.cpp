// The configuration binding of model objects and fields to a unit
// configuration XML. These are the bodies the binding fills; until then each
// call keeps its template behaviour (nothing, or the node it was given).
#include "foundation/ObjectListBase.h"

// ---- TObjectBasic ---------------------------------------------------------------

void TObjectBasic::BeforeReadConfiguration(TXMLBase*, TXMLNode) {}

// Answers a default-constructed node whatever parent is passed, while the parent lookups below
// hand their argument back, so the two kinds of result are not interchangeable.
TXMLNode TObjectBasic::FindConfigNode(TXMLBase*, TXMLNode)
{
    return TXMLNode();
}

// The TXMLNode& argument is left as the caller set it, so a caller that reads it after the call
// finds its own earlier value.
void TObjectBasic::LoadConfiguration(TXMLBase*, TXMLNode, TXMLNode&, bool, TConfigVersion) {}

void TObjectBasic::ReadConfiguration(TXMLBase*, TXMLNode, bool, TConfigVersion) {}

void TObjectBasic::WriteToConfiguration(TXMLBase*, TXMLNode, bool, TConfigVersion, TXMLNode&) {}

TXMLNode TObjectBasic::FindXMLConfigParentNode(TXMLBase*, TXMLNode node)
{
    // The node passed in serves as the parent itself, with no level put between.
    return node;
}

TXMLNode TObjectBasic::FindOrAddXMLConfigParentNode(TXMLBase*, TXMLNode node)
{
    // Same answer as FindXMLConfigParentNode, so a lookup and a write start from one node; the
    // document is not changed.
    return node;
}

TXMLNode TObjectBasic::FindOrAddConfigNode(TXMLBase*, TXMLNode)
{
    // Nothing is added to the document; the result matches that of FindConfigNode, not the node
    // given.
    return TXMLNode();
}

// ---- Fields ----------------------------------------------------------------------

void TFieldDynamic::LoadConfiguration(TXMLBase*, TXMLNode, TXMLNode&, bool, TConfigVersion) {}

void TFieldDynamic::WriteToConfiguration(TXMLBase*, TXMLNode, bool, TConfigVersion, TXMLNode&) {}

void TFieldDynamic::AppendConfigValue(TXMLBase*, TXMLNode, bool, TConfigVersion, TXMLNode&) {}

// ---- Objects and lists ---------------------------------------------------------------

void TObjectBase::ReadConfiguration(TXMLBase*, TXMLNode, bool, TConfigVersion) {}

void TObjectListBase::ReadConfiguration(TXMLBase*, TXMLNode, bool, TConfigVersion) {}

TXMLNode TObjectListBase::FindContainerConfigNode(TXMLBase*, TXMLNode node)
{
    // The node given is itself taken as the container, so no wrapping element is looked for
    // beneath it.
    return node;
}

void TObjectListBase::ReadItemFromConfigRow(TXMLBase*, TXMLNode, bool, TConfigVersion) {}

void TObjectListBase::ReadConfigRows(TXMLBase*, TXMLNode, bool, TConfigVersion) {}

void TFieldListDynamic::ReadConfigRow(TXMLBase*, TXMLNode, TConfigVersion) {}

void TFieldListDynamic::WriteRowToConfig(TXMLBase*, TXMLNode, bool, TConfigVersion, TXMLNode&) {}

void TFieldListDynamic::ReadConfiguration(TXMLBase*, TXMLNode, bool, TConfigVersion) {}

void TFieldListDynamic::WriteToConfiguration(TXMLBase*, TXMLNode, bool, TConfigVersion, TXMLNode&) {}
