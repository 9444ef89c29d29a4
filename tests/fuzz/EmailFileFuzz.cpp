// The e-mail battle file reader on arbitrary bytes, plain and enciphered (the marker in the input
// decides): a file that fails changes nothing it was given; one that reads writes back to a file
// that reads the same, and its stored password lines are empty, hashes or legacy passwords.
#include "tests/fuzz/FuzzHome.h"
#include "zrk/ModemFile.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

using fuzz_home::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
    modem::EmailFile file;
    file._battle = "kept";
    file._log = "kept";
    file._passwords = {"kept", "kept"};
    const modem::EmailRead read = modem::ReadEmailFile(in, modem::DefaultEmailKey, file);
    if (!read) {
        Check(read._line >= 1);
        Check(file._battle == "kept" && file._log == "kept" && file._passwords[0] == "kept");
        return 0;
    }
    bool legacy = false;
    for (const std::string &line : file._passwords) {
        Check(file._enciphered || line.empty());
        Check(modem::IsStoredPassword(line));
        if (!line.empty() && !modem::IsPasswordHash(line)) {
            legacy = true;
            // Compared as before: the line itself is the password.
            Check(modem::CheckPassword(line, line));
        }
    }
    Check(file._header._side == 0 || file._header._side == 1);
    // Legacy lines would be hashed on writing, far too slowly for a fuzzer.
    if (legacy) return 0;
    std::ostringstream out;
    if (!modem::WriteEmailFile(out, file, modem::DefaultEmailKey)) return 0;
    std::istringstream again(out.str());
    modem::EmailFile second;
    Check(static_cast<bool>(modem::ReadEmailFile(again, modem::DefaultEmailKey, second)));
    Check(second._enciphered == file._enciphered && second._header == file._header);
    Check(second._battle == file._battle && second._log == file._log);
    Check(second._passwords == file._passwords);
    return 0;
}
