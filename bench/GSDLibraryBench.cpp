// The GSD library read from the folder of the shared real files (a modular
// head station of 31 KB, a compact slave, a small modular slave), and the
// largest of them read alone from memory. A Python GSD parser needs about
// 50 ms for the 31 KB file; the goal is the whole library in a fiftieth of
// that.
#include "gateways/profibus/GSDLibrary.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const char* const RealFiles[] = {"si0380a7.gsd", "eurotherm_tc3001_pbslave.gsd", "pyprofibus_dummy_modular.gsd"};

QString FixtureFile(const char* name)
{
    return QDir(QStringLiteral(TARVIX_FIXTURES_DIR "/gsd")).filePath(QLatin1String(name));
}

void LoadLibrary(benchmark::State& state)
{
    QTemporaryDir dir;
    for (const char* name : RealFiles)
        QFile::copy(FixtureFile(name), dir.filePath(QLatin1String(name)));
    for (auto _ : state) {
        TGSDLibrary library(dir.path());
        benchmark::DoNotOptimize(library.Count());
    }
}
BENCHMARK(LoadLibrary)->Unit(benchmark::kMicrosecond);

void ReadLargestFile(benchmark::State& state)
{
    QFile file(FixtureFile(RealFiles[0]));
    file.open(QIODevice::ReadOnly);
    const QByteArray contents = file.readAll();
    for (auto _ : state) {
        TGSDFile gsd(QStringLiteral("si0380a7.gsd"), contents);
        benchmark::DoNotOptimize(gsd.Modules.size());
    }
    state.SetBytesProcessed(state.iterations() * contents.size());
}
BENCHMARK(ReadLargestFile)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
