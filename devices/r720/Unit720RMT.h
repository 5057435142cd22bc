// The 720R-MT and 240R-MT input units: their I/O points, unit details,
// block-mapping image and configuration compiler; the program sequence
// (compile, then every setting, table and compiled table written into the
// unit's registers), the load sequence (read back, decompile, rebuild the
// image) and the input readings of the read-inputs window.
//
// Registers of the program and load sequences (besides the family's, the
// timer table and the tables of the configuration space):
//   18..29    factory calibration (read only), copied to 80..91
//   78        set-point inversion: 252
//   79        thermocouple type byte
//   92, 94    Ain1 sample and warm-up periods
//   96        analogue sensitivity
//   98        Ain1 change count
//   99, 101   thermocouple sample and warm-up periods
//   103       thermocouple sensitivity
//   105       thermocouple change count
//   106, 108  unit temperature sample and warm-up periods
//   110       unit temperature sensitivity
//   112       unit temperature change count (0)
//   113       supply sample period
//   115       battery sensitivity
//   117       supply change count (0)
//   118, 120  pulse input 1 and 2 sensitivities
//   122, 124  post-linearisation offset and slope
//   126, 127  Din1 and Din2 debounce bytes
//   184..209  cold-junction table; 210..311, 312..413 linearisation tables
//   927       secondary address (255 none)
//   936, 938  unit temperature set points; 940, 942 battery set points
//   944..1023 rotary switch tables: word i of table k at 944 + 2k + 8i
#pragma once

#include "devices/r720/BlockMaps720RMT.h"
#include "devices/r720/Config720RMT.h"
#include "devices/r720/IO720RM.h"
#include "devices/r720/Unit720RM.h"
#include "devices/units/ConversionObj.h"

#include <array>
#include <functional>

class TUnitDetailDebounce720RMT;
class TUnitDetailTime720RMT;
class TUnitDetailDebounceTime720RMT;

namespace R720 {
constexpr int RegSetPointInversion = 78;
constexpr int RegThermocoupleType = 79;
constexpr int RegSecondaryAddress = 927;
constexpr int RegRotaryTables = 944;
constexpr int InputRegisterCount = 64;
} // namespace R720

// The unit as the image framework keys its records.
class T720RMImageKey : public IUserConfigUnit
{
public:
    explicit T720RMImageKey(TUnit& unit) : FUnit(unit) {}
    quint16 GetAddressWord() const override;
    bool Is240G() const override { return false; }
    QString GetTypeSection() const override;
    QString GetProjectFolder() const override;

private:
    TUnit& FUnit;
};

class TUnit720RMT : public TUnit720RM
{
public:
    // The input registers the read-inputs window shows, in the order read.
    static const std::array<int, 14> InputRegisters;

    TUnit720RMT();
    ~TUnit720RMT() override;

    void Create(const TUnitCreateParams& params) override;

    // ---- Overrides -----------------------------------------------------------------------------------
    std::unique_ptr<ILegacyIOList> CreateInputOutputs(bool newUnit) override;
    bool HasLimitedAddresses() const override { return true; }
    bool ReadFirmwareVersion() override;
    bool ReadAddressRegisters() override;
    bool CheckProjectAddresses() override { return false; }
    bool CheckBroadcastSupport(bool) override { return true; }
    bool SupportsSensitivity() const override { return false; }
    bool HasNoOutputs() const override { return true; }
    bool IsReceiveOnly() const override { return false; }
    bool HasUnitDetails() const override { return true; }
    bool HasSecondaryAddress() const override { return true; }
    bool UsesOutputOffset() const override { return false; }
    bool IONumbersFromOne() const override { return false; }
    bool ReadFirmwareVersionText(QString& text) override { return TUnitClass::ReadFirmwareVersionText(text); }
    void LoadUserConfigs() override;
    void MarkMappedOutputs() override;
    void ResolveMappingRefs() override;
    // An identifier: every mapping's destination and repeaters that name
    // it name the new reference; an address: RenameMappingDestinations.
    void ReplaceMappingUnit(TUnit* oldUnit, const QString& oldReference, const QString& newReference) override;
    // A mapping writes to the unit or has it on its repeater path.
    bool HasMappingsTo(TUnit* unit) const override;
    // Deletes the mappings that HasMappingsTo finds, with what they hold at
    // their destinations; the image is written.
    void DeleteMappingsTo(TUnit* unit) override;
    void DeleteRecords() override;
    bool WriteAddresses(int systemAddress, int unitAddress, int secondaryAddress) override;
    bool LogOn() override;
    bool EditUnitDetail(TUnitDetail* detail) override;

