/*
 * Keeps the project's units in one owning list that mirrors the `Units` element of the project XML
 * document, and holds the registry of watches through which a unit's going is told.
 * BindToProjectDocument comes first: loading, saving, adding and replacing return at once while
 * the list has no document or node. Loading turns elements into units, while AddUnit and
 * ReplaceUnit change the list and the document together and send their messages only after the
 * save. RemoveUnit tells the watches first, then empties the unit's places in the list, and hands
 * the unit to the caller. The lookups read the live list on each call, so nothing has to be
 * refreshed when it changes.
 */
#include "project/unitlist/UnitsBaseObject.h"
#include "foundation/core/Globals.h"

#include "foundation/objects/FieldDynamic.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/TextConversions.h"
#include "foundation/xml/XMLProject.h"
#include "project/folder/ProjectObject.h"
#include "project/images/UserConfigEncrypt.h"
#include "project/unitlist/UnitGoing.h"
#include "project/units/UnitBaseObject.h"
#include "project/units/UnitHooks.h"
#include "project/units/UnitObject.h"

#include <QScopeGuard>

#include <algorithm>
#include <vector>

namespace {

const QString UnitElementName = QStringLiteral("Unit");

constexpr quint32 DefaultRadioNetwork = 0xC0A86400u; // 192.168.100.0
constexpr quint32 DefaultRadioNetMask = 0xFFFFFF00u; // 255.255.255.0

// One name serves as both the field's name and its XML element name. The default is set before
// ResetToDefault, which starts the field with it, and joining the field list is what makes the
// list's load and save include the field.
TFieldIPAddress* MakeIPField(TObjectBase& owner, const QString& name, quint32 defaultValue)
{
    auto* field = owner.NewField<TFieldIPAddress>(name);
    field->SetDatabaseElementName(name);
    field->SetDefault(defaultValue);
    field->ResetToDefault();
    owner.GetFieldList()->AddField(field);
    return field;
}

} // namespace

TUnitsBase::TUnitsBase(TProjectBase& project) : TObjectListBase(nullptr), FProject(project)
{
    SetListFrameClass(FindViewClass<TFrameViewClass>(QStringLiteral("TFrame_ViewUnitDestinationList")));
    FDefRadIPNetAddr = MakeIPField(*this, QStringLiteral("DefRadIPNetAddr"), DefaultRadioNetwork);
    FDefRadIPNetMask = MakeIPField(*this, QStringLiteral("DefRadIPNetMask"), DefaultRadioNetMask);
}

TUnitsBase::~TUnitsBase()
{
    // Told before the first Delete, while each unit is still in the list. It does nothing if the
    // closing was announced before.
    AnnounceListClosing();
    // Taken from the end, so the units still listed keep their indexes.
    while (GetCount() > 0) {
        try {
            Delete(GetCount() - 1).reset();
        } catch (...) {
            // The next unit is freed all the same.
        }
    }
}

QList<TUnitBase*> TUnitsBase::AllUnitsList() const
{
    return GetItemsOfClass<TUnitBase>();
}

TUnitBase* TUnitsBase::UnitAt(int index) const
{
    return TUnitBase::AsUnitBase(GetItem(index));
}

// ---- The project XML file -------------------------------------------------------------------

void TUnitsBase::BindToProjectDocument()
{
    TXMLProject* document = FProject.GetXMLProject();
    if (!document || !document->UnitsNode())
        return;
    BindDatabaseNode(document, document->UnitsNode());
    // The field list is bound to the same element as the list, so the fields' elements stand
    // beside the `Unit` elements.
    GetFieldList()->BindDatabaseNode(document, document->UnitsNode());
}

