// The tree of layers, held three ways: the rule table lists every room below the
// rooms that may use it (so no two rooms use each other, even through others); every
// non-test source includes only its own room, the rooms its line allows and, where
// the rules say so, no system header; and every library's objects call only symbols
// of their own room or of the rooms their line allows (nm), so that a hand-written
// declaration cannot climb past the include check. The rules are read from
// docs/architecture.md, where they stand beside the picture of the layers, so they
// are written once (CMake links the core's room libraries from the same lines).
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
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
    std::vector<std::string> order;                           // the rooms as their lines stand
    std::set<std::string> freestanding;                       // rooms without system headers
    std::set<std::string> machines; // rooms that define platform's procedures (outside their namespaces)
};

std::vector<std::string> words(const std::string &s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The fenced block after the line that holds "layer rules:". Lines "ROOM: ROOM ...",
// "freestanding: ROOM ...", "machines: ROOM ...", "#" comments.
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
        else if (room == "machines") r.machines.insert(rest.begin(), rest.end());
        else if (r.may_include.count(room)) error = "a second line of " + room;
        else {
            r.may_include[room].insert(rest.begin(), rest.end());
            r.order.push_back(room);
        }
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

// ---- the table is a tree ------------------------------------------------------------

// What is wrong with the table's order, one line each: a room may use only rooms whose
// lines stand above its own, which proves that no room uses itself through others; and
// each pair of rooms that use each other (directly or through others) is named.
std::vector<std::string> order_breaks(const Rules &rules) {
    std::vector<std::string> out;
    std::map<std::string, size_t> line_of;
    for (size_t i = 0; i < rules.order.size(); i++) line_of[rules.order[i]] = i;
    for (const std::string &room : rules.order)
        for (const std::string &used : rules.may_include.at(room)) {
            if (!line_of.count(used)) out.push_back(room + " may use " + used + ", which has no line");
            else if (line_of[used] >= line_of[room])
                out.push_back(room + " may use " + used + ", whose line is not above it");
        }
    // Everything each room reaches, to name the rooms of a cycle.
    std::map<std::string, std::set<std::string>> reach;
    for (const std::string &room : rules.order) {
        std::vector<std::string> todo(rules.may_include.at(room).begin(), rules.may_include.at(room).end());
        std::set<std::string> &seen = reach[room];
        while (!todo.empty()) {
            std::string r = todo.back();
            todo.pop_back();
            if (!seen.insert(r).second || !rules.may_include.count(r)) continue;
            todo.insert(todo.end(), rules.may_include.at(r).begin(), rules.may_include.at(r).end());
        }
    }
    for (size_t i = 0; i < rules.order.size(); i++)
        for (size_t j = i + 1; j < rules.order.size(); j++) {
            const std::string &a = rules.order[i], &b = rules.order[j];
            if (reach[a].count(b) && reach[b].count(a)) out.push_back(a + " and " + b + " use each other");
        }
    for (const std::string &r : rules.freestanding)
        if (!line_of.count(r)) out.push_back("freestanding: " + r + " has no line");
    for (const std::string &r : rules.machines)
        if (!line_of.count(r)) out.push_back("machines: " + r + " has no line");
    return out;
}

// ---- symbols ------------------------------------------------------------------------------

std::string demangled(const std::string &symbol) {
    int status = 0;
    char *d = abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status);
    std::string out = status == 0 && d ? d : symbol;
    std::free(d);
    return out;
}

struct Symbol {
    std::string object; // the object file in its library
    std::string name;   // as the linker sees it
};

// The external symbols of a library or object file, from nm: those it defines and
// those it needs. False when nm cannot read it.
bool symbols_of(const fs::path &file, std::vector<Symbol> &defined, std::vector<Symbol> &undefined) {
    std::string cmd = "nm -g -P -A '" + file.string() + "' 2>/dev/null";
    FILE *p = ::popen(cmd.c_str(), "r");
    if (!p) return false;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) {
        // "lib.a[obj.o]: NAME TYPE ..." or "obj.o: NAME TYPE ..."
        std::string line(buf);
        size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        std::string where = line.substr(0, colon);
        size_t bracket = where.find('[');
        std::string object = bracket == std::string::npos
                                 ? fs::path(where).filename().string()
                                 : where.substr(bracket + 1, where.size() - bracket - 2);
        auto w = words(line.substr(colon + 2));
        if (w.size() < 2) continue;
        Symbol s{object, w[0]};
        if (w[1] == "U") undefined.push_back(s);
        else if (w[1] != "w" && w[1] != "v") defined.push_back(s);
    }
    return ::pclose(p) == 0;
}

