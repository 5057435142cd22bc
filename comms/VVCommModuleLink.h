// The module link of the project and the legacy I/O on a TVVComm and the
// character dialogue.
#pragma once

#include "comms/VVComm.h"
#include "foundation/services/ModuleLink.h"

class TVVCommModuleLink final : public IModuleLink
{
public:
    // COM `comPort` at 9600 baud, 8 data bits, no parity, 1 stop bit.
    explicit TVVCommModuleLink(int comPort);
    ~TVVCommModuleLink() override;

    TVVComm& Comm() { return FComm; }
    const TVVComm& Comm() const { return FComm; }

    int GetCommPort() const override;
    bool Open() override;
    void Close() override;
    bool IsOpen() const override;
    void PurgeBuffers() override;
    bool SendChar(char c) override;

    void QueryModuleVersion() override;
    bool ConnectLegacyModule(ILegacyModuleTarget* target) override;
    bool WaitForModuleByte(int timeoutMs, char expected) override;
    void EraseModuleFlash(const QString& command) override;
    void UploadSRecords(const QStringList& lines, const QString& command, char finalByte) override;
    QString ReadSRecordsUntilEnd(const QString& command) override;
    QStringList ReadModuleRecords() override;
    QString ReadMemorySRecord(char command, int start, int byteCount) override;
    QStringList ReadMemoryBlock(char command, int byteCount, int start) override;

private:
    TVVComm FComm;
};

// The factory of TVVCommModuleLink, which the program installs in
// ModuleLinkSeam at start-up (and tests that talk to a simulated module for
// the test).
TModuleLinkFactory CommsModuleLinkFactory();
