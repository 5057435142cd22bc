// Questions and messages to the user.
//
// Model code asks the user through this one interface and never includes a
// widget header. The program installs an implementation that shows Qt
// dialogs at start-up; tests install one with scripted answers.
#pragma once

#include "foundation/services/Seam.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

enum class TMsgDlgType
{
    mtWarning,
    mtError,
    mtInformation,
    mtConfirmation,
    mtCustom
};

// Buttons of a message dialog, combined as a bit set.
enum TMsgDlgBtn : unsigned
{
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
};
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;
constexpr TMsgDlgButtons mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;

// Results of a modal dialog.
enum TModalResult : int
{
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

// What a file dialog shows and starts with.
struct TFileDialogOptions
{
    QString Title;
    QString InitialDir;
    QString FileName;   // proposed file name
    QString Filter;     // Qt filter text, e.g. "Project files (Config.Dat);;All files (*)"
    QString DefaultExt; // added when the user types a name without one
};

// Answers whether the folder browser may choose a folder; its answer
// enables or disables the browser's OK button.
using TFolderValidation = std::function<bool(const QString& folder)>;

class IPrompt
{
public:
    virtual ~IPrompt();

    // A message dialog; answers the TModalResult of the button pressed.
    virtual int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
    // A plain message with an OK button.
    virtual void ShowMessage(const QString& text) = 0;
    // A one-line text question; false when cancelled. `value` holds the
    // proposal on entry and the answer on return.
    virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool password = false) = 0;
    virtual bool OpenFileDialog(const TFileDialogOptions& options, QString& fileName) = 0;
    virtual bool SaveFileDialog(const TFileDialogOptions& options, QString& fileName) = 0;
    virtual bool SelectFolder(const QString& caption, QString& folder) = 0;
    // The folder browser: titled `title`, starting at `initialFolder` when
    // one is given, and then asking `validation` (when set) of every folder
    // it points at whether OK may choose it; `newStyle` lets the user make
    // folders. True with the chosen folder in `folder`. A prompt without a
    // browser of its own offers SelectFolder from the initial folder.
    virtual bool BrowseForFolder(const QString& title, const QString& initialFolder,
                                 const TFolderValidation& validation, bool newStyle, QString& folder);
};

// Where the prompt is installed (the installer keeps ownership); nullptr, the
// default, stands for a quiet prompt that answers every question with its
// first button (Yes, OK, ...) and cancels every input.
TSeam<IPrompt*>& PromptSeam();
// The installed prompt, or the quiet one.
IPrompt& Prompt();

// The caption of the program's own message boxes: the application title.
// Each window of the program shows its own caption alone, as the program's
// windows always have; the application title is not added to them.
QString MessageCaption();
void SetMessageCaption(const QString& caption);

// Short forms of the common calls.
int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons);
void ShowMessage(const QString& text);
void ShowError(const QString& text); // error, OK
