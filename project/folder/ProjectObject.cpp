/*
 * Opens, creates, stamps and packs a project folder: the settings in its ini file, its dBase
 * tables and the Config.Dat document. OpenProjectFolder and CreateProjectFolder take a new
 * TProject through settings, password and tables in that order, and load the unit list last. The
 * table components and wrappers belong to the process, not to a project, so WrappersOwner tells
 * which project may close them. Questions for the running program go to ProjectHost, which fills
 * gaps with defaults. An upgrade or a pack writes NewTable.DBF and swaps it in by way of
 * OldTable.DBF, which RecoverInterruptedSwap sorts out after a crash.
 */
#include "project/folder/ProjectObject.h"

#include "foundation/core/FileReplace.h"
#include "foundation/core/Globals.h"
#include "foundation/core/WriteDoor.h"
#include "foundation/services/ModuleLink.h"
#include "foundation/services/Prompt.h"
#include "foundation/settings/ConfigDBObject.h"
#include "foundation/settings/IniFile.h"
#include "foundation/text/FixedFormats.h"
#include "foundation/text/TextConversions.h"
#include "foundation/text/Utilities.h"
#include "foundation/text/VersionInfo.h"
#include "foundation/text/VersionObj.h"
#include "project/folder/DatabaseModuleObject.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/folder/ProjectFilesJournal.h"
#include "project/folder/ProjectTables.h"
#include "project/images/UserConfigEncrypt.h"
#include "project/images/UserConfigObject.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringBuilder>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString LineBreak = QStringLiteral("\r\n");
const QString TwoBreaks = QStringLiteral("\r\n\r\n");
const QString ConfigDatName = QStringLiteral("Config.Dat");
const QString ProjectIniName = QStringLiteral("Project.ini");
const QString NewTableName = QStringLiteral("NewTable.DBF");
const QString OldTableName = QStringLiteral("OldTable.DBF");

// ---- Tables ----

struct TTableInfo
{
    // The name inside the project folder, letter case included: RestoreFiles compares it exactly
    // with the name of a file put back.
    const char* FileName;
    // A pointer to member, so that this table needs no data module to exist; ProjectTableComponent
    // applies it to the module when asked.
    TDbf TDataBaseModule::*Component;
    // Used only while TableWrapperClasses holds no class for the table.
    TTableWrapperClass DefaultClass;
};

// The rows must stand in the order of TProjectTable's values, because IndexOf uses the value as
// the row number. A row out of place would give one table the file and the component of another.
const std::array<TTableInfo, ProjectTableCount> TableInfos = {{
    {"Units.DBF", &TDataBaseModule::Units_Table, &MakeTableWrapper<TUnitsDB>},
    {"Address.DBF", &TDataBaseModule::Address_Table, &MakeTableWrapper<TAddressDB>},
    {"UpdateTi.DBF", &TDataBaseModule::UpdateTime_Table, &MakeTableWrapper<TUpdateTimesDB>},
    {"PulsedIn.DBF", &TDataBaseModule::Pulsedin_Table, &MakeTableWrapper<TCustomDB>},
    {"Pulsedou.DBF", &TDataBaseModule::PulsedOut_Table, &MakeTableWrapper<TCustomDB>},
    {"sensitiv.DBF", &TDataBaseModule::Sensitivity_Table, &MakeTableWrapper<TCustomDB>},
    {"Setpoint.DBF", &TDataBaseModule::Setpoints_Table, &MakeTableWrapper<TCustomDB>},
    {"Dio.DBF", &TDataBaseModule::Dio_Table, &MakeTableWrapper<TCustomDB>},
    {"Mapping.DBF", &TDataBaseModule::Mapping_Table, &MakeTableWrapper<TMappingsDB>},
    {"Rmts240c.DBF", &TDataBaseModule::Rmts240C_Table, &MakeTableWrapper<TRmts240cDB>},
    {"Maps240c.DBF", &TDataBaseModule::Maps240C_Table, &MakeTableWrapper<TMaps240cDB>},
}};

// For loops that visit each table. A value left out would still compile: the array's size is
// fixed, so the gap at the end would be filled with the enum's zero value and that table visited
// twice.
constexpr std::array<TProjectTable, ProjectTableCount> AllTables = {
    TProjectTable::Units,     TProjectTable::Address,     TProjectTable::UpdateTime, TProjectTable::PulsedIn,
    TProjectTable::PulsedOut, TProjectTable::Sensitivity, TProjectTable::Setpoints,  TProjectTable::Dio,
    TProjectTable::Mapping,   TProjectTable::Rmts240c,    TProjectTable::Maps240c,
};

// One slot for each table, empty while the table is closed.
std::array<std::unique_ptr<TCustomDB>, ProjectTableCount> Wrappers;
// The project that opened the wrappers; only it closes them.
const TProject* WrappersOwner = nullptr;

size_t IndexOf(TProjectTable table)
{
    // The value must be below ProjectTableCount, as the arrays indexed with it do not check.
    return static_cast<size_t>(table);
}

// The path of a table's file in `folder` (which ends with a separator), made
// in one piece.
QString TableFilePath(const QString& folder, TProjectTable table)
{
    return folder % QLatin1StringView(TableInfos[IndexOf(table)].FileName);
}

// ---- Host ----

QString SettingText(const QString& key)
{
    // Settings that cannot be read count as a missing key: the empty text makes each caller use
    // its own default.
    try {
        return ReadIniString(SettingsKeys::Application, key, QString()).trimmed();
    } catch (const std::exception&) {
        return QString();
    }
}

// The answers for a program that installs no host or leaves members empty. Port 0 lies outside the
// range CreateSerialLink accepts, so no link is tried, and the compile notices do nothing.
TProjectHost DefaultHost()
{
    TProjectHost host;
    host.GetCommPort = [] { return 0; };
    host.GetProgramVersionText = [] { return ::GetProgramVersionText(); };
    host.GetProductString = [] {
        const QString product = SettingText(QStringLiteral("BRANDSTR"));
        return product.isEmpty() ? QStringLiteral("Tarvix Configuration Utility") : product;
    };
    host.GetBrandWord = [] {
        const QString brand = SettingText(QStringLiteral("BRAND"));
        return brand.isEmpty() ? QStringLiteral("Kavro") : brand;
    };
    host.GetApplicationTitle = [] {
        const QString title = SettingText(QStringLiteral("TITLE"));
        // A title of three characters or fewer counts as not set: "GW1" gives the default text,
        // "GW12" is used as it stands.
        return title.size() > 3 ? title : QStringLiteral("Wireless I/O and Gateway Configuration Utility");
    };
    // The answer false means no backup was made. A user who chooses Yes in ConfirmUpgradeBackup
    // then stops the open instead of going on without a copy.
    host.BackupProject = [](const QString&, const QString&, const QString&) { return false; };
    host.VerifyPassword = [](TPasswordConfig& password) {
        // The password form's verify mode, through the prompt service.
        QString entered;
        // A cancelled prompt is a refusal without a message; only a wrong password shows one.
        if (!Prompt().InputQuery(QStringLiteral("Password Confirmation"), QStringLiteral("Confirm Password"), entered,
                                 true))
            return false;
        if (password.Verify(entered))
            return true;
        MessageDlg(QStringLiteral("Incorrect Password. Unable to open Project."), TMsgDlgType::mtError, mbOK);
        return false;
    };
    host.AddCompileLine = [](const QString&) {};
    host.AddCompileError = [](const QString&) {};
    host.ClearCompiledFlag = [] {};
    host.ReloadMappings = [] {};
    host.ReloadProject = [](const std::function<bool()>&) { return false; };
    return host;
}

