// A unit reference field ("#" and an address, a unit ID, or none) whose
// value hook turns an ID into the unit's address when the field is written
// to a unit configuration file. The looked-up number is what the minimum
// is checked against: a reference to a unit is written as that unit's
// address, and only a number below the minimum becomes the default.
#pragma once

#include "foundation/objects/FieldDynamic.h"

class TFieldUnitReference : public TFieldIntegerHashID
{
public:
    // No members of its own: a copy may take a prototype's bytes.
    using TCopiedAsBytes = TFieldUnitReference;
    using TFieldIntegerHashID::TFieldIntegerHashID;

    void FormatConfigValue(TXMLCellValue& cell, TConfigVersion version) override;
    // A value read from a configuration replaces any ID.
    void ReadConfigValue(TXMLBase* document, TXMLNode node, TConfigVersion version) override;
    void ReadConfigCell(TXMLBase* document, TXMLNode cell, const char* text, TConfigVersion version) override;
};
template <> inline constexpr bool FieldEndsWithoutDestructor<TFieldUnitReference> = true;