struct Library {
    std::string folder; // its sources' folder, from the top
    fs::path file;
};

// Every call from one room into a room it may not use, one line each:
// "ROOM: OBJECT calls SYMBOL, defined in ROOM (ROOM may not use ROOM)". A symbol that
// no library of the tree defines is the system's (the include check keeps those out of
// the freestanding rooms). A machine room's definitions outside every namespace are
// the procedures of platform/'s headers, and count as the room platform's.
std::vector<std::string> symbol_breaks(const Rules &rules, const std::vector<Library> &libraries) {
    std::vector<std::string> out;
    std::map<std::string, std::set<std::string>> rooms_defining;
    std::vector<std::pair<std::string, Symbol>> needs;
    for (const Library &lib : libraries) {
        std::string room = room_of(rules, fs::path(lib.folder) / "x");
        std::vector<Symbol> defined, undefined;
        if (room.empty()) {
            out.push_back(lib.folder + ": in no room of the layer rules");
            continue;
        }
        if (!symbols_of(lib.file, defined, undefined)) {
            out.push_back(lib.file.string() + ": nm cannot read it");
            continue;
        }
        bool machine = rules.machines.count(room) > 0;
        for (const Symbol &s : defined) {
            bool platform_procedure = machine && demangled(s.name).find("::") == std::string::npos;
            rooms_defining[s.name].insert(platform_procedure ? "platform" : room);
        }
        for (const Symbol &s : undefined) needs.push_back({room, s});
    }
    std::set<std::string> seen;
    for (const auto &need : needs) {
        const std::string &room = need.first;
        const Symbol &s = need.second;
        auto it = rooms_defining.find(s.name);
        if (it == rooms_defining.end() || it->second.count(room)) continue;
        const auto &allowed = rules.may_include.at(room);
        bool ok = false;
        for (const std::string &r : it->second) ok = ok || allowed.count(r);
        if (ok) continue;
        std::string where = *it->second.begin();
        std::string line = room + ": " + s.object + " calls " + demangled(s.name) + ", defined in " + where + " (" +
                           room + " may not use " + where + ")";
        if (seen.insert(line).second) out.push_back(line);
    }
    return out;
}

// The tree's libraries, as the build lists them: "FOLDER FILE" a line.
std::vector<Library> libraries_of_build(const fs::path &list) {
    std::vector<Library> out;
    std::ifstream in(list);
    std::string folder, file;
    while (in >> folder >> file) out.push_back({folder, file});
    return out;
}

fs::path top() { return fs::path(KB_SOURCE_DIR); }
fs::path rules_file() { return fs::path(KB_LAYER_RULES); }

std::string lines(const std::vector<std::string> &v) {
    std::string all;
    for (const auto &b : v) all += b + "\n";
    return all;
}

TEST(Layers, TheRuleTableIsATree) {
    std::string error;
    Rules rules = read_rules(rules_file(), error);
    ASSERT_EQ(error, "");
    std::vector<std::string> found = order_breaks(rules);
    EXPECT_TRUE(found.empty()) << lines(found);
}

TEST(Layers, EveryLibraryCallsOnlyWhatItsLayerMayUse) {
    std::string error;
    Rules rules = read_rules(rules_file(), error);
    ASSERT_EQ(error, "");
    std::vector<Library> libraries = libraries_of_build(KB_LAYER_LIBRARIES);
    std::set<std::string> rooms;
    for (const Library &lib : libraries) rooms.insert(room_of(rules, fs::path(lib.folder) / "x"));
    for (const char *room : {"platform/gfx", "model", "screen", "link", "capture", "editor", "tools", "app",
                             "platform/sim", "host"})
        EXPECT_TRUE(rooms.count(room)) << "no library of " << room << " in " << KB_LAYER_LIBRARIES;
    std::vector<std::string> found = symbol_breaks(rules, libraries);
    EXPECT_TRUE(found.empty()) << lines(found);
}

