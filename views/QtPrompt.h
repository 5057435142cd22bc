// Questions and messages shown as Qt dialogs.
#pragma once

#include "foundation/services/Prompt.h"

#include <QMessageBox>

#include <memory>

class QWidget;

// The prompt the program installs at start-up: message boxes, input boxes
// and file and folder dialogs, owned by the active window.
class TQtPrompt : public IPrompt
{
public:
    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
    void ShowMessage(const QString& text) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool password = false) override;
    bool OpenFileDialog(const TFileDialogOptions& options, QString& fileName) override;
    bool SaveFileDialog(const TFileDialogOptions& options, QString& fileName) override;
    bool SelectFolder(const QString& caption, QString& folder) override;
    // The folder chooser whose OK follows the validation.
    bool BrowseForFolder(const QString& title, const QString& initialFolder, const TFolderValidation& validation,
                         bool newStyle, QString& folder) override;

    // The message box MessageDlg shows: the caption and icon of its type, its
    // buttons in the usual order, OK (else Yes, else Retry) as default and
    // Cancel (else No, else OK) for Escape.
    static std::unique_ptr<QMessageBox> CreateMessageDialog(const QString& text, TMsgDlgType type,
                                                            TMsgDlgButtons buttons, QWidget* parent = nullptr);
    // The modal result of the box's clicked button (mrCancel when none).
    static int ModalResultOf(const QMessageBox& box);
    // The caption of a message type ("Warning", "Error", "Information",
    // "Confirm"; the application's name for a custom one).
    static QString CaptionOf(TMsgDlgType type);

private:
    static QWidget* Owner();
};
