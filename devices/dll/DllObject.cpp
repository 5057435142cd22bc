/*
 * Loads a driver library from the program's Drivers folder and offers its entry points as methods
 * that take and return Qt strings and bools. Load opens the file; OpenCommPort then opens the port
 * and fills the table of entry points that LoggOn and the programming and reading methods use. The
 * port, version, conversion and output decoding functions are looked up by name at each call and
 * need only a loaded library. Texts cross the border as records of a length and Latin-1
 * characters, made by ToText and TBuffer. Unload empties the table before it lets the library go.
 */
#include "devices/dll/DllObject.h"

#include "comms/SerialDllObject.h"
#include "devices/dll/DriverErrorTexts.h"
#include "devices/dll/DriverInterface.h"
#include "foundation/services/Progress.h"
#include "foundation/services/Prompt.h"
#include "foundation/settings/ConfigDBObject.h"
#include "platform/wirelane/Wirelane.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

#include <dlfcn.h>

namespace {

// Told to the library beside each text it fills; it is the same limit at which ToText cuts a text
// going in.
constexpr std::int32_t BufferCapacity = TARVIX_DRIVER_TEXT_MAX;

// Packs a text as its length and its Latin-1 bytes: "12.5" gives Length 4 and four characters. A
// text over the driver's limit is cut without a message, and the unused characters stay zero.
TDriverText ToText(const QString& text)
{
    TDriverText result{};
    const QByteArray bytes = text.toLatin1().left(TARVIX_DRIVER_TEXT_MAX);
    result.Length = static_cast<std::uint8_t>(bytes.size());
    std::memcpy(result.Chars, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return result;
}

// Length alone decides where the text ends; no closing zero is looked for.
QString FromText(const TDriverText& text)
{
    return QString::fromLatin1(text.Chars, text.Length);
}

// A text handed back: the caller's text goes in, the library's comes out.
struct TBuffer
{
    // The default hands in an empty text, as GetVersion does, which has nothing to tell the
    // library.
    explicit TBuffer(const QString& initial = QString()) : Text(ToText(initial)) {}
    QString Str() const { return FromText(Text); }
    TDriverText Text;
};

// The library gets exactly 0 or 1. On the way back any value other than 0 counts as true.
TDriverBool Flag(bool value)
{
    return value ? 1 : 0;
}

// Keeps Load inside the Drivers folder: "T360_K.so" passes, while "../T360_K.so" and
// "sub/T360_K.so" are refused for their slash. An empty name, a backslash and the two dot names
// are refused as well.
bool IsBareFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

// dlerror hands out the latest failure once and then forgets it, so this must be called right
// after the call that failed. With no failure pending the result is empty.
QString DlError()
{
    const char* error = ::dlerror();
    return error ? QString::fromLocal8Bit(error) : QString();
}

// A store-and-forward or destination address as a unit reference.
QString AddressToReference(const QString& address)
{
    // An empty text, "-1" and "NONE" come back untouched; anything else gets a leading "#", so
    // "17" becomes "#17". "NONE" is matched in capitals only.
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("-1") || trimmed.compare(QLatin1String("NONE")) == 0)
        return address;
    return QLatin1Char('#') + address;
}

void LocateFailed(const char* name)
{
    ShowError(QStringLiteral("Unable to locate procedure ") + QLatin1String(name) + QStringLiteral(" in dll."));
}

// A bound entry point. A call made while an operation shows on the progress
// display ends with its silent cancel once the library returned, when the
// user pressed Cancel meanwhile: the library's waits on the line give up at
// a Cancel (see InstallWirelaneWaitHook), so what it answered then is no
// failure of the unit's.
template <typename TFunction> struct TExport;
template <typename TResult, typename... TArgs> struct TExport<TResult (*)(TArgs...)>
{
    using TPointer = TResult (*)(TArgs...);
    // Null until BindExport fills it. The call operator does not test it, so every method looks at
    // the slot before it calls.
    TPointer Function = nullptr;

    TExport& operator=(TPointer function)
    {
        Function = function;
        return *this;
    }
    explicit operator bool() const { return Function != nullptr; }
    TResult operator()(TArgs... args) const
    {
        // The answer is kept until the Cancel check is done, so the library has finished its work
        // before the call can be abandoned. When that happens the methods below do not reach the
        // lines that copy results back, and the caller's values stay as they were.
        const TResult result = Function(args...);
        TheProgress().RaiseIfCancelled();
        return result;
    }
};

// Answers 1 once the user has cancelled and 0 otherwise. The context pointer is not used, which is
// why a null one is installed with the hook.
int WirelaneWaitHook(void*)
{
    return TheProgress().WaitingCancelled() ? 1 : 0;
}

} // namespace

// Connects the user's Cancel with the waits on the line, or disconnects it by setting a null hook.
// RegisterDevicesServices installs it at start-up and removes it at the end.
void InstallWirelaneWaitHook(bool install)
{
    SetWaitHook(install ? &WirelaneWaitHook : nullptr, nullptr);
}

