// The open project: one folder on disk.
//
//   Project.ini       the project file: section PROJECT_DETAILS (below); a
//                     section TEMPLATE marks a template
//   *.DBF             the eleven tables of the legacy units
//   Config.Dat        the project's XML file (see TProjectBase)
//   *.bin             the binary configuration images; UserCfg.bin also
//                     holds the project password and the security code
//
// Keys of PROJECT_DETAILS: NAME, BACKUP_DIR, APPLICATION_NAME (the program
// that last opened the project), BACKUP and RESTORE (kept, no other use),
// CompiledStatus, SystemAddress (1..32000), VERSION and BUILD (of the program
// that created or last opened the project), LAST_OPENED.
//
// One project is open at a time. The table wrappers are program-wide: the
// project creates them when it creates or opens its tables and frees them
// when it closes; everyone else reaches them through the accessors below.
//
// Opening a project runs, in this order: Open (folder, read-only files,
// Project.ini, the version questions, the password and the security code),
// OpenTables (what an interrupted upgrade or save left behind is cleared
// away, the tables are opened, upgraded where their structure is older, and
// Config.Dat), then the unit list's Load. OpenProjectFolder and
// CreateProjectFolder run those steps for a command and free a project that
// failed half way.
#pragma once

#include "project/folder/CustomDBObject.h"
#include "project/folder/ProjectBaseObject.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>

class TDataBaseModule;
class TIniFile;
class TEncryptConfig;
class TPasswordConfig;
class TVersionObj;
class TProjectFilesJournal;
class IModuleLink;
class TUnitsDB;
class TAddressDB;
class TUpdateTimesDB;
class TMappingsDB;
class TRmts240cDB;
class TMaps240cDB;

// ---- The project's tables ----

// In the order in which a project opens them.
enum class TProjectTable
{
    Units,
    Address,
    UpdateTime,
    PulsedIn,
    PulsedOut,
    Sensitivity,
    Setpoints,
    Dio,
    Mapping,
    Rmts240c,
    Maps240c,
};
constexpr int ProjectTableCount = 11;

// The class of a table's wrapper: a new wrapper on that table component.
using TTableWrapperClass = std::unique_ptr<TCustomDB> (*)(TDbf& table, bool createFile, const QString& fileName);

template <class T> std::unique_ptr<TCustomDB> MakeTableWrapper(TDbf& table, bool createFile, const QString& fileName)
{
    return std::make_unique<T>(table, createFile, fileName);
}

// The file name of a table ("Units.DBF").
QString ProjectTableFileName(TProjectTable table);
// The table component of the data module that declares the table.
TDbf& ProjectTableComponent(TProjectTable table);
// The wrapper classes that later subsystems register for tables (the legacy
// I/O tables register theirs). A table without one gets its own: the
// project's wrapper of its table, or a plain TCustomDB.
TRegistry<TTableWrapperClass, TProjectTable>& TableWrapperClasses();
TTableWrapperClass GetTableWrapperClass(TProjectTable table);

// The data module of the program's table components, made on first use.
TDataBaseModule& DataBaseModule();

// The wrapper of a table while a project has it open, else nullptr.
TCustomDB* GetTableWrapper(TProjectTable table);
template <class T> T* GetTableWrapperAs(TProjectTable table)
{
    TCustomDB* wrapper = GetTableWrapper(table);
    // A wrapper is mostly of exactly the class asked for, which needs no
    // search of its class tree (the I/O lists ask once per row they read).
    if (wrapper && typeid(*wrapper) == typeid(T))
        return static_cast<T*>(wrapper);
    return dynamic_cast<T*>(wrapper);
}
TUnitsDB* UnitsDB();
TAddressDB* AddressDB();
TUpdateTimesDB* UpdateTimesDB();
TMappingsDB* MappingsDB();
TRmts240cDB* Rmts240cDB();
TMaps240cDB* Maps240cDB();

// Frees the table's wrapper, if any, ignoring any error of the freeing.
void FreeTableWrapper(TProjectTable table);

// ---- What the project asks of the main window ----