QString MessageOf(const std::exception& error)
{
    // The program's own exceptions carry their text as a QString, which is taken directly; the
    // text of any other is read as UTF-8.
    if (const auto* own = dynamic_cast<const Exception*>(&error))
        return own->Message();
    return QString::fromUtf8(error.what());
}

// The dBase fields of a table file, for telling which table it is.
QStringList FieldNamesOf(const QString& fileName)
{
    // A local component, so that the look into the file disturbs none of the project's tables. A
    // file that does not open throws, which RecoverInterruptedSwap takes as unreadable.
    TDbf probe;
    probe.SetTableName(fileName);
    probe.Open();
    QStringList names;
    for (int i = 0; i < probe.FieldCount(); ++i)
        names.append(probe.Field(i).Name.toUpper());
    probe.Close();
    return names;
}

// Whether the file at `path`, whose status is `status`, is read-only: the
// owner's write bit, as the file's attributes say, whatever the rights of
// the user who runs the program; then those rights.
bool IsReadOnlyFile(const QByteArray& path, const struct stat& status)
{
    // Both tests are needed. A file of mode 0444 is read-only here even for root, to whom access()
    // would grant the write; a file of mode 0644 that belongs to another user passes the first
    // test and is caught by the second.
    return (status.st_mode & S_IWUSR) == 0 || ::access(path.constData(), W_OK) != 0;
}

// The same for the file at `path` when it exists; false when it does not.
bool IsReadOnlyPath(const QByteArray& path)
{
    struct stat status
    {};
    if (::stat(path.constData(), &status) != 0)
        return false; // no such file
    return IsReadOnlyFile(path, status);
}

// The files of one folder, found from the folder's descriptor: each name is
// looked up in the folder alone, not along the folder's whole path again.
// Without the descriptor (a folder that does not open so), by their paths.
class TFolderFiles
{
public:
    // O_PATH does not ask for the right to list the folder, and is enough for a descriptor that
    // only serves as the base of fstatat and faccessat.
    explicit TFolderFiles(const QByteArray& folder)
        : FFolder(folder), FFd(::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC))
    {}
    // A copy would close the same descriptor a second time.
    TFolderFiles(const TFolderFiles&) = delete;
    TFolderFiles& operator=(const TFolderFiles&) = delete;
    ~TFolderFiles()
    {
        if (FFd >= 0)
            ::close(FFd);
    }

    // IsReadOnlyPath of the folder's file `name`.
    bool IsReadOnly(const QByteArray& name)
    {
        if (FFd < 0) {
            FPath = FFolder + name;
            return IsReadOnlyPath(FPath);
        }
        struct stat status
        {};
        // Flag 0 follows a symbolic link, as stat does in IsReadOnlyPath, so that both ways judge
        // the file the link leads to.
        if (::fstatat(FFd, name.constData(), &status, 0) != 0)
            return false; // no such file
        return (status.st_mode & S_IWUSR) == 0 || ::faccessat(FFd, name.constData(), W_OK, 0) != 0;
    }

private:
    const QByteArray FFolder; // ends with a separator
    const int FFd;
    QByteArray FPath;
};

// ProjectFileNames as file system names, in the same order.
const QList<QByteArray>& EncodedProjectFileNames()
{
    // Encoded once, at the first call. Open walks this list and ProjectFileNames with the same
    // index, so neither may be sorted or filtered alone.
    static const QList<QByteArray> names = [] {
        QList<QByteArray> encoded;
        for (const QString& name : TProject::ProjectFileNames())
            encoded.append(QFile::encodeName(name));
        return encoded;
    }();
    return names;
}

// Whether a table file with `found` fields is upgraded to the `design`: a
// file with fewer fields, or one whose field lengths differ. A file with more
// fields than the design whose first fields match is used as it stands.
bool NeedsUpgrade(const std::vector<TDbfFieldDef>& found, const std::vector<TDbfFieldDef>& design)
{
    // Tested first, as the loop below indexes `found` by the design's positions. With a design of
    // 12 fields, a file of 10 is upgraded, while a file of 14 whose first 12 lengths agree is not.
    // Names and types play no part.
    if (design.size() > found.size())
        return true;
    for (size_t i = 0; i < design.size(); ++i) {
        if (found[i].Length != design[i].Length)
            return true;
    }
    return false;
}

// Whether a table file's header shows a project table (its first fields a
// text ID and a logical DELETED).
bool IsProjectTableHeader(const TDbfHeader& header)
{
    const std::vector<TDbfFieldDef>& fields = header.Layout.Fields;
    // The count comes first because both fields are then read by their index.
    return fields.size() >= 2 && fields[size_t(TCustomDB::FieldID)].Type == dbf::ftCharacter &&
           fields[size_t(TCustomDB::FieldDeleted)].Type == dbf::ftLogical;
}

// Closes, when the tables' opening ends, the files opened ahead of their
// tables that no table took (an open that failed half way).
class TAheadFiles
{
public:
    TAheadFiles() = default;
    TAheadFiles(const TAheadFiles&) = delete;
    TAheadFiles& operator=(const TAheadFiles&) = delete;
    ~TAheadFiles()
    {
        for (const TProjectTable table : AllTables)
            ProjectTableComponent(table).CloseAhead();
    }
};

// Tells whether a file with these field names, given in upper case, may be a table of this design.
// Only the fields both have are compared, since the file may be of an older, shorter layout: 8
// names against a design of 10 are compared on 8. Fewer than three in common prove nothing, as
// project tables begin with the same ID and DELETED.
bool StartsLike(const QStringList& names, const std::vector<TDbfFieldDef>& design)
{
    const size_t common = std::min(size_t(names.size()), design.size());
    if (common < 3)
        return false;
    for (size_t i = 0; i < common; ++i) {
        if (names.at(qsizetype(i)) != design[i].Name.toUpper())
            return false;
    }
    return true;
}

} // namespace

// ---- Tables ----

QString ProjectTableFileName(TProjectTable table)
{
    return QString::fromLatin1(TableInfos[IndexOf(table)].FileName);
}

