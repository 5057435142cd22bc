// A second program that tries to open a serial line, for the tests of the
// line lock:
//
//   port_opener vvcomm|wirelane DEVICE [UID]
//
// With a user id it drops to that user (and group) before it tries; the
// test starts it as root for that. Exit status: 0 opened, 1 refused, 2 the
// attempt could not be made.
#include "comms/VVComm.h"
#include "foundation/settings/ComPorts.h"
#include "platform/wirelane/Wirelane.h"

#include <QCoreApplication>

#include <cstdlib>
#include <string>

#include <grp.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4)
        return 2;
    if (argc == 4) {
        const auto id = static_cast<uid_t>(std::strtoul(argv[3], nullptr, 10));
        if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0)
            return 2;
    }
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
