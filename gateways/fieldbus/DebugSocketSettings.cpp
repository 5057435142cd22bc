#include "gateways/fieldbus/DebugSocketSettings.h"

IDebugSocketSettings::~IDebugSocketSettings() = default;

TSeam<IDebugSocketSettings*>& DebugSocketSettingsSeam()
{
    static TSeam<IDebugSocketSettings*> seam;
    return seam;
}
