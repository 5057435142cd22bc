// A gateway unit's whole configuration as the framed protocol's TCP
// transfer reads and uploads it: the 240C register image's lines, the
// gateway image with its sensitivities, the module security code and the
// block mappings.
#pragma once

#include "comms/framed/ModuleConnection.h"

class TMaps240c;

class TGatewayModuleConfiguration : public IModuleConfiguration
{
public:
    explicit TGatewayModuleConfiguration(TMaps240c& maps) : FMaps(maps) {}

    bool Is240G() const override;
    void CheckFirmwareFeatures(double firmwareVersion) override;
    QStringList MappingConfigurationLines() override;
    QStringList GatewayConfigurationLines() override;
    QString SecurityCodeLine() override;
    QStringList BlockMappingLines() override;
    QByteArray LinesToSections(const QStringList& lines) override;
    void ImportGatewayWords(const QVector<quint16>& words) override;
    int SensitivityWordCountFromHeader(const QVector<quint16>& words) const override;
    void ImportSensitivityWords(const QVector<quint16>& words) override;
    void ImportBlockMappingWords(const QVector<quint16>& words) override;
    bool ApplyReadConfiguration(const QStringList& lines, bool asNewUnit) override;

private:
    TMaps240c& FMaps;
};
