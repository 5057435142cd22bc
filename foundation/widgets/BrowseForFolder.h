// The folder chooser with a check of the folder the user points at.
#pragma once

#include "foundation/services/Prompt.h"

#include <QFileDialog>
#include <QString>

// A folder dialog (file-system folders only) whose OK button follows the
// validation of the folder shown or selected; OK on a refused folder does
// not close it.
class TBrowseForFolderDialog : public QFileDialog
{
    Q_OBJECT
public:
    TBrowseForFolderDialog(QWidget* owner, const QString& title, const QString& initialFolder,
                           TFolderValidation validation);

    // The folder OK would choose.
    QString CurrentFolder() const;
    bool OkEnabled() const;
    // Asks the validation again (at start and after each change of selection).
    void Revalidate();

    void accept() override;

private:
    TFolderValidation FValidation;
    bool FOkEnabled = true;
};

// Shows the folder chooser, owned by `owner` (or the application's active
// window), starting at `initialFolder` when given; the validation is used
// only with an initial folder. `newStyle` allows creating folders. True and
// the chosen folder in `path` when the user picked one.
bool BrowseForFolder(QWidget* owner, const QString& title, QString& path, const TFolderValidation& validation,
                     bool newStyle, const QString& initialFolder);
