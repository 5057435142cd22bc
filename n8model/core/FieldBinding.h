// The project XML form shared by most N8 model objects: each field of the
// object's field list is one child element of the object's element, named by
// the field's database element name. Loading reads a number within the
// field's limits (its default otherwise), a boolean with its default, a
// dotted address (its default when unreadable), a text unchanged.
#pragma once

#include "foundation/objects/ObjectBase.h"

// Finds or adds the element of every field with an element name under the
// node and binds the field to it.
void BindFieldElements(TObjectBase& object, TXMLNode node);
// Reads every bound field from its element.
void LoadFieldElements(TObjectBase& object);
// Writes every bound field into its element.
void SaveFieldElements(TObjectBase& object);

// An object stored in that form: bound, loaded and saved field by field;
// unless `deep`, a save writes the project file too.
class TFieldElementsObject : public TObjectBase
{
public:
    using TObjectBase::TObjectBase;
    void BindDatabaseNode(TXMLBase* document, TXMLNode node) override;
    void LoadFromDatabase(bool deep) override;
    void SaveToDatabase(bool deep) override;
};
