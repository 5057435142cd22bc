// How a sender of the older radio protocol reaches a destination of the
// 240-C kind (a 240-C gateway or an N8 unit) that keeps one incoming
// mapping per sending route: the record that names the route, and the
// destination's operations on it. A legacy unit's mapping, an N8 unit's
// legacy-protocol write mapping and a 720R-MT unit's single-register mapping
// fill the record and call the destination through this interface (a unit
// class that keeps incoming mappings implements it).
#pragma once

#include <QString>
#include <QStringList>

class TUnit;

struct TMappingV1InputRecord
{
    // The ID of the destination unit, or its reference when none was found.
    QString DestinationName;
    // "#" and the (virtual) unit address the sender sends to.
    QString DestinationRef;
    // The sending unit's ID, and the unit.
    QString SourceUnitName;
    TUnit* SourceUnit = nullptr;
    // The repeaters as the sender sees them (the destination reverses them).
    QStringList RepeaterPath;
    // A legacy mapping: its unit has no outputs; a legacy-protocol write
    // mapping: its Ack.
    bool Flag = false;
    // 1 for a legacy mapping, whose I/O numbers count from one.
    int NumberingFlag = 0;
};

class IV1IncomingDestination
{
public:
    virtual ~IV1IncomingDestination();

    // Finds (legacy register text "#" and IReg given) or creates the incoming
    // mapping of the record, storing the value in the Modbus register IMReg;
    // a new virtual address goes into the record's destination reference.
    // Answers the legacy register text and the virtual address text. Raises
    // EOutOfAddresses or EIOsIONotAvailable.
    virtual void CreateIncomingMapping(TMappingV1InputRecord& record, qint32 imReg, const QString& legacyRegisterText,
                                       QString& registerText, QString& virtualAddressText) = 0;
    // Deletes the incoming mapping of the record and legacy register.
    virtual bool DeleteIncomingMapping(const TMappingV1InputRecord& record, const QString& legacyRegisterText) = 0;
    virtual bool HasIncomingMapping(const TMappingV1InputRecord& record, const QString& legacyRegisterText) const = 0;
    // The Modbus register (IMReg) of that incoming mapping as decimal text;
    // empty when none.
    virtual QString GetIncomingMappingText(const TMappingV1InputRecord& record,
                                           const QString& legacyRegisterText) const = 0;
    // Reserves (releases) the Modbus register of that incoming mapping.
    virtual void LinkIncomingMapping(const TMappingV1InputRecord& record, const QString& legacyRegisterText) = 0;
    virtual void UnlinkIncomingMapping(const TMappingV1InputRecord& record, const QString& legacyRegisterText) = 0;
    // Whether the register may be the Modbus register of a new mapping.
    virtual bool IsValidIORegister(qint32 reg) const = 0;
    // What the destination keeps of that incoming mapping besides its
    // route (a gateway: its timer), so that a sender that makes the mapping
    // again after an edit can give it back; empty (nothing) when it keeps
    // nothing.
    virtual QString GetIncomingMappingName(const TMappingV1InputRecord& record,
                                           const QString& legacyRegisterText) const;
    virtual void SetIncomingMappingName(const TMappingV1InputRecord& record, const QString& legacyRegisterText,
                                        const QString& name);
};
