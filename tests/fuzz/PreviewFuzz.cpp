// The file chooser's preview reader on arbitrary bytes, as every kind of file: it never reads past
// the end, never keeps a line over the limit, and leaves the turns empty for an enciphered file.
#include "tests/fuzz/FuzzHome.h"
#include "zrk/FilePreview.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

using fuzz_home::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    for (const int kind : {PreviewScenario, 0, 1, 3, 5}) {
        std::istringstream in(bytes);
        FilePreview preview;
        (void)ReadFilePreview(in, kind, preview);
        Check(preview._title.Length() <= PreviewLineLength);
        Check(preview._turns.Length() <= PreviewLineLength);
        Check(preview._designer.Length() <= PreviewLineLength);
        if (preview._encrypted) {
            Check(kind == 3 || kind == 5);
            Check(preview._turns.IsEmpty());
        }
        if (kind != PreviewScenario) {
            Check(preview._designer.IsEmpty());
            Check(preview._description.IsEmpty());
        }
        if (kind == 1) Check(preview._title.IsEmpty() && preview._turns.IsEmpty());
    }
    return 0;
}
