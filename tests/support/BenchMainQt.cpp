// Main of the widget benchmarks: an offscreen QApplication on the main
// thread, with our GUI-thread hand-over wired into its event loop, in a
// scratch home as the tests have it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <clocale>
#include <cstdlib>

#include "Platform/Qt/QtPlatform.h"
#include "support/TestSupport.h"

int main(int argc, char** argv) {
    kvtest::isolateEnvironment();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    setlocale(LC_NUMERIC, "C");
    plat::qt::installQtPlatform(/*withDialogs=*/false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
