// Program entry: no command-line argument is read.
#include "app/AppServices.h"
#include "app/ProgramMemory.h"
#include "app/TarvixApplication.h"
#include "app/TarvixProgram.h"
#include "foundation/services/Seam.h"
#include "foundation/settings/ConfigDBObject.h"

int main(int argc, char** argv)
{
    SetProgramMemoryUse();
    TTarvixApplication app(argc, argv);
    // The settings files are named after the program file.
    InitSettingsFileNames(QCoreApplication::applicationFilePath());

    int exitCode = 0;
    {
        // Every service the program uses, until the program ends.
        TServiceScope services;
        RegisterProgramServices(services);
        TTarvixProgram program;
        exitCode = program.Start() ? QApplication::exec() : program.ExitCode();
        program.Finish();
    }
    FreeAllConfigDBs();
    return exitCode;
}
