#include "foundation/widgets/BrowseForFolder.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>

TBrowseForFolderDialog::TBrowseForFolderDialog(QWidget* owner, const QString& title, const QString& initialFolder,
                                               TFolderValidation validation)
    : QFileDialog(owner, title, initialFolder), FValidation(std::move(validation))
{
    // The widget-based dialog, whose OK button we can reach.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly, true);
    if (!initialFolder.isEmpty())
        setDirectory(initialFolder);
    // Queued, so that our answer comes after the dialog's own update of OK.
    connect(
        this, &QFileDialog::currentChanged, this, [this] { Revalidate(); }, Qt::QueuedConnection);
    connect(
        this, &QFileDialog::directoryEntered, this, [this] { Revalidate(); }, Qt::QueuedConnection);
    // Every way to another folder (the list, "Look in", the side bar, the
    // parent and back buttons, a folder set from the program) ends in a new
    // root of the dialog's model.
    if (auto* model = findChild<QFileSystemModel*>())
        connect(
            model, &QFileSystemModel::rootPathChanged, this, [this] { Revalidate(); }, Qt::QueuedConnection);
    // A folder name typed into the dialog is checked as well.
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(
            name, &QLineEdit::textChanged, this, [this] { Revalidate(); }, Qt::QueuedConnection);
    Revalidate();
}

QString TBrowseForFolderDialog::CurrentFolder() const
{
    const QStringList selected = selectedFiles();
    return selected.isEmpty() ? directory().absolutePath() : selected.front();
}

bool TBrowseForFolderDialog::OkEnabled() const
{
    return FOkEnabled;
}

void TBrowseForFolderDialog::Revalidate()
{
    FOkEnabled = !FValidation || FValidation(CurrentFolder());
    if (auto* buttons = findChild<QDialogButtonBox*>())
        for (QAbstractButton* button : buttons->buttons())
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                button->setEnabled(FOkEnabled);
}

void TBrowseForFolderDialog::accept()
{
    Revalidate();
    if (FOkEnabled)
        QFileDialog::accept();
}

bool BrowseForFolder(QWidget* owner, const QString& title, QString& path, const TFolderValidation& validation,
                     bool newStyle, const QString& initialFolder)
{
    QWidget* parent = owner ? owner : QApplication::activeWindow();
    TBrowseForFolderDialog dialog(parent, title, initialFolder,
                                  initialFolder.isEmpty() ? TFolderValidation() : validation);
    dialog.setOption(QFileDialog::ReadOnly, !newStyle);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    path = QDir::toNativeSeparators(dialog.CurrentFolder());
    return true;
}