// The entry points bound when the port opens.
struct TDllObject::TExports
{
    // The mandatory ones.
    TExport<TDriverLoggOn> LoggOn;
    TExport<TDriverNoArguments> LoggOff;
    TExport<TDriverProgramSetpoint> ProgramSetpoint;
    TExport<TDriverReadSetpoint> ReadSetpoint;
    TExport<TDriverProgramPulsedOutput> ProgramPulsedOutput;
    TExport<TDriverProgramPulsedInputCount> ProgramPulsedInputCount;
    TExport<TDriverProgramNumbered> ProgramPulsedInputRate;
    TExport<TDriverReadNumbered> ReadPulsedInputRate;
    TExport<TDriverReadPulsedInputCount> ReadPulsedInputCount;
    TExport<TDriverReadPulsedOutput> ReadPulsedOutput;
    TExport<TDriverProgramSensitivity> ProgramSensitivity;
    TExport<TDriverReadSensitivity> ReadSensitivity;
    TExport<TDriverProgramUpdateTime> ProgramUpdateTime;
    TExport<TDriverReadUpdateTime> ReadUpdateTime;
    TExport<TDriverProgramUnitInfo> ProgramUnitInfo;
    TExport<TDriverReadUnitInfo> ReadUnitInfo;
    TExport<TDriverProgramText> ProgramDinDebounce;
    TExport<TDriverReadText> ReadDinDebounce;
    TExport<TDriverProgramText> ProgramAinDebounce;
    TExport<TDriverReadText> ReadAinDebounce;
    TExport<TDriverNoArguments> ClearMappings;
    TExport<TDriverNoArguments> StartProgrammingMapping;
    TExport<TDriverProgramAMapping> ProgramAMapping;
    TExport<TDriverNoArguments> StopProgrammingMapping;
    TExport<TDriverNoArguments> StartReadingMapping;
    TExport<TDriverReadMappings> ReadMappings;
    // Its number is what ErrorText turns into words.
    TExport<TDriverReadErrorCode> ReadErrorCode;
    // The 360 family's.
    TExport<TDriverProgramPulsedMode360> ProgramPulsedMode360;
    TExport<TDriverReadPulsedMode360> ReadPulsedMode360;
    TExport<TDriverReadRegister> ReadInt;
    TExport<TDriverWriteRegister> WriteInt;
    TExport<TDriverWrite> Write;
    TExport<TDriverRead> Read;
    // The K libraries'.
    TExport<TDriverProgramNumbered> ProgramDividers;
    TExport<TDriverReadNumbered> ReadDividers;
    TExport<TDriverReadRegister> ReadFloat;
    // The security code.
    TExport<TDriverProgramSecurity> ProgramSecurity;
    TExport<TDriverReadSecurity> ReadSecurity;
};

// The table exists from the start with empty slots, so the methods may look at a slot without
// testing FExports. Constructor and destructor stand below TExports because the unique_ptr must
// see the complete type to make and delete it.
TDllObject::TDllObject() : FExports(std::make_unique<TExports>()) {}

// Gives back the library if it is still held. Closing the port is a separate step, CloseCommPort.
TDllObject::~TDllObject()
{
    Unload();
}

// ---- Loading, port and log-on ----

bool TDllObject::Load(const QString& fileName)
{
    // The previous library goes first, whatever becomes of the new one: after a failed Load the
    // object holds no library at all, not the old one.
    Unload();
    const QString folder = ProgramFolder() + QStringLiteral("/Drivers/");
    const QString path = folder + fileName;
    // Only a file of the Drivers folder: a name that climbs out of it is no
    // driver library.
    if (!IsBareFileName(fileName) || !QFileInfo(path).isFile()) {
        ShowError(QStringLiteral("Unable to find the dll file ") + path);
        return false;
    }
    // Kept with its closing slash for OpenCommPort, which hands it to the library.
    FDriverFolder = folder;
    // RTLD_NOW resolves the library's own needs at once, so a missing function fails here with a
    // message and not in the middle of a later call. RTLD_LOCAL keeps its symbols from serving
    // libraries loaded afterwards, which matters because driver libraries export the same names.
    FHandle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!FHandle) {
        ShowError(QStringLiteral("Unable to get a handle on the Dll. Error is ") + DlError());
        return false;
    }
    // Bind reads the library's family from this name, so it is set only once the library is really
    // open.
    FDriverFileName = fileName;
    return true;
}

bool TDllObject::Unload()
{
    // Entry points into a freed library must not stay.
    *FExports = TExports();
    FBoundCount = 0;
    FUsesSecurity = false;
    if (!FHandle)
        return false;
    // dlclose answers 0 on success. The handle is dropped even after a failure, so a second Unload
    // finds nothing to free and returns false.
    const bool freed = ::dlclose(FHandle) == 0;
    FHandle = nullptr;
    return freed;
}

bool TDllObject::IsLoaded() const
{
    return FHandle != nullptr;
}

