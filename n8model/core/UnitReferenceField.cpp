#include "n8model/core/UnitReferenceField.h"

void TFieldUnitReference::WriteValueToConfig(TXMLBase* document, TXMLNode node, TConfigVersion)
{
    if (!document || !node)
        return;
    BeforeWrite();
    const qint32 mapped = MapValue(GetValue());
    TXMLBase::SetNodeText(node, QString::number(mapped < GetRange().Minimum ? GetRange().Default : mapped));
}

void TFieldUnitReference::ReadConfigValue(TXMLBase* document, TXMLNode node, TConfigVersion version)
{
    AssignIDText(QString());
    TFieldIntegerHashID::ReadConfigValue(document, node, version);
}