TEST(Layers, EverySourceIncludesOnlyWhatItsLayerMayUse) {
    std::string error;
    Rules rules = read_rules(rules_file(), error);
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

// The table's check on small tables: a room that uses one below its line, two rooms
// that use each other directly or through a third, a second line of one room.
TEST(Layers, TheTableCheckNamesEachBreak) {
    const struct {
        const char *table;
        std::vector<std::string> want;
        const char *error;
    } cases[] = {
        {"low:\nmid: low\nhigh: low mid\n", {}, ""},
        {"high: low\nlow:\n", {"high may use low, whose line is not above it"}, ""},
        {"platform: platform/dos\nplatform/dos: platform\n",
         {"platform may use platform/dos, whose line is not above it", "platform and platform/dos use each other"}, ""},
        {"a: c\nb: a\nc: b\n",
         {"a may use c, whose line is not above it", "a and b use each other", "a and c use each other",
          "b and c use each other"},
         ""},
        {"a: a\n", {"a may use a, whose line is not above it"}, ""},
        {"a: ghost\nfreestanding: b\n", {"a may use ghost, which has no line", "freestanding: b has no line"}, ""},
        {"a:\na:\n", {}, "a second line of a"},
    };
    fs::path t = fs::temp_directory_path() / ("kb_layer_table_" + std::to_string(::getpid()));
    for (const auto &c : cases) {
        std::ofstream(t) << "layer rules:\n```\n" << c.table << "```\n";
        std::string error;
        Rules rules = read_rules(t, error);
        EXPECT_EQ(error, c.error) << c.table;
        if (!error.empty()) continue;
        EXPECT_EQ(order_breaks(rules), c.want) << c.table;
    }
    fs::remove(t);
}

// The symbol check on a small tree, compiled here: model/ declares and calls a
// procedure of editor/ by hand, without an include, which the include check cannot
// see; the symbol check names both rooms. editor/'s own call down into model/, a call
// to the system's library and a machine's procedure outside its namespace pass.
TEST(Layers, TheSymbolCheckNamesAHandWrittenCallUpwards) {
    fs::path t = fs::temp_directory_path() / ("kb_layer_symbols_" + std::to_string(::getpid()));
    fs::remove_all(t);
    for (const char *d : {"model", "editor", "machine"}) fs::create_directories(t / d);
    auto write = [&](const fs::path &p, const std::string &text) { std::ofstream(t / p) << text; };
    write("README.md", "layer rules:\n```\nplatform:\nmodel: platform\neditor: platform model\n"
                       "machine: platform\nmachines: machine\n```\n");
    write("model/layout.cpp", "#include <cstring>\nvoid REDRAW(void);\nvoid INPORTB(void);\n"
                              "void INIT_LAYOUT(char *p) { std::strcpy(p, \"x\"); INPORTB(); REDRAW(); }\n");
    write("editor/grid.cpp", "void INIT_LAYOUT(char *p);\nvoid REDRAW(void) { static char b[2]; INIT_LAYOUT(b); }\n");
    write("machine/pc.cpp", "namespace machine { void tick() {} }\nvoid INPORTB(void) { machine::tick(); }\n");
    std::vector<Library> libraries;
    for (const char *src : {"model/layout.cpp", "editor/grid.cpp", "machine/pc.cpp"}) {
        fs::path obj = t / (std::string(src) + ".o");
        std::string cmd = std::string(KB_CXX) + " -c -o '" + obj.string() + "' '" + (t / src).string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        libraries.push_back({fs::path(src).parent_path().string(), obj});
    }
    std::string error;
    Rules rules = read_rules(t / "README.md", error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(breaks_in(t, rules), std::vector<std::string>{}); // no include climbs
    EXPECT_EQ(symbol_breaks(rules, libraries),
              std::vector<std::string>{"model: layout.cpp.o calls REDRAW(), defined in editor (model may not use editor)"});
    fs::remove_all(t);
}

} // namespace
