// The per-user settings of the program: the main window's placement, the
// selected COM port, the backup folder, the debug socket's port and the
// recently opened projects.
//
// They are kept as the Windows program kept them in the registry, under
// "Software\<product key>", with QSettings in its native format: the first
// part of the product key is the organisation ("KavroTech"), the rest the
// application. Layout (every value a text, integers in decimal):
//
//   Settings/Width, Height, Left, Top, Splitter, ComPort, BackupPath, DebugPort
//   Projects/Project<n>/Location, Name, BackupPath     (n = 0, 1, ...)
#pragma once

#include <QList>
#include <QSettings>
#include <QString>

#include <functional>
#include <memory>

// The port a gateway module listens on for the debug socket unless its
// Ethernet settings give another.
inline constexpr qint32 DefaultDebugPort = 16384;

struct TProjectRegRecord
{
    QString BackupPath;
    QString Location; // path of the project's file
    QString Name;     // project name
    friend bool operator==(const TProjectRegRecord&, const TProjectRegRecord&) = default;
};
using TProjectRegRecords = QList<TProjectRegRecord>;

// Puts a project at the top of a recent list and answers its old index, or
// -1 when it was not in the list. Locations are compared trimmed and without
// regard to case; a new entry grows the list up to `maximum`, and the last
// entry drops off a full list. Entry 0 becomes (backup path, location as
// given, name); an empty list with a maximum of 0 stays empty.
int MoveRecentProjectToTop(const QString& location, const QString& name, TProjectRegRecords& list,
                           const QString& backupPath, int maximum);

// The product key under "Software" chosen from the settings key
// REGISTRY_KEY: empty gives "KavroTech\" + the trimmed product string; "-V"
// (any case) adds " " + version + "." + build to that, so each build keeps
// its own settings; anything else is the key itself.
QString MakeRegistryProductKey(const QString& registryKey, const QString& productString, const QString& version,
                               const QString& build);

// Where QSettings keeps a product key: organisation and application.
struct TRegistryLocation
{
    QString Organisation;
    QString Application;
    friend bool operator==(const TRegistryLocation&, const TRegistryLocation&) = default;
};
// The first part of the key (parts separated by '\' or '/') is the
// organisation, the rest, joined by '/', the application.
TRegistryLocation RegistryLocationOfProductKey(const QString& productKey);

// The menu items that offer the recent projects (built by the main window).
class IRecentProjectMenu
{
public:
    virtual ~IRecentProjectMenu();
    virtual int ItemCount() const = 0;
    // Makes item `index` visible with the project's name and folder.
    virtual void ShowItem(int index, const QString& caption, const QString& hint) = 0;
    virtual void HideItem(int index) = 0;
};

class TTarvixRegEntries
{
public:
    // Kept in the user's native settings store.
    TTarvixRegEntries();
    // Kept in the given file (tests); the product key then plays no part.
    explicit TTarvixRegEntries(const QString& storageFile);
    ~TTarvixRegEntries();
    TTarvixRegEntries(const TTarvixRegEntries&) = delete;
    TTarvixRegEntries& operator=(const TTarvixRegEntries&) = delete;

    QString SoftwareKey = QStringLiteral("\\Software");
    QString ProductKey = QStringLiteral("KavroTech\\Tarvix");
    QString SettingsKey = QStringLiteral("Settings");
    QString ProjectsKey = QStringLiteral("Projects");

    qint32 Width = 0;
    qint32 Height = 0;
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Splitter = 0;
    qint32 ComPort = 1;
    QString BackupPath;
    // The debug socket's port (0..65535).
    qint32 DebugPort = DefaultDebugPort;

    TProjectRegRecords RecentProjects; // most recent first
    int MaxRecentProjects = 4;
    IRecentProjectMenu* RecentMenuItems = nullptr; // not owned
    std::function<void(TTarvixRegEntries&)> OnRecentProjectsChanged;

    // SoftwareKey + "\" + ProductKey.
    QString GetRootPath() const;
    // The file the values are kept in.
    QString StorageFileName() const;

    // Reads the seven settings, then the recent list. False when the store
    // cannot be read, or a number is missing, no integer or not stored as
    // text; the values read before that keep their new values. The debug
    // port is read too when the store holds one that is a port number; a
    // store without it (or with another value) keeps the port as it was.
    bool ReadSettings();
    // Writes the eight settings, then the recent list; false when the store
    // cannot be written.
    bool WriteSettings();
    // Reads Project0 .. Project<MaxRecentProjects - 1>: a missing key is
    // passed over (leaving an empty entry when a later one exists), an entry
    // with an empty location is left out, and an entry with an empty name
    // takes the name of its project's folder.
    // Backup paths are not read.
    bool ReadRecentProjects();
    // Replaces the whole Projects key with the list.
    bool WriteRecentProjects();

    // Puts the project at the top of the list (not written yet); an empty
    // name (only blanks) becomes the project folder's.
    void AddRecentProject(const QString& location, const QString& name, const QString& backupPath);
    // False for an index outside the list.
    bool RemoveRecentProject(int index);

    int RecentProjectCount() const { return static_cast<int>(RecentProjects.size()); }
    // The entry's texts; empty for an index outside the list.
    QString RecentProjectLocation(int index) const;
    QString RecentProjectName(int index) const;
    // The folder that holds the project's folder, with its closing separator.
    QString RecentProjectFolder(int index) const;
    // The project's folder (the location's folder), with its closing separator.
    QString RecentProjectProjectFolder(int index) const;

    // Updates the menu items, then calls OnRecentProjectsChanged.
    void RecentProjectsChanged();
    void UpdateRecentProjectMenu();
    void HideRecentProjectMenuItems();

private:
    std::unique_ptr<QSettings> OpenStore() const;
    bool InRange(int index) const { return index >= 0 && index < RecentProjectCount(); }

    QString FStorageFile;
};
