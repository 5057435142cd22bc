// The main of a benchmark that needs Qt's application object.
#pragma once

#include <benchmark/benchmark.h>

#include <QCoreApplication>

// Defines a main that makes the QCoreApplication first and, as a local of main, keeps it alive
// until after Shutdown. Initialize takes the library's own flags out of argv, so whatever
// ReportUnrecognizedArguments still finds is an unknown option and ends the program with 1 before
// a benchmark runs. Use it once per executable, in place of BENCHMARK_MAIN, because a program has
// one main.
#define TARVIX_QT_BENCHMARK_MAIN()                                                                                     \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        QCoreApplication app(argc, argv);                                                                              \
        benchmark::Initialize(&argc, argv);                                                                            \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                                                        \
            return 1;                                                                                                  \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }
