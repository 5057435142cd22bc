/*
 * Moves the project's name, system address and two security fields between memory and one XML
 * document, and opens or creates the file behind that document. Both ways begin with
 * CreateDocumentFor; an absent file then goes through SaveNewDocument, a present one through Load,
 * AttachLoadedDocument and LoadFromDatabase. Loads and saves work on whatever node is currently
 * bound, so the binding has to reach the `DB` element before either runs. The unit list is
 * optional and is tested for null before it is called.
 */
#include "project/folder/ProjectBaseObject.h"

#include "foundation/objects/FieldDynamic.h"
#include "foundation/text/TextConversions.h"

namespace {

const QString Utf16 = QStringLiteral("UTF-16");
const QString SystemAddressName = QStringLiteral("SystemAddress");

// Runs a step of the destructor; a failure does not stop the next.
template <class F> void Quietly(F&& step) noexcept
{
    // An exception leaving a noexcept function ends the program, so everything is swallowed here,
    // including types not derived from std::exception.
    try {
        step();
    } catch (...) {
    }
}

} // namespace

IProjectUnitList::~IProjectUnitList() = default;

void IProjectUnitList::MarkMappedOutputs() {}

TSeam<TUnitListClass>& UnitListClassSeam()
{
    // Built at the first call, so code running during static initialization can already reach it;
    // later calls get the same object.
    static TSeam<TUnitListClass> seam(&CreateProjectUnitList);
    return seam;
}

TProjectBase::TProjectBase(const QString& name) : TObjectBase(nullptr), FXMLName(name)
{
    // The list receives a project still under construction: FXMLName is set, but both security
    // fields are null until the lines below.
    if (const TUnitListClass unitListClass = UnitListClassSeam().Get())
        FUnits = unitListClass(*this);

    FESecCode = NewField<TFieldAnsiString>(QStringLiteral("ESecCode"));
    FESecCode->SetDatabaseElementName(QStringLiteral("ESecCode"));
    FESecCode->SetInConfig(false);
    FESecCode->SetHexEncoded(true);

    FESecEn = NewField<TFieldBoolean>(QStringLiteral("ESecEn"));
    FESecEn->SetDatabaseElementName(QStringLiteral("ESecEn"));
    FESecEn->SetInConfig(false);
}

TProjectBase::~TProjectBase()
{
    // The units first: they may still look at the document while they go.
    Quietly([this] { FUnits.reset(); });
    // Errors of CloseFile pass out of FreeDocument, hence the wrapper; the document is freed even
    // then, by its local owner.
    Quietly([this] { FreeDocument(); });
}

TXMLProject* TProjectBase::GetXMLProject() const
{
    return TXMLProject::AsXMLProject(FDocumentHolder.get());
}

void TProjectBase::CreateDocument()
{
    auto document = std::make_unique<TXMLProject>();
    document->SetSkipVersionCheck(true);
    // Taken before the move below, which leaves `document` null.
    const TXMLNode root = document->RootNode();
    FDocumentHolder = std::move(document);
    SetDatabaseBinding(FDocumentHolder.get(), root);
}

void TProjectBase::FreeDocument()
{
    // With the holder emptied first, HasDocument is already false when CloseFile runs. The binding
    // is cleared while the document still exists, so it never refers to a freed one.
    std::unique_ptr<TXMLBase> document = std::move(FDocumentHolder);
    SetDatabaseBinding(nullptr, TXMLNode());
    if (document)
        document->CloseFile();
}

void TProjectBase::CreateDocumentFor(const QString& fileName)
{
    CreateDocument();
    FDocumentHolder->SetFileNameIfClosed(fileName);
    FDocumentHolder->SetKeepFileOpen(FKeepFileOpen);
}

void TProjectBase::SaveNewDocument()
{
    InitNewDocument();
    // Deep here means that SaveToDatabase leaves the file alone; it is written once, by Save,
    // after the versions are stamped.
    SaveToDatabase(true);
    FDocumentHolder->StampVersions();
    FDocumentHolder->Save();
}

