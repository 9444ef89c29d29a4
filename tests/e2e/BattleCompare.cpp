// BattleCompare: are two battle files the same battle, apart from what each computer keeps for
// itself? Left out: the spotted maps (what each side has seen), the entries of the computer
// opponent's order scripts (taken up as it plans), and the computer opponent's state written after
// the units' part (its orders and planning cursor, the modes, fog-of-war flags, manual leaders and
// orders to plan). Each file must also read back: the engine reads it
// and writes it again byte for byte.
// Usage: BattleCompare <home folder> <a.btl> <b.btl>   (exit 0 equal, 1 different, 2 unreadable)
//        BattleCompare --sides <home folder> <a.btl>    (each side's mode and fog-of-war flag)

#include "common/addons/lib/Auxiliary.h"
#include "src/Ai/Control.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Index of the first line that differs (the shorter text's end counts as a line); -1 when equal.
long FirstDifference(const std::vector<std::string> &a, const std::vector<std::string> &b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i)
        if (a[i] != b[i]) return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(common);
}

std::string LineAt(const std::vector<std::string> &lines, long at)
{
    return at < static_cast<long>(lines.size()) ? lines[at] : std::string("<end of file>");
}

// The battle as the comparison sees it; false (with the reason printed) when it does not read,
// or does not write back as it was read.
bool Comparable(const std::string &path, std::string &out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::printf("cannot open %s\n", path.c_str());
        return false;
    }
    std::ostringstream raw;
    raw << file.rdbuf();
    Control engine;
    std::istringstream in(raw.str());
    if (!engine.Read(in, false)) {
        std::printf("%s does not read as a battle\n", path.c_str());
        return false;
    }
    std::ostringstream again;
    if (!engine.Write(again)) {
        std::printf("%s: the battle read does not write\n", path.c_str());
        return false;
    }
    const std::vector<std::string> before = Lines(raw.str());
    const std::vector<std::string> after = Lines(again.str());
    if (const long at = FirstDifference(before, after); at >= 0) {
        std::printf("%s does not read back: line %ld\n< %s\n> %s\n", path.c_str(), at + 1,
                    LineAt(before, at).c_str(), LineAt(after, at).c_str());
        return false;
    }
    // The battle itself is what the units' layer writes; all after it (the orders, the
    // planning cursor, the waypoint, the modes, fog flags, manual leaders and the orders still to
    // plan) is the computer opponent's own state on this computer.
    engine.ClearSpotted();
    // The scripted orders still to come: the computer opponent takes them up as it plans, which
    // it does only on the computer that plays the side.
    for (AIScriptList &list : engine._scripts)
        list._entries.Clear();
    std::ostringstream shared;
    if (!engine.Units::Write(shared)) return false;
    out = shared.str();
    return true;
}

} // namespace

// "side <n> mode <m> fog <0|1>" for both sides: the per-side state the comparison leaves out.
int PrintSides(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    Control engine;
    if (!file || !engine.Read(file, false)) {
        std::printf("%s does not read as a battle\n", path.c_str());
        return 2;
    }
    for (int side = 0; side < 2; ++side)
        std::printf("side %d mode %d fog %d\n", side, engine.SideAIMode(side),
                    engine.HasFogOfWar(side) ? 1 : 0);
    return 0;
}

int main(int argc, char *argv[])
{
    if (argc == 4 && std::string(argv[1]) == "--sides") {
        const std::string path = std::filesystem::absolute(argv[3]).string();
        std::error_code error;
        std::filesystem::current_path(argv[2], error);
        if (error) return 2;
        _GameHomeDirectory = std::filesystem::current_path().string();
        return PrintSides(path);
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: BattleCompare <home folder> <a.btl> <b.btl>\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const std::string a = fs::absolute(argv[2]).string();
    const std::string b = fs::absolute(argv[3]).string();
    std::error_code error;
    fs::current_path(argv[1], error);
    if (error) {
        std::printf("no home folder %s\n", argv[1]);
        return 2;
    }
    _GameHomeDirectory = fs::current_path().string();
    std::string left;
    std::string right;
    if (!Comparable(a, left) || !Comparable(b, right)) return 2;
    const std::vector<std::string> la = Lines(left);
    const std::vector<std::string> lb = Lines(right);
    if (const long at = FirstDifference(la, lb); at >= 0) {
        std::printf("battles differ at line %ld (spotted maps left out)\n< %s\n> %s\n", at + 1,
                    LineAt(la, at).c_str(), LineAt(lb, at).c_str());
        return 1;
    }
    return 0;
}
