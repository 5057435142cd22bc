// The program's settings files.
//
// Three read-only files lie beside the program and are named after the
// program file, so a renamed copy of the program reads settings of its new
// name:
// - the application settings "<name>.cpf" (`TConfigDB`, `ConfigDB()`): program
//   settings and the unit type descriptions;
// - the development settings "<name>_Dev.ini" (`TDevIni`, `DevIni()`):
//   switches for development builds of a configuration;
// - the extra window settings "<name>_ETC.ini" (`TConfigDB_ETC`,
//   `ConfigDBETC()`): when present, its section WIN takes the place of the
//   application settings' section WIN.
#pragma once

#include "foundation/core/Exceptions.h"
#include "foundation/settings/IniFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// Section and key names the foundation itself reads.
namespace SettingsKeys {
inline const QString Application = QStringLiteral("APPLICATION");
inline const QString Win = QStringLiteral("WIN");
inline const QString Misc = QStringLiteral("MISC");
inline const QString Development = QStringLiteral("DEVELOPMENT");
inline const QString UnitTypes = QStringLiteral("Unit_Types");
inline const QString ProtocolTypes = QStringLiteral("PROTOCOL_TYPES");
} // namespace SettingsKeys

// Base of the three settings files: the file object and the typed reads.
class TINIBase
{
public:
    TINIBase();
    virtual ~TINIBase();
    TINIBase(const TINIBase&) = delete;
    TINIBase& operator=(const TINIBase&) = delete;

    // The file object; nullptr while a development or extra file is closed.
    TIniFile* IniFile() const { return FIniFile.get(); }

    // The value text, or the default when the key is missing.
    QString ReadIniString(const QString& section, const QString& key, const QString& defaultValue) const;
    // True when the key holds a boolean word: "YES", "TRUE", "ON" give true,
    // "NO", "FALSE", "OFF" give false (trimmed, any case). A missing key, an
    // empty value or any other text sets `value` to the default and gives false.
    bool ReadIniBool(const QString& section, const QString& key, bool defaultValue, bool& value) const;

protected:
    std::unique_ptr<TIniFile> FIniFile;
};

// The application settings file.
class TConfigDB : public TINIBase
{
public:
    // Opens the file named by SettingsFileName().
    TConfigDB();
    // Opens the given file; raises EConfigDBException "Unable to open
    // configuration file - " + path when it exists but cannot be read.
    explicit TConfigDB(const QString& fileName);

    // The value text; a missing key or an empty value raises
    // EConfigDBException. Note the order: key first. A key or section the
    // file lacks is damage of the file: the message goes on to name the
    // file and the section (DamageText) and asks for the file again.
    QString ReadRequiredIniString(const QString& key, const QString& section) const;
    bool IniValueExists(const QString& section, const QString& key) const;
    // The keys prefix + "0", prefix + "1", ... up to the first one that is
    // missing or empty, each value split at commas (double quotes group).
    QList<QStringList> ReadIniNumberedLists(const QString& section, const QString& prefix) const;
    // The key names of a section.
    QStringList ReadSection(const QString& section) const;
    // The section's lines "key=value".
    QStringList ReadSectionValues(const QString& section) const;

    bool IniFileExists() const;
    QString GetFileName() const;
    // What shows the file damaged (cut short or overwritten), for a message
    // after "is damaged: "; empty when none of it does. A line that is no
    // section, key or comment, or a section that the unit types or the
    // protocol types name and the file lacks, is damage.
    QString DamageDescription() const;
    // "The settings file '<path>' is damaged: " + damage + ".".
    QString DamageText(const QString& damage) const;
    // What the user is asked to do about a damaged settings file.
    static QString ReinstallText();
};

// The development settings file.
class TDevIni : public TINIBase
{
public:
    TDevIni();

    // The file name at creation: the program folder and "dev.ini".
    virtual QString DefaultFileName() const;

    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& fileName) { FFileName = fileName; }

    // True when the file exists; false also on any error.
    bool FileExists() const;
    // Opens the file and reads the section DEVELOPMENT; false on any error.
    virtual bool Open();
    void Close();

    bool BroadCast = false;
    bool DebugMenu = false;
    QString ConfigINIFile;
    QString ConfigINIFileETC;

protected:
    QString FFileName;
};

// The extra window settings file; its development values are not read.
class TConfigDB_ETC : public TDevIni
{
public:
    TConfigDB_ETC();

    // The program folder and ExtraSettingsFileName().
    QString DefaultFileName() const override;
    bool Open() override;
};

// The program file, set once at start-up (InitSettingsFileNames).
QString ProgramFilePath();
// The program file's folder, without a closing separator.
QString ProgramFolder();
// The program file's name without its ending ("Tarvix" for /opt/x/Tarvix or
// C:\x\Tarvix.exe).
QString ProgramName();
// The name of the program file at `programFilePath` without its ending.
QString ProgramNameOf(const QString& programFilePath);

// Names at program start, before any window exists: records the program
// file, creates DevIni() on "<program path without ending>_Dev.ini", and
// sets SettingsFileName() to "<program name>.cpf" and
// ExtraSettingsFileName() to "<program name>_ETC.ini" (both without folder).
void InitSettingsFileNames(const QString& programFilePath);

QString SettingsFileName();
void SetSettingsFileName(const QString& fileName);
QString ExtraSettingsFileName();
void SetExtraSettingsFileName(const QString& fileName);

// At the start of the main window: when the development file exists and
// opens, a non-empty ConfigINIFile is announced ("Development using config
// ini file '" + name + "'") and replaces SettingsFileName(), and a non-empty
// ConfigINIFileETC is announced likewise ("Development using config etc ini
// file '...'") and replaces ExtraSettingsFileName(). False when an
// announcement was not closed with OK: the program ends.
bool ApplyDevelopmentSettingsFiles();
// Puts the program folder in front of SettingsFileName() unless it is a
// full path already.
void PrefixSettingsFileNameWithProgramFolder();

// The three settings objects; nullptr until created.
TConfigDB* ConfigDB();
TDevIni* DevIni();
TConfigDB_ETC* ConfigDBETC();
// Creates ConfigDB() and ConfigDBETC() when they do not exist yet.
void CreateConfigDBs();
// Frees ConfigDB() (the main window does so when a project closes).
void FreeConfigDB();
// Frees all three objects (program end, tests).
void FreeAllConfigDBs();
// Replaces ConfigDB() (tests, or a settings file chosen elsewhere).
void SetConfigDB(std::unique_ptr<TConfigDB> configDB);

// Reads of the application settings ConfigDB(): the default (or the
// exception) without a settings object.
QString ReadIniString(const QString& section, const QString& key, const QString& defaultValue);
QString ReadRequiredIniString(const QString& key, const QString& section);
bool ReadIniBool(const QString& section, const QString& key, bool defaultValue, bool& value);
bool IniValueExists(const QString& section, const QString& key);
// The number of the application settings' text as it stands (TIniFile::
// Generation); 0 without a settings object. It changes whenever the
// settings object is replaced or its file read again or written, so that
// what was read from it may be kept until then.
quint64 SettingsGeneration();

// The boolean word CommsModuleGeneric of APPLICATION; true when the key is
// missing, holds no boolean word, or no settings object exists.
bool IsCommsModuleGeneric();
