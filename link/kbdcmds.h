/* The programming commands: the wire format between the program and the keyboard.
 * Each command hooks KYBISR1, sends its bytes with KBDCMD, stops at the first byte
 * that fails, closes with 0xF4 and unhooks. Results: 0 when every byte went through,
 * the closing 0xF4 included, else the (negative) error code of the first failed byte:
 *
 *   START_PROG   EC -1, options -2, closing F4 -3
 *   PROGRAM_WHO  EA -1, matrix -2, E9 -3, code -4, attribute -5, closing F4 -6
 *   PROGRAM_STR  EA, number, E8 -1, string bytes -4, closing F4 -5
 *   LOCK_PROG    EB -1, position -2, code -3, attribute -4, closing F4 -5
 *
 * A byte also fails when an answer that answered no byte sent (a second 0xFA or
 * 0xFE for one byte) came since the command began: KYBFLG_STRAY is then left set, and
 * the keyboard may have counted the command's bytes otherwise than the program (it
 * may have taken a byte twice, or one the program thinks refused). A second answer
 * that comes only after the next byte was sent looks like that byte's answer; from
 * then on every answer is taken for the byte after its own, and only the answer
 * left over at the very end (LATE_ANSWER) shows it. 0xAA and key bytes change
 * nothing here. Nothing is shown. */
#ifndef LINK_KBDCMDS_H
#define LINK_KBDCMDS_H

#include "platform/clib.h"

/* Command bytes of the programmable keyboard. */
#define KB_CMD_DEFINE 0xEA  /* defines a key (matrix code) or a key string (number) */
#define KB_CMD_KEYCODE 0xE9 /* in a key definition: code and attribute follow */
#define KB_CMD_STRING 0xE8  /* in a key-string definition: the string bytes follow */
#define KB_CMD_LOCK 0xEB    /* defines a key-lock position */
#define KB_CMD_OPTIONS 0xEC /* the options byte follows: a programming run starts */
#define KB_CMD_LED 0xED     /* standard LED command, the LED byte follows */

#define KB_STRING_BYTES 16  /* string bytes sent at most */
#define LATE_ANSWER_POLLS 25 /* DLY100 polls after the last command for an answer
                                still to come, about 2 ms (a keyboard answers within
                                1 ms) */
#define KB_DELAY_STRING 0x81 /* string number of the delay record */

/* Error codes of the closing 0xF4. */
#define START_CLOSE_ERROR (-3)
#define WHO_CLOSE_ERROR (-6)
#define STR_CLOSE_ERROR (-5)
#define LOCK_CLOSE_ERROR (-5)

INT16 START_PROG(UINT8 OPTIONS);
INT16 PROGRAM_WHO(UINT8 MATRIX, UINT8 CODE, UINT8 ATRI);
/* STR: the string bytes (a key-string slot), sent up to and including the first
 * zero, never more than 16. */
INT16 PROGRAM_STR(UINT8 NUMBER, const UINT8 *STR);
INT16 LOCK_PROG(UINT8 POSITION, UINT8 CODE, UINT8 ATRI);

/* After the last command of a series: waits LATE_ANSWER_POLLS for an answer that no
 * byte is waiting for; 1 when one came (the answers ran ahead of the bytes). */
INT16 LATE_ANSWER(void);

/* Waits for a key through the BIOS (extended read): scan code high, character low. */
UINT16 READONEKEY(void);

#endif
