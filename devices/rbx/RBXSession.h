// What the RBX configuration window does with a module, without its
// widgets: the connection and module check, the identification panel, and
// the reads and saves of the pages that talk to the module in several
// steps with their messages. Simple live reads and writes go through the
// link itself.
//
// Every operation that talks to the module shows the hourglass while it
// runs. A port that cannot be opened raises the port's exception to the
// caller.
#pragma once

#include "devices/rbx/RBXModbus.h"

#include <QString>
#include <QStringList>
#include <QTime>

#include <array>

// The "Module Detected" panel.
struct TRBXModuleInfo
{
    QString Model;
    QString Kind;
    QString Hardware;
    // "AIN1: 4 to 20mA", ...: eight for analogue modules, else none.
    QStringList Channels;
    QString Firmware;
    QString PcbRevision;
    QString SerialNumber;
};

// What the window shows of the module's state besides the panel.
class IRBXStatusView
{
public:
    virtual ~IRBXStatusView();
    // The module-type status: empty or "Wrong module type!".
    virtual void ShowModuleTypeStatus(const QString& text) = 0;
    // Empties the "Module Detected" panel.
    virtual void ClearModuleInfo() = 0;
};

using TRBXEight = std::array<quint16, 8>;

// The hardware configuration and scales of an analogue module.
struct TRBXHardwareAndScales
{
    // The common value of registers 133..140, 0 when they differ or the
    // read failed.
    quint16 Hardware = 0;
    // Registers 101..108; all 0xFFFF when the read failed.
    TRBXEight Scales{};
};

class TRBXSession
{
public:
    static constexpr quint16 NoModule = 0xFFFF;

    TRBXSession();

    TRBXLink& Link() { return FLink; }
    void SetView(IRBXStatusView* view) { FView = view; }

    bool GetAllModules() const { return FAllModules; }
    void SetAllModules(bool all) { FAllModules = all; }
    quint16 GetExpectedModuleType() const { return FExpectedModuleType; }
    void SetExpectedModuleType(quint16 type) { FExpectedModuleType = type; }
    quint16 GetConnectedModuleType() const { return FConnectedModuleType; }
    void SetConnectedModuleType(quint16 type) { FConnectedModuleType = type; }

    // A new port with the settings, the device address, and the module type
    // of register 195; false (with its message) when that cannot be read.
    bool Connect(int commPort, TBaudRate baudRate, TParity parity, TStopBits stopBits, quint8 deviceAddress);
    // Register 195 read again and compared with the connected type.
    bool CheckModuleType(bool showMessages);
    // The panel of the connected type; false (the panel then holds only
    // "Error: Module not detected") for a type the window does not know.
    bool ReadModuleInfo(TRBXModuleInfo& info);

    // ---- Comms page ------------------------------------------------------------------------
    // Time-out, baud and parity/stop registers 204, 202, 203, with the
    // module-type check first; messages for success and loss.
    void SetModuleComms(const QTime& timeout, const QString& baudText, int parityIndex, const QString& stopBitsText);

    // ---- Pulse inputs and pulsed outputs -------------------------------------------------------
    // Registers 101..104 (false without traffic when the check fails).
    bool ReadPulseRates(std::array<quint16, 4>& codes);
    bool SavePulseRates(const std::array<quint16, 4>& codes);
    // Registers 109..116.
    bool ReadUpdateTimes(TRBXEight& counts);
    // Writes 109..116 and stores them; "Error saving update times" when the
    // store fails.
    bool SaveUpdateTimes(const TRBXEight& counts);

    // ---- Analogue configuration ------------------------------------------------------------------
    TRBXHardwareAndScales ReadHardwareAndScales();
    // Registers 101..108 after the module-type check (false without traffic
    // when it fails); all 0xFFFF when the read failed.
    bool ReadScaleCodes(TRBXEight& codes);
    // Switch words from 141, the hardware code to 133..140, stored by 193.
    bool SaveHardwareAndSwitches(const QList<quint16>& switchWords, quint16 hardware);
    // Scale codes to 101..108, stored by 191.
    bool SaveScaleCodes(const TRBXEight& codes);
    // Spans 125..132 and offsets 117..124 (zeros when a read fails).
    void ReadCalibration(TRBXEight& spans, TRBXEight& offsets);
    // Checks and writes the span and offset texts, stored by 192; the
    // output module's messages name the RBX.
    bool SaveCalibration(const QStringList& spans, const QStringList& offsets, bool outputModule);

private:
    void ClearPanel();

    TRBXLink FLink;
    IRBXStatusView* FView = nullptr;
    bool FAllModules = true;
    quint16 FExpectedModuleType = 0;
    quint16 FConnectedModuleType = NoModule;
};
