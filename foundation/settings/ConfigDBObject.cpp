/*
 * Keeps the names and objects of the settings files in one shared state and reads values through
 * them. InitSettingsFileNames sets the names, ApplyDevelopmentSettingsFiles may replace them, and
 * PrefixSettingsFileNameWithProgramFolder makes the main name a full path. CreateConfigDBs must
 * come after these, because the objects take their file names when they are constructed. The free
 * read functions at the end pass each call to the current ConfigDB() and have an answer of their
 * own when there is none.
 */
#include "foundation/settings/ConfigDBObject.h"

#include "foundation/services/Prompt.h"
#include "foundation/text/Utilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// The names outlive the objects: freeing an object leaves its name, from which CreateConfigDBs can
// make the application and extra objects again. The state owns the objects, and the accessors lend
// plain pointers.
struct TSettingsState
{
    QString ProgramFile;
    QString SettingsFileName;
    QString ExtraSettingsFileName;
    std::unique_ptr<TConfigDB> ConfigDB;
    std::unique_ptr<TDevIni> DevIni;
    std::unique_ptr<TConfigDB_ETC> ConfigDBETC;
};

TSettingsState& SettingsState()
{
    static TSettingsState state;
    return state;
}

QString InProgramFolder(const QString& fileName)
{
    return QDir(ProgramFolder()).filePath(fileName);
}

} // namespace

// ---------------------------------------------------------------------------

TINIBase::TINIBase() = default;
TINIBase::~TINIBase() = default;

QString TINIBase::ReadIniString(const QString& section, const QString& key, const QString& defaultValue) const
{
    // A closed file reads like one without the key, so callers need not test for it.
    return FIniFile ? FIniFile->ReadString(section, key, defaultValue) : defaultValue;
}

bool TINIBase::ReadIniBool(const QString& section, const QString& key, bool defaultValue, bool& value) const
{
    // The empty default makes a missing key match none of the words, so it ends at the default
    // below. " yes " becomes "YES" and gives true.
    const QString word = ReadIniString(section, key, QString()).trimmed().toUpper();
    if (word == u"YES" || word == u"TRUE" || word == u"ON") {
        value = true;
        return true;
    }
    if (word == u"NO" || word == u"FALSE" || word == u"OFF") {
        value = false;
        return true;
    }
    value = defaultValue;
    return false;
}

// ---------------------------------------------------------------------------

TConfigDB::TConfigDB() : TConfigDB(SettingsFileName()) {}

TConfigDB::TConfigDB(const QString& fileName)
{
    // Set here for the life of the object, which is why the methods below use FIniFile without
    // testing it for null.
    FIniFile = std::make_unique<TIniFile>(fileName);
    if (!FIniFile->ReadOk())
        throw EConfigDBException::CannotOpen(fileName);
}

QString TConfigDB::ReadRequiredIniString(const QString& key, const QString& section) const
{
    const QString value = ReadIniString(section, key, QString());
    if (!value.isEmpty())
        return value;
    // Prepared before the case is chosen, since both messages begin with it. A key that is present
    // but empty raises it alone; a missing key or section adds the damage and the request to
    // install the file again.
    const EConfigDBException missing = EConfigDBException::MissingValue(key, section);
    if (FIniFile->ValueExists(section, key))
        throw missing;
    // A section without a key the program needs, or no section at all, is
    // what a file cut short or overwritten leaves: said as the start-up says
    // the other damages, naming the file and the section.
    const QString damage =
        FIniFile->SectionExists(section)
            ? QStringLiteral("the section [") + section + QStringLiteral("] ends without the setting ") + key
            : QStringLiteral("the section [") + section + QStringLiteral("] is missing");
    throw EConfigDBException(missing.Message() + u' ' + DamageText(damage) + u' ' + ReinstallText());
}

QString TConfigDB::DamageText(const QString& damage) const
{
    return QStringLiteral("The settings file '") + GetFileName() + QStringLiteral("' is damaged: ") + damage + u'.';
}

QString TConfigDB::ReinstallText()
{
    return QStringLiteral("Please install the program's settings file again.");
}

bool TConfigDB::IniValueExists(const QString& section, const QString& key) const
{
    return FIniFile->ValueExists(section, key);
}

QList<QStringList> TConfigDB::ReadIniNumberedLists(const QString& section, const QString& prefix) const
{
    QList<QStringList> lists;
    // The first gap ends the list: with prefix0, prefix1 and prefix3 present, only two lists come
    // back. The position of a list in the result is therefore the number of its key.
    for (int n = 0;; ++n) {
        const QString value = ReadIniString(section, prefix + QString::number(n), QString());
        if (value.isEmpty())
            break;
        lists.append(SplitCommaText(value));
    }
    return lists;
}

QStringList TConfigDB::ReadSection(const QString& section) const
{
    return FIniFile->ReadSection(section);
}

QStringList TConfigDB::ReadSectionValues(const QString& section) const
{
    return FIniFile->ReadSectionValues(section);
}