void* TDllObject::Find(const char* name) const
{
    // The test is needed because on Linux a null handle makes dlsym search the program's own
    // symbols, where a common name such as Write might be found in the wrong place.
    return FHandle ? ::dlsym(FHandle, name) : nullptr;
}

template <typename TFunction> TFunction TDllObject::Lookup(const char* name) const
{
    // Nothing checks that the export really has this signature. Name and function type must be
    // paired correctly wherever this is used, or the call passes wrong arguments.
    return reinterpret_cast<TFunction>(Find(name));
}

template <typename TFunction> bool TDllObject::BindExport(const char* name, TFunction& slot)
{
    // TFunction is a TExport here, and its TPointer is the plain function pointer that Lookup
    // returns. A missing export empties the slot, also when an earlier Bind had filled it.
    slot = Lookup<typename TFunction::TPointer>(name);
    if (!slot) {
        LocateFailed(name);
        return false;
    }
    // Only exports that were found are counted. With the 27 mandatory ones, a complete library
    // outside the T360 family reaches 29 (two for security), a T360 one 33 (six extras) and a T360
    // one with _K 38 (six, three and two).
    ++FBoundCount;
    return true;
}

bool TDllObject::Bind()
{
    TExports& e = *FExports;
    FBoundCount = 0;
    bool ok = true;
    // Every missing export is named, then the binding fails.
    ok = BindExport("LoggOn", e.LoggOn) && ok;
    // BindExport stands to the left of && so that it runs even after an earlier failure. With ok
    // first, the remaining exports would be skipped and neither bound nor named to the user.
    ok = BindExport("LoggOff", e.LoggOff) && ok;
    ok = BindExport("ProgramSetpoint", e.ProgramSetpoint) && ok;
    ok = BindExport("ReadSetpoint", e.ReadSetpoint) && ok;
    ok = BindExport("ProgramPulsedOutput", e.ProgramPulsedOutput) && ok;
    ok = BindExport("ProgramPulsedInputCount", e.ProgramPulsedInputCount) && ok;
    ok = BindExport("ProgramPulsedInputRate", e.ProgramPulsedInputRate) && ok;
    ok = BindExport("ReadPulsedInputRate", e.ReadPulsedInputRate) && ok;
    ok = BindExport("ReadPulsedInputCount", e.ReadPulsedInputCount) && ok;
    ok = BindExport("ReadPulsedOutput", e.ReadPulsedOutput) && ok;
    ok = BindExport("ProgramSensitivity", e.ProgramSensitivity) && ok;
    ok = BindExport("ReadSensitivity", e.ReadSensitivity) && ok;
    ok = BindExport("ProgramUpdateTime", e.ProgramUpdateTime) && ok;
    ok = BindExport("ReadUpdateTime", e.ReadUpdateTime) && ok;
    ok = BindExport("ProgramUnitInfo", e.ProgramUnitInfo) && ok;
    ok = BindExport("ReadUnitInfo", e.ReadUnitInfo) && ok;
    ok = BindExport("ProgramDinDebounce", e.ProgramDinDebounce) && ok;
    ok = BindExport("ReadDinDebounce", e.ReadDinDebounce) && ok;
    ok = BindExport("ProgramAinDebounce", e.ProgramAinDebounce) && ok;
    ok = BindExport("ReadAinDebounce", e.ReadAinDebounce) && ok;
    ok = BindExport("ClearMappings", e.ClearMappings) && ok;
    ok = BindExport("StartProgrammingMapping", e.StartProgrammingMapping) && ok;
    ok = BindExport("ProgramAMapping", e.ProgramAMapping) && ok;
    ok = BindExport("StopProgrammingMapping", e.StopProgrammingMapping) && ok;
    ok = BindExport("StartReadingMapping", e.StartReadingMapping) && ok;
    ok = BindExport("ReadMappings", e.ReadMappings) && ok;
    ok = BindExport("ReadErrorCode", e.ReadErrorCode) && ok;

    // The extras follow from the library's name.
    const bool is360 = FDriverFileName.contains(QLatin1String("T360"));
    // Both marks are matched in capitals and anywhere in the file name. "_K" brings the divider
    // and float exports only together with "T360".
    const bool isK = FDriverFileName.contains(QLatin1String("_K"));
    if (is360) {
        ok = BindExport("ProgramPulsedMode360", e.ProgramPulsedMode360) && ok;
        ok = BindExport("ReadPulsedMode360", e.ReadPulsedMode360) && ok;
        ok = BindExport("ReadInt", e.ReadInt) && ok;
        ok = BindExport("WriteInt", e.WriteInt) && ok;
        ok = BindExport("Write", e.Write) && ok;
        ok = BindExport("Read", e.Read) && ok;
        if (isK) {
            ok = BindExport("ProgramDividers", e.ProgramDividers) && ok;
            ok = BindExport("ReadDividers", e.ReadDividers) && ok;
            ok = BindExport("ReadFloat", e.ReadFloat) && ok;
        }
    }
    // Only a T360 library without _K goes without a security code: "T360.so" gives false,
    // "T360_K.so" and a name without T360 give true. ProgramSecurity and ReadSecurity depend on
    // this flag.
    FUsesSecurity = !is360 || isK;
    if (FUsesSecurity) {
        ok = BindExport("ProgramSecurity", e.ProgramSecurity) && ok;
        ok = BindExport("ReadSecurity", e.ReadSecurity) && ok;
    }
    return ok;
}

