/*
 * Creates, loads and extends the project document on top of TXMLBase. CreateProjectDocument builds
 * the skeleton of a new file, while AfterLoad takes a loaded one, caches its main nodes and has
 * CheckVersions ask the user about doubtful versions. The static helpers work on the nodes passed
 * in and keep no state, whereas FindOrAddDatabaseNodes also remembers its result in
 * FDatabaseNodes.
 */
#include "foundation/xml/XMLProject.h"

#include "foundation/core/Exceptions.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/VersionInfo.h"
#include "foundation/text/VersionObj.h"

namespace {
const QString VexconName = QStringLiteral("Vexcon");
const QString DBName = QStringLiteral("DB");
const QString DBEName = QStringLiteral("DBE");
const QString DetailsName = QStringLiteral("Details");
const QString NameName = QStringLiteral("Name");
const QString SystemAddressName = QStringLiteral("SystemAddress");
const QString UnitsName = QStringLiteral("Units");
const QString IDNumbName = QStringLiteral("IDNumb");
const QString UnitName = QStringLiteral("Unit");
const QString NoteName = QStringLiteral("Note");
const QString TwoBreaks = QStringLiteral("\r\n\r\n");

// An existing child stays where it is; a missing one is added at index 0, so after several
// additions to one parent the latest stands in front.
TXMLNode FindOrInsertFirst(TXMLNode parent, const QString& name)
{
    if (const TXMLNode found = TXMLBase::FindChildElement(parent, name, false))
        return found;
    return TXMLBase::AddElement(parent, name, 0);
}
} // namespace

const QString TXMLProject::CurrentFileVersion = QStringLiteral("1.0");

TXMLProject::TXMLProject()
{
    SetStampDateOnSave(true);
    // CheckVersions parses into both objects without testing the pointers, so they have to exist
    // before a document is loaded.
    FAppVersion = std::make_unique<TVersionObj>();
    FFileVersion = std::make_unique<TVersionObj>();
}

TXMLProject::~TXMLProject() = default;

TXMLNode TXMLProject::CreateProjectDocument()
{
    FRootNode = SetDocumentElement(VexconName);
    // The new document has no DBE element, so a node kept from an earlier load is dropped.
    FDBENode = TXMLNode();
    FDBNode = AddElement(FRootNode, DBName);
    FUnitsNode = AddElement(FDBNode, UnitsName);
    return FRootNode;
}

TXMLNode TXMLProject::FindDetailsElement(TXMLNode db)
{
    return FindChildElement(db, DetailsName, false);
}

TXMLNode TXMLProject::AddDetailsElement(TXMLNode db)
{
    return AddElement(db, DetailsName, 0);
}

TXMLNode TXMLProject::FindNameElement(TXMLNode details)
{
    return FindChildElement(details, NameName, false);
}

TXMLNode TXMLProject::AddNameElement(TXMLNode details)
{
    return AddElement(details, NameName, 0);
}

// Only a newly added counter gets the text 0; one already present keeps its value. Without a units
// element nothing is added and the result is an empty node.
TXMLNode TXMLProject::FindOrAddIDNumb(TXMLNode units)
{
    if (!units)
        return {};
    if (const TXMLNode found = FindChildElement(units, IDNumbName, false))
        return found;
    const TXMLNode added = AddElement(units, IDNumbName, 0);
    SetNodeText(added, QStringLiteral("0"));
    return added;
}

// Missing elements go in at index 0, so the order of these steps decides their order in the file.
// Starting from an empty DB element, SystemAddress ends up ahead of Name inside Details, and Units
// ahead of Details inside DB.
bool TXMLProject::FindOrAddDatabaseNodes(TXMLNode db, TProjectDatabaseNodes& nodes)
{
    if (!db)
        return false;
    nodes.DB = db;
    nodes.Details = FindDetailsElement(db);
    if (!nodes.Details)
        nodes.Details = AddDetailsElement(db);
    nodes.Name = FindNameElement(nodes.Details);
    if (!nodes.Name)
        nodes.Name = AddNameElement(nodes.Details);
    nodes.SystemAddress = FindOrInsertFirst(nodes.Details, SystemAddressName);
    nodes.Units = FindOrInsertFirst(db, UnitsName);
    nodes.IDNumb = FindOrAddIDNumb(nodes.Units);
    // Kept for DatabaseNodes(); when `db` is empty the early return leaves the previous set in
    // place.
    FDatabaseNodes = nodes;
    return true;
}

TXMLNode TXMLProject::AddUnitElement(TXMLNode units)
{
    return AddElement(units, UnitName);
}

TXMLNode TXMLProject::InsertUnitElement(TXMLNode units, int index)
{
    return AddElement(units, UnitName, index);
}

