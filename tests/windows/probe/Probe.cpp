// A small DLL for the Windows test hosts: __stdcall functions exported under
// undecorated names, the way the driver libraries export theirs.
#include <windows.h>

#include <cstdint>

// A cdecl build shows that the export check tells the two apart.
#ifdef PROBE_CDECL
#define PROBE_CALL __cdecl
#else
#define PROBE_CALL WINAPI
#endif

extern "C" {

int32_t PROBE_CALL ProbeAdd(int32_t a, int32_t b)
{
    // Unsigned, so that the wrap-around is defined.
    return int32_t(uint32_t(a) + uint32_t(b));
}

// Writes first, first + 1, ... into values[0..count); returns count, or -1
// for a null buffer or a negative count.
int32_t PROBE_CALL ProbeFill(int32_t *values, int32_t count, int32_t first)
{
    if (!values || count < 0)
        return -1;
    for (int32_t i = 0; i < count; ++i)
        values[i] = first + i;
    return count;
}

int32_t PROBE_CALL ProbeVersion(void)
{
    return 0x0100;
}
}
