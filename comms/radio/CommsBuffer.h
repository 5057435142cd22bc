// One radio message of the Communications Log: the line shown in the log's
// list, the message bytes behind it, and its decoded description.
//
// Three line forms serve the unit families: the gateway form (the 240G
// family, and every message read over the network or from a log file), the
// form of other legacy units, and the 720R-MR monitor form. A buffer is made
// from a text line or from a monitor frame of the framed binary protocol.
// Making one raises ECommsBufferError when the line cannot be used.
//
// Message bytes: system address (2 bytes, high first), the address path (the
// first address, the repeaters, the last address; an address byte above 128
// carries the direction flag), a zero byte at the path end P, the command
// byte at P + 1 and its data from P + 2.
#pragma once

#include "comms/radio/RadioCommand.h"
#include "foundation/core/Exceptions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTime>

#include <array>
#include <memory>

TARVIX_DECLARE_EXCEPTION(ECommsBufferError, Exception)

// Which line form a capture makes its buffers from.
enum class TCommsBufferClass
{
    Gateway, // TCommsBuffer
    NonG,    // TCommsBuffer_NonG
    R720MR   // TCommsBuffer_720RMR
};

class TCommsBuffer
{
public:
    virtual ~TCommsBuffer();
    TCommsBuffer(const TCommsBuffer&) = delete;
    TCommsBuffer& operator=(const TCommsBuffer&) = delete;

    // A buffer of the class from a text line; raises ECommsBufferError.
    static std::unique_ptr<TCommsBuffer> CreateFromLine(TCommsBufferClass bufferClass, const QString& line);
    // A buffer of the class from the payload of a monitor frame; only the
    // gateway form has one, the others raise "CommsBuffer Creation Failure.".
    static std::unique_ptr<TCommsBuffer> CreateFromFrame(TCommsBufferClass bufferClass, const QByteArray& payload);

    const QString& Prefix() const { return FPrefix; }
    const QString& Suffix() const { return FSuffix; }
    const QByteArray& Data() const { return FData; }
    int DataLength() const { return int(FData.size()); }
    int PathEnd() const { return FPathEnd; }
    int RepeaterCount() const { return FRepeaterCount; }

    int SystemAddress() const;
    // The first and last path address bytes, direction flag kept.
    int FirstPathByte() const;
    int LastPathByte() const;
    // The repeater address of position n (0-based), 7 bits; 0 where none.
    int Repeater(int n) const;
    QList<int> Repeaters() const;
    int CommandByte() const;
    bool IsCrcError() const { return FPrefix.contains(QLatin1Char('*')); }
    bool IsCommsFail() const { return FPrefix.contains(QStringLiteral("COMM")); }

    // The list line: optionally the time in the user's long time format and
    // a blank, then the prefix, a blank, each byte as two hex digits and a
    // blank, two blanks and the suffix.
    virtual QString LineText(bool withTimeStamp, const QTime& time) const;

    struct TDescription
    {
        QString Text;   // "0x80  Command." or "Corrupt Frame"
        QString Detail; // the data description
    };
    // The command description and the data detail.
    TDescription DecodeMessage(TRadioValueFormat format, bool wrap, const TRadioOutputNamer& namer) const;

protected:
    TCommsBuffer();

    virtual void ParseLine(const QString& line);
    virtual void ParsePrefix(const QString& line);
    virtual void ParseSuffix(const QString& line);
    virtual void ParseData(const QString& line);
    void ParseFrame(const QByteArray& payload);
    void ComputePath();
    QString DataText() const;
    static QString TimeStampText(const QTime& time);

    QString FPrefix;
    QString FSuffix;
    QByteArray FData;
    int FPathEnd = 0;
    int FRepeaterCount = 0;
};

// Other legacy units: "prefix:" and the hex pairs without separators, or,
// without a colon, the pairs after the first '*' (or blank).
class TCommsBuffer_NonG : public TCommsBuffer
{
public:
    QString LineText(bool withTimeStamp, const QTime& time) const override;
    bool HasColon() const { return FColon; }

protected:
    void ParseLine(const QString& line) override;
    void ParsePrefix(const QString& line) override;
    void ParseData(const QString& line) override;

private:
    friend class TCommsBuffer;
    bool FColon = false;
    qsizetype FDataStart = 0;
};

// The 720R-MR monitor: "rssi (tag): bytes".
class TCommsBuffer_720RMR : public TCommsBuffer
{
public:
    const QString& Tag() const { return FTag; }

protected:
    void ParseLine(const QString& line) override;

private:
    friend class TCommsBuffer;
    QString FTag;
};

// What the log window's decode panel shows for a message.
struct TMessageDecodeView
{
    QString SystemAddress;
    int LocalAddress = 0;
    int RemoteAddress = 0;
    bool Outgoing = false; // the arrow from local to remote
    std::array<int, 5> Repeaters{};
    bool CrcError = false; // "ERROR" in red, else "OK"
    QString Rssi;          // suffix and " dBm", or empty
    QString CommandType;   // "ACK.", "COMM FAIL." or the description
    QString Detail;
};

// The decode panel for the bound unit of address `unitAddress` (-1 none).
TMessageDecodeView DecodeMessageView(const TCommsBuffer& buffer, int unitAddress, TRadioValueFormat format, bool wrap,
                                     const TRadioOutputNamer& namer);
