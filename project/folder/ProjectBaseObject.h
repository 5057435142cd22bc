// The model-object side of the project: the owner of the unit list and the
// binding of the project to its XML file, Config.Dat.
//
// Under the document's `DB` element the project base keeps
//   Details/Name           the project name as the file holds it
//   Details/SystemAddress  the system address as the file holds it
//   ESecEn                 "1" or "0": the security code is enabled
//   ESecCode               the security code, two hex digits per byte
// and the unit list keeps its own elements under `Units`. The file is
// written in UTF-16.
//
// The unit list is created through the class installed in
// `UnitListClassSeam` (the project's own TUnits unless another is
// installed); without one the project has no unit list and every step that
// would reach it is passed over.
#pragma once

#include "foundation/objects/ObjectBase.h"
#include "foundation/services/Seam.h"
#include "foundation/xml/XMLProject.h"

#include <QString>

#include <memory>

class TFieldAnsiString;
class TFieldBoolean;
class TObjectListBase;
class TProjectBase;

// What the project asks of its unit list. The unit list class implements it;
// its constructor is installed in UnitListClassSeam.
class IProjectUnitList
{
public:
    virtual ~IProjectUnitList();

    // The list as a model object: the owner of the units.
    virtual TObjectListBase* GetListObject() = 0;
    // Binds the list to the project document's `Units` element (nothing
    // while the project has no document).
    virtual void BindToProjectDocument() = 0;
    // Loads the list from its element; deep: the units as well.
    virtual void LoadUnitsFromDatabase(bool deep) = 0;
    // Loads the project's units from its open tables and Config.Dat, with
    // their I/O, addresses and mappings (after the tables are open).
    virtual void Load() = 0;
    // After an opened project's load: every mapping of every unit registers
    // its destination output as in use. Nothing here.
    virtual void MarkMappedOutputs();
};

// The constructor of the unit list: a new list for that project.
using TUnitListClass = std::unique_ptr<IProjectUnitList> (*)(TProjectBase& project);
// The project's own unit list (TUnits).
std::unique_ptr<IProjectUnitList> CreateProjectUnitList(TProjectBase& project);
// The unit list class (nullptr: none); the project's own list unless another
// is installed.
TSeam<TUnitListClass>& UnitListClassSeam();

class TProjectBase : public TObjectBase
{
public:
    // No owner; `name` is the project name until a document is read.
    explicit TProjectBase(const QString& name);
    ~TProjectBase() override;

    // ---- Fields ----
    qint32 GetXMLSystemAddress() const { return FXMLSystemAddress; }
    void SetXMLSystemAddress(qint32 address) { FXMLSystemAddress = address; }
    const QString& GetXMLName() const { return FXMLName; }
    void SetXMLName(const QString& name) { FXMLName = name; }
    TFieldBoolean* ESecEn() const { return FESecEn; }
    TFieldAnsiString* ESecCode() const { return FESecCode; }
    // Config.Dat stays open (and locked) between loads and saves.
    bool GetKeepFileOpen() const { return FKeepFileOpen; }
    void SetKeepFileOpen(bool keep) { FKeepFileOpen = keep; }
    // The unit list; nullptr when no unit list class is registered.
    IProjectUnitList* GetUnits() const { return FUnits.get(); }

    // ---- The document ----
    // The document when it is a project document, else nullptr.
    TXMLProject* GetXMLProject() const;
    bool HasDocument() const { return FDocumentHolder != nullptr; }
    // A new project document that skips its own version question; it
    // becomes this object's document (its root the database node).
    void CreateDocument();
    // Builds and saves a new Config.Dat at `fileName`.
    void NewDocument(const QString& fileName);
    // Opens the Config.Dat at `fileName` and reads the project's values from
    // it (not the units'), or builds a new one when there is no such file. A
    // file that is not a project file raises EProjectLoadXML.
    void OpenDocument(const QString& fileName);
    // Releases the file and frees the document; the reference is cleared
    // even when closing fails. Errors pass on.
    void FreeDocument();

    // ---- Binding ----
    // An empty project document with the details and unit elements; the unit
    // list binds to it.
    void InitNewDocument() override;
    // Binds to the loaded document's `DB` element and adds the details and
    // unit elements it lacks.
    void AttachLoadedDocument() override;
    // Name and system address from `Details` (a system address that is no
    // integer reads 0), then the security fields; deep: the unit list too.
    void LoadFromDatabase(bool deep) override;
    // Name, system address and the security fields into the document;
    // not deep: the file is saved. The unit list saves its own elements.
    void SaveToDatabase(bool deep) override;

private:
    // A document for the file (not loaded yet), and a new document written
    // to it.
    void CreateDocumentFor(const QString& fileName);
    void SaveNewDocument();
    qint32 FXMLSystemAddress = 0;
    QString FXMLName;
    TFieldBoolean* FESecEn = nullptr;
    TFieldAnsiString* FESecCode = nullptr;
    bool FKeepFileOpen = false;
    std::unique_ptr<TXMLBase> FDocumentHolder;
    std::unique_ptr<IProjectUnitList> FUnits;
};
