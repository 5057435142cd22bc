/*
 * Builds the field lists of the project's tables and gives each list to its table component when
 * the module is constructed. The list functions all pass through one helper that puts the two
 * shared fields in front. Because fields are addressed by index, the order within a list matters
 * as much as the names and widths. A separate check words the message for text that cannot be
 * stored.
 */
#include "project/folder/DatabaseModuleObject.h"

#include "foundation/settings/IniFile.h"

#include <initializer_list>

namespace {

TDbfFieldDef Text(const char* name, int length)
{
    return TDbfFieldDef::Character(QString::fromLatin1(name), length);
}

TDbfFieldDef Logical(const char* name)
{
    return TDbfFieldDef::Logical(QString::fromLatin1(name));
}

// ID and DELETED, then the table's own fields.
std::vector<TDbfFieldDef> Table(std::initializer_list<TDbfFieldDef> fields)
{
    // The caller's fields are appended in the order given, so a table's own first field gets index
    // 2.
    std::vector<TDbfFieldDef> all = {Text("ID", 25), Logical("DELETED")};
    all.insert(all.end(), fields);
    return all;
}

} // namespace

std::vector<TDbfFieldDef> TDataBaseModule::UnitsFields()
{
    // Indexes run from NAME at 2 to PARENT_UNIT_ID at 15; a field inserted between them would
    // shift all later ones. PARENT_UNIT_ID is as wide as ID, so a whole ID fits.
    return Table(
        {Text("NAME", UnitNameLength), Text("ADDRESS", 5), Text("TYPE", 50), Text("DINDEB", 5), Text("AINDEB", 5),
         Text("AINSLEEP", 5), Text("NUMTX", 5), Text("DINPARALYS", 30), Text("PINPARALYS", 30), Text("SAMPLETIME", 10),
         Text("WARMUPTIME", 10), Text("OUTPUTOFFS", 5),
         TDbfFieldDef::Integer(QStringLiteral("BROADCAST_ADDRESS"), QStringLiteral("0"), QStringLiteral("127")),
         Text("PARENT_UNIT_ID", 25)});
}

std::vector<TDbfFieldDef> TDataBaseModule::AddressFields()
{
    return Table({Text("UNIT", 25), Text("ADDRESS", 10)});
}

std::vector<TDbfFieldDef> TDataBaseModule::UpdateTimeFields()
{
    return Table({Text("UNIT", 25), Text("IOTYPE", 50), Text("UPDATETIME", 15)});
}

std::vector<TDbfFieldDef> TDataBaseModule::PulsedInFields()
{
    return Table({Text("UNIT", 25), Text("PINADDR", 5), Text("RATESCALE", 5), Text("DIV10", 5), Logical("FASTPIN"),
                  Logical("SHAFTENC"), Text("SENSITIVIT", 5)});
}

std::vector<TDbfFieldDef> TDataBaseModule::PulsedOutFields()
{
    return Table({Text("UNIT", 25), Text("POTADDR", 5), Logical("ENABLE")});
}

std::vector<TDbfFieldDef> TDataBaseModule::SensitivityFields()
{
    // IOTYPE is 10 wide here but 50 in UpdateTimeFields and DioFields, so text that fits there may
    // be too long here.
    return Table({Text("UNIT", 25), Text("IOTYPE", 10), Text("SENSITIVIT", 5)});
}

std::vector<TDbfFieldDef> TDataBaseModule::SetpointsFields()
{
    return Table({Text("UNIT", 25), Text("SEPOINTNUM", 5), Text("HIGHSETPOI", 5), Text("LOWSETPOIN", 5)});
}

std::vector<TDbfFieldDef> TDataBaseModule::DioFields()
{
    return Table({Text("UNIT", 25), Text("IOTYPE", 50), Logical("INPUT")});
}

std::vector<TDbfFieldDef> TDataBaseModule::MappingFields()
{
    return Table({Text("NAME", 25), Text("TYPE", 25), Text("FRMADDR", 25), Text("FRMIO", 25), Logical("INVERSEFRM"),
                  Text("TOADDR", 25), Text("TOIO", 25), Text("SANDF1", 25), Text("SANDF2", 25), Text("SANDF3", 25),
                  Text("SANDF4", 25), Text("SANDF5", 25)});
}

std::vector<TDbfFieldDef> TDataBaseModule::Rmts240cFields()
{
    return Table({Text("LOCALADDR", 25), Text("T240CADDR", 25), Text("REMOTEADDR", 25), Text("SANDF1", 25),
                  Text("SANDF2", 25), Text("SANDF3", 25), Text("SANDF4", 25), Logical("POLLSTART"),
                  Logical("SENDCOMMS"), Logical("NO_ACK")});
}

std::vector<TDbfFieldDef> TDataBaseModule::Maps240cFields()
{
    return Table({Text("NAME", 25), Text("TYPE", 25), Text("REMOTE", 25), Text("REMOTEIO", 25), Text("IMAGELCN", 10),
                  Text("TIMER", 15)});
}

// The list functions are static and read no members, so they can run while the tables are still
// being constructed. Dummy_Table is left out and gets its default constructor.
TDataBaseModule::TDataBaseModule()
    : Units_Table(UnitsFields()), Address_Table(AddressFields()), UpdateTime_Table(UpdateTimeFields()),
      Pulsedin_Table(PulsedInFields()), PulsedOut_Table(PulsedOutFields()), Sensitivity_Table(SensitivityFields()),
      Setpoints_Table(SetpointsFields()), Dio_Table(DioFields()), Mapping_Table(MappingFields()),
      Rmts240C_Table(Rmts240cFields()), Maps240C_Table(Maps240cFields())
{}

QString ProjectTextFault(const QString& caption, const QString& text)
{
    const QString outside = TIniFile::CharactersOutsideWindows1252(text);
    if (outside.isEmpty())
        return QString();
    // For the caption "Name" and the text "Ω1" the message begins: Name cannot hold the character
    // "Ω".
    return caption + QStringLiteral(" cannot hold ") +
           (outside.size() == 1 ? QStringLiteral("the character \"") : QStringLiteral("the characters \"")) + outside +
           QStringLiteral("\": the project's tables and project file keep Western European (Windows-1252) text.");
}