// The same component whichever project asks, as there is one data module for the process. Two
// files cannot be open as the same table at once, which is why UpgradeTable and PackTable read the
// old file through Dummy_Table.
TDbf& ProjectTableComponent(TProjectTable table)
{
    return DataBaseModule().*(TableInfos[IndexOf(table)].Component);
}

TRegistry<TTableWrapperClass, TProjectTable>& TableWrapperClasses()
{
    // Made at the first call, so that classes can be registered from the static initialisers of
    // other files, whatever order those run in.
    static TRegistry<TTableWrapperClass, TProjectTable> registry;
    return registry;
}

TTableWrapperClass GetTableWrapperClass(TProjectTable table)
{
    const TTableWrapperClass* registered = TableWrapperClasses().Find(table);
    // An entry that holds a null class counts as not registered.
    return registered && *registered ? *registered : TableInfos[IndexOf(table)].DefaultClass;
}

TDataBaseModule& DataBaseModule()
{
    static TDataBaseModule module;
    return module;
}

// Null while the table is closed. RestoreFiles and PackAllTables use this to tell which tables are
// open.
TCustomDB* GetTableWrapper(TProjectTable table)
{
    return Wrappers[IndexOf(table)].get();
}

TUnitsDB* UnitsDB()
{
    return GetTableWrapperAs<TUnitsDB>(TProjectTable::Units);
}

TAddressDB* AddressDB()
{
    return GetTableWrapperAs<TAddressDB>(TProjectTable::Address);
}

TUpdateTimesDB* UpdateTimesDB()
{
    return GetTableWrapperAs<TUpdateTimesDB>(TProjectTable::UpdateTime);
}

TMappingsDB* MappingsDB()
{
    return GetTableWrapperAs<TMappingsDB>(TProjectTable::Mapping);
}

TRmts240cDB* Rmts240cDB()
{
    return GetTableWrapperAs<TRmts240cDB>(TProjectTable::Rmts240c);
}

TMaps240cDB* Maps240cDB()
{
    return GetTableWrapperAs<TMaps240cDB>(TProjectTable::Maps240c);
}

void FreeTableWrapper(TProjectTable table)
{
    // The slot is emptied before the wrapper is destroyed, so that code run by its destructor
    // already finds the table closed. For a table that is not open there is nothing to destroy.
    std::unique_ptr<TCustomDB> wrapper = std::move(Wrappers[IndexOf(table)]);
    try {
        wrapper.reset();
    } catch (...) {
    }
}

// ---- Host ----

TSeam<TProjectHost>& ProjectHostSeam()
{
    static TSeam<TProjectHost> seam;
    return seam;
}

const TProjectHost& ProjectHost()
{
    // The installed host with the defaults in its empty members, made again
    // after every install.
    static TProjectHost merged = DefaultHost();
    // The seam's generation from which `merged` was made. Comparing the two lets a call without a
    // new install return at once, without copying the host.
    static quint64 mergedGeneration = 0;
    const TSeam<TProjectHost>& seam = ProjectHostSeam();
    if (seam.Generation() != mergedGeneration) {
        TProjectHost host = seam.Get();
        const TProjectHost defaults = DefaultHost();
        auto take = [](auto& member, const auto& fallback) {
            // A member added to TProjectHost needs a default in DefaultHost and a line below;
            // without them it stays empty whenever the installed host leaves it out.
            if (!member)
                member = fallback;
        };
        take(host.GetCommPort, defaults.GetCommPort);
        take(host.GetProgramVersionText, defaults.GetProgramVersionText);
        take(host.GetProductString, defaults.GetProductString);
        take(host.GetBrandWord, defaults.GetBrandWord);
        take(host.GetApplicationTitle, defaults.GetApplicationTitle);
        take(host.BackupProject, defaults.BackupProject);
        take(host.VerifyPassword, defaults.VerifyPassword);
        take(host.AddCompileLine, defaults.AddCompileLine);
        take(host.AddCompileError, defaults.AddCompileError);
        take(host.ClearCompiledFlag, defaults.ClearCompiledFlag);
        take(host.ReloadMappings, defaults.ReloadMappings);
        take(host.ReloadProject, defaults.ReloadProject);
        // Assigned to, not made anew, so a reference a caller holds stays valid, though its
        // members may change at the first call after an install.
        merged = std::move(host);
        mergedGeneration = seam.Generation();
    }
    return merged;
}

// ---- TProject ----

const QString TProject::DetailsSection = QStringLiteral("PROJECT_DETAILS");
// The section's presence alone marks a template, whatever it holds.
const QString TProject::TemplateSection = QStringLiteral("TEMPLATE");
// Stands as the name until ReadProjectDetails or CreateProjectFile sets another.
const QString TProject::NoProjectName = QStringLiteral("No Project Selected");

// The files Open tests for being read-only. One that does not exist passes the test, so a project
// need not have them all. Config.Dat is not in the list.
const QStringList& TProject::ProjectFileNames()
{
    static const QStringList names = {
        QStringLiteral("Project.ini"),  QStringLiteral("Address.DBF"),  QStringLiteral("Dio.DBF"),
        QStringLiteral("Mapping.DBF"),  QStringLiteral("Maps240c.DBF"), QStringLiteral("PulsedIn.DBF"),
        QStringLiteral("Pulsedou.DBF"), QStringLiteral("Rmts240c.DBF"), QStringLiteral("sensitiv.DBF"),
        QStringLiteral("Setpoint.DBF"), QStringLiteral("Units.DBF"),    QStringLiteral("UpdateTi.DBF"),
        QStringLiteral("UserCfg.bin"),  QStringLiteral("ExtCfg.bin"),   QStringLiteral("Mps720.bin"),
        QStringLiteral("Senscfg.bin"),
    };
    return names;
}

namespace {
// The project whose serial link configuration images use to reach a module.
TProject* GLinkProject = nullptr;
} // namespace

// The newest project takes over the serial link for configuration images, even while an older one
// still exists.
TProject::TProject()
    : TProjectBase(QString()), FProjectName(NoProjectName),
      FVersion(std::make_unique<TVersionObj>(ProjectHost().GetProgramVersionText()))
{
    SetKeepFileOpen(true);
    AttachProjectToWriteDoor(this);
    FCommPort = ProjectHost().GetCommPort();
    GLinkProject = this;
    // The callback reads GLinkProject when it is called and does not capture this project, so it
    // holds no pointer that could outlive it. With no project the link it answers is null.
    TUserConfig::OnCreateSerialLink = [] {
        std::unique_ptr<IModuleLink> link;
        if (GLinkProject)
            GLinkProject->CreateSerialLink(link);
        return link;
    };
}

TProject::~TProject()
{
    // Only the project that holds the link gives it up: if a second one was made in the meantime,
    // the link is that one's and must stay.
    if (GLinkProject == this) {
        GLinkProject = nullptr;
        TUserConfig::OnCreateSerialLink = nullptr;
    }
    FEncryptConfig.reset();
    FPasswordConfig.reset();
    // An exception that leaves a destructor ends the program, so a failure while closing is
    // dropped.
    try {
        CloseTables();
    } catch (...) {
    }
    FVersion.reset();
    // Detached last, so that the project is still known to the write door for whatever closing the
    // tables and the document writes.
    DetachProjectFromWriteDoor(this);
}

