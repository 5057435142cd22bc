// The unit base's configuration (TUnitBase): the configuration versions it
// supports, the comparison of a configuration with the unit before a load or
// an update, and the unit configuration files it loads and saves.
#include "project/units/UnitBaseObject.h"

#include "foundation/services/Prompt.h"
#include "foundation/text/StringDef.h"
#include "foundation/text/Utilities.h"

#include <QFileInfo>

#include <exception>
#include <memory>

namespace {

// Compares a configuration with the unit, asks the user before values change, and moves
// configurations between the unit and XML files, text or byte buffers. A file load passes from the
// method that picks a starting folder to LoadConfigurationFileAs, which checks the version and
// then calls ReadConfiguration; a save takes the matching path down to WriteToConfiguration. The
// load methods do not call the confirm methods, so asking first is up to the caller. The last used
// folder is kept in the unit and first taken from the unit list.
const QString RadioNetworkName = QStringLiteral("IPRadio0");

} // namespace

// ---- Configuration versions ----------------------------------------------------------------------

TConfigVersionRec TUnitBase::GetConfigVersion() const
{
    return FConfigVersionRec;
}

bool TUnitBase::IsConfigVersionSupported(qint32 versionWord) const
{
    return FSupportedConfigVersions.contains(versionWord);
}

// The message is written only on failure, so a caller may test either the result or whether the
// message is still empty.
bool TUnitBase::CheckFormatVersion(qint32 versionWord, QString& message) const
{
    if (IsConfigVersionSupported(versionWord))
        return true;
    message = QStringLiteral("This configuration/format version (") + VersionWordToText(quint16(versionWord)) +
              QStringLiteral(") is not supported!") + CRLF + CRLF +
              QStringLiteral("There may be another version of this software which will support it.");
    return false;
}

// ---- Comparing configurations ---------------------------------------------------------------------

QString TUnitBase::RadioAddressText() const
{
    // A missing network list and a missing radio both give an empty text, so callers that must
    // tell "no radio" from "no address" look the network up themselves.
    const IUnitNetwork* radio = FNetworkInformation ? FNetworkInformation->FindByName(RadioNetworkName) : nullptr;
    return radio ? IPAddressToText(radio->GetIPAddress()) : QString();
}

// Returns mrOk without asking when nothing would change and the record has a device name;
// otherwise the result is the user's answer. A version that is invalid or unsupported throws
// before any question is shown.
int TUnitBase::ConfirmConfigurationLoad(const TDeviceInfoRec& record)
{
    QString message;
    // The result of CheckFormatVersion is not needed: it fills the message exactly when it fails,
    // and the test below throws on any text.
    if (record.VersionValid)
        CheckFormatVersion(record.ConfigVersion, message);
    else
        message = QStringLiteral("There is an error in the configuration/format version information. ") + CRLF + CRLF +
                  QStringLiteral("This configuration can not be loaded");
    if (!message.isEmpty())
        throw Exception(message);

    QString lines;
    // The name compared and shown is the one MakeUniqueName gives, not the raw name in the record.
    const QString newName = MakeUniqueName(record.DeviceName);
    if (!newName.isEmpty() && newName != GetUnitName())
        lines += FormatChangeLine(QStringLiteral("Name: "), GetUnitName(), newName) + CRLF;
    const bool hasRadio = FNetworkInformation && FNetworkInformation->FindByName(RadioNetworkName);
    const QString radioAddress = RadioAddressText();
    if (hasRadio && !record.RadioIPAddressText.isEmpty() && record.RadioIPAddressText != radioAddress)
        lines += FormatChangeLine(QStringLiteral("Radio IP Address: "), radioAddress, record.RadioIPAddressText) + CRLF;

    QString text;
    if (!lines.isEmpty()) {
        text = QStringLiteral("The configuration being loaded will change the following configuration value(s).") +
               CRLF + CRLF + lines + CRLF + CRLF;
        if (!record.ConfigVersionText.isEmpty())
            text += QStringLiteral("Configuration version: ") + record.ConfigVersionText + CRLF + CRLF;
        text += QStringLiteral("Continue with configuration load?");
    } else {
        // No differences were found, but that also happens with a blank record, so a missing
        // device name still needs the user's consent.
        if (!record.DeviceName.isEmpty())
            return mrOk;
        text = QStringLiteral("The configuration being loaded may be blank or unitialised.") + CRLF + CRLF +
               QStringLiteral("The Device Name has not been Set.") + CRLF + CRLF +
               QStringLiteral("Continue with Load ?");
    }
    return MessageDlg(text, TMsgDlgType::mtWarning, mbOKCancel);
}

