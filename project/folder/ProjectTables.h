// The wrappers of the project tables of units, addresses, update times,
// mappings and 240C gateways.
//
// Every `WriteRecord` writes the row of the record's ID (dead or live), or a
// new live row when there is none, and posts it; it converts and checks
// every value before the row is touched, so a refused value leaves the table
// as it was. Writes do not mark the project changed. `ReadRecord`(n) reads
// the n-th live row and leaves the record alone when there is none. Each
// wrapper is its table of columns (`Columns`); TCustomDB reads and writes
// every table's rows through it.
#pragma once

#include "project/folder/CustomDBObject.h"

// ---- Units.DBF ----

struct TUnitsRecord
{
    QString ID;
    QString NAME;
    QString ADDRESS;
    QString TYPE;
    QString DINDEB;
    QString AINDEB;
    QString AINSLEEP;
    QString NUMTX;
    QString DINPARALYS;
    QString PINPARALYS;
    QString SAMPLETIME;
    QString WARMUPTIME;
    QString OUTPUTOFFS;
    qint32 BROADCAST_ADDRESS = 0;
    QString PARENT_UNIT_ID;
};
template <> inline constexpr bool ColumnsFillRecord<TUnitsRecord> = true;

class TUnitsDB : public TCustomDB
{
public:
    enum TField
    {
        fID,
        fDELETED,
        fNAME,
        fADDRESS,
        fTYPE,
        fDINDEB,
        fAINDEB,
        fAINSLEEP,
        fNUMTX,
        fDINPARALYS,
        fPINPARALYS,
        fSAMPLETIME,
        fWARMUPTIME,
        fOUTPUTOFFS,
        fBROADCAST_ADDRESS,
        fPARENT_UNIT_ID,
    };
    using TCustomDB::TCustomDB;
    // The columns, read and written by TCustomDB's one routine.
    static const TColumnTable<TUnitsRecord>& Columns();

    // DINDEB and AINDEB are given with 3 decimals, AINSLEEP and WARMUPTIME
    // with 2, the paralysis lists with 2 per entry; a null BROADCAST_ADDRESS
    // reads 0 and a null PARENT_UNIT_ID empty. True when the row exists and
    // its ID is not empty.
    bool ReadRecord(int n, TUnitsRecord& record);
    // The NAME and TYPE of the row alone, under the same test.
    bool ReadNameAndType(int n, QString& name, QString& type);
    // DINDEB, AINDEB, AINSLEEP, SAMPLETIME and WARMUPTIME are stored as
    // invariant decimals, the paralysis lists as lists of them; the rest as
    // given. Raises EConvertError for a decimal that is no number.
    void WriteRecord(const TUnitsRecord& record);
};

// ---- Address.DBF ----

struct TAddressRecord
{
    QString ID;
    QString UNIT;
    QString ADDRESS;
};
template <> inline constexpr bool ColumnsFillRecord<TAddressRecord> = true;

class TAddressDB : public TCustomDB
{
public:
    enum TField
    {
        fID,
        fDELETED,
        fUNIT,
        fADDRESS,
    };
    using TCustomDB::TCustomDB;
    // The columns, read and written by TCustomDB's one routine.
    static const TColumnTable<TAddressRecord>& Columns();

    bool ReadRecord(int n, TAddressRecord& record);
    void WriteRecord(const TAddressRecord& record);
};

// ---- UpdateTi.DBF ----

struct TUpdateTimesRecord
{
    QString ID;
    QString UNIT;
    QString IOTYPE;
    QString UPDATETIME;
};
template <> inline constexpr bool ColumnsFillRecord<TUpdateTimesRecord> = true;

class TUpdateTimesDB : public TCustomDB
{
public:
    enum TField
    {
        fID,
        fDELETED,
        fUNIT,
        fIOTYPE,
        fUPDATETIME,
    };
    TUpdateTimesDB(TDbf& table, bool createFile, const QString& fileName);
    // The columns, read and written by TCustomDB's one routine.
    static const TColumnTable<TUpdateTimesRecord>& Columns();

