// The radio messages of the legacy radio network, as the Communications Log
// and the N8 radio monitor show them: a message is the system address (two
// bytes, high first), the address path ended by a zero byte, the command
// byte and the command data.
//
// Everything here is a pure function of the bytes; every access is checked
// against the end of the message, so a short or lying message decodes to
// what it holds and never beyond.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// How one 16-bit value is shown: "0x" and four hex digits, unsigned decimal,
// the loop current of a 4..20 mA input, or ON/OFF of bit 15.
enum class TRadioValueFormat
{
    Hex = 0,
    Dec = 1,
    Anlg = 2,
    Dig = 3
};

QString FormatRadioValue(quint16 value, TRadioValueFormat format);

// The byte at `index`, 0 beyond either end.
quint8 RadioByteAt(const QByteArray& bytes, qsizetype index);
// The big-endian word at `index`, missing bytes read as 0.
quint16 RadioWordAt(const QByteArray& bytes, qsizetype index);

// An address byte above 128 carries the direction flag.
int StripDirection(int addressByte);

// The index of the zero byte that ends the address path, searched from
// offset 2 on (the system address may hold zeros); the length when there
// is none.
int FindPathEnd(const QByteArray& bytes);

// Names the output that a command message sets: the destination unit's
// description of it, or empty when no unit owns it or none can tell.
// Arguments: command byte, output number, destination (last path) address,
// repeater addresses, source (first path) address.
using TRadioOutputNamer =
    std::function<QString(int command, int outputNumber, int destination, const QList<int>& repeaters, int source)>;

struct TRadioCommandText
{
    QString Title;  // " Command.", " Block Word Write.", ...
    QString Detail; // the entries: "{I/O Reg 40 = 0x0005} " ...
};

// The title and data description of the command at `pathEnd` + 1, its data
// from `pathEnd` + 2. Counted entries stop where the message ends. With
// `wrap` a CR LF follows entry i > 0 when, for writes, the entry's register
// (the start register for block writes) plus i is a multiple of 5, and for
// read responses when i is. The title carries no "(No Ack)": the two
// callers add it by their own rules.
TRadioCommandText DecodeRadioCommandData(const QByteArray& bytes, int pathEnd, TRadioValueFormat format, bool wrap,
                                         const TRadioOutputNamer& namer, int destination, const QList<int>& repeaters,
                                         int source);
