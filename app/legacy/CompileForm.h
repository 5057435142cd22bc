// "Compiling...": the project compile, a consistency check of every unit of
// the project. Each unit writes its lines ("Compiling Unit: " + name) and its
// errors into the memo; the dialog counts the errors and shows whether the
// project is compiled. The main window's "Compile System" shows it, not
// modally; the compiled flag lives as long as the dialog (the program).
#pragma once

#include "views/FormBase.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TUnits;

class TTheCompile_Form : public TForm_Base
{
    Q_OBJECT
public:
    explicit TTheCompile_Form(QWidget* owner = nullptr);
    ~TTheCompile_Form() override;

    QLabel* Compiled_Label = nullptr;
    QProgressBar* Compiler_ProgressBar = nullptr;
    QPlainTextEdit* Error_Memo = nullptr;
    QPushButton* OK_BitBtn = nullptr;
    QPushButton* Cancel_BitBtn = nullptr;
    QPushButton* Compile_BitBtn = nullptr;

    // A line of the compile's output.
    void AddLine(const QString& text);
    // An error line, "* * * " + text + " * * *", counted.
    void AddError(const QString& text);

    bool GetCompiled() const { return FCompiled; }
    // A change made a compile necessary.
    void ClearCompiled();
    int GetErrorCount() const { return FErrorCount; }
    int GetWarningCount() const { return FWarningCount; }
    // The units the Compile button checks; by default the open project's.
    // Without either, Compile says that no project is selected.
    void SetUnits(TUnits* units) { FUnits = units; }

    void FormShow();
    void OK_BitBtnClick();
    void Compile_BitBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowCompiledState();

    bool FCompiled = false;
    int FErrorCount = 0;
    // Nothing raises warnings; it stays 0.
    int FWarningCount = 0;
    TUnits* FUnits = nullptr;
};
