// A serial link to a legacy gateway module in configuration mode, as the
// project and the legacy I/O use it.
//
// The serial port and the character dialogue belong to communications, which
// comes later in the build; it installs its factory in ModuleLinkSeam when
// the program starts, and tests install it in their fixtures. Everything here runs in the
// window thread. The dialogue raises ESRecError on failure and leaves the
// port open for the caller's own clean-up; uploads and reads step the
// installed progress display, whose Cancel ends them with ECancelProgress.
#pragma once

#include "foundation/services/Seam.h"
#include "foundation/srecord/SRecordText.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// What the last version query found out about the connected module; one set
// for the whole program.
struct TModuleFirmwareState
{
    QString ModuleVersionText;        // the raw reply
    double ModuleFirmwareVersion = 0; // 0 when unreadable
    bool ModuleIsT240C = true;        // the reply names "T240C"
    bool ModuleNewStyle = false;      // a T240C, or firmware 1.32 or later

    // Firmware of at least `hundredths` / 100 (1.79 is 179).
    bool FirmwareAtLeast(int hundredths) const;
};
TModuleFirmwareState& ModuleState();

// What connecting a module asks of the gateway unit it is connected for (a
// 240C mapping model, or a gateway image's form).
class ILegacyModuleTarget
{
public:
    virtual ~ILegacyModuleTarget();
    // The unit is a 240G, whose module may wait in its debug mode.
    virtual bool Is240G() const = 0;
    // The unit's gateway configuration image warns about or refuses the
    // features that the connected firmware cannot run; nothing without an
    // image.
    virtual void CheckFirmwareFeatures(double firmwareVersion) = 0;
};

class IModuleLink
{
public:
    virtual ~IModuleLink();

    // The COM number the link was made for.
    virtual int GetCommPort() const = 0;
    // Opens the port; false, or an exception of the port, when it cannot.
    virtual bool Open() = 0;
    // Safe to call when closed.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Drops what waits to go out, then what came in.
    virtual void PurgeBuffers() = 0;
    // One character, no reply awaited.
    virtual bool SendChar(char c) = 0;
    // Sends 'x', which returns a module in configuration mode to normal
    // operation.
    void ResetModule() { SendChar('x'); }

    // Sends "v" and keeps what the module says in ModuleState().
    virtual void QueryModuleVersion() = 0;
    // The module must answer the configuration prompt; a 240G's module in
    // its debug mode is switched to configuration mode first (the result is
    // true only then). Then the version query, and for a 240G the firmware
    // check of its gateway image. Raises ESRecError when the module does not
    // answer.
    virtual bool ConnectLegacyModule(ILegacyModuleTarget* target) = 0;
    // CR to the module; true when `expected` comes back within `timeoutMs`.
    virtual bool WaitForModuleByte(int timeoutMs, char expected) = 0;
    // Erases the module's flash with `command` ("E", "ER", ...).
    virtual void EraseModuleFlash(const QString& command) = 0;
    // Sends `command`, then every line paced at 1.1 ms a character plus
    // 100 ms, one progress step a line; the module must end with
    // `finalByte`.
    virtual void UploadSRecords(const QStringList& lines, const QString& command, char finalByte) = 0;
    // Sends `command` and collects the records up to a bare "S9" line,
    // joined without separator (one progress step). ESRecNoDataError when
    // nothing at all came within 5 s, ESRecError for a silence after the
    // first record or a record that cannot be read.
    virtual QString ReadSRecordsUntilEnd(const QString& command) = 0;
    // All records the module sends after "R", each checked against the
    // image window.
    virtual QStringList ReadModuleRecords() = 0;
    // One record of `byteCount` bytes from `start`, read with `command`
    // ("r").
    virtual QString ReadMemorySRecord(char command, int start, int byteCount) = 0;
    // A memory range in records of 36 bytes (the last one shorter).
    virtual QStringList ReadMemoryBlock(char command, int byteCount, int start) = 0;
};

// Makes a link to the module on COM `comPort` at 9600 baud, 8 data bits, no
// parity and 1 stop bit, not yet open.
using TModuleLinkFactory = std::function<std::unique_ptr<IModuleLink>(int comPort)>;

// Where the factory is installed; empty until communications installs one.
TSeam<TModuleLinkFactory>& ModuleLinkSeam();
// A link from the installed factory; nullptr when none is installed or it
// cannot make one.
std::unique_ptr<IModuleLink> CreateModuleLink(int comPort);