// The program installs its own answers in ProjectHostSeam; until then (and
// for every member left empty) the defaults answer: no COM port, the program's own version,
// the product string, brand word and title of the application settings, no
// backup, the password asked through the prompt service, and no compile
// window or mapping reload (nothing happens).
struct TProjectHost
{
    // The COM port selected in the main window; 0 when none.
    std::function<int()> GetCommPort;
    // The running program's file version "a.b.c.d".
    std::function<QString()> GetProgramVersionText;
    // The product string (settings key BRANDSTR).
    std::function<QString()> GetProductString;
    // The brand word (settings key BRAND).
    std::function<QString()> GetBrandWord;
    // The application title.
    std::function<QString()> GetApplicationTitle;
    // The main window's zip backup of `folder`; true only when written.
    std::function<bool(const QString& folder, const QString& startFolder, const QString& fileName)> BackupProject;
    // The password form in its verify mode: true only after the entered
    // password matched.
    std::function<bool(TPasswordConfig& password)> VerifyPassword;
    // The compile window: a line of its output, an error line (shown as
    // "* * * text * * *" and counted), and the clearing of its compiled flag
    // after a unit was added.
    std::function<void(const QString& text)> AddCompileLine;
    std::function<void(const QString& text)> AddCompileError;
    std::function<void()> ClearCompiledFlag;
    // Rebuilds every unit's mapping list and tree nodes and reloads the
    // mapping tables, after "#" references in the tables were renamed.
    std::function<void()> ReloadMappings;
    // Reads the open project again from its files after a command failed:
    // the project is closed (its objects freed without saving themselves),
    // `whileClosed` runs (it puts the files back and answers the backed-up
    // flag the project takes again), the project is opened again without
    // asking anything and the node that was selected is selected again.
    // False when nothing was read again (no window holds the project).
    std::function<bool(const std::function<bool()>& whileClosed)> ReloadProject;
};

// Where the host is installed; empty members take the defaults.
TSeam<TProjectHost>& ProjectHostSeam();
// The host in force, every member set.
const TProjectHost& ProjectHost();

// ---- The project ----

class TProject : public TProjectBase
{
public:
    static const QString DetailsSection;  // "PROJECT_DETAILS"
    static const QString TemplateSection; // "TEMPLATE"
    static const QString NoProjectName;   // "No Project Selected"

    TProject();
    // Frees the security records, closes the tables and Config.Dat.
    ~TProject() override;

    static TProject* AsProject(IObjectInterface* object);

    // ---- Reading and creating the project file ----
    // Reads and checks an existing project (see the file's header). True:
    // the project may be loaded. False: the user declined a question, or a
    // failure was shown. A missing project file and read-only project files
    // raise EProject.
    bool Open(const QString& iniFileName, bool offerBackup, bool quiet, bool noBackupPrompt);
    // Reads an open project's file and records again, asking nothing: the
    // project was opened (its version checked, its password given) before
    // and its files were put back as they were then. Raises EProject when
    // the project file cannot be read.
    void Reopen(const QString& iniFileName);
    // Writes the project file of a new project; false when that failed or
    // the folder's password was not given.
    bool CreateProjectFile(const QString& iniFileName);
    // Records which program opened the project, and when. Never raises; an
    // error leaves the rest of the stamp undone and answers false, with the
    // error's message in `failure` when given.
    bool StampProjectFile(QString* failure = nullptr);

    // ---- Tables ----
    // Upgrades and opens the tables and Config.Dat of an opened project;
    // binds the unit list. Nothing without a folder.
    void OpenTables();
    // Creates the tables and Config.Dat of a new project.
    void CreateTables();
    // Packs every table; the result is shown. True when every table has its
    // wrapper again afterwards; false when a table could not be reopened,
    // and the project must then be closed.
    bool PackAllTables();
    // Frees every table wrapper and Config.Dat.
    void CloseTables();

    // ---- Putting the files back ----
    // Whether a file name (without folder) is one of the project files the
    // program writes: its tables, Config.Dat, its record files and
    // Project.ini.
    static bool IsProjectFileName(const QString& name);
    // Puts back, byte for byte, every file the journal kept that differs
    // from what it kept (an open table is closed, put back and opened again
    // on the file put back; Config.Dat is released, put back and held
    // again, its document staying as it is in memory), removes those that
    // did not exist, and sets the backed-up flag to `backedUp`. What the
    // command changed in memory is for the command to undo first. Raises
    // EProject naming a file that could not be put back.
    void RestoreFiles(TProjectFilesJournal& journal, bool backedUp);

    // ---- Settings ----
    // Each writes the value to Project.ini, keeps it in memory and clears
    // BackedUp. A failed write is reported as an error message and the old
    // value stays in force, so that what the program uses is what the
    // project holds.
    QString GetName() const override { return FProjectName; }
    void SetName(const QString& text) override;
    void SetBackupDir(const QString& text);
    void SetSystemAddress(qint32 address);
    // A random system address 1..32000, stored with SetSystemAddress.
    void NewRandomSystemAddress();

    // Loads the password record of the folder's UserCfg.bin (creating an
    // empty file when there is none); true when no password is set or the
    // user gave it.
    // With `read`, UserCfg.bin's bytes as TPasswordConfig takes them;
    // emptied when the user is asked for the password.
    bool CheckPassword(std::optional<QByteArray>* read = nullptr);
    // Loads the security code record of UserCfg.bin (with `read`, as
    // TEncryptConfig takes it).
    void LoadEncryptionRecord(std::optional<QByteArray>* read = nullptr);
    // A link to the module on the selected COM port at 9600 baud, 8 data
    // bits, no parity, 1 stop bit, not opened, from the installed module
    // link factory. A port outside 1..65535, or no link made, is refused
    // with a message; `link` is then empty.
    bool CreateSerialLink(std::unique_ptr<IModuleLink>& link) const;

