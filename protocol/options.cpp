// The UCI options: their lines in the reply to uci, and setoption, which
// names an option without regard to case and gives it a value that is checked
// against the option's kind and range.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "protocol/protocol.h"
#include "search/search.h"

int ponder_option;
int multipv_option = 1;
int move_overhead;
int threads_option = 1;
int skill_level_option = FullSkillLevel;
int limit_strength_option;
int uci_elo_option = MinLimitedElo;
char syzygy_path[InputLineSize] = "<empty>";

namespace {

enum OptionKind { Spin, Check, Button, String, Silent };

struct Option {
    const char* name;
    OptionKind kind;
    int min, max, initial;  // spin: range and default; check: default 0 or 1
    bool default_first;     // a spin line that names its default before its range
    bool tablebases;        // offered only where the build reads tablebases
};

constexpr int MinMultiPV = 1;
constexpr int MaxMultiPV = 64;
constexpr int MaxMoveOverhead = 5000;
constexpr const char* EmptyPath = "<empty>";
// A build without threads offers one: a request for more is brought into
// the range, with its line.
constexpr int MaxThreadsOption = ThreadsAvailable ? MaxThreads : 1;

// In the order of the reply to uci.  Options of the kind Silent are accepted
// without a line of their own (interfaces send them whether or not an engine
// offers them).
const Option Options[] = {
    {"Hash", Spin, MinHashMB, MaxHashMB, DefaultHashMB, false, false},
    {"Ponder", Check, 0, 1, 0, false, false},
    {"MultiPV", Spin, MinMultiPV, MaxMultiPV, 1, false, false},
    {"Skill Level", Spin, MinSkillLevel, FullSkillLevel, FullSkillLevel, true, false},
    {"Threads", Spin, 1, MaxThreadsOption, 1, true, false},
    {"Clear Hash", Button, 0, 0, 0, false, false},
    {"Move Overhead", Spin, 0, MaxMoveOverhead, 0, false, false},
    {"UCI_Chess960", Check, 0, 1, 0, false, false},
    {"UCI_LimitStrength", Check, 0, 1, 0, false, false},
    {"UCI_Elo", Spin, MinLimitedElo, MaxLimitedElo, MinLimitedElo, true, false},
    {"SyzygyPath", String, 0, 0, 0, false, true},
    {"SyzygyProbeDepth", Spin, 1, MaxProbeDepth, DefaultProbeDepth, false, true},
    {"Syzygy50MoveRule", Check, 0, 1, 1, false, true},
    {"SyzygyProbeLimit", Spin, 0, MaxProbeLimit, DefaultProbeLimit, false, true},
    {"UCI_AnalyseMode", Silent, 0, 0, 0, false, false},
    {"UCI_ShowCurrLine", Silent, 0, 0, 0, false, false},
};

void print_refusal(const char* what, const char* name, const char* value) {
    std::printf("info string %s for option %s: %s\n", what, name, value);
    std::fflush(stdout);
}

// What a search or the benchmark keeps its tables, threads and notation
// from: the options that change them wait for its end (the last value set
// of each), and say so.
struct Deferred {
    int hash_mb;       // 0: none
    bool clear_hash;   // Clear Hash
    int chess960;      // -1: none, else the mode
    bool threads;      // a new Threads value
    bool syzygy_path;  // a new SyzygyPath
};
Deferred deferred = {0, false, -1, false, false};

void defer(const char* name) {
    std::printf("info string option %s applies when the %s ends\n", name, searching ? "search" : "benchmark");
    std::fflush(stdout);
}

// A fresh engine's search state: the tables and the history are cleared, so
// that the next search repeats a fresh engine's node counts.
void clear_hash_button(const Option& o) {
    if (!engine_busy()) {
        clear_search_tables();
        return;
    }
    deferred.clear_hash = true;
    defer(o.name);
}

// A spin option's new value, within its range.
void set_spin(const Option& o, int value) {
    if (!std::strcmp(o.name, "Hash")) {
        if (!engine_busy()) {
            set_hash_size(value);
            return;
        }
        deferred.hash_mb = value;
        defer(o.name);
    } else if (!std::strcmp(o.name, "MultiPV")) {
        multipv_option = value;
        // An analysis or a ponder search shows the new count from its next
        // iteration on; a search with an end of its own keeps its count.
        if (searching && search_waits_for_interface())
            request_multipv(value);
        else if (searching)
            defer(o.name);
    } else if (!std::strcmp(o.name, "Move Overhead")) {
        move_overhead = value;
    } else if (!std::strcmp(o.name, "Threads")) {
        threads_option = value;
        if (!engine_busy()) {
            apply_threads_option();
            return;
        }
        deferred.threads = true;
        defer(o.name);
    } else if (!std::strcmp(o.name, "Skill Level")) {
        skill_level_option = value;  // during a search: from the next go on
    } else if (!std::strcmp(o.name, "UCI_Elo")) {
        uci_elo_option = value;
    } else if (!std::strcmp(o.name, "SyzygyProbeDepth")) {
        tablebase_settings.probe_depth = value;  // read as the next search begins
        if (engine_busy()) defer(o.name);
    } else if (!std::strcmp(o.name, "SyzygyProbeLimit")) {
        tablebase_settings.probe_limit = value;
        if (engine_busy()) defer(o.name);
    }
}

void set_check(const Option& o, bool value) {
    if (!std::strcmp(o.name, "Ponder")) {
        ponder_option = value ? 1 : 0;
    } else if (!std::strcmp(o.name, "UCI_Chess960")) {
        if (!engine_busy()) {
            set_chess960(value);
            return;
        }
        deferred.chess960 = value ? 1 : 0;  // the running search keeps its notation
        defer(o.name);
    } else if (!std::strcmp(o.name, "UCI_LimitStrength")) {
        limit_strength_option = value ? 1 : 0;
    } else if (!std::strcmp(o.name, "Syzygy50MoveRule")) {
        tablebase_settings.rule50 = value;  // read as the next search begins
        if (engine_busy()) defer(o.name);
    }
}

// SyzygyPath: the tables are opened at once, or once the running search (or
// the benchmark) has ended: its threads may be probing.
void set_string(const Option& o, const char* value) {
    if (std::strcmp(o.name, "SyzygyPath")) return;
    // (No value is longer than the input line it comes in.)
    std::strcpy(syzygy_path, *value ? value : EmptyPath);
    if (!engine_busy()) {
        apply_syzygy_path();
        return;
    }
    deferred.syzygy_path = true;
    defer(o.name);
}

}  // namespace

