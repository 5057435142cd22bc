/*
 * Runs the project compile and remembers its outcome. The Compile button resets the memo and the
 * error count, has the unit list check its units and takes a count of zero as compiled. Messages
 * arrive through AddLine and AddError while CompileAll runs, so the reset has to come before that
 * call and the reading after it. The compiled flag outlives each showing of the dialog: opening it
 * empties the memo but leaves the flag as the last compile or ClearCompiled set it.
 */
#include "app/legacy/CompileForm.h"

#include "app/dialogs/DialogControls.h"
#include "foundation/services/Prompt.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "views/MainWindowSeam.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

TTheCompile_Form::TTheCompile_Form(QWidget* owner) : TForm_Base(owner)
{
    setObjectName(QStringLiteral("TheCompile_Form"));
    setWindowTitle(QStringLiteral("Compiling..."));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    resize(420, 360);
    auto* column = new QVBoxLayout(this);
    Compiled_Label = NewNamedControl<QLabel>("Compiled_Label", this);
    QFont bold = Compiled_Label->font();
    bold.setBold(true);
    // Scaled from the font in use, so a 10 point label becomes 14 points.
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    Compiled_Label->setFont(bold);
    Compiled_Label->setAlignment(Qt::AlignCenter);
    column->addWidget(Compiled_Label);
    Compiler_ProgressBar = NewNamedControl<QProgressBar>("Compiler_ProgressBar", this);
    Compiler_ProgressBar->setRange(0, 100);
    Compiler_ProgressBar->setValue(0);
    column->addWidget(Compiler_ProgressBar);
    Error_Memo = NewNamedControl<QPlainTextEdit>("Error_Memo", this);
    Error_Memo->setReadOnly(true);
    Error_Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    column->addWidget(Error_Memo, 1);
    auto* buttons = new QHBoxLayout;
    Compile_BitBtn = NewNamedControl<QPushButton>("Compile_BitBtn", this, QStringLiteral("Compile"));
    // Keeps Enter, pressed elsewhere in the dialog, from starting a compile.
    Compile_BitBtn->setAutoDefault(false);
    buttons->addWidget(Compile_BitBtn);
    buttons->addStretch(1);
    OK_BitBtn = NewOKButton(this);
    Cancel_BitBtn = NewCancelButton(this);
    buttons->addWidget(OK_BitBtn);
    buttons->addWidget(Cancel_BitBtn);
    column->addLayout(buttons);

    connect(OK_BitBtn, &QPushButton::clicked, this, [this] { OK_BitBtnClick(); });
    connect(Cancel_BitBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(Compile_BitBtn, &QPushButton::clicked, this, [this] { Compile_BitBtnClick(); });
    ShowCompiledState();
}

TTheCompile_Form::~TTheCompile_Form() = default;

void TTheCompile_Form::AddLine(const QString& text)
{
    Error_Memo->appendPlainText(text);
}

// An error has to be reported here and not through AddLine: the count decides whether the project
// passes as compiled.
void TTheCompile_Form::AddError(const QString& text)
{
    AddLine(QStringLiteral("* * * ") + text + QStringLiteral(" * * *"));
    ++FErrorCount;
}

void TTheCompile_Form::ClearCompiled()
{
    FCompiled = false;
    ShowCompiledState();
}

void TTheCompile_Form::showEvent(QShowEvent* event)
{
    // A tool window of the main window: kept above it (not its child, as it
    // lives until the program ends).
    if (QWidget* owner = parentWidget() ? nullptr : MainWindowSeam().Get(); owner && owner->windowHandle()) {
        // Forces the native window into being; without one windowHandle() returns null and the
        // transient parent could not be set.
        winId();
        if (QWindow* own = windowHandle())
            own->setTransientParent(owner->windowHandle());
    }
    TForm_Base::showEvent(event);
    FormShow();
}

void TTheCompile_Form::FormShow()
{
    // Compile_BitBtnClick enables Cancel for the length of a run and disables it again at the end.
    Cancel_BitBtn->setEnabled(false);
    ShowCompiledState();
    Error_Memo->clear();
}

void TTheCompile_Form::OK_BitBtnClick()
{
    done(mrOk);
    close();
}

void TTheCompile_Form::Compile_BitBtnClick()
{
    // The dialog stays open when its project closes: without a project
    // there is nothing to compile.
    TUnits* units = FUnits ? FUnits : TUnits::AsUnits(TheUnitList());
    if (!units) {
        ShowError(QStringLiteral("No Project is selected."));
        return;
    }
    Cancel_BitBtn->setEnabled(true);
    // AddError only adds, so without this reset a clean run after one with 3 errors would still
    // report 3 and stay uncompiled.
    FErrorCount = 0;
    Error_Memo->clear();
    Compiler_ProgressBar->setValue(0);
    units->CompileAll();
    OK_BitBtn->setEnabled(true);
    Compiler_ProgressBar->setValue(100);
    AddLine(QStringLiteral("Finished"));
    AddLine(QStringLiteral("Errors = ") + QString::number(FErrorCount));
    AddLine(QStringLiteral("Warnings = ") + QString::number(FWarningCount));
    FCompiled = FErrorCount == 0;
    ShowCompiledState();
    Cancel_BitBtn->setEnabled(false);
}

void TTheCompile_Form::ShowCompiledState()
{
    Compiled_Label->setText(FCompiled ? QStringLiteral("COMPILED") : QStringLiteral("Uncompiled"));
    // Changes one role in a copy of the label's palette, so its other colours stay as they are.
    QPalette palette = Compiled_Label->palette();
    palette.setColor(QPalette::WindowText, FCompiled ? QColor(Qt::darkGreen) : QColor(Qt::red));
    Compiled_Label->setPalette(palette);
}
