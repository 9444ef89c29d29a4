#pragma once
// The frame window at the bottom of the main window's chain: the current file, its modified
// flag, the New / Open / Save / Save As / Exit flows with the save question, and the streams;
// the layers above read and write the document itself.

#include "common/addons/lib/Auxiliary.h"
#include "common/platform/CommandMap.h"

#include <QMainWindow>

#include <iosfwd>

class QCloseEvent;

// Automated test run: no questions, fixed save names (set from the command line).
extern bool _test_mode;
// Base name of the battle last opened, created or saved: no folder, no ".scn".
constexpr int ScenarioNameSize = 512;
extern char _scenario_name[ScenarioNameSize];
// Sets _scenario_name from the path a battle was saved under, in either separator form: the file
// name without its extension. Overlong names are cut.
void SetScenarioName(const char *path);
// Sets _scenario_name from the path of a scenario or battle opened (the command line's, the open
// command's): the file name, cut at ".scn" when it holds one; a saved battle keeps its extension.
void SetOpenedScenarioName(const char *path);

// What a layer above wants of a file dialog: option flags, filter ("Battle Files (*.btl)|*.btl|"),
// default extension without the dot, proposed file name, and whether the file is binary.
class XCData
{
public:
    XCData();

    void SetFilter(const char *filter) { _filter = filter; }
    void SetDefaultExt(const char *extension) { _default_ext = extension; }
    void SetFileName(const char *name) { _file_name = name; }

    int _flags;
    String _filter;
    String _default_ext;
    String _file_name;
    bool _binary;
};

class XCWindow : public QMainWindow
{
public:
    // Message ids of the file errors.
    static constexpr int NotFoundId = 100;
    static constexpr int OpenErrorId = 102;
    static constexpr int CloseErrorId = 103;
    static constexpr int WriteErrorId = 108;
    static constexpr int DataErrorId = 1000;

    explicit XCWindow(const char *path = nullptr, QWidget *parent = nullptr);
    ~XCWindow() override;

    // True when the window may close or its data may be replaced; asks to save changes.
    virtual bool CanClose();
    virtual void OnFileSave();
    virtual void OnFileSaveAs();
    // The document itself, read, written and described by the file layer. Until a layer above
    // takes them over there is no document: nothing is read or written.
    virtual void NewData();
    virtual bool ReadData(std::istream &in, const char *path);
    virtual bool WriteData(std::ostream &out);
    virtual void GetOpenFileSpec(XCData &data);
    virtual void GetSaveFileSpec(XCData &data);
    // After every write of the document: whether it reached its file. What a layer tells the
    // player about a file written waits for this, so that the file is there when he is told.
    virtual void DocumentWritten(bool saved);

    // Asks the frame to close, as a posted request: the close runs after the current command.
    void OnFileExit();
    void OnFileNew();
    void OnFileOpen();
    bool ReadFile();
    bool WriteFile();
    void SetFileName(const char *path);
    void SetFolder(const char *folder);

    const String &FileName() const { return _file_name; }
    const String &Folder() const { return _folder; }
    bool IsModified() const { return _modified; }
    void SetModifiedFlag(bool modified) { _modified = modified; }
    bool IsBinary() const { return _binary; }
    CommandChain &Commands() { return _commands; }

protected:
    // The close request: the frame closes only when CanClose agrees.
    void closeEvent(QCloseEvent *event) override;

    CommandChain _commands;

private:
    bool _modified;
    String _file_name;
    String _folder;
    bool _binary;
};
