// kx4860_floor PORT: a backup's floor (BackupFloor.h) as a process of its
// own, against the module on 127.0.0.1:PORT; the floor of a backup run as a
// process, the process's start included.
#include "BackupFloor.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    try {
        std::printf("%.3f\n", backupFloor(uint16_t(std::atoi(argv[1]))));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "kx4860_floor: %s\n", error.what());
        return 1;
    }
    return 0;
}