// Missing parts are created, so this call can change the document. GetUnitAttributes only looks.
bool TXMLProject::GetUnitNodeParts(TXMLNode unit, TProjectUnitNodes& parts)
{
    if (!unit)
        return false;
    parts.Type = FindOrAddAttribute(unit, QStringLiteral("Type"), false);
    parts.Name = FindOrAddAttribute(unit, QStringLiteral("name"), false);
    parts.ID = FindOrAddAttribute(unit, QStringLiteral("ID"), false);
    parts.Note = FindOrAddChildElement(unit, NoteName, false);
    return true;
}

// True needs all three attributes. On false, `attributes` holds whichever were found, or its
// earlier content when `unit` is empty.
bool TXMLProject::GetUnitAttributes(TXMLNode unit, TProjectUnitAttributes& attributes)
{
    if (!unit)
        return false;
    attributes.Name = FindAttribute(unit, QStringLiteral("name"), false);
    attributes.ID = FindAttribute(unit, QStringLiteral("ID"), false);
    attributes.Type = FindAttribute(unit, QStringLiteral("Type"), false);
    return attributes.Name && attributes.ID && attributes.Type;
}

void TXMLProject::AfterLoad()
{
    FRootNode = DocumentElement();
    // Cleared before anything is looked up, so that no node of a previous document remains when
    // the load ends early or throws.
    FDBNode = FDBENode = FUnitsNode = TXMLNode();
    FDatabaseNodes = {};
    if (FRootNode && QString::fromUtf8(FRootNode.name()) == VexconName) {
        FDBNode = FindChildElement(FRootNode, DBName, true);
        FDBENode = FindChildElement(FRootNode, DBEName, true);
        // With both DB and DBE, or with neither, the load ends here without an error or a version
        // check, and FUnitsNode stays empty. Below this point exactly one of the two exists.
        if (bool(FDBNode) == bool(FDBENode))
            return;
        // Declining the prompt abandons the load with EUserAbort. With the skip flag set, the
        // versions are not even parsed.
        if (!FSkipVersionCheck && !CheckVersions())
            throw EUserAbort();
        if (FDBNode) {
            FUnitsNode = FindChildElement(FDBNode, UnitsName, true);
            if (FUnitsNode)
                return;
        }
    }
    // Reached without a root element, with a root of another name, with DBE alone, or with a DB
    // that lacks Units.
    throw EProjectLoadXML(QStringLiteral("Error loading project file '") + HeldFileName() + QStringLiteral("'"));
}

// Gathers all objections into one text, so the user is asked once at most, and not at all when
// there are none.
bool TXMLProject::CheckVersions()
{
    QString warning;
    const QString appText = ReadAppVersionAttr();
    const QString fileText = ReadFileVersionAttr();
    const bool appParsed = FAppVersion->Parse(appText);
    const bool fileParsed = FFileVersion->Parse(fileText);

    const QString brand = ReadBrandAttr();
    if (!brand.isEmpty())
        warning += QStringLiteral("This file is a '") + brand + QStringLiteral("' configuration database!") + TwoBreaks;

    if (appParsed) {
        const QString version = FAppVersion->ToText();
        // A negative order means the stored version is lower than the running program's. Equal
        // versions add nothing.
        const int order = FAppVersion->CompareWithText(GetProgramVersionText());
        if (order < 0)
            warning += QStringLiteral("This configuration database has been modified by an older version of "
                                      "configuration software. (") +
                       version + QStringLiteral(")") + TwoBreaks;
        else if (order > 0)
            warning += QStringLiteral("This configuration database has been modified by a newer version of "
                                      "configuration software. (") +
                       version + QStringLiteral(")") + TwoBreaks;
    } else
        warning += QStringLiteral("Unable to determine application version of configuration database!") + TwoBreaks;

    if (fileParsed) {
        const QString version = FFileVersion->ToText();
        // The file format is measured against CurrentFileVersion, not the program version: a
        // stored 0.9 against 1.0 gives a negative order and the older-format warning.
        const int order = FFileVersion->CompareWithText(CurrentFileVersion);
        if (order < 0)
            warning += QStringLiteral("The configuration database has an older file format version. (") + version +
                       QStringLiteral("), The current version is ") + CurrentFileVersion + TwoBreaks;
        else if (order > 0)
            warning += QStringLiteral("The configuration database has an newer file format version. (") + version +
                       QStringLiteral("), The current version is ") + CurrentFileVersion + TwoBreaks;
    } else
        warning += QStringLiteral("Unable to determine file version of configuration database!") + TwoBreaks;

    if (warning.isEmpty())
        return true;
    warning += QStringLiteral("It is advisable to make a backup copy of the configuration database before "
                              "continuing!") +
               TwoBreaks + QStringLiteral("Continue?");
    // Any answer other than Yes counts as a refusal.
    return MessageDlg(warning, TMsgDlgType::mtWarning, mbYes | mbCancel) == mrYes;
}

// Writes the same two values that CheckVersions compares with; keep the two methods in step.
void TXMLProject::StampVersions()
{
    SetAppVersion(GetProgramVersionText());
    SetFileVersion(CurrentFileVersion);
}
