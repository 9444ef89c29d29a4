#pragma once
// Help documents: a PDF from the "Manuals" folder, opened with the desktop's viewer.

#include <functional>
#include <string>

// Opens the document, or logs that it is missing.
void PdfHelp(const char *document);

// How a found document is opened (an absolute path); the default asks the desktop, tests record.
using DocumentOpenerHook = std::function<void(const std::string &path)>;
void SetDocumentOpenerHook(DocumentOpenerHook hook);
