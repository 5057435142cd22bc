// The main of a benchmark with a window over the 20-unit N8 project.
#pragma once

#include "bench/N8MappingsBenchSupport.h"
#include "n8model/N8ModelServices.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace tarvix::bench {

// Runs the benchmarks offscreen with a quiet prompt and the N8 model's
// services; `current` points at the project, read once, while they run.
inline int RunOverN8BenchProject(int argc, char** argv, TBenchProject*& current)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TQuietBenchPrompt prompt;
    TServiceScope services;
    services.Install(PromptSeam(), &prompt);
    RegisterN8ModelServices(services);
    QTemporaryDir settingsDir;
    if (!InstallN8BenchSettings(settingsDir))
        return 1;
    {
        TBenchProject project;
        if (project.Valid())
            project.ReadAll();
        current = &project;
        ::benchmark::Initialize(&argc, argv);
        ::benchmark::RunSpecifiedBenchmarks();
        ::benchmark::Shutdown();
        current = nullptr;
    }
    SetConfigDB(nullptr);
    return 0;
}

} // namespace tarvix::bench
