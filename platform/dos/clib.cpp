/* The C subset of platform/clib.h for DOS: memory and string functions, numbers,
 * characters, rand and the formatted output. No C library exists on DOS; these are
 * the only ones the program has.
 *
 * A host test compiles this file under other names (DOS_CLIB_NAME) and compares it
 * with the host's C library; nothing here depends on the machine. */
#include "platform/clib.h"

#ifndef DOS_CLIB_NAME
#define DOS_CLIB_NAME(N) N
#endif

extern "C" {

void *DOS_CLIB_NAME(memset)(void *D, int C, size_t N) {
    unsigned char *P = (unsigned char *)D;
    while (N--) *P++ = (unsigned char)C;
    return D;
}

void *DOS_CLIB_NAME(memcpy)(void *D, const void *S, size_t N) {
    unsigned char *P = (unsigned char *)D;
    const unsigned char *Q = (const unsigned char *)S;
    while (N--) *P++ = *Q++;
    return D;
}

void *DOS_CLIB_NAME(memmove)(void *D, const void *S, size_t N) {
    unsigned char *P = (unsigned char *)D;
    const unsigned char *Q = (const unsigned char *)S;
    if (P < Q) {
        while (N--) *P++ = *Q++;
    } else {
        while (N--) P[N] = Q[N];
    }
    return D;
}

int DOS_CLIB_NAME(memcmp)(const void *A, const void *B, size_t N) {
    const unsigned char *P = (const unsigned char *)A;
    const unsigned char *Q = (const unsigned char *)B;
    for (; N; N--, P++, Q++)
        if (*P != *Q) return *P - *Q;
    return 0;
}

size_t DOS_CLIB_NAME(strlen)(const char *S) {
    size_t N = 0;
    while (S[N]) N++;
    return N;
}

char *DOS_CLIB_NAME(strcpy)(char *D, const char *S) {
    char *P = D;
    while ((*P++ = *S++) != 0) {
    }
    return D;
}

/* Copies at most N characters and pads with zeros to N, like the C library's: the
 * result has no terminating zero when S is N characters or longer. */
char *DOS_CLIB_NAME(strncpy)(char *D, const char *S, size_t N) {
    size_t I = 0;
    for (; I < N && S[I]; I++) D[I] = S[I];
    for (; I < N; I++) D[I] = 0;
    return D;
}

char *DOS_CLIB_NAME(strcat)(char *D, const char *S) {
    DOS_CLIB_NAME(strcpy)(D + DOS_CLIB_NAME(strlen)(D), S);
    return D;
}

int DOS_CLIB_NAME(strncmp)(const char *A, const char *B, size_t N) {
    for (; N; N--, A++, B++) {
        unsigned char X = (unsigned char)*A, Y = (unsigned char)*B;
        if (X != Y) return X - Y;
        if (!X) break;
    }
    return 0;
}

int DOS_CLIB_NAME(strcmp)(const char *A, const char *B) {
    return DOS_CLIB_NAME(strncmp)(A, B, (size_t)-1);
}

char *DOS_CLIB_NAME(strchr)(const char *S, int C) {
    for (;; S++) {
        if (*S == (char)C) return (char *)S;
        if (!*S) return 0;
    }
}

int DOS_CLIB_NAME(isdigit)(int C) { return C >= '0' && C <= '9'; }

int DOS_CLIB_NAME(toupper)(int C) { return C >= 'a' && C <= 'z' ? C - 'a' + 'A' : C; }

int DOS_CLIB_NAME(tolower)(int C) { return C >= 'A' && C <= 'Z' ? C - 'A' + 'a' : C; }

/* Leading white space, an optional sign, decimal digits up to the first other
 * character. Overflow wraps (the C library leaves it undefined). */
long DOS_CLIB_NAME(atol)(const char *S) {
    while (*S == ' ' || (*S >= '\t' && *S <= '\r')) S++;
    int NEG = 0;
    if (*S == '-' || *S == '+') NEG = *S++ == '-';
    unsigned long V = 0;
    while (*S >= '0' && *S <= '9') V = V * 10 + (unsigned long)(*S++ - '0');
    return (long)(NEG ? 0 - V : V);
}

int DOS_CLIB_NAME(atoi)(const char *S) { return (int)DOS_CLIB_NAME(atol)(S); }

/* The linear congruential generator of the C standard's example. */
static unsigned long RAND_NEXT = 1;

int DOS_CLIB_NAME(rand)(void) {
    RAND_NEXT = RAND_NEXT * 1103515245UL + 12345UL;
    return (int)((RAND_NEXT >> 16) & 0x7FFF);
}

void DOS_CLIB_NAME(srand)(unsigned int SEED) { RAND_NEXT = SEED; }

/* ---- formatted output ---------------------------------------------------- */

/* The output of one vsnprintf: characters past the room are counted, not stored. */
typedef struct FMTOUT {
    char *D;
    size_t ROOM; /* characters that may still be stored, the terminator excluded */
    size_t COUNT;
} FMTOUT;

static void FMT_PUT(FMTOUT *O, char C) {
    if (O->COUNT < O->ROOM) O->D[O->COUNT] = C;
    O->COUNT++;
}

static void FMT_FILL(FMTOUT *O, char C, int N) {
    for (; N > 0; N--) FMT_PUT(O, C);
}

#define FMT_LEFT 1  /* '-': pad on the right */
#define FMT_ZERO 2  /* '0': pad numbers with zeros after the sign */
#define FMT_PLUS 4  /* '+': a sign on positive numbers too */
#define FMT_SPACE 8 /* ' ': a blank before positive numbers */

/* One converted field: SIGN (0 for none), then the digits or text BODY of LEN
 * characters, padded to WIDTH; PREC is the minimum number of digits (-1: none). */
static void FMT_FIELD(FMTOUT *O, int FLAGS, int WIDTH, int PREC, char SIGN, const char *BODY,
                      int LEN) {
    int ZEROS = PREC > LEN ? PREC - LEN : 0;
    int PAD = WIDTH - LEN - ZEROS - (SIGN ? 1 : 0);
    if (PREC < 0 && (FLAGS & FMT_ZERO) && !(FLAGS & FMT_LEFT) && PAD > 0) {
        ZEROS += PAD;
        PAD = 0;
    }
    if (!(FLAGS & FMT_LEFT)) FMT_FILL(O, ' ', PAD);
    if (SIGN) FMT_PUT(O, SIGN);
    FMT_FILL(O, '0', ZEROS);
    for (int I = 0; I < LEN; I++) FMT_PUT(O, BODY[I]);
    if (FLAGS & FMT_LEFT) FMT_FILL(O, ' ', PAD);
}

int DOS_CLIB_NAME(vsnprintf)(char *D, size_t N, const char *FMT, va_list AP) {
    FMTOUT O;
    O.D = D;
    O.ROOM = N ? N - 1 : 0;
    O.COUNT = 0;
    while (*FMT) {
        if (*FMT != '%') {
            FMT_PUT(&O, *FMT++);
            continue;
        }
        const char *START = FMT++;
        int FLAGS = 0;
        for (;; FMT++) {
            if (*FMT == '-') FLAGS |= FMT_LEFT;
            else if (*FMT == '0') FLAGS |= FMT_ZERO;
            else if (*FMT == '+') FLAGS |= FMT_PLUS;
            else if (*FMT == ' ') FLAGS |= FMT_SPACE;
            else break;
        }
        int WIDTH = 0;
        if (*FMT == '*') {
            WIDTH = va_arg(AP, int);
            if (WIDTH < 0) {
                FLAGS |= FMT_LEFT;
                WIDTH = -WIDTH;
            }
            FMT++;
        } else {
            while (*FMT >= '0' && *FMT <= '9') WIDTH = WIDTH * 10 + (*FMT++ - '0');
        }
        int PREC = -1;
        if (*FMT == '.') {
            FMT++;
            PREC = 0;
            if (*FMT == '*') {
                PREC = va_arg(AP, int);
                if (PREC < 0) PREC = -1;
                FMT++;
            } else {
                while (*FMT >= '0' && *FMT <= '9') PREC = PREC * 10 + (*FMT++ - '0');
            }
        }
        int LONGARG = 0;
        if (*FMT == 'l') {
            LONGARG = 1;
            FMT++;
        } else if (*FMT == 'h') {
            FMT++;
        }
        char C = *FMT;
        if (C) FMT++;
        char BUF[12];
        switch (C) {
        case 'c':
            BUF[0] = (char)va_arg(AP, int);
            FMT_FIELD(&O, FLAGS & FMT_LEFT, WIDTH, -1, 0, BUF, 1);
            break;
        case 's': {
            const char *S = va_arg(AP, const char *);
            if (!S) S = "(null)";
            int LEN = 0;
            while (S[LEN] && (PREC < 0 || LEN < PREC)) LEN++;
            FMT_FIELD(&O, FLAGS & FMT_LEFT, WIDTH, -1, 0, S, LEN);
            break;
        }
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X': {
            unsigned long V;
            char SIGN = 0;
            if (C == 'd' || C == 'i') {
                long SV = LONGARG ? va_arg(AP, long) : (long)va_arg(AP, int);
                V = SV < 0 ? 0 - (unsigned long)SV : (unsigned long)SV;
                if (SV < 0) SIGN = '-';
                else if (FLAGS & FMT_PLUS) SIGN = '+';
                else if (FLAGS & FMT_SPACE) SIGN = ' ';
            } else {
                V = LONGARG ? va_arg(AP, unsigned long) : (unsigned long)va_arg(AP, unsigned int);
            }
            unsigned BASE = (C == 'x' || C == 'X') ? 16 : 10;
            const char *DIGITS = C == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
            int LEN = 0;
            char *P = BUF + sizeof BUF;
            while (V) {
                *--P = DIGITS[V % BASE];
                V /= BASE;
                LEN++;
            }
            if (LEN == 0 && PREC != 0) {
                *--P = '0';
                LEN = 1;
            }
            FMT_FIELD(&O, FLAGS, WIDTH, PREC, SIGN, P, LEN);
            break;
        }
        case '%':
            FMT_PUT(&O, '%');
            break;
        default: /* not a conversion of ours: the text as it stands */
            while (START < FMT) FMT_PUT(&O, *START++);
            break;
        }
    }
    if (N) D[O.COUNT < O.ROOM ? O.COUNT : O.ROOM] = 0;
    return (int)O.COUNT;
}

int DOS_CLIB_NAME(snprintf)(char *D, size_t N, const char *FMT, ...) {
    va_list AP;
    va_start(AP, FMT);
    int R = DOS_CLIB_NAME(vsnprintf)(D, N, FMT, AP);
    va_end(AP);
    return R;
}

} /* extern "C" */
