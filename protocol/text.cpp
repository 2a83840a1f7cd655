// Command text: lines with their white space made uniform, tokens, decimal
// numbers read strictly, and words compared without regard to case.
#include <cstring>

#include "protocol/protocol.h"

namespace {

// Cuts command text without allocating: tokens point into the caller's line and hold only while
// that buffer is unchanged. next_token splits at spaces alone, so tabs and line ends must first go
// through normalize_line. Case folding covers ASCII letters only.
inline bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

inline char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Far beyond every value a command takes, and far from overflowing.
constexpr int64_t NumberCeiling = int64_t(1) << 62;

}  // namespace

void normalize_line(char* line) {
    char* out = line;
    bool gap = false;
    for (const char* p = line; *p; p++) {
        if (is_space(*p)) {
            // The space is held back until another visible character follows, so none is written
            // at either end: "  go \t depth " becomes "go depth".
            gap = out != line;
            continue;
        }
        if (gap) *out++ = ' ';
        gap = false;
        *out++ = *p;
    }
    *out = 0;
}

bool next_token(const char*& p, Token& token) {
    while (*p == ' ') p++;
    if (!*p) return false;
    token.text = p;
    while (*p && *p != ' ') p++;
    token.length = static_cast<int>(p - token.text);
    return true;
}

bool token_is(const Token& token, const char* word) {
    return static_cast<int>(std::strlen(word)) == token.length &&
           std::strncmp(token.text, word, static_cast<size_t>(token.length)) == 0;
}

bool token_is_nocase(const Token& token, const char* word) {
    if (static_cast<int>(std::strlen(word)) != token.length) return false;
    for (int i = 0; i < token.length; i++)
        if (lower(token.text[i]) != lower(word[i])) return false;
    return true;
}

bool words_equal_nocase(const char* a, const char* b) {
    for (; *a && *b; a++, b++)
        if (lower(*a) != lower(*b)) return false;
    // Equal only if both ended together; "Hash" against "Hash Size" fails here.
    return *a == *b;
}

bool parse_integer(const Token& token, int64_t* value) {
    int i = 0;
    bool negative = false;
    if (i < token.length && (token.text[i] == '+' || token.text[i] == '-')) negative = token.text[i++] == '-';
    // Refuses an empty token and a lone sign.
    if (i == token.length) return false;
    int64_t v = 0;
    for (; i < token.length; i++) {
        const char c = token.text[i];
        if (c < '0' || c > '9') return false;
        const int digit = c - '0';
        // The division tests for overflow before multiplying. Once at the ceiling v stays there,
        // while the loop still checks the remaining characters, so a long number ending in a
        // letter is refused.
        v = v <= (NumberCeiling - digit) / 10 ? v * 10 + digit : NumberCeiling;
    }
    *value = negative ? -v : v;
    return true;
}

void copy_token(const Token& token, char* out, int cap) {
    // Longer tokens are cut to leave room for the terminator; cap must be at least 1.
    const int n = token.length < cap - 1 ? token.length : cap - 1;
    std::memcpy(out, token.text, static_cast<size_t>(n));
    out[n] = 0;
}

void printable_copy(const Token& token, char* out, int cap) {
    copy_token(token, out, cap);
    // Where char is signed, bytes from 128 up are negative and fail the first test.
    for (char* c = out; *c; c++)
        if (*c < 32 || *c > 126) *c = '?';
}
