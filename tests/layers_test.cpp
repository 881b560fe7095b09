// The tree of layers: every non-test source includes only its own room, the rooms its
// line of the top README's layer rules allows, and, where the rules say so, no system
// header. The rules are read from the README, where they stand beside the picture of
// the layers, so they are written once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Rules {
    std::map<std::string, std::set<std::string>> may_include; // room -> rooms below it
    std::set<std::string> freestanding;                       // rooms without system headers
};

std::vector<std::string> words(const std::string &s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The fenced block after the line that holds "layer rules:". Lines "ROOM: ROOM ...",
// "freestanding: ROOM ...", "#" comments.
Rules read_rules(const fs::path &readme, std::string &error) {
    Rules r;
    std::ifstream in(readme);
    std::string line;
    bool seen_marker = false, in_block = false;
    while (std::getline(in, line)) {
        if (!seen_marker) {
            seen_marker = line.find("layer rules:") != std::string::npos;
            continue;
        }
        if (line.rfind("```", 0) == 0) {
            if (in_block) break;
            in_block = true;
            continue;
        }
        if (!in_block) continue;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            if (!words(line).empty()) error = "a rule line without ':': " + line;
            continue;
        }
        std::string room = line.substr(0, colon);
        room = words(room).empty() ? "" : words(room)[0];
        auto rest = words(line.substr(colon + 1));
        if (room == "freestanding") r.freestanding.insert(rest.begin(), rest.end());
        else r.may_include[room].insert(rest.begin(), rest.end());
    }
    if (r.may_include.empty() && error.empty()) error = "no layer rules found in " + readme.string();
    return r;
}

// The room of a path relative to the top: the longest room of the rules that holds
// its folder. A subfolder without a rule line of its own is in its parent's room:
// host/entry/ is in "host", and a new platform/foo/ would be in "platform".
std::string room_of(const Rules &rules, const fs::path &rel) {
    std::string folder = rel.parent_path().generic_string();
    std::string best;
    for (const auto &entry : rules.may_include) {
        const std::string &room = entry.first;
        bool holds = folder == room || folder.rfind(room + "/", 0) == 0;
        if (holds && room.size() > best.size()) best = room;
    }
    return best;
}

struct Include {
    int line;
    std::string target;
    bool system;
};

std::vector<Include> includes_of(const fs::path &file) {
    static const std::regex include_re(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<Include> out;
    std::ifstream in(file);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        n++;
        std::smatch m;
        if (std::regex_search(line, m, include_re)) out.push_back({n, m[2], m[1] == "<"});
    }
    return out;
}

bool is_source(const fs::path &p) {
    std::string ext = p.extension().string();
    return ext == ".cpp" || ext == ".h" || ext == ".c";
}

// Folders that are not part of the layers: tests, build trees, version control.
bool skipped(const fs::path &rel) {
    std::string first = rel.begin()->string();
    return first == "tests" || first.rfind("build", 0) == 0 || first[0] == '.';
}

// Every break of the rules in the tree at TOP, one line each: FILE:LINE: #include X (why).
std::vector<std::string> breaks_in(const fs::path &top, const Rules &rules) {
    std::vector<std::string> out;
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
        fs::path rel = fs::relative(it->path(), top);
        if (it->is_directory() && skipped(rel)) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || !is_source(rel) || skipped(rel)) continue;
        std::string room = room_of(rules, rel);
        std::string where = rel.generic_string();
        if (room.empty()) {
            out.push_back(where + ": in no room of the layer rules");
            continue;
        }
        const auto &allowed = rules.may_include.at(room);
        for (const Include &inc : includes_of(it->path())) {
            std::string text = where + ":" + std::to_string(inc.line) + ": #include " +
                               (inc.system ? "<" + inc.target + ">" : "\"" + inc.target + "\"");
            if (inc.system) {
                if (rules.freestanding.count(room)) out.push_back(text + " (" + room + " uses no system header)");
                continue;
            }
            std::string target_room = room_of(rules, fs::path(inc.target));
            if (!fs::exists(top / inc.target)) out.push_back(text + " (no such file from the top)");
            else if (target_room.empty()) out.push_back(text + " (in no room of the layer rules)");
            else if (target_room != room && !allowed.count(target_room))
                out.push_back(text + " (" + room + " may not use " + target_room + ")");
        }
    }
    return out;
}

fs::path top() { return fs::path(KB_SOURCE_DIR); }

TEST(Layers, EverySourceIncludesOnlyWhatItsLayerMayUse) {
    std::string error;
    Rules rules = read_rules(top() / "README.md", error);
    ASSERT_EQ(error, "");
    std::vector<std::string> found = breaks_in(top(), rules);
    std::string all;
    for (const auto &b : found) all += b + "\n";
    EXPECT_TRUE(found.empty()) << all;
}

// The check itself, on a small tree: an include upwards, a system header in a
// freestanding room, a file outside every room and a missing target are each named;
// a subfolder without a rule line of its own is held to its parent's rule.
TEST(Layers, TheCheckNamesEachKindOfBreak) {
    fs::path t = fs::temp_directory_path() / ("kb_layers_" + std::to_string(::getpid()));
    fs::remove_all(t);
    fs::create_directories(t / "low");
    fs::create_directories(t / "high");
    fs::create_directories(t / "stray");
    fs::create_directories(t / "low" / "sub"); // no rule line of its own: in "low"
    auto write = [&](const fs::path &p, const std::string &text) { std::ofstream(t / p) << text; };
    write("README.md", "layer rules:\n```\nlow:\nhigh: low\nfreestanding: low\n```\n");
    write("low/a.h", "#include \"high/b.h\"\n#include <vector>\n");
    write("high/b.h", "#include \"low/a.h\"\n#include \"low/none.h\"\n#include <vector>\n");
    write("stray/c.cpp", "\n");
    write("low/sub/d.h", "#include \"high/b.h\"\n#include \"low/a.h\"\n");
    std::string error;
    Rules rules = read_rules(t / "README.md", error);
    ASSERT_EQ(error, "");
    std::vector<std::string> found = breaks_in(t, rules);
    std::set<std::string> got(found.begin(), found.end());
    std::set<std::string> want = {
        "low/a.h:1: #include \"high/b.h\" (low may not use high)",
        "low/a.h:2: #include <vector> (low uses no system header)",
        "high/b.h:2: #include \"low/none.h\" (no such file from the top)",
        "stray/c.cpp: in no room of the layer rules",
        "low/sub/d.h:1: #include \"high/b.h\" (low may not use high)",
    };
    EXPECT_EQ(got, want);
    fs::remove_all(t);
}

} // namespace
