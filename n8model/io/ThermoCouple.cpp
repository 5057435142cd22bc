/*
 * Holds a unit's thermocouple type and polarity as two integer fields and carries them between the
 * project XML, the edit form and the unit's configuration. The constructor names the object's
 * group and makes both fields through MakeItem, which also puts them in the field list that
 * WriteToConfiguration later hands over for writing. Loading and saving do nothing until
 * BindDatabaseNode has tied the object to a project element. The stored numbers may lie outside
 * their ranges: the text methods show such a number, while the configuration gets the default.
 */
#include "n8model/io/ThermoCouple.h"

#include "foundation/text/StringDef.h"
#include "n8model/N8ViewClasses.h"
#include "n8model/core/FieldBinding.h"

namespace {

// The one name serves both as the configuration item's name attribute and as the project element's
// name, so changing it affects both formats.
TFieldInteger* MakeItem(TObjectBase& owner, TFieldInteger* field, const QString& name, qint32 maximum,
                        qint32 defaultValue)
{
    field->SetXMLTagDescription(QStringLiteral("item"), QStringLiteral("name"), name);
    field->SetDatabaseElementName(name);
    // Limits come after the value: a new object holds 0 in both.
    field->SetRange(0, maximum, defaultValue);
    // The unit takes no value outside the range: such a value is written as
    // the default.
    field->SetOnMapValue([field](TFieldDynamic*, qint32 value) {
        const TIntRange& range = field->GetRange();
        // With the polarity's range 0 to 1 and default 1, a stored 7 is written as 1; for the
        // type, 0 to 3 with default 0, it is written as 0. The field itself keeps the 7.
        return value < range.Minimum || value > range.Maximum ? range.Default : value;
    });
    owner.GetFieldList()->AddField(field);
    return field;
}

QString InvalidValueText(int value)
{
    return AppStrings().Thermocouple.InvalidValue + QString::number(value);
}

} // namespace

TThermoCoupleDevice::TThermoCoupleDevice(IObjectInterface* ownerUnit) : TObjectBase(ownerUnit)
{
    SetReadFieldsByName(true);
    SetReadFieldsByPosition(false);
    SetXMLTagDescription(QStringLiteral("group"), QStringLiteral("name"), QStringLiteral("IO"));
    SetDatabaseElementName(QStringLiteral("Thermocouple"));
    AddDatabaseParentNodeDesc(QStringLiteral("IOs"));
    FType = MakeItem(*this, NewField<TFieldInteger>(QStringLiteral("TC_Type")), QStringLiteral("T_C_Type"), 3, 0);
    FPolarity =
        MakeItem(*this, NewField<TFieldInteger>(QStringLiteral("TC_Polarity")), QStringLiteral("T_C_Polarity"), 1, 1);
    SetFrameClass(N8ViewClasses().ThermocoupleFrame);
    SetEditFormClass(N8ViewClasses().ThermocoupleEditForm);
}

int TThermoCoupleDevice::GetType() const
{
    return IsValid() ? FType->GetValue() : 0;
}

int TThermoCoupleDevice::GetPolarity() const
{
    // The fallback 0 reads as normal polarity, although the field's own default is 1.
    return IsValid() ? FPolarity->GetValue() : 0;
}

QString TThermoCoupleDevice::GetTypeText() const
{
    const auto& t = AppStrings().Thermocouple;
    switch (const int type = GetType()) {
    case 0:
        return t.None;
    case 1:
        return t.TypeT;
    case 2:
        return t.TypeK;
    case 3:
        return t.TypeJ;
    default:
        return InvalidValueText(type);
    }
}

QString TThermoCoupleDevice::GetPolarityText() const
{
    const auto& t = AppStrings().Thermocouple;
    switch (const int polarity = GetPolarity()) {
    case 0:
        return t.Normal;
    case 1:
        return t.Reverse;
    default:
        return InvalidValueText(polarity);
    }
}

// Both values are set before the single ApplyChange, so the pair is saved and announced together.
// The range is not checked here.
void TThermoCoupleDevice::SetTypeAndPolarity(IObjectInterface* editForm, int type, int polarity)
{
    if (!IsValid())
        return;
    FType->SetValue(type);
    FPolarity->SetValue(polarity);
    ApplyChange(false, true, editForm);
}

void TThermoCoupleDevice::BindDatabaseNode(TXMLBase* document, TXMLNode node)
{
    TObjectBase::BindDatabaseNode(document, node);
    BindFieldElements(*this, node);
}

void TThermoCoupleDevice::LoadFromDatabase(bool)
{
    if (IsDatabaseBound())
        LoadFieldElements(*this);
}

void TThermoCoupleDevice::SaveToDatabase(bool deep)
{
    if (!IsDatabaseBound())
        return;
    SaveFieldElements(*this);
    // A deep save leaves writing the project file to the caller; a shallow one writes it at once.
    if (!deep)
        SaveDocumentFile(GetDocument());
}

void TThermoCoupleDevice::WriteToConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version,
                                               TXMLNode& ownNode)
{
    if (!document || !node)
        return;
    ownNode = FindOrAddConfigNode(document, node);
    // Takes the node the field list reports, so that ownNode still names the group for the caller.
    TXMLNode unused;
    GetFieldList()->WriteToConfiguration(document, ownNode, deep, version, unused);
}
