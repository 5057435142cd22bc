// Poll mappings: the N8 unit polls a destination unit, directly or through
// up to five repeaters, at its update period. The unit configuration
// carries one poll row for each source address the polled unit expects to
// be asked from: the N8 unit's own address and every virtual address under
// which legacy mappings of that destination reach this unit. A list holds at
// most one poll mapping per route.
#pragma once

#include "n8model/mappings/MappingList.h"

class TMappingPoll : public TMappingRequest
{
public:
    explicit TMappingPoll(IObjectInterface* owner);
    static TMappingPoll* AsMappingPoll(TObjectBasic* object) { return dynamic_cast<TMappingPoll*>(object); }

    int GetKind() const override;
    bool UpdateRoute() override;
    // One row per source address (the own address, then the virtual
    // addresses of the legacy incoming mappings of the route).
    void WriteToConfiguration(TXMLBase* document, TXMLNode table, bool deep, TConfigVersion version,
                              TXMLNode& row) override;

    void AssignFromEditor(IObjectInterface* view, const TMappingEditorValues& values);
    // Same destination text and the same repeater path.
    bool SameRoute(const TMappingPoll* other) const;
    qint32 GetSource() const;

private:
    TFieldInteger* FSource;
};

class TMappingsPoll : public TMappingList
{
public:
    explicit TMappingsPoll(TMappings2* owner);
    TMappingPoll* Poll(int index) const;

    TMappingPoll* CreateFromEditor(IObjectInterface* view, const TMappingEditorValues& values);
    // The first index from start with another mapping of the same route; -1.
    int FindSameRoute(int start, const TMappingPoll* poll) const;
    // Keeps one mapping of each route; the count left.
    int RemoveDuplicates();
    // Whether two mappings share a route.
    bool HasSameRoutes() const;
    bool UpdateRoutes() override;
    // The rows of every mapping, the legacy incoming mappings' routes looked
    // up once for the whole table.
    void WriteToConfiguration(TXMLBase* document, TXMLNode groupNode, bool deep, TConfigVersion version,
                              TXMLNode& ownNode) override;
};
