// The pacing of an S-record upload as the module sees it on a real line with
// the real clock: the gap from each line's first byte to the line feed of
// the next, against the 1.1 ms a character plus 100 ms the dialogue keeps.
// The figures belong to the machine and its load (a late reader sees lines
// bunched); the tests check the pacing the dialogue decides, by its clock.
#include "comms/SRecordDialogue.h"
#include "comms/VVComm.h"
#include "foundation/settings/ComPorts.h"
#include "peers/ModuleSimulator.h"

#include "BenchMain.h"

#include <algorithm>
#include <limits>

using tarvix::peers::TModuleSimulator;

namespace {

constexpr int Port = 45;

void BM_UploadPacingAtTheModule(benchmark::State& state)
{
    TModuleSimulator module;
    module.AddUploadCommand("U", "O");
    RegisterComPort(Port, QString::fromStdString(module.SlavePath()));
    TVVComm comm;
    comm.SetCommPort(Port);
    comm.SetBaudIndex(3);
    comm.SetDataBitsIndex(4);
    comm.Open();
    QStringList lines;
    for (int i = 0; i < 5; ++i) {
        std::vector<std::uint8_t> data(40, std::uint8_t(i));
        lines << QString::fromStdString(TModuleSimulator::S1Record(0x8000u + 40u * unsigned(i), data));
    }
    for (auto _ : state)
        UploadMappingLines(comm, lines);
    comm.Close();
    UnregisterComPort(Port);

    double least = std::numeric_limits<double>::max();
    double most = 0;
    for (const TModuleSimulator::TUpload& upload : module.Uploads())
        for (const TModuleSimulator::TUploadLine& line : upload.Lines) {
            if (line.MsToNextLine < 0)
                continue;
            const double slack = line.MsToNextLine - (1.1 * double(line.Text.size()) + 100.0);
            least = std::min(least, slack);
            most = std::max(most, slack);
        }
    state.counters["least_slack_ms"] = least;
    state.counters["most_slack_ms"] = most;
    state.counters["shortfalls"] = double(module.PacingShortfalls(0).size());
}
BENCHMARK(BM_UploadPacingAtTheModule)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

TARVIX_QT_BENCHMARK_MAIN()