bool TDllObject::OpenCommPort(int port)
{
    // Looked up by name, since the table is filled only after the port is open. A library without
    // this export gives false with no message.
    const auto open = Lookup<TDriverOpenCommPort>("OpenCommPort");
    if (!open)
        return false;
    // The library's Wirelane is the program's: it opens the path the
    // program's COM port table gives for the number.
    PublishComPortToWirelane(port);
    if (!open(port, ToText(FDriverFolder))) {
        ShowError(QStringLiteral("Unable to open COM") + QString::number(port) +
                  QStringLiteral(". The port may be in use, or not present."));
        return false;
    }
    if (!Bind()) {
        ShowError(QStringLiteral("dll not opened correctly.  Please try again or report previous error."));
        // The library has already opened the port by now. Without this it would stay open although
        // the caller is told that opening failed.
        CloseCommPort();
        return false;
    }
    return true;
}

// The export is looked up and not taken from the table, so closing also works after a Bind that
// failed. The result is true in every case: a failed close is only shown to the user, and a
// library without the export is passed over silently.
bool TDllObject::CloseCommPort()
{
    const auto close = Lookup<TDriverNoArguments>("CloseCommPort");
    if (close && !close())
        ShowError(QStringLiteral("Unable to Close Serial Port."));
    return true;
}

bool TDllObject::LoggOn()
{
    // The slot is empty until OpenCommPort has bound the library.
    if (!FExports->LoggOn) {
        ShowError(QStringLiteral("Unable to Log on.  Driver not initialised."));
        return false;
    }
    // Zero lies outside the range 1 to 4 tested below, so a library that leaves it alone leads to
    // the general message about connections. An answer of 3 makes the message name a '-3' unit.
    std::int32_t unitType = 0;
    if (FExports->LoggOn(&unitType))
        return true;
    // The library names the model it found attached, when it can tell.
    const QString text = unitType >= 1 && unitType <= 4
                             ? QStringLiteral("Unable to Log on. It appears that the connected unit is a '-") +
                                   QString::number(unitType) + QStringLiteral("'.")
                             : QStringLiteral("Unable to Log on. Check module for correct connections.");
    MessageDlg(text, TMsgDlgType::mtError, mbCancel);
    return false;
}

// Needs a loaded library but no open port. It returns true even when the version cannot be had;
// the caller recognises that by the "?" in all four texts. Only a missing export is reported to
// the user, a failed call is not.
bool TDllObject::GetVersion(QString& major, QString& minor, QString& release, QString& build)
{
    const auto version = Lookup<TDriverVersion>("Version");
    if (!version) {
        ShowError(QStringLiteral("Unable to find dll Function Version."));
        major = minor = release = build = QStringLiteral("?");
        return true;
    }
    TBuffer texts[4];
    if (!version(&texts[0].Text, BufferCapacity, &texts[1].Text, BufferCapacity, &texts[2].Text, BufferCapacity,
                 &texts[3].Text, BufferCapacity)) {
        major = minor = release = build = QStringLiteral("?");
        return true;
    }
    major = texts[0].Str();
    minor = texts[1].Str();
    release = texts[2].Str();
    build = texts[3].Str();
    return true;
}

// Asks the library for its error number at the moment of the call, so use it straight after the
// operation that failed. Before binding, only the general text is available.
QString TDllObject::ErrorText()
{
    if (!FExports->ReadErrorCode)
        return QStringLiteral("Driver ERROR");
    return DriverErrorText(FExports->ReadErrorCode());
}

// ---- Programming and reading ----

bool TDllObject::ProgramSetpoint(const QString& low, const QString& high, int number)
{
    // The pattern of the programming methods: an empty slot gives false without a call, and
    // otherwise the library's answer is returned, with 0 as failure.
    return FExports->ProgramSetpoint && FExports->ProgramSetpoint(ToText(low), ToText(high), number);
}

bool TDllObject::ReadSetpoint(QString& low, QString& high, int number)
{
    if (!FExports->ReadSetpoint)
        return false;
    // The pattern of the methods that read texts: the caller's values go in as the starting
    // contents, and they are replaced only after the library reports success. A failed read
    // therefore leaves low and high as they were.
    TBuffer lowText(low), highText(high);
    if (!FExports->ReadSetpoint(&lowText.Text, BufferCapacity, &highText.Text, BufferCapacity, number))
        return false;
    low = lowText.Str();
    high = highText.Str();
    return true;
}

bool TDllObject::ProgramPulsedOutput(bool enabled, int number)
{
    return FExports->ProgramPulsedOutput && FExports->ProgramPulsedOutput(Flag(enabled), number);
}

