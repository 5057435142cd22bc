/*
 * Connects the fields of an object with child elements of its XML node and moves values both ways.
 * Binding has to come first: it attaches an element to each named field, and loading and saving
 * then visit just the fields that have one. The type of a field decides which reader or writer is
 * used. The object class at the end runs these routines from its bind, load and save calls.
 */
#include "n8model/core/FieldBinding.h"

#include "foundation/objects/ObjectListBase.h"
#include "foundation/text/Utilities.h"

namespace {

// Calls the visitor for each field with a bound element, in list order. A missing field list ends
// the loop before its first step, and null entries or unbound fields are passed over, so a visitor
// may use the field and its element unchecked.
template <class TVisit> void ForEachBoundField(TObjectBase& object, TVisit visit)
{
    TFieldListDynamic* fields = object.GetFieldList();
    for (int i = 0; fields && i < fields->GetCount(); ++i)
        if (TFieldDynamic* field = fields->GetField(i); field && field->GetBoundElement())
            visit(field);
}

} // namespace

void BindFieldElements(TObjectBase& object, TXMLNode node)
{
    TFieldListDynamic* fields = object.GetFieldList();
    // A null node binds nothing. A field with an empty element name stays out of the project file,
    // because the load and save visits require a bound element.
    for (int i = 0; node && fields && i < fields->GetCount(); ++i)
        if (TFieldDynamic* field = fields->GetField(i); field && !field->GetDatabaseElementName().isEmpty())
            field->SetBoundElement(TXMLBase::FindOrAddChildElement(node, field->GetDatabaseElementName(), false));
}

void LoadFieldElements(TObjectBase& object)
{
    // The first cast that matches decides, so a field class derived from another listed one must
    // be tested before its base. A field of a type not listed keeps its value.
    ForEachBoundField(object, [&object](TFieldDynamic* field) {
        if (auto* integer = dynamic_cast<TFieldInteger*>(field))
            object.ReadIntegerField(integer);
        else if (auto* number = dynamic_cast<TFieldDouble*>(field))
            object.ReadDoubleField(number);
        else if (auto* flag = dynamic_cast<TFieldBoolean*>(field))
            object.ReadBooleanField(flag);
        else if (auto* text = dynamic_cast<TFieldStringBase*>(field))
            object.ReadStringField(text);
        else if (auto* byte = dynamic_cast<TFieldByte*>(field))
            byte->SetValue(quint8(TXMLBase::GetNodeIntegerInRange(field->GetBoundElement(), byte->GetRange())));
        else if (auto* address = dynamic_cast<TFieldIPAddress*>(field)) {
            // The parser returns 0 for success; any other result puts the field's default in place
            // of whatever value it held before.
            TIPAddress value = 0;
            if (ParseIPAddressText(TXMLBase::GetNodeText(field->GetBoundElement()).trimmed(), value) == 0)
                address->SetValue(value);
            else
                address->SetValue(address->GetDefault());
        }
    });
}

void SaveFieldElements(TObjectBase& object)
{
    // The chain of types mirrors the one used for loading: a field type added to one has to be
    // added to the other, or its value would not survive a save and a load.
    ForEachBoundField(object, [&object](TFieldDynamic* field) {
        if (auto* integer = dynamic_cast<TFieldInteger*>(field))
            object.WriteIntegerField(integer);
        else if (auto* number = dynamic_cast<TFieldDouble*>(field))
            object.WriteDoubleField(number);
        else if (auto* flag = dynamic_cast<TFieldBoolean*>(field))
            object.WriteBooleanField(flag);
        else if (auto* text = dynamic_cast<TFieldStringBase*>(field))
            object.WriteStringField(text);
        else if (auto* byte = dynamic_cast<TFieldByte*>(field))
            TXMLBase::SetNodeInteger(field->GetBoundElement(), byte->GetValue());
        else if (auto* address = dynamic_cast<TFieldIPAddress*>(field))
            TXMLBase::SetNodeText(field->GetBoundElement(), IPAddressToText(address->GetValue()));
    });
}

void TFieldElementsObject::BindDatabaseNode(TXMLBase* document, TXMLNode node)
{
    TObjectBase::BindDatabaseNode(document, node);
    BindFieldElements(*this, node);
}

void TFieldElementsObject::LoadFromDatabase(bool)
{
    if (IsDatabaseBound())
        LoadFieldElements(*this);
}

void TFieldElementsObject::SaveToDatabase(bool deep)
{
    if (!IsDatabaseBound())
        return;
    SaveFieldElements(*this);
    if (!deep)
        SaveDocumentFile(GetDocument());
}