void TProjectBase::NewDocument(const QString& fileName)
{
    CreateDocumentFor(fileName);
    SaveNewDocument();
}

void TProjectBase::OpenDocument(const QString& fileName)
{
    CreateDocumentFor(fileName);
    // A file that is not there starts a new document; the open itself
    // answers that.
    if (!FDocumentHolder->OpenFileIfExists()) {
        SaveNewDocument();
        return;
    }
    FDocumentHolder->Clear();
    FDocumentHolder->Load();
    // Until this call the binding is the root set by CreateDocument; LoadFromDatabase reads
    // through the new one.
    AttachLoadedDocument();
    // The project's own values of the file; the units load with the list.
    LoadFromDatabase(false);
    FDocumentHolder->StampVersions();
}

void TProjectBase::InitNewDocument()
{
    if (TXMLProject* document = GetXMLProject()) {
        document->Clear();
        document->CreateProjectDocument();
        SetDatabaseBinding(document, document->DBNode());
        document->SetEncoding(Utf16);
    }
    // Only the adding of missing elements matters; the nodes handed back are not used.
    TProjectDatabaseNodes nodes;
    if (TXMLProject* document = GetXMLProject())
        document->FindOrAddDatabaseNodes(GetDatabaseNode(), nodes);
    if (FUnits)
        FUnits->BindToProjectDocument();
}

void TProjectBase::AttachLoadedDocument()
{
    TXMLProject* document = GetXMLProject();
    if (!document)
        return;
    // A file whose root holds no DB element leaves the project unbound:
    // its loads read defaults and its saves write nothing.
    SetDatabaseBinding(document, document->DBNode());
    document->SetEncoding(Utf16);
    TProjectDatabaseNodes nodes;
    document->FindOrAddDatabaseNodes(GetDatabaseNode(), nodes);
}

void TProjectBase::LoadFromDatabase(bool deep)
{
    TXMLProject* document = GetXMLProject();
    if (!document)
        return;
    const TXMLNode details = TXMLProject::FindDetailsElement(GetDatabaseNode());
    FXMLName = TXMLBase::GetNodeText(TXMLProject::FindNameElement(details));
    qint32 address = 0;
    // Zero is set again so that the result does not depend on what a failed conversion leaves in
    // `address`.
    if (!TryTextToInt(TXMLBase::GetNodeText(TXMLBase::FindChildElement(details, SystemAddressName, false)), address))
        address = 0;
    FXMLSystemAddress = address;
    TXMLNode element;
    FESecEn->LoadFromDatabaseNode(document, GetDatabaseNode(), false, element);
    FESecCode->LoadFromDatabaseNode(document, GetDatabaseNode(), false, element);
    if (deep && FUnits) {
        FUnits->BindToProjectDocument();
        FUnits->LoadUnitsFromDatabase(true);
    }
}

void TProjectBase::SaveToDatabase(bool deep)
{
    TXMLProject* document = GetXMLProject();
    if (!document)
        return;
    const TXMLNode details = TXMLProject::FindDetailsElement(GetDatabaseNode());
    // Name and address go only into elements that exist already; a missing one is passed over, not
    // added.
    if (const TXMLNode name = TXMLProject::FindNameElement(details))
        TXMLBase::SetNodeText(name, FXMLName);
    document->SetModified(true);
    if (const TXMLNode address = TXMLBase::FindChildElement(details, SystemAddressName, false))
        TXMLBase::SetNodeText(address, QString::number(FXMLSystemAddress));
    TXMLNode element;
    FESecEn->SaveToDatabaseNode(document, GetDatabaseNode(), false, element);
    FESecCode->SaveToDatabaseNode(document, GetDatabaseNode(), false, element);
    // A shallow save writes the file at once; after a deep one the caller has to.
    if (!deep)
        SaveDocumentFile(document);
}
