/*
 * Asks where a project lies or shall lie and turns the chosen folder into the path of its
 * Project.ini. Each showing resets the fields and applies NewProjectMode through the radio
 * buttons, whose handlers decide which edits are read-only. Browsing and typing a name rebuild the
 * location text, from FBaseFolder for a new project, and that text is what OK works on. OK then
 * takes the restore path or the normal one, creates a missing folder after asking, and leaves the
 * result in FProjectFile and FMadeFolders. The caller has to set the modes and InitialLocation
 * before showing the form, since they are read as it appears.
 */
#include "app/dialogs/NewProjectForm.h"

#include "app/dialogs/DialogControls.h"

#include "foundation/core/Globals.h"
#include "foundation/services/Prompt.h"
#include "foundation/settings/IniFile.h"
#include "project/folder/DatabaseModuleObject.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyle>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace {

const QString ProjectIni = QStringLiteral("Project.ini");

bool EndsWithSeparator(const QString& text)
{
    return text.endsWith(u'/') || text.endsWith(u'\\');
}

// A box the user cannot type into is painted on the window's colour, as
// read-only edit boxes are, so that it does not look editable; an editable
// one takes the normal colours back.
void SetReadOnlyLook(QLineEdit* edit, bool readOnly)
{
    edit->setReadOnly(readOnly);
    // Starting from the parent's palette, not the edit's own, drops the grey base of an earlier
    // read-only state, so an editable box gets its normal colours back without a branch of its
    // own.
    QPalette palette = edit->parentWidget() ? edit->parentWidget()->palette() : edit->style()->standardPalette();
    if (readOnly)
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::Base, palette.color(group, QPalette::Window));
    edit->setPalette(palette);
}

// Makes the folder and any folder above it that is missing, noting each one
// made: 0, or the system's error number of the first that could not be made.
int MakeFolderPath(const QString& path, QStringList& made)
{
    // An absolute path without "..", doubled or trailing separators is needed for the step to the
    // parent below to climb exactly one level.
    const QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(folder).isDir())
        return 0;
    const QString parent = QFileInfo(folder).path();
    // At the root the parent equals the folder itself, which ends the recursion. With only /a
    // present, a call for /a/b/c climbs to /a, then makes /a/b and /a/b/c on the way back, so
    // `made` lists the outermost first.
    if (parent != folder)
        if (const int error = MakeFolderPath(parent, made); error != 0)
            return error;
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) == 0) {
        made.append(folder);
        return 0;
    }
    // Saved at once, because the file test below may change errno.
    const int error = errno;
    // Something took the path between the test above and mkdir, or it is not a folder. A folder
    // counts as success but is not noted in `made`, so a rollback leaves it alone; anything else
    // is reported as ENOTDIR.
    if (error == EEXIST)
        return QFileInfo(folder).isDir() ? 0 : ENOTDIR;
    return error;
}

// The folder with those above it that are missing (named in `made`, the
// outermost first); when one cannot be made, those made are removed again
// and the error number answered.
int MakeFolder(const QString& path, QStringList& made)
{
    made.clear();
    const int error = MakeFolderPath(path, made);
    if (error != 0) {
        // Innermost first, since rmdir removes only empty folders: /a/b/c has to go before /a/b.
        for (auto folder = made.crbegin(); folder != made.crend(); ++folder)
            QDir().rmdir(*folder);
        made.clear();
    }
    return error;
}

} // namespace

const QString TNewProject_Form::DefaultCaption = QStringLiteral("Select Project");

QString WithoutTrailingSeparator(const QString& folder)
{
    QString text = folder;
    // The length test keeps a lone "/" as the root instead of cutting it to an empty text:
    // "/data/p//" becomes "/data/p", while "/" stays.
    while (text.size() > 1 && EndsWithSeparator(text))
        text.chop(1);
    return text;
}

QString ProjectIniPathIn(const QString& folder)
{
    return EndsWithSeparator(folder) ? folder + ProjectIni : folder + u'/' + ProjectIni;
}

