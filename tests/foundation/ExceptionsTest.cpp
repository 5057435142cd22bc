/*
 * Pins down the observable behaviour of an exception family: the exact text each class reports and
 * the inheritance tree that decides which handlers catch it. The first test builds exceptions,
 * keeps them as plain Exception values and compares their text through both Message() and what().
 * The second fills a table of named lambdas that each throw one class, then passes that table to
 * CaughtBy once per base and compares the names that come back. A class added to the family needs
 * a row in that table and its name in the expected list of each base above it that is checked
 * exactly.
 */
#include "foundation/core/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

TEST(Exceptions, FixedMessages)
{
    struct Case
    {
        // Held by value as the base type, so a derived exception is sliced when a row is built.
        // The text must therefore live in the Exception part; a message produced by a derived
        // override would be lost here.
        Exception e;
        QString message;
    };
    // Rows that repeat a class cover its different constructor arguments. EMappingsNames gives the
    // same singular sentence for 0 and 1 and puts the number in only from 2: "2 mappings have
    // names...". EUnitXMLConfigReadError has four forms: a null QString, a given text used as it
    // is, no argument, and a file name with a type name.
    const std::vector<Case> cases = {
        {EUnit_Name(EUnit_Name::Duplicate), "There is already a unit with this name!"},
        {EUnit_Name(EUnit_Name::TooShort), "Unit name is too short"},
        {ESensBLimit(8), "No more than '8' Sensitivity Blocks maybe created"},
        {ESensBVal(), "Invalid 'Sensitivity Value' value"},
        {ESensOverlap(3), "This Sensitivity block overlaps with block number 3"},
        {EUFOverlap(2), "This Update Failure block overlaps with block number 2"},
        {EModbusTCPLimit(32), "Maximum of 32 mappings reached"},
        {EMapping2NotMesh(), "Not a Meshing mapping"},
        {EMapping2NotKavro(), "Not an Kavro mapping"},
        {EMapping2InmappingInvalidVirtualAddress(), "Invalid virtual address in input mapping"},
        {ENetworkDestinationIPAddressNotFound(), "IP Address Not Found"},
        {EMappingsLimit(50),
         "Maximum number of mappings (50) Reached\r\n\r\nCan not add a mapping of this mapping type"},
        {EUnitXMLConfigReadError(QString()), "Error reading configuration file"},
        {EUnitXMLConfigReadError(QStringLiteral("bad")), "bad"},
        {EUnitXMLConfigReadError(), "File load error"},
        {EUnitXMLConfigReadError(QStringLiteral("a.xml"), QStringLiteral("N8")),
         "'a.xml\r\n is not an N8 Configuration File"},
        {ENotAUnit(), "Object is not a TUnit"},
        {EFileDoesNotExist(QStringLiteral("C:/x")), "File 'C:/x' does not exist"},
        {ENetworkRadioIPAddrInUse(), "This IPAddress is already in use by another module"},
        {ENoFreeIPAddress(), "No more available Radio IP Addresses"},
        {EIOsIONotAvailable(QStringLiteral("DOT1")), "This Output (DOT1) is already used in another mapping!"},
        {EMappingsNames(0), "A mapping has a name that is to long!"},
        {EMappingsNames(1), "A mapping has a name that is to long!"},
        {EMappingsNames(2), "2 mappings have names that are to long!"},
        {EUserAbort(), "User Abort"},
        {EModbusAddressError(), "Invalid modbus Address"},
        {EConfigDBException::CannotOpen(QStringLiteral("/p/Tarvix.cpf")),
         "Unable to open configuration file - /p/Tarvix.cpf"},
        {EConfigDBException::MissingValue(QStringLiteral("KEY"), QStringLiteral("SEC")),
         "Unable to get / find configuration value for KEY in section SEC in the INI file."},
        {ECancelProgress(), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.e.Message(), c.message);
        // what() returns a C string, so the expected text is converted to UTF-8 and the characters
        // are compared, not the pointers. The temporary byte array lives until the comparison is
        // done.
        EXPECT_STREQ(c.e.what(), c.message.toUtf8().constData());
    }
}

// Raises each class in turn and records which of the bases catch it.
template <typename Base>
std::vector<std::string> CaughtBy(const std::vector<std::pair<std::string, std::function<void()>>>& raisers)
{
    // Names are appended in the order of raisers, so callers can compare the result with an
    // ordered list.
    std::vector<std::string> caught;
    for (const auto& [name, raise] : raisers) {
        // A raiser that returns without throwing adds nothing, so its name would be absent from
        // the result. Something thrown that is not a std::exception would leave this function.
        try {
            raise();
        } catch (const std::exception& e) {
            // The handler takes a reference, so the thrown object keeps its dynamic type and the
            // cast can find Base within it. For std::exception itself, reaching the handler is
            // already the answer.
            if constexpr (std::is_same_v<Base, std::exception>)
                caught.push_back(name);
            else if (dynamic_cast<const Base*>(&e) != nullptr)
                caught.push_back(name);
        }
    }
    return caught;
}

