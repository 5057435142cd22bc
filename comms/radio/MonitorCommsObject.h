// One line of an N8 unit's radio monitor ("tx monitor" / "rx monitor"),
// parsed into a radio frame, and the questions the communications monitor
// window asks of it.
//
// Line forms (tokens separated as shown; the byte list may be introduced by
// "data (...)"):
//   <time> Tx <port>:<word> ... [<tag>] ... (<length>) <hex bytes>
//   <time> Rx <port>:<word> <channel> ... (<length>) <hex bytes>
// A port word of a single character ends the line after the next word: the
// line carries no frame then.
//
// Frame: system address (2 bytes, high first; above 0x8000 a mesh frame,
// which is refused), source (byte 2), repeaters, destination (byte z - 1), a
// zero byte at z (4 <= z <= 8), then the command byte and its data. A frame
// that ends with its zero byte is an acknowledgement.
#pragma once

#include "comms/radio/RadioCommand.h"
#include "foundation/core/Exceptions.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// "Parse Error", "TesselMesh is disabled", "TesselNet message format error".
TARVIX_DECLARE_EXCEPTION(EMonitorLineError, Exception)

class IRadioUnit;

class TMonitorCommsObject
{
public:
    static constexpr int DirectionTx = 0;
    static constexpr int DirectionRx = 1;
    // The longest byte count a line may declare.
    static constexpr int MaxFrameLength = 512;

    // Parses the line; raises EMonitorLineError, or EConvertError for a word
    // of the byte list that is no hexadecimal byte.
    explicit TMonitorCommsObject(const QString& line);

    // The line as received (shown raw or decoded alike: lines carry no
    // newer-format fields).
    QString GetDisplayText() const { return FRawText; }
    QString DecodedText() const { return FRawText; }
    // Lines of the newer format (device IDs, IP addresses, frequency) are
    // not recognised: every parsed line is of the older format, and the
    // texts below stay empty.
    bool IsNewFormat() const { return false; }
    QString SourceID() const { return QString(); }
    QString DestinationID() const { return QString(); }
    QString SourceIPText() const { return QString(); }
    QString DestinationIPText() const { return QString(); }
    QString FrequencyText() const { return QString(); }
    QString SignalStrengthText() const { return QString(); }

    // Binds the unit the line is judged against (nullptr for none).
    void SetUnit(const IRadioUnit* unit);
    const IRadioUnit* BoundUnit() const { return FBoundUnit; }

    const QDateTime& Time() const { return FTime; }
    int Direction() const { return FDirection; }
    const QString& Port() const { return FPort; }
    const QString& PortWord() const { return FPortWord; }
    const QString& Channel() const { return FChannel; }
    int Tag() const { return FTag; }
    int Length() const { return FLength; }
    int SystemAddress() const { return FSystemAddress; }
    const QByteArray& Bytes() const { return FBytes; }
    bool HasFrame() const { return !FBytes.isEmpty(); }
    bool HasDataKeyword() const { return FHasDataKeyword; }
    int PathEnd() const { return FPathEnd; }
    quint32 RadioHost() const { return FRadioHost; }
    quint32 RadioNetwork() const { return FRadioNetwork; }
    int UnitSystemAddress() const { return FUnitSystemAddress; }
    bool GetShowRaw() const { return FShowRaw; }
    void SetShowRaw(bool showRaw) { FShowRaw = showRaw; }

    int Source() const;
    int Destination() const;
    int RepeaterCount() const;
    int Repeater(int position) const; // 0 outside 0..RepeaterCount()-1
    QList<int> Repeaters() const;
    int LastSender() const;
    int Command() const;

    bool IsAck() const { return FIsAckFrame; }
    bool NeedsAck() const { return FAckRequired; }
    // Only mesh frames have a broadcast destination, and they are refused.
    bool IsBroadcast() const { return false; }
    bool IsForUnit() const;
    bool SameExchange(const TMonitorCommsObject& other, bool reversedPath) const;
    bool IsSameMessage(const TMonitorCommsObject& other) const;
    bool IsReceivedNeedingAck(const TMonitorCommsObject& other) const;
    bool IsSentNeedingAck(const TMonitorCommsObject& other) const;

    // "Ack" for an acknowledgement; otherwise the command's title (with
    // " (No Ack)" for an odd command byte) and its data.
    TRadioCommandText DecodeRadioCommand(TRadioValueFormat format, bool wrap) const;

private:
    void ParseByteList(QString rest);
    void MakeFrame();

    quint32 FRadioHost = 0;
    quint32 FRadioNetwork = 0;
    int FUnitSystemAddress = -1;
    const IRadioUnit* FBoundUnit = nullptr;
    QDateTime FTime;
    int FDirection = DirectionTx;
    QString FPort;
    QString FPortWord;
    QString FChannel;
    int FTag = -1;
    int FLength = -1;
    int FSystemAddress = 0;
    QByteArray FBytes;
    bool FHasDataKeyword = false;
    bool FIsAckFrame = false;
    bool FAckRequired = false;
    QString FRawText;
    int FPathEnd = 0;
    bool FShowRaw = false;
};