TNewProject_Form::TNewProject_Form(QWidget* owner) : TForm_View(owner)
{
    setObjectName(QStringLiteral("NewProject_Form"));
    setWindowTitle(DefaultCaption);
    setSizeGripEnabled(true);
    auto* grid = new QGridLayout(this);

    ProjectName_Label = new QLabel(QStringLiteral("Project Name"), this);
    ProjectName_Edit = new QLineEdit(this);
    ProjectName_Edit->setObjectName(QStringLiteral("ProjectName_Edit"));
    ProjectLocation_Label = new QLabel(QStringLiteral("Location"), this);
    ProjectLocation_Edit = new QLineEdit(this);
    ProjectLocation_Edit->setObjectName(QStringLiteral("ProjectLocation_Edit"));
    Location_BitBtn = new QPushButton(QStringLiteral("Browse"), this);
    Location_BitBtn->setObjectName(QStringLiteral("Location_BitBtn"));
    // Without this the Browse button would become the default while it has the focus, and Enter
    // would open the browser instead of pressing OK.
    Location_BitBtn->setAutoDefault(false);
    OK_BitBtn = NewOKButton(this);
    Cancel_BitBtn = NewCancelButton(this);

    ProjectType_GroupBox = new QGroupBox(QStringLiteral("Project Type"), this);
    ProjectType_GroupBox->setObjectName(QStringLiteral("ProjectType_GroupBox"));
    New_RadioButton = new QRadioButton(QStringLiteral("New Project"), ProjectType_GroupBox);
    New_RadioButton->setObjectName(QStringLiteral("New_RadioButton"));
    Exist_RadioButton = new QRadioButton(QStringLiteral("Existing Project"), ProjectType_GroupBox);
    Exist_RadioButton->setObjectName(QStringLiteral("Exist_RadioButton"));
    auto* types = new QHBoxLayout(ProjectType_GroupBox);
    types->addWidget(New_RadioButton);
    types->addWidget(Exist_RadioButton);
    // The radio buttons stay hidden but still carry the state: FormShow checks one of them from
    // NewProjectMode, and Browse and OK ask which one is checked.
    ProjectType_GroupBox->setVisible(false);

    grid->addWidget(ProjectName_Label, 0, 0);
    grid->addWidget(ProjectName_Edit, 0, 1);
    grid->addWidget(OK_BitBtn, 0, 2);
    grid->addWidget(ProjectLocation_Label, 1, 0);
    grid->addWidget(ProjectLocation_Edit, 1, 1);
    grid->addWidget(Location_BitBtn, 1, 2);
    grid->addWidget(Cancel_BitBtn, 2, 2);
    grid->addWidget(ProjectType_GroupBox, 3, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    setMinimumSize(519, 157);

    connect(OK_BitBtn, &QPushButton::clicked, this, [this] { OK_BitBtnClick(); });
    connect(Cancel_BitBtn, &QPushButton::clicked, this, [this] { Cancel_BitBtnClick(); });
    connect(Location_BitBtn, &QPushButton::clicked, this, [this] { Location_BitBtnClick(); });
    connect(New_RadioButton, &QRadioButton::clicked, this, [this] { New_RadioButtonClick(); });
    connect(Exist_RadioButton, &QRadioButton::clicked, this, [this] { Exist_RadioButtonClick(); });
    // textEdited reports typing but not setText or clear, so the handlers that fill or empty the
    // name do not rebuild the location as a side effect.
    connect(ProjectName_Edit, &QLineEdit::textEdited, this, [this] { ProjectName_EditChange(); });
}

TNewProject_Form::~TNewProject_Form() = default;

QString TNewProject_Form::GetProjectName() const
{
    return ProjectName_Edit->text().trimmed();
}

void TNewProject_Form::showEvent(QShowEvent* event)
{
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored; resetting the fields then would lose what the user has entered.
    if (!event->spontaneous())
        FormShow();
    TForm_View::showEvent(event);
}

void TNewProject_Form::FormShow()
{
    FBaseFolder.clear();
    FProjectFile.clear();
    FMadeFolders.clear();
    if (NewProjectMode) {
        // setChecked does not emit clicked, so the handler is called by hand here and in the other
        // branch.
        New_RadioButton->setChecked(true);
        New_RadioButtonClick();
    } else {
        Exist_RadioButton->setChecked(true);
        Exist_RadioButtonClick();
    }
    // Has to follow the radio handlers, which clear the location. The base folder is then taken
    // from this text, so a name typed without browsing goes below InitialLocation.
    ProjectLocation_Edit->setText(InitialLocation);
    ProjectName_Edit->clear();
    FBaseFolder = WithoutTrailingSeparator(ProjectLocation_Edit->text());
}

void TNewProject_Form::New_RadioButtonClick()
{
    ProjectLocation_Edit->clear();
    // The location of a new project is not typed: it changes by browsing for the base folder or by
    // typing the name.
    SetReadOnlyLook(ProjectLocation_Edit, true);
    Location_BitBtn->setEnabled(true);
    SetReadOnlyLook(ProjectName_Edit, false);
    ProjectName_Edit->clear();
}

void TNewProject_Form::Exist_RadioButtonClick()
{
    ProjectLocation_Edit->clear();
    SetReadOnlyLook(ProjectLocation_Edit, true);
    Location_BitBtn->setEnabled(true);
    // The name of an existing project is read from its Project.ini by the Browse handler, so it is
    // not editable here.
    SetReadOnlyLook(ProjectName_Edit, true);
}

QString TNewProject_Form::JoinedLocation(const QString& name) const
{
    return name.isEmpty() ? FBaseFolder : FBaseFolder + u'/' + name;
}

void TNewProject_Form::ProjectName_EditChange()
{
    // With the base /data, typing "Mill" shows /data/Mill, and deleting the name shows /data
    // again. The base itself is left alone, so the steps between do not pile up.
    if (NewProjectMode)
        ProjectLocation_Edit->setText(JoinedLocation(ProjectName_Edit->text()));
}

void TNewProject_Form::Location_BitBtnClick()
{
    // Start in the nearest folder that exists.
    QString start = ProjectLocation_Edit->text();
    // A filled name means that the location ends in the project's own folder, so browsing starts
    // one level higher: /data/Mill gives /data.
    if (!ProjectName_Edit->text().isEmpty())
        start = QFileInfo(WithoutTrailingSeparator(start)).path();
    for (;;) {
        if (start.isEmpty() || QFileInfo(start).isDir())
            break;
        const QString parent = QFileInfo(WithoutTrailingSeparator(start)).path();
        // The root is its own parent; without this test a path with no existing folder would loop
        // for ever.
        if (parent == start)
            break;
        start = parent;
    }
    // Outside the new-project mode only a project's folder may be chosen:
    // the browser's OK stays greyed on any other.
    TFolderValidation validation;
    if (!NewProjectMode)
        validation = [](const QString& candidate) {
            return QFileInfo(ProjectIniPathIn(WithoutTrailingSeparator(candidate))).isFile();
        };
    QString folder;
    // A cancelled browser leaves the location, the name and the base folder as they were.
    if (!Prompt().BrowseForFolder(windowTitle(), start, validation, true, folder) || folder.isEmpty())
        return;
    folder = WithoutTrailingSeparator(folder);
    if (Exist_RadioButton->isChecked()) {
        const QString ini = ProjectIniPathIn(folder);
        QString name;
        // The browser's filter tests just that Project.ini is a file; here it must also pass
        // ReadOk before anything on the form changes.
        bool valid = QFileInfo(ini).isFile();
        if (valid) {
            const TIniFile file(ini);
            valid = file.ReadOk();
            name = file.ReadString(QStringLiteral("PROJECT_DETAILS"), QStringLiteral("NAME"), QString());
        }
        if (!valid) {
            MessageDlg(QStringLiteral("This is not a valid Configuration Project."), TMsgDlgType::mtError, mbOK);
            return;
        }
        ProjectLocation_Edit->setText(folder);
        // The bare folder is held here until OK replaces it with the path of Project.ini.
        FProjectFile = folder;
        ProjectName_Edit->setText(name);
    } else {
        // The chosen folder becomes the new base and the name already typed is joined to it again,
        // so name and folder can be given in either order.
        FBaseFolder = folder;
        ProjectLocation_Edit->setText(JoinedLocation(ProjectName_Edit->text()));
    }
}

bool TNewProject_Form::CreateProjectFolder(const QString& question)
{
    const QString location = ProjectLocation_Edit->text();
    if (MessageDlg(question, TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk)
        return false;
    // The name is taken: by a project, or by another folder or a file.
    const QString tryAgain = CRLF + CRLF + QStringLiteral("Please try again using a different name");
    const QString shown = QDir::toNativeSeparators(location);
    // exists() follows a link and answers false when its target is gone, yet the name is still
    // taken and mkdir would fail; isSymLink catches that case, which gets the "file" message.
    if (const QFileInfo taken(location); taken.exists() || taken.isSymLink()) {
        // Tested first because a project's folder is also a plain directory and would otherwise
        // get the less exact message.
        if (QFileInfo(ProjectIniPathIn(location)).isFile())
            ShowError(QStringLiteral("A project with that name already exists!") + tryAgain);
        else if (taken.isDir())
            ShowError(QStringLiteral("The folder \"") + shown + QStringLiteral("\" already exists.") + tryAgain);
        else
            ShowError(QStringLiteral("The file \"") + shown + QStringLiteral("\" already exists.") + tryAgain);
        return false;
    }
    // FMadeFolders keeps the folders made for the caller to read; after a failure it is empty
    // again.
    if (const int error = MakeFolder(location, FMadeFolders); error != 0) {
        ShowError(QStringLiteral("The folder \"") + shown + QStringLiteral("\" could not be created: ") +
                  QString::fromLocal8Bit(std::strerror(error)) + u'.');
        return false;
    }
    return true;
}

bool TNewProject_Form::GetRestoreLocation()
{
    const QString location = ProjectLocation_Edit->text();
    // A name means a folder of its own below the base. Without one the location itself is the
    // target, and the user is asked only if a Project.ini already lies there.
    if (!ProjectName_Edit->text().isEmpty()) {
        if (!CreateProjectFolder(QStringLiteral("Do you wish to create the new directory ") + location +
                                 QStringLiteral(".")))
            return false;
    } else if (QFileInfo(ProjectIniPathIn(location)).isFile()) {
        if (MessageDlg(QStringLiteral("A project already exists in ") + location + QStringLiteral(". Overwrite it?"),
                       TMsgDlgType::mtWarning, mbOKCancel) != mrOk)
            return false;
    }
    FProjectFile = ProjectIniPathIn(location);
    return true;
}

void TNewProject_Form::OK_BitBtnClick()
{
    // The restore mode branches off before the name checks, because an empty name is valid there.
    if (RestoreMode) {
        if (GetRestoreLocation())
            done(mrOk);
        return;
    }
    const QString name = ProjectName_Edit->text();
    // In copy mode an empty name means that the location itself is the target; the test further
    // down then creates no folder.
    if (name.isEmpty() && !CopyMode) {
        MessageDlg(QStringLiteral("No project name entered."), TMsgDlgType::mtError, mbOK);
        return;
    }
    // An empty answer means that the name is acceptable; otherwise the text is the message to
    // show, and the dialog stays open.
    if (const QString fault = ProjectTextFault(QStringLiteral("A project name"), name); !fault.isEmpty()) {
        MessageDlg(fault, TMsgDlgType::mtError, mbOK);
        return;
    }
    const QString location = ProjectLocation_Edit->text();
    // Set before the folder is created; if that is refused the dialog stays open and the next OK
    // sets the path afresh.
    FProjectFile = ProjectIniPathIn(location);
    if (New_RadioButton->isChecked() && !name.isEmpty()) {
        if (!CreateProjectFolder(QStringLiteral("Do you wish to create the new directory ") + location +
                                 QStringLiteral("?")))
            return;
    }
    done(mrOk);
}

void TNewProject_Form::Cancel_BitBtnClick()
{
    // There is no folder of this showing to take back here: OK closes the dialog as soon as it has
    // made one, and a failed attempt does its own removal.
    done(mrCancel);
}
