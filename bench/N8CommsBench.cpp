// The telnet data path of the N8 transfer: the message queue (pushes that
// find the ring full) and the reply buffer under a long stream (the radio
// monitor's output), each beside the one-slot growth and whole-buffer rescan
// they replace.
#include "comms/n8/TelnetResponse.h"
#include "comms/threads/MessageQueue.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <vector>

namespace {

constexpr int Pushes = 100000;

// 10^5 pushes before the consumer looks: the ring grows while it is full.
void BM_QueuePushes(benchmark::State& state)
{
    const QString chunk = QStringLiteral("rx 12:00:01.250 01 02 03 04 05 06 07 08\r\n");
    for (auto _ : state) {
        TCircularMessageQueueCS queue;
        queue.SetMaxCapacity(Pushes + 2);
        for (int i = 0; i < Pushes; ++i)
            queue.PushText(MessageTelnetData, chunk);
        TMessageQueueRec record;
        while (queue.Pop(record)) {
        }
        benchmark::DoNotOptimize(record);
    }
    state.SetItemsProcessed(state.iterations() * Pushes);
}
BENCHMARK(BM_QueuePushes)->Unit(benchmark::kMillisecond);

// The same pushes into a ring that grows one slot at a time: every growth
// is a new array one longer, with every record moved over, as the queue did
// before.
void BM_QueuePushesOneSlotGrowth(benchmark::State& state)
{
    const QString chunk = QStringLiteral("rx 12:00:01.250 01 02 03 04 05 06 07 08\r\n");
    for (auto _ : state) {
        std::vector<QString> ring(2);
        int write = 0;
        for (int i = 0; i < Pushes; ++i) {
            if (write + 2 > int(ring.size())) {
                std::vector<QString> longer(ring.size() + 1);
                std::move(ring.begin(), ring.end(), longer.begin());
                ring.swap(longer);
            }
            ring[size_t(write++)] = chunk;
        }
        benchmark::DoNotOptimize(ring.data());
    }
    state.SetItemsProcessed(state.iterations() * Pushes);
}
BENCHMARK(BM_QueuePushesOneSlotGrowth)->Unit(benchmark::kMillisecond);

// 1 MB of shell output in 256-character pieces.
QStringList ReplyStream()
{
    QString line = QStringLiteral("rx 12:00:01.250 src 12 dst 51 rpt 0 len 8 data 01 02 03 04\r\n");
    QString all;
    while (all.size() < 1024 * 1024)
        all += line;
    QStringList pieces;
    for (qsizetype at = 0; at < all.size(); at += 256)
        pieces << all.mid(at, 256);
    return pieces;
}

void BM_ReplyStream1MB(benchmark::State& state)
{
    const QStringList pieces = ReplyStream();
    for (auto _ : state) {
        TTelnetResponseObject reply;
        for (const QString& piece : pieces)
            reply.Append(piece);
        benchmark::DoNotOptimize(reply.LineStartCount());
    }
    state.SetBytesProcessed(state.iterations() * 1024 * 1024);
}
BENCHMARK(BM_ReplyStream1MB)->Unit(benchmark::kMillisecond);

// The same stream where every trim deletes the front and rescans the whole
// buffer for its line starts, as the buffer did before.
void BM_ReplyStream1MBFullRescan(benchmark::State& state)
{
    const QStringList pieces = ReplyStream();
    for (auto _ : state) {
        QString buffer;
        std::vector<int> starts;
        const auto rescan = [&] {
            starts.clear();
            for (int position = 1; position < buffer.size(); ++position)
                if (buffer.at(position - 1) == QLatin1Char('\r'))
                    starts.push_back(position + 1);
        };
        for (const QString& piece : pieces) {
            const int before = int(buffer.size());
            buffer += piece;
            for (int position = std::max(before - 1, 1); position < buffer.size(); ++position)
                if (buffer.at(position - 1) == QLatin1Char('\r') && (starts.empty() || starts.back() != position + 1))
                    starts.push_back(position + 1);
            if (before > TTelnetResponseObject::TrimThreshold) {
                buffer.remove(0, starts.empty() ? 100 : starts.front() - 1);
                rescan();
            }
        }
        benchmark::DoNotOptimize(starts.size());
    }
    state.SetBytesProcessed(state.iterations() * 1024 * 1024);
}
BENCHMARK(BM_ReplyStream1MBFullRescan)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