TProject* TProject::AsProject(IObjectInterface* object)
{
    // Null when `object` is null or is not a TProject.
    return dynamic_cast<TProject*>(object);
}

void TProject::SetFileNames(const QString& iniFileName)
{
    FIniFileName = iniFileName;
    // FFolder ends with a separator, so that file names are appended directly:
    // "/data/P1/Project.ini" gives "/data/P1/". An empty FFolder means that no project was named
    // yet; OpenTables, CreateTables and PackAllTables then do nothing.
    FFolder = QFileInfo(iniFileName).absolutePath() + QLatin1Char('/');
}

// ---- Open ----

bool TProject::Open(const QString& iniFileName, bool offerBackup, bool quiet, bool noBackupPrompt)
{
    FIniFileName = iniFileName;
    // The project file's status also answers the read-only check for it
    // when it is the folder's Project.ini.
    const QByteArray iniPath = QFile::encodeName(iniFileName);
    struct stat iniStatus
    {};
    // This check and the read-only check run outside the try block below, so their exceptions
    // reach the caller, where RunProjectCommand shows them. Later failures are shown here and
    // answer false.
    if (::stat(iniPath.constData(), &iniStatus) != 0 || !S_ISREG(iniStatus.st_mode))
        throw EProject(QStringLiteral("File does not exist"));
    // (SetFileNames, with the file information that tells whether the file
    // is the folder's Project.ini.)
    const QFileInfo iniInfo(iniFileName);
    FFolder = iniInfo.absolutePath() + QLatin1Char('/');
    // With an ini file of another name this is false, and Project.ini is looked up like the other
    // names.
    const bool iniInFolder = iniInfo.absoluteFilePath() == FFolder + ProjectIniName;
    {
        TFolderFiles folder(QFile::encodeName(FFolder));
        const QStringList& names = ProjectFileNames();
        const QList<QByteArray>& encodedNames = EncodedProjectFileNames();
        for (qsizetype i = 0; i < names.size(); ++i) {
            const bool readOnly = iniInFolder && names[i] == ProjectIniName ? IsReadOnlyFile(iniPath, iniStatus)
                                                                            : folder.IsReadOnly(encodedNames[i]);
            // Refused before the first write, so that an upgrade does not stop part way at a file
            // it may not change.
            if (readOnly)
                throw EProject(
                    QStringLiteral("There are read-only configuration files in the project directory '") + FFolder +
                    QStringLiteral("'") + LineBreak +
                    QStringLiteral("Please change the file attributes before attempting to load this project"));
        }
    }

    try {
        {
            TIniFile ini(FIniFileName);
            if (!ini.ReadOk())
                throw EProject(QStringLiteral("Unable to read the project file '") + FIniFileName +
                               QStringLiteral("'"));
            ReadProjectDetails(ini);

            // A refusal leaves the details read and the file names in place; the caller is
            // expected to drop the project, as RunProjectCommand does.
            if (!CheckVersion(offerBackup, quiet, noBackupPrompt))
                return false;

            // A template opens as a project of its own: the section goes, so that the next open
            // does not treat it as a template again, and a random address takes the place of the
            // template's.
            if (FIsTemplate) {
                ini.EraseSection(TemplateSection);
                NewRandomSystemAddress();
            }
        } // the project file is closed here

        // UserCfg.bin is read once for both records, unless the user was
        // asked for the password in between.
        TRecordFileBytes recordFile;
        if (!CheckPassword(&recordFile))
            return false;
        LoadEncryptionRecord(&recordFile);
        // Set after the template step, because setting the system address clears it. From here on,
        // a changed setting or a stamp clears it.
        FBackedUp = true;
        return true;
    } catch (const ECancelProgress&) {
        return false;
    } catch (const EUserAbort&) {
        return false;
    } catch (const std::exception& error) {
        MessageDlg(MessageOf(error), TMsgDlgType::mtWarning, mbOKCancel);
        return false;
    }
}

// Answers false when the user chooses not to go on. `quiet` and templates skip the questions about
// another application and about an older version, but an unreadable version text and a project
// from a later version are asked about in any case.
bool TProject::CheckVersion(bool offerBackup, bool quiet, bool noBackupPrompt)
{
    const TProjectHost& host = ProjectHost();
    if (!FVersion->Parse(FVersionText)) {
        if (MessageDlg(QStringLiteral("There is a file version error in the project file") + LineBreak +
                           QStringLiteral("Continue to load ?"),
                       TMsgDlgType::mtError, mbOKCancel) == mrCancel)
            return false;
    }

    const QString product = host.GetProductString();
    if (!quiet && !FIsTemplate) {
        // A project without an application name is not asked about. Spaces around the names and
        // letter case do not count as a difference.
        const QString application = FApplicationName.trimmed();
        if (!application.isEmpty() && application.compare(product.trimmed(), Qt::CaseInsensitive) != 0) {
            const QString text =
                QStringLiteral("This project has been modified by '") + FApplicationName + QStringLiteral("'") +
                TwoBreaks + QStringLiteral("Loading this project with this application (") + product +
                QStringLiteral(") is NOT recommended !!!!") + TwoBreaks + QStringLiteral("Continue to load ?");
            if (MessageDlg(text, TMsgDlgType::mtWarning, mbOKCancel) == mrCancel)
                return false;
        }
    }

    // A version text of fewer than four parts takes the BUILD text as its fourth (index 3):
    // "7.3.1" with build "12" is then compared as four parts.
    if (FVersion->PartCount() < 4)
        FVersion->SetPartText(3, FBuildText);

    // (Made only for a message that names it.)
    const auto created = [&] {
        return QStringLiteral("(V") + FVersionText + QStringLiteral(" Build ") + FBuildText + QStringLiteral(").");
    };
    // Below 0 the project is older than the program, above 0 it is newer; at 0 nothing more is
    // asked.
    const int order = FVersion->CompareWithText(host.GetProgramVersionText());
    if (order < 0) {
        if (!quiet && !FIsTemplate) {
            const QString text =
                QStringLiteral("The selected project was created using a previous version of configuration "
                               "software ") +
                created() + TwoBreaks + QStringLiteral("Upgrade the project?") + TwoBreaks +
                QStringLiteral("    Warning: The upgraded project may not be compatible with previous versions of "
                               "configuration software.");
            if (MessageDlg(text, TMsgDlgType::mtWarning, mbOKCancel) != mrOk)
                return false;
            // Both flags silence only the backup question; the question about upgrading has been
            // asked by then.
            if (offerBackup && !noBackupPrompt &&
                !ConfirmUpgradeBackup(QStringLiteral("GSD files will not be backed up!") + LineBreak))
                return false;
        }
    } else if (order > 0) {
        const QString text =
            QStringLiteral("The selected project was created using a later version of configuration software ") +
            created() + TwoBreaks + QStringLiteral("  Attempt to open the project anyway?");
        if (MessageDlg(text, TMsgDlgType::mtWarning, mbOKCancel) != mrOk)
            return false;
        if (offerBackup && !noBackupPrompt &&
            !ConfirmUpgradeBackup(
                QStringLiteral("Note: backups of newer projects versions can not be guaranteed to be complete!!") +
                LineBreak))
            return false;
    }
    return true;
}

