// The program's main block: the steps before and after the message loop.
#pragma once

#include <memory>

class TSplash_Form;
class TTheMainForm;

class TTarvixProgram
{
public:
    TTarvixProgram();
    // Frees the windows (as Finish).
    ~TTarvixProgram();
    TTarvixProgram(const TTarvixProgram&) = delete;
    TTarvixProgram& operator=(const TTarvixProgram&) = delete;

    // Sets the application title, creates the main window (which reads the
    // settings), the splash window and the error balloon, and shows the main
    // window. False when the program must end at once; ExitCode() then tells
    // with what. The settings file names and the prompt are set up before.
    bool Start();
    // Frees the windows and the long-lived forms.
    void Finish();
    int ExitCode() const { return FExitCode; }

    TTheMainForm* MainForm() const { return FMainForm.get(); }
    TSplash_Form* Splash() const { return FSplash.get(); }

private:
    std::unique_ptr<TTheMainForm> FMainForm;
    std::unique_ptr<TSplash_Form> FSplash;
    int FExitCode = 0;
};
