// A project whose 240-C gateways carry the Profibus master configuration
// (protocol type 12) as the program makes it: through the gateway's
// register image and the registered gateway classes, with the GSD folder of
// the Profibus tests.
#pragma once

#include "AnybusTestSupport.h"
#include "ProfibusTestSupport.h"

#include "gateways/profibus/ProfibusMasterConfig.h"

namespace tarvix::test {

class TProfibusGatewayTest : public TAnybusImageTest, public TProfibusFiles
{
protected:
    // A gateway of the model at the address whose protocol is the master.
    TProfibusMstrConfig* MakeMaster(int address = 40, const QString& model = QStringLiteral("240-C"))
    {
        return dynamic_cast<TProfibusMstrConfig*>(MakeGateway(ptProfibusMaster, model, address));
    }
    static TProfibusMstrConfig* MasterOf(TUnit* unit) { return dynamic_cast<TProfibusMstrConfig*>(GatewayOf(unit)); }
    TUnit* GatewayAt(int address) const { return Units->FindByAddress(address); }
};

} // namespace tarvix::test
