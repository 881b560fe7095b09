/* The small C subset the core may use, and the fixed-width integer types.
 *
 * On the host these are the C library's own functions. On DOS (KB_DOS) they are
 * ours, in platform/dos/, and nothing else of a C library exists: a core file that
 * calls anything not declared here does not build for DOS.
 */
#ifndef PLATFORM_CLIB_H
#define PLATFORM_CLIB_H

typedef signed char INT8;
typedef unsigned char UINT8;
typedef signed short INT16;
typedef unsigned short UINT16;
typedef signed int INT32;    /* 32 bits on both targets (gcc -m16 keeps int at 32 bits) */
typedef unsigned int UINT32;

#ifndef KB_DOS

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#else

#include <stdarg.h>   /* compiler-provided, freestanding */
#include <stddef.h>   /* compiler-provided, freestanding: size_t, NULL */

extern "C" {
void *memset(void *D, int C, size_t N);
void *memcpy(void *D, const void *S, size_t N);
void *memmove(void *D, const void *S, size_t N);
int memcmp(const void *A, const void *B, size_t N);
size_t strlen(const char *S);
char *strcpy(char *D, const char *S);
char *strncpy(char *D, const char *S, size_t N);
char *strcat(char *D, const char *S);
int strcmp(const char *A, const char *B);
int strncmp(const char *A, const char *B, size_t N);
char *strchr(const char *S, int C);
long atol(const char *S);
int atoi(const char *S);
int toupper(int C);
int tolower(int C);
int isdigit(int C);
int rand(void);
void srand(unsigned int SEED);
/* Formatted output: %d %i %u %x %X %c %s %ld %lx %%, flags '-' '0', widths and '*'. */
int vsnprintf(char *D, size_t N, const char *FMT, va_list AP);
int snprintf(char *D, size_t N, const char *FMT, ...);
}

#define RAND_MAX 0x7FFF

#endif

#endif
