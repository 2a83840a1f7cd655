// The UCI options: their lines in the reply to uci, and setoption, which
// names an option without regard to case and gives it a value that is checked
// against the option's kind and range.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "eval/eval.h"
#include "protocol/protocol.h"
#include "search/search.h"

int ponder_option;
int multipv = 1;
int move_overhead;

namespace {

enum OptionKind { Spin, Check, Button, Silent };

struct Option {
    const char* name;
    OptionKind kind;
    int min, max, initial;  // spin: range and default; check: default 0 or 1
};

constexpr int MinMultiPV = 1;
constexpr int MaxMultiPV = 64;
constexpr int MaxMoveOverhead = 5000;

// In the order of the reply to uci.  Options of the kind Silent are accepted
// without a line of their own (interfaces send them whether or not an engine
// offers them).
const Option Options[] = {
    {"Hash", Spin, MinHashMB, MaxHashMB, DefaultHashMB},
    {"Ponder", Check, 0, 1, 0},
    {"MultiPV", Spin, MinMultiPV, MaxMultiPV, 1},
    {"Clear Hash", Button, 0, 0, 0},
    {"Move Overhead", Spin, 0, MaxMoveOverhead, 0},
    {"UCI_AnalyseMode", Silent, 0, 0, 0},
    {"UCI_ShowCurrLine", Silent, 0, 0, 0},
};

void print_refusal(const char* what, const char* name, const char* value) {
    std::printf("info string %s for option %s: %s\n", what, name, value);
    std::fflush(stdout);
}

// A fresh engine's search state: the tables and the history are cleared, so
// that the next search repeats a fresh engine's node counts.
void clear_hash_button() {
    if (!engine_busy()) clear_search_tables();  // ignored, as Hash is, while a search runs
}

// A spin option's new value, within its range.
void set_spin(const Option& o, int value) {
    if (!std::strcmp(o.name, "Hash")) {
        if (!engine_busy()) set_hash_size(value);  // the tables of a running search stay
    } else if (!std::strcmp(o.name, "MultiPV")) {
        multipv = value;
        if (searching) search_stop = 1;  // the running search ends with its report
    } else if (!std::strcmp(o.name, "Move Overhead")) {
        move_overhead = value;
    }
}

void set_check(const Option& o, bool value) {
    if (!std::strcmp(o.name, "Ponder")) ponder_option = value ? 1 : 0;
}

}  // namespace

void print_option_lines() {
    for (const Option& o : Options) {
        switch (o.kind) {
            case Spin:
                std::printf("option name %s type spin min %d max %d default %d\n", o.name, o.min, o.max, o.initial);
                break;
            case Check: std::printf("option name %s type check default %s\n", o.name, o.initial ? "true" : "false"); break;
            case Button: std::printf("option name %s type button\n", o.name); break;
            case Silent: break;
        }
    }
}

// setoption name <name> [value <value>]: the name runs up to the word value,
// the value is the rest of the line; both words match without regard to case.
void setoption_command(const char* args) {
    const char* p = args;
    Token t;
    if (!next_token(p, t) || !token_is_nocase(t, "name")) {
        std::printf("info string setoption needs: setoption name <name> [value <value>]\n");
        std::fflush(stdout);
        return;
    }
    char name[128] = {0};
    int name_length = 0;
    const char* value = "";
    while (next_token(p, t)) {
        if (token_is_nocase(t, "value")) {
            while (*p == ' ') p++;
            value = p;
            break;
        }
        if (name_length + t.length + 2 >= static_cast<int>(sizeof name)) continue;  // no option name is that long
        if (name_length) name[name_length++] = ' ';
        std::memcpy(name + name_length, t.text, t.length);
        name_length += t.length;
    }
    name[name_length] = 0;

    char shown_value[64];
    Token value_token = {value, static_cast<int>(std::strlen(value))};
    printable_copy(value_token, shown_value, sizeof shown_value);
    for (const Option& o : Options) {
        if (!words_equal_nocase(name, o.name)) continue;
        switch (o.kind) {
            case Spin: {
                int64_t v;
                if (!parse_integer(value_token, &v)) {
                    print_refusal("not a number, value kept", o.name, *value ? shown_value : "(none)");
                    return;
                }
                if (v < o.min || v > o.max) {
                    const int64_t clamped = v < o.min ? o.min : o.max;
                    std::printf("info string option %s is %d to %d: %" PRId64 " taken as %" PRId64 "\n", o.name,
                                o.min, o.max, v, clamped);
                    std::fflush(stdout);
                    v = clamped;
                }
                set_spin(o, static_cast<int>(v));
                return;
            }
            case Check:
                if (words_equal_nocase(value, "true")) {
                    set_check(o, true);
                } else if (words_equal_nocase(value, "false")) {
                    set_check(o, false);
                } else {
                    print_refusal("true or false needed, value kept", o.name, *value ? shown_value : "(none)");
                }
                return;
            case Button: clear_hash_button(); return;
            case Silent: return;
        }
    }
    char shown_name[64];
    Token name_token = {name, name_length};
    printable_copy(name_token, shown_name, sizeof shown_name);
    std::printf("info string no such option: %s\n", shown_name);
    std::fflush(stdout);
}
