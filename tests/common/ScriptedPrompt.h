// A prompt for tests: records every message and answers from a script.
#pragma once

#include "foundation/services/Prompt.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tarvix::test {

struct TPromptRecord
{
    enum TKind
    {
        Message,
        Show,
        Input,
        OpenFile,
        SaveFile,
        Folder
    };
    TKind Kind;
    QString Text;
    TMsgDlgType Type = TMsgDlgType::mtInformation;
    TMsgDlgButtons Buttons = 0;
    // An input query that masks its entry (passwords).
    bool Masked = false;
    // A folder the browser's validation refused: its OK stayed greyed, so
    // the browser could only be cancelled.
    bool FolderRefused = false;
};

// What the program asked of the folder browser.
struct TFolderBrowse
{
    QString Title;
    QString InitialFolder;
    TFolderValidation Validation;
    bool NewStyle = false;
};
// A step that plays the user in the folder browser: the chosen folder, or
// std::nullopt for Cancel.
using TFolderBrowseStep = std::function<std::optional<QString>(const TFolderBrowse&)>;

class TScriptedPrompt : public IPrompt
{
public:
    TScriptedPrompt();
    ~TScriptedPrompt() override;

    // Answers given in order to MessageDlg calls.
    TScriptedPrompt& Answer(int modalResult);
    // Answers given in order to InputQuery and the file and folder dialogs;
    // std::nullopt cancels.
    TScriptedPrompt& AnswerText(std::optional<QString> text);
    // A step for the next folder browser (before the scripted texts): a test
    // that wants the browser itself builds it from what the program asked.
    TScriptedPrompt& AnswerBrowse(TFolderBrowseStep step);
    // What happens while a question showing the text (a part of it) waits
    // for its answer, each time it is asked: the action runs before the
    // script answers. Clear() forgets it.
    TScriptedPrompt& WhileAsking(QString textPart, std::function<void()> action);
    // When the script runs out: true answers with the first button (or
    // cancels inputs), false (the default) fails the test.
    void SetLenient(bool lenient) { FLenient = lenient; }

    const std::vector<TPromptRecord>& Records() const { return FRecords; }
    QStringList Texts() const;
    // Number of MessageDlg calls of the given type.
    int CountOf(TMsgDlgType type) const;
    void Clear();
    bool ScriptUsedUp() const { return FAnswers.empty() && FTexts.empty() && FBrowseSteps.empty(); }

    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
    void ShowMessage(const QString& text) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool password) override;
    bool OpenFileDialog(const TFileDialogOptions& options, QString& fileName) override;
    bool SaveFileDialog(const TFileDialogOptions& options, QString& fileName) override;
    bool SelectFolder(const QString& caption, QString& folder) override;
    // The next browse step, else the next scripted text as the folder the
    // user picks; a folder the validation refuses (the browser asks it when
    // it starts at a folder) cannot be picked and ends as Cancel.
    bool BrowseForFolder(const QString& title, const QString& initialFolder, const TFolderValidation& validation,
                         bool newStyle, QString& folder) override;

private:
    bool NextText(TPromptRecord::TKind kind, const QString& text, QString& value);

    std::deque<int> FAnswers;
    std::deque<std::optional<QString>> FTexts;
    std::deque<TFolderBrowseStep> FBrowseSteps;
    std::vector<TPromptRecord> FRecords;
    std::vector<std::pair<QString, std::function<void()>>> FWhileAsking;
    bool FLenient = false;
    TScopedInstall<IPrompt*> FInstall;
};

// Installs a fresh lenient TScriptedPrompt for every test, reachable with
// `TestPrompt()`; a test that expects questions scripts it.
class TScriptedPromptEnvironment : public ::testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;
};

// The prompt installed for the running test.
TScriptedPrompt& TestPrompt();

} // namespace tarvix::test
