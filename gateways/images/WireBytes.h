// Bytes and texts of word-stored gateway images in their stored order.
//
// A gateway image holds 16-bit words that the file and the module store high
// byte first. Its record layouts give byte positions in that stored order:
// byte 2k is the high byte of word k, byte 2k + 1 its low byte. These
// accessors address the header and the entries of an image by those
// positions, so that a record is written exactly as its layout reads and
// never through a byte-swapped copy. A text field stored "in order" reads
// character by character in the stored bytes.
#pragma once

#include "project/images/UserConfigObject.h"

#include <QByteArray>
#include <QString>

// Stored byte n of entry `entry` (EListError outside the entry).
quint8 GetWireByte(const TUserConfigEntry& entry, int n);
void SetWireByte(TUserConfigEntry& entry, int n, quint8 value);
// The 16-bit word stored at bytes n, n + 1 (high byte first).
quint16 GetWireWord(const TUserConfigEntry& entry, int n);
void SetWireWord(TUserConfigEntry& entry, int n, quint16 value);

// The same for the image's header.
quint8 GetHeaderWireByte(const TUserConfig& image, int n);
void SetHeaderWireByte(TUserConfig& image, int n, quint8 value);
quint16 GetHeaderWireWord(const TUserConfig& image, int n);
void SetHeaderWireWord(TUserConfig& image, int n, quint16 value);
// A 32-bit value stored high word first at bytes n .. n + 3.
quint32 GetHeaderWireLong(const TUserConfig& image, int n);
void SetHeaderWireLong(TUserConfig& image, int n, quint32 value);

// A text as `size` stored bytes: its Latin-1 characters in order, cut to the
// size, the rest zero.
QByteArray StringToWireBytes(const QString& text, int size);
// Writes the bytes from stored header byte n on.
void SetHeaderWireBytes(TUserConfig& image, int n, const QByteArray& bytes);
