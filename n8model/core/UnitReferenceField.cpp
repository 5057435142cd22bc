/*
 * Writes a unit reference as a mapped number and reads one back as a plain number, with any stored
 * ID cleared first. Both read paths end in the same cell routine, so the clearing cannot be
 * missed.
 */
#include "n8model/core/UnitReferenceField.h"
#include "foundation/xml/XMLRowText.h"

void TFieldUnitReference::FormatConfigValue(TXMLCellValue& cell, TConfigVersion)
{
    BeforeWrite();
    const qint32 mapped = MapValue(GetValue());
    // With a minimum of 0 and a mapped value of -1, the default is written.
    cell.SetInteger(mapped < GetRange().Minimum ? GetRange().Default : mapped);
}

void TFieldUnitReference::ReadConfigValue(TXMLBase* document, TXMLNode node, TConfigVersion version)
{
    TFieldUnitReference::ReadConfigCell(document, node, TXMLBase::CDataOrTextBytes(node), version);
}

void TFieldUnitReference::ReadConfigCell(TXMLBase* document, TXMLNode cell, const char* text, TConfigVersion version)
{
    // Most references hold no ID: nothing to clear.
    if (!StoredIDText().isNull())
        AssignIDText(QString());
    TFieldIntegerHashID::ReadConfigCell(document, cell, text, version);
}
