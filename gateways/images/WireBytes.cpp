/*
 * Maps byte positions of the stored order onto the 16-bit words of an image's header or of one
 * entry. Every access goes through ByteAt or PutByte, which pick the word n / 2 and the half of it
 * that byte n occupies. The exported functions wrap the image or entry with WordsOf and build
 * words, longs and byte runs from these two.
 */
#include "gateways/images/WireBytes.h"

#include <functional>

namespace {

// The words of an image's header or of one entry; reading needs no setter.
struct TWords
{
    std::function<quint16(int)> Get;
    std::function<void(int, quint16)> Set;
};

TWords WordsOf(const TUserConfigEntry& entry)
{
    // No setter is given for a const object, so PutByte must never get these words. The lambda
    // holds a reference, so they must not outlive the entry.
    return {[&entry](int n) { return entry.GetWord(n); }, {}};
}

TWords WordsOf(TUserConfigEntry& entry)
{
    return {[&entry](int n) { return entry.GetWord(n); }, [&entry](int n, quint16 value) { entry.SetWord(n, value); }};
}

TWords WordsOf(const TUserConfig& image)
{
    return {[&image](int n) { return image.HeaderWord(n); }, {}};
}

TWords WordsOf(TUserConfig& image)
{
    return {[&image](int n) { return image.HeaderWord(n); },
            [&image](int n, quint16 value) { image.SetHeaderWord(n, value); }};
}

quint8 ByteAt(const TWords& words, int n)
{
    // Tested before the division: -1 / 2 is 0 in C++, so byte -1 would otherwise land in word 0.
    if (n < 0)
        throw EListError(n);
    const quint16 word = words.Get(n / 2);
    return static_cast<quint8>(n % 2 == 0 ? word >> 8 : word & 0xFF);
}

void PutByte(const TWords& words, int n, quint8 value)
{
    if (n < 0)
        throw EListError(n);
    const quint16 word = words.Get(n / 2);
    // The other half of the word is kept: writing 0xAB to byte 1 turns word 0 from 0x1234 into
    // 0x12AB.
    words.Set(n / 2, static_cast<quint16>(n % 2 == 0 ? (word & 0x00FF) | (value << 8) : (word & 0xFF00) | value));
}

quint16 WordAt(const TWords& words, int n)
{
    // Going byte by byte lets n be odd: position 3 joins the low byte of word 1 with the high byte
    // of word 2.
    return static_cast<quint16>((ByteAt(words, n) << 8) | ByteAt(words, n + 1));
}

void PutWord(const TWords& words, int n, quint16 value)
{
    PutByte(words, n, static_cast<quint8>(value >> 8));
    PutByte(words, n + 1, static_cast<quint8>(value & 0xFF));
}

} // namespace

quint8 GetWireByte(const TUserConfigEntry& entry, int n)
{
    return ByteAt(WordsOf(entry), n);
}

void SetWireByte(TUserConfigEntry& entry, int n, quint8 value)
{
    PutByte(WordsOf(entry), n, value);
}

quint16 GetWireWord(const TUserConfigEntry& entry, int n)
{
    return WordAt(WordsOf(entry), n);
}

void SetWireWord(TUserConfigEntry& entry, int n, quint16 value)
{
    PutWord(WordsOf(entry), n, value);
}

quint8 GetHeaderWireByte(const TUserConfig& image, int n)
{
    return ByteAt(WordsOf(image), n);
}

void SetHeaderWireByte(TUserConfig& image, int n, quint8 value)
{
    PutByte(WordsOf(image), n, value);
}

quint16 GetHeaderWireWord(const TUserConfig& image, int n)
{
    return WordAt(WordsOf(image), n);
}

void SetHeaderWireWord(TUserConfig& image, int n, quint16 value)
{
    PutWord(WordsOf(image), n, value);
}

quint32 GetHeaderWireLong(const TUserConfig& image, int n)
{
    return (quint32(GetHeaderWireWord(image, n)) << 16) | GetHeaderWireWord(image, n + 2);
}

void SetHeaderWireLong(TUserConfig& image, int n, quint32 value)
{
    SetHeaderWireWord(image, n, static_cast<quint16>(value >> 16));
    SetHeaderWireWord(image, n + 2, static_cast<quint16>(value & 0xFFFF));
}

QByteArray StringToWireBytes(const QString& text, int size)
{
    // A text that fills the whole size gets no closing zero.
    QByteArray bytes = text.left(size).toLatin1();
    bytes.resize(size, '\0');
    return bytes;
}

void SetHeaderWireBytes(TUserConfig& image, int n, const QByteArray& bytes)
{
    for (int i = 0; i < bytes.size(); ++i)
        SetHeaderWireByte(image, n + i, static_cast<quint8>(bytes[i]));
}
