/*
 * Shows the open project's own settings and stores the user's changes to them. Showing the page
 * copies the project's values into the controls; after that a control's signal runs a handler that
 * fetches the project anew and writes through StoreSetting. The name, folder and address handlers
 * then read the value back, so a refused write puts the value in force back in the field. The name
 * and backup folder are stored as their text changes, while the system address waits as the host's
 * pending entry until one of its two buttons settles it.
 */
#include "app/pages/ProjectPage.h"

#include "foundation/settings/IniFile.h"

#include "app/BuiltInPictures.h"
#include "app/TarvixStartup.h"
#include "app/dialogs/PasswordForm.h"
#include "app/shell/MainWindow.h"
#include "foundation/core/Exceptions.h"
#include "foundation/services/Prompt.h"
#include "foundation/widgets/NamedControls.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/folder/ProjectObject.h"
#include "project/images/UserConfigEncrypt.h"
#include "views/dialogs/FormViewVexconProjectKavroSecurityKey.h"
#include "views/tree/ProjectTreeModel.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// A project setting is stored as a command of its own. The setting says
// itself when its file refuses it and keeps the value in force; the scope
// then puts back whatever the failed write left.
template <class F> void StoreSetting(TProject* project, F&& store)
{
    // The scope has to exist before store() runs, because a failure during the write is noted in
    // it.
    TProjectChangeScope scope(project);
    store();
    // The outcome is read from the scope, not from an exception. An exception that left store()
    // would skip this test, which is why the security code callers catch theirs inside the
    // function they pass.
    if (!scope.NotedFailure().isEmpty())
        scope.PutBackFiles();
}

const QString CrLf = QStringLiteral("\r\n");

} // namespace

