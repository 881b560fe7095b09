/* Interrupt handlers on DOS: the body is a plain C function; DEFINE_ISR also emits
 * the entry stub that the vector points to.
 *
 * The stub, in the code segment:
 *     pushal, push DS and ES          the interrupted program's registers
 *     DS = ES = the word DOS_DATASEG  kept in the code segment by the start-up code
 *     if SS is not ours               (DOS or the BIOS was running on its own stack)
 *         switch to DOS_ISR_STACK     saving the old SS:ESP on it
 *     cld, calll the body             the compiled code assumes DS = ES = SS, DF = 0
 *     switch back, pop, popal, iretw
 * An interrupt that arrives while SS is ours (our program, or a handler already on
 * the private stack) stays on the stack it finds, so nested interrupts keep working.
 * The body sends its own end-of-interrupt. */
#ifndef PLATFORM_ISR_DOS_H
#define PLATFORM_ISR_DOS_H

#define DOS_ISR_STR2(X) #X
#define DOS_ISR_STR(X) DOS_ISR_STR2(X)

#define DECLARE_ISR(NAME) extern "C" void NAME(void); extern "C" void NAME##_ISRSTUB(void)

#define DEFINE_ISR(NAME)                                                               \
    DECLARE_ISR(NAME);                                                                 \
    asm(".pushsection .text." #NAME "_ISRSTUB,\"ax\",@progbits\n"                      \
        ".globl " #NAME "_ISRSTUB\n"                                                   \
        #NAME "_ISRSTUB:\n"                                                            \
        "  pushal\n"                                                                   \
        "  pushw %ds\n"                                                                \
        "  pushw %es\n"                                                                \
        "  movw %cs:DOS_DATASEG, %ax\n"                                                \
        "  movw %ax, %ds\n"                                                            \
        "  movw %ax, %es\n"                                                            \
        "  movw %ss, %bx\n"                                                            \
        "  cmpw %ax, %bx\n"                                                            \
        "  je 1f\n"                                                                    \
        "  movl %esp, %ecx\n"                                                          \
        "  movw %ax, %ss\n"                                                            \
        "  movl $DOS_ISR_STACK_TOP, %esp\n"                                            \
        "  pushl %ecx\n"                                                               \
        "  pushw %bx\n"                                                                \
        "  cld\n"                                                                      \
        "  calll " #NAME "\n"                                                          \
        "  popw %bx\n"                                                                 \
        "  popl %ecx\n"                                                                \
        "  movw %bx, %ss\n"                                                            \
        "  movl %ecx, %esp\n"                                                          \
        "  jmp 2f\n"                                                                   \
        "1:\n"                                                                         \
        "  cld\n"                                                                      \
        "  calll " #NAME "\n"                                                          \
        "2:\n"                                                                         \
        "  popw %es\n"                                                                 \
        "  popw %ds\n"                                                                 \
        "  popal\n"                                                                    \
        "  iretw\n"                                                                    \
        ".popsection\n");                                                              \
    extern "C" void NAME(void)

/* The code segment: the segment of every stub's far address. */
UINT16 DOS_CODESEG(void);
#define ISR_VECTOR(NAME) FARPTR_MAKE(DOS_CODESEG(), (UINT16)(UINT32)&NAME##_ISRSTUB)

#endif
