// Plays a driver library: Wirelane is loaded from the folder the program
// hands over and every call is looked up by name when it is made.
#include "platform/wirelane/WirelaneModule.h"

extern "C" {

__attribute__((visibility("default"))) int ProbeReadCharSpace(const char* driversFolder, const char* address,
                                                              const char* command, char* reply, int capacity)
{
    TWirelaneModule wirelane;
    if (!wirelane.Load(driversFolder))
        return -1;
    return wirelane.Call<TWirelaneReadSpace>("ReadCharSpace", address, reply, capacity, command);
}

// Calls an export without arguments by name; -1 when Wirelane is missing.
__attribute__((visibility("default"))) int ProbeCall(const char* driversFolder, const char* name)
{
    TWirelaneModule wirelane;
    if (!wirelane.Load(driversFolder))
        return -1;
    return wirelane.Call<TWirelaneNoArgs>(name);
}
}
