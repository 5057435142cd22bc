// The serial gateway images that carry no command table: the image without
// protocol driver and its repeater form, the Modbus slave image and the Comli
// image with its remotes; and what every serial image shares, the line
// settings with their character format code.
//
// Character format code: the value without bits 4 and 5 (1..9) selects data
// bits, parity and stop bits; bit 4 (16) asks for RS485 flow control, bit 5
// (32) for CTS/RTS.
#pragma once

#include "gateways/images/GatewayConfig.h"

// ---- Line settings ------------------------------------------------------------------------

constexpr quint16 FlowRS485 = 16;
constexpr quint16 FlowCtsRts = 32;
// The baud rates the serial group takes (bit/s).
constexpr int MinBaud = 300;
constexpr int MaxBaud = 38400;

// The data bits, parity and stop bits of a format code 1..9 (flow bits
// removed); false for any other code.
bool FormatCodeToCharacter(quint16 code, QString& dataBits, QString& parity, QString& stopBits);
// The code of a character form and flow control (0 None, 1 RS485, 2
// CTS/RTS); false (and code 3, 8N1, with its flow bits) for 7N1, 8E2 and 8O2.
bool CharacterToFormatCode(const QString& dataBits, const QString& parity, const QString& stopBits, int flowControl,
                           quint16& code);
// The page's serial group from a baud word and format code.
void ShowSerialSettings(quint16 baud, quint16 format);
// The baud and format from the page's serial group; `modified` set when
// either changed. A baud text outside MinBaud..MaxBaud leaves the baud as it
// is (the page's exit check puts the default in its place). An unsupported character form stores 8N1 with the error
// "Unsupported Character Type: set to 8N1.".
void ApplySerialSettings(quint16& baud, quint16& format, bool& modified);

// ---- The images ---------------------------------------------------------------------------

// No protocol driver: a 12-byte header (count 0, protocol type in word 5),
// no entries.
class TNoDriverConfig : public TGatewayConfig
{
public:
    bool CheckEntryLimit(bool) override { return true; }
    void ApplyPageSettings() override {}
    void SetUpListColumns() override;
    // Bytes 2 to 9 stay zero whatever the words carry (an image once given
    // the serial expansion bit loses it).
    void SetFromWords(const TWordArrayDynamic& words, quint16 count) override;

protected:
    TNoDriverConfig(TMaps240c* maps, quint16 protocolType, bool load);
};

class TRepeaterConfig : public TNoDriverConfig
{
public:
    TRepeaterConfig(TMaps240c* maps, bool load);
};

// Modbus slave: baud, format, slave address 1..255, default sensitivity,
// count (always 0), protocol type.
class TMSlaveConfig : public TGatewayConfig
{
public:
    static constexpr quint16 DefaultBaud = 9600;

    TMSlaveConfig(TMaps240c* maps, bool load);
    void SetUpPage() override;
    void Display() override;
    void ApplyPageSettings() override;
    void SetUpListColumns() override;
    bool CheckEntryLimit(bool) override { return true; }
    // Whatever count the words carry, none is taken; a stored count other
    // than 0 is saved back as 0.
    void SetFromWords(const TWordArrayDynamic& words, quint16 count) override;
};

// A Comli remote: its Comli address and the first I/O register of it.
class TComliConfigEntry : public TUserConfigEntry
{
public:
    using TUserConfigEntry::TUserConfigEntry;
    void ShowInListView(bool newRow) override;
    void ReadFromForm() override;
};

// Comli: baud, format, count, default sensitivity, 0, protocol type; at
// most 255 remotes of 4 bytes.
class TComliConfig : public TGatewayConfig
{
public:
    static constexpr int MaxRemotes = 255;

    TComliConfig(TMaps240c* maps, bool load);
    void SetUpPage() override;
    void Display() override;
    void ApplyPageSettings() override;
    void SetUpListColumns() override;
    bool CheckEntryLimit(bool adding) override;
    bool ValidateEntryForm() override;
    void UpdateEntryForm() override {}
};
