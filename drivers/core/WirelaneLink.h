// What a driver object asks of Wirelane, and the binding that loads
// Wirelane.dll from the driver folder and calls it by name.
//
// Every call answers false when it fails, when Wirelane is not loaded or
// when the loaded file does not export the call; a reply is empty then.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

namespace tarvix::drivers {

class IWirelaneCalls
{
public:
    virtual ~IWirelaneCalls();

    virtual bool OpenPort(int port, int baud) = 0;
    virtual bool ClosePort() = 0;
    virtual bool LoggOn() = 0;
    // Memory registers: 4-digit addresses, 2-digit bytes, 4-digit words.
    virtual bool ReadChar(const std::string& address, std::string& reply) = 0;
    virtual bool WriteChar(const std::string& address, const std::string& value) = 0;
    virtual bool ReadInt(const std::string& address, std::string& reply) = 0;
    virtual bool WriteInt(const std::string& address, const std::string& value) = 0;
    // Registers of the space the command names ("RE"/"WE").
    virtual bool ReadIntSpace(const std::string& address, std::string& reply, const std::string& command) = 0;
    virtual bool WriteIntSpace(const std::string& address, const std::string& value, const std::string& command) = 0;
    virtual bool ReadIntCmd(const std::string& address, std::string& reply, const std::string& command) = 0;
    virtual bool WriteIntCmd(const std::string& address, const std::string& value, const std::string& command) = 0;
    virtual bool ReadFloatCmd(const std::string& address, std::string& reply, const std::string& command) = 0;
    // Text commands.
    virtual bool Write(const std::string& command, const std::string& second) = 0;
    virtual bool Read(const std::string& command, const std::string& expected, std::string& reply) = 0;
    virtual bool ReadAll(const std::string& command, const std::string& expected, std::string& reply) = 0;
};

// The Wirelane binding of a driver object. Each call looks its function up
// by name when it is made.
class TDllInterface final : public IWirelaneCalls
{
public:
    TDllInterface();
    ~TDllInterface() override;

    // Loads `folder` + "Wirelane.dll"; false when it cannot be loaded.
    bool Load(const std::string& folder);
    void Free();
    bool IsLoaded() const;

    bool OpenPort(int port, int baud) override;
    bool ClosePort() override;
    bool LoggOn() override;
    bool ReadChar(const std::string& address, std::string& reply) override;
    bool WriteChar(const std::string& address, const std::string& value) override;
    bool ReadInt(const std::string& address, std::string& reply) override;
    bool WriteInt(const std::string& address, const std::string& value) override;
    bool ReadIntSpace(const std::string& address, std::string& reply, const std::string& command) override;
    bool WriteIntSpace(const std::string& address, const std::string& value, const std::string& command) override;
    bool ReadIntCmd(const std::string& address, std::string& reply, const std::string& command) override;
    bool WriteIntCmd(const std::string& address, const std::string& value, const std::string& command) override;
    bool ReadFloatCmd(const std::string& address, std::string& reply, const std::string& command) override;
    bool Write(const std::string& command, const std::string& second) override;
    bool Read(const std::string& command, const std::string& expected, std::string& reply) override;
    bool ReadAll(const std::string& command, const std::string& expected, std::string& reply) override;

private:
    bool ReadRegister(const char* name, const std::string& address, std::string& reply);
    bool ReadSpace(const char* name, const std::string& address, std::string& reply, const std::string& command);
    bool ReadText(const char* name, const std::string& command, const std::string& expected, std::string& reply);

    struct TModule;
    std::unique_ptr<TModule> FModule;
};

// Wirelane refused to load or its port to open (the 360 family's libraries
// then refuse to open).
class EDriverError : public std::runtime_error
{
public:
    EDriverError() : std::runtime_error("Unable to load serial driver.") {}
};

// The binding of a driver object on COM `port`: none for port 0 (a
// temporary object). Otherwise Wirelane is loaded from `driverFolder` and
// its port opened at `baud`; with `mustOpen` a failure of either raises
// EDriverError (and releases Wirelane), without it the binding is kept
// whatever happened, and the first register access fails.
std::unique_ptr<IWirelaneCalls> OpenWirelane(int port, const std::string& driverFolder, int baud, bool mustOpen);

} // namespace tarvix::drivers
