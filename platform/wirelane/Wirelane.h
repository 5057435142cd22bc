/* Wirelane: the serial link that carries every register exchange with a
 * legacy unit.
 *
 * One shared library, Drivers/Wirelane.dll, holds one port for the whole
 * process: the program links against it and every driver library loads the
 * same file from the Drivers folder, so a port opened by either serves both.
 * The wire protocol is described in PROTOCOL.md beside this file.
 *
 * Conventions of every call:
 * - Results are 1 on success and 0 on failure; nothing is ever thrown.
 * - Texts handed in are NUL-terminated and at most 255 characters long; a
 *   longer text fails the call before anything is sent.
 * - A text handed back is written into the caller's buffer `reply` of
 *   `capacity` bytes (the program passes 256: 255 characters and the NUL).
 *   An answer longer than 255 characters, or than the buffer holds, fails
 *   the call and leaves an empty text.
 * - Addresses and values are hexadecimal digits (upper case by convention):
 *   at most 4 digits for an address, 2 for a byte value, 4 for a word value.
 */
#ifndef TARVIX_WIRELANE_H
#define TARVIX_WIRELANE_H

#ifdef __cplusplus
extern "C" {
#endif

#define WIRELANE_EXPORT __attribute__((visibility("default")))

/* The longest text that goes in or comes back, and the buffer it needs. */
#define WIRELANE_TEXT_MAX 255
#define WIRELANE_TEXT_BUFFER 256

/* The port. OpenPort closes a port that is open and opens COM `port` at
 * `baud` (8 data bits, no parity, one stop bit). */
WIRELANE_EXPORT int OpenPort(int port, int baud);
WIRELANE_EXPORT int ClosePort(void);
/* True when the attached unit answered the log-on. */
WIRELANE_EXPORT int LoggOn(void);

/* Text commands: sends `command` (a CR is added when it does not end with
 * one) and waits for the unit's answer. Read gives the text that follows
 * `expected` up to the end of its line; ReadAll gives every answer line after
 * `expected`, joined by CR. Write succeeds when the unit accepts the command
 * (and `second`, when not empty, sent as a line of its own). */
WIRELANE_EXPORT int Read(const char* command, const char* expected, char* reply, int capacity);
WIRELANE_EXPORT int ReadAll(const char* command, const char* expected, char* reply, int capacity);
WIRELANE_EXPORT int Write(const char* command, const char* second);

/* Byte and word registers of the unit's memory. */
WIRELANE_EXPORT int ReadChar(const char* address, char* reply, int capacity);
WIRELANE_EXPORT int WriteChar(const char* address, const char* value);
WIRELANE_EXPORT int ReadInt(const char* address, char* reply, int capacity);
WIRELANE_EXPORT int WriteInt(const char* address, const char* value);

/* Registers of the space a command names ("RE", "RC", "RZ" read; "WE"
 * write): bytes, 16-bit words and numbers. */
WIRELANE_EXPORT int ReadCharSpace(const char* address, char* reply, int capacity, const char* command);
WIRELANE_EXPORT int WriteCharSpace(const char* address, const char* value, const char* command);
WIRELANE_EXPORT int ReadIntSpace(const char* address, char* reply, int capacity, const char* command);
WIRELANE_EXPORT int WriteIntSpace(const char* address, const char* value, const char* command);
WIRELANE_EXPORT int ReadIntCmd(const char* address, char* reply, int capacity, const char* command);
WIRELANE_EXPORT int WriteIntCmd(const char* address, const char* value, const char* command);
WIRELANE_EXPORT int ReadFloatCmd(const char* address, char* reply, int capacity, const char* command);

/* The library's version as four texts: major, minor, description, build.
 * Each buffer holds `capacity` bytes. */
WIRELANE_EXPORT int Version(char* major, char* minor, char* description, char* build, int capacity);

/* Where COM `port` lives. Wirelane has no numbering of its own: the program
 * hands it the device path of its COM port table (ComPortDevicePath) before
 * it opens a port or has a driver library open one, so both always agree.
 * OpenPort of a number without a path fails. A NULL or empty path drops the
 * entry. */
WIRELANE_EXPORT int SetPortPath(int port, const char* path);

/* While a call waits on the line (for the unit's answer, for room to send,
 * between log-on attempts), Wirelane calls `hook` with `context` at least
 * every WIRELANE_WAIT_SLICE_MS milliseconds, in the caller's thread. A
 * non-zero result gives the wait up: the call fails, and so does every
 * request after it for as long as the hook answers non-zero, before
 * anything is sent. The program lets its windows paint there and gives up
 * once the user cancelled. A NULL hook removes it; one hook per process. */
#define WIRELANE_WAIT_SLICE_MS 40
typedef int (*TWirelaneWaitHook)(void* context);
WIRELANE_EXPORT int SetWaitHook(TWirelaneWaitHook hook, void* context);

/* Function types for callers that look the calls up by name. */
typedef int (*TWirelaneOpenPort)(int, int);
typedef int (*TWirelaneNoArgs)(void);
typedef int (*TWirelaneRead)(const char*, const char*, char*, int);
typedef int (*TWirelaneWrite)(const char*, const char*);
typedef int (*TWirelaneReadRegister)(const char*, char*, int);
typedef int (*TWirelaneWriteRegister)(const char*, const char*);
typedef int (*TWirelaneReadSpace)(const char*, char*, int, const char*);
typedef int (*TWirelaneWriteSpace)(const char*, const char*, const char*);
typedef int (*TWirelaneVersion)(char*, char*, char*, char*, int);
typedef int (*TWirelaneSetPortPath)(int, const char*);
typedef int (*TWirelaneSetWaitHook)(TWirelaneWaitHook, void*);

#ifdef __cplusplus
}
#endif

#endif
