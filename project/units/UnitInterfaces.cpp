#include "project/units/UnitInterfaces.h"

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

void IUnitMapList::LoadRemoteRow(const TRmts240cRecord&) {}

bool IUnitMapList::TakeImageMappingRow(const TMaps240cRecord&)
{
    return false;
}

void IUnitMapList::LoadMappingRow(int) {}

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
