/*
 * Stands in for the user wherever the program asks through the prompt seam. Each request is
 * recorded first and then answered from the front of a queue: one for message results, one for
 * texts and paths, one for folder browser steps. An empty queue falls back to a default answer,
 * which also fails the test unless the prompt is lenient. A listener replaces the shared prompt in
 * GCurrent as each test starts, so scripts and records do not carry over.
 */
#include "common/ScriptedPrompt.h"

namespace tarvix::test {

namespace {
TScriptedPrompt* GCurrent = nullptr;

class TResetPromptListener : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override
    {
        // Deleted before the new one is made, so the old prompt's FInstall ends before the next
        // begins. References obtained from TestPrompt() in an earlier test are dead from here on.
        delete GCurrent;
        GCurrent = new TScriptedPrompt;
        GCurrent->SetLenient(true);
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override
    {
        delete GCurrent;
        GCurrent = nullptr;
    }
};
} // namespace

TScriptedPrompt::TScriptedPrompt() : FInstall(PromptSeam(), this) {}

TScriptedPrompt::~TScriptedPrompt() = default;

TScriptedPrompt& TScriptedPrompt::Answer(int modalResult)
{
    FAnswers.push_back(modalResult);
    return *this;
}

TScriptedPrompt& TScriptedPrompt::AnswerText(std::optional<QString> text)
{
    FTexts.push_back(std::move(text));
    return *this;
}

TScriptedPrompt& TScriptedPrompt::AnswerBrowse(TFolderBrowseStep step)
{
    FBrowseSteps.push_back(std::move(step));
    return *this;
}

QStringList TScriptedPrompt::Texts() const
{
    QStringList texts;
    for (const auto& record : FRecords)
        texts << record.Text;
    return texts;
}

int TScriptedPrompt::CountOf(TMsgDlgType type) const
{
    int count = 0;
    // The kind has to be checked as well: records of other kinds carry the default type
    // mtInformation and would otherwise be counted with it.
    for (const auto& record : FRecords)
        if (record.Kind == TPromptRecord::Message && record.Type == type)
            ++count;
    return count;
}

// Leniency is a setting, not part of the script, and stays as it was.
void TScriptedPrompt::Clear()
{
    FAnswers.clear();
    FTexts.clear();
    FBrowseSteps.clear();
    FRecords.clear();
    FWhileAsking.clear();
}

TScriptedPrompt& TScriptedPrompt::WhileAsking(QString textPart, std::function<void()> action)
{
    FWhileAsking.emplace_back(std::move(textPart), std::move(action));
    return *this;
}

// The hooks run before the answer is taken, so an action can still queue one with Answer(). A
// question the action itself asks takes the front answer ahead of this one.
int TScriptedPrompt::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    FRecords.push_back({TPromptRecord::Message, text, type, buttons});
    // A copy: the action may ask again or add hooks.
    const auto whileAsking = FWhileAsking;
    for (const auto& [part, action] : whileAsking)
        if (text.contains(part) && action)
            action();
    if (!FAnswers.empty()) {
        const int answer = FAnswers.front();
        FAnswers.pop_front();
        return answer;
    }
    if (!FLenient)
        ADD_FAILURE() << "Unexpected question: " << text.toStdString();
    // The fallback goes by fixed order, not by the order of the buttons: Yes with Cancel gives
    // mrYes, OK with Cancel gives mrOk, and a set with neither Yes nor OK gives mrCancel.
    if (buttons & mbYes)
        return mrYes;
    if (buttons & mbOK)
        return mrOk;
    return mrCancel;
}

void TScriptedPrompt::ShowMessage(const QString& text)
{
    FRecords.push_back({TPromptRecord::Show, text});
}

// Adds exactly one record, whatever the outcome; callers rely on it to amend FRecords.back().
// `value` is written only when a text was given. A scripted std::nullopt and an empty queue both
// return false, but only the empty queue can fail the test.
bool TScriptedPrompt::NextText(TPromptRecord::TKind kind, const QString& text, QString& value)
{
    FRecords.push_back({kind, text});
    if (FTexts.empty()) {
        if (!FLenient)
            ADD_FAILURE() << "Unexpected input request: " << text.toStdString();
        return false;
    }
    auto answer = FTexts.front();
    FTexts.pop_front();
    if (!answer)
        return false;
    value = *answer;
    return true;
}

bool TScriptedPrompt::InputQuery(const QString& caption, const QString& prompt, QString& value, bool password)
{
    const bool answered = NextText(TPromptRecord::Input, caption + QLatin1Char('|') + prompt, value);
    FRecords.back().Masked = password;
    return answered;
}

bool TScriptedPrompt::OpenFileDialog(const TFileDialogOptions& options, QString& fileName)
{
    return NextText(TPromptRecord::OpenFile, options.Title, fileName);
}

bool TScriptedPrompt::SaveFileDialog(const TFileDialogOptions& options, QString& fileName)
{
    return NextText(TPromptRecord::SaveFile, options.Title, fileName);
}

bool TScriptedPrompt::SelectFolder(const QString& caption, QString& folder)
{
    return NextText(TPromptRecord::Folder, caption, folder);
}

bool TScriptedPrompt::BrowseForFolder(const QString& title, const QString& initialFolder,
                                      const TFolderValidation& validation, bool newStyle, QString& folder)
{
    if (!FBrowseSteps.empty()) {
        const TFolderBrowseStep step = std::move(FBrowseSteps.front());
        // Removed before the step is called, so a browser opened from within it gets the next
        // step.
        FBrowseSteps.pop_front();
        FRecords.push_back({TPromptRecord::Folder, title});
        const std::optional<QString> chosen = step({title, initialFolder, validation, newStyle});
        if (!chosen)
            return false;
        folder = *chosen;
        return true;
    }
    // Kept apart from `folder`, so a refused choice leaves the caller's value alone. The scripted
    // text is used up all the same.
    QString chosen;
    if (!NextText(TPromptRecord::Folder, title, chosen))
        return false;
    if (!initialFolder.isEmpty() && validation && !validation(chosen)) {
        FRecords.back().FolderRefused = true;
        return false;
    }
    folder = chosen;
    return true;
}

// Google Test takes ownership of the appended listener and deletes it.
void TScriptedPromptEnvironment::SetUp()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new TResetPromptListener);
}

void TScriptedPromptEnvironment::TearDown() {}

// Makes a lenient prompt on the spot when none exists, as when called before the first test
// starts.
TScriptedPrompt& TestPrompt()
{
    if (!GCurrent) {
        GCurrent = new TScriptedPrompt;
        GCurrent->SetLenient(true);
    }
    return *GCurrent;
}

} // namespace tarvix::test
