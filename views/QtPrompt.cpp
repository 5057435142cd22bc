/*
 * Turns prompt calls into modal Qt dialogs and their outcome back into the caller's terms. The
 * dialogs get their parent from Owner. A message box is built from the ButtonKinds table, with
 * each button tagged with its TMsgDlgBtn value; after the box closes, the clicked button's tag
 * leads through the same table to the modal result. Input and file dialogs write to the caller's
 * string only after they are accepted.
 */
#include "views/QtPrompt.h"

#include "foundation/widgets/BrowseForFolder.h"
#include "views/MainWindowSeam.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>

namespace {

// The dynamic property that carries a button's TMsgDlgBtn value. Qt's own StandardButton could not
// identify every button, since "All" has none.
const char* const ButtonProperty = "TarvixButton";

// One row ties a requested button to the Qt button that stands for it and to the modal result it
// gives. Text and Role are read only when Standard is NoButton; for its standard buttons Qt
// supplies both.
struct TButtonKind
{
    TMsgDlgBtn Button;
    QMessageBox::StandardButton Standard; // NoButton: a button of our own
    const char* Text;                     // of our own buttons
    QMessageBox::ButtonRole Role;
    int Result;
};

// In the order the buttons stand in the box.
constexpr TButtonKind ButtonKinds[] = {
    {mbYes, QMessageBox::Yes, nullptr, QMessageBox::YesRole, mrYes},
    {mbNo, QMessageBox::No, nullptr, QMessageBox::NoRole, mrNo},
    {mbOK, QMessageBox::Ok, nullptr, QMessageBox::AcceptRole, mrOk},
    {mbCancel, QMessageBox::Cancel, nullptr, QMessageBox::RejectRole, mrCancel},
    {mbAbort, QMessageBox::Abort, nullptr, QMessageBox::RejectRole, mrAbort},
    {mbRetry, QMessageBox::Retry, nullptr, QMessageBox::AcceptRole, mrRetry},
    {mbIgnore, QMessageBox::Ignore, nullptr, QMessageBox::AcceptRole, mrIgnore},
    {mbAll, QMessageBox::NoButton, "&All", QMessageBox::YesRole, mrAll},
    {mbNoToAll, QMessageBox::NoToAll, nullptr, QMessageBox::NoRole, mrNoToAll},
    {mbYesToAll, QMessageBox::YesToAll, nullptr, QMessageBox::YesRole, mrYesToAll},
    {mbHelp, QMessageBox::Help, nullptr, QMessageBox::HelpRole, mrNone},
};

// Finds a button by its tag, or gives nullptr when the box was built without it. A button with no
// tag reads as 0 and so matches none of the flags the table can add.
QAbstractButton* ButtonOf(const QMessageBox& box, TMsgDlgBtn wanted)
{
    for (QAbstractButton* button : box.buttons())
        if (button->property(ButtonProperty).toUInt() == wanted)
            return button;
    return nullptr;
}

QString InitialPath(const TFileDialogOptions& options)
{
    if (options.FileName.isEmpty())
        return options.InitialDir;
    if (options.InitialDir.isEmpty())
        return options.FileName;
    // Directory "data" and name "a.txt" give "data/a.txt"; a file name that is already absolute
    // comes back unchanged, without the directory.
    return QDir(options.InitialDir).filePath(options.FileName);
}

// The shared body of the open and save dialogs. fileName is left as it was when the user cancels
// or nothing is selected.
bool RunFileDialog(QWidget* owner, const TFileDialogOptions& options, bool save, QString& fileName)
{
    QFileDialog dialog(owner, options.Title, InitialPath(options), options.Filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Callers ask about overwriting themselves.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // Callers may give the extension with or without its dot: ".txt" and "txt" both become "txt".
    // Only the first dot is dropped.
    if (!options.DefaultExt.isEmpty())
        dialog.setDefaultSuffix(options.DefaultExt.startsWith(u'.') ? options.DefaultExt.mid(1) : options.DefaultExt);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = dialog.selectedFiles().front();
    return true;
}

} // namespace

QWidget* TQtPrompt::Owner()
{
    // The modal dialog is asked for first because activeWindow is null while another program has
    // the focus. Without this step a message raised from a dialog would then be parented to the
    // main window behind it.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return MainWindowSeam().Get();
}

QString TQtPrompt::CaptionOf(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning:
        return QStringLiteral("Warning");
    case TMsgDlgType::mtError:
        return QStringLiteral("Error");
    case TMsgDlgType::mtInformation:
        return QStringLiteral("Information");
    case TMsgDlgType::mtConfirmation:
        return QStringLiteral("Confirm");
    case TMsgDlgType::mtCustom:
        break;
    }
    return MessageCaption();
}