void TUnitsBase::LoadFromDatabase(bool deep)
{
    TXMLProject* document = TXMLProject::AsXMLProject(GetDocument());
    if (!document || !GetDatabaseNode())
        return;
    const TXMLNode units = GetDatabaseNode();
    // A text that is no number leaves the counter at 0.
    FIDNumb = TextToIntDef(
        TXMLBase::GetNodeText(TXMLBase::FindChildElement(units, QStringLiteral("IDNumb"), false)).trimmed(), 0);
    TXMLNode found;
    GetFieldList()->LoadFromDatabaseNode(document, units, false, found);
    if (!deep)
        return;
    for (TXMLNode element = units.first_child(); element; element = element.next_sibling()) {
        if (element.type() != pugi::node_element ||
            QString::fromUtf8(element.name()).compare(UnitElementName, Qt::CaseInsensitive) != 0)
            continue;
        TProjectUnitAttributes attributes;
        if (!TXMLProject::GetUnitAttributes(element, attributes))
            continue;
        std::unique_ptr<TUnitBase> unit = CreateUnitOfModel(QString::fromUtf8(attributes.Type.value()), this);
        // A Type the factory makes no unit for is passed over; its element stays in the document.
        if (!unit)
            continue;
        // Bound first, because the unit loads from the element it is bound to. It joins the list
        // only once loaded: if loading throws, this unit is freed and those added before it stay.
        unit->BindToXML(document, element);
        unit->LoadFromDatabase(true);
        Add(std::move(unit));
        UnitsChanged(nullptr);
    }
}

void TUnitsBase::SaveToDatabase(bool deep)
{
    TXMLProject* document = TXMLProject::AsXMLProject(GetDocument());
    if (!document || !GetDatabaseNode())
        return;
    TXMLBase::SetNodeText(TXMLProject::FindOrAddIDNumb(GetDatabaseNode()), QString::number(FIDNumb));
    document->SetModified(true);
    TXMLNode found;
    GetFieldList()->SaveToDatabaseNode(document, GetDatabaseNode(), true, found);
    // Here `deep` only decides whether the file is written; the units' own elements are not saved
    // in either case. AddUnit passes false for that reason.
    if (!deep)
        SaveDocumentFile(document);
}

void TUnitsBase::AddUnit(std::unique_ptr<TUnitBase> unit)
{
    TXMLProject* document = TXMLProject::AsXMLProject(GetDocument());
    if (!unit || !document || !GetDatabaseNode())
        return;
    // Checked before an element is made, so this throw has nothing in the document to undo.
    if (!dynamic_cast<TUnit*>(unit.get()))
        throw ENotAUnit(unit.get());
    // Declared outside the try, so the batch is still open while the catch block takes the element
    // out again.
    TDocumentSaveBatch batch;
    TXMLNode element = TXMLProject::AddUnitElement(GetDatabaseNode());
    // `unit` is empty once Add has taken it; the cleanup and the message still need the pointer.
    TUnitBase* added = unit.get();
    // Stays -1 until Add has returned, which tells the catch block whether the list has to give
    // the unit back.
    int index = -1;
    try {
        unit->BindToXML(document, element);
        unit->SaveToDatabase(true);
        index = Add(std::move(unit));
        UnitsChanged(nullptr);
        SaveToDatabase(false);
        // Inside the try, so a failure at this point undoes the addition as well.
        batch.Commit();
    } catch (...) {
        // Nothing keeps a half-added unit: it leaves the list and is freed,
        // and its element leaves the document, which the file matches again
        // once the batch ends.
        std::unique_ptr<TObjectBasic> removed = index >= 0 ? RemoveUnit(added) : nullptr;
        TXMLBase::DeleteXMLNode(element);
        throw;
    }
    // Sent after the try: an observer that throws does not undo a unit that is already saved.
    TObjectMessage message = InitObjectMessage(omItemAdded, this);
    message.Item = added;
    message.Index = index;
    BroadcastMessage(message, nullptr);
}

