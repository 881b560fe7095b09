/* MAIN: the option loop and the batch road. */
#include "app/main.h"

#include "app/editor.h"
#include "capture/capture.h"
#include "capture/codetables.h"
#include "editor/editcmds.h"
#include "editor/grid.h"
#include "editor/menus.h"
#include "link/kbdlink.h"
#include "link/program.h"
#include "model/codefile.h"
#include "model/layout.h"
#include "platform/pc.h"
#include "screen/draw.h"
#include "tools/filecmds.h"

/* The project's version, from the file VERSION: the build passes it (CMakeLists.txt). */
#ifndef KBPROG_VERSION
#error "KBPROG_VERSION must be given by the build"
#endif

/* Options that carry a value: the first characters are compared, the rest is the
 * value. Each option has its lower- and its upper-case form, nothing in between. */
#define OPT_EXTKB_LEN 7
// Each length counts the '=' too and serves twice: as the number of characters compared and as the
// offset of the value. For "-delay=5", A + 7 points at "5".
#define OPT_DELAY_LEN 7
#define OPT_PROGRAM_LEN 9

static INT16 STARTS_WITH(const char *ARG, const char *LOWER, const char *UPPER, INT16 LEN) {
    return LSTRCMP(ARG, LOWER, LEN) == 0 || LSTRCMP(ARG, UPPER, LEN) == 0;
}

static INT16 IS_OPTION(const char *ARG, const char *LOWER, const char *UPPER) {
    return strcmp(ARG, LOWER) == 0 || strcmp(ARG, UPPER) == 0;
}

// Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return. Plain comparisons
// also take a negative char, which isspace may not be given.
static INT16 IS_BLANK(char C) { return C == ' ' || (C >= '\t' && C <= '\r'); }

// The sum is unsigned, so a long number wraps instead of overflowing: "70000" gives 70000 - 65536
// = 4464. Text without digits gives 0.
INT16 DELAY_VALUE(const char *S) {
    UINT32 V = 0;
    INT16 NEGATIVE = 0;
    while (IS_BLANK(*S)) S++;
    // Steps over one sign at most; in "--5" the second '-' stops the digit loop at once and the
    // value is 0.
    if (*S == '-' || *S == '+') NEGATIVE = *S++ == '-';
    while (*S >= '0' && *S <= '9') V = V * 10 + (UINT32)(*S++ - '0');
    // Negated while still unsigned: "-1" becomes 0xFFFFFFFF, whose low 16 bits read as -1.
    if (NEGATIVE) V = 0 - V;
    return (INT16)(UINT16)V;
}

INT16 READ_OPTIONS(INT16 ARGC, char **ARGV) {
    INT16 I;
    snprintf(KBTYPE_STR, sizeof KBTYPE_STR, "%s", "US");
    for (I = 0; I < ARGC; I++) {
        const char *A = ARGV[I];
        if (!A) continue;
        if (STARTS_WITH(A, "-extkb=", "-EXTKB=", OPT_EXTKB_LEN)) SET_COUNTRY(A + OPT_EXTKB_LEN);
        if (IS_OPTION(A, "-repeat", "-REPEAT")) REPEAT = 1;
        if (IS_OPTION(A, "-NOKB", "-nokb")) EXTKB = 0;
        if (IS_OPTION(A, "-noclick", "-NOCLICK")) CLICK = 0;
        if (IS_OPTION(A, "-MODEKEY", "-modekey")) MODEKEY = 1;
        if (STARTS_WITH(A, "-delay=", "-DELAY=", OPT_DELAY_LEN)) KDELAY = DELAY_VALUE(A + OPT_DELAY_LEN);
        // The index may be 0, since the loop starts with the program's name; callers therefore
        // have to test for >= 0, not for non-zero. Options before this argument have already taken
        // effect.
        if (STARTS_WITH(A, "-PROGRAM=", "-program=", OPT_PROGRAM_LEN)) return I;
        if (IS_OPTION(A, "--help", "--HELP") || IS_OPTION(A, "-?", "/?")) return OPTIONS_HELP;
        if (IS_OPTION(A, "--version", "--VERSION")) return OPTIONS_VERSION;
    }
    return -1;
}

// Lines carry no newline; SHOW_USAGE adds it. The exit statuses are written out here, so a change
// to the EXIT_ values in app/main.h has to be made in this text too.
static const char *const USAGE[] = {
    "Options (each in lower or upper case: -repeat or -REPEAT):",
    "  -PROGRAM=FILE  program the keyboard with code file FILE, without the editor",
    "  -extkb=NAME    national layout: uk, france, germany, spain or italy (else US)",
    "  -delay=N       the delay value the keyboard is sent (its low byte)",
    "  -repeat        the keys repeat while held",
    "  -noclick       no key click",
    "  -NOKB          no external PC keyboard behind the keyboard",
    "  -MODEKEY       the mode key on",
    "  --help, -?, /? this text",
    "  --version      the program's name, version and title",
    "Exit status with -PROGRAM=: 0 Program OK; 1 FILE cannot be read or is no code",
    "file of this build; 2 a part of the layout did not reach the keyboard.",
};

