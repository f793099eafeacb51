/* The driver library interface shared by every KX-4860 driver library and
 * by the program that loads them. Plain C so that any host can use it.
 *
 * Widths: the instance handle is pointer-sized (0 means none); the init
 * block is 16 pointer-sized signed integers, element 0 holding the address
 * of a zero-terminated 8-bit text where the interface needs one. Request,
 * response and text-code arrays are 100 signed 32-bit integers; results and
 * the other scalars are 32-bit. On 32-bit Windows everything is __stdcall. */
#ifndef KX4860_DRIVERABI_H
#define KX4860_DRIVERABI_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define KX_DRIVER_CALL __stdcall
#else
#define KX_DRIVER_CALL
#endif

#if defined(_WIN32)
/* A .def list names a Windows library's exports: dllexport would export the
 * decorated Name@N of each __stdcall function as well. */
#define KX_DRIVER_EXPORT
#else
#define KX_DRIVER_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef uintptr_t KxHandle;

enum {
    KX_INIT_BLOCK_SIZE = 16, /* elements of the init block */
    KX_ARRAY_SIZE = 100      /* elements of request, response and text arrays */
};

/* Elements of the init block of the LAN interfaces. */
enum {
    KX_INIT_HOST = 0,         /* address of the zero-terminated host text */
    KX_INIT_PORT = 1,         /* UDP port of the module */
    KX_INIT_TIMEOUT = 2,      /* reply time-out in milliseconds */
    KX_INIT_FLAGS = 15,       /* KX_INIT_SHOW_WINDOW, nothing else */
    KX_INIT_SHOW_WINDOW = 256 /* show the diagnostics window at Init */
};

/* The entry points every driver library exports under its own prefix. */
typedef int32_t(KX_DRIVER_CALL *KxVersionFn)(int32_t *version);
typedef int32_t(KX_DRIVER_CALL *KxSetConfigFn)(KxHandle handle, uint32_t baud, uint32_t timeout, uint32_t repetitions);
typedef int32_t(KX_DRIVER_CALL *KxGetConfigFn)(KxHandle handle, int32_t *baud, int32_t *timeout, int32_t *repetitions);
typedef int32_t(KX_DRIVER_CALL *KxSendFn)(KxHandle handle, const int32_t *request, int32_t *response, int32_t *status,
                                          int32_t *result);
typedef int32_t(KX_DRIVER_CALL *KxDoneFn)(KxHandle *handle);
typedef int32_t(KX_DRIVER_CALL *KxErrorFn)(int32_t code, int32_t *text);

/* _Init differs between interfaces: one 32-bit value (COM port, ISA card),
 * nothing (PCI card, USB converter), or the whole init block (LAN). */
typedef int32_t(KX_DRIVER_CALL *KxInitValueFn)(KxHandle *handle, int32_t value);
typedef int32_t(KX_DRIVER_CALL *KxInitNoneFn)(KxHandle *handle);
typedef int32_t(KX_DRIVER_CALL *KxInitBlockFn)(KxHandle *handle, const intptr_t *init);

#ifdef __cplusplus
}
#endif

#endif
