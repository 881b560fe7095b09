/* Interrupt handlers on DOS: the body is a C function; DEFINE_ISR also emits its
 * entry stub. (Declarations only until the DOS platform lands.) */
#ifndef PLATFORM_DOS_ISR_H
#define PLATFORM_DOS_ISR_H

#define DECLARE_ISR(NAME) extern "C" void NAME(void); extern "C" void NAME##_ISRSTUB(void)
#define DEFINE_ISR(NAME) DECLARE_ISR(NAME); extern "C" void NAME(void)
UINT16 DOS_CODESEG(void);
#define ISR_VECTOR(NAME) FARPTR_MAKE(DOS_CODESEG(), (UINT16)(UINT32)&NAME##_ISRSTUB)

#endif
