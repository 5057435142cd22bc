#include "project/units/UnitHooks.h"

IUnitNetwork::~IUnitNetwork() = default;
IUnitNetworkInformation::~IUnitNetworkInformation() = default;
IUnitMappingContainer::~IUnitMappingContainer() = default;
IConnectionPasswords::~IConnectionPasswords() = default;
IUnitLoadForm::~IUnitLoadForm() = default;
ILegacyIOList::~ILegacyIOList() = default;
IUnitIORegisters::~IUnitIORegisters() = default;
IUnitMapList::~IUnitMapList() = default;

TIORegisterDescription ILegacyIOList::DescribeRegisterOfIOName(const QString&) const
{
    return {};
}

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

bool IUnitMapList::ReferencesAddress(int) const
{
    return false;
}

bool IUnitMapList::RemoteTakesChannels(const QString&, int)
{
    return true;
}

bool IUnitMapList::HasMappingWithPath(const QString&, const QStringList&) const
{
    return false;
}
IUnitDialogs::~IUnitDialogs() = default;

namespace {

class TCancellingDialogs : public IUnitDialogs
{
public:
    bool PickUnitAddress(TUnit*, int, int, bool, int&) override { return false; }
    bool InputNumber(const QString&, const QString&, int&, int, int) override { return false; }
    bool CloseCommsMonitorForDelete() override { return true; }
    int ShowBroadcastUnitSelector(QObject*, TUnitBase*) override { return 2; }
};

TCancellingDialogs GDefaultDialogs;
IUnitDialogs* GDialogs = nullptr;

} // namespace

IUnitDialogs& UnitDialogs()
{
    return GDialogs ? *GDialogs : GDefaultDialogs;
}

IUnitDialogs* InstallUnitDialogs(IUnitDialogs* dialogs)
{
    IUnitDialogs* previous = GDialogs;
    GDialogs = dialogs;
    return previous;
}

TUnitHooks& UnitHooks()
{
    static TUnitHooks hooks;
    return hooks;
}
