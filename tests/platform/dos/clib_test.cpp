// The DOS C subset against the host's C library: the same results for the same
// calls, byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

// Must come before the include: the source takes its function names from this macro, so dos_strlen
// and the others can stand beside the host's strlen in one program.
#define DOS_CLIB_NAME(N) dos_##N
#include "platform/dos/clib.cpp"

// Some cases pass flags the formatter ignores ("%-05d": '0' with '-'), on purpose.
#pragma GCC diagnostic ignored "-Wformat"

namespace {

struct Formatted {
    int result;
    std::string text;
};

// Both formatters with the same format and arguments, into a buffer of ROOM bytes
// filled with '#' beforehand, so that a byte written past the terminator shows.
#define BOTH(ROOM, ...)                                                                \
    do {                                                                               \
        char mine[64], theirs[64];                                                     \
        memset(mine, '#', sizeof mine);                                                \
        memset(theirs, '#', sizeof theirs);                                            \
        int rm = dos_snprintf(mine, ROOM, __VA_ARGS__);                                \
        int rt = snprintf(theirs, ROOM, __VA_ARGS__);                                  \
        EXPECT_EQ(rm, rt) << #__VA_ARGS__;                                             \
        EXPECT_EQ(std::string(mine, sizeof mine), std::string(theirs, sizeof theirs))  \
            << #__VA_ARGS__ << " in " << (ROOM) << " bytes";                           \
    } while (0)

// Every result here fits the 64 bytes, so these cases test the conversions alone. The comparison
// covers the whole array, including the '#' bytes after the terminator.
TEST(DosFormat, ConversionsWidthsAndFlagsMatchTheCLibrary) {
    BOTH(64, "%d %i %u", 0, -1, 4000000000u);
    // The sign counts towards the width and stands before the zeros: -42 in %05d gives -0042. A
    // number wider than its field is printed whole.
    BOTH(64, "[%5d|%-5d|%05d|%-05d|%5d]", 42, 42, -42, -42, -123456);
    BOTH(64, "[%x|%X|%8x|%-8X|%08x]", 0xbeef, 0xbeef, 0x1f, 0x1f, 0xa);
    BOTH(64, "[%ld|%lx|%lu|%08lX|%-12ld]", -100000L, 0xdeadbeefL, 123456789UL, 0xabcL, 77L);
    BOTH(64, "[%c|%3c|%-3c]", 'A', 'b', 'c');
    BOTH(64, "[%s|%8s|%-8s|%2s|%s]", "abc", "abc", "abc", "longer", "");
    // A negative width from the arguments means left-justified: -4 with 9 gives the 9 and three
    // spaces.
    BOTH(64, "[%*d|%-*d|%*s|%*d]", 6, 12, 6, 12, 4, "ab", -4, 9);
    // A precision of 0 prints nothing for the value 0. With both numbers the precision works
    // first: %6.4x of 0x2b makes 002b, then two spaces go in front.
    BOTH(64, "[%.3s|%6.2s|%.0d|%.3d|%6.4x]", "abcdef", "abcdef", 0, 7, 0x2b);
    BOTH(64, "[%+d|% d|%+d|%+05d]", 5, 5, -5, 5);
    BOTH(64, "%d%%%d %%", 100, 200);
    BOTH(64, "[%d|%d|%u|%x]", (int)(short)-32768, 32767, (unsigned)(unsigned short)65535, (unsigned)(short)-1);
    BOTH(64, "%-16s", "Program OK");
    BOTH(64, "%s", "no conversions at all");
}

TEST(DosFormat, TruncatesLikeTheCLibrary) {
    // The full texts have 10 and 9 characters, so with the terminator they first fit in 11 and 10
    // bytes. In 0 bytes nothing may be written, and the result is still the full length.
    for (int room : {0, 1, 2, 5, 8, 9, 10, 11, 20}) {
        BOTH(room, "%s=%05d!", "key", 123);
        BOTH(room, "%-8s|", "ab");
    }
}

TEST(DosString, FunctionsMatchTheCLibrary) {
    const char *words[] = {"", "a", "abc", "abd", "ab", "ABC", "\xff", "x\x01"};
    for (const char *a : words) {
        EXPECT_EQ(dos_strlen(a), strlen(a)) << a;
        for (const char *b : words) {
            // The C standard promises only the sign of a comparison, so the values themselves may
            // differ.
            auto sign = [](int v) { return (v > 0) - (v < 0); };
            EXPECT_EQ(sign(dos_strcmp(a, b)), sign(strcmp(a, b))) << a << " " << b;
            for (size_t n : {0u, 1u, 2u, 3u, 10u}) {
                EXPECT_EQ(sign(dos_strncmp(a, b, n)), sign(strncmp(a, b, n))) << a << " " << b << n;
                // memcmp does not stop at a terminator, so the count ends with that of the shorter
                // string: for "a" and "abc" with n = 10 it is 1 + 1 = 2.
                size_t m = std::min(n, std::min(strlen(a), strlen(b)) + 1);
                EXPECT_EQ(sign(dos_memcmp(a, b, m)), sign(memcmp(a, b, m))) << a << " " << b << m;
            }
        }
        // Searching for 0 must find the terminator, and 0xff must match a char that may be
        // negative.
        for (int c : {(int)'a', (int)'b', (int)'c', 0, 0xff}) {
            EXPECT_EQ(dos_strchr(a, c), strchr(a, c)) << a << " " << c;
        }
    }
}

TEST(DosString, CopiesMatchTheCLibrary) {
    // 0 writes nothing, 2 and 3 leave the copy without a terminator, 4 just includes it, and 8
    // fills up with zeros.
    for (size_t n : {0u, 2u, 3u, 4u, 8u}) {
        char mine[10], theirs[10];
        memset(mine, '#', sizeof mine);
        memset(theirs, '#', sizeof theirs);
        dos_strncpy(mine, "abc", n);
        strncpy(theirs, "abc", n);
        EXPECT_EQ(std::string(mine, 10), std::string(theirs, 10)) << n;
    }
    char mine[16] = "key", theirs[16] = "key";
    EXPECT_EQ(dos_strcat(mine, "-lock"), mine);
    strcat(theirs, "-lock");
    EXPECT_STREQ(mine, theirs);
    EXPECT_EQ(dos_strcpy(mine, "x"), mine);
    // The copy wrote two bytes over "key-lock"; the rest of the old text must still be there. The
    // length is given because the literal contains a zero.
    EXPECT_EQ(std::string(mine, 6), std::string("x\0y-lo", 6));

    // Overlapping moves both ways, and the fills.
    for (int shift : {-3, -1, 1, 3}) {
        char a[16] = "0123456789abcde", b[16] = "0123456789abcde";
        // The source is bytes 4 to 11. With shift 1 a plain ascending copy would read bytes it had
        // already overwritten, with shift -1 a descending one would.
        dos_memmove(a + 4 + shift, a + 4, 8);
        memmove(b + 4 + shift, b + 4, 8);
        EXPECT_EQ(std::string(a, 16), std::string(b, 16)) << shift;
    }
    char a[8], b[8];
    // Only the low byte of the fill value counts: 0x1ab fills with 0xab.
    dos_memset(a, 0x1ab, sizeof a);
    memset(b, 0x1ab, sizeof b);
    EXPECT_EQ(std::string(a, 8), std::string(b, 8));
    dos_memcpy(a, "wxyz", 3);
    memcpy(b, "wxyz", 3);
    EXPECT_EQ(std::string(a, 8), std::string(b, 8));
}

TEST(DosNumbers, ConversionsAndCharactersMatchTheCLibrary) {
    // Parsing ends at the first character that does not belong: "-1-2" gives -1, and "  - 5" gives
    // 0 because a space follows the sign.
    const char *texts[] = {"0", "42", "-42", "  +17x", "\t\n-0009", "abc", "", "2147483647",
                           "-2147483648", "65535", "-1-2", "  - 5"};
    for (const char *t : texts) {
        EXPECT_EQ(dos_atol(t), atol(t)) << t;
        EXPECT_EQ(dos_atoi(t), atoi(t)) << t;
    }
    for (int c = 0; c < 256; c++) {
        EXPECT_EQ(dos_toupper(c), toupper(c)) << c;
        EXPECT_EQ(dos_tolower(c), tolower(c)) << c;
        EXPECT_EQ(dos_isdigit(c) != 0, isdigit(c) != 0) << c;
    }
}

TEST(DosNumbers, RandIsTheStandardExampleGenerator) {
    // With seed 1 the first step is 1103515245 + 12345 = 1103527590, and that divided by 65536 is
    // 16838.
    dos_srand(1);
    int first[4];
    for (int &v : first) v = dos_rand();
    EXPECT_EQ(first[0], 16838);
    EXPECT_EQ(first[1], 5758);
    EXPECT_EQ(first[2], 10113);
    EXPECT_EQ(first[3], 17515);
    dos_srand(1);
    EXPECT_EQ(dos_rand(), 16838);
    for (int i = 0; i < 1000; i++) {
        int v = dos_rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 0x7FFF);
    }
}

} // namespace
