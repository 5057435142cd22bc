/*
 * Offers one serial port as a module link: the object owns the port, sets it up once in the
 * constructor and passes each call on. Opening, closing and single characters go to the port
 * itself, while the module dialogue is done by free functions that get the port as their first
 * argument. The dialogue calls don't open the port, so Open comes first.
 */
#include "comms/VVCommModuleLink.h"

#include "comms/SRecordDialogue.h"
#include "comms/framed/ModuleConnection.h"

namespace {

// An index into the baud rates listed in VVComm.h, not a rate: 0 is 1200, 3 is 9600.
constexpr quint8 Baud9600 = 3;
// Index 4 stands for 8 bits, as OpenLine adds 4.
constexpr quint8 EightDataBits = 4;
constexpr quint8 NoParity = 0;
constexpr quint8 OneStopBit = 0;

} // namespace

TVVCommModuleLink::TVVCommModuleLink(int comPort)
{
    FComm.SetCommPort(comPort);
    FComm.SetBaudIndex(Baud9600);
    FComm.SetDataBitsIndex(EightDataBits);
    FComm.SetParity(NoParity);
    FComm.SetStopBits(OneStopBit);
}

TVVCommModuleLink::~TVVCommModuleLink() = default;

int TVVCommModuleLink::GetCommPort() const
{
    return FComm.GetCommPort();
}

bool TVVCommModuleLink::Open()
{
    // Failure comes as an exception from the port, not as false.
    return FComm.Open();
}

void TVVCommModuleLink::Close()
{
    FComm.Close();
}

bool TVVCommModuleLink::IsOpen() const
{
    return FComm.IsOpen();
}

void TVVCommModuleLink::PurgeBuffers()
{
    FComm.PurgeBuffers();
}

bool TVVCommModuleLink::SendChar(char c)
{
    return FComm.SendChar(c);
}

// The leading :: picks the free function; without it the name would mean this member. The same
// holds for the calls below.
void TVVCommModuleLink::QueryModuleVersion()
{
    ::QueryModuleVersion(FComm);
}

bool TVVCommModuleLink::ConnectLegacyModule(ILegacyModuleTarget* target)
{
    return ::ConnectLegacyModule(FComm, target);
}

bool TVVCommModuleLink::WaitForModuleByte(int timeoutMs, char expected)
{
    return ::WaitForModuleByte(FComm, timeoutMs, expected);
}

void TVVCommModuleLink::EraseModuleFlash(const QString& command)
{
    ::EraseModuleFlash(FComm, command);
}

void TVVCommModuleLink::UploadSRecords(const QStringList& lines, const QString& command, char finalByte)
{
    ::UploadSRecords(FComm, lines, command, finalByte);
}

QString TVVCommModuleLink::ReadSRecordsUntilEnd(const QString& command)
{
    return ::ReadSRecordsUntilEnd(FComm, command);
}

QStringList TVVCommModuleLink::ReadModuleRecords()
{
    return ::ReadModuleRecords(FComm);
}

QString TVVCommModuleLink::ReadMemorySRecord(char command, int start, int byteCount)
{
    return ::ReadMemorySRecord(FComm, command, start, byteCount);
}

QStringList TVVCommModuleLink::ReadMemoryBlock(char command, int byteCount, int start)
{
    // Takes the byte count before the start address, the other way round from ReadMemorySRecord.
    // Both are int, so a swap would compile unnoticed.
    return ::ReadMemoryBlock(FComm, command, byteCount, start);
}

TModuleLinkFactory CommsModuleLinkFactory()
{
    // Each call makes a new, still closed link that belongs to the caller.
    return [](int comPort) -> std::unique_ptr<IModuleLink> { return std::make_unique<TVVCommModuleLink>(comPort); };
}
