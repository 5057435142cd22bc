/*
 * Carries each driver request to Wirelane as a call by export name and turns the integer that
 * comes back into a bool, nonzero being success. OpenWirelane builds the binding and loads the
 * library before it opens the port, since OpenPort is itself one of the library's exports. The
 * reads go through three private helpers, one per argument layout, which lend Wirelane a stack
 * buffer and copy its text into the caller's string. The binding keeps no state besides the module
 * in FModule.
 */
#include "drivers/core/WirelaneLink.h"

#include "platform/wirelane/WirelaneModule.h"

namespace tarvix::drivers {

namespace {

// Reply buffers hold 255 characters and the NUL.
using TReplyBuffer = char[WIRELANE_TEXT_BUFFER];

} // namespace

IWirelaneCalls::~IWirelaneCalls() = default;

std::unique_ptr<IWirelaneCalls> OpenWirelane(int port, const std::string& driverFolder, int baud, bool mustOpen)
{
    if (port == 0)
        return nullptr;
    auto link = std::make_unique<TDllInterface>();
    const bool loaded = link->Load(driverFolder);
    // A failed load skips OpenPort and leaves opened false, so this one flag covers both failures.
    const bool opened = loaded && link->OpenPort(port, baud);
    if (mustOpen && !opened) {
        link->Free();
        throw EDriverError();
    }
    return link;
}

// Only declared in the header, so files that include the header do not need WirelaneModule.h.
struct TDllInterface::TModule
{
    TWirelaneModule Module;
};

TDllInterface::TDllInterface() : FModule(std::make_unique<TModule>()) {}

// Has to be defined after TModule: the unique_ptr deletes one, and wherever only the header is
// seen that type is incomplete.
TDllInterface::~TDllInterface() = default;

bool TDllInterface::Load(const std::string& folder)
{
    return FModule->Module.Load(folder);
}

void TDllInterface::Free()
{
    FModule->Module.Free();
}

bool TDllInterface::IsLoaded() const
{
    return FModule->Module.IsLoaded();
}

bool TDllInterface::OpenPort(int port, int baud)
{
    // The template argument names the function type used for the call, so it has to fit both the
    // export's name and the arguments that follow.
    return FModule->Module.Call<TWirelaneOpenPort>("OpenPort", port, baud) != 0;
}

bool TDllInterface::ClosePort()
{
    return FModule->Module.Call<TWirelaneNoArgs>("ClosePort") != 0;
}

bool TDllInterface::LoggOn()
{
    return FModule->Module.Call<TWirelaneNoArgs>("LoggOn") != 0;
}

bool TDllInterface::ReadRegister(const char* name, const std::string& address, std::string& reply)
{
    // Zeroed, so a call that reports success without writing anything yields an empty reply.
    TReplyBuffer buffer = {};
    const bool ok = FModule->Module.Call<TWirelaneReadRegister>(name, address.c_str(), buffer,
                                                                static_cast<int>(sizeof buffer)) != 0;
    // After a failed call the buffer may hold part of a text; the reply is emptied instead of
    // passing that on.
    reply = ok ? buffer : "";
    return ok;
}

bool TDllInterface::ReadSpace(const char* name, const std::string& address, std::string& reply,
                              const std::string& command)
{
    TReplyBuffer buffer = {};
    // The command comes last here, after the buffer and its size, unlike in ReadText.
    const bool ok = FModule->Module.Call<TWirelaneReadSpace>(name, address.c_str(), buffer,
                                                             static_cast<int>(sizeof buffer), command.c_str()) != 0;
    reply = ok ? buffer : "";
    return ok;
}

bool TDllInterface::ReadText(const char* name, const std::string& command, const std::string& expected,
                             std::string& reply)
{
    TReplyBuffer buffer = {};
    // Both input texts stand before the buffer. Swapping command and expected would still compile,
    // as both are plain C strings.
    const bool ok = FModule->Module.Call<TWirelaneRead>(name, command.c_str(), expected.c_str(), buffer,
                                                        static_cast<int>(sizeof buffer)) != 0;
    reply = ok ? buffer : "";
    return ok;
}

bool TDllInterface::ReadChar(const std::string& address, std::string& reply)
{
    return ReadRegister("ReadChar", address, reply);
}

bool TDllInterface::WriteChar(const std::string& address, const std::string& value)
{
    return FModule->Module.Call<TWirelaneWriteRegister>("WriteChar", address.c_str(), value.c_str()) != 0;
}

bool TDllInterface::ReadInt(const std::string& address, std::string& reply)
{
    return ReadRegister("ReadInt", address, reply);
}

bool TDllInterface::WriteInt(const std::string& address, const std::string& value)
{
    return FModule->Module.Call<TWirelaneWriteRegister>("WriteInt", address.c_str(), value.c_str()) != 0;
}

bool TDllInterface::ReadIntSpace(const std::string& address, std::string& reply, const std::string& command)
{
    return ReadSpace("ReadIntSpace", address, reply, command);
}

bool TDllInterface::WriteIntSpace(const std::string& address, const std::string& value, const std::string& command)
{
    return FModule->Module.Call<TWirelaneWriteSpace>("WriteIntSpace", address.c_str(), value.c_str(),
                                                     command.c_str()) != 0;
}

bool TDllInterface::ReadIntCmd(const std::string& address, std::string& reply, const std::string& command)
{
    return ReadSpace("ReadIntCmd", address, reply, command);
}

bool TDllInterface::WriteIntCmd(const std::string& address, const std::string& value, const std::string& command)
{
    return FModule->Module.Call<TWirelaneWriteSpace>("WriteIntCmd", address.c_str(), value.c_str(), command.c_str()) !=
           0;
}

bool TDllInterface::ReadFloatCmd(const std::string& address, std::string& reply, const std::string& command)
{
    return ReadSpace("ReadFloatCmd", address, reply, command);
}

bool TDllInterface::Write(const std::string& command, const std::string& second)
{
    return FModule->Module.Call<TWirelaneWrite>("Write", command.c_str(), second.c_str()) != 0;
}

bool TDllInterface::Read(const std::string& command, const std::string& expected, std::string& reply)
{
    return ReadText("Read", command, expected, reply);
}

bool TDllInterface::ReadAll(const std::string& command, const std::string& expected, std::string& reply)
{
    return ReadText("ReadAll", command, expected, reply);
}

} // namespace tarvix::drivers