TEST(Exceptions, CatchingABaseCatchesExactlyTheClassesBeneathIt)
{
// Builds one name and lambda pair: R(ESensBLimit, 1) becomes "ESensBLimit" with a lambda that runs
// throw ESensBLimit(1). The name is the class as spelled here, so the expected lists must use the
// same spelling.
#define R(E, ...)                                                                                                      \
    {                                                                                                                  \
#E, [] { throw E(__VA_ARGS__); }                                                                               \
    }
    // Row order matters, because the expected lists below follow it. The constructor arguments
    // only have to compile; they play no part in which base matches.
    const std::vector<std::pair<std::string, std::function<void()>>> all = {
        R(ENetwork),
        R(ENetworkRadioIPAddrInUse),
        R(EXMLBase),
        R(EProjectXML),
        R(EProjectLoadXML),
        R(EFileDoesNotExist, "f"),
        R(EProject),
        R(EUnit),
        R(ESensitivityBlock),
        R(ESensBLimit, 1),
        R(ESensBVal),
        R(ESensOverlap, 1),
        R(EUpdateFailure),
        R(EUFOverlap, 1),
        R(EUnitConfig),
        R(EUnitXMLConfig),
        R(EUnitXMLConfigReadError),
        R(EUnit_Name, EUnit_Name::TooShort),
        R(ENotAUnit),
        R(EMappings),
        R(EMapping2),
        R(EMapping2NotMesh),
        R(EMapping2NotKavro),
        R(EMapping2InmappingInvalidVirtualAddress),
        R(EMappingsNames, 1),
        R(EMappingsLimit, 1),
        R(EModbusTCP),
        R(EModbusTCPLimit, 1),
        R(EModbusTCPMapping),
        R(ENetworkDestinationIPAddressNotFound),
        R(EField),
        R(EStringField),
        R(EStringFieldLength),
        R(EIOs),
        R(EIOsIONotAvailable, "x"),
        R(EN8CommsNoLoginPrompt),
        R(ENoFreeIPAddress),
        R(EUserAbort),
        R(EModbusAddressError),
        R(EConfigDBException, "m"),
        R(EOutOfAddresses),
        R(ECancelProgress),
    };
#undef R
    using V = std::vector<std::string>;
    EXPECT_EQ(CaughtBy<ENetwork>(all), (V{"ENetwork", "ENetworkRadioIPAddrInUse"}));
    // EFileDoesNotExist is listed here but not under EProjectXML, so it sits beside that branch
    // and not within it. EProjectLoadXML appears in both lists because it is two levels down.
    EXPECT_EQ(CaughtBy<EXMLBase>(all), (V{"EXMLBase", "EProjectXML", "EProjectLoadXML", "EFileDoesNotExist"}));
    EXPECT_EQ(CaughtBy<EProjectXML>(all), (V{"EProjectXML", "EProjectLoadXML"}));
    EXPECT_EQ(CaughtBy<EUnit>(all),
              (V{"EUnit", "ESensitivityBlock", "ESensBLimit", "ESensBVal", "ESensOverlap", "EUpdateFailure",
                 "EUFOverlap", "EUnitConfig", "EUnitXMLConfig", "EUnitXMLConfigReadError", "EUnit_Name", "ENotAUnit"}));
    EXPECT_EQ(CaughtBy<ESensitivityBlock>(all), (V{"ESensitivityBlock", "ESensBLimit", "ESensBVal", "ESensOverlap"}));
    EXPECT_EQ(CaughtBy<EUnitConfig>(all), (V{"EUnitConfig", "EUnitXMLConfig", "EUnitXMLConfigReadError"}));
    EXPECT_EQ(CaughtBy<EMappings>(all),
              (V{"EMappings", "EMapping2", "EMapping2NotMesh", "EMapping2NotKavro",
                 "EMapping2InmappingInvalidVirtualAddress", "EMappingsNames", "EMappingsLimit"}));
    EXPECT_EQ(CaughtBy<EModbusTCP>(all), (V{"EModbusTCP", "EModbusTCPLimit", "EModbusTCPMapping"}));
    EXPECT_EQ(CaughtBy<EField>(all), (V{"EField", "EStringField", "EStringFieldLength"}));
    EXPECT_EQ(CaughtBy<EIOs>(all), (V{"EIOs", "EIOsIONotAvailable"}));

    // EProject catches the unit, mapping and Modbus TCP branches, not the others.
    const V project = CaughtBy<EProject>(all);
    // This base is checked by sample: these names must be present and those in the next loop
    // absent, while names in neither loop are not checked.
    for (const char* name :
         {"ESensOverlap", "EMappingsLimit", "EModbusTCPLimit", "EProject", "ENetworkDestinationIPAddressNotFound"})
        EXPECT_NE(std::find(project.begin(), project.end(), name), project.end()) << name;
    for (const char* name : {"EField", "EIOs", "EUserAbort", "ENetwork", "EXMLBase", "ECancelProgress"})
        EXPECT_EQ(std::find(project.begin(), project.end(), name), project.end()) << name;

    // CaughtBy adds at most one name per row, so equal sizes mean that every row was caught.
    EXPECT_EQ(CaughtBy<Exception>(all).size(), all.size());
    EXPECT_EQ(CaughtBy<std::exception>(all).size(), all.size());
}

} // namespace