bool TDllObject::ReadPulsedOutput(bool& enabled, int number)
{
    if (!FExports->ReadPulsedOutput)
        return false;
    // The library writes through a pointer to its own flag type, so a bool cannot be passed
    // directly. The flag starts with the caller's value and is copied back even after a failure;
    // if the library did not touch it, enabled keeps its value.
    TDriverBool flag = Flag(enabled);
    const bool ok = FExports->ReadPulsedOutput(&flag, number) != 0;
    enabled = flag != 0;
    return ok;
}

bool TDllObject::ProgramPulsedInputCount(bool divideBy10, bool fastPin, bool shaftEncoder, const QString& sensitivity,
                                         int number)
{
    return FExports->ProgramPulsedInputCount &&
           FExports->ProgramPulsedInputCount(Flag(divideBy10), Flag(fastPin), Flag(shaftEncoder), ToText(sensitivity),
                                             number);
}

bool TDllObject::ReadPulsedInputCount(bool& divideBy10, bool& fastPin, bool& shaftEncoder, QString& sensitivity,
                                      int number)
{
    if (!FExports->ReadPulsedInputCount)
        return false;
    TDriverBool divide = Flag(divideBy10), fast = Flag(fastPin), shaft = Flag(shaftEncoder);
    TBuffer text(sensitivity);
    const bool ok = FExports->ReadPulsedInputCount(&divide, &fast, &shaft, &text.Text, BufferCapacity, number) != 0;
    // The three flags are taken over whatever the result, but the text only on success. After a
    // failure the caller may thus hold new flags beside the old sensitivity.
    divideBy10 = divide != 0;
    fastPin = fast != 0;
    shaftEncoder = shaft != 0;
    if (ok)
        sensitivity = text.Str();
    return ok;
}

bool TDllObject::ProgramPulsedInputRate(const QString& rate, int number)
{
    return FExports->ProgramPulsedInputRate && FExports->ProgramPulsedInputRate(ToText(rate), number);
}

bool TDllObject::ReadPulsedInputRate(QString& rate, int number)
{
    if (!FExports->ReadPulsedInputRate)
        return false;
    TBuffer text(rate);
    if (!FExports->ReadPulsedInputRate(&text.Text, BufferCapacity, number))
        return false;
    rate = text.Str();
    return true;
}

bool TDllObject::ProgramDividers(const QString& divider, int number)
{
    // Bound only for libraries with both T360 and _K in their name. For others the slot stays
    // empty and this returns false, as ReadDividers does.
    return FExports->ProgramDividers && FExports->ProgramDividers(ToText(divider), number);
}

bool TDllObject::ReadDividers(QString& divider, int number)
{
    if (!FExports->ReadDividers)
        return false;
    TBuffer text(divider);
    if (!FExports->ReadDividers(&text.Text, BufferCapacity, number))
        return false;
    divider = text.Str();
    return true;
}

bool TDllObject::ProgramPulsedMode360(bool fastPin, bool shaftEncoder, bool third, const QString& transmissions,
                                      const QString& dinParalysis, const QString& pinParalysis,
                                      const QString& sampleTime, const QString& warmUpTime)
{
    // Bound only for the T360 libraries. The five texts are told apart by position alone, so their
    // order must stay the same here and in ReadPulsedMode360.
    return FExports->ProgramPulsedMode360 &&
           FExports->ProgramPulsedMode360(Flag(fastPin), Flag(shaftEncoder), Flag(third), ToText(transmissions),
                                          ToText(dinParalysis), ToText(pinParalysis), ToText(sampleTime),
                                          ToText(warmUpTime));
}

bool TDllObject::ReadPulsedMode360(bool& fastPin, bool& shaftEncoder, bool& third, QString& transmissions,
                                   QString& dinParalysis, QString& pinParalysis, QString& sampleTime,
                                   QString& warmUpTime)
{
    if (!FExports->ReadPulsedMode360)
        return false;
    TDriverBool fast = Flag(fastPin), shaft = Flag(shaftEncoder), other = Flag(third);
    // The index in this array ties each text to its parameter: 0 is transmissions and 4 is
    // warmUpTime. The copying back below relies on the same order.
    TBuffer texts[5] = {TBuffer(transmissions), TBuffer(dinParalysis), TBuffer(pinParalysis), TBuffer(sampleTime),
                        TBuffer(warmUpTime)};
    const bool ok = FExports->ReadPulsedMode360(&fast, &shaft, &other, &texts[0].Text, BufferCapacity, &texts[1].Text,
                                                BufferCapacity, &texts[2].Text, BufferCapacity, &texts[3].Text,
                                                BufferCapacity, &texts[4].Text, BufferCapacity) != 0;
    fastPin = fast != 0;
    shaftEncoder = shaft != 0;
    third = other != 0;
    if (ok) {
        transmissions = texts[0].Str();
        dinParalysis = texts[1].Str();
        pinParalysis = texts[2].Str();
        sampleTime = texts[3].Str();
        warmUpTime = texts[4].Str();
    }
    return ok;
}

