#include "app/legacy/LegacyMappingDialogs.h"

bool EditIOMapping(TUnit&, TMappings&, TMapping&, const QList<TMapping*>&)
{
    return false;
}

bool EditCommsFailMapping(TUnit&, TMappings&, TMapping&)
{
    return false;
}

bool EditStartupPollMapping(TUnit&, TMappings&, TMapping&)
{
    return false;
}
