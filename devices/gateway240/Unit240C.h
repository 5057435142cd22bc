// The 240-C and 720-C gateways (TUnit240C) and the 240-G and 720-G gateways
// (TUnit240G).
//
// A gateway is a radio unit whose configuration is a register image of 4800
// (240-G: 5000) I/O registers that other units' mappings read and write,
// plus a fieldbus configuration image and, on the 240-G, block mappings and
// a block sensitivity image. The image and its mappings are the 240C mapping
// list (TMaps240c); these classes connect the unit model to it. They are not
// programmed through a driver library: the mapping list writes the image
// into the module and reads it back.
//
// The 240-G keeps three unit settings in the header of its sensitivity
// image: the number of transmission retries, the number of transmit-only
// transmissions of non-acknowledged messages and the reset on an empty
// buffer.
#pragma once

#include "devices/units/UnitDetails.h"
#include "project/units/UnitObject.h"
#include "project/units/V1IncomingDestination.h"

class TMap240c;
class TMaps240c;
class I240cOwnedImage;

class TUnit240C : public TUnit, public IV1IncomingDestination
{
public:
    static constexpr int RegisterCount240C = 4800;

    TUnit240C();
    ~TUnit240C() override;

    static TUnit240C* As240C(TObjectBasic* unit) { return dynamic_cast<TUnit240C*>(unit); }

    // A gateway is always a radio unit without a host.
    void Create(const TUnitCreateParams& params) override;
    void LoadTypeCapabilities() override;
    TMaps240c* GetMaps240c() const;
    I240cOwnedImage* GetGatewayConfig() const;

    // ---- TUnit ------------------------------------------------------------------------------
    std::unique_ptr<ILegacyIOList> CreateInputOutputs(bool newUnit) override;
    std::unique_ptr<IUnitMapList> CreateMaps() override;
    bool IsType240C() const override { return true; }
    bool UsesDriverLibrary() const override { return false; }
    // The mapping list told the user how programming ended (the module reset
    // or to be powered down): nothing more to say.
    void AfterProgramming() override {}
    bool HasUnitDetails() const override { return false; }
    bool SupportsCommsFailTimes() const override { return true; }
    bool HasNoOutputs() const override { return false; }
    bool HasRadioAddress() const override { return true; }
    bool HasVirtualAddress() const override { return false; }
    bool HasPlainRadioAddress() const override { return false; }
    // "#" and n for 1..127; empty otherwise.
    QString GetIONumberText(int number) const override;
    // A "#" text (a channel a sender writes to) at the gateway's address;
    // the gateway has no named I/O.
    bool ResolveIOReference(const QString& ioText, bool keepSecondAddress, int& unitAddress,
                            int& ioNumber) const override;
    QString GetIONumberTextByKind(int number, int address) const override;
    // Register n of the image (type 30, one register per value), the usage
    // count 1 when its location is in use.
    TIORegisterDescription GetIORegisterDescription(int reg) const override;
    // "#n" or n: "I/O Reg " and n; a negative or unreadable one "ERROR".
    QString GetIODisplayName(const QString& ioText) const override;
    bool ContainsIncomingMapping(TMapping* mapping) override;
    QString GetIncomingMappingText(TMapping* mapping) const override;
    bool FindIncomingMapping(TMapping* mapping, const QString& location, QString& destinationIO) override;
    // A command from the remote unit at `sourceAddress` over the repeaters to
    // the gateway address: "I/O Reg " and the image location the remote's
    // channel (the output number + 1) writes, as the gateway's input mapping
    // of that route holds it; empty when none does.
    QString DescribeIO(int command, int address, int outputNumber, int sourceAddress,
                       const QList<int>& repeaters) const override;

    // ---- The gateway's own unit operations ------------------------------------------------------
    // The registers radio mappings may use: 0..4799 ("Registers"), whatever
    // the kind.
    bool GetMappableRange(int kind, TIOAddressRestrictionRange& range) const override;
    bool IsValidMappingRegister(int start, int count, bool block, QString& message) const override;
    // The first free image location at or above the register; raises
    // "Error: Out of I/O Registers".
    QString GetIONameByDirection(int start) const override;
    QString GetOutputName() const override { return GetIONameByDirection(0); }
    // The register is an image location (0..4799) and it is free.
    bool IsValidIORegister(int reg) const override;
    // The register range check of the image: 1 valid with the number in
    // `text`, 2 invalid.
    int SelectImageRegister(QString& text, int runLength, int usageMode);
    // The same check from `number` with the caller's usage kind: 1 valid
    // with the location in `number`, 2 invalid.
    int SelectRegister(QObject* owner, int kind, int& number) override;
    // The same check for one radio input location from `number`: 1 valid
    // with the location in `number`, 2 invalid.
    int SelectSourceIO(QObject* owner, int kind, int& number) override;
    // The same check for one radio output location (one the gateway sends
    // from, as a linker picks it): 1 valid with the location in `number`,
    // 2 invalid.
    int SelectDestinationIO(QObject* owner, int kind, int& number) override;
    // False for a path of 5 or more; else whether the list holds a mapping
    // to that destination and I/O (taken into the gateway's numbering) over
    // the path (first hop first).
    bool HasMappingOnPath(const QString& destinationRef, const QString& destinationIO, bool oneBased,
                          const QStringList& repeaterPath) const override;
    // The repeater path of the remote with that address (empty without).
    QStringList RemotePathOfAddress(const QString& reference) const;

