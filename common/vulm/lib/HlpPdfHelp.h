#pragma once
// Help documents: a PDF from the "Manuals" folder, opened with the desktop's viewer.

#include <functional>
#include <string>

class QProcess;

// Opens the document, or logs that it is missing.
void PdfHelp(const char *document);

// How a found document is opened (an absolute path); the default asks the desktop, tests record.
using DocumentOpenerHook = std::function<void(const std::string &path)>;
void SetDocumentOpenerHook(DocumentOpenerHook hook);

// Starts the desktop's opener on the file. When it cannot start, or ends saying that nothing
// could show the file, a message box says so. Answers the opener while it runs (it deletes
// itself when done), or null when it could not be started at all.
QProcess *OpenWithDesktop(const std::string &path);
