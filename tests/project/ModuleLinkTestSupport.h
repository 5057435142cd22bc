// The serial module links of communications, installed for one test.
#pragma once

#include "comms/VVCommModuleLink.h"
#include "foundation/services/ModuleLink.h"
#include "foundation/srecord/SRecordText.h"
#include "peers/ModuleSimulator.h"

#include <QStringList>

namespace tarvix::test {

class TCommsModuleLinks
{
public:
    TCommsModuleLinks() = default;

private:
    TScopedInstall<TModuleLinkFactory> FInstall{ModuleLinkSeam(), CommsModuleLinkFactory()};
};

// Puts the records' data into the module's memory, as a module that took
// the upload holds it.
inline void PutIntoModuleMemory(tarvix::peers::TModuleSimulator& module, const QStringList& records)
{
    for (const QString& record : records) {
        std::vector<std::uint8_t> data;
        for (int i = 0; i < SRecordCount(record) - 3; ++i)
            data.push_back(static_cast<std::uint8_t>(SRecordDataByte(record, i)));
        module.SetMemory(static_cast<unsigned>(SRecordAddress(record)), data);
    }
}

} // namespace tarvix::test