    // ---- IV1IncomingDestination: a sender's single-register mapping ---------------------------------------
    // The record's route (its path reversed already) and the channel it
    // sends to ("#" and a number as the record counts; empty for a new
    // mapping) name the gateway mapping. Creating links it at image location
    // `imReg` and answers its channel and the address the sender sends to
    // (the gateway's ID, or "#" and an address the gateway took for it).
    void CreateIncomingMapping(TMappingV1InputRecord& record, qint32 imReg, const QString& legacyRegisterText,
                               QString& registerText, QString& virtualAddressText) override;
    // The sender's unit without outputs (a 720R-MT) drops out of the
    // remotes that name the gateway mapping; for any other sender the
    // gateway mapping goes. False when there is none.
    bool DeleteIncomingMapping(const TMappingV1InputRecord& record, const QString& legacyRegisterText) override;
    bool HasIncomingMapping(const TMappingV1InputRecord& record, const QString& legacyRegisterText) const override;
    // Its image location as decimal text; empty without one.
    QString GetIncomingMappingText(const TMappingV1InputRecord& record,
                                   const QString& legacyRegisterText) const override;
    void LinkIncomingMapping(const TMappingV1InputRecord& record, const QString& legacyRegisterText) override;
    void UnlinkIncomingMapping(const TMappingV1InputRecord& record, const QString& legacyRegisterText) override;
    // The gateway mapping's timer.
    QString GetIncomingMappingName(const TMappingV1InputRecord& record,
                                   const QString& legacyRegisterText) const override;
    void SetIncomingMappingName(const TMappingV1InputRecord& record, const QString& legacyRegisterText,
                                const QString& name) override;

protected:
    // The register count of the image the unit shows (4800; 5000 on a
    // 240-G).
    virtual int ImageRegisterCount() const { return RegisterCount240C; }

private:
    // The record's channel text in the gateway's own numbering.
    QString ChannelOfRecord(const TMappingV1InputRecord& record, const QString& legacyRegisterText) const;
    // The gateway mapping of a sender's route (a remote record) and
    // channel; nil without one.
    TMap240c* FindRouteMapping(const TMappingV1InputRecord& record, const QString& legacyRegisterText) const;
};

class TUnit240G : public TUnit240C
{
public:
    static constexpr int RegisterCount240G = 5000;
    static constexpr int MappablePages = 45;
    static constexpr int DefaultNoAckTransmissions = 3;

    TUnit240G();
    ~TUnit240G() override;

    static TUnit240G* As240G(TObjectBasic* unit) { return dynamic_cast<TUnit240G*>(unit); }

    void Create(const TUnitCreateParams& params) override;
    void LoadTypeCapabilities() override;
    bool AfterLoadFromUnit(bool loaded) override;

    // ---- Unit details: the rows of the "Unit Details" list, the edit of one,
    // the lines of the unit's report ---------------------------------------------------------------
    void AddUnitDetails(IUnitDetailListView& view) override;
    // The row's detail in the unit-detail form; false without a detail or
    // when the form was cancelled.
    bool EditUnitDetail(TUnitDetail* detail) override;
    void AddUnitDetailsToReport(IUnitReport& report) override;
    const TUnitDetails& GetUnitDetails() const { return FDetails; }

    bool Is240G() const override { return true; }
    bool SupportsBlockMappings() const override { return true; }
    bool IsMappingEndpointOnly() const override { return true; }
    bool HasUnitDetails() const override { return true; }
    bool HasPlainRadioAddress() const override;
    bool CanBePolled() const override;
    bool CanSendComms() const override;
    void LoadUserConfigs() override;
    void MarkRegistersUsed(int firstRegister, int count) override;
    void MarkRegistersFree(int firstRegister, int count) override;
    TIORegisterDescription GetIORegisterDescription(int reg) const override;
    bool GetIORegisterRange(int reg, TIOAddressRestrictionRange& range) const override;
    bool ConfirmCopy() override;
    void CopyFrom(TUnit* other) override;
    // 0..4499 ("Registers"), whatever the kind.
    bool GetMappableRange(int kind, TIOAddressRestrictionRange& range) const override;
    bool IsValidMappingRegister(int start, int count, bool block, QString& message) const override;

    // ---- Ethernet ---------------------------------------------------------------------------------
    // The unit type's settings force Modbus TCP (key EthernetProtocol is
    // "ForceModBusTCP").
    bool IsForceModbusTcp() const { return FForceModbusTcp; }
    void ApplyEthernetProtocol(bool onlyIfNeeded);

    // ---- Unit details ------------------------------------------------------------------------------
    // "Number of Transmissions Retries" (0..4), "Number of Tx Only
    // Transmissions" (1..5), "Reset On Buffer Empty", in the sensitivity
    // image of the gateway image; without one the defaults 4, 5 and false,
    // and the writers do nothing.
    int GetTxRetries() const;
    void SetTxRetries(int retries);
    int GetNoAckTxCount() const;
    void SetNoAckTxCount(int count);
    bool GetResetOnBufferEmpty() const;
    void SetResetOnBufferEmpty(bool on);
    // The entry checks of the two number details: the trimmed text an
    // integer in range, else false with the message.
    static bool CheckTxRetriesEntry(const QString& text, int& value, QString& message);
    static bool CheckNoAckTxCountEntry(const QString& text, int& value, QString& message);
    TUserConfig* GetSensitivityImage() const;

protected:
    int ImageRegisterCount() const override { return RegisterCount240G; }

private:
    bool FForceModbusTcp = false;
    TUnitDetails FDetails;
};
