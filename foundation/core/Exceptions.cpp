/*
 * Builds the messages of the program's exceptions and keeps each one in two forms, as a QString
 * and as UTF-8 bytes. The specific classes compose a fixed or parameterised text and pass it up
 * through their base classes to Exception, which stores it. Which handler catches an error depends
 * on the base class named in each constructor here, not on the text. The EConfigDBException
 * functions build an object and return it, so the throw is left to the caller.
 */
#include "foundation/core/Exceptions.h"
#include "foundation/core/Globals.h"

// The UTF-8 copy is made up front because what() is noexcept and returns a pointer into it; a
// conversion made inside what() would leave that pointer dangling.
Exception::Exception(const QString& message) : FMessage(message), FUtf8(message.toUtf8()) {}

Exception::~Exception() = default;

void Exception::SetMessage(const QString& message)
{
    FMessage = message;
    // Both forms must change together, or Message() and what() would disagree. A pointer taken
    // from what() before this call must not be used afterwards.
    FUtf8 = message.toUtf8();
}

ENetworkRadioIPAddrInUse::ENetworkRadioIPAddrInUse()
    : ENetwork(QStringLiteral("This IPAddress is already in use by another module"))
{}

EFileDoesNotExist::EFileDoesNotExist(const QString& fileName)
    : EXMLBase(QStringLiteral("File '") + fileName + QStringLiteral("' does not exist"))
{}

ESensBLimit::ESensBLimit(int limit)
    : ESensitivityBlock(QStringLiteral("No more than '") + QString::number(limit) +
                        QStringLiteral("' Sensitivity Blocks maybe created"))
{}

ESensBVal::ESensBVal() : ESensitivityBlock(QStringLiteral("Invalid 'Sensitivity Value' value")) {}

// Shares only EUnit and the classes above it with EUFOverlap, so a handler for one kind of overlap
// does not catch the other.
ESensOverlap::ESensOverlap(int blockNumber)
    : ESensitivityBlock(QStringLiteral("This Sensitivity block overlaps with block number ") +
                        QString::number(blockNumber))
{}

EUFOverlap::EUFOverlap(int blockNumber)
    : EUpdateFailure(QStringLiteral("This Update Failure block overlaps with block number ") +
                     QString::number(blockNumber))
{}

// An empty message falls back to the general text, so a handler does not show a blank error; the
// constructor without arguments has a different text.
EUnitXMLConfigReadError::EUnitXMLConfigReadError(const QString& message)
    : EUnitXMLConfig(message.isEmpty() ? QStringLiteral("Error reading configuration file") : message)
{}

EUnitXMLConfigReadError::EUnitXMLConfigReadError() : EUnitXMLConfig(QStringLiteral("File load error")) {}

EUnitXMLConfigReadError::EUnitXMLConfigReadError(const QString& fileName, const QString& kind)
    : EUnitXMLConfig(QStringLiteral("'") + fileName + CRLF + QStringLiteral(" is not an ") + kind +
                     QStringLiteral(" Configuration File"))
{}

// Any reason other than Duplicate gives the "too short" text, so a new TReason value needs its own
// branch here.
EUnit_Name::EUnit_Name(TReason reason)
    : EUnit(reason == Duplicate ? QStringLiteral("There is already a unit with this name!")
                                : QStringLiteral("Unit name is too short"))
{}

// The pointer is ignored and not dereferenced, so null is acceptable.
ENotAUnit::ENotAUnit(const void*) : EUnit(QStringLiteral("Object is not a TUnit")) {}

EMapping2NotMesh::EMapping2NotMesh() : EMapping2(QStringLiteral("Not a Meshing mapping")) {}

EMapping2NotKavro::EMapping2NotKavro() : EMapping2(QStringLiteral("Not an Kavro mapping")) {}

EMapping2InmappingInvalidVirtualAddress::EMapping2InmappingInvalidVirtualAddress()
    : EMapping2(QStringLiteral("Invalid virtual address in input mapping"))
{}

// Counts below 2, zero included, give the singular sentence without a number; 3 gives a text that
// starts with "3 mappings".
EMappingsNames::EMappingsNames(int count)
    : EMappings(count < 2 ? QStringLiteral("A mapping has a name that is to long!")
                          : QString::number(count) + QStringLiteral(" mappings have names that are to long!"))
{}

// The two line breaks in a row leave an empty line between the limit and its consequence.
EMappingsLimit::EMappingsLimit(int limit)
    : EMappings(QStringLiteral("Maximum number of mappings (") + QString::number(limit) + QStringLiteral(") Reached") +
                CRLF + CRLF + QStringLiteral("Can not add a mapping of this mapping type"))
{}

EModbusTCPLimit::EModbusTCPLimit(int limit)
    : EModbusTCP(QStringLiteral("Maximum of ") + QString::number(limit) + QStringLiteral(" mappings reached"))
{}

// Derives from EProject, so a handler for ENetwork does not catch it despite the name.
ENetworkDestinationIPAddressNotFound::ENetworkDestinationIPAddressNotFound()
    : EProject(QStringLiteral("IP Address Not Found"))
{}

EIOsIONotAvailable::EIOsIONotAvailable(const QString& outputName)
    : EIOs(QStringLiteral("This Output (") + outputName + QStringLiteral(") is already used in another mapping!"))
{}

ENoFreeIPAddress::ENoFreeIPAddress() : Exception(QStringLiteral("No more available Radio IP Addresses")) {}

// Not related to ECancelProgress except through Exception; code that treats both as a cancellation
// has to catch both.
EUserAbort::EUserAbort() : Exception(QStringLiteral("User Abort")) {}

EModbusAddressError::EModbusAddressError() : Exception(QStringLiteral("Invalid modbus Address")) {}

// Returns the exception by value, so it has an effect only when the caller throws the result.
EConfigDBException EConfigDBException::CannotOpen(const QString& path)
{
    return EConfigDBException(QStringLiteral("Unable to open configuration file - ") + path);
}

EConfigDBException EConfigDBException::MissingValue(const QString& key, const QString& section)
{
    return EConfigDBException(QStringLiteral("Unable to get / find configuration value for ") + key +
                              QStringLiteral(" in section ") + section + QStringLiteral(" in the INI file."));
}