void apply_deferred_options() {
    const Deferred d = deferred;
    drop_deferred_options();
    if (d.hash_mb) set_hash_size(d.hash_mb);
    if (d.clear_hash) clear_search_tables();
    if (d.chess960 >= 0) set_chess960(d.chess960 != 0);
    if (d.threads) apply_threads_option();
    if (d.syzygy_path) apply_syzygy_path();
}

void drop_deferred_options() { deferred = {0, false, -1, false, false}; }

void apply_threads_option() {
#ifdef BRISEL_FUZZ
    if (threads_option > FuzzMaxThreads) threads_option = FuzzMaxThreads;
#endif
    if (threads_option == search_threads()) return;
    if (!set_search_threads(threads_option)) {
        std::printf("info string not enough memory for %d threads: %d run\n", threads_option, search_threads());
        std::fflush(stdout);
        threads_option = search_threads();
    }
}

StrengthLimit playing_strength() {
    return limit_strength_option ? elo_strength(uci_elo_option) : skill_level_strength(skill_level_option);
}

void reset_tablebase_options() {
    tablebase_settings = {DefaultProbeDepth, DefaultProbeLimit, true};
    std::strcpy(syzygy_path, EmptyPath);
    open_tablebases(EmptyPath);
}

void apply_syzygy_path() {
    char shown[256];
    Token path_token = {syzygy_path, static_cast<int>(std::strlen(syzygy_path))};
    printable_copy(path_token, shown, sizeof shown);
    const TablebasePath opened = open_tablebases(syzygy_path);
    const TablebaseFiles kept = tablebases_in_use();
    switch (opened.outcome) {
        case TablebasesOpened:
            if (opened.found.wdl)
                std::printf("info string Syzygy tablebases: %d tables of up to %d pieces, %d with DTZ\n",
                            opened.found.wdl, opened.found.largest, opened.found.dtz);
            else
                std::printf("info string Syzygy tablebases: none of the tables in %s could be opened\n", shown);
            break;
        case TablebasesClosed: std::printf("info string Syzygy tablebases: none in use\n"); break;
        case TablebasesNotFound:
        case TablebasesRefused:
            if (opened.outcome == TablebasesRefused)
                std::printf("info string Syzygy tablebases: %s in %s", opened.refusal, shown);
            else
                std::printf("info string Syzygy tablebases: no table in %s", shown);
            if (kept.wdl)
                std::printf(", the %d tables of up to %d pieces stay in use\n", kept.wdl, kept.largest);
            else
                std::printf(", none in use\n");
            break;
    }
    std::fflush(stdout);
}

void print_option_lines() {
    for (const Option& o : Options) {
        if (o.tablebases && !tablebases_in_build()) continue;
        switch (o.kind) {
            case Spin:
                if (o.default_first)
                    std::printf("option name %s type spin default %d min %d max %d\n", o.name, o.initial, o.min, o.max);
                else
                    std::printf("option name %s type spin min %d max %d default %d\n", o.name, o.min, o.max, o.initial);
                break;
            case Check:
                std::printf("option name %s type check default %s\n", o.name, o.initial ? "true" : "false");
                break;
            case Button: std::printf("option name %s type button\n", o.name); break;
            case String: std::printf("option name %s type string default %s\n", o.name, EmptyPath); break;
            case Silent: break;
        }
    }
    if (!tablebases_in_build()) std::printf("%s\n", NoTablebasesNote);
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
        std::memcpy(name + name_length, t.text, static_cast<size_t>(t.length));
        name_length += t.length;
    }
    name[name_length] = 0;

    char shown_value[64];
    Token value_token = {value, static_cast<int>(std::strlen(value))};
    printable_copy(value_token, shown_value, sizeof shown_value);
    for (const Option& o : Options) {
        if (!words_equal_nocase(name, o.name) || (o.tablebases && !tablebases_in_build())) continue;
        switch (o.kind) {
            case Spin: {
                int64_t v;
                if (!parse_integer(value_token, &v)) {
                    print_refusal("not a number, value kept", o.name, *value ? shown_value : "(none)");
                    return;
                }
                if (v < o.min || v > o.max) {
                    const int64_t clamped = v < o.min ? o.min : o.max;
                    std::printf("info string option %s is %d to %d: %" PRId64 " taken as %" PRId64 "\n", o.name, o.min,
                                o.max, v, clamped);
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
            case Button: clear_hash_button(o); return;
            case String: set_string(o, value); return;
            case Silent: return;
        }
    }
    char shown_name[64];
    Token name_token = {name, name_length};
    printable_copy(name_token, shown_name, sizeof shown_name);
    std::printf("info string no such option: %s\n", shown_name);
    std::fflush(stdout);
}
