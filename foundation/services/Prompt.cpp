/*
 * Passes messages and questions to the installed prompt, or to a quiet one that logs texts and
 * answers without a user. The prompt is looked up at each call, so a later installation takes
 * effect at once.
 */
#include "foundation/services/Prompt.h"

#include <QDebug>

IPrompt::~IPrompt() = default;

// Falls back to the plain folder choice, ignoring the validation and the flag. `folder` takes the
// initial folder first, so it changes even when the choice fails.
bool IPrompt::BrowseForFolder(const QString& title, const QString& initialFolder, const TFolderValidation&, bool,
                              QString& folder)
{
    folder = initialFolder;
    return SelectFolder(title, folder);
}

namespace {

QString& Caption()
{
    static QString caption;
    return caption;
}

// The table's order decides, not the order of the flags: mbNo with mbCancel answers mrNo, and
// adding mbYes makes it mrYes. A set with none of these buttons answers mrOk.
int FirstButtonResult(TMsgDlgButtons buttons)
{
    static const struct
    {
        TMsgDlgBtn Button;
        TModalResult Result;
    } order[] = {
        {mbYes, mrYes},     {mbOK, mrOk},         {mbNo, mrNo},   {mbCancel, mrCancel},   {mbAbort, mrAbort},
        {mbRetry, mrRetry}, {mbIgnore, mrIgnore}, {mbAll, mrAll}, {mbNoToAll, mrNoToAll}, {mbYesToAll, mrYesToAll}};
    for (const auto& entry : order)
        if (buttons & entry.Button)
            return entry.Result;
    return mrOk;
}

class TQuietPrompt final : public IPrompt
{
public:
    int MessageDlg(const QString& text, TMsgDlgType, TMsgDlgButtons buttons) override
    {
        qInfo().noquote() << text;
        return FirstButtonResult(buttons);
    }
    void ShowMessage(const QString& text) override { qInfo().noquote() << text; }
    // False reports that nothing was entered and leaves the caller's string as it was.
    bool InputQuery(const QString&, const QString&, QString&, bool) override { return false; }
    bool OpenFileDialog(const TFileDialogOptions&, QString&) override { return false; }
    bool SaveFileDialog(const TFileDialogOptions&, QString&) override { return false; }
    bool SelectFolder(const QString&, QString&) override { return false; }
};

TQuietPrompt& QuietPrompt()
{
    static TQuietPrompt prompt;
    return prompt;
}

} // namespace

TSeam<IPrompt*>& PromptSeam()
{
    static TSeam<IPrompt*> seam;
    return seam;
}

IPrompt& Prompt()
{
    IPrompt* installed = PromptSeam().Get();
    return installed ? *installed : QuietPrompt();
}

int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    return Prompt().MessageDlg(text, type, buttons);
}

void ShowMessage(const QString& text)
{
    Prompt().ShowMessage(text);
}

void ShowError(const QString& text)
{
    Prompt().MessageDlg(text, TMsgDlgType::mtError, mbOK);
}

QString MessageCaption()
{
    return Caption();
}

void SetMessageCaption(const QString& caption)
{
    Caption() = caption;
}
