/*
 * Supplies the out-of-line destructors of the unit interfaces and the default answers of the
 * legacy I/O and mapping lists. A list class overrides just what it supports; for the rest,
 * callers get an empty result, a "not found" value or a harmless success, and need not ask which
 * kind of list they hold. The defaults keep no state and, with one exception among the mapping
 * loaders, do not call each other. The seam for reports and forms is the one shared object here.
 */
#include "project/units/UnitInterfaces.h"

#include "project/units/ConfiguredUnit.h"

IConfiguredUnit::~IConfiguredUnit() = default;
IUnitNetwork::~IUnitNetwork() = default;
IUnitNetworkInformation::~IUnitNetworkInformation() = default;
IUnitMappingContainer::~IUnitMappingContainer() = default;
IConnectionPasswords::~IConnectionPasswords() = default;
ILegacyIOList::~ILegacyIOList() = default;
IUnitIORegisters::~IUnitIORegisters() = default;
IUnitMapList::~IUnitMapList() = default;

TIORegisterDescription ILegacyIOList::DescribeRegisterOfIOName(const QString&) const
{
    return {};
}

// An override of one lookup does not feed the others: a list that describes registers by address
// still answers by name with a cleared description until that method is overridden too.
TIORegisterDescription ILegacyIOList::DescribeRegisterAtAddress(int) const
{
    return {};
}

TIORegisterDescriptionArray ILegacyIOList::GetRegisterDescriptions(const TIOTypeBroadArray&) const
{
    return {};
}

QString ILegacyIOList::GetCaptionAtAddress(int) const
{
    return {};
}

QString ILegacyIOList::GetCaptionAtAddress2(int) const
{
    return {};
}

int ILegacyIOList::GetImageIndexAtAddress(int) const
{
    return -1;
}

void IUnitMapList::CollectAddressKeyedImages(QList<TUserConfig*>&) const {}

bool IUnitMapList::ReferencesAddress(int) const
{
    return false;
}

// True because false means an existing remote refuses the count, and a list without remotes has
// none to refuse.
bool IUnitMapList::RemoteTakesChannels(const QString&, int) const
{
    return true;
}

bool IUnitMapList::HasMappingWithPath(const QString&, const QStringList&) const
{
    return false;
}

void IUnitMapList::LoadRemoteRow(const TRmts240cRecord&) {}

// False tells the loader that the row was not taken.
bool IUnitMapList::TakeImageMappingRow(const TMaps240cRecord&)
{
    return false;
}

void IUnitMapList::LoadMappingRow(int) {}

// The record is left unmoved and the row is read again by index, so a list that overrides just
// LoadMappingRow still receives its rows through this call. The index must therefore still be
// valid at this point.
void IUnitMapList::LoadMappingRecord(int rowIndex, TMappingsRecord&&)
{
    LoadMappingRow(rowIndex);
}

// True means that nothing failed, so a list with nothing to program does not fail the unit's run.
bool ILegacyIOList::ProgramAll(ILegacyDriver*)
{
    return true;
}

bool ILegacyIOList::LoadAll(ILegacyDriver*)
{
    return true;
}

bool IUnitMapList::ProgramMappings(ILegacyDriver*)
{
    return true;
}

bool IUnitMapList::ReadMappings(ILegacyDriver*)
{
    return true;
}

TObjectBasic* ILegacyIOList::FindIOObjectByName(const QString&) const
{
    return nullptr;
}

TObjectBasic* ILegacyIOList::FindIOObjectByNameAndKind(const QString&, bool) const
{
    return nullptr;
}

QString ILegacyIOList::GetDisplayCaptionAtAddress(int) const
{
    return {};
}

QString ILegacyIOList::GetDisplayCaptionOfName(const QString&) const
{
    return {};
}

int ILegacyIOList::AddressOfIOName(const QString&) const
{
    return -1;
}

TObjectBasic* ILegacyIOList::FindPulseCount(int) const
{
    return nullptr;
}

// The view is left as it was, without clearing rows or selection.
void ILegacyIOList::FillSetpointList(IUnitIOListView&) {}

// The same result as a cancelled dialog, so callers need no separate case.
int ILegacyIOList::EditSelectedSetpoints(IUnitIOListView&)
{
    return 2;
}

void ILegacyIOList::AddToReport(IUnitReport&) const {}

TMapping* IUnitMapList::AddIOMapping(const QString&, const QStringList&, const QString&, const QString&, bool)
{
    return nullptr;
}

bool IUnitMapList::HasMappingOnRoute(const QString&, const QString&, const QStringList&) const
{
    return false;
}

// The path is not cleared, so its content means nothing unless the result is true.
bool IUnitMapList::GetRepeaterPathTo(const QString&, QStringList&) const
{
    return false;
}

void IUnitMapList::AddToReport(IUnitReport&) const {}

IUnitIOListView::~IUnitIOListView() = default;
IUnitReport::~IUnitReport() = default;

// The members of a default TUnitForms are empty functions, which throw when called; test each one
// before use.
TSeam<TUnitForms>& UnitFormsSeam()
{
    static TSeam<TUnitForms> seam;
    return seam;
}

// Neither flag is written on false, so callers must initialise them or check the result first.
bool ILegacyIOList::GetPulseCountFlags(int, bool&, bool&) const
{
    return false;
}

void ILegacyIOList::SetPulseCountFlags(int, bool, bool, bool) {}

// Unlike ProgramMappings, doing nothing counts as failure here: no image reached a module.
bool IUnitMapList::ProgramGatewayModule()
{
    return false;
}

bool IUnitMapList::LoadGatewayModule(bool)
{
    return false;
}

void IUnitMapList::AddToUnitReport(IUnitReport&) const {}

void IUnitMapList::AddConfigTreeNodes(QObject*, IProjectTree*, TTreeNode*) {}
