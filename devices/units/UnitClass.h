// The configured-unit base: the units the program configures itself,
// without a driver library (the 720R-M family, the 260S modules). It sits
// between the project unit and those classes and supplies what they share:
//
// - the session: the project's COM port opened through Wirelane at 9600
//   baud, the log-on, one operation with its progress steps, the optional
//   unit reset and the port closed again (RunOnUnit), all in the window
//   thread under the progress display, whose Cancel ends any step;
// - a serial component of the unit's own (TVVComm2) for the few commands
//   Wirelane cannot carry, used while Wirelane's port is closed;
// - the identification of the attached model, the reset, the reading and
//   checking of the connected unit's addresses;
// - byte and word register access in a named register space ("RE", "WE");
// - the unit-details list.
//
// The configuration itself (which registers, which images) belongs to the
// subclasses.
#pragma once

#include "devices/units/UnitDetails.h"
#include "project/units/ConfiguredUnit.h"
#include "project/units/UnitObject.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class TVVComm2;

// Raised when a configured unit cannot make its objects.
TARVIX_DECLARE_EXCEPTION(TUnitClassCreateObjectException, EUnitException)

// One I/O object of a configured unit as the base looks it up.
struct TUnitClassIO
{
    // The I/O name ("AIN9") and the caption the lists show.
    QString Name;
    QString Caption;
    int Type = IOTypeNone;
    int Number = 0;
    // The I/O address and register; a digital I/O point answers with its
    // output half.
    int Address = -1;
    int Register = -1;
    int WordAddress = 0;
    int BitOffset = 0;
};

// What the base asks of its unit's I/O list; the I/O lists of configured
// units implement it beside ILegacyIOList.
class IUnitClassIOList
{
public:
    virtual ~IUnitClassIOList();
    virtual bool FindIOByRegister(int reg, TUnitClassIO& io) const = 0;
    virtual bool FindIOByName(const QString& name, TUnitClassIO& io) const = 0;
    // Outputs, and inputs too when asked.
    virtual bool FindIOByAddress(int address, bool inputsToo, TUnitClassIO& io) const = 0;
};

// The reply an identification over the serial component gives: "RI", the
// model text (blanks around it allowed) and a ">" at position 4 or later.
// False for anything else.
bool ParseIdentificationReply(const QByteArray& reply, QString& model);
// A register reply: trimmed, read as a hexadecimal number (at most 8
// digits). False when it is none.
bool ParseRegisterReply(const QString& reply, int& value);
// A register number as at least three upper-case hexadecimal digits (64 is
// "040", 927 "39F").
QString RegisterText(int reg);

// How a session pauses: empty, the default, sleeps in slices that let a
// Cancel through; tests install one that records the pauses.
TSeam<std::function<void(int milliseconds)>>& SessionPauseSeam();

class TUnitClass : public TUnit, public IConfiguredUnit
{
public:
    // The operation of a session: kind 0 without argument, kind 1 with its
    // byte.
    struct TOperation
    {
        int Kind = 0;
        bool ResetAfter = false;
        int Steps = 0;
        std::function<bool()> Run;
        std::function<bool(quint8)> RunWithParam;
        quint8 Param = 0;
    };

    TUnitClass();
    ~TUnitClass() override;

    // ---- Overrides of the project unit -------------------------------------------------------
    bool UsesDriverLibrary() const override { return false; }
    bool HasUnitDetails() const override { return false; }
    // Configured units read no capabilities from the settings: each class
    // sets its own in its constructor.
    void LoadTypeCapabilities() override {}
    // The I/O list only (false without one); the subclasses add their
    // mapping lists.
    bool CreateIOAndMaps(bool newUnit) override;
    // Configured units keep no rows of the Mapping table.
    bool LoadsMappingTableRows() const override { return false; }
    // Reads the connected unit's addresses and checks them against the
    // project (with `quiet` no question for a differing unit address).
    bool ReadConnectedUnitDetails(bool loading, bool quiet) override;
    bool ResolveIOReference(const QString& ioText, bool keepSecondAddress, int& unitAddress,
                            int& ioNumber) const override;
    // The text is the COM port number: a log-on there, the port closed again.
    bool AcceptModelText(const QString& portText) const override;
    bool Is240G() const override { return false; }
    bool IsSerialExpansionUnit() const override { return false; }

    // The configured units' answers to slots of the project unit.
    bool ReadFirmwareVersionText(QString& text) override;
    void AddUnitDetails(IUnitDetailListView& view) override;
    // The detail edits itself with this unit as the form's unit; false
    // without a detail.
    bool EditUnitDetail(TUnitDetail* detail) override;
    // The details' rows of the unit configuration report, after the
    // unit-wide rows.
    void AddUnitDetailsToReport(IUnitReport& report) override;
    // The unit's own capture of the Communications Log (the 720R-MR's 4);
    // 0: the unit has none and nothing starts.
    int GetCommsCaptureKind() const override { return FCaptureKind; }
    // The set points in the view, one row selected at a time.
    void FillIOListView(IUnitIOListView& view) override;
    // The selected row's set point edits itself (the rotary-switch set
    // points in their tables); then the view is refilled and the row
    // selected again. 2 in every case.
    int EditSelectedIO(IUnitIOListView& view) override;
    virtual bool HasSecondaryAddressRegister() const { return FHasSecondaryAddressRegister; }
    QString GetIONumberText(int number) const override;
    int IndexOfIOName(const QString& name) const override;
    // The I/O list's point at an address (the kind is not asked), and the
    // point at a register (the one whose update time a register holds).
    TObjectBasic* GetInputOutput(int number) const override;
    TObjectBasic* GetInputOutputByKind(int number, int kind) const override;
    TObjectBasic* GetIOAtRegister(int reg) const override;
    // The point at the register (a pin: its output half): its number and
    // its driver output kind (1 DOT, 2 POT, 3 AOT, 4 DIO, else -1); false
    // without one. The unit address is not asked.
    bool GetIOAddressAndType(int& registerIndex, int& number, int& kind, int address) const override;

