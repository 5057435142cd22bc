// Program entry: no command-line argument is read.
#include "app/TarvixProgram.h"
#include "comms/VVCommModuleLink.h"
#include "foundation/services/Prompt.h"
#include "foundation/settings/ConfigDBObject.h"
#include "foundation/widgets/ControlUtilities.h"
#include "foundation/widgets/Hourglass.h"
#include "foundation/widgets/QtPrompt.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The settings files are named after the program file.
    InitSettingsFileNames(QCoreApplication::applicationFilePath());
    TQtPrompt prompt;
    InstallPrompt(&prompt);
    InstallSerialPortInfoComPortQuery();
    InstallQtHourglass();
    InstallCommsModuleLinks();

    int exitCode = 0;
    {
        TTarvixProgram program;
        exitCode = program.Start() ? QApplication::exec() : program.ExitCode();
        program.Finish();
    }
    FreeAllConfigDBs();
    InstallPrompt(nullptr);
    return exitCode;
}