bool TProject::ConfirmUpgradeBackup(const QString& extraText)
{
    const QString text =
        QStringLiteral("It is recommended that the project be backed up prior to upgrading application versions.") +
        LineBreak + QStringLiteral("This is best done using the application that last modified the project.") +
        LineBreak +
        QStringLiteral("Press cancel to backup the project manually or using another version of this application.") +
        TwoBreaks + QStringLiteral("If this is not possible you may wish to use this version to backup the project") +
        LineBreak + extraText + QStringLiteral("Backup project?");
    // No goes on without a backup. Yes goes on only if the host reports that the backup was made.
    // Cancel, or closing the question, stops the open.
    const int answer = MessageDlg(text, TMsgDlgType::mtConfirmation, mbYesNoCancel);
    if (answer == mrNo)
        return true;
    if (answer != mrYes)
        return false;
    if (FFolder.isEmpty())
        return false;
    const QString fileName = FProjectName + QLatin1Char(' ') +
                             DateTimeStampText(true, true, true, QStringLiteral(" "), QDateTime::currentDateTime());
    return ProjectHost().BackupProject(FFolder, FFolder, fileName);
}

// ---- Creating and stamping ----

void TProject::WriteDetail(const QString& key, const QString& value)
{
    // The file is opened anew for each value, so that the change is made to what the file holds
    // now. Failures are thrown; the setters use WriteDetailReported to get a message and an answer
    // instead.
    TIniFile ini(FIniFileName);
    if (!ini.ReadOk())
        throw EIniFileException(QStringLiteral("Unable to read ") + FIniFileName);
    ini.WriteString(DetailsSection, key, value);
}

// `caption` is the setting's name as the user sees it; the key does not appear in the message. The
// setters change their field only on true, so that the field does not run ahead of the file.
bool TProject::WriteDetailReported(const QString& key, const QString& caption, const QString& value)
{
    try {
        WriteDetail(key, value);
        return true;
    } catch (const std::exception& error) {
        ShowError(QStringLiteral("The project setting ") + caption + QStringLiteral(" could not be saved.") +
                  TwoBreaks + MessageOf(error));
        return false;
    }
}

// False means that the user stopped or that a step failed; only a failure shows a message. Nothing
// already written is taken back here.
bool TProject::CreateProjectFile(const QString& iniFileName)
{
    SetFileNames(iniFileName);
    try {
        WriteDetail(QStringLiteral("NAME"), QStringLiteral("New Project"));
        FProjectName = QStringLiteral("New Project");
        FBackupPath = QStringLiteral("c:\\Config\\Backup");
        WriteDetail(QStringLiteral("BACKUP"), FBackupPath);
        FRestorePath = QStringLiteral("c:\\Config\\Restore");
        WriteDetail(QStringLiteral("RESTORE"), FRestorePath);
        WriteDetail(QStringLiteral("CompiledStatus"), QStringLiteral("0"));
        FCompiledStatus = false;
        // A first value, replaced by NewRandomSystemAddress below. If that write fails, the setter
        // shows the error itself and does not throw, so the project goes on with address 1.
        WriteDetail(QStringLiteral("SystemAddress"), QStringLiteral("1"));
        FSystemAddress = 1;
        QString version;
        QString build;
        SplitFileVersion(ProjectHost().GetProgramVersionText(), version, build);
        WriteDetail(QStringLiteral("VERSION"), version);
        WriteDetail(QStringLiteral("BUILD"), build);
        NewRandomSystemAddress();
        if (!CheckPassword())
            return false;
        LoadEncryptionRecord();
        // Unlike a project just opened, a new one has no backup to rely on.
        FBackedUp = false;
        return true;
    } catch (const ECancelProgress&) {
        return false;
    } catch (const EUserAbort&) {
        return false;
    } catch (const std::exception& error) {
        ShowError(MessageOf(error));
        return false;
    }
}

// Records which program and version last had the project. The fields change only after all four
// writes have succeeded; after a failure the keys already written stay in the file. Nothing is
// shown: the message goes to `failure`, which may be null.
bool TProject::StampProjectFile(QString* failure)
{
    try {
        const TProjectHost& host = ProjectHost();
        QString version;
        QString build;
        SplitFileVersion(host.GetProgramVersionText(), version, build);
        WriteDetail(QStringLiteral("VERSION"), version);
        WriteDetail(QStringLiteral("BUILD"), build);
        const QString product = host.GetProductString();
        WriteDetail(QStringLiteral("APPLICATION_NAME"), product.trimmed());
        WriteDetail(QStringLiteral("LAST_OPENED"), DateTimeToStoredText(QDateTime::currentDateTime()));
        FStampTitle = host.GetApplicationTitle().trimmed();
        FStampBrand = host.GetBrandWord();
        FApplicationName = product;
        FBackedUp = false;
        return true;
    } catch (const std::exception& error) {
        if (failure)
            *failure = MessageOf(error);
        return false;
    }
}

// ---- Settings ----

void TProject::SetName(const QString& text)
{
    // The same name writes nothing and leaves the backup state alone.
    if (text == FProjectName)
        return;
    // A value the file refused is no change: the backup taken still holds
    // the project as it stands.
    if (!WriteDetailReported(QStringLiteral("NAME"), QStringLiteral("Project Name"), text))
        return;
    FProjectName = text;
    FBackedUp = false;
}

void TProject::SetBackupDir(const QString& text)
{
    if (text == FBackupDir)
        return;
    if (!WriteDetailReported(QStringLiteral("BACKUP_DIR"), QStringLiteral("Default Backup Folder"), text))
        return;
    FBackupDir = text;
    FBackedUp = false;
}

void TProject::SetSystemAddress(qint32 address)
{
    // Unlike the name and the backup folder, the address is written even when it is unchanged, and
    // it is not tested against a range.
    if (!WriteDetailReported(QStringLiteral("SystemAddress"), QStringLiteral("System Address"),
                             QString::number(address)))
        return;
    FSystemAddress = address;
    FBackedUp = false;
}

void TProject::NewRandomSystemAddress()
{
    const double r = QRandomGenerator::global()->generateDouble();
    // generateDouble answers from 0 up to but not including 1, so the result lies in 1 to 32000: 0
    // gives 1, 0.25 gives 8000.75 and so 8001, and a value just below 1 gives 32000. Rounding
    // gives the two end values half the chance of the others.
    SetSystemAddress(qint32(std::lround(r * 31999.0 + 1.0)));
}