    // ---- Mappings --------------------------------------------------------------------------------------
    // A single-register entry of the image from the source I/O (a name, or
    // "#" and its address in the numbering `oneBased` says) over the
    // repeaters (up to the first that is none) to the destination's I/O as
    // the destination names it; the image is saved with it. Raises "Unable
    // create mapping! Input not found." for a source the unit does not
    // have. The entry is no mapping of a legacy list: the answer is always
    // nil, and HasMappingOnPath and HasMappingOnRoute find the entry.
    TMapping* ValidateMappingSource(const QString& sourceIOName, const QStringList& repeaters, bool oneBased,
                                    const QString& destinationIO, const QString& destinationRef, bool invert) override;
    // A single-register entry of the image to the destination I/O over the
    // repeaters (up to the first that is none).
    bool HasMappingOnPath(const QString& destinationRef, const QString& destinationIO, bool oneBased,
                          const QStringList& repeaterPath) const override;
    // A single-register entry over at most four repeaters that serves the
    // route: the destination (the address the destination gave the entry,
    // when it gave one) names the same address, the destination I/O is the
    // same (taken into the unit's numbering as for HasMappingOnPath), and
    // the repeaters name the same addresses, the missing ones none.
    bool HasMappingOnRoute(const QString& destinationRef, const QString& destinationIO, bool oneBased,
                           const QStringList& repeaters) const override;
    bool HasMappings() const;
    bool FindMappingByName(const QString& name) const;
    void LoadMappings();
    void ClearBlockMaps();
    void RenameMappingDestinations(const QString& oldText, const QString& newText);
    void FillMappingReport(IMappingBlockReport& report, bool withRepeaters) const;
    // The block-mapping report; "Report template not found" raised when it
    // cannot be prepared.
    void PrintMappingReport() override;
    // The unit has no update times of its own: nothing to write or read.
    bool ProgramUpdateTime(const QString& /*time*/, int /*ioCode*/, int /*number*/) override { return true; }
    bool ReadUpdateTime(QString& /*time*/, int /*ioCode*/, int /*number*/) override { return true; }

    // ---- Program and load ------------------------------------------------------------------------------
    // Compile, then the session: true when the unit took the configuration.
    bool ProgramUnit() override;
    // The session, the decompile, the connected address adopted (`newUnit`:
    // the unit is one made from the connected unit); true when loaded.
    bool LoadFromUnit(bool newUnit) override;
    // The 64 input readings (-1 not read); `onRead` is called before each
    // read. False after "Serial communications interupted!".
    bool ReadInputValues(QList<int>& values, const std::function<void()>& onRead = {});
    // The read-inputs window's four display conversions: Ain1,
    // thermocouple, unit temperature, supply.
    static void SetUpReadInputConversions(TUnitConversionObj& ain1, TUnitConversionObj& thermocouple,
                                          TUnitConversionObj& unitTemperature, TUnitConversionObj& supply);

    // ---- Table editors -------------------------------------------------------------------------------
    // The post-linearisation dialog; true when it closed with OK.
    bool EditPostLinearisation();
    // Tables 0 and 1 (analogue) or 2 and 3 (thermocouple).
    void CopyRotaryTablesToFrame(bool analogue, QList<quint16>& low, QList<quint16>& high) const;
    void CopyRotaryTablesFromFrame(bool analogue, const QList<quint16>& low, const QList<quint16>& high);
    // The rotary set-point dialog of the main window on tables 0 and 1, or
    // on 2 and 3; its modal result (Cancel without the dialog).
    int ShowAnalogueRotaryDialog();
    int ShowThermocoupleRotaryDialog();

    // ---- Parts ---------------------------------------------------------------------------------------
    TBlockMaps720RMT* GetBlockMaps() const { return FBlockMaps.get(); }
    T720RMTConfiguration& GetConfiguration() { return FConfiguration; }
    TUnitConversionObj& GetDisplayConversion() { return FDisplayConversion; }
    T720RMIOList* GetIOList() const;
    TInputCurrentLoopRMT* GetAnalogueInput() const;
    TInputBatteryVoltageRMT* GetBatteryInput() const;
    TInputThermocoupleRMT* GetThermocoupleInput() const;
    TInputUnitTemperatureRMT* GetUnitTemperatureInput() const;
    TPulsedInputCountLow16RMT* GetPulseInput(int n) const;
    TSetPointUnitTempRMT* GetUnitTempSetPoint() const;
    TSetPointBatteryLowRMT* GetBatterySetPoint() const;
    bool GetFirmwareVersionRead() const { return FFirmwareVersionRead; }
    int GetPostLinEditMode() const { return FPostLinEditMode; }

protected:
    // The block mappings' record is kept under the unit's address word.
    void CollectAddressKeyedImages(QList<TUserConfig*>& images) const override;

private:
    bool ProgramUnitStep();
    bool DisableTransmissions();
    bool CopyFactoryCalibration();
    bool LoadUnitStep(quint8 argument);
    bool ReadUnitSettings();
    bool LoadUserConfiguration();
    bool LoadFactoryConfiguration();
    // The timer table, then the chains, scripts and mappings read processed.
    bool ReadTimersAndProcess();
    bool ReadRotaryTables();
    void TakeDecompiledIO(const T720RMTSettings& settings);
    void CreateDetails();
    TRegisterReader PlainReader();
    template <class T> T* Point(int address) const;

    TUnitConversionObj FDisplayConversion;
    T720RMImageKey FImageKey;
    T720RMTConfiguration FConfiguration;
    std::unique_ptr<TBlockMaps720RMT> FBlockMaps;
    bool FFirmwareVersionRead = false;
    int FPostLinEditMode = 0;
    int FPostLinOffset = 0;
    double FPostLinSlope = 1.0;
};
