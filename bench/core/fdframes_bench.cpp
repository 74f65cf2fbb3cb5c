// SPDX-License-Identifier: GPL-3.0-or-later
// CAN FD frames of 64 bytes on the received-frame path and in the message list.

#include "benchrates.h"
#include "processmemory.h"

#include "can/candriver.h"
#include "config/explorersettings.h"
#include "main/measurement.h"
#include "main/measurementpartsstore.h"
#include "main/measurementview.h"
#include "trace/messagelist.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// 64-byte frames with a bit-rate switch through the loopback: each is counted,
// added to the bus load and stored twice (transmitted and received).
void BM_LoopbackFdFrames(benchmark::State& state)
{
    // Declared before the measurement so that it is destroyed after it: the measurement works on
    // the store's parts, among them the message list cleared below.
    TMeasurementPartsStore store;
    TCanFdMsg frames[32];
    for (uint32_t i = 0; i < 32; ++i) {
        // Each identifier comes as a standard and an extended frame: i = 6 gives standard 0x103, i
        // = 7 extended 0x103.
        frames[i].msg.id = 0x100 + i / 2;
        frames[i].msg.ext = i % 2 == 1;
        frames[i].msg.fd = true;
        frames[i].msg.brs = true;
        // In CAN FD the DLC is a code, not a byte count, above 8: 15 stands for 64 bytes.
        frames[i].msg.dlc = 15;
        for (int b = 0; b < 64; ++b)
            frames[i].data[b] = uint8_t(i + b);
    }
    ExplorerSettings explorer;
    explorer.CanName = QStringLiteral("Loopback CAN");
    explorer.CanHardware = hwLoopback;
    explorer.CanChannel = 1;
    explorer.CanBaudrate = 2;
    TSilentMeasurementView view;
    TMeasurement measurement(view, store.parts(explorer));
    // Must come before Driver() is used and before the loop sends anything.
    if (!measurement.Start()) {
        state.SkipWithError("the measurement does not start");
        return;
    }
    TCanDriver& driver = *measurement.Driver();
    uint32_t next = 0;
    RateClock clock;
    for (auto _ : state) {
        driver.TransmitFd(frames[next++ & 31]);
        // True every 1,048,576 frames. With two entries per frame the list reaches about 2.1
        // million before it is emptied, and the pause keeps the clearing out of both clocks.
        if ((next & 0xFFFFF) == 0) { // keep the list at a few million entries
            clock.pause(state);
            store.messageList.Clear();
            clock.resume(state);
        }
    }
    clock.report(state, "frames", double(state.iterations()));
    // Read straight after the loop, so the loopback has to deliver each frame before TransmitFd
    // returns; a frame still under way would count as lost.
    if (measurement.TxCount() != state.iterations() || measurement.RxCount() != state.iterations())
        state.SkipWithError("frames were lost on the way");
    measurement.Stop();
}
BENCHMARK(BM_LoopbackFdFrames);

// The received-frame path alone: the measurement's handler of a received
// 64-byte CAN FD frame (count, bus load, store), raised as the driver raises it.
void BM_ReceivedFdFrames(benchmark::State& state)
{
    TMeasurementPartsStore store;
    TCanFdMsg frames[32];
    for (uint32_t i = 0; i < 32; ++i) {
        frames[i].msg.id = 0x100 + i / 2;
        frames[i].msg.ext = i % 2 == 1;
        frames[i].msg.fd = true;
        frames[i].msg.brs = true;
        frames[i].msg.dlc = 15;
    }
    ExplorerSettings explorer;
    explorer.CanName = QStringLiteral("Loopback CAN");
    explorer.CanHardware = hwLoopback;
    explorer.CanChannel = 1;
    explorer.CanBaudrate = 2;
    TSilentMeasurementView view;
    TMeasurement measurement(view, store.parts(explorer));
    if (!measurement.Start()) {
        state.SkipWithError("the measurement does not start");
        return;
    }
    TCanDriver& driver = *measurement.Driver();
    uint32_t next = 0;
    RateClock clock;
    for (auto _ : state) {
        // A reference, so the loop does not copy the frame itself; the time stamp is written into
        // the shared array and replaced 32 frames later.
        TCanFdMsg& frame = frames[next++ & 31];
        // next is already incremented, so the stamps start at 1 and rise by one per frame.
        frame.msg.timestamp = int64_t(next);
        // Calls the handler directly, with the driver as sender. Nothing is transmitted, which is
        // why only RxCount is compared at the end.
        driver.OnFdMsgReceived(&driver, frame);
        if ((next & 0xFFFFF) == 0) {
            clock.pause(state);
            store.messageList.Clear();
            clock.resume(state);
        }
    }
    clock.report(state, "frames", double(state.iterations()));
    if (measurement.RxCount() != state.iterations())
        state.SkipWithError("frames were lost on the way");
    measurement.Stop();
}
BENCHMARK(BM_ReceivedFdFrames);

// Resident growth per stored 64-byte CAN FD message: 2 million Add.
void BM_MessageListFdMemory(benchmark::State& state)
{
    constexpr int32_t Count = 2000000;
    double bytesPerMessage = 0;
    for (auto _ : state) {
        // Has to come before the reading below: the peak never falls by itself, so an earlier
        // benchmark's larger peak would otherwise hide this list's growth.
        resetPeakResident();
        const int64_t before = procStatusBytes("VmHWM:");
        {
            TMessageList list;
            TCanFdMsg msg;
            msg.msg.fd = true;
            msg.msg.dlc = 15;
            for (int32_t i = 0; i < Count; ++i) {
                msg.msg.id = uint32_t(i & 31);
                msg.msg.timestamp = int64_t(i) * 10;
                msg.data[0] = uint8_t(i);
                // The direction follows the lowest bit of i, as the identifier does: even
                // identifiers always get 0 and odd ones 1, which makes 32 combinations, not 64.
                list.Add(msg, i & 1);
            }
            benchmark::DoNotOptimize(list.Count());
            // Growth of the peak, so memory held only briefly while the list grows counts as well.
            // A rise of 200,000,000 bytes would give 100 per message, 36 above the payload.
            bytesPerMessage = double(procStatusBytes("VmHWM:") - before) / Count;
        }
    }
    state.counters["bytes_per_message"] = bytesPerMessage;
    state.counters["payload_bytes"] = 64;
}
// One iteration, since bytesPerMessage keeps only the last pass and a second one could begin with
// freed memory still resident.
BENCHMARK(BM_MessageListFdMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