void TProject::ReadProjectDetails(TIniFile& ini)
{
    FProjectName = ini.ReadString(DetailsSection, QStringLiteral("NAME"), QString());
    // BACKUP_DIR is the default backup folder that SetBackupDir writes. BACKUP, read below into
    // FBackupPath, is a separate setting and must not be mixed up with it.
    FBackupDir = ini.ReadString(DetailsSection, QStringLiteral("BACKUP_DIR"), QString());
    FApplicationName = ini.ReadString(DetailsSection, QStringLiteral("APPLICATION_NAME"), QString());
    // These two are not read from the file: StampProjectFile sets them, so values from an earlier
    // stamp must not outlive a new reading.
    FStampTitle.clear();
    FStampBrand.clear();
    FBackupPath = ini.ReadString(DetailsSection, QStringLiteral("BACKUP"), QString());
    FRestorePath = ini.ReadString(DetailsSection, QStringLiteral("RESTORE"), QString());
    FCompiledStatus =
        NumberTextToBool(ini.ReadString(DetailsSection, QStringLiteral("CompiledStatus"), QStringLiteral("0")));
    FSystemAddress = TextToInt(ini.ReadString(DetailsSection, QStringLiteral("SystemAddress"), QStringLiteral("1")));
    FVersionText = ini.ReadString(DetailsSection, QStringLiteral("VERSION"), QString());
    FBuildText = ini.ReadString(DetailsSection, QStringLiteral("BUILD"), QString());
    // Kept in a field because Open erases the section later, while CheckVersion and Open still
    // have to know.
    FIsTemplate = ini.SectionExists(TemplateSection);
}

// Reads the settings and both records again without a question to the user, a read-only check or
// the template step. Failures are thrown, not shown. The tables and the backup state are left as
// they are.
void TProject::Reopen(const QString& iniFileName)
{
    FIniFileName = iniFileName;
    FFolder = QFileInfo(iniFileName).absolutePath() + QLatin1Char('/');
    {
        TIniFile ini(FIniFileName);
        if (!ini.ReadOk())
            throw EProject(QStringLiteral("Unable to read the project file '") + FIniFileName + QStringLiteral("'"));
        ReadProjectDetails(ini);
    }
    // The version check ran, and the password was given, when the project
    // was first opened.
    TRecordFileBytes recordFile;
    FPasswordConfig = std::make_unique<TPasswordConfig>(FFolder, &recordFile);
    LoadEncryptionRecord(&recordFile);
}

// `read` carries the file's bytes on to LoadEncryptionRecord, which is why that call comes after
// this one. Null means that each record reads the file for itself. A record that is not enabled
// passes without asking the host.
bool TProject::CheckPassword(TRecordFileBytes* read)
{
    // Released first: assigning alone would make the new record while the old one still exists,
    // and would keep the old one if that failed.
    FPasswordConfig.reset();
    FPasswordConfig = std::make_unique<TPasswordConfig>(FFolder, read);
    if (!FPasswordConfig->GetEnabled())
        return true;
    if (read)
        read->reset(); // the file may change while the user is asked
    return ProjectHost().VerifyPassword(*FPasswordConfig);
}

void TProject::LoadEncryptionRecord(TRecordFileBytes* read)
{
    FEncryptConfig.reset();
    FEncryptConfig = std::make_unique<TEncryptConfig>(FFolder, read);
}

bool TProject::CreateSerialLink(std::unique_ptr<IModuleLink>& link) const
{
    // Emptied first, so that the answer false comes with a null link.
    link.reset();
    const int port = GetCommPort();
    // A port outside the range and a link that does not open end in the same message below.
    if (port >= 1 && port <= 65535)
        link = CreateModuleLink(port);
    if (!link) {
        MessageDlg(QStringLiteral("The Specified Com Port was unable to be opened."), TMsgDlgType::mtError, mbOK);
        return false;
    }
    return true;
}

int TProject::GetCommPort() const
{
    // Asked of the host at each call, so that a changed port counts from the next link on;
    // FCommPort holds only the value from when the project was made.
    return ProjectHost().GetCommPort();
}

QString TProject::GetParentFolder() const
{
    return ParentFolderPath(FFolder);
}

bool TProject::IsProjectFileReadOnly(const QString& fileName) const
{
    return IsReadOnlyPath(QFile::encodeName(FFolder + fileName));
}

// ---- Tables ----

void TProject::OpenTable(TProjectTable table, bool createFile)
{
    // The old wrapper must go before the new one is made, as both work on the same component. If
    // the open throws, the slot stays empty, by which PackAllTables finds the table.
    FreeTableWrapper(table);
    Wrappers[IndexOf(table)] =
        GetTableWrapperClass(table)(ProjectTableComponent(table), createFile, TableFilePath(FFolder, table));
    // Ownership covers the whole set: the project that last opened any table is the one whose
    // CloseTables frees them all.
    WrappersOwner = this;
}

// The table must be closed when this is called, because the new file is made through the table's
// own component. It is left closed too: OpenTable has to follow.
void TProject::UpgradeTable(TProjectTable table)
{
    const QString tableFile = TableFilePath(FFolder, table);
    TDbf& design = ProjectTableComponent(table);
    // The table's file is opened ahead of its table: when its header shows
    // an up-to-date project table, the table's own open takes that file and
    // does not read it again. Only a table that needs the upgrade, or whose
    // file does not open as a project table's (the open below then reports
    // why), is opened whole here.
    if (!design.AheadHeader(tableFile))
        OpenTableAhead(table);
    if (const TDbfHeader* header = design.AheadHeader(tableFile);
        header && IsProjectTableHeader(*header) && !NeedsUpgrade(header->Layout.Fields, design.FieldDefs()))
        return;
    // The component is needed for NewTable.DBF, and the table's file is about to be renamed, so
    // the file held ahead is let go.
    design.CloseAhead();
    bool upgrade = false;
    WithNewTable([&] {
        {
            // The old file is read through the spare component, since the table's own one writes
            // the new file at the same time.
            TCustomDB existing(DataBaseModule().Dummy_Table, false, tableFile);
            // Decided from the table as opened, because this point is also reached when the header
            // could not be judged above.
            upgrade = NeedsUpgrade(existing.Table().Layout().Fields, design.FieldDefs());
            if (upgrade) {
                std::unique_ptr<TCustomDB> fresh = GetTableWrapperClass(table)(design, true, FFolder + NewTableName);
                fresh->CopyRecordsFrom(existing, FFolder);
            }
        }
        // Both wrappers ended with the block above, so the two files are closed before they are
        // renamed.
        if (upgrade)
            SwapInNewTable(tableFile);
    });
}

