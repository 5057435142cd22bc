// Connecting a legacy gateway module, and reading and uploading its whole
// configuration over the framed protocol's TCP link.
//
// The images come from the gateway and 240C models of later subsystems:
// they are reached through IModuleConfiguration, which hands over S1 lines
// and takes back word blocks and lines; nothing here knows their classes.
#pragma once

#include "foundation/services/ModuleLink.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

class QTcpSocket;
class TFramedLink;
class TVVComm;

// A gateway unit's images as the configuration transfer sees them.
class IModuleConfiguration : public ILegacyModuleTarget
{
public:
    // S1 lines for an upload, in the order they go out.
    virtual QStringList MappingConfigurationLines() = 0; // the 240C register image
    virtual QStringList GatewayConfigurationLines() = 0; // the gateway image and its sensitivities
    virtual QString SecurityCodeLine() = 0;              // the module security code
    virtual QStringList BlockMappingLines() = 0;
    // The lines as one section stream of the framed protocol.
    virtual QByteArray LinesToSections(const QStringList& lines) = 0;

    // A configuration read back.
    virtual void ImportGatewayWords(const QVector<quint16>& words) = 0;
    // The number of words a scaled sensitivity image with these header
    // words holds; -1 when the gateway image has no sensitivity image.
    virtual int SensitivityWordCountFromHeader(const QVector<quint16>& words) const = 0;
    virtual void ImportSensitivityWords(const QVector<quint16>& words) = 0;
    virtual void ImportBlockMappingWords(const QVector<quint16>& words) = 0;
    // The 240C mapping model rebuilds its remotes and mappings from the
    // lines (checking their address record); its result.
    virtual bool ApplyReadConfiguration(const QStringList& lines, bool flag) = 0;
};

// Over an open serial port: the module must answer the configuration prompt
// 'O' within 100 ms. Without it, a 240G's module is taken out of its debug
// mode (600 ms pause, debug mode started, the switch command 0x0B and its
// reply, 100 ms drained) and asked again; the result is true only when it
// was switched. Still silent: ESRecError "Unable to communicate with
// module. Ensure module is in Config Mode (Depress Config Button for 5
// seconds), and that Com Port settings are correct.". Then the version
// query, and for a 240G the firmware check of its gateway image.
bool ConnectLegacyModule(TVVComm& port, ILegacyModuleTarget* target);
bool ConnectLegacyModule(TVVComm& port, ILegacyModuleTarget* target, TFramedLink& link);

// Decodes a section stream completely and only then applies it: the gateway
// image, the scaled sensitivities (when the count their header gives
// matches what came; else the warning "Could not load Scaled Block
// Sensitivities!..." and they stay), the block mappings, and the 240C lines
// through the mapping model, whose result is the result. A stream without
// the gateway image first or without block mappings applies nothing and
// gives false; a failure on the way is shown and gives false.
bool ApplySections(const QByteArray& stream, IModuleConfiguration& configuration, bool flag);

// Version query, flush, the section stream, then ApplySections when
// anything was read.
bool ReadConfigurationTcp(TFramedLink& link, QTcpSocket& socket, IModuleConfiguration& configuration, bool flag);
// Version query and firmware check, then the 240C, gateway, security code
// and block mapping lines as one section stream; the reply's result.
bool UploadConfigurationTcp(TFramedLink& link, QTcpSocket& socket, IModuleConfiguration& configuration);