bool TDllObject::ProgramSensitivity(const QString& sensitivity, int number, int kind)
{
    // The number goes before the kind. Both are plain integers, so the compiler would not notice
    // if they were swapped.
    return FExports->ProgramSensitivity && FExports->ProgramSensitivity(ToText(sensitivity), number, kind);
}

bool TDllObject::ReadSensitivity(QString& sensitivity, int number, int kind)
{
    if (!FExports->ReadSensitivity)
        return false;
    TBuffer text(sensitivity);
    if (!FExports->ReadSensitivity(&text.Text, BufferCapacity, number, kind))
        return false;
    sensitivity = text.Str();
    return true;
}

bool TDllObject::ProgramUpdateTime(const QString& time, int code, int number)
{
    // Here the code goes before the number, and ReadUpdateTime keeps that order after its text and
    // capacity.
    return FExports->ProgramUpdateTime && FExports->ProgramUpdateTime(ToText(time), code, number);
}

bool TDllObject::ReadUpdateTime(QString& time, int code, int number)
{
    if (!FExports->ReadUpdateTime)
        return false;
    TBuffer text(time);
    if (!FExports->ReadUpdateTime(&text.Text, BufferCapacity, code, number))
        return false;
    time = text.Str();
    return true;
}

bool TDllObject::ProgramDinDebounce(const QString& seconds)
{
    // The debounce calls carry a single text and no number, unlike those for setpoints and rates.
    return FExports->ProgramDinDebounce && FExports->ProgramDinDebounce(ToText(seconds));
}

bool TDllObject::ReadDinDebounce(QString& seconds)
{
    if (!FExports->ReadDinDebounce)
        return false;
    TBuffer text(seconds);
    if (!FExports->ReadDinDebounce(&text.Text, BufferCapacity))
        return false;
    seconds = text.Str();
    return true;
}

bool TDllObject::ProgramAinDebounce(const QString& seconds)
{
    return FExports->ProgramAinDebounce && FExports->ProgramAinDebounce(ToText(seconds));
}

bool TDllObject::ReadAinDebounce(QString& seconds)
{
    if (!FExports->ReadAinDebounce)
        return false;
    TBuffer text(seconds);
    if (!FExports->ReadAinDebounce(&text.Text, BufferCapacity))
        return false;
    seconds = text.Str();
    return true;
}

bool TDllObject::ProgramUnitInfo(const QString& unitAddress, const QString& systemAddress)
{
    return FExports->ProgramUnitInfo && FExports->ProgramUnitInfo(ToText(unitAddress), ToText(systemAddress));
}

bool TDllObject::ReadUnitAddresses(QString& unitAddress, QString& systemAddress)
{
    // Unlike the other reading methods this one shows a message itself, both before binding and
    // when the library fails, so a caller that adds its own would report the failure twice.
    if (!FExports->ReadUnitInfo) {
        ShowError(QStringLiteral("Unable to read unit addresses.  Driver not initialised."));
        return false;
    }
    TBuffer unit(unitAddress), system(systemAddress);
    if (!FExports->ReadUnitInfo(&unit.Text, BufferCapacity, &system.Text, BufferCapacity)) {
        ShowError(QStringLiteral("Error reading unit addresses."));
        return false;
    }
    unitAddress = unit.Str();
    systemAddress = system.Str();
    return true;
}

bool TDllObject::ClearMappings()
{
    return FExports->ClearMappings && FExports->ClearMappings();
}

bool TDllObject::StartProgrammingMapping()
{
    return FExports->StartProgrammingMapping && FExports->StartProgrammingMapping();
}

bool TDllObject::ProgramAMapping(const TDriverMapping& m)
{
    // The source code goes before the source number here, while ReadMappings passes the number
    // first. Keep the two orders apart when changing either call.
    return FExports->ProgramAMapping &&
           FExports->ProgramAMapping(m.Kind, m.SourceCode, m.SourceNumber, m.OutputField, ToText(m.Destination),
                                     Flag(m.Invert), ToText(m.Repeaters[0]), ToText(m.Repeaters[1]),
                                     ToText(m.Repeaters[2]), ToText(m.Repeaters[3]), ToText(m.Repeaters[4]));
}

bool TDllObject::StopProgrammingMapping()
{
    return FExports->StopProgrammingMapping && FExports->StopProgrammingMapping();
}

bool TDllObject::StartReadingMapping()
{
    return FExports->StartReadingMapping && FExports->StartReadingMapping();
}

