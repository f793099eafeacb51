/* QLAN: the driver library of the PC's own LAN interface. It carries a
 * KX-4860 module request as a UDP text datagram to the module and checks
 * and decodes the reply.
 *
 * Every entry point returns a result code (0 success); QLAN_Error gives its
 * text. Codes: 0 "V pořádku", 1 wrong baud rate, 5 the reply does not echo
 * the request or is not hexadecimal, 9 reply checksum error, 10 no memory,
 * 11 invalid handle, 12 no reply within the reply time-out, 13 network
 * access error, 14 wrong init parameters; 2, 3, 4, 6, 7 and 8 belong to
 * other libraries of the same contract.
 *
 * A handle the library did not hand out, or has closed, gives 11, as a
 * null one does. The calls for one instance come from one thread at a
 * time; distinct instances may be used from distinct threads at once. While
 * QLAN_Send waits it processes that thread's pending events: on Linux the
 * Qt events, if the host has a Qt application on that thread; on Windows
 * the window messages, if the thread owns a window (a WM_QUIT is left for
 * the host's loop). From an event handled then the host must not call
 * QLAN_Send, QLAN_SetConfig or QLAN_Done for the same instance. */
#ifndef QLAN_H
#define QLAN_H

#include "kx4860/DriverAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the library version, 201, to *version. Returns 0; 11 for a null
 * pointer. */
KX_DRIVER_EXPORT int32_t KX_DRIVER_CALL QLAN_Version(int32_t *version);

/* Creates an instance and stores its handle in *handle, which must hold 0.
 * init[0]: address of a zero-terminated 8-bit text, the module's dotted IPv4
 *          address or host name; copied here.
 * init[1]: the module's UDP port.   init[2]: reply time-out in ms.
 * init[15]: bit 8 (256) shows the diagnostics window at once; other bits
 *          and init[3..14] are not read.
 * The diagnostics window is made here, hidden, in a host with windows: on
 * Linux a Qt application on the calling thread, on Windows a calling
 * thread that owns a window (whose message loop then serves it too).
 * Returns 0; 11 for a null pointer or *handle not 0 (left as it was);
 * 14 for no block, no text or an empty one, 10 for no memory, 13 when the
 * UDP socket cannot be made (*handle then 0). */
KX_DRIVER_EXPORT int32_t KX_DRIVER_CALL QLAN_Init(KxHandle *handle, const intptr_t *init);

/* Stores the line settings, which are shown and returned only. A time-out
 * above 10000 becomes 10000 and repetitions above 15 become 15 (compared
 * unsigned). Returns 0; 1 when baud is not 600, 1200, 2400, 4800, 9600,
 * 19200, 38400, 57600 or 115200 (nothing stored); 11 for a null handle. */
KX_DRIVER_EXPORT int32_t KX_DRIVER_CALL QLAN_SetConfig(KxHandle handle, uint32_t baud, uint32_t timeout,
                                                       uint32_t repetitions);

/* Writes the stored settings to each pointer that is not null.
 * Returns 0; 11 for a null handle. */
KX_DRIVER_EXPORT int32_t KX_DRIVER_CALL QLAN_GetConfig(KxHandle handle, int32_t *baud, int32_t *timeout,
                                                       int32_t *repetitions);

/* One exchange: the low bytes of request[0..7] go to the module; response
 * (100 entries) receives the reply's data bytes from entry 0 (4, or 16 for
 * command 0xCA), the rest 0; *status the module's status register; *result
 * the outcome: 0, 5, 9, 12 or 13. On failure response is all 0 and *status 0.
 * Returns 0; 11 for a null handle or pointer, touching nothing. */
KX_DRIVER_EXPORT int32_t KX_DRIVER_CALL QLAN_Send(KxHandle handle, const int32_t *request, int32_t *response,
                                                  int32_t *status, int32_t *result);

/* Closes the instance in *handle and sets *handle to 0.
 * Returns 0; 11 for a null pointer or when *handle is no open instance. */
KX_DRIVER_EXPORT int32_t KX_DRIVER_CALL QLAN_Done(KxHandle *handle);

/* Writes the text of a result code as Windows-1250 codes, one per entry from
 * text[0], ended by a 0 entry (at most 42 entries). Codes outside 0 to 14
 * give "Neznámý chybový kód". Returns 0; 11 for a null pointer. */
KX_DRIVER_EXPORT int32_t KX_DRIVER_CALL QLAN_Error(int32_t code, int32_t *text);

#ifdef __cplusplus
}
#endif

#endif
