/*
 * Runs the shared serial line code from typed settings, which the setters only store and Open
 * turns into line settings. Open and Close can be repeated, as both look at IsOpen first.
 * SendAndWaitReply sets the read time-out, writes, then leaves the search for the reply to
 * ReadUntil.
 */
#include "comms/VVComm2.h"

TVVComm2::TVVComm2(QObject* owner) : QObject(owner), TSerialPortBase(TCommTimeouts{50, 1, 300, 0, 0})
{
    SetControlLines(TRtsControl::Disable, TDtrControl::Disable);
    SetFlowFlag(TFlowFlag::OutxCtsFlow, false);
    SetFlowFlag(TFlowFlag::OutxDsrFlow, false);
}

TVVComm2::~TVVComm2() = default;

bool TVVComm2::Open()
{
    // Returns before OpenLine, which would replace the log and raise on an open line.
    if (IsOpen())
        return true;
    TOpenSettings settings;
    settings.CommPort = int(FCommPort);
    // The enumerators are passed as plain indices, so their order matters: br9600 is 3, and db8 is
    // 4, which OpenLine turns into 8 bits.
    settings.BaudIndex = FBaudRate;
    settings.Parity = FParity;
    settings.StopBits = FStopBits;
    settings.DataBitsIndex = FDataBits;
    // Only Enable raises the line at open; the other control modes open with it off, and the same
    // holds for RTS below.
    settings.Dtr = FDtrControl == TDtrControl::Enable;
    settings.Rts = FRtsControl == TRtsControl::Enable;
    settings.HardwareFlow = FOutxCtsFlow || FRtsControl == TRtsControl::Handshake;
    OpenLine(FCommsLogFileName, settings);
    return true;
}

void TVVComm2::Close()
{
    if (IsOpen())
        CloseLine();
}

void TVVComm2::ApplyTimeouts()
{
    UseTimeouts(FTimeouts);
}

bool TVVComm2::SendAndWaitReply(const QByteArray& command, const QByteArray& expected, quint32 timeoutMs)
{
    SetReadTotalConstant(timeoutMs);
    // An empty command only listens for the expected text. WriteText doesn't purge, so input that
    // arrived earlier counts towards the reply.
    if (!command.isEmpty() && !WriteText(command))
        return false;
    return expected.isEmpty() || ReadUntil(expected, FReadAll);
}

bool TVVComm2::WriteText(const QByteArray& text)
{
    Log(QStringLiteral("Writing to communications port - ") + QString::fromLatin1(text));
    return WriteRaw(text);
}

void TVVComm2::SetControlLines(TRtsControl rts, TDtrControl dtr)
{
    FRtsControl = rts;
    FDtrControl = dtr;
}

void TVVComm2::SetFlowFlag(TFlowFlag flag, bool on)
{
    switch (flag) {
    case TFlowFlag::OutxCtsFlow:
        FOutxCtsFlow = on;
        break;
    case TFlowFlag::OutxDsrFlow:
        FOutxDsrFlow = on;
        break;
    case TFlowFlag::DsrSensitivity:
        FDsrSensitivity = on;
        break;
    }
}
