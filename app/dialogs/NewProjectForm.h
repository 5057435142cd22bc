// The project location dialog: the folder of a new project (name and
// location), of an existing project (a folder holding Project.ini), the
// target folder of a restore or of a project made from a template, or the
// folder a project is copied to. Its result is the path of the folder's
// Project.ini.
//
// One instance lives for the program (TheNewProject_Form); the caller sets
// the modes, the initial location and the caption before each showing and
// puts the caption "Select Project" back afterwards.
#pragma once

#include "views/FormView.h"

#include <QString>
#include <QStringList>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TNewProject_Form : public TForm_View
{
    Q_OBJECT
public:
    static const QString DefaultCaption; // "Select Project"

    explicit TNewProject_Form(QWidget* owner = nullptr);
    ~TNewProject_Form() override;

    // ---- Set by the caller ----
    bool NewProjectMode = false;
    bool CopyMode = false;
    // The target folder of a restore or of a project made from a template.
    bool RestoreMode = false;
    QString InitialLocation;

    // ---- Read after OK ----
    // The full path of the chosen folder's Project.ini.
    const QString& GetProjectFile() const { return FProjectFile; }
    QString GetProjectName() const;
    // The folders OK made for the new project (the outermost first); empty
    // when it made none.
    const QStringList& MadeFolders() const { return FMadeFolders; }

    QLabel* ProjectName_Label = nullptr;
    QLineEdit* ProjectName_Edit = nullptr;
    QLabel* ProjectLocation_Label = nullptr;
    QLineEdit* ProjectLocation_Edit = nullptr;
    QPushButton* Location_BitBtn = nullptr;
    QPushButton* OK_BitBtn = nullptr;
    QPushButton* Cancel_BitBtn = nullptr;
    QGroupBox* ProjectType_GroupBox = nullptr;
    QRadioButton* New_RadioButton = nullptr;
    QRadioButton* Exist_RadioButton = nullptr;

    void FormShow();
    void OK_BitBtnClick();
    void Cancel_BitBtnClick();
    void Location_BitBtnClick();
    void New_RadioButtonClick();
    void Exist_RadioButtonClick();
    void ProjectName_EditChange();
    // OK in the restore mode; false keeps the dialog open.
    bool GetRestoreLocation();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // `folder` + "/" + `name`, the folder alone for an empty name.
    QString JoinedLocation(const QString& name) const;
    // Creates the folder of a new project after asking; false keeps the
    // dialog open.
    bool CreateProjectFolder(const QString& question);

    QString FBaseFolder;
    QString FProjectFile;
    QStringList FMadeFolders;
};

// The text without trailing separators ("/" and "\").
QString WithoutTrailingSeparator(const QString& folder);
// The folder's Project.ini path, with exactly one separator between.
QString ProjectIniPathIn(const QString& folder);