// The signals are connected last, so nothing set while the controls are built runs a handler.
TProjectPage::TProjectPage(TPageHost& host, QWidget* parent)
    : TPage(host, QStringLiteral("TabSheet_Project"), QStringLiteral("Project_ScrollBox"), parent)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("Project_Content"));
    auto* column = new QVBoxLayout(content);

    Panel_ProjectInfoTop = Named<QFrame>("Panel_ProjectInfoTop", content);
    Panel_ProjectInfoTop->setFrameShape(QFrame::Panel);
    Image_ProjectInfoLogoTop = Named<QLabel>("Image_ProjectInfoLogoTop", Panel_ProjectInfoTop);
    Image_ProjectInfoLogoTop->setPixmap(BuiltInLogo(QSize(200, 48)));
    column->addWidget(Panel_ProjectInfoTop);

    auto* info = Named<QFrame>("Panel_ProjectInfo", content);
    auto* grid = new QGridLayout(info);
    int row = 0;
    // Writes into the current row without moving on; only line() below advances the counter. So
    // "Project Name" and its edit share row 0, and the security row (row 3), which has no caption,
    // leaves its first column empty. A caption therefore has to come before the line it belongs
    // to.
    const auto caption = [info, grid, &row](const QString& text) { grid->addWidget(new QLabel(text, info), row, 0); };
    // A row of controls in the value column, left-aligned.
    const auto line = [grid, &row](std::initializer_list<QWidget*> widgets) {
        auto* layout = new QHBoxLayout;
        for (QWidget* widget : widgets)
            layout->addWidget(widget);
        layout->addStretch(1);
        // The row layout is made without a parent; the grid takes ownership of it here.
        grid->addLayout(layout, row++, 1);
    };
    caption(QStringLiteral("Project Name"));
    ProjectName_Edit = Named<QLineEdit>("ProjectName_Edit", info);
    ProjectName_Edit->setFixedWidth(380);
    // Project.ini gives back no longer a value than this.
    ProjectName_Edit->setMaxLength(TIniFile::MaxValueLength);
    line({ProjectName_Edit});
    caption(QStringLiteral("Project Location"));
    ProjectLocation_Label = Named<QLabel>("ProjectLocation_Label", info);
    ProjectLocation_Label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line({ProjectLocation_Label});
    caption(QStringLiteral("System Address"));
    SystemAddress_Edit = Named<QLineEdit>("SystemAddress_Edit", info);
    SystemAddress_Edit->setFixedWidth(90);
    UpdateSystemAddress_SpeedButton = Named<QToolButton>("UpdateSystemAddress_SpeedButton", info);
    UpdateSystemAddress_SpeedButton->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    UpdateSystemAddress_SpeedButton->setToolTip(QStringLiteral("Save the system address"));
    CancelSystemAddress_SpeedButton = Named<QToolButton>("CancelSystemAddress_SpeedButton", info);
    CancelSystemAddress_SpeedButton->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    CancelSystemAddress_SpeedButton->setToolTip(QStringLiteral("Cancel the system address change"));
    line({SystemAddress_Edit, UpdateSystemAddress_SpeedButton, CancelSystemAddress_SpeedButton});
    EnableSecurity_CheckBox = Named<QCheckBox>("EnableSecurity_CheckBox", info, QStringLiteral("Enable Security"));
    BitBtn_EditSecurityCode = Named<QPushButton>("BitBtn_EditSecurityCode", info, QStringLiteral("Edit Security Code"));
    BitBtn_EditSecurityCode->setAutoDefault(false);
    line({EnableSecurity_CheckBox, BitBtn_EditSecurityCode});
    caption(QStringLiteral("Default Backup Folder"));
    Edit_BackupPath = Named<QLineEdit>("Edit_BackupPath", info);
    Edit_BackupPath->setFixedWidth(380);
    Edit_BackupPath->setMaxLength(TIniFile::MaxValueLength);
    BitBtn_BackupDirectory = Named<QPushButton>("BitBtn_BackupDirectory", info, QStringLiteral("..."));
    BitBtn_BackupDirectory->setAutoDefault(false);
    BitBtn_BackupDirectory->setFixedWidth(32);
    line({Edit_BackupPath, BitBtn_BackupDirectory});
    BitBtn1 = Named<QPushButton>("BitBtn1", info, QStringLiteral("Project Password"));
    BitBtn1->setAutoDefault(false);
    line({BitBtn1});
    grid->setColumnStretch(1, 1);
    column->addWidget(info);

    Panel_InfoBottom = Named<QFrame>("Panel_InfoBottom", content);
    Panel_InfoBottom->setFrameShape(QFrame::Panel);
    Image_ProjectInfoLogoBottom = Named<QLabel>("Image_ProjectInfoLogoBottom", Panel_InfoBottom);
    Image_ProjectInfoLogoBottom->setPixmap(BuiltInLogo(QSize(200, 48)));
    auto* bottom = new QVBoxLayout(Panel_InfoBottom);
    bottom->addStretch(1);
    bottom->addWidget(Image_ProjectInfoLogoBottom, 0, Qt::AlignRight | Qt::AlignBottom);
    // The stretch factor gives this panel the spare height, so the settings above stay together at
    // the top.
    column->addWidget(Panel_InfoBottom, 1);
    SetContent(content);

    // textChanged is also emitted when code calls setText, so filling the page or restoring a
    // refused value runs these handlers too.
    connect(ProjectName_Edit, &QLineEdit::textChanged, this, [this] { ProjectName_EditChange(); });
    connect(Edit_BackupPath, &QLineEdit::textChanged, this, [this] { Edit_BackupPathChange(); });
    connect(BitBtn_BackupDirectory, &QPushButton::clicked, this, [this] { BitBtn_BackupDirectoryClick(); });
    connect(SystemAddress_Edit, &QLineEdit::textChanged, this, [this] { SystemAddress_EditChange(); });
    connect(UpdateSystemAddress_SpeedButton, &QToolButton::clicked, this,
            [this] { UpdateSystemAddress_SpeedButtonClick(); });
    connect(CancelSystemAddress_SpeedButton, &QToolButton::clicked, this,
            [this] { CancelSystemAddress_SpeedButtonClick(); });
    // clicked, unlike toggled, is not emitted by setChecked, so code can correct the box without
    // asking the user anything.
    connect(EnableSecurity_CheckBox, &QCheckBox::clicked, this, [this] { EnableSecurity_CheckBoxClick(); });
    connect(BitBtn_EditSecurityCode, &QPushButton::clicked, this, [this] { BitBtn_EditSecurityCodeClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

// Asked of the window at each use and not kept, so a handler works on the project open at that
// moment and has to allow for nullptr.
TProject* TProjectPage::Project() const
{
    return Window().Project();
}

void TProjectPage::ShowForNode(TTreeNode*)
{
    // The rollback restores the previous value, not false: when ShowSecurityState returns from
    // inside this function, the flag is still true for the rest of the fill.
    const QScopedValueRollback updating(FUpdating, true);
    ShowOwnScrollBox();
    if (TProject* project = Project()) {
        ProjectName_Edit->setText(project->GetName());
        ProjectLocation_Label->setText(project->GetFolder());
        SystemAddress_Edit->setText(QString::number(project->GetSystemAddress()));
        ShowSecurityState();
        Edit_BackupPath->setText(project->GetBackupDir());
    }
    // Has to come after the fill: setting a different address text above runs
    // SystemAddress_EditChange, which marks the entry pending although nobody typed.
    Host().EntrySettled();
}

// The page holds no node, project or image pointer of its own, so the base class has all there is
// to forget.
void TProjectPage::ReleaseNode()
{
    TPage::ReleaseNode();
}

void TProjectPage::ShowSecurityState()
{
    const QScopedValueRollback updating(FUpdating, true);
    TProject* project = Project();
    const TEncryptConfig* image = project ? project->GetEncryptConfig() : nullptr;
    // Without a project or an image the box is shown unticked.
    EnableSecurity_CheckBox->setChecked(image && image->GetEnabled());
}

// ---- Name and backup folder ----

void TProjectPage::ProjectName_EditChange()
{
    TProject* project = Project();
    // The name in force shown again (after a refusal) is no change.
    if (!project || ProjectName_Edit->text() == project->GetName())
        return;
    // Each keystroke gets here: typing "s" after "Plant" stores "Plants" at once, with no separate
    // confirmation.
    StoreSetting(project, [&] { project->SetName(ProjectName_Edit->text()); });
    // A name the project file refused is not taken: the field shows the
    // name in force again (which runs this handler once more).
    if (project->GetName() != ProjectName_Edit->text()) {
        ProjectName_Edit->setText(project->GetName());
        return;
    }
    // Reached only when the project holds the typed name, so the tree caption and the recent entry
    // never take a refused one.
    Window().SetProjectNodeCaption(project->GetName());
    Window().UpdateRecentProjectEntry();
    project->SetBackedUp(false);
}

void TProjectPage::Edit_BackupPathChange()
{
    TProject* project = Project();
    if (!project)
        return;
    StoreSetting(project, [&] { project->SetBackupDir(Edit_BackupPath->text()); });
    if (project->GetBackupDir() != Edit_BackupPath->text()) {
        Edit_BackupPath->setText(project->GetBackupDir());
        return;
    }
    Window().UpdateRecentProjectEntry();
}

void TProjectPage::BitBtn_BackupDirectoryClick()
{
    QString folder;
    // Setting the text is enough to store the folder, since it runs Edit_BackupPathChange.
    // Choosing the folder already shown changes no text and stores nothing.
    if (Prompt().BrowseForFolder(QStringLiteral("Select project default backup directory"), Edit_BackupPath->text(),
                                 TFolderValidation(), true, folder) &&
        !folder.isEmpty())
        Edit_BackupPath->setText(folder);
}

// ---- System address ----

void TProjectPage::SystemAddress_EditChange()
{
    Host().EntryPending(SystemAddressEntryName());
}

void TProjectPage::UpdateSystemAddress_SpeedButtonClick()
{
    TProject* project = Project();
    if (!project)
        return;
    // Any answer but OK leaves the typed address in the field and the entry pending, so the user
    // can still confirm or cancel it.
    if (MessageDlg(QStringLiteral("If the system address is changed all units will need to be reprogrammed."),
                   TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk)
        return;
    bool integer = false;
    // toInt clears the flag for empty text, for "12a" and for a number too large for int, so these
    // get the integer message. "32768" and "0" do convert and are refused by the range test; 1 and
    // 32767 are both accepted.
    const int address = SystemAddress_Edit->text().trimmed().toInt(&integer);
    if (!integer)
        ShowError(QStringLiteral("Invalid System Address.  System Address can only be an Integer"));
    else if (address > SystemAddressMaximum || address < SystemAddressMinimum)
        ShowError(QStringLiteral("System Address must be between %1 and %2.")
                      .arg(QString::number(SystemAddressMaximum), QString::number(SystemAddressMinimum)));
    else {
        StoreSetting(project, [&] { project->SetSystemAddress(address); });
        // A refused write leaves the old address in force; the field shows it.
        SystemAddress_Edit->setText(QString::number(project->GetSystemAddress()));
    }
    // Settled last because the setText above can mark the entry pending again, as when " 42 "
    // becomes "42".
    Host().EntrySettled();
}

void TProjectPage::CancelSystemAddress_SpeedButtonClick()
{
    if (TProject* project = Project())
        SystemAddress_Edit->setText(QString::number(project->GetSystemAddress()));
    // Follows the setText for the same reason: restoring the old address counts as a text change.
    Host().EntrySettled();
}

// ---- Security code and password ----

void TProjectPage::EnableSecurity_CheckBoxClick()
{
    if (FUpdating)
        return;
    const QScopedValueRollback updating(FUpdating, true);
    TProject* project = Project();
    TEncryptConfig* image = project ? project->GetEncryptConfig() : nullptr;
    if (!image) {
        ShowSecurityState();
        return;
    }
    // The click has already flipped the box, so a ticked box means the user wants security turned
    // on. EditSecurityCode reads the image at its end and unticks the box if no code was set.
    if (EnableSecurity_CheckBox->isChecked()) {
        EditSecurityCode(true);
        return;
    }
    // The question is asked only when there is an enabled code to lose.
    if (image->GetEnabled() &&
        MessageDlg(QStringLiteral("Are you sure you want to disable and erase the Security Code?") + CrLf +
                       QStringLiteral("(ALL units in the project will need to be re-programmed!)") + CrLf + CrLf +
                       QStringLiteral("!!!!! WARNING !!!!!") + CrLf + CrLf +
                       QStringLiteral("If you are unsure Cancel Now or the security code will be LOST!"),
                   TMsgDlgType::mtWarning, mbOKCancel) == mrCancel) {
        // Undoes the click's own change, as the code stays in force.
        EnableSecurity_CheckBox->setChecked(true);
        return;
    }
    StoreSetting(project, [&] {
        // Caught here so that control returns to StoreSetting, which can then put the files back.
        try {
            image->Disable();
        } catch (const Exception& error) {
            // The code the file still holds stays in force, and the box
            // shows it.
            ShowSecurityState();
            ShowError(error.Message());
        }
    });
}

void TProjectPage::BitBtn_EditSecurityCodeClick()
{
    // An unticked box stands for no code in force, so the button then asks about adding one,
    // otherwise about changing it.
    EditSecurityCode(!EnableSecurity_CheckBox->isChecked());
}

// The flag chooses only the wording of the question; the dialog and the store are the same for
// both.
void TProjectPage::EditSecurityCode(bool adding)
{
    TProject* project = Project();
    TEncryptConfig* image = project ? project->GetEncryptConfig() : nullptr;
    if (image) {
        const QString question = adding ? QStringLiteral("Are you sure you want to add a security code")
                                        : QStringLiteral("Are you sure you want to change the security code");
        if (MessageDlg(question + CrLf + CrLf + QStringLiteral("All units will need to be reprogrammed"),
                       TMsgDlgType::mtInformation, mbOKCancel) == mrOk) {
            // The dialog has a parent window, but the unique_ptr deletes it when this block ends,
            // so dialogs do not pile up under the window.
            auto dialog = std::make_unique<TForm_ViewVexconProjectKavroSecurityKey>(window(), project);
            dialog->LoadView();
            if (dialog->ShowModal() == mrOk) {
                QString code;
                dialog->GetEnteredCode(code);
                StoreSetting(project, [&] {
                    try {
                        image->SetValue(code);
                    } catch (const Exception& error) {
                        ShowSecurityState();
                        ShowError(error.Message());
                    }
                });
            }
        }
    }
    // Runs on every path, including a declined question, a cancelled dialog and a failed store, so
    // a tick made by the click does not outlast a code that was never set.
    ShowSecurityState();
}

void TProjectPage::BitBtn1Click()
{
    TProject* project = Project();
    // The form takes the password configuration by reference, so a missing one has to be ruled out
    // first.
    if (!project || !project->GetPasswordConfig())
        return;
    ThePasswordForm()->EditProjectPassword(*project->GetPasswordConfig(), project);
}
