// The forms of every line the engine prints in a session (the UCI replies,
// the search output, perft and bench), shared by the soak and the fuzz
// target.  The eval command's table is free text and is not covered.
#pragma once

#include <cstring>
#include <string>
#include <vector>

namespace output_forms {

// Output forms, token by token: a literal, or #u (unsigned number), #i
// (signed number), #k (cp or mate), #m (a move), #m+ (one or more moves to
// the end), #t (printable text to the end), ?word (an optional literal).
inline const char* const Forms[] = {
    "Brisel 1.0a",
    "id name Brisel 1.0a",
    "id author Tolvane",
    "option name Hash type spin min 4 max #u default 64",
    "option name Ponder type check default false",
    "option name MultiPV type spin min 1 max 64 default 1",
    "option name Skill Level type spin default 20 min 0 max 20",
    "option name Threads type spin default 1 min 1 max 256",
    "option name Clear Hash type button",
    "option name Move Overhead type spin min 0 max 5000 default 0",
    "option name UCI_Chess960 type check default false",
    "option name UCI_LimitStrength type check default false",
    "option name UCI_Elo type spin default #u min #u max #u",
    "option name SyzygyPath type string default <empty>",
    "option name SyzygyProbeDepth type spin min 1 max 100 default 1",
    "option name Syzygy50MoveRule type check default true",
    "option name SyzygyProbeLimit type spin min 0 max 7 default 7",
    "uciok",
    "readyok",
    "info depth #u",
    "info depth #u seldepth #u score #k #i ?lowerbound nodes #u nps #u hashfull #u time #u pv #m+",
    "info depth #u seldepth #u score #k #i upperbound nodes #u nps #u hashfull #u time #u pv #m+",
    "info multipv #u depth #u score #k #i nodes #u nps #u hashfull #u time #u pv #m+",
    // Once the tablebases were probed in the search.
    "info depth #u seldepth #u score #k #i ?lowerbound nodes #u nps #u hashfull #u tbhits #u time #u pv #m+",
    "info depth #u seldepth #u score #k #i upperbound nodes #u nps #u hashfull #u tbhits #u time #u pv #m+",
    "info multipv #u depth #u score #k #i nodes #u nps #u hashfull #u tbhits #u time #u pv #m+",
    "info currmove #m currmovenumber #u",
    "info nodes #u",
    "info string #t",
    "bestmove #m ?ponder #m",
    "bestmove 0000",
    "#m: #u",
    "Nodes searched: #u",
    "Positions parsed: #u, nodes = #u",
    "Benchmark: depth = #u",
    "nodes = #u, time = #f nps = #u",
};

inline std::vector<std::string> tokens_of(const std::string& text) {
    std::vector<std::string> tokens;
    size_t start = 0;
    for (;;) {
        const size_t space = text.find(' ', start);
        tokens.push_back(text.substr(start, space - start));
        if (space == std::string::npos) return tokens;
        start = space + 1;
    }
}

inline bool is_number(const std::string& t, bool sign) {
    size_t i = sign && !t.empty() && t[0] == '-' ? 1 : 0;
    if (i >= t.size()) return false;
    for (; i < t.size(); i++)
        if (t[i] < '0' || t[i] > '9') return false;
    return true;
}

inline bool is_move(const std::string& t) {
    if (t.size() != 4 && t.size() != 5) return false;
    if (t[0] < 'a' || t[0] > 'h' || t[1] < '1' || t[1] > '8' || t[2] < 'a' || t[2] > 'h' || t[3] < '1' || t[3] > '8')
        return false;
    return t.size() == 4 || std::strchr("qrbn", t[4]) != nullptr;
}

// "#u," and "#m:" carry punctuation after the placeholder.
inline bool token_matches(const std::string& want, const std::string& got) {
    if (want.size() > 2 && want[0] == '#' && (want.back() == ',' || want.back() == ':')) {
        return !got.empty() && got.back() == want.back() &&
               token_matches(want.substr(0, want.size() - 1), got.substr(0, got.size() - 1));
    }
    if (want == "#u") return is_number(got, false);
    if (want == "#i") return is_number(got, true);
    if (want == "#k") return got == "cp" || got == "mate";
    if (want == "#m") return is_move(got);
    if (want == "#f") {  // seconds with six decimals and the unit, then a comma
        const size_t dot = got.find('.');
        return dot != std::string::npos && got.size() == dot + 9 && got.compare(dot + 7, 2, "s,") == 0 &&
               is_number(got.substr(0, dot), false) && is_number(got.substr(dot + 1, 6), false);
    }
    return want == got;
}

inline bool form_matches(const std::vector<std::string>& want, const std::vector<std::string>& got) {
    size_t g = 0;
    for (size_t w = 0; w < want.size(); w++) {
        if (want[w] == "#m+" || want[w] == "#t") {
            if (g >= got.size()) return false;
            for (; g < got.size(); g++) {
                if (want[w] == "#m+" && !is_move(got[g])) return false;
                for (const char c : got[g])
                    if (c < 32 || c > 126) return false;
            }
            return true;
        }
        if (want[w][0] == '?') {
            // An optional word, and with "ponder" the move after it.
            if (g < got.size() && got[g] == want[w].substr(1)) {
                g++;
            } else if (want[w] == "?ponder") {
                return g == got.size() && w + 2 == want.size();
            }
            continue;
        }
        if (g >= got.size() || !token_matches(want[w], got[g])) return false;
        g++;
    }
    return g == got.size();
}

// Every line the engine may print in this session.
inline bool well_formed(const std::string& line) {
    if (line.empty()) return true;
    const std::vector<std::string> got = tokens_of(line);
    for (const char* form : Forms)
        if (form_matches(tokens_of(form), got)) return true;
    return false;
}

}  // namespace output_forms