std::unique_ptr<TObjectBasic> TUnitsBase::ReplaceUnit(TUnitBase* oldUnit, std::unique_ptr<TUnitBase>& newUnit)
{
    TXMLProject* document = TXMLProject::AsXMLProject(GetDocument());
    const int index = oldUnit ? IndexOf(oldUnit) : -1;
    // Tested before `newUnit` is moved from, so the caller still owns it when nil comes back.
    if (!document || !GetDatabaseNode() || !newUnit || index < 0)
        return nullptr;
    TUnitBase* replacement = newUnit.get();
    // `old` owns the old unit from here on. It is declared before the guard below, and locals are
    // destroyed in reverse order, so on an exception the guard tells the holders before `old`
    // frees the unit. On the normal path the notice comes after both messages at the end.
    std::unique_ptr<TObjectBasic> old = SetItem(index, std::move(newUnit));
    // Whoever holds the old unit is told once the new one stands in its
    // place under its ID, in every case before the old one can be freed.
    const auto tell = qScopeGuard([&] { AnnounceUnitGoing({TUnitGoing::Replaced, oldUnit, replacement}); });
    UnitsChanged(oldUnit);

    // The old element's index is read before that element is deleted. With the old element at
    // index 3, the new one goes in at 3 and, once the old one is deleted, stands in its place. An
    // old unit without an element gets its successor's element added as a new one.
    TXMLNode oldElement = oldUnit->GetUnitElement();
    const TXMLNode element =
        oldElement ? TXMLProject::InsertUnitElement(GetDatabaseNode(), TXMLBase::IndexOfXMLNode(oldElement))
                   : TXMLProject::AddUnitElement(GetDatabaseNode());
    replacement->BindToXML(document, element);
    TXMLBase::DeleteXMLNode(oldElement);
    replacement->SetName(oldUnit->GetUnitID());
    // The old note comes first and empty notes are left out, so "A" and an empty note give "A"
    // without a trailing line break.
    QStringList notes;
    for (const QString& note : {oldUnit->GetNote(), replacement->GetNote()})
        if (!note.isEmpty())
            notes.append(note);
    replacement->SetNoteValue(notes.join(CRLF));
    {
        TDocumentSaveBatch batch;
        replacement->SaveToDatabase(true);
        SaveDocumentFile(document);
        batch.Commit();
    }

    TObjectMessage replaced = InitObjectMessage(omUnitReplaced, this);
    replaced.Item = replacement;
    replaced.Index = index;
    replaced.SetResultObject(oldUnit);
    BroadcastMessage(replaced, nullptr);
    // A second message, sent by the old unit itself, reaches those who observe the unit and not
    // the list.
    TObjectMessage replacedBy = InitObjectMessage(omUnitReplacedBy, oldUnit);
    replacedBy.Item = replacement;
    oldUnit->BroadcastMessage(replacedBy, nullptr);
    return old;
}

// Only sends the message: the list is not changed here, and without a project document nothing is
// sent.
void TUnitsBase::NotifyUnitDeleted(TUnitBase* unit)
{
    if (!TXMLProject::AsXMLProject(GetDocument()))
        return;
    TObjectMessage message = InitObjectMessage(omItemDeleted, this);
    message.Item = unit;
    BroadcastMessage(message, nullptr);
}

std::unique_ptr<TObjectBasic> TUnitsBase::RemoveUnit(TUnitBase* unit)
{
    // Told while the unit is still in the list, and not at all for a unit that isn't in it. The
    // index is looked up again afterwards, since a listener may have changed the list.
    if (IndexOf(unit) >= 0)
        AnnounceUnitGoing({TUnitGoing::Deleted, unit, nullptr});
    std::unique_ptr<TObjectBasic> removed;
    // The unit may stand in the list more than once, and each entry comes back as an owner of the
    // same object. With entries at 2 and 5, the first Delete gives the owner that is returned; the
    // second entry has moved to 4, and its pointer is released so that the unit is not freed
    // twice.
    for (int index = IndexOf(unit); index >= 0; index = IndexOf(unit)) {
        std::unique_ptr<TObjectBasic> entry = Delete(index);
        if (!removed)
            removed = std::move(entry);
        else
            (void)entry.release(); // the same object, owned once
    }
    if (removed)
        UnitsChanged(unit);
    return removed;
}

// Called after the list has changed, by loading, adding, replacing and removing. The destructor
// deletes units directly and does not call it.
void TUnitsBase::UnitsChanged(TUnitBase*) {}

void TUnitsBase::AnnounceListClosing()
{
    if (FClosingAnnounced)
        return;
    // Set before the first notice, so a listener that leads back here does not start a second
    // round.
    FClosingAnnounced = true;
    for (TUnitBase* unit : AllUnitsList())
        AnnounceUnitGoing({TUnitGoing::Closed, unit, nullptr});
}

// ---- Messages -------------------------------------------------------------------------------------

void TUnitsBase::HandleMessage(TObjectMessage message, IObjectInterface* skipObserver)
{
    if (message.Code != omUnitAddressesChanged)
        return;
    // A message from anything that is not in the list is ignored.
    const int index = IndexOf(message.Sender);
    if (!message.Sender || index < 0)
        return;
    TObjectMessage answer = InitObjectMessage(omUnitListAddressesChanged, this);
    answer.Item = message.Sender;
    answer.Index = index;
    // The units hear first, so the list's observers are told after the units had their turn.
    SendMessageToChildren(answer, skipObserver);
    BroadcastMessage(answer, skipObserver);
}