int TUnitBase::ConfirmConfigurationUpdate(const TDeviceInfoRec& record)
{
    return ListConfigurationChanges(record, GetConfigVersion());
}

// The direction is the reverse of ConfirmConfigurationLoad: the record holds the device's present
// values and the unit holds the new ones. With "A" in the record and "B" in the unit, the line is
// formatted from "A" to "B". Without differences it returns mrOk and shows no dialog.
int TUnitBase::ListConfigurationChanges(const TDeviceInfoRec& record, TConfigVersionRec version)
{
    CheckMappingsForVersion(version);
    QString lines;
    if (!record.DeviceName.isEmpty() && record.DeviceName != GetUnitName())
        lines += FormatChangeLine(QStringLiteral("Name: "), record.DeviceName, GetUnitName()) + CRLF;
    const bool hasRadio = FNetworkInformation && FNetworkInformation->FindByName(RadioNetworkName);
    const QString radioAddress = RadioAddressText();
    // Here an empty address in the record does count: if the unit's radio has an address, the
    // update is listed as changing it.
    if (hasRadio && record.RadioIPAddressText != radioAddress)
        lines += FormatChangeLine(QStringLiteral("Radio IP Address: "), record.RadioIPAddressText, radioAddress) + CRLF;
    if (lines.isEmpty())
        return mrOk;
    QString text =
        QStringLiteral("This device configuration update will change the following configuration value(s).") + CRLF +
        CRLF + lines;
    if (!record.ConfigVersionText.isEmpty())
        text += QStringLiteral("Current configuration version: ") + record.ConfigVersionText + CRLF + CRLF;
    text += CRLF + CRLF + QStringLiteral("Continue with device configuration update?");
    return MessageDlg(text, TMsgDlgType::mtWarning, mbOKCancel);
}

bool TUnitBase::CheckConfigurationFile(const TDeviceInfoRec&)
{
    return true;
}

bool TUnitBase::CheckConnectedDevice(const TDeviceInfoRec&)
{
    return true;
}

bool TUnitBase::CheckConfigurationVersion(const TDeviceInfoRec&)
{
    return true;
}

bool TUnitBase::CheckDeviceRecord(const TDeviceInfoRec&)
{
    return true;
}

void TUnitBase::CheckMappingsForVersion(TConfigVersionRec) {}

// ---- Unit configuration files -----------------------------------------------------------------------

