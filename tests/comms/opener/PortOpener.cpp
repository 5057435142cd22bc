// A second program that tries to open a serial line, for the tests of the
// line lock:
//
//   port_opener vvcomm|wirelane DEVICE
//
// It first writes the user id it runs as on a line of its own. Exit status:
// 0 opened, 1 refused, 2 the attempt could not be made (and, without
// arguments, no attempt at all).
#include "comms/VVComm.h"
#include "foundation/settings/ComPorts.h"
#include "platform/wirelane/Wirelane.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>

#include <unistd.h>

int main(int argc, char** argv)
{
    std::printf("%u\n", static_cast<unsigned>(::geteuid()));
    std::fflush(stdout);
    if (argc != 3)
        return 2;
    QCoreApplication app(argc, argv);
    const std::string kind = argv[1];
    const char* device = argv[2];
    constexpr int Port = 1;
    if (kind == "wirelane") {
        if (!SetPortPath(Port, device))
            return 2;
        const int opened = OpenPort(Port, 9600);
        ClosePort();
        return opened ? 0 : 1;
    }
    if (kind == "vvcomm") {
        RegisterComPort(Port, QString::fromLocal8Bit(device));
        TVVComm comm;
        comm.SetCommPort(Port);
        comm.SetBaudIndex(3);
        comm.SetDataBitsIndex(4);
        try {
            comm.Open();
            comm.Close();
            return 0;
        } catch (const EOpeningPortError&) {
            return 1;
        } catch (...) {
            return 2;
        }
    }
    return 2;
}
