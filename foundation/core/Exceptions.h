// The program's exception classes.
//
// `Exception` is the root of every failure the program raises itself. It
// carries an English message that a handler at the level of a user command
// shows unchanged. Catching a base class catches every class beneath it.
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

class Exception : public std::exception
{
public:
    explicit Exception(const QString& message = QString());
    ~Exception() override;

    const QString& Message() const { return FMessage; }
    void SetMessage(const QString& message);
    const char* what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// Declares a class that only passes on the message its raiser gives.
#define TARVIX_DECLARE_EXCEPTION(Name, Base)                                                                           \
    class Name : public Base                                                                                           \
    {                                                                                                                  \
    public:                                                                                                            \
        explicit Name(const QString& message = QString()) : Base(message) {}                                           \
    };

// Cancellation of a long operation under the progress form; never shown.
TARVIX_DECLARE_EXCEPTION(ECancelProgress, Exception)

TARVIX_DECLARE_EXCEPTION(ENetwork, Exception)
class ENetworkRadioIPAddrInUse : public ENetwork
{
public:
    ENetworkRadioIPAddrInUse();
};

TARVIX_DECLARE_EXCEPTION(EXMLBase, Exception)
TARVIX_DECLARE_EXCEPTION(EProjectXML, EXMLBase)
TARVIX_DECLARE_EXCEPTION(EProjectLoadXML, EProjectXML)
class EFileDoesNotExist : public EXMLBase
{
public:
    explicit EFileDoesNotExist(const QString& fileName);
};

TARVIX_DECLARE_EXCEPTION(EProject, Exception)
TARVIX_DECLARE_EXCEPTION(EUnit, EProject)
TARVIX_DECLARE_EXCEPTION(ESensitivityBlock, EUnit)
class ESensBLimit : public ESensitivityBlock
{
public:
    explicit ESensBLimit(int limit);
};
class ESensBVal : public ESensitivityBlock
{
public:
    ESensBVal();
};
class ESensOverlap : public ESensitivityBlock
{
public:
    explicit ESensOverlap(int blockNumber);
};
TARVIX_DECLARE_EXCEPTION(EUpdateFailure, EUnit)
class EUFOverlap : public EUpdateFailure
{
public:
    explicit EUFOverlap(int blockNumber);
};
TARVIX_DECLARE_EXCEPTION(EUnitConfig, EUnit)
TARVIX_DECLARE_EXCEPTION(EUnitXMLConfig, EUnitConfig)
class EUnitXMLConfigReadError : public EUnitXMLConfig
{
public:
    // The message; "Error reading configuration file" when it is empty.
    explicit EUnitXMLConfigReadError(const QString& message);
    // "File load error".
    EUnitXMLConfigReadError();
    // "'" + file + CR LF + " is not an " + kind + " Configuration File".
    EUnitXMLConfigReadError(const QString& fileName, const QString& kind);
};
class EUnit_Name : public EUnit
{
public:
    enum TReason
    {
        Duplicate,
        TooShort
    };
    explicit EUnit_Name(TReason reason);
};
class ENotAUnit : public EUnit
{
public:
    // The offending object is not part of the message.
    explicit ENotAUnit(const void* offending = nullptr);
};

TARVIX_DECLARE_EXCEPTION(EMappings, EProject)
TARVIX_DECLARE_EXCEPTION(EMapping2, EMappings)
class EMapping2NotMesh : public EMapping2
{
public:
    EMapping2NotMesh();
};
class EMapping2NotKavro : public EMapping2
{
public:
    EMapping2NotKavro();
};
class EMapping2InmappingInvalidVirtualAddress : public EMapping2
{
public:
    EMapping2InmappingInvalidVirtualAddress();
};
class EMappingsNames : public EMappings
{
public:
    explicit EMappingsNames(int count);
};
class EMappingsLimit : public EMappings
{
public:
    explicit EMappingsLimit(int limit);
};
TARVIX_DECLARE_EXCEPTION(EModbusTCP, EProject)
class EModbusTCPLimit : public EModbusTCP
{
public:
    explicit EModbusTCPLimit(int limit);
};
TARVIX_DECLARE_EXCEPTION(EModbusTCPMapping, EModbusTCP)
class ENetworkDestinationIPAddressNotFound : public EProject
{
public:
    ENetworkDestinationIPAddressNotFound();
};

TARVIX_DECLARE_EXCEPTION(EField, Exception)
TARVIX_DECLARE_EXCEPTION(EStringField, EField)
TARVIX_DECLARE_EXCEPTION(EStringFieldLength, EStringField)

TARVIX_DECLARE_EXCEPTION(EIOs, Exception)
class EIOsIONotAvailable : public EIOs
{
public:
    explicit EIOsIONotAvailable(const QString& outputName);
};

TARVIX_DECLARE_EXCEPTION(EN8CommsNoLoginPrompt, Exception)
class ENoFreeIPAddress : public Exception
{
public:
    ENoFreeIPAddress();
};
class EUserAbort : public Exception
{
public:
    EUserAbort();
};
class EModbusAddressError : public Exception
{
public:
    EModbusAddressError();
};
class EConfigDBException : public Exception
{
public:
    explicit EConfigDBException(const QString& message) : Exception(message) {}
    static EConfigDBException CannotOpen(const QString& path);
    static EConfigDBException MissingValue(const QString& key, const QString& section);
};

// Raised when no virtual address (or an address a gateway needs) is free; the
// raiser gives the message.
TARVIX_DECLARE_EXCEPTION(EOutOfAddresses, Exception)