namespace {

QString FolderWithSeparator(const QString& folder)
{
    // An empty folder stays empty, as adding a separator would turn it into the root "/". "C:/cfg"
    // becomes "C:/cfg/", while "C:/cfg/" and "C:\cfg\" are returned as they are.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

} // namespace

// Works on a copy of the name, so the caller does not learn which file a dialog picked;
// LoadConfigurationFileAs reports it.
bool TUnitBase::LoadConfigurationFile(QObject* form, const QString& fileName, bool withDialog)
{
    QString chosen = fileName;
    return LoadConfigurationFileAs(form, chosen, withDialog);
}

// False means that the dialog gave no document; a failed check throws instead. On entry chosen is
// the file or starting path, on success the file loaded.
bool TUnitBase::LoadConfigurationFileAs(QObject* form, QString& chosen, bool withDialog)
{
    // Kept because the dialog may overwrite chosen, while the errors below name the path first
    // asked for.
    const QString fileName = chosen;
    std::unique_ptr<TUnitConfigDocument> document = CreateConfigDocument(form);
    if (!document)
        throw EUnitXMLConfigReadError(fileName, GetTypeName());
    if (withDialog) {
        if (!document->OpenWithDialog(chosen))
            return false;
    } else {
        try {
            document->LoadFromFile(fileName);
        } catch (const std::exception&) {
            // Whatever standard exception the load raises, callers see one error type that names
            // the file and the unit type.
            throw EUnitXMLConfigReadError(fileName, GetTypeName());
        }
    }
    const TXMLNode root = document->DocumentElement();
    if (!root)
        throw EUnitXMLConfigReadError(document->FileName().isEmpty() ? chosen : document->FileName(), GetTypeName());
    const TDeviceInfoRec record = document->ReadDeviceInfo(GetTypeName());
    // Both version checks come before ReadConfiguration, so a rejected file leaves the unit's
    // tables unread. Validity is tested first, since the number counts only if it could be read.
    if (!record.VersionValid)
        throw EUnitXMLConfigReadError(QStringLiteral("Invalid configuration format version"));
    if (!IsConfigVersionSupported(record.ConfigVersion))
        throw EUnitXMLConfigReadError(QStringLiteral("Unsupported configuration version"));
    TConfigVersionRec version;
    version.VersionNumber = record.ConfigVersion;
    {
        // A unit's tables name other units by ID, row by row.
        const TUnitListLookups lookups(GetUnitList());
        ReadConfiguration(document.get(), root, true, version);
    }
    // The document's own name wins over the requested one, as LoadConfigurationFileFrom takes the
    // folder to remember from chosen.
    if (!document->FileName().isEmpty())
        chosen = document->FileName();
    return true;
}

// An empty file name starts from the last folder. The folder is remembered only after a successful
// load: a cancel returns early and an exception skips the line. Loading "/cfg/a.xml" stores
// "/cfg".
bool TUnitBase::LoadConfigurationFileFrom(QObject* form, const QString& fileName, bool withDialog)
{
    QString chosen = fileName.isEmpty() ? FolderWithSeparator(GetLastConfigFolder()) : fileName;
    if (!LoadConfigurationFileAs(form, chosen, withDialog))
        return false;
    SetLastConfigFolder(QFileInfo(chosen).absolutePath());
    return true;
}

bool TUnitBase::SaveUnitConfigurationFile(QObject* form, const QString& fileName, TConfigVersionRec version)
{
    QString chosen = fileName;
    return SaveUnitConfigurationFileAs(form, chosen, version);
}

// Always asks for the file through the dialog. True means that a file was chosen; it is written
// only if WriteToConfiguration gave a root.
bool TUnitBase::SaveUnitConfigurationFileAs(QObject* form, QString& chosen, TConfigVersionRec version)
{
    std::unique_ptr<TUnitConfigDocument> document = CreateConfigDocument(form);
    if (!document)
        return false;
    bool newFile = false;
    if (!document->SelectFileWithDialog(chosen, false, true, newFile))
        return false;
    document->SetAutoIndent();
    document->Clear();
    // Built only to be saved.
    document->SetRowsAsText(true);
    TXMLNode root;
    WriteToConfiguration(document.get(), TXMLNode(), true, version, root);
    if (root)
        document->SaveToFile(chosen);
    return true;
}

bool TUnitBase::SaveUnitConfigurationFileTo(QObject* form, const QString& fileName, TConfigVersionRec version)
{
    QString chosen = fileName.isEmpty() ? FolderWithSeparator(GetLastConfigFolder()) : fileName;
    if (!SaveUnitConfigurationFileAs(form, chosen, version))
        return false;
    SetLastConfigFolder(QFileInfo(chosen).absolutePath());
    return true;
}

void TUnitBase::ReadConfigurationText(QObject* form, const QString& text, TConfigVersionRec version)
{
    ReadConfigurationBytes(form, text.toUtf8(), version);
}

// The version comes from the caller and is not checked against the supported ones here, unlike in
// a file load.
void TUnitBase::ReadConfigurationBytes(QObject* form, const QByteArray& bytes, TConfigVersionRec version)
{
    std::unique_ptr<TUnitConfigDocument> document = CreateConfigDocument(form);
    if (!document)
        throw EUnitXMLConfigReadError(QString());
    document->LoadFromBytes(bytes);
    const TUnitListLookups lookups(GetUnitList());
    ReadConfiguration(document.get(), document->DocumentElement(), true, version);
}

// Bytes already in the stream are loaded first, so the configuration is written into that
// document; an empty stream starts from a new one. The stream is replaced only when there is a
// root, and otherwise keeps its bytes.
bool TUnitBase::WriteUnitConfigurationToStream(QObject* form, QByteArray& stream, TConfigVersionRec version)
{
    std::unique_ptr<TUnitConfigDocument> document = CreateConfigDocument(form);
    if (!document)
        return false;
    if (!stream.isEmpty())
        document->LoadFromBytes(stream);
    // Built only to be saved.
    document->SetRowsAsText(true);
    TXMLNode root;
    WriteToConfiguration(document.get(), TXMLNode(), true, version, root);
    if (root)
        stream = document->SaveToBytes();
    return true;
}

QString TUnitBase::GetLastConfigFolder()
{
    // Filled on first use, and asked for again as long as the list has no folder either.
    if (FLastConfigFolder.isEmpty())
        if (const IUnitList* list = GetUnitList())
            FLastConfigFolder = list->GetLastConfigFolder();
    return FLastConfigFolder;
}

void TUnitBase::SetLastConfigFolder(const QString& folder)
{
    FLastConfigFolder = folder;
    IUnitList* list = GetUnitList();
    // The list takes a folder only while it has none. If one unit stores "/a" and another then
    // "/b", the list still offers "/a" while the second unit keeps "/b".
    if (list && list->GetLastConfigFolder().isEmpty())
        list->SetLastConfigFolder(folder);
}

// Gives no root, and with that answer WriteToConfiguration writes nothing and leaves its ownNode
// null.
bool TUnitBase::ReadConfigurationXML(TXMLBase*, TXMLNode& root)
{
    root = TXMLNode();
    return false;
}

void TUnitBase::BuildConfigurationXML(TXMLBase* document, TXMLNode root, bool deep, TConfigVersionRec version)
{
    // Everything written here belongs to the parts below the unit, so a shallow write adds
    // nothing.
    if (!deep)
        return;
    TXMLNode own;
    if (FMappingContainer)
        FMappingContainer->WriteToConfiguration(document, root, deep, version, own);
    if (FN8IOList)
        FN8IOList->WriteToConfiguration(document, root, deep, version, own);
}

// Reads the parts in the order BuildConfigurationXML writes them. The deep flag is handed on
// rather than tested here, so each part decides what a shallow read means.
void TUnitBase::ReadConfiguration(TXMLBase* document, TXMLNode ownNode, bool deep, TConfigVersion version)
{
    if (!document)
        throw EUnitXMLConfigReadError(QString());
    if (FMappingContainer) {
        TXMLNode own;
        FMappingContainer->LoadConfiguration(document, ownNode, own, deep, version);
    }
    if (FN8IOList)
        FN8IOList->ReadConfiguration(document, ownNode, deep, version);
}

void TUnitBase::WriteToConfiguration(TXMLBase* document, TXMLNode, bool deep, TConfigVersion version, TXMLNode& ownNode)
{
    // Cleared first, so that a node left over from the caller is not taken for a written root; the
    // save methods decide by it whether to store anything.
    ownNode = TXMLNode();
    TXMLNode root;
    if (ReadConfigurationXML(document, root) && root) {
        BuildConfigurationXML(document, root, deep, version);
        ownNode = root;
    }
}