void TProject::WithNewTable(const std::function<void()>& step)
{
    // NewTable.DBF lives only while a table is upgraded or packed: a step
    // that fails (a full disk) leaves none behind. The table itself is whole
    // under its name, or under OldTable.DBF until the next open puts it back.
    try {
        step();
    } catch (...) {
        QFile::remove(FFolder + NewTableName);
        throw;
    }
}

bool TProject::OpenTableAhead(TProjectTable table)
{
    // Tells whether the table's file is there. A file that exists but does not open answers true
    // as well: OpenTables would otherwise take it for missing and make a new table under its name.
    try {
        return ProjectTableComponent(table).OpenAhead(TableFilePath(FFolder, table));
    } catch (const EDbfError&) {
        return true; // the table's own open reports why it fails
    }
}

void TProject::SwapInNewTable(const QString& tableFile)
{
    // The old table is put aside, not deleted, until the new one has its
    // name: a crash between the steps leaves both files, and the next open
    // puts the old one back (RecoverInterruptedSwap).
    const QString oldTable = FFolder + OldTableName;
    const QString newTable = FFolder + NewTableName;
    // OldTable.DBF may be the only whole copy of a table, so it is not overwritten. QFile::rename
    // would refuse to replace it anyway, but without telling the user what to do.
    if (QFileInfo::exists(oldTable))
        throw EDatabaseError(QStringLiteral("The project folder holds '") + oldTable +
                                 QStringLiteral("', left by an interrupted table upgrade. Move it out of the folder "
                                                "before the tables are upgraded or packed."),
                             oldTable);
    // The table is replaced whole: the door keeps the old file for a command.
    if (const int refused = PassProjectWrite(tableFile, TProjectWriteKind::Replace); refused != 0) {
        // Nothing has been renamed yet, so a refusal leaves the table as it was.
        const QString message = WriteFailedText(tableFile, refused);
        ProjectWriteFailed(tableFile, message);
        throw EDatabaseError(message, tableFile);
    }
    if (!QFile::rename(tableFile, oldTable))
        throw EDatabaseError(QStringLiteral("Unable to rename '") + tableFile + QStringLiteral("' to '") + oldTable +
                                 QStringLiteral("'"),
                             tableFile);
    if (!QFile::rename(newTable, tableFile)) {
        // The table gets its name back before the failure is reported. Should this rename fail
        // too, OldTable.DBF remains for RecoverInterruptedSwap.
        QFile::rename(oldTable, tableFile);
        throw EDatabaseError(QStringLiteral("Unable to rename '") + newTable + QStringLiteral("' to '") + tableFile +
                                 QStringLiteral("'"),
                             tableFile);
    }
    // The swap is complete without this step: a file that cannot be removed now is removed by
    // RecoverInterruptedSwap at the next open.
    QFile::remove(oldTable);
}

// OldTable.DBF does not say which table it was, so its field names are matched against each
// design. If they fit only Units, the file goes back when Units.DBF is missing and is removed when
// Units.DBF is there. If they fit none, it is left alone.
void TProject::RecoverInterruptedSwap()
{
    const QString oldTable = FFolder + OldTableName;
    // (As QFileInfo::exists asks it, without the file information.)
    if (::access(QFile::encodeName(oldTable).constData(), F_OK) != 0)
        return;
    QStringList names;
    try {
        names = FieldNamesOf(oldTable);
    } catch (const std::exception&) {
        return; // unreadable: left for the user
    }
    std::vector<TProjectTable> missing;
    bool placed = false;
    for (const TProjectTable table : AllTables) {
        if (!StartsLike(names, ProjectTableComponent(table).FieldDefs()))
            continue;
        // `missing` collects the tables the old file could belong to and whose own file is gone;
        // `placed` notes that at least one such table has its file.
        if (QFileInfo::exists(TableFilePath(FFolder, table)))
            placed = true;
        else
            missing.push_back(table);
    }
    // With two fitting tables missing, nothing tells whose file this is. It then stays, and
    // SwapInNewTable refuses to work until the user has moved it.
    if (missing.size() == 1) {
        // The swap stopped after the old table was put aside: the old table
        // is whole, so it goes back (an upgrade then runs again).
        if (QFile::rename(oldTable, TableFilePath(FFolder, missing.front())))
            QFile::remove(FFolder + NewTableName);
    } else if (missing.empty() && placed) {
        // The swap finished but for removing the old file.
        QFile::remove(oldTable);
    }
}

void TProject::OpenTables()
{
    if (FFolder.isEmpty())
        return;
    // Must come before any table is opened: a table put aside would otherwise be missing under its
    // name, and a missing Rmts240c or Maps240c would be made new and empty.
    RecoverInterruptedSwap();
    // Temporaries of a save that a killed program or a power cut stopped half
    // way: the files they were to replace stand whole.
    RemoveStaleTemporaries(FFolder);
    // Declared before the first file is opened ahead, so that it also cleans up when one of the
    // steps below throws.
    const TAheadFiles ahead;
    // Upgrades come before the opens, while the components are free. When the file needs no
    // upgrade it stays open ahead, and OpenTable below takes it over.
    UpgradeTable(TProjectTable::Units);
    UpgradeTable(TProjectTable::PulsedIn);
    // These nine are opened as they are and not made when missing, unlike the two gateway tables
    // below.
    for (const TProjectTable table : {TProjectTable::Units, TProjectTable::Address, TProjectTable::UpdateTime,
                                      TProjectTable::PulsedIn, TProjectTable::PulsedOut, TProjectTable::Sensitivity,
                                      TProjectTable::Setpoints, TProjectTable::Dio, TProjectTable::Mapping})
        OpenTable(table, false);
    // The gateway tables are made when missing (projects older than them).
    const bool hasRemotes = OpenTableAhead(TProjectTable::Rmts240c);
    // A missing table has nothing to upgrade: OpenTable makes it in the present design.
    if (hasRemotes)
        UpgradeTable(TProjectTable::Rmts240c);
    OpenTable(TProjectTable::Rmts240c, !hasRemotes);
    OpenTable(TProjectTable::Maps240c, !OpenTableAhead(TProjectTable::Maps240c));
    OpenDocument(FFolder + ConfigDatName);
    if (IProjectUnitList* units = GetUnits())
        units->BindToProjectDocument();
}

void TProject::CreateTables()
{
    if (FFolder.isEmpty())
        return;
    // Each table is opened with the order to make its file, so this is for a new project folder
    // only; OpenTables is the way into an existing one.
    for (const TProjectTable table : AllTables)
        OpenTable(table, true);
    NewDocument(FFolder + ConfigDatName);
}

// Copies the table's records into a new file, swaps that in and opens the table again. If a step
// throws, the table is left closed and the caller has to reopen it, as PackAllTables does.
void TProject::PackTable(TProjectTable table)
{
    const QString tableFile = TableFilePath(FFolder, table);
    // Closed first, because the component is about to serve the new file and the table's own file
    // is to be renamed.
    FreeTableWrapper(table);
    WithNewTable([&] {
        {
            TCustomDB existing(DataBaseModule().Dummy_Table, false, tableFile);
            std::unique_ptr<TCustomDB> fresh =
                GetTableWrapperClass(table)(ProjectTableComponent(table), true, FFolder + NewTableName);
            fresh->CopyRecordsFrom(existing, FFolder);
        }
        // Outside the inner block, so that both files are closed before the swap.
        SwapInNewTable(tableFile);
    });
    OpenTable(table, false);
}