bool TConfigDB::IniFileExists() const
{
    return QFileInfo(FIniFile->FileName()).isFile();
}

QString TConfigDB::GetFileName() const
{
    return FIniFile->FileName();
}

QString TConfigDB::DamageDescription() const
{
    const TIniFile& file = *FIniFile;
    if (const int line = file.FirstMalformedLine(); line >= 0) {
        QString text = file.LineText(line);
        // Shown as far as it is text, and not at any length.
        for (QChar& c : text)
            if (c.unicode() < 0x20)
                c = u'?';
        // A line of 60 characters is shown as its first 40 and three dots.
        if (text.size() > 40)
            text = text.left(40) + QStringLiteral("...");
        return QStringLiteral("line ") + QString::number(line + 1) +
               QStringLiteral(" is no section, setting or comment (\"") + text + QStringLiteral("\")");
    }
    // Each value in these two index sections is the name of another section. With "A=B" in one of
    // them, a section [B] has to exist; an empty value names nothing and is passed over. The first
    // missing section ends the search.
    for (const QString& index : {SettingsKeys::UnitTypes, SettingsKeys::ProtocolTypes})
        for (const QString& key : file.ReadSection(index)) {
            const QString section = file.ReadString(index, key, QString());
            if (!section.isEmpty() && !file.SectionExists(section))
                return QStringLiteral("the section [") + section + QStringLiteral("] that [") + index +
                       QStringLiteral("] names for ") + key + QStringLiteral(" is missing");
        }
    return QString();
}

// ---------------------------------------------------------------------------

TDevIni::TDevIni() : FFileName(TDevIni::DefaultFileName()) {}

QString TDevIni::DefaultFileName() const
{
    return InProgramFolder(QStringLiteral("dev.ini"));
}

bool TDevIni::FileExists() const
{
    return !FFileName.isEmpty() && QFileInfo(FFileName).isFile();
}

bool TDevIni::Open()
{
    // On failure the file object is dropped again, so IniFile() is null and the public fields keep
    // the values they had before the call.
    FIniFile = std::make_unique<TIniFile>(FFileName);
    if (!FIniFile->ReadOk()) {
        FIniFile.reset();
        return false;
    }
    // The results can be ignored, because ReadIniBool writes the default when the key holds no
    // boolean word.
    ReadIniBool(SettingsKeys::Development, QStringLiteral("BroadCast"), false, BroadCast);
    ReadIniBool(SettingsKeys::Development, QStringLiteral("DebugMenu"), false, DebugMenu);
    ConfigINIFile = ReadIniString(SettingsKeys::Development, QStringLiteral("ConfigINIFile"), QString());
    ConfigINIFileETC = ReadIniString(SettingsKeys::Development, QStringLiteral("ConfigINIFileETC"), QString());
    return true;
}

void TDevIni::Close()
{
    // The file name and the values read by Open stay, so the object can be opened again.
    FIniFile.reset();
}

TConfigDB_ETC::TConfigDB_ETC()
{
    // The base constructor has already set the development file's name. A virtual call made there
    // cannot reach this class's override, so the name is set again here.
    FFileName = TConfigDB_ETC::DefaultFileName();
}

QString TConfigDB_ETC::DefaultFileName() const
{
    // Uses the extra name as it stands at this moment; a later SetExtraSettingsFileName does not
    // change an object that already exists.
    return InProgramFolder(ExtraSettingsFileName());
}