// The caller owns the returned box even when it has a parent, so the box must be released before
// that parent is destroyed; otherwise both would delete it.
std::unique_ptr<QMessageBox> TQtPrompt::CreateMessageDialog(const QString& text, TMsgDlgType type,
                                                            TMsgDlgButtons buttons, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(CaptionOf(type));
    box->setText(text);
    switch (type) {
    case TMsgDlgType::mtWarning:
        box->setIcon(QMessageBox::Warning);
        break;
    case TMsgDlgType::mtError:
        box->setIcon(QMessageBox::Critical);
        break;
    case TMsgDlgType::mtInformation:
        box->setIcon(QMessageBox::Information);
        break;
    case TMsgDlgType::mtConfirmation:
        box->setIcon(QMessageBox::Question);
        break;
    case TMsgDlgType::mtCustom:
        box->setIcon(QMessageBox::NoIcon);
        break;
    }
    // With no buttons at all Qt would add an OK of its own when the box is shown. That button
    // would have no tag, and ModalResultOf would report it as mrCancel.
    if (!buttons)
        buttons = mbOK;
    for (const TButtonKind& kind : ButtonKinds) {
        if (!(buttons & kind.Button))
            continue;
        QAbstractButton* button = kind.Standard != QMessageBox::NoButton
                                      ? box->addButton(kind.Standard)
                                      : box->addButton(QString::fromLatin1(kind.Text), kind.Role);
        button->setProperty(ButtonProperty, unsigned(kind.Button));
    }
    // The first wanted button that is present wins: a Yes/No box gets Yes here and No for Escape
    // below, while a box with OK alone gets OK for both. When none of the three is present, the
    // choice stays with Qt.
    for (TMsgDlgBtn wanted : {mbOK, mbYes, mbRetry})
        if (auto* button = qobject_cast<QPushButton*>(ButtonOf(*box, wanted))) {
            box->setDefaultButton(button);
            break;
        }
    for (TMsgDlgBtn wanted : {mbCancel, mbNo, mbOK})
        if (QAbstractButton* button = ButtonOf(*box, wanted)) {
            box->setEscapeButton(button);
            break;
        }
    return box;
}

int TQtPrompt::ModalResultOf(const QMessageBox& box)
{
    const QAbstractButton* clicked = box.clickedButton();
    // No button was clicked, for example because the box has not been run.
    if (!clicked)
        return mrCancel;
    const unsigned button = clicked->property(ButtonProperty).toUInt();
    for (const TButtonKind& kind : ButtonKinds)
        if (kind.Button == button)
            return kind.Result;
    // Reached for a button that CreateMessageDialog did not tag.
    return mrCancel;
}

int TQtPrompt::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    const std::unique_ptr<QMessageBox> box = CreateMessageDialog(text, type, buttons, Owner());
    box->exec();
    // The result has to be read while the box still exists, since the clicked button belongs to
    // it.
    return ModalResultOf(*box);
}

void TQtPrompt::ShowMessage(const QString& text)
{
    QMessageBox box(Owner());
    box.setWindowTitle(MessageCaption());
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

bool TQtPrompt::InputQuery(const QString& caption, const QString& prompt, QString& value, bool password)
{
    QInputDialog dialog(Owner());
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    // The incoming value is the text the user starts from; it is replaced only when the dialog is
    // accepted.
    dialog.setTextValue(value);
    dialog.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

bool TQtPrompt::OpenFileDialog(const TFileDialogOptions& options, QString& fileName)
{
    return RunFileDialog(Owner(), options, false, fileName);
}

bool TQtPrompt::SaveFileDialog(const TFileDialogOptions& options, QString& fileName)
{
    return RunFileDialog(Owner(), options, true, fileName);
}

bool TQtPrompt::SelectFolder(const QString& caption, QString& folder)
{
    // The current folder is where the chooser starts. Qt reports a cancelled choice as an empty
    // string, and the folder is then kept.
    const QString chosen = QFileDialog::getExistingDirectory(Owner(), caption, folder);
    if (chosen.isEmpty())
        return false;
    folder = chosen;
    return true;
}

bool TQtPrompt::BrowseForFolder(const QString& title, const QString& initialFolder, const TFolderValidation& validation,
                                bool newStyle, QString& folder)
{
    // The leading :: is needed: without it the name would find this method, which hides the free
    // function. Note that the start folder comes last in that function's arguments.
    return ::BrowseForFolder(Owner(), title, folder, validation, newStyle, initialFolder);
}