    // The live row of that unit and I/O name (exact), searched round from the
    // last hit, so rows read in table order are found at once.
    bool FindRecord(const QString& unit, const QString& ioName, TUpdateTimesRecord& record);
    void WriteRecord(const TUpdateTimesRecord& record);
};

// ---- Mapping.DBF ----

struct TMappingsRecord
{
    QString ID;
    QString NAME;
    QString TYPE;
    QString FRMADDR;
    QString FRMIO;
    bool INVERSEFRM = false;
    QString TOADDR;
    QString TOIO;
    QString SANDF1;
    QString SANDF2;
    QString SANDF3;
    QString SANDF4;
    QString SANDF5;
};
template <> inline constexpr bool ColumnsFillRecord<TMappingsRecord> = true;

class TMappingsDB : public TCustomDB
{
public:
    enum TField
    {
        fID,
        fDELETED,
        fNAME,
        fTYPE,
        fFRMADDR,
        fFRMIO,
        fINVERSEFRM,
        fTOADDR,
        fTOIO,
        fSANDF1,
        fSANDF2,
        fSANDF3,
        fSANDF4,
        fSANDF5,
    };
    using TCustomDB::TCustomDB;
    // The columns, read and written by TCustomDB's one routine.
    static const TColumnTable<TMappingsRecord>& Columns();

    bool ReadRecord(int n, TMappingsRecord& record);
    // The FRMADDR of the row alone; false without the row.
    bool ReadSource(int n, QString& source);
    void WriteRecord(const TMappingsRecord& record);
    // In every live row, FRMADDR, TOADDR and SANDF1..SANDF5 equal to
    // `oldRef` become `newRef`; true when any changed.
    bool RenameUnitReference(const QString& oldRef, const QString& newRef);
    // The same for TOADDR alone.
    bool RenameDestination(const QString& oldRef, const QString& newRef);
};

// ---- Rmts240c.DBF ----

// A gateway route as a row: the live position it was read from, then the
// fields from ID on.
struct TRmts240cRecord
{
    int RecordNumber = 0;
    QString ID;
    QString LOCALADDR;
    QString T240CADDR;
    QString REMOTEADDR;
    QString SANDF1;
    QString SANDF2;
    QString SANDF3;
    QString SANDF4;
    bool POLLSTART = false;
    bool SENDCOMMS = false;
    bool NO_ACK = false;
};

class TRmts240cDB : public TCustomDB
{
public:
    enum TField
    {
        fID,
        fDELETED,
        fLOCALADDR,
        fT240CADDR,
        fREMOTEADDR,
        fSANDF1,
        fSANDF2,
        fSANDF3,
        fSANDF4,
        fPOLLSTART,
        fSENDCOMMS,
        fNO_ACK,
    };
    using TCustomDB::TCustomDB;
    // The columns, read and written by TCustomDB's one routine.
    static const TColumnTable<TRmts240cRecord>& Columns();

    // Stores n as the record number; true when the row exists and its ID is
    // not empty.
    bool ReadRecord(int n, TRmts240cRecord& record);
    void WriteRecord(const TRmts240cRecord& record);
    // LOCALADDR, T240CADDR, REMOTEADDR and SANDF1..SANDF4.
    bool RenameUnitReference(const QString& oldRef, const QString& newRef);
    // T240CADDR and REMOTEADDR.
    bool RenameGatewayReference(const QString& oldRef, const QString& newRef);
};

// ---- Maps240c.DBF ----

struct TMaps240cRecord
{
    int RecordNumber = 0;
    QString ID;
    QString NAME;
    QString TYPE;
    QString REMOTE;
    QString REMOTEIO;
    QString IMAGELCN;
    QString TIMER;
};

class TMaps240cDB : public TCustomDB
{
public:
    enum TField
    {
        fID,
        fDELETED,
        fNAME,
        fTYPE,
        fREMOTE,
        fREMOTEIO,
        fIMAGELCN,
        fTIMER,
    };
    using TCustomDB::TCustomDB;
    // The columns, read and written by TCustomDB's one routine.
    static const TColumnTable<TMaps240cRecord>& Columns();

    bool ReadRecord(int n, TMaps240cRecord& record);
    void WriteRecord(const TMaps240cRecord& record);
};
