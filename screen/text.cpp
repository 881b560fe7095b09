/* The program's own text formatter, the text road of PRINTG and the text screen. */
#include "model/layout.h"
#include "platform/pc.h"
#include "screen/draw.h"

#define REALSTR_LEN ((INT16)sizeof REALSTR - 1) /* characters REALSTR holds */
#define PRINTATR_ARGS 4   /* arguments a format may use */
#define TEXT_COLS 80
#define TEXT_ROWS 25
#define TEXT_LINE_MAX 256 /* one formatted text line */

char REALSTR[80];
INT16 Y1 = 0;

void COND(INT16 A, char *B) {
    char DIGITS[6];
    INT16 N = 0, I = 0;
    INT32 V = A;
    if (V < 0) {
        B[I++] = '-';
        V = -V;
    }
    do {
        DIGITS[N++] = (char)('0' + V % 10);
        V /= 10;
    } while (V != 0);
    while (N > 0) B[I++] = DIGITS[--N];
    B[I] = 0;
}

void CONDX(INT16 A, char *B) {
    static const char HEX[] = "0123456789ABCDEF";
    UINT16 V = (UINT16)A;
    INT16 I;
    for (I = 3; I >= 0; I--) {
        B[I] = HEX[V & 0x0F];
        V >>= 4;
    }
    B[4] = 0;
}

/* Division by 0 gives A itself rather than a fault. */
INT16 MODULE(INT16 A, INT16 B) {
    if (B == 0) return A;
    return (INT16)(A - (A / B) * B);
}

/* Appends T to REALSTR at *AT, cut at the end of REALSTR. */
static void PUT_TEXT(INT16 *AT, const char *T) {
    while (*T && *AT < REALSTR_LEN) REALSTR[(*AT)++] = *T++;
}

char *VPRINTATR(const char *A, va_list AP) {
    INT16 AT = 0, USED = 0;
    char NUM[8];
    const char *P = A;
    while (*P && AT < REALSTR_LEN) {
        char C = *P++;
        if (C == '\\') {
            if (!*P) break;
            REALSTR[AT++] = *P++;
        } else if (C == '%') {
            char K = *P;
            if (!K) break;
            P++;
            if (K != 'c' && K != 'd' && K != 's' && K != 'x') continue; /* no argument */
            if (USED >= PRINTATR_ARGS) continue; /* there are no more */
            USED++;
            if (K == 's') {
                const char *S = va_arg(AP, const char *);
                if (S) PUT_TEXT(&AT, S);
                continue;
            }
            INT16 V = (INT16)va_arg(AP, int);
            if (K == 'c') {
                REALSTR[AT++] = (char)(UINT8)V;
                continue;
            }
            if (K == 'd') COND(V, NUM);
            else CONDX(V, NUM);
            PUT_TEXT(&AT, NUM);
        } else {
            REALSTR[AT++] = C;
        }
    }
    REALSTR[AT] = 0;
    return REALSTR;
}

char *PRINTATR(const char *A, ...) {
    va_list AP;
    va_start(AP, A);
    VPRINTATR(A, AP);
    va_end(AP);
    return REALSTR;
}

void PRINTG(INT16 X, INT16 Y, const char *S, int COLOR, ...) {
    va_list AP;
    va_start(AP, COLOR);
    if (NOW_TEXT) {
        char LINE[TEXT_LINE_MAX];
        TEXT_GOTO((INT16)(X / 8 + 1), (INT16)(Y / 8 + 3));
        vsnprintf(LINE, sizeof LINE, S, AP);
        DOS_PUTS(LINE);
    } else {
        VPRINTATR(S, AP);
        PRINTG_GRAPH(X, Y, REALSTR, (INT16)COLOR);
    }
    va_end(AP);
}

void TEXT_CLEAR(void) { BIOS_CLEAR_TEXT(); }

/* A position off the 80 x 25 screen leaves the cursor where it is. */
void TEXT_GOTO(INT16 COL, INT16 ROW) {
    if (COL < 1 || COL > TEXT_COLS || ROW < 1 || ROW > TEXT_ROWS) return;
    BIOS_SET_CURSOR((UINT8)(ROW - 1), (UINT8)(COL - 1));
}
