// The serial port component of the Modbus RTU master, the configured-unit
// base and the RBX module access.
//
// A QObject owned by its owner (the main window, a form). A second Open of
// an open component answers true and changes nothing.
#pragma once

#include "comms/SerialPortBase.h"

#include <QObject>

enum TBaudRate : quint8
{
    br1200,
    br2400,
    br4800,
    br9600,
    br14400,
    br19200,
    br28800,
    br31250,
    br38400,
    br57600,
    br76800,
    br115200
};
enum TDataBits : quint8
{
    db4,
    db5,
    db6,
    db7,
    db8
};
enum TParity : quint8
{
    paNone,
    paOdd,
    paEven,
    paMark,
    paSpace
};
enum TStopBits : quint8
{
    sbOne,
    sbOneAndHalf,
    sbTwo
};

// Modem-line control of the control-flags word.
enum class TDtrControl : quint8
{
    Disable,
    Enable,
    Handshake
};
enum class TRtsControl : quint8
{
    Disable,
    Enable,
    Handshake,
    Toggle
};
// Flow flags of the control-flags word. Linux serial lines have no DSR
// flow control or sensitivity: those two are kept but have no effect.
enum class TFlowFlag : quint8
{
    OutxCtsFlow,
    OutxDsrFlow,
    DsrSensitivity
};

class TVVComm2 : public QObject, public TSerialPortBase
{
public:
    explicit TVVComm2(QObject* owner = nullptr);
    ~TVVComm2() override;

    quint32 GetCommPort() const { return FCommPort; }
    void SetCommPort(quint32 port) { FCommPort = port; }
    TBaudRate GetBaudRate() const { return FBaudRate; }
    void SetBaudRate(TBaudRate rate) { FBaudRate = rate; }
    TParity GetParity() const { return FParity; }
    void SetParity(TParity parity) { FParity = parity; }
    TDataBits GetDataBits() const { return FDataBits; }
    void SetDataBits(TDataBits dataBits) { FDataBits = dataBits; }
    TStopBits GetStopBits() const { return FStopBits; }
    void SetStopBits(TStopBits stopBits) { FStopBits = stopBits; }
    const QString& GetCommsLogFileName() const { return FCommsLogFileName; }
    void SetCommsLogFileName(const QString& fileName) { FCommsLogFileName = fileName; }
    // Kept for its settings; nothing reads it.
    bool GetAllowAppProcessMessages() const { return FAllowAppProcessMessages; }
    void SetAllowAppProcessMessages(bool allow) { FAllowAppProcessMessages = allow; }
    // Read-all mode: ReadUntil reads 255 bytes at a time.
    bool GetReadAll() const { return FReadAll; }
    void SetReadAll(bool readAll) { FReadAll = readAll; }

    // True when the step log and the port both exist.
    bool IsOpen() const { return HasStepLog() && LineOpen(); }
    // True at once when open; else as TVVComm::Open.
    bool Open();
    // Only when open.
    void Close();
    // Writes the stored time-outs to the open port.
    void ApplyTimeouts();
    // Sets the read total constant to `timeoutMs`; writes the command with
    // WriteText when it is not empty (an empty one counts as written); when
    // written and `expected` is not empty, ReadUntil of it in the object's
    // read mode.
    bool SendAndWaitReply(const QByteArray& command, const QByteArray& expected, quint32 timeoutMs);
    // Writes the whole text, no purge; logs only when a step log exists.
    bool WriteText(const QByteArray& text);

    // The control-flags word, taken by the next Open.
    void SetControlLines(TRtsControl rts, TDtrControl dtr);
    void SetFlowFlag(TFlowFlag flag, bool on);

private:
    quint32 FCommPort = 1;
    TBaudRate FBaudRate = br1200;
    TParity FParity = paNone;
    TDataBits FDataBits = db4;
    TStopBits FStopBits = sbOne;
    QString FCommsLogFileName;
    bool FAllowAppProcessMessages = true;
    bool FReadAll = false;
    TRtsControl FRtsControl = TRtsControl::Disable;
    TDtrControl FDtrControl = TDtrControl::Disable;
    bool FOutxCtsFlow = false;
    bool FOutxDsrFlow = false;
    bool FDsrSensitivity = false;
};
