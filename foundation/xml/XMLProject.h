// The project's XML file, Config.Dat: the root `Vexcon` with the program and
// file-format versions and the save date, the `DB` element with the project
// details and the unit list.
#pragma once

#include "foundation/xml/XMLBase.h"

// The elements of the project's data, in this order.
struct TProjectDatabaseNodes
{
    TXMLNode DB;
    TXMLNode Details;
    TXMLNode Name;
    TXMLNode SystemAddress;
    TXMLNode Units;
    TXMLNode IDNumb;
};

// The attributes and the note of one `Unit` element.
struct TProjectUnitNodes
{
    TXMLAttribute Type;
    TXMLAttribute Name;
    TXMLAttribute ID;
    TXMLNode Note;
};

struct TProjectUnitAttributes
{
    TXMLAttribute Type;
    TXMLAttribute Name;
    TXMLAttribute ID;
};

class TXMLProject : public TXMLBase
{
public:
    // The file-format version this program writes.
    static const QString CurrentFileVersion;

    TXMLProject();
    ~TXMLProject() override;

    // The document when it is the project's XML file; nil otherwise.
    static TXMLProject* AsXMLProject(TXMLBase* document) { return document ? document->ProjectDocument() : nullptr; }
    TXMLProject* ProjectDocument() final { return this; }

    // A new document: `Vexcon`, `DB` under it and `Units` under `DB`.
    TXMLNode CreateProjectDocument();
    // Finds or inserts (as first children) the details, name, system address,
    // units and unit counter elements under `db`; false without `db`.
    bool FindOrAddDatabaseNodes(TXMLNode db, TProjectDatabaseNodes& nodes);

    static TXMLNode FindDetailsElement(TXMLNode db);
    static TXMLNode AddDetailsElement(TXMLNode db);
    static TXMLNode FindNameElement(TXMLNode details);
    static TXMLNode AddNameElement(TXMLNode details);
    static TXMLNode FindOrAddIDNumb(TXMLNode units);
    static TXMLNode AddUnitElement(TXMLNode units);
    static TXMLNode InsertUnitElement(TXMLNode units, int index);
    static bool GetUnitNodeParts(TXMLNode unit, TProjectUnitNodes& parts);
    static bool GetUnitAttributes(TXMLNode unit, TProjectUnitAttributes& attributes);

    void AfterLoad() override;
    bool StoresAppVersion() const override { return true; }
    bool StoresFileVersion() const override { return true; }
    bool CheckVersions() override;
    void StampVersions() override;

    TXMLNode RootNode() const { return FRootNode; }
    TXMLNode DBNode() const { return FDBNode; }
    TXMLNode DBENode() const { return FDBENode; }
    TXMLNode UnitsNode() const { return FUnitsNode; }
    const TProjectDatabaseNodes& DatabaseNodes() const { return FDatabaseNodes; }
    bool SkipVersionCheck() const { return FSkipVersionCheck; }
    void SetSkipVersionCheck(bool skip) { FSkipVersionCheck = skip; }

private:
    TXMLNode FRootNode;
    TXMLNode FDBNode;
    TXMLNode FDBENode;
    TXMLNode FUnitsNode;
    TProjectDatabaseNodes FDatabaseNodes;
    bool FSkipVersionCheck = false;
};