    // ---- Virtuals of the configured units -----------------------------------------------------
    virtual bool SetupCommPort(int port);
    virtual bool ExchangeOnCommPort(const QByteArray& command, const QByteArray& expected, int waitMs,
                                    QByteArray& reply, int readMs, int retries);
    virtual bool SetConfigurationValid(bool valid, bool reset);
    virtual bool ReadVersionText(QString& text);
    virtual bool ReadAddressDetails();
    virtual bool ReadAddresses(int& systemAddress, int& unitAddress) = 0;
    virtual bool WriteAddresses(int systemAddress, int unitAddress, int secondaryAddress) = 0;
    virtual bool CheckAddressClash(const QString& firstAddress, int secondaryAddress, bool newUnit);
    virtual bool IsExpectedModel(const QString& expected);
    virtual QString IOName(int reg) const;
    virtual int IOTypeByNumber(int reg) const;
    int IOTypeByName(const QString& name) const override;
    virtual bool LogOn();

    // ---- Sessions ---------------------------------------------------------------------------------
    bool RunOnUnit(const TOperation& operation);
    bool RunOperation(bool resetAfter, int steps, std::function<bool()> operation);
    bool RunOperationWithParam(quint8 param, bool resetAfter, std::function<bool(quint8)> operation, int steps);
    bool OpenAndLogOn(int port);
    void CloseConnection();
    bool LogOnAndGetVersionText(QString& text);
    bool IdentifyUnit(const QString& expected);
    bool IdentifyOnCommPort();
    bool ResetUnit();
    bool ProgramUnitAddresses();
    bool RunStep(const QString& stepText, const QString& errorText, const std::function<bool()>& action);
    void WaitSteps(int milliseconds, int count);
    // The sub-text of a step and one step, when the progress display shows.
    static void StepText(const QString& text);
    // A pause of the session, through the pause seam.
    static void Pause(int milliseconds);
    using TPauser = std::function<void(int milliseconds)>;

    // ---- Wirelane ---------------------------------------------------------------------------------
    bool ReadReply(const QString& command, const QString& expected, QString& reply);
    bool WriteCommand(const QString& command, const QString& second);
    bool ReadByteSpace(int reg, int& value, const QString& space);
    bool ReadWordSpace(int reg, int& value, const QString& space);
    bool ReadIntSpace(int reg, int& value, const QString& space);
    bool WriteByteSpace(int reg, quint8 value, const QString& space);
    bool WriteWordSpace(int reg, quint16 value, const QString& space);

    // Makes the connected unit address the unit's own (the address list
    // renumbered or, for a new unit, allocated from it). Raises
    // EAddressError when the unit list refuses the address.
    void AdoptConnectedAddress(bool newUnit);

    // ---- State ------------------------------------------------------------------------------------
    quint8 GetCaptureKind() const { return FCaptureKind; }
    const QString& GetExpectedModel() const { return FExpectedModel; }
    TVVComm2* GetSerialComponent() const { return FSerial.get(); }
    const QByteArray& GetReceivedText() const { return FReceivedText; }
    bool GetCorrectHardware() const { return FCorrectHardware; }
    const QString& GetIdentifiedModel() const { return FIdentifiedModel; }
    const QString& GetVersionCommand() const { return FVersionCommand; }
    TUnitDetails& GetUnitDetails() { return FUnitDetails; }
    const TUnitDetails& GetUnitDetails() const { return FUnitDetails; }
    // The project's COM port; 0 outside a project.
    int GetProjectCommPort() const;

protected:
    void CreateNew(const TUnitCreateParams& params) override;
    void LoadFromRow(const TUnitCreateParams& params) override;

    void SetCaptureKind(quint8 kind) { FCaptureKind = kind; }
    void SetExpectedModel(const QString& model) { FExpectedModel = model; }
    void SetVersionCommand(const QString& command) { FVersionCommand = command; }
    void SetCorrectHardware(bool correct) { FCorrectHardware = correct; }
    void SetIdentifiedModel(const QString& model) { FIdentifiedModel = model.left(255); }
    void SetHasSecondaryAddressRegister(bool has) { FHasSecondaryAddressRegister = has; }
    void ClearReceivedText() { FReceivedText.clear(); }
    const IUnitClassIOList* IOList() const;
    // Opens Wirelane's port on the project's COM port at 9600 baud.
    bool OpenWirelanePort();
    void ShowLogOnFailure() const;

private:
    // The I/O list's point of that name as the configured units look it up (a pin:
    // its output half); false without one.
    bool FindClassIOByName(const QString& name, TUnitClassIO& io) const;

    quint8 FCaptureKind = 0;
    QString FExpectedModel;
    std::unique_ptr<TVVComm2> FSerial;
    QByteArray FReceivedText;
    bool FCorrectHardware = false;
    QString FIdentifiedModel;
    QString FVersionCommand;
    bool FHasSecondaryAddressRegister = false;
    bool FIOCreationFailed = false;
    int FRowIndex = 0;
    TUnitDetails FUnitDetails;
};