bool TDllObject::ReadMappings(TDriverMapping& m, bool& endOfList)
{
    if (!FExports->ReadMappings)
        return false;
    // Locals of exactly the types the library writes through. They start with the values in m, so
    // a field that the library leaves alone comes back unchanged.
    std::int32_t kind = m.Kind, number = m.SourceNumber, code = m.SourceCode, field = m.OutputField;
    TBuffer destination(m.Destination);
    TBuffer repeaters[5] = {TBuffer(m.Repeaters[0]), TBuffer(m.Repeaters[1]), TBuffer(m.Repeaters[2]),
                            TBuffer(m.Repeaters[3]), TBuffer(m.Repeaters[4])};
    TDriverBool invert = Flag(m.Invert);
    TDriverBool end = Flag(endOfList);
    // One call fetches one mapping, and the last argument tells whether the list has ended. The
    // four leading integers have the same type, so only their position separates number from code.
    const bool ok = FExports->ReadMappings(&kind, &number, &code, &field, &destination.Text, BufferCapacity, &invert,
                                           &repeaters[0].Text, BufferCapacity, &repeaters[1].Text, BufferCapacity,
                                           &repeaters[2].Text, BufferCapacity, &repeaters[3].Text, BufferCapacity,
                                           &repeaters[4].Text, BufferCapacity, &end) != 0;
    m.Kind = kind;
    m.SourceNumber = number;
    m.SourceCode = code;
    m.OutputField = field;
    m.Invert = invert != 0;
    endOfList = end != 0;
    if (ok) {
        // Addresses are converted only on success. After a failure the buffers may still hold the
        // caller's own texts, and a "#5" among them would turn into "##5". The numbers, the invert
        // flag and endOfList above are taken over in either case.
        m.Destination = AddressToReference(destination.Str());
        for (std::size_t i = 0; i < 5; ++i)
            m.Repeaters[i] = AddressToReference(repeaters[i].Str());
    }
    return ok;
}

bool TDllObject::ProgramSecurity(const TWordArrayDynamic& words)
{
    // A library without a security code has nothing to program, and that counts as success, so
    // callers need not ask about the family first.
    if (!FUsesSecurity)
        return true;
    if (!FExports->ProgramSecurity)
        return false;
    // The library always gets five words. A shorter array is filled up with zeros and a longer one
    // cut: the words 7 and 9 go out as 7, 9, 0, 0, 0.
    std::uint16_t code[5] = {};
    for (int i = 0; i < 5 && i < words.size(); ++i)
        code[i] = words[i];
    return FExports->ProgramSecurity(code) != 0;
}

quint16 TDllObject::ReadSecurity()
{
    // 0xFFFF is the answer when no library function can be asked, be it that the family has no
    // security code or that the export is not bound.
    if (!FUsesSecurity || !FExports->ReadSecurity)
        return 0xFFFF;
    return FExports->ReadSecurity();
}

bool TDllObject::ReadInt(const QString& reg, QString& value, const QString& command)
{
    // Bound only for the T360 libraries. The value stays a text all the way; no number is parsed
    // here, so checking its form is left to the caller.
    if (!FExports->ReadInt)
        return false;
    TBuffer text(value);
    if (!FExports->ReadInt(ToText(reg), &text.Text, BufferCapacity, ToText(command)))
        return false;
    value = text.Str();
    return true;
}

bool TDllObject::ReadFloat(const QString& reg, QString& value, const QString& command)
{
    // Needs _K in the library's name besides T360, so a plain T360 library can read with ReadInt
    // but gets false here.
    if (!FExports->ReadFloat)
        return false;
    TBuffer text(value);
    if (!FExports->ReadFloat(ToText(reg), &text.Text, BufferCapacity, ToText(command)))
        return false;
    value = text.Str();
    return true;
}

bool TDllObject::WriteInt(const QString& reg, const QString& value, const QString& command)
{
    return FExports->WriteInt && FExports->WriteInt(ToText(reg), ToText(value), ToText(command));
}

bool TDllObject::Write(const QString& command, const QString& second)
{
    return FExports->Write && FExports->Write(ToText(command), ToText(second));
}

bool TDllObject::ResetUnit()
{
    // Only the T360 libraries have their Write bound, and those send the command themselves.
    if (FExports->Write)
        return Write(QStringLiteral("oz"), QString());
    // The leading :: is needed to reach the program's own function and not the member Write. This
    // call does not pass through TExport, so no Cancel check follows it. Without a loaded library
    // nothing is sent and the result is false.
    return IsLoaded() && ::Write("oz", "") != 0;
}

// Asks the library itself and not the table, so it can answer before the port is open. It is false
// when no library is loaded.
bool TDllObject::HasExport(const char* name) const
{
    return Find(name) != nullptr;
}

bool TDllObject::Read(const QString& command, const QString& expected, QString& reply)
{
    if (!FExports->Read)
        return false;
    TBuffer text(reply);
    const bool ok = FExports->Read(ToText(command), ToText(expected), &text.Text, BufferCapacity) != 0;
    // The reply is handed over even when the call failed, unlike in ReadInt and ReadFloat, so the
    // caller can look at what came back.
    reply = text.Str();
    return ok;
}

// ---- Value conversions ----