void SHOW_USAGE(void) {
    UINT16 I;
    DOS_PUTS(KBCFG->TITLE);
    DOS_PUTS("\n");
    for (I = 0; I < sizeof USAGE / sizeof USAGE[0]; I++) {
        DOS_PUTS(USAGE[I]);
        DOS_PUTS("\n");
    }
    // Printed apart from USAGE because the default file name comes from the configuration and has
    // to be set into the middle of the sentence.
    DOS_PUTS("Without -PROGRAM= the editor starts with the code file FILE named by an\n"
             "argument without a leading -, else ");
    DOS_PUTS(KBCFG->DEFFILE);
    DOS_PUTS(" (F1 there lists its keys); it\nends with exit status 3 when there is no graphics screen.\n");
}

void SHOW_VERSION(void) {
    DOS_PUTS(KBCFG->PROGRAM);
    DOS_PUTS(" " KBPROG_VERSION " (");
    DOS_PUTS(KBCFG->TITLE);
    DOS_PUTS(")\n");
}

// USE_CONFIG goes first so that the later steps run with CFG in place. The options must be read
// after this call, as MAIN does, because they write over the state it leaves.
void INIT_PROGRAM(const KBCONFIG *CFG) {
    USE_CONFIG(CFG);
    INIT_SCREEN();
    INIT_LINK();
    INIT_CAPTURE();
    INIT_GRID();
    INIT_MENUS();
    INIT_EDITCMDS();
    INIT_FILECMDS();
    INIT_INTERACTIVE();
}

// The result points into ARGV and is not a copy. "/?" would count as a name here, but READ_OPTIONS
// has ended the run's search before MAIN gets this far.
const char *FILE_ARGUMENT(INT16 ARGC, char **ARGV) {
    INT16 I;
    for (I = 1; I < ARGC; I++)
        if (ARGV[I] && ARGV[I][0] && ARGV[I][0] != '-') return ARGV[I];
    return 0;
}

INT16 USE_FILE_NAME(const char *NAME) {
    // >= leaves room for the terminating zero: with an 80-byte FILENAME, 79 characters pass and 80
    // are refused.
    if (strlen(NAME) >= sizeof FILENAME) {
        char MOST[40];
        /* In pieces, so a name of any length comes out whole. */
        DOS_PUTS("File name ");
        DOS_PUTS(NAME);
        snprintf(MOST, sizeof MOST, " too long (at most %d characters)\n", (int)(sizeof FILENAME - 1));
        DOS_PUTS(MOST);
        return -1;
    }
    COPY_TEXT(FILENAME, (INT16)sizeof FILENAME, NAME, (INT16)sizeof FILENAME);
    return 0;
}

INT16 MAIN(INT16 ARGC, char **ARGV) {
    const char *NAMED;
    INT16 BATCH = READ_OPTIONS(ARGC, ARGV);
    // Help, version and "no batch" are all negative, so the first two must be dealt with before
    // the last line is reached, or they would start the editor.
    if (BATCH == OPTIONS_HELP) {
        SHOW_USAGE();
        return EXIT_USAGE_SHOWN;
    }
    if (BATCH == OPTIONS_VERSION) {
        SHOW_VERSION();
        return EXIT_USAGE_SHOWN;
    }
    if (BATCH >= 0) return BATCH_MAIN(ARGV[BATCH] + OPT_PROGRAM_LEN);
    NAMED = FILE_ARGUMENT(ARGC, ARGV);
    // Without a file argument FILENAME keeps the name it already has.
    if (NAMED && USE_FILE_NAME(NAMED) != 0) return EXIT_NO_FILE;
    return INTERACTIVE_MAIN();
}

INT16 BATCH_MAIN(const char *NAME) {
    INT16 FAILURE, READ = READ_CODEFILE(NAME);
    if (READ != 0) {
        char KEYS[40];
        /* In pieces, so a name of any length comes out whole. */
        DOS_PUTS("File ");
        DOS_PUTS(NAME);
        if (READ == CODEFILE_WRONG_SIZE) {
            snprintf(KEYS, sizeof KEYS, " not a %d keys code file", NKEYS);
            DOS_PUTS(KEYS);
        } else if (READ == CODEFILE_TORN || READ == CODEFILE_UNREADABLE) {
            DOS_PUTS(" cannot be read"); /* nothing of a layout read in part is sent */
        } else {
            DOS_PUTS(" not found");
        }
        DOS_PUTS(" in program procedure\n");
        return EXIT_NO_FILE;
    }
    // DO_PROGRAM also runs from the editor's command loop, so text mode has to be set before it is
    // called here.
    NOW_TEXT = 1;
    TEXT_CLEAR();
    FAILURE = DO_PROGRAM();
    CLEAR_SHIFT();
    TEXT_CLEAR();
    return FAILURE == 0 ? EXIT_PROGRAM_OK : EXIT_KEY_FAILED;
}