bool TConfigDB_ETC::Open()
{
    // Replaces the base version so that a section DEVELOPMENT in this file has no effect on the
    // inherited fields.
    FIniFile = std::make_unique<TIniFile>(FFileName);
    if (!FIniFile->ReadOk()) {
        FIniFile.reset();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------

QString ProgramFilePath()
{
    // A reference, so a path found here is kept for later calls. Qt can name the program file only
    // once an application object exists; until then the answer stays empty and the next call tries
    // again.
    QString& file = SettingsState().ProgramFile;
    if (file.isEmpty() && QCoreApplication::instance())
        file = QCoreApplication::applicationFilePath();
    return file;
}

QString ProgramFolder()
{
    return QFileInfo(ProgramFilePath()).absolutePath();
}

QString ProgramNameOf(const QString& programFilePath)
{
    // Without the last ending, as Windows names change the ending of
    // "Tarvix.exe"; a program file without an ending keeps its whole name.
    return QFileInfo(programFilePath).completeBaseName();
}

QString ProgramName()
{
    return ProgramNameOf(ProgramFilePath());
}

void InitSettingsFileNames(const QString& programFilePath)
{
    TSettingsState& state = SettingsState();
    // Must come first: InProgramFolder, used by the TDevIni constructor and by the lines below,
    // derives the folder from this path.
    state.ProgramFile = QFileInfo(programFilePath).absoluteFilePath();
    const QString name = ProgramNameOf(state.ProgramFile);
    state.DevIni = std::make_unique<TDevIni>();
    // Replaces the "dev.ini" name from the constructor. For /opt/x/Tarvix this is
    // /opt/x/Tarvix_Dev.ini, while the two names below stay without a folder.
    state.DevIni->SetFileName(InProgramFolder(name + QStringLiteral("_Dev.ini")));
    state.SettingsFileName = name + QStringLiteral(".cpf");
    state.ExtraSettingsFileName = name + QStringLiteral("_ETC.ini");
}

QString SettingsFileName()
{
    return SettingsState().SettingsFileName;
}

void SetSettingsFileName(const QString& fileName)
{
    SettingsState().SettingsFileName = fileName;
}

QString ExtraSettingsFileName()
{
    return SettingsState().ExtraSettingsFileName;
}

void SetExtraSettingsFileName(const QString& fileName)
{
    SettingsState().ExtraSettingsFileName = fileName;
}

bool ApplyDevelopmentSettingsFiles()
{
    TDevIni* dev = DevIni();
    // A missing or unreadable development file is the normal case and leaves both names as they
    // are.
    if (!dev || !dev->FileExists() || !dev->Open())
        return true;
    if (!dev->ConfigINIFile.isEmpty()) {
        if (MessageDlg(QStringLiteral("Development using config ini file '") + dev->ConfigINIFile + u'\'',
                       TMsgDlgType::mtInformation, mbOK) != mrOk)
            return false;
        SetSettingsFileName(dev->ConfigINIFile);
    }
    // Refusing this second message returns false with the first name already replaced.
    if (!dev->ConfigINIFileETC.isEmpty()) {
        if (MessageDlg(QStringLiteral("Development using config etc ini file '") + dev->ConfigINIFileETC + u'\'',
                       TMsgDlgType::mtInformation, mbOK) != mrOk)
            return false;
        SetExtraSettingsFileName(dev->ConfigINIFileETC);
    }
    return true;
}

void PrefixSettingsFileNameWithProgramFolder()
{
    // QDir::filePath keeps a full path as it is.
    SetSettingsFileName(InProgramFolder(SettingsFileName()));
}

TConfigDB* ConfigDB()
{
    return SettingsState().ConfigDB.get();
}

TDevIni* DevIni()
{
    return SettingsState().DevIni.get();
}

TConfigDB_ETC* ConfigDBETC()
{
    return SettingsState().ConfigDBETC.get();
}

void CreateConfigDBs()
{
    TSettingsState& state = SettingsState();
    // The TConfigDB constructor opens its file and may throw; the state then stays without it, and
    // the extra object is not made in that call. The extra object is only constructed here, and
    // its values become readable after its Open.
    if (!state.ConfigDB)
        state.ConfigDB = std::make_unique<TConfigDB>();
    if (!state.ConfigDBETC)
        state.ConfigDBETC = std::make_unique<TConfigDB_ETC>();
}

void FreeConfigDB()
{
    SettingsState().ConfigDB.reset();
}

void FreeAllConfigDBs()
{
    TSettingsState& state = SettingsState();
    // Pointers obtained earlier from the accessors end here. CreateConfigDBs does not bring
    // DevIni() back; InitSettingsFileNames does.
    state.ConfigDB.reset();
    state.ConfigDBETC.reset();
    state.DevIni.reset();
}

void SetConfigDB(std::unique_ptr<TConfigDB> configDB)
{
    // The previous object is freed, and a null argument leaves the program without application
    // settings.
    SettingsState().ConfigDB = std::move(configDB);
}

// ---------------------------------------------------------------------------

QString ReadIniString(const QString& section, const QString& key, const QString& defaultValue)
{
    const TConfigDB* db = ConfigDB();
    return db ? db->ReadIniString(section, key, defaultValue) : defaultValue;
}

QString ReadRequiredIniString(const QString& key, const QString& section)
{
    const TConfigDB* db = ConfigDB();
    // Without an object there is no file to name, so only the plain missing-value message is
    // raised.
    if (!db)
        throw EConfigDBException::MissingValue(key, section);
    return db->ReadRequiredIniString(key, section);
}

bool ReadIniBool(const QString& section, const QString& key, bool defaultValue, bool& value)
{
    if (const TConfigDB* db = ConfigDB())
        return db->ReadIniBool(section, key, defaultValue, value);
    value = defaultValue;
    return false;
}

bool IniValueExists(const QString& section, const QString& key)
{
    const TConfigDB* db = ConfigDB();
    return db && db->IniValueExists(section, key);
}

quint64 SettingsGeneration()
{
    const TConfigDB* db = ConfigDB();
    return db && db->IniFile() ? db->IniFile()->Generation() : 0;
}

bool IsCommsModuleGeneric()
{
    // ReadIniBool sets this on every path, with or without a settings object, so its result needs
    // no test.
    bool generic = true;
    ReadIniBool(SettingsKeys::Application, QStringLiteral("CommsModuleGeneric"), true, generic);
    return generic;
}