    // The COM port selected in the main window (asked on every call).
    int GetCommPort() const;
    // The folder that holds the project folder.
    QString GetParentFolder() const;
    // True when the file exists in the project folder and is read-only.
    bool IsProjectFileReadOnly(const QString& fileName) const;
    // Asks whether to back up before an upgrade; false stops the open.
    bool ConfirmUpgradeBackup(const QString& extraText);

    // ---- Fields ----
    const QString& GetBackupDir() const { return FBackupDir; }
    const QString& GetProjectName() const { return FProjectName; }
    const QString& GetStampTitle() const { return FStampTitle; }
    const QString& GetStampBrand() const { return FStampBrand; }
    const QString& GetApplicationName() const { return FApplicationName; }
    // The project folder, ending with a separator.
    const QString& GetFolder() const { return FFolder; }
    const QString& GetIniFileName() const { return FIniFileName; }
    const QString& GetBackupPath() const { return FBackupPath; }
    const QString& GetRestorePath() const { return FRestorePath; }
    qint32 GetSystemAddress() const { return FSystemAddress; }
    bool GetCompiledStatus() const { return FCompiledStatus; }
    int GetStoredCommPort() const { return FCommPort; }
    void SetCommPort(int port) { FCommPort = port; }
    TVersionObj& GetVersion() const { return *FVersion; }
    TEncryptConfig* GetEncryptConfig() const { return FEncryptConfig.get(); }
    TPasswordConfig* GetPasswordConfig() const { return FPasswordConfig.get(); }
    bool GetBackedUp() const { return FBackedUp; }
    void SetBackedUp(bool backedUp) { FBackedUp = backedUp; }
    bool GetIsTemplate() const { return FIsTemplate; }

    // The table files a project folder may hold, in the order of the
    // read-only check.
    static const QStringList& ProjectFileNames();

private:
    void ReadProjectFile();
    // The settings of PROJECT_DETAILS and whether TEMPLATE exists.
    void ReadProjectDetails(TIniFile& ini);
    bool CheckVersion(bool offerBackup, bool quiet, bool noBackupPrompt);
    void SetFileNames(const QString& iniFileName);
    // Writes one key of PROJECT_DETAILS; raises on failure.
    void WriteDetail(const QString& key, const QString& value);
    // The same for the setters: a failure is shown, never raised, naming the
    // setting as the project page captions it; false then.
    bool WriteDetailReported(const QString& key, const QString& caption, const QString& value);

    void UpgradeTable(TProjectTable table);
    // Opens the table's file ahead of its table (see TDbf::OpenAhead); false
    // only when the file does not exist.
    bool OpenTableAhead(TProjectTable table);
    void PackTable(TProjectTable table);
    void OpenTable(TProjectTable table, bool createFile);
    // Puts a table file aside during a swap and back after a crash.
    void RecoverInterruptedSwap();
    void SwapInNewTable(const QString& tableFile);
    // Runs a step that makes NewTable.DBF; a failure removes it.
    void WithNewTable(const std::function<void()>& step);

    QString FBackupDir;
    QString FProjectName;
    QString FStampTitle;
    QString FStampBrand;
    QString FApplicationName;
    QString FFolder;
    QString FIniFileName;
    QString FBackupPath;
    QString FRestorePath;
    qint32 FSystemAddress = 0;
    bool FCompiledStatus = false;
    int FCommPort = 0;
    std::unique_ptr<TVersionObj> FVersion;
    std::unique_ptr<TEncryptConfig> FEncryptConfig;
    std::unique_ptr<TPasswordConfig> FPasswordConfig;
    bool FBackedUp = false;
    bool FIsTemplate = false;
    QString FVersionText; // VERSION as read
    QString FBuildText;   // BUILD as read
};

// ---- The commands' calling order ----

struct TOpenProjectOptions
{
    bool OfferBackup = true;
    bool Quiet = false;
    bool NoBackupPrompt = false;
};

struct TProjectCommandResult
{
    // The project, ready for its tree; nullptr when the command ended
    // without one.
    std::unique_ptr<TProject> Project;
    // A failure message was shown (a declined question and a cancel show
    // none).
    bool ErrorShown = false;
};

// Open: the project is created, opened, its tables and Config.Dat opened
// and its unit list loaded. Any failure frees the half-open project and is
// shown as an error; a cancel of the progress display or a user abort ends
// silently.
TProjectCommandResult OpenProjectFolder(const QString& iniFileName, const TOpenProjectOptions& options);
// New: the project file is written in the (existing) folder, the name set,
// the tables and Config.Dat created and the unit list loaded. Failures as
// for OpenProjectFolder.
TProjectCommandResult CreateProjectFolder(const QString& iniFileName, const QString& name);