bool TDllObject::Conversion(const char* name, QString& value, QString& maximum, QString& minimum, int numberOrKind,
                            bool numbered)
{
    // Value and limits all go in and all come out. The functions are looked up at each call and
    // called directly, so a conversion works without an open port and is not ended by the Cancel
    // check of TExport.
    TBuffer v(value), high(maximum), low(minimum);
    bool ok = false;
    // The two kinds of export differ in one trailing integer. The flag must fit the name, since a
    // function called through the wrong type would get the wrong arguments.
    if (numbered) {
        const auto convert = Lookup<TDriverGetNumberedValue>(name);
        if (!convert) {
            LocateFailed(name);
            return false;
        }
        ok = convert(&v.Text, BufferCapacity, &high.Text, BufferCapacity, &low.Text, BufferCapacity, numberOrKind) != 0;
    } else {
        const auto convert = Lookup<TDriverGetValue>(name);
        if (!convert) {
            LocateFailed(name);
            return false;
        }
        ok = convert(&v.Text, BufferCapacity, &high.Text, BufferCapacity, &low.Text, BufferCapacity) != 0;
    }
    // All three texts change together or not at all, so a failed conversion never leaves a new
    // value beside old limits.
    if (ok) {
        value = v.Str();
        maximum = high.Str();
        minimum = low.Str();
    }
    return ok;
}

bool TDllObject::GetSetpointValue(QString& value, QString& maximum, QString& minimum)
{
    // The 0 only fills the parameter; with false at the end it is not passed to the library.
    return Conversion("GetSetpointValue", value, maximum, minimum, 0, false);
}

bool TDllObject::GetPulsedRateValue(QString& value, QString& maximum, QString& minimum, int number)
{
    return Conversion("GetPulsedRateValue", value, maximum, minimum, number, true);
}

bool TDllObject::GetSensitivityValue(QString& value, QString& maximum, QString& minimum, int kind)
{
    // The kind travels in the same trailing integer that carries the number in GetPulsedRateValue.
    return Conversion("GetSensitivityValue", value, maximum, minimum, kind, true);
}

bool TDllObject::GetDinDebounce(QString& value, QString& maximum, QString& minimum)
{
    return Conversion("GetDinDebounce", value, maximum, minimum, 0, false);
}

bool TDllObject::GetAinDebounce(QString& value, QString& maximum, QString& minimum)
{
    return Conversion("GetAinDebounce", value, maximum, minimum, 0, false);
}

bool TDllObject::ReturnUpdateTimeValue(QString& time, int code, QString& maximum, QString& minimum)
{
    // Cannot go through Conversion, because this export takes its code between the time and the
    // two limits and so fits neither of the signatures there.
    const auto convert = Lookup<TDriverReturnUpdateTimeValue>("ReturnUpdateTimeValue");
    if (!convert) {
        LocateFailed("ReturnUpdateTimeValue");
        return false;
    }
    TBuffer t(time), high(maximum), low(minimum);
    if (!convert(&t.Text, BufferCapacity, code, &high.Text, BufferCapacity, &low.Text, BufferCapacity))
        return false;
    time = t.Str();
    maximum = high.Str();
    minimum = low.Str();
    return true;
}

bool TDllObject::ReturnOutputAddressandType(int& registerIndex, int& number, int& kind, int& addressOffset)
{
    const auto decode = Lookup<TDriverOutputDecoder>("ReturnOutputAddressandType");
    if (!decode) {
        // The reason from dlerror is added here, which LocateFailed does not do. It is read
        // straight after the failed lookup, before another call can replace it.
        ShowError(QStringLiteral("Unable to locate procedure ReturnOutputAddressandType in dll.  Error # ") +
                  DlError());
        return false;
    }
    std::int32_t field = registerIndex, outNumber = number, outKind = kind, offset = addressOffset;
    // All four values go in and may be changed. The result is true as soon as the export was
    // found; it says nothing about whether the values made sense to the library.
    decode(&field, &outNumber, &outKind, &offset);
    registerIndex = field;
    number = outNumber;
    kind = outKind;
    addressOffset = offset;
    return true;
}

bool TDllObject::ReturnOutputNumber(int& registerIndex, int number, int kind, int& addressOffset)
{
    const auto decode = Lookup<TDriverOutputDecoder>("ReturnOutputNumber");
    if (!decode) {
        LocateFailed("ReturnOutputNumber");
        return false;
    }
    // The export has the same signature as the decoder above, but number and kind are inputs only:
    // the library gets copies, and whatever it writes into them is dropped. Only the register
    // index and the address offset come back.
    std::int32_t field = registerIndex, inNumber = number, inKind = kind, offset = addressOffset;
    decode(&field, &inNumber, &inKind, &offset);
    registerIndex = field;
    addressOffset = offset;
    return true;
}

// Returns null when loading fails, and Load has already told the user why. The driver returned is
// loaded but not bound: conversions work at once, while programming and reading need OpenCommPort
// first.
std::unique_ptr<TDllObject> LoadDriverLibrary(const QString& fileName)
{
    auto driver = std::make_unique<TDllObject>();
    if (!driver->Load(fileName))
        return nullptr;
    return driver;
}
