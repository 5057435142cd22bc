// The fixed I/O of every N8-family unit: 16 analogue-type inputs, 2
// analogue outputs, 8 digital inputs, 8 digital outputs and 4 pulsed
// outputs, the register descriptions of the N8 register map (shared by all
// units, built once), and the group "IO" of the unit configuration file.
#pragma once

#include "n8model/io/IOList.h"

// The register descriptions of the whole N8 register map (record A), and the
// same without the floating-point areas (record B).
const TIODescListsRecord& N8RegisterRecordFull();
const TIODescListsRecord& N8RegisterRecordWithoutFloat();

class TIOsN8 : public TIOs
{
public:
    static constexpr int PointCount = 38;

    explicit TIOsN8(IObjectInterface* ownerUnit);

    // Finds or adds the group "IO" below the node and its five tables
    // (emptied); with `deep` each point writes its row. `ownNode` is the group.
    void WriteToConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version,
                              TXMLNode& ownNode) override;
    // Reads the group "IO" below the node when it is there: each table whose
    // row count equals its number of points, row i into point i.
    void ReadConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version) override;
};
