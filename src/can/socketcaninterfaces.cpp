// SPDX-License-Identifier: GPL-3.0-or-later
#include "can/socketcaninterfaces.h"

// glibc's net/if.h first: the kernel's headers then leave out what it declares.
#include <net/if.h>
#include <linux/can.h>
#include <linux/can/netlink.h>
#include <linux/if_arp.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// The first line of a small sysfs file, empty when it cannot be read.
std::string readLine(const std::filesystem::path &path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The nested attribute of the given type inside [data, data + length).
const rtattr *findAttribute(const void *data, int length, unsigned short type)
{
    // RTA_NEXT lowers length as it steps, and RTA_OK ends the walk once the rest cannot hold a
    // whole attribute. A negative or zero length therefore finds nothing.
    for (auto *attr = static_cast<const rtattr *>(data); RTA_OK(attr, length); attr = RTA_NEXT(attr, length)) {
        if (attr->rta_type == type)
            return attr;
    }
    return nullptr;
}

} // namespace

// An entry without a readable "type" file yields an empty string and is passed over.
std::vector<std::string> ListCanInterfaces(const std::string &sysfsNet)
{
    std::vector<std::string> names;
    std::error_code error;
    // With an error code given, a directory that cannot be opened yields the end iterator, so the
    // result is an empty list and not an exception.
    for (const auto &entry : std::filesystem::directory_iterator(sysfsNet, error)) {
        // getline has dropped the newline, so the text can be compared whole, "280" with "280".
        if (readLine(entry.path() / "type") == std::to_string(ARPHRD_CAN))
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool CanInterfaceIsUp(const std::string &name, const std::string &sysfsNet)
{
    const std::string flags = readLine(std::filesystem::path(sysfsNet) / name / "flags");
    if (flags.empty())
        return false;
    // Base 16 accepts the 0x prefix: "0x1003" has bit 0 (IFF_UP) set and counts as up, "0x1002"
    // does not.
    return (std::strtoul(flags.c_str(), nullptr, 16) & IFF_UP) != 0;
}

int CanInterfaceMtu(const std::string &name, const std::string &sysfsNet)
{
    const std::string mtu = readLine(std::filesystem::path(sysfsNet) / name / "mtu");
    // Text that does not start with a number also gives 0, as strtol then converts nothing.
    return mtu.empty() ? 0 : int(std::strtol(mtu.c_str(), nullptr, 10));
}

namespace {

// Asks the kernel for the interface's link and hands the CAN part of its
// answer (IFLA_INFO_DATA) to use; false when there is none.
template <typename Use>
bool withCanInfo(const std::string &name, Use use)
{
    // The index comes from the running system, so this path does not follow a sysfsNet given to
    // the functions above.
    const unsigned index = if_nametoindex(name.c_str());
    if (index == 0)
        return false;
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return false;

    struct {
        nlmsghdr header;
        ifinfomsg info;
    } request{};
    // The length counts the header too: 16 bytes of nlmsghdr and 16 of ifinfomsg make 32. Fields
    // not set here are zero through the braces above.
    request.header.nlmsg_len = sizeof(request);
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = 1;
    request.info.ifi_family = AF_UNSPEC;
    request.info.ifi_index = int(index);

    bool found = false;
    // The buffer is read through an nlmsghdr pointer, hence the alignment.
    alignas(nlmsghdr) char reply[16384];
    if (send(fd, &request, sizeof(request), 0) == ssize_t(sizeof(request))) {
        const ssize_t length = recv(fd, reply, sizeof(reply), 0);
        auto *header = reinterpret_cast<const nlmsghdr *>(reply);
        // NLMSG_OK compares the message's own length with the bytes received, so an answer cut off
        // at the buffer's end is refused. The type check turns away an error message from the
        // kernel.
        if (length > 0 && NLMSG_OK(header, unsigned(length)) && header->nlmsg_type == RTM_NEWLINK) {
            const auto *info = static_cast<const ifinfomsg *>(NLMSG_DATA(header));
            // Signed, so that a message too short for ifinfomsg gives a negative length, which
            // findAttribute takes as empty. A message of 1032 bytes leaves 1000 for attributes,
            // after 16 of header and 16 of ifinfomsg.
            const int attrLength = int(header->nlmsg_len) - int(NLMSG_LENGTH(sizeof(*info)));
            // The attributes are nested: IFLA_LINKINFO holds IFLA_INFO_DATA, whose payload holds
            // the IFLA_CAN_ attributes the callers look for.
            const rtattr *linkInfo = findAttribute(IFLA_RTA(info), attrLength, IFLA_LINKINFO);
            const rtattr *infoData =
                linkInfo ? findAttribute(RTA_DATA(linkInfo), int(RTA_PAYLOAD(linkInfo)), IFLA_INFO_DATA) : nullptr;
            if (infoData) {
                found = true;
                // infoData points into reply, so use must copy what it needs before it returns.
                use(infoData);
            }
        }
    }
    close(fd);
    return found;
}

// The bit rate of one of the interface's bit timings (IFLA_CAN_BITTIMING, IFLA_CAN_DATA_BITTIMING).
uint32_t timingBitRate(const std::string &name, unsigned short timingAttribute)
{
    // Stays 0 when withCanInfo never calls the lambda or the timing attribute is missing or too
    // short.
    uint32_t bitRate = 0;
    withCanInfo(name, [&](const rtattr *infoData) {
        const rtattr *timing = findAttribute(RTA_DATA(infoData), int(RTA_PAYLOAD(infoData)), timingAttribute);
        if (timing && RTA_PAYLOAD(timing) >= sizeof(can_bittiming))
            bitRate = static_cast<const can_bittiming *>(RTA_DATA(timing))->bitrate;
    });
    return bitRate;
}

} // namespace

uint32_t CanInterfaceBitRate(const std::string &name)
{
    return timingBitRate(name, IFLA_CAN_BITTIMING);
}

uint32_t CanInterfaceDataBitRate(const std::string &name)
{
    return timingBitRate(name, IFLA_CAN_DATA_BITTIMING);
}

CanInterfaceFdSetup CanInterfaceFd(const std::string &name)
{
    CanInterfaceFdSetup setup;
    // An MTU that cannot be read is 0 and so counts as classic, and the data bit rate is then not
    // asked for.
    setup.fd = CanInterfaceMtu(name) == int(CANFD_MTU);
    if (setup.fd)
        setup.dataBitRate = CanInterfaceDataBitRate(name);
    return setup;
}

CanInterfaceControllerState CanInterfaceState(const std::string &name)
{
    CanInterfaceControllerState result;
    withCanInfo(name, [&](const rtattr *infoData) {
        const void *data = RTA_DATA(infoData);
        const int length = int(RTA_PAYLOAD(infoData));
        // State and counters are looked up separately: known speaks for the state alone, and the
        // counters keep their -1 when the kernel sends none.
        if (const rtattr *state = findAttribute(data, length, IFLA_CAN_STATE);
            state && RTA_PAYLOAD(state) >= sizeof(uint32_t)) {
            result.known = true;
            // Copied bytewise, which needs no alignment of the payload.
            std::memcpy(&result.state, RTA_DATA(state), sizeof(uint32_t));
        }
        if (const rtattr *counters = findAttribute(data, length, IFLA_CAN_BERR_COUNTER);
            counters && RTA_PAYLOAD(counters) >= sizeof(can_berr_counter)) {
            can_berr_counter value;
            std::memcpy(&value, RTA_DATA(counters), sizeof value);
            result.rxErrors = int(value.rxerr);
            result.txErrors = int(value.txerr);
        }
    });
    return result;
}
