// LinkPrep: gives the network adapter of a unit on USB its address.
//
//     LinkPrep /byindex <interface index> <address>
//
// sets <address>/24 on the interface with that index (replacing the same
// address if it is there) and brings the interface up, through rtnetlink;
// nothing runs through a shell. It needs the network-administration
// capability (setcap cap_net_admin+ep LinkPrep); the program that starts it
// does not.
//
// Exit codes: 0 done, 1 bad arguments, 2 no interface with that index,
// 3 not permitted, 4 any other failure of the kernel's answer.
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int ExitDone = 0;
constexpr int ExitArguments = 1;
constexpr int ExitNoInterface = 2;
constexpr int ExitNotPermitted = 3;
constexpr int ExitFailed = 4;
constexpr int PrefixLength = 24;

int ExitCodeOf(int error)
{
    switch (error) {
    case 0:
        return ExitDone;
    case ENODEV:
        return ExitNoInterface;
    case EPERM:
    case EACCES:
        return ExitNotPermitted;
    default:
        return ExitFailed;
    }
}

bool ParseIndex(const char* text, int& index)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 1 || value > 0x7FFFFFFF)
        return false;
    index = int(value);
    return true;
}

struct TRequest
{
    nlmsghdr Header;
    union
    {
        ifaddrmsg Address;
        ifinfomsg Link;
    };
    char Attributes[64];
};

void AddAttribute(TRequest& request, unsigned short type, const void* data, unsigned short length)
{
    auto* attribute =
        reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&request) + NLMSG_ALIGN(request.Header.nlmsg_len));
    attribute->rta_type = type;
    attribute->rta_len = RTA_LENGTH(length);
    std::memcpy(RTA_DATA(attribute), data, length);
    request.Header.nlmsg_len = NLMSG_ALIGN(request.Header.nlmsg_len) + RTA_ALIGN(attribute->rta_len);
}

// Sends the request and answers the kernel's error number (0 done).
int Talk(int fd, TRequest& request, std::uint32_t sequence)
{
    request.Header.nlmsg_seq = sequence;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(fd, &request, request.Header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
        return errno;
    char answer[4096];
    while (true) {
        const ssize_t received = recv(fd, answer, sizeof answer, 0);
        if (received < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        unsigned int length = unsigned(received);
        for (auto* header = reinterpret_cast<nlmsghdr*>(answer); NLMSG_OK(header, length);
             header = NLMSG_NEXT(header, length)) {
            if (header->nlmsg_seq != sequence || header->nlmsg_type != NLMSG_ERROR)
                continue;
            const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
            return -error->error;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    int index = 0;
    in_addr address{};
    if (argc != 4 || std::strcmp(argv[1], "/byindex") != 0 || !ParseIndex(argv[2], index) ||
        inet_pton(AF_INET, argv[3], &address) != 1) {
        std::fprintf(stderr, "usage: LinkPrep /byindex <interface index> <IPv4 address>\n");
        return ExitArguments;
    }
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return ExitCodeOf(errno);
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    TRequest add{};
    add.Header.nlmsg_len = NLMSG_LENGTH(sizeof(ifaddrmsg));
    add.Header.nlmsg_type = RTM_NEWADDR;
    add.Header.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK | NLM_F_CREATE | NLM_F_REPLACE;
    add.Address.ifa_family = AF_INET;
    add.Address.ifa_prefixlen = PrefixLength;
    add.Address.ifa_scope = RT_SCOPE_UNIVERSE;
    add.Address.ifa_index = unsigned(index);
    AddAttribute(add, IFA_LOCAL, &address, sizeof address);
    AddAttribute(add, IFA_ADDRESS, &address, sizeof address);
    int error = Talk(fd, add, 1);

    if (error == 0) {
        TRequest up{};
        up.Header.nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
        up.Header.nlmsg_type = RTM_NEWLINK;
        up.Header.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;
        up.Link.ifi_family = AF_UNSPEC;
        up.Link.ifi_index = index;
        up.Link.ifi_flags = IFF_UP;
        up.Link.ifi_change = IFF_UP;
        error = Talk(fd, up, 2);
    }
    close(fd);
    if (error != 0)
        std::fprintf(stderr, "LinkPrep: %s\n", std::strerror(error));
    return ExitCodeOf(error);
}
