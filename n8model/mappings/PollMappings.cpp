/*
 * Models polls of a destination unit through optional repeaters, and the list that holds them. A
 * poll's identity is its route, meaning the destination text plus the repeater path; the checks
 * for repeated polls compare nothing else. Writing the configuration can turn one poll into
 * several rows, because the container's legacy incoming list supplies further source addresses for
 * the same route. A route update on the list runs the base update first and the check for repeats
 * second, since newly resolved routes may coincide.
 */
#include "n8model/mappings/PollMappings.h"

#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/V1Mappings.h"
#include "project/units/UnitObject.h"

#include <QScopeGuard>
#include <QSet>

#include <utility>

TMappingPoll::TMappingPoll(IObjectInterface* owner) : TMappingRequest(owner, {false, true})
{
    // The field is named PSrc, but its database element is Src.
    FSource = NewField<TFieldInteger>(
        QStringLiteral("PSrc"), [](TFieldInteger& field) { field.SetDatabaseElementName(QStringLiteral("Src")); });
    AddFields({FEnabled, FName, FSource});
    for (int i = 0; i < GetRepeaterCount(); ++i)
        AddFields({RepeaterField(i)});
    AddFields({FDestination, FUpdatePeriod, FUpdateOffset, FForceReg, FFailReg});
}

int TMappingPoll::GetKind() const
{
    return mk2Poll;
}

// True only if the resolved route texts differ from the earlier ones; a failed resolution also
// gives false. Without project units the change is still reported, but not stored here.
bool TMappingPoll::UpdateRoute()
{
    const QStringList before = GetRouteTexts();
    if (!ResolveRoute(1, 0))
        return false;
    // A route the resolution left as it was needs no storing.
    if (GetRouteTexts() == before)
        return false;
    if (GetProjectUnits())
        ApplyChangeSaveIf(true, true, false, nullptr);
    return true;
}

// Writes one row with the unit's own address as source, then one for each other positive virtual
// address the legacy incoming list gives for this route. With own address 5 and virtual addresses
// 0, 5, 7 and 9, the rows carry 5, 7 and 9. Without a unit nothing is written.
void TMappingPoll::WriteToConfiguration(TXMLBase* document, TXMLNode table, bool deep, TConfigVersion version,
                                        TXMLNode& row)
{
    const TUnit* own = GetUnit();
    if (!own)
        return;
    // The source is borrowed per row, so the guard puts it back to 0 on every exit, including the
    // early return below.
    const auto reset = qScopeGuard([this] { FSource->SetValue(0); });
    const int ownAddress = own->GetAddress();
    FSource->SetValue(ownAddress);
    TMapping2::WriteToConfiguration(document, table, deep, version, row);
    TMappings2* mappings = GetMappings();
    TMappingsV1Incoming* incoming = mappings ? mappings->GetLegacyIncoming() : nullptr;
    if (!incoming)
        return;
    for (int address : incoming->GetVirtualAddressesOfRoute(GetDestinationText(), GetRepeaterPath())) {
        if (address <= 0 || address == ownAddress)
            continue;
        FSource->SetValue(address);
        TMapping2::WriteToConfiguration(document, table, deep, version, row);
    }
}

void TMappingPoll::AssignFromEditor(IObjectInterface* view, const TMappingEditorValues& values)
{
    SetUpdatePeriod(values.UpdatePeriod);
    SetUpdateOffset(values.UpdateOffset);
    SetName(values.Name);
    SetForceReg(values.ForceReg);
    SetFailReg(values.FailReg);
    SetRepeaterPath(values.RepeaterPath);
    SetDestinationText(values.Destination);
    SetEnabled(values.Enabled);
    // Comes after all the setters, so the change is applied once with the complete set of values.
    ApplyMappingChange(view, true);
}

// Repeater order counts: A then B is another route than B then A. Name, timing and enabled state
// are ignored, and null never matches.
bool TMappingPoll::SameRoute(const TMappingPoll* other) const
{
    return other && other->GetDestinationText() == GetDestinationText() &&
           other->GetRepeaterPath() == GetRepeaterPath();
}

qint32 TMappingPoll::GetSource() const
{
    return FSource->GetValue();
}

TMappingsPoll::TMappingsPoll(TMappings2* owner)
    : TMappingList(owner, QStringLiteral("PollMapping"), QStringLiteral("KAVROProtocol"),
                   &MakeObjectOfClass<TMappingPoll>, 11, 13)
{}

TMappingPoll* TMappingsPoll::Poll(int index) const
{
    return TMappingPoll::AsMappingPoll(Mapping(index));
}

// The values are assigned before the list takes ownership, so the mapping is appended already
// filled in; the returned pointer is not the caller's to delete.
TMappingPoll* TMappingsPoll::CreateFromEditor(IObjectInterface* view, const TMappingEditorValues& values)
{
    auto mapping = std::make_unique<TMappingPoll>(this);
    mapping->AssignFromEditor(view, values);
    return static_cast<TMappingPoll*>(AppendMapping(std::move(mapping), view));
}

// The poll itself is skipped by pointer, so it may be in the searched range. A negative start
// counts as 0, and -1 means no match.
int TMappingsPoll::FindSameRoute(int start, const TMappingPoll* poll) const
{
    if (!poll)
        return -1;
    for (int i = qMax(0, start); i < GetCount(); ++i)
        if (const TMappingPoll* other = Poll(i); other && other != poll && other->SameRoute(poll))
            return i;
    return -1;
}

bool TMappingsPoll::HasSameRoutes() const
{
    // Each route once: the destination text and the repeater path.
    QSet<std::pair<QString, QStringList>> routes;
    routes.reserve(GetCount());
    for (int i = 0; i < GetCount(); ++i) {
        const TMappingPoll* poll = Poll(i);
        if (!poll)
            continue;
        // An insert that leaves the size unchanged means the route was already in the set.
        const qsizetype before = routes.size();
        routes.insert({poll->GetDestinationText(), poll->GetRepeaterPath()});
        if (routes.size() == before)
            return true;
    }
    return false;
}

int TMappingsPoll::RemoveDuplicates()
{
    // Usually every route is there once: nothing to look for.
    if (!HasSameRoutes())
        return GetCount();
    TDocumentSaveBatch batch;
    for (int i = 0; i < GetCount();) {
        const int found = FindSameRoute(0, Poll(i));
        if (found < 0) {
            ++i;
            continue;
        }
        DeleteFromView(nullptr, i);
        if (found > i)
            ++i;
    }
    batch.Commit();
    return GetCount();
}

bool TMappingsPoll::UpdateRoutes()
{
    const bool changed = TMappingList::UpdateRoutes();
    const int before = GetCount();
    // The removal stands left of the || so that it runs even when a route has already changed.
    return RemoveDuplicates() != before || changed;
}

void TMappingsPoll::WriteToConfiguration(TXMLBase* document, TXMLNode groupNode, bool deep, TConfigVersion version,
                                         TXMLNode& ownNode)
{
    TMappings2* mappings = GetMappings();
    // Must stay a named local: it lives until the base write returns, whereas a temporary would
    // end before the table is written.
    const TMappingsV1Incoming::TRouteQueryScope routes(mappings ? mappings->GetLegacyIncoming() : nullptr);
    TMappingList::WriteToConfiguration(document, groupNode, deep, version, ownNode);
}
