// Reads an e-mail battle file with the program's own Qt-free reader and writes what it carries,
// so that the end-to-end runs compare the battle one home wrote with the battle the other read.
//
//   e2e_email_decode <file> [--key <text>] [--battle <out>] [--log <out>]
//
// Standard output, one line each: "form pemx|pem", "header <replay> <side> <bid> <bid>",
// "seed <n>", then "password <side> empty|hash|clear" for both sides. Exit 0 when the file
// reads, 1 when it does not ("error at line <n>: <why>"), 2 for a bad command line.
#include "zrk/ModemFile.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

namespace {

bool WriteText(const char *path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return !out.fail();
}

const char *PasswordForm(const std::string &stored)
{
    if (stored.empty()) return "empty";
    return modem::IsPasswordHash(stored) ? "hash" : "clear";
}

} // namespace

int main(int argc, char **argv)
{
    const char *input = nullptr;
    const char *battle = nullptr;
    const char *log = nullptr;
    std::string key(modem::DefaultEmailKey);
    for (int i = 1; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (std::strcmp(argv[i], "--key") == 0 && has_value) {
            key = argv[++i];
        } else if (std::strcmp(argv[i], "--battle") == 0 && has_value) {
            battle = argv[++i];
        } else if (std::strcmp(argv[i], "--log") == 0 && has_value) {
            log = argv[++i];
        } else if (input == nullptr && argv[i][0] != '-') {
            input = argv[i];
        } else {
            input = nullptr;
            break;
        }
    }
    if (input == nullptr) {
        std::cerr
            << "usage: e2e_email_decode <file> [--key <text>] [--battle <out>] [--log <out>]\n";
        return 2;
    }
    std::ifstream in(input, std::ios::binary);
    if (!in.is_open()) {
        std::cout << "error at line 0: cannot open " << input << "\n";
        return 1;
    }
    modem::EmailFile file;
    const modem::EmailRead read = modem::ReadEmailFile(in, key, file);
    if (!read) {
        std::cout << "error at line " << read._line << ": " << read._why << "\n";
        return 1;
    }
    std::cout << "form " << (file._enciphered ? "pemx" : "pem") << "\n";
    std::cout << "header " << file._header._replay << ' ' << file._header._side << ' '
              << file._header._first_bid << ' ' << file._header._second_bid << "\n";
    std::cout << "seed " << file._seed << "\n";
    for (int side = 0; side < 2; ++side)
        std::cout << "password " << side << ' ' << PasswordForm(file._passwords[side]) << "\n";
    if (battle != nullptr && !WriteText(battle, file._battle)) {
        std::cout << "error at line 0: cannot write " << battle << "\n";
        return 1;
    }
    if (log != nullptr && !WriteText(log, file._log)) {
        std::cout << "error at line 0: cannot write " << log << "\n";
        return 1;
    }
    return 0;
}
