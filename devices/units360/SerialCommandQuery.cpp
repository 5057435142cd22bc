#include "devices/units360/SerialCommandQuery.h"

#include "comms/VVComm.h"

#include <QThread>

namespace {

constexpr int WakeTries = 500;
constexpr int WakePauseMs = 1;

// Puts the port back as the caller had it, also when the exchange raises.
class TPortRestore
{
public:
    explicit TPortRestore(TVVComm& port) : FPort(port), FHandler(port.GetOnReceiveData()) {}
    ~TPortRestore()
    {
        FPort.Close();
        FPort.SetOnReceiveData(FHandler);
    }
    TPortRestore(const TPortRestore&) = delete;
    TPortRestore& operator=(const TPortRestore&) = delete;

private:
    TVVComm& FPort;
    TReceiveDataEvent FHandler;
};

} // namespace

bool SendCommandAndRead(TVVComm& port, int retries, const QString& command, const QString& expected, QString& reply)
{
    const TPortRestore restore(port);
    port.SetOnReceiveData([&port](const QByteArray& text, quint16 length) { port.StoreReceivedText(text, length); });
    port.Open();
    // The wake-up CR goes out as SendChar sends it, but with the caller's
    // read time-out kept in force: SendChar's time-out of 0 would leave every
    // later read waiting for ever on a unit that does not answer.
    port.SendAndWaitReply(QByteArrayLiteral("\r"), QByteArray(), port.Timeouts().ReadTotalConstant);
    port.PurgeBuffers();
    for (int i = 0; i < WakeTries; ++i) {
        char byte = 0;
        if (port.ReadCharNoWait(byte) > 0)
            break;
        QThread::msleep(WakePauseMs);
    }
    const QByteArray commandText = command.toLatin1().left(255);
    const QByteArray expectedText = expected.toLatin1().left(255);
    bool answered = false;
    for (int attempt = 0; attempt <= retries && !answered; ++attempt) {
        answered = port.SendCommand(commandText, expectedText);
        if (!answered)
            port.SendCommand(QByteArrayLiteral("\r"), QByteArrayLiteral(">"));
    }
    if (!answered)
        return false;
    const QByteArray stored = port.StoredText();
    const qsizetype at = expectedText.isEmpty() ? -1 : stored.indexOf(expectedText);
    reply = QString::fromLatin1(at >= 0 ? stored.mid(at + expectedText.size()) : stored);
    return true;
}
