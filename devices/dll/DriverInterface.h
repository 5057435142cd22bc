/* The interface between the program and its driver libraries.
 *
 * A driver library (Drivers/T240_1.dll ... T360_2.dll) is a shared library
 * whose only entry points are the exports below, with C linkage and the
 * platform's C calling convention. The program binds them by name
 * (devices/dll/DllObject.h); the libraries implement them (drivers/). No Qt
 * here: the libraries include this header too.
 *
 * Conventions of every export:
 * - A Boolean result is 1 for success, 0 for failure; nothing is ever
 *   thrown across the interface. A failure leaves a numeric error code that
 *   ReadErrorCode gives back (-1 when the library holds no driver object).
 * - A text handed in is a TDriverText passed by value: a length byte and up
 *   to 255 characters (no terminating NUL).
 * - A text handed back is written into a TDriverText of the caller followed
 *   by its capacity (at most 255; the program passes 255). The library writes
 *   at most that many characters and cuts the rest. An in/out text is read
 *   from that buffer first.
 * - An out integer is an int32_t of the caller, an out flag a TDriverBool.
 */
#ifndef TARVIX_DRIVER_INTERFACE_H
#define TARVIX_DRIVER_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TARVIX_DRIVER_TEXT_MAX 255

typedef uint8_t TDriverBool;

typedef struct TDriverText
{
    uint8_t Length;
    char Chars[TARVIX_DRIVER_TEXT_MAX];
} TDriverText;

/* ---- Port and log-on ---- */
typedef TDriverBool (*TDriverVersion)(TDriverText* major, int32_t majorCapacity, TDriverText* minor,
                                      int32_t minorCapacity, TDriverText* release, int32_t releaseCapacity,
                                      TDriverText* build, int32_t buildCapacity);
typedef TDriverBool (*TDriverOpenCommPort)(int32_t port, TDriverText driverFolder);
typedef TDriverBool (*TDriverNoArguments)(void); /* CloseCommPort, LoggOff, mapping start/stop, ClearMappings */
typedef int32_t (*TDriverReadErrorCode)(void);
typedef TDriverBool (*TDriverLoggOn)(int32_t* unitType);

/* ---- Raw access (360 family) ---- */
typedef TDriverBool (*TDriverReadRegister)(TDriverText reg, TDriverText* reply, int32_t replyCapacity,
                                           TDriverText command); /* ReadInt, ReadFloat */
typedef TDriverBool (*TDriverWriteRegister)(TDriverText reg, TDriverText value, TDriverText command);
typedef TDriverBool (*TDriverWrite)(TDriverText command, TDriverText second);
typedef TDriverBool (*TDriverRead)(TDriverText command, TDriverText expected, TDriverText* reply,
                                   int32_t replyCapacity); /* Read, ReadAll */

/* ---- Unit settings ---- */
typedef TDriverBool (*TDriverProgramSetpoint)(TDriverText low, TDriverText high, int32_t number);
typedef TDriverBool (*TDriverReadSetpoint)(TDriverText* low, int32_t lowCapacity, TDriverText* high,
                                           int32_t highCapacity, int32_t number);
typedef TDriverBool (*TDriverProgramPulsedOutput)(TDriverBool enabled, int32_t number);
typedef TDriverBool (*TDriverReadPulsedOutput)(TDriverBool* enabled, int32_t number);
typedef TDriverBool (*TDriverProgramPulsedInputCount)(TDriverBool divideBy10, TDriverBool fastPin,
                                                      TDriverBool shaftEncoder, TDriverText sensitivity,
                                                      int32_t number);
typedef TDriverBool (*TDriverReadPulsedInputCount)(TDriverBool* divideBy10, TDriverBool* fastPin,
                                                   TDriverBool* shaftEncoder, TDriverText* sensitivity,
                                                   int32_t sensitivityCapacity, int32_t number);
/* ProgramPulsedInputRate, ProgramDividers */
typedef TDriverBool (*TDriverProgramNumbered)(TDriverText value, int32_t number);
/* ReadPulsedInputRate, ReadDividers */
typedef TDriverBool (*TDriverReadNumbered)(TDriverText* value, int32_t capacity, int32_t number);
typedef TDriverBool (*TDriverProgramPulsedMode360)(TDriverBool fastPin, TDriverBool shaftEncoder, TDriverBool third,
                                                   TDriverText transmissions, TDriverText dinParalysis,
                                                   TDriverText pinParalysis, TDriverText sampleTime,
                                                   TDriverText warmUpTime);
typedef TDriverBool (*TDriverReadPulsedMode360)(TDriverBool* fastPin, TDriverBool* shaftEncoder, TDriverBool* third,
                                                TDriverText* transmissions, int32_t transmissionsCapacity,
                                                TDriverText* dinParalysis, int32_t dinParalysisCapacity,
                                                TDriverText* pinParalysis, int32_t pinParalysisCapacity,
                                                TDriverText* sampleTime, int32_t sampleTimeCapacity,
                                                TDriverText* warmUpTime, int32_t warmUpTimeCapacity);
