/*
 * Gives destinations that keep no extra mapping data working defaults.
 */
#include "project/units/V1IncomingDestination.h"

IV1IncomingDestination::~IV1IncomingDestination() = default;

QString IV1IncomingDestination::GetIncomingMappingName(const TMappingV1InputRecord&, const QString&) const
{
    return {};
}

// Drops the name, matching the empty text the default getter returns.
void IV1IncomingDestination::SetIncomingMappingName(const TMappingV1InputRecord&, const QString&, const QString&) {}