// After a failure the answer tells whether the tables are open, not whether they were packed: when
// the error has been shown and each closed table opens again, it is true.
bool TProject::PackAllTables()
{
    if (FFolder.isEmpty())
        return true;
    try {
        // One table is finished before the next begins, as they all pass through the same
        // NewTable.DBF and OldTable.DBF.
        for (const TProjectTable table :
             {TProjectTable::Mapping, TProjectTable::Dio, TProjectTable::Sensitivity, TProjectTable::Setpoints,
              TProjectTable::PulsedOut, TProjectTable::PulsedIn, TProjectTable::UpdateTime, TProjectTable::Address,
              TProjectTable::Units, TProjectTable::Rmts240c, TProjectTable::Maps240c})
            PackTable(table);
        MessageDlg(QStringLiteral("Database Pack complete."), TMsgDlgType::mtInformation, mbOK);
        return true;
    } catch (const std::exception& error) {
        ShowError(MessageOf(error));
    }
    // The table whose packing failed lost its wrapper: open it again, from
    // the old file when the swap stopped half way.
    bool reopened = true;
    RecoverInterruptedSwap();
    for (const TProjectTable table : AllTables) {
        // Tables packed before the failure, and those not reached, are still open and are passed
        // over.
        if (GetTableWrapper(table))
            continue;
        try {
            OpenTable(table, false);
        } catch (const std::exception& error) {
            ShowError(MessageOf(error));
            // The loop goes on, so that one bad file does not keep the other tables closed.
            reopened = false;
        }
    }
    return reopened;
}

void TProject::CloseTables()
{
    // If another project has opened its tables since, the wrappers are that project's and stay
    // open. The document is this project's own and is closed either way.
    if (WrappersOwner == this || WrappersOwner == nullptr) {
        for (const TProjectTable table : AllTables)
            FreeTableWrapper(table);
        WrappersOwner = nullptr;
    }
    if (HasDocument())
        FreeDocument();
}

// ---- Putting the files back ----

bool TProject::IsProjectFileName(const QString& name)
{
    // Judged by the ending alone, in any letter case: "UNITS.DBF" and "Config.Dat" match,
    // "Units.DBF.bak" does not.
    for (const char* suffix : {".dbf", ".dat", ".bin", ".ini"})
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    return false;
}

// Puts back each file the journal kept and makes open tables and the document read their files
// again. It stops with EProject at the first file that fails; that file and those not reached stay
// in the journal. `backedUp` is the state that goes with the old files.
void TProject::RestoreFiles(TProjectFilesJournal& journal, bool backedUp)
{
    FBackedUp = backedUp;
    // Paths() answers a list of its own, so PutBack may forget entries while the loop runs.
    for (const QString& path : journal.Paths()) {
        // An unchanged file needs no closing and reopening of its table.
        if (!journal.Changed(path)) {
            journal.PutBack(path); // only forgotten
            continue;
        }
        const QFileInfo info(path);
        const QString name = info.fileName();
        // Only a file directly in this project's folder can belong to its tables or document; one
        // of the same name elsewhere is put back without touching them.
        const bool mine = !FFolder.isEmpty() && info.absolutePath() + QLatin1Char('/') == FFolder;
        // An open table reads its file whole when it opens: it lets go of
        // the file and opens the one put back.
        std::optional<TProjectTable> table;
        if (mine)
            for (const TProjectTable candidate : AllTables)
                if (WrappersOwner == this && GetTableWrapper(candidate) &&
                    name == QLatin1String(TableInfos[IndexOf(candidate)].FileName))
                    table = candidate;
        TXMLBase* document = mine && name == ConfigDatName ? GetXMLProject() : nullptr;
        // A document whose file was not open is not opened afterwards either.
        const bool held = document && document->IsFileOpen();
        if (table)
            FreeTableWrapper(*table);
        if (held)
            document->CloseFile();
        // The error is kept until the table and the document are open again, so that a failed put
        // back does not leave them closed.
        const int error = journal.PutBack(path);
        if (table)
            OpenTable(*table, false);
        if (held)
            document->OpenFile();
        if (error != 0)
            throw EProject(WriteFailedText(path, error));
    }
}

// ---- The commands' calling order ----

namespace {

void ShowCommandFailure(std::unique_ptr<TProject>& project, const QString& message, TProjectCommandResult& result)
{
    // The project is destroyed, and with it its tables closed, before the message waits for the
    // user. ErrorShown tells the caller that the user has seen the error.
    project.reset();
    ShowError(message);
    result.ErrorShown = true;
}

template <class F> TProjectCommandResult RunProjectCommand(F&& steps)
{
    // Opening or making a project writes its files before any command can.
    const TProjectOpenCloseScope opening;
    // Project is set only when the steps answer true. It stays empty without ErrorShown when the
    // user stopped, or when a step answered false, having shown its own message where there was
    // one.
    TProjectCommandResult result;
    // Declared after `opening`, so a project that is dropped is destroyed, and its files closed,
    // while that scope still holds.
    std::unique_ptr<TProject> project;
    try {
        // Made inside the try block, so that a failure in the constructor is shown like any other.
        project = std::make_unique<TProject>();
        if (steps(*project))
            result.Project = std::move(project);
    } catch (const ECancelProgress&) {
    } catch (const EUserAbort&) {
    } catch (const std::exception& error) {
        ShowCommandFailure(project, MessageOf(error), result);
    }
    return result;
}

} // namespace

TProjectCommandResult OpenProjectFolder(const QString& iniFileName, const TOpenProjectOptions& options)
{
    return RunProjectCommand([&](TProject& project) {
        if (!project.Open(iniFileName, options.OfferBackup, options.Quiet, options.NoBackupPrompt))
            return false;
        // Failures here are thrown and shown by RunProjectCommand, whereas Open shows its own and
        // answers false.
        project.OpenTables();
        if (IProjectUnitList* units = project.GetUnits()) {
            // The units are loaded first, so that there are outputs to mark.
            units->Load();
            units->MarkMappedOutputs();
        }
        return true;
    });
}

TProjectCommandResult CreateProjectFolder(const QString& iniFileName, const QString& name)
{
    return RunProjectCommand([&](TProject& project) {
        if (!project.CreateProjectFile(iniFileName))
            return false;
        // Replaces the name "New Project" from CreateProjectFile. If the write fails, SetName
        // shows the error and the project is still made, under the first name.
        project.SetName(name);
        project.CreateTables();
        if (IProjectUnitList* units = project.GetUnits())
            units->Load();
        return true;
    });
}
