/*
 * Adapts one TMaps240c, held by reference in FMaps, to the interface through which a module
 * transfer reads and fills a unit's configuration. Questions about the register map go straight to
 * FMaps, while the gateway, sensitivity and block-mapping calls first fetch the image concerned
 * and do nothing, or answer with an empty list or -1, when there is none. The adapter keeps no
 * copy of an image, so FMaps must outlive it.
 */
#include "views/gateway/GatewayModuleConfiguration.h"

#include "gateways/images/GatewayConfig.h"
#include "gateways/images/SensConfig.h"
#include "legacy/image240c/Maps240c.h"
#include "project/images/UserConfigEncrypt.h"
#include "project/units/UnitObject.h"

namespace {

TGatewayConfig* GatewayImageOf(const TMaps240c& maps)
{
    // The cast also gives null for an owned image of another type, so callers need one null test
    // for both cases.
    I240cOwnedImage* image = maps.GetGatewayConfig();
    return image ? dynamic_cast<TGatewayConfig*>(&image->GetImage()) : nullptr;
}

} // namespace

bool TGatewayModuleConfiguration::Is240G() const
{
    return FMaps.Is240G();
}

void TGatewayModuleConfiguration::CheckFirmwareFeatures(double firmwareVersion)
{
    FMaps.CheckFirmwareFeatures(firmwareVersion);
}

QStringList TGatewayModuleConfiguration::MappingConfigurationLines()
{
    return FMaps.BuildConfigurationLines();
}

QStringList TGatewayModuleConfiguration::GatewayConfigurationLines()
{
    QStringList lines;
    if (TGatewayConfig* image = GatewayImageOf(FMaps))
        image->BuildModuleSRecords(lines);
    return lines;
}

QString TGatewayModuleConfiguration::SecurityCodeLine()
{
    return TEncryptConfig(FMaps.GetUnit().GetProjectFolder()).ToSRecord();
}

QStringList TGatewayModuleConfiguration::BlockMappingLines()
{
    QStringList lines;
    if (I240cOwnedImage* mappings = FMaps.GetBlockMappings())
        mappings->GetImage().BuildSRecordList(lines);
    return lines;
}

QByteArray TGatewayModuleConfiguration::LinesToSections(const QStringList& lines)
{
    return SRecordsToBlocks(lines);
}

void TGatewayModuleConfiguration::ImportGatewayWords(const QVector<quint16>& words)
{
    if (TGatewayConfig* image = GatewayImageOf(FMaps))
        image->ImportWords(words);
}

int TGatewayModuleConfiguration::SensitivityWordCountFromHeader(const QVector<quint16>& words) const
{
    // The count comes from the passed words, not from the stored sensitivities; the image is only
    // asked whether it has sensitivities, and -1 is the answer when it has not.
    const TGatewayConfig* image = GatewayImageOf(FMaps);
    return image && image->GetSensConfig() ? TSensConfig::ExpectedWordCount(words) : -1;
}

void TGatewayModuleConfiguration::ImportSensitivityWords(const QVector<quint16>& words)
{
    if (TGatewayConfig* image = GatewayImageOf(FMaps))
        if (TSensConfig* sensitivities = image->GetSensConfig())
            sensitivities->ImportWords(words);
}

void TGatewayModuleConfiguration::ImportBlockMappingWords(const QVector<quint16>& words)
{
    if (I240cOwnedImage* mappings = FMaps.GetBlockMappings())
        mappings->GetImage().ImportWords(words);
}

bool TGatewayModuleConfiguration::ApplyReadConfiguration(const QStringList& lines, bool asNewUnit)
{
    return FMaps.ApplyReadConfiguration(lines, asNewUnit);
}
