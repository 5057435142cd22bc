/*
 * Brings a legacy module into contact over a serial port and moves its whole configuration over
 * TCP. A read fetches one section stream and hands it to ApplySections, which decodes all of it
 * before the first import, so a malformed stream leaves the configuration as it was. An upload
 * goes the other way, joining the configuration's lines into one stream. Firmware checks rely on
 * the version kept in ModuleState(), so a version query goes before each of them.
 */
#include "comms/framed/ModuleConnection.h"

#include "comms/SRecordDialogue.h"
#include "comms/VVComm.h"
#include "comms/framed/FramedLink.h"
#include "foundation/services/Prompt.h"

#include <QThread>

namespace {

constexpr int PromptWaitMs = 100;
constexpr unsigned long DebugSwitchPauseMs = 600;
constexpr int SwitchDrainMs = 100;

const QString NoModuleAnswer =
    QStringLiteral("Unable to communicate with module. Ensure module is in Config Mode (Depress Config Button for 5 "
                   "seconds), and that Com Port settings are correct.");
const QString SensitivitiesNotLoaded =
    QStringLiteral("Could not load Scaled Block Sensitivities!\r\nPlease try loading the configuration via the serial "
                   "port.\r\nSensitivities have not been loaded or altered in this configuration.");

} // namespace

bool ConnectLegacyModule(TVVComm& port, ILegacyModuleTarget* target)
{
    return ConnectLegacyModule(port, target, FramedLink());
}

bool ConnectLegacyModule(TVVComm& port, ILegacyModuleTarget* target, TFramedLink& link)
{
    // True only with a target, which is what lets the firmware check below use it without another
    // null test. A null target is connected like any other module that is not a 240G.
    const bool is240G = target && target->Is240G();
    port.PurgeBuffers();
    bool prompt = WaitForModuleByte(port, PromptWaitMs, 'O');
    bool switched = false;
    if (!prompt && is240G) {
        QThread::msleep(DebugSwitchPauseMs);
        port.PurgeBuffers();
        if (StartDebugMode(port) && link.SendFrameSerial(port, framed::cmdConfigurationMode) &&
            link.ReceiveReplySerial(port)) {
            // Whatever still trails in after the reply is read away first, so that it cannot be
            // mistaken for the prompt awaited next.
            port.ReadAvailable(SwitchDrainMs);
            prompt = WaitForModuleByte(port, PromptWaitMs, 'O');
            switched = true;
        }
    }
    if (!prompt)
        throw ESRecError(NoModuleAnswer);
    QueryModuleVersion(port);
    if (is240G)
        target->CheckFirmwareFeatures(ModuleState().ModuleFirmwareVersion);
    return switched;
}

bool ApplySections(const QByteArray& stream, IModuleConfiguration& configuration, bool flag)
{
    try {
        const std::optional<QList<framed::TSection>> sections = framed::ParseSectionStream(stream);
        if (!sections)
            return false;
        QString error;
        const std::optional<framed::TModuleConfiguration> decoded = framed::DecodeModuleConfiguration(*sections, error);
        // A failure with an empty error text gives false without a message.
        if (!decoded) {
            if (!error.isEmpty())
                ShowError(error);
            return false;
        }
        configuration.ImportGatewayWords(decoded->GatewayWords);
        if (decoded->HasSensitivities) {
            // With no sensitivity image the count is -1, which no size can equal, so that case
            // also ends in the warning.
            if (configuration.SensitivityWordCountFromHeader(decoded->SensitivityWords) ==
                decoded->SensitivityWords.size())
                configuration.ImportSensitivityWords(decoded->SensitivityWords);
            else
                MessageDlg(SensitivitiesNotLoaded, TMsgDlgType::mtWarning, mbOK);
        }
        configuration.ImportBlockMappingWords(decoded->BlockMappingWords);
        return configuration.ApplyReadConfiguration(decoded->MappingLines, flag);
    } catch (const ECancelProgress&) {
        // Caught ahead of the general handler, so a cancel reaches the caller instead of being
        // shown as an error.
        throw;
    } catch (const Exception& e) {
        ShowError(e.Message());
        return false;
    }
}

bool ReadConfigurationTcp(TFramedLink& link, QTcpSocket& socket, IModuleConfiguration& configuration, bool flag)
{
    QString version;
    link.QueryVersionTcp(socket, version);
    link.FlushSocket(socket);
    const QByteArray stream = link.ReadSectionsTcp(socket);
    // An empty stream gives false without a message and without touching the configuration.
    return !stream.isEmpty() && ApplySections(stream, configuration, flag);
}

bool UploadConfigurationTcp(TFramedLink& link, QTcpSocket& socket, IModuleConfiguration& configuration)
{
    QString version;
    link.QueryVersionTcp(socket, version);
    configuration.CheckFirmwareFeatures(ModuleState().ModuleFirmwareVersion);
    QStringList lines = configuration.MappingConfigurationLines();
    lines += configuration.GatewayConfigurationLines();
    lines += configuration.SecurityCodeLine();
    lines += configuration.BlockMappingLines();
    return link.UploadSectionsTcp(socket, configuration.LinesToSections(lines));
}
