/* The program's entry: the command line and the batch road. */
#ifndef APP_MAIN_H
#define APP_MAIN_H

#include "model/config.h"

/* Exit status of the batch road. */
#define EXIT_PROGRAM_OK 0   /* the run ended with "Program OK" */
#define EXIT_NO_FILE 1      /* the code file could not be read, or is no code file of this build;
                             * also the editor's road with a code file name too long */
#define EXIT_KEY_FAILED 2   /* a part of the run failed (its line, then "Error code") */

/* Exit status after the usage (--help, -?, /?) and after the version (--version). */
#define EXIT_USAGE_SHOWN 0

/* Exit status of the editor's road. */
#define EXIT_NO_GRAPHICS 3  /* no graphics screen could be started */

/* Every part of the program to its program-start state for configuration CFG: the
 * layout model, the screen, the link, the capture and its tables, the grid, the
 * menus, the commands' fields, the interactive road. The entry calls it before MAIN;
 * so does every test that starts the program's state afresh. */
void INIT_PROGRAM(const KBCONFIG *CFG);

/* Reads the options into the layout model, then takes the batch road (with
 * -PROGRAM=) or the editor's, or shows the usage or the version and ends
 * (EXIT_USAGE_SHOWN) without either. On the editor's road a FILE_ARGUMENT is the
 * code file it edits (USE_FILE_NAME; EXIT_NO_FILE without the editor when the name is
 * too long). The exit status. */
INT16 MAIN(INT16 ARGC, char **ARGV);

/* The option loop: KBTYPE_STR "US", then every argument in order (the program's
 * name too) into the options; a later one overrides an earlier one. Each option has
 * exactly two forms, all lower case and all upper case:
 *
 *   -extkb=NAME    national layout (SET_COUNTRY)
 *   -repeat        REPEAT = 1
 *   -nokb          EXTKB = 0
 *   -noclick       CLICK = 0
 *   -modekey       MODEKEY = 1
 *   -delay=N       KDELAY = N (DELAY_VALUE)
 *   -program=FILE  the batch road with FILE; later arguments are not read
 *   --help, -?, /? the usage instead of either road (--HELP too); it ends the loop
 *                  as -program= does, so after -program= it is not read
 *   --version      the version line instead of either road (--VERSION too); it
 *                  ends the loop as --help does
 *
 * The index of the -PROGRAM= argument, which ends the loop, or -1; OPTIONS_HELP
 * for the usage, OPTIONS_VERSION for the version. */
#define OPTIONS_HELP (-2)
#define OPTIONS_VERSION (-3)
INT16 READ_OPTIONS(INT16 ARGC, char **ARGV);

/* The first argument after the program's name that is not empty and does not begin
 * with '-': the code file the editor reads and saves instead of the build's default
 * name. 0 without one. Later ones, like every argument no option matches, are
 * ignored; the batch road never looks for one. */
const char *FILE_ARGUMENT(INT16 ARGC, char **ARGV);

/* FILENAME = NAME, 0. A NAME that FILENAME cannot hold whole (FILENAME_SIZE - 1
 * characters at most) is never cut to another file's name: "File name NAME too long
 * (at most 79 characters)" on standard output, FILENAME unchanged, -1. */
INT16 USE_FILE_NAME(const char *NAME);

/* The usage on standard output: the build's title, the options one a line, what the
 * two roads end with. */
void SHOW_USAGE(void);

/* One line on standard output: the deliverable's name, the project's version
 * (KBPROG_VERSION, given by the build from the file VERSION) and the build's title. */
void SHOW_VERSION(void);

/* The road without -PROGRAM=: the editor. The exit status: EXIT_NO_GRAPHICS after its
 * messages when no graphics screen starts, else 0. A FILENAME at start that is a file
 * but no code file of the build, or cannot be read, is said once the grid stands; the
 * editor then holds the default layout and writes that file only when the user
 * saves. A layout that a save cut short left beside it is named on the status line
 * (START_NOTICES). */
INT16 INTERACTIVE_MAIN(void);

/* The batch road with code file NAME: "File NAME not found in program procedure",
 * "File NAME not a N keys code file in program procedure" or "File NAME cannot be
 * read in program procedure" and EXIT_NO_FILE with
 * nothing sent; else text mode, the screen cleared, DO_PROGRAM, the shift state and
 * the screen cleared, and EXIT_PROGRAM_OK or EXIT_KEY_FAILED. */
INT16 BATCH_MAIN(const char *NAME);

/* "-delay=" value: leading blanks, a sign, digits to the first non-digit, read as a
 * 32-bit long; the low 16 bits. */
INT16 DELAY_VALUE(const char *S);

#endif