// ---- Lookups ----------------------------------------------------------------------------------------

TProject* TUnitsBase::GetProject() const
{
    // Nil when the project is a TProjectBase but no TProject; the system address is then -1 and
    // there is no security code.
    return dynamic_cast<TProject*>(&FProject);
}

bool TUnitsBase::HasProject() const
{
    return GetProject() != nullptr;
}

int TUnitsBase::GetSystemAddress() const
{
    const TProject* project = GetProject();
    return project ? project->GetSystemAddress() : -1;
}

bool TUnitsBase::GetModuleSecurityCode(QByteArray& code) const
{
    // Cleared first, so a false result leaves no earlier code in the caller's array.
    code.clear();
    const TProject* project = GetProject();
    const TEncryptConfig* security = project ? project->GetEncryptConfig() : nullptr;
    if (!security || !security->GetEnabled())
        return false;
    code = security->GetCodeText().toLatin1();
    return true;
}

quint32 TUnitsBase::GetDefRadIPNetAddr() const
{
    return FDefRadIPNetAddr->GetValue();
}

quint32 TUnitsBase::GetDefRadIPNetMask() const
{
    return FDefRadIPNetMask->GetValue();
}

TUnitBase* TUnitsBase::FindByName(const QString& name) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (TUnitBase* unit = UnitAt(i); unit && unit->GetUnitName() == name)
            return unit;
    return nullptr;
}

// A name held by `unit` itself counts as free, so a unit can keep its name. The number is put on
// the original name each time: with "Pump" and "Pump (1)" held by others, the result is "Pump (2)"
// and not "Pump (1) (1)".
QString TUnitsBase::UniqueName(const QString& name, const TUnitBase* unit) const
{
    QString candidate = name;
    for (int n = 1;; ++n) {
        const TUnitBase* holder = FindByName(candidate);
        if (!holder || holder == unit)
            return candidate;
        candidate = name + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
    }
}

QList<TUnitBase*> TUnitsBase::UnitsOfClass(const TUnitClassTest& isOfClass) const
{
    QList<TUnitBase*> found;
    for (TUnitBase* unit : AllUnitsList())
        if (isOfClass && isOfClass(unit))
            found.append(unit);
    // Stable, so units that compare equal keep their list order. An empty test finds no units.
    std::stable_sort(found.begin(), found.end(),
                     [](TUnitBase* a, TUnitBase* b) { return TUnit::CompareUnitsByAddress(a, b) < 0; });
    return found;
}

QList<TUnitBase*> TUnitsBase::UnitsOfClassArray(const TUnitClassTest& isOfClass) const
{
    return UnitsOfClass(isOfClass);
}

QList<TUnitNetworkEntry> TUnitsBase::NetworkList() const
{
    QList<TUnitNetworkEntry> entries;
    for (TUnitBase* unit : AllUnitsList())
        for (IUnitNetwork* network : unit->GetNetworkList())
            entries.append({unit, network});
    return entries;
}

QList<IUnitNetwork*> TUnitsBase::NetworkDevices() const
{
    QList<IUnitNetwork*> networks;
    for (const TUnitNetworkEntry& entry : NetworkList())
        networks.append(entry.Network);
    return networks;
}

QList<IUnitNetwork*> TUnitsBase::NetworksWithAddress(quint32 address, const TUnitBase* excludedUnit) const
{
    QList<IUnitNetwork*> networks;
    // A null `excludedUnit` leaves no interface out.
    for (const TUnitNetworkEntry& entry : NetworkList())
        if (entry.Unit != excludedUnit && entry.Network->GetIPAddress() == address)
            networks.append(entry.Network);
    return networks;
}

