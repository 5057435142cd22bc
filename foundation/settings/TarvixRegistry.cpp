/*
 * Holds the per-user settings and the recent project list in memory and moves them to and from a
 * QSettings store. Each load or save opens its own short-lived store through OpenStore, so a
 * changed ProductKey takes effect at the next call. ReadSettings and WriteSettings handle the
 * plain values first and then pass on to the recent list. Loading, adding or removing entries ends
 * in RecentProjectsChanged; adding and removing change only memory until a write follows.
 */
#include "foundation/settings/TarvixRegistry.h"

#include "foundation/core/Globals.h"

#include <QRegularExpression>

namespace {

const QString Organisation = QStringLiteral("KavroTech");

// A value kept as text; false for a missing value or one of another type.
bool TextOf(const QVariant& value, QString& text)
{
    if (value.typeId() != QMetaType::QString)
        return false;
    text = value.toString();
    return true;
}

// The same for a value that may be missing: it then reads as empty.
bool OptionalTextOf(const QVariant& value, QString& text)
{
    if (!value.isValid()) {
        text.clear();
        return true;
    }
    return TextOf(value, text);
}

// Takes a decimal integer kept as text, with an optional sign and blanks around it. A failed read
// leaves the target's old value in place.
bool ReadInteger(const QSettings& store, const QString& key, qint32& target)
{
    QString text;
    if (!TextOf(store.value(key), text))
        return false;
    static const QRegularExpression integer(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    if (!integer.match(text).hasMatch())
        return false;
    bool ok = false;
    // The pattern sets no limit on length, so overflow is caught here: "2147483648" matches but
    // does not fit 32 bits, and ok turns false.
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        return false;
    target = value;
    return true;
}

// The folder part of a path, up to and including its last separator.
QString FolderOf(const QString& path)
{
    // The later of the two separators wins. lastIndexOf answers -1 for an absent one, so the
    // maximum is negative only when neither occurs.
    const qsizetype separator = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return separator < 0 ? QString() : path.left(separator + 1);
}

// The last part of the location's folder: "Plant" for ".../Plant/Project.ini".
QString ProjectFolderName(const QString& location)
{
    QString folder = FolderOf(location);
    // The closing separators must go first, or the search below would find them and give an empty
    // name. With none left, mid(0) takes the whole text.
    while (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        folder.chop(1);
    return folder.mid(std::max(folder.lastIndexOf(u'/'), folder.lastIndexOf(u'\\')) + 1);
}

// The name a recent entry keeps: the project's name, or for a project
// without one (only blanks) the name of its folder, so that every entry has
// a caption and a reader that stops at the first entry without a name still
// reads the entries after it.
QString RecentProjectEntryName(const QString& location, const QString& name)
{
    if (!name.trimmed().isEmpty())
        return name;
    const QString folder = ProjectFolderName(location);
    return folder.isEmpty() ? location : folder;
}

} // namespace

IRecentProjectMenu::~IRecentProjectMenu() = default;

int MoveRecentProjectToTop(const QString& location, const QString& name, TProjectRegRecords& list,
                           const QString& backupPath, int maximum)
{
    const QString wanted = location.trimmed().toUpper();
    int found = -1;
    for (int i = 0; i < list.size(); ++i)
        if (list[i].Location.trimmed().toUpper() == wanted) {
            found = i;
            break;
        }
    int last = found;
    if (found < 0) {
        if (list.size() < maximum)
            list.append(TProjectRegRecord());
        // A list of no entries (a maximum of 0) keeps none.
        if (list.isEmpty())
            return -1;
        last = static_cast<int>(list.size()) - 1;
    }
    // Entries above the slot move down by one, which overwrites the slot and frees entry 0. Moving
    // C up in A, B, C, D has last = 2 and gives C, A, B, D; adding E to that list when full has
    // last = 3 and gives E, A, B, C.
    for (int i = last; i > 0; --i)
        list[i] = list[i - 1];
    list[0] = TProjectRegRecord{backupPath, location, name};
    return found;
}

QString MakeRegistryProductKey(const QString& registryKey, const QString& productString, const QString& version,
                               const QString& build)
{
    const QString key = registryKey.trimmed();
    const QString product = Organisation + u'\\' + productString.trimmed();
    if (key.isEmpty())
        return product;
    // Product "Demo", version "2" and build "7" end in "Demo 2.7".
    if (key.compare(QLatin1String("-V"), Qt::CaseInsensitive) == 0)
        return product + u' ' + version + u'.' + build;
    return key;
}

TRegistryLocation RegistryLocationOfProductKey(const QString& productKey)
{
    static const QRegularExpression separators(QStringLiteral("[\\\\/]+"));
    // Empty parts are skipped, so leading and doubled separators do not count: "\A\\B/C" gives
    // organisation A and application "B/C". A key of one part leaves the application empty.
    QStringList parts = productKey.split(separators, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {Organisation, QStringLiteral("Tarvix")};
    const QString organisation = parts.takeFirst();
    return {organisation, parts.join(u'/')};
}

// ---------------------------------------------------------------------------

TTarvixRegEntries::TTarvixRegEntries() = default;

TTarvixRegEntries::TTarvixRegEntries(const QString& storageFile) : FStorageFile(storageFile) {}

TTarvixRegEntries::~TTarvixRegEntries() = default;

// OpenStore goes by ProductKey alone, so a changed SoftwareKey alters this text but not where the
// values are kept.
QString TTarvixRegEntries::GetRootPath() const
{
    return SoftwareKey + u'\\' + ProductKey;
}

std::unique_ptr<QSettings> TTarvixRegEntries::OpenStore() const
{
    if (!FStorageFile.isEmpty())
        return std::make_unique<QSettings>(FStorageFile, QSettings::NativeFormat);
    const TRegistryLocation location = RegistryLocationOfProductKey(ProductKey);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, location.Organisation,
                                       location.Application);
}

QString TTarvixRegEntries::StorageFileName() const
{
    return OpenStore()->fileName();
}

// Values go straight into the fields in the order listed, so a failure at "Left" leaves a new
// Width and Height beside the old rest, and the recent list is not read. The early returns can
// skip endGroup because the group belongs to this local store.
bool TTarvixRegEntries::ReadSettings()
{
    const std::unique_ptr<QSettings> store = OpenStore();
    if (store->status() != QSettings::NoError)
        return false;
    store->beginGroup(SettingsKey);
    for (auto [name, field] :
         {std::pair{"Width", &Width}, std::pair{"Height", &Height}, std::pair{"Left", &Left}, std::pair{"Top", &Top},
          std::pair{"Splitter", &Splitter}, std::pair{"ComPort", &ComPort}})
        if (!ReadInteger(*store, QLatin1String(name), *field))
            return false;
    if (!OptionalTextOf(store->value(QStringLiteral("BackupPath")), BackupPath))
        return false;
    // Read into a local first, so that a number outside the port range, such as 70000, does not
    // reach DebugPort.
    qint32 port = 0;
    if (store->contains(QStringLiteral("DebugPort")) && ReadInteger(*store, QStringLiteral("DebugPort"), port) &&
        port >= 0 && port <= 65535)
        DebugPort = port;
    store->endGroup();
    ReadRecentProjects();
    return true;
}

bool TTarvixRegEntries::WriteSettings()
{
    {
        const std::unique_ptr<QSettings> store = OpenStore();
        if (store->status() != QSettings::NoError || !store->isWritable())
            return false;
        store->beginGroup(SettingsKey);
        // Numbers are stored as text because ReadInteger accepts nothing else; a value that came
        // back as an integer type would make the next ReadSettings fail.
        for (auto [name, value] :
             {std::pair{"Width", Width}, std::pair{"Height", Height}, std::pair{"Left", Left}, std::pair{"Top", Top},
              std::pair{"Splitter", Splitter}, std::pair{"ComPort", ComPort}})
            store->setValue(QLatin1String(name), QString::number(value));
        store->setValue(QStringLiteral("BackupPath"), BackupPath);
        store->setValue(QStringLiteral("DebugPort"), QString::number(DebugPort));
        store->endGroup();
        // setValue may change only a cached copy, so a failed write shows in the status only after
        // sync.
        store->sync();
        if (store->status() != QSettings::NoError)
            return false;
    }
    return WriteRecentProjects();
}

// The list is cleared first and the change is announced even after a failure. When a value is not
// text, the entries read before it stay and the answer is false.
bool TTarvixRegEntries::ReadRecentProjects()
{
    RecentProjects.clear();
    bool ok = true;
    {
        const std::unique_ptr<QSettings> store = OpenStore();
        if (store->status() != QSettings::NoError) {
            ok = false;
        } else {
            store->beginGroup(ProjectsKey);
            const QStringList present = store->childGroups();
            // Missing keys leave empty entries at their places, but only
            // before a later entry.
            int missing = 0;
            // With Project0 and Project2 present, key 1 raises missing to 1 and key 2 first
            // appends one empty record, so the list has three entries and their indexes match the
            // keys. Missing keys at the end add nothing.
            for (int n = 0; n < MaxRecentProjects; ++n) {
                const QString key = QStringLiteral("Project") + QString::number(n);
                if (!present.contains(key)) {
                    ++missing;
                    continue;
                }
                QString location;
                QString name;
                if (!OptionalTextOf(store->value(key + QStringLiteral("/Location")), location) ||
                    !OptionalTextOf(store->value(key + QStringLiteral("/Name")), name)) {
                    ok = false;
                    break;
                }
                // An entry that names no project is left out; one without a
                // name shows its project's folder. Either way the entries
                // after it stay.
                if (location.isEmpty())
                    continue;
                for (; missing > 0; --missing)
                    RecentProjects.append(TProjectRegRecord());
                RecentProjects.append(TProjectRegRecord{QString(), location, RecentProjectEntryName(location, name)});
            }
            store->endGroup();
        }
    }
    // The store is closed by now, so a listener that saves or reloads through this object does not
    // meet it still open.
    RecentProjectsChanged();
    return ok;
}

bool TTarvixRegEntries::WriteRecentProjects()
{
    const std::unique_ptr<QSettings> store = OpenStore();
    // Clears what a longer list left behind: with four entries stored and two in the list,
    // Project2 and Project3 would otherwise come back at the next read.
    store->remove(ProjectsKey);
    for (int n = 0; n < RecentProjects.size(); ++n) {
        const QString key = ProjectsKey + QStringLiteral("/Project") + QString::number(n);
        store->setValue(key + QStringLiteral("/Location"), RecentProjects[n].Location);
        store->setValue(key + QStringLiteral("/Name"), RecentProjects[n].Name);
        store->setValue(key + QStringLiteral("/BackupPath"), RecentProjects[n].BackupPath);
    }
    store->sync();
    return true;
}

void TTarvixRegEntries::AddRecentProject(const QString& location, const QString& name, const QString& backupPath)
{
    MoveRecentProjectToTop(location, RecentProjectEntryName(location, name), RecentProjects, backupPath,
                           MaxRecentProjects);
    RecentProjectsChanged();
}

bool TTarvixRegEntries::RemoveRecentProject(int index)
{
    if (!InRange(index))
        return false;
    RecentProjects.removeAt(index);
    RecentProjectsChanged();
    return true;
}

QString TTarvixRegEntries::RecentProjectLocation(int index) const
{
    return InRange(index) ? RecentProjects[index].Location : QString();
}

QString TTarvixRegEntries::RecentProjectName(int index) const
{
    return InRange(index) ? RecentProjects[index].Name : QString();
}

QString TTarvixRegEntries::RecentProjectProjectFolder(int index) const
{
    return InRange(index) ? FolderOf(RecentProjects[index].Location) : QString();
}

QString TTarvixRegEntries::RecentProjectFolder(int index) const
{
    return InRange(index) ? ParentFolderPath(RecentProjectProjectFolder(index)) : QString();
}

// The menu comes first, so the listener finds it already matching the list.
void TTarvixRegEntries::RecentProjectsChanged()
{
    UpdateRecentProjectMenu();
    if (OnRecentProjectsChanged)
        OnRecentProjectsChanged(*this);
}

void TTarvixRegEntries::UpdateRecentProjectMenu()
{
    if (!RecentMenuItems)
        return;
    const int items = RecentMenuItems->ItemCount();
    // The menu's own item count is the limit: entries beyond it are not shown, and items beyond
    // the list are hidden so that no removed project stays on offer.
    for (int i = 0; i < items; ++i) {
        if (i < RecentProjectCount())
            RecentMenuItems->ShowItem(i, RecentProjects[i].Name, RecentProjectProjectFolder(i));
        else
            RecentMenuItems->HideItem(i);
    }
}

void TTarvixRegEntries::HideRecentProjectMenuItems()
{
    if (!RecentMenuItems)
        return;
    for (int i = 0; i < RecentMenuItems->ItemCount(); ++i)
        RecentMenuItems->HideItem(i);
}
