/* The program's entry: the command line and the batch road. */
#ifndef APP_MAIN_H
#define APP_MAIN_H

#include "model/config.h"

/* Exit status of the batch road. */
#define EXIT_PROGRAM_OK 0   /* the run ended with "Program OK" */
#define EXIT_NO_FILE 1      /* the code file could not be read, or is no code file of this build */
#define EXIT_KEY_FAILED 2   /* a part of the run failed (its line, then "Error code") */

/* Exit status of the editor's road. */
#define EXIT_NO_GRAPHICS 3  /* no graphics screen could be started */

/* Every part of the program to its program-start state for configuration CFG: the
 * layout model, the screen, the link, the capture and its tables, the grid, the
 * menus, the commands' fields, the interactive road. The entry calls it before MAIN;
 * so does every test that starts the program's state afresh. */
void INIT_PROGRAM(const KBCONFIG *CFG);

/* Reads the options into the layout model, then takes the batch road (with
 * -PROGRAM=) or the editor's. The exit status. */
INT16 MAIN(INT16 ARGC, char **ARGV);

/* The option loop: KBTYPE_STR "US", then every argument in order into the options.
 * The index of the -PROGRAM= argument, which ends the loop, or -1. */
INT16 READ_OPTIONS(INT16 ARGC, char **ARGV);

/* The road without -PROGRAM=: the editor. The exit status. */
INT16 INTERACTIVE_MAIN(void);

/* The batch road with code file NAME. The exit status. */
INT16 BATCH_MAIN(const char *NAME);

/* "-delay=" value: leading blanks, a sign, digits to the first non-digit, read as a
 * 32-bit long; the low 16 bits. */
INT16 DELAY_VALUE(const char *S);

#endif
