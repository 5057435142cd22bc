// The thermocouple input settings of an N8-family unit: type and polarity,
// written into the unit's configuration group "IO" and kept below the unit's
// "IOs" element in the project XML.
#pragma once

#include "foundation/objects/ObjectListBase.h"

class TThermoCoupleDevice : public TObjectBase
{
public:
    explicit TThermoCoupleDevice(IObjectInterface* ownerUnit);

    // The values; 0 when the object is gone.
    int GetType() const;
    int GetPolarity() const;
    // "None", "Type T", "Type K", "Type J" / "Normal", "Reverse"; other
    // values "Invalid Value - " and the number.
    QString GetTypeText() const;
    QString GetPolarityText() const;
    // Sets both, saves the object and the project file and tells the
    // observers (the edit form left out).
    void SetTypeAndPolarity(IObjectInterface* editForm, int type, int polarity);

    void BindDatabaseNode(TXMLBase* document, TXMLNode node) override;
    void LoadFromDatabase(bool deep) override;
    void SaveToDatabase(bool deep) override;
    // Finds or adds the group "IO" below the node and writes both items; a
    // value out of its range is written as its default.
    void WriteToConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version,
                              TXMLNode& ownNode) override;

private:
    TFieldInteger* FType;
    TFieldInteger* FPolarity;
};
