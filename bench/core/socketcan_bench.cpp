// SPDX-License-Identifier: GPL-3.0-or-later
// The SocketCAN receive path: frames waiting in the socket, read by the driver
// and stored in the message list with kernel time stamps on the measurement's
// time base. A socket pair stands in for the CAN_RAW socket.

#include "benchrates.h"

#include "can/socketcandriver.h"
#include "timing/timemanager.h"
#include "trace/messagelist.h"

#include <benchmark/benchmark.h>

#include <linux/can.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Store {
    TMessageList list;
    void received(TCanDriver *, const TCanMsg &msg) { list.Add(msg, dirReceived); }
};

void BM_SocketCanReceive(benchmark::State &state)
{
    int bus = -1;
    TSocketCanDriver driver(hwSocketCan, 1, "vcan0", [&bus](const std::string &) {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0, ends) != 0)
            return -1;
        bus = ends[1];
        return ends[0];
    });
    TTimeManager time;
    Store store;
    driver.OnMsgReceived = TCanMsgEvent::bind<&Store::received>(&store);
    driver.SetTimeManager(&time);
    if (!driver.Connect()) {
        state.SkipWithError("no socket pair");
        return;
    }

    // As many frames as the socket pair queues at once (its send buffer).
    can_frame frame{};
    frame.can_dlc = 8;
    int64_t frames = 0;
    RateClock clock;
    for (auto _ : state) {
        clock.pause(state);
        int queued = 0;
        for (; queued < 4096; ++queued) {
            frame.can_id = 0x100 + (queued & 63);
            if (send(bus, &frame, sizeof(frame), MSG_DONTWAIT) != ssize_t(sizeof(frame)))
                break;
        }
        if (store.list.Count() > 5000000)
            store.list.Clear();
        clock.resume(state);
        driver.ReadMessages();
        frames += queued;
    }
    clock.report(state, "frames", double(frames));
    state.counters["frames_per_wake"] = benchmark::Counter(double(frames) / double(state.iterations()));
    driver.Disconnect();
    close(bus);
}
BENCHMARK(BM_SocketCanReceive)->UseRealTime();

} // namespace
