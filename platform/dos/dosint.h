/* Inside platform/dos/: software interrupt calls and what the start-up code shares. */
#ifndef PLATFORM_DOS_DOSINT_H
#define PLATFORM_DOS_DOSINT_H

#include "platform/pc.h"

#define DOS_PATH_MAX 80 /* room for the program's own name (argument 0) */

/* The registers of a software interrupt call, in and out. */
typedef struct INTREGS {
    UINT32 AX, BX, CX, DX, SI, DI;
} INTREGS;

/* int N with R's registers; the carry flag afterwards. DS = ES = our data segment,
 * so every pointer a service takes (DS:DX, ES:DI) is an offset in it. BP is kept
 * across the call (some BIOS services change it). */
template <int N> static inline UINT8 INTCALL(INTREGS *R) {
    UINT8 CARRY;
    asm volatile("pushl %%ebp\n\t"
                 "int %[n]\n\t"
                 "popl %%ebp"
                 : "+a"(R->AX), "+b"(R->BX), "+c"(R->CX), "+d"(R->DX), "+S"(R->SI),
                   "+D"(R->DI), "=@ccc"(CARRY)
                 : [n] "i"(N)
                 : "memory");
    return CARRY;
}

/* Ends the program with STATUS (int 21h, AH=4Ch). */
void DOS_EXIT(UINT8 STATUS) __attribute__((noreturn));

#endif
