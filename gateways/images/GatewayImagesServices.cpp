/*
 * Fills the registry from which a register image picks the maker for its unit's protocol number,
 * and installs the maker of block mappings in a seam of its own. Each maker takes the register
 * image and the load flag and hands ownership of the new image to its caller.
 */
#include "gateways/images/GatewayImagesServices.h"

#include "foundation/services/Seam.h"
#include "gateways/fieldbus/AnybusInterfaces.h"
#include "gateways/fieldbus/EthernetConfig.h"
#include "gateways/images/BlockMappings.h"
#include "gateways/images/Df1Config.h"
#include "gateways/images/MMasterConfig.h"
#include "gateways/images/SerialConfigs.h"
#include "gateways/profibus/ProfibusMasterConfig.h"

void RegisterGatewayImageClasses(TServiceScope& services)
{
    TRegistry<T240cImageMaker, int>& classes = GatewayConfigClasses();
    services.Register(classes, ptComli, GatewayConfigMaker<TComliConfig>());
    services.Register(classes, ptModbusMaster, GatewayConfigMaker<TMMasterConfig>());
    services.Register(classes, ptModbusSlave, GatewayConfigMaker<TMSlaveConfig>());
    services.Register(classes, ptDf1, GatewayConfigMaker<TDf1Config>());
    services.Register(classes, ptProfibus, GatewayConfigMaker<TProfibusConfig>());
    services.Register(classes, ptEthernetTcpItIp, GatewayConfigMaker<TEthernet_TCP_IT_IP>());
    services.Register(classes, ptEthernetTcpIt, GatewayConfigMaker<TEthernet_TCP_IT>());
    services.Register(classes, ptEthernetTcp, GatewayConfigMaker<TEthernet_TCP>());
    services.Register(classes, ptGeneric, GatewayConfigMaker<TGenericConfig>());
    services.Register(classes, ptModbusPlus, GatewayConfigMaker<TModbusPlusConfig>());
    services.Register(classes, ptDeviceNet, GatewayConfigMaker<TDeviceNetConfig>());
    services.Register(classes, ptProfibusMaster, GatewayConfigMaker<TProfibusMstrConfig>());
    services.Register(classes, ptRepeater, GatewayConfigMaker<TRepeaterConfig>());
    // The repeater class is entered twice, under its own number and as the fallback, so an
    // unlisted protocol number still yields an image.
    services.Register(classes, AnyOtherProtocolType, GatewayConfigMaker<TRepeaterConfig>());
    // Built directly and not through GatewayConfigMaker, so a new block mappings image does not
    // pass through SettleNewImageRecord.
    services.Install(BlockMappingsClassSeam(), [](TMaps240c& maps, bool load) -> std::unique_ptr<I240cOwnedImage> {
        return std::make_unique<TBlockMappings>(&maps, load);
    });
}
