#include "n8model/core/UnitReferenceField.h"
#include "foundation/xml/XMLRowText.h"

void TFieldUnitReference::FormatConfigValue(TXMLCellValue& cell, TConfigVersion)
{
    BeforeWrite();
    const qint32 mapped = MapValue(GetValue());
    cell.SetInteger(mapped < GetRange().Minimum ? GetRange().Default : mapped);
}

void TFieldUnitReference::ReadConfigValue(TXMLBase* document, TXMLNode node, TConfigVersion version)
{
    AssignIDText(QString());
    TFieldIntegerHashID::ReadConfigValue(document, node, version);
}