quint32 TUnitsBase::FindFreeIPAddress(TUnitBase* unit, const QString& interfaceName, quint32 low, quint32 high)
{
    QList<TUnitNetworkEntry> entries = NetworkList();
    std::stable_sort(entries.begin(), entries.end(), [](const TUnitNetworkEntry& a, const TUnitNetworkEntry& b) {
        return a.Network->GetIPAddress() < b.Network->GetIPAddress();
    });
    qsizetype next = 0;
    // Walks the candidates and the sorted addresses side by side. With low 100, high 105 and 101,
    // 101, 102 and 104 in use, 101 is taken, the second 101 is passed over, 102 is taken, and 103
    // is returned because it lies below 104. The candidate has 64 bits so that it can step past a
    // `high` of 0xFFFFFFFF and end the loop instead of wrapping to 0.
    for (quint64 candidate = quint64(low) + 1; candidate <= high;) {
        // The interface the address is sought for does not block its own present address.
        while (next < entries.size() && entries[next].Unit == unit && entries[next].Network->GetName() == interfaceName)
            ++next;
        if (next >= entries.size())
            return quint32(candidate);
        const quint64 used = entries[next].Network->GetIPAddress();
        if (candidate < used)
            return quint32(candidate);
        // An address below the candidate, either at or under `low` or a duplicate, moves only this
        // index; an equal one moves the candidate too.
        ++next;
        if (candidate == used)
            ++candidate;
    }
    throw ENoFreeIPAddress();
}

void TUnitsBase::CheckConnectedUnit(TUnitBase* projectUnit, TUnitBase* connectedUnit)
{
    if (!projectUnit || !connectedUnit)
        return;
    // Thrown before anything is shown or noted, so neither unit has been changed.
    if (projectUnit->GetAddress() != connectedUnit->GetAddress())
        throw Exception(QStringLiteral("The Unit addresses are not equal") + CRLF + CRLF + QLatin1Char('\'') +
                        projectUnit->GetUnitName() + QStringLiteral("' Address = ") +
                        QString::number(projectUnit->GetAddress()) + CRLF + QStringLiteral("Connected Unit '") +
                        connectedUnit->GetUnitName() + QStringLiteral("' Address = ") +
                        QString::number(connectedUnit->GetAddress()));
    // A different system address is no error: the user is warned and the call returns normally.
    // Without a TProject the comparison is with -1.
    const int systemAddress = connectedUnit->GetOwnSystemAddress();
    if (systemAddress != GetSystemAddress()) {
        MessageDlg(QStringLiteral("System Address is different to the system address in this project.") + CRLF + CRLF +
                       QStringLiteral("The system address information has been added to the unit notes"),
                   TMsgDlgType::mtWarning, mbOK);
        connectedUnit->SetNoteValue(QStringLiteral("Original System Address = ") + QString::number(systemAddress));
    }
}

// ---- Telling that a unit goes (UnitGoing.h) ------------------------------------------------------------

namespace {

std::vector<TUnitGoingWatch*>& UnitGoingWatches()
{
    // Made on first use, so a watch built during static initialization already finds it. The
    // pointers are not owned; each watch enters and removes itself.
    static std::vector<TUnitGoingWatch*> watches;
    return watches;
}

} // namespace

TUnitGoingWatch::TUnitGoingWatch(THandler handler) : FHandler(std::move(handler))
{
    UnitGoingWatches().push_back(this);
}

TUnitGoingWatch::~TUnitGoingWatch()
{
    std::erase(UnitGoingWatches(), this);
}

void AnnounceUnitGoing(const TUnitGoingNotice& notice)
{
    // This also stops AnnounceOthersChanged for a null unit.
    if (!notice.Unit)
        return;
    // Each watch that still listens when its turn comes.
    const std::vector<TUnitGoingWatch*> watches = UnitGoingWatches();
    // The loop runs over a copy, because a handler may add or remove watches and so invalidate
    // iterators into the live list. Each pointer is looked up in the live list before it is used:
    // if A's handler destroys watch B, B is skipped without being touched and C still hears. A
    // watch started meanwhile is not in the copy and hears from the next notice on.
    for (TUnitGoingWatch* watch : watches)
        if (std::ranges::find(UnitGoingWatches(), watch) != UnitGoingWatches().end() && watch->FHandler)
            watch->FHandler(notice);
}

void AnnounceOthersChanged(const TUnitBase* unit)
{
    // Told while a failure may be on its way out: a listener that fails
    // only misses its refresh.
    try {
        // An exception that left a destructor during unwinding would end the program, so none gets
        // out of here.
        AnnounceUnitGoing({TUnitGoing::OthersChanged, unit, nullptr});
    } catch (...) {
    }
}
