/* The entry of one deliverable: its configuration, then MAIN. The build names the
 * configuration with KB_CONFIG (app/CMakeLists.txt); a plain compile of this file
 * (the DOS core check) takes the 128-key one. */
#include "app/main.h"

#ifndef KB_CONFIG
#define KB_CONFIG CONFIG_K128C
#endif

int PROGRAM_ENTRY(int ARGC, char **ARGV) {
    INIT_PROGRAM(&KB_CONFIG);
    return MAIN((INT16)ARGC, ARGV);
}
