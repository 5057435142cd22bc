#include "gateways/images/WireBytes.h"

namespace {

quint8 ByteOfWord(quint16 word, int n)
{
    return static_cast<quint8>(n % 2 == 0 ? word >> 8 : word & 0xFF);
}

quint16 WithByte(quint16 word, int n, quint8 value)
{
    return static_cast<quint16>(n % 2 == 0 ? (word & 0x00FF) | (value << 8) : (word & 0xFF00) | value);
}

} // namespace

quint8 GetWireByte(const TUserConfigEntry& entry, int n)
{
    if (n < 0)
        throw EListError(n);
    return ByteOfWord(entry.GetWord(n / 2), n);
}

void SetWireByte(TUserConfigEntry& entry, int n, quint8 value)
{
    if (n < 0)
        throw EListError(n);
    entry.SetWord(n / 2, WithByte(entry.GetWord(n / 2), n, value));
}

quint16 GetWireWord(const TUserConfigEntry& entry, int n)
{
    return static_cast<quint16>((GetWireByte(entry, n) << 8) | GetWireByte(entry, n + 1));
}

void SetWireWord(TUserConfigEntry& entry, int n, quint16 value)
{
    SetWireByte(entry, n, static_cast<quint8>(value >> 8));
    SetWireByte(entry, n + 1, static_cast<quint8>(value & 0xFF));
}

quint8 GetHeaderWireByte(const TUserConfig& image, int n)
{
    if (n < 0)
        throw EListError(n);
    return ByteOfWord(image.HeaderWord(n / 2), n);
}

void SetHeaderWireByte(TUserConfig& image, int n, quint8 value)
{
    if (n < 0)
        throw EListError(n);
    image.SetHeaderWord(n / 2, WithByte(image.HeaderWord(n / 2), n, value));
}

quint16 GetHeaderWireWord(const TUserConfig& image, int n)
{
    return static_cast<quint16>((GetHeaderWireByte(image, n) << 8) | GetHeaderWireByte(image, n + 1));
}

void SetHeaderWireWord(TUserConfig& image, int n, quint16 value)
{
    SetHeaderWireByte(image, n, static_cast<quint8>(value >> 8));
    SetHeaderWireByte(image, n + 1, static_cast<quint8>(value & 0xFF));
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
    QByteArray bytes = text.left(size).toLatin1();
    bytes.resize(size, '\0');
    return bytes;
}

void SetHeaderWireBytes(TUserConfig& image, int n, const QByteArray& bytes)
{
    for (int i = 0; i < bytes.size(); ++i)
        SetHeaderWireByte(image, n + i, static_cast<quint8>(bytes[i]));
}