typedef TDriverBool (*TDriverProgramTimers)(TDriverText dinParalysis, TDriverText pinParalysis, TDriverText sampleTime,
                                            TDriverText warmUpTime);
typedef TDriverBool (*TDriverReadTimers)(TDriverText* dinParalysis, int32_t dinParalysisCapacity,
                                         TDriverText* pinParalysis, int32_t pinParalysisCapacity,
                                         TDriverText* sampleTime, int32_t sampleTimeCapacity, TDriverText* warmUpTime,
                                         int32_t warmUpTimeCapacity);
/* ProgramSensitivity (kind 1 analogue input, 2 pulsed-input rate), ProgramUpdateTime (time kind, number) */
typedef TDriverBool (*TDriverProgramSensitivity)(TDriverText sensitivity, int32_t number, int32_t kind);
typedef TDriverBool (*TDriverReadSensitivity)(TDriverText* sensitivity, int32_t capacity, int32_t number, int32_t kind);
typedef TDriverBool (*TDriverProgramUpdateTime)(TDriverText time, int32_t kind, int32_t number);
typedef TDriverBool (*TDriverReadUpdateTime)(TDriverText* time, int32_t capacity, int32_t kind, int32_t number);
typedef TDriverBool (*TDriverProgramText)(TDriverText value);                 /* debounce */
typedef TDriverBool (*TDriverReadText)(TDriverText* value, int32_t capacity); /* debounce */
typedef TDriverBool (*TDriverProgramUnitInfo)(TDriverText unitAddress, TDriverText systemAddress);
typedef TDriverBool (*TDriverReadUnitInfo)(TDriverText* unitAddress, int32_t unitCapacity, TDriverText* systemAddress,
                                           int32_t systemCapacity);
typedef TDriverBool (*TDriverProgramSecurity)(const uint16_t* words); /* five words */
typedef uint16_t (*TDriverReadSecurity)(void);

/* ---- Mappings ---- */
typedef TDriverBool (*TDriverProgramAMapping)(int32_t kind, int32_t sourceCode, int32_t sourceNumber,
                                              int32_t outputField, TDriverText destination, TDriverBool invert,
                                              TDriverText repeater1, TDriverText repeater2, TDriverText repeater3,
                                              TDriverText repeater4, TDriverText repeater5);
typedef TDriverBool (*TDriverReadMappings)(int32_t* kind, int32_t* sourceNumber, int32_t* sourceCode,
                                           int32_t* outputField, TDriverText* destination, int32_t destinationCapacity,
                                           TDriverBool* invert, TDriverText* repeater1, int32_t repeater1Capacity,
                                           TDriverText* repeater2, int32_t repeater2Capacity, TDriverText* repeater3,
                                           int32_t repeater3Capacity, TDriverText* repeater4, int32_t repeater4Capacity,
                                           TDriverText* repeater5, int32_t repeater5Capacity, TDriverBool* endOfList);

/* ---- Value conversions (no unit access) ---- */
/* GetSetpointValue, GetPulsedCountValue, GetDinDebounce, GetAinDebounce */
typedef TDriverBool (*TDriverGetValue)(TDriverText* value, int32_t valueCapacity, TDriverText* maximum,
                                       int32_t maximumCapacity, TDriverText* minimum, int32_t minimumCapacity);
/* GetPulsedRateValue (input number), GetSensitivityValue (kind) */
typedef TDriverBool (*TDriverGetNumberedValue)(TDriverText* value, int32_t valueCapacity, TDriverText* maximum,
                                               int32_t maximumCapacity, TDriverText* minimum, int32_t minimumCapacity,
                                               int32_t numberOrKind);
typedef TDriverBool (*TDriverReturnUpdateTimeValue)(TDriverText* time, int32_t timeCapacity, int32_t kind,
                                                    TDriverText* maximum, int32_t maximumCapacity, TDriverText* minimum,
                                                    int32_t minimumCapacity);

/* ---- Decoders (no unit access, always true) ---- */
/* ReturnOutputAddressandType(field in, out number, out kind, offset);
 * ReturnOutputNumber(out field, number, kind, out offset) */
typedef TDriverBool (*TDriverOutputDecoder)(int32_t* outputField, int32_t* outputNumber, int32_t* outputKind,
                                            int32_t* addressOffset);
/* ReturnInputAddressandType(input type in, out source number, out source code) */
typedef TDriverBool (*TDriverInputDecoder)(int32_t* inputType, int32_t* sourceNumber, int32_t* sourceCode);

#ifdef __cplusplus
}
#endif

#endif
