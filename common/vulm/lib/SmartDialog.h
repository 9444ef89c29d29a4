#pragma once
// The base of most dialogs: first placed at fractions of the parent's client area, its position
// and size remembered per template in the profile section "DialogPreferences", kept inside the
// monitor's work area, and, when resizable, its controls laid out by percentages on resizing.

#include <QDialog>
#include <QRect>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

// Every modal dialog of the program, whether a CSmartDialog or a plain QDialog, runs through
// RunModal, so that a test can answer it in place of the user: a hook installed for the dialog's
// name (its template name, or the object name it was created under) gets the dialog once it is
// shown and initialised, fills its controls by id (ControlId.h) and answers.
// The hook's answer: IDOK or IDCANCEL close the dialog through its own OK or Cancel; any other
// value leaves it to close by itself (the hook pressed a button, or a timer ends it).
using DialogHook = std::function<int(QDialog &dialog)>;
// The name whose hook answers every dialog that has none of its own.
constexpr const char *AnyDialog = "*";
// Installs the hook for that name; an empty hook removes it.
void SetDialogHook(const QString &name, DialogHook hook);
void ClearDialogHooks();
// Runs the dialog modally; the result is what the modal loop gave (QDialog::Accepted, Rejected
// or the code it was ended with).
int RunModal(QDialog &dialog);

// How one control follows a resize: move flags 1 (stays at the top), 2 (moves with the bottom),
// 8 (stays at the left), 4 (moves with the right), none of a pair: proportionally; size flags
// 1 (grows with the width), 2 (grows with the height).
struct LayoutAnchor
{
    int _id;
    int _move_flags;
    int _size_flags;
};

class CSmartDialog : public QDialog
{
public:
    static constexpr int SavePosition = 1;
    static constexpr int SaveSize = 2;
    static constexpr int ShareWidthGrowth = 1;
    static constexpr int ShareHeightGrowth = 2;
    static constexpr const char *Section = "DialogPreferences";
    // Saved positions and sizes beyond this many pixels are taken as this far: more than any
    // arrangement of screens, and far from where a rectangle's arithmetic overflows.
    static constexpr int MaxSavedCoordinate = 1 << 20;

    // For dialogs on a named template; the name keys the profile values.
    CSmartDialog(const char *template_name, QWidget *parent, float vertical, float horizontal,
                 int save_flags);
    // For dialogs named later (by their object name when created).
    CSmartDialog(float vertical, float horizontal, int save_flags, QWidget *parent = nullptr);
    ~CSmartDialog() override;

    void AddLayout(const std::vector<LayoutAnchor> &anchors, int flags);
    void SetMinTrackSize(int width, int height);
    void SetMaxTrackSize(int width, int height);

    int GetPreference(const char *key, int default_value) const;
    void WritePreference(const char *key, int value) const;
    void DeletePreference(const char *key) const;
    void ClearPreferences() const;
    static void ClearAllPreferences();

    void SavePlacement();
    void RestorePlacement();
    void FitToMonitor(QRect rect);
    // The rectangle moved inside the work area, the top-left corner winning when it is larger;
    // a resizable one is then shrunk to it, but not below the minimum track size.
    static QRect FittedRect(QRect rect, const QRect &work, bool resizable, const QSize &min_track);

    const QString &Name() const { return _name; }
    QRect DefaultRect() const { return {_default_x, _default_y, _default_width, _default_height}; }

    // The dialog's own virtuals; derived dialogs override them as ordinary virtuals.
    virtual void OnCreate();
    virtual bool OnInitDialog();
    virtual void OnShowWindow(bool show);
    virtual void OnClose();
    virtual void OnDestroy();
    virtual void OnDisplayChange();
    virtual void OnGetMinMaxInfo();
    virtual void OnOK();
    virtual void OnCancel();

    // The modal run, through RunModal.
    int DoModal();

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    // A dialog has a resizing frame unless its size is fixed.
    bool IsResizable() const;

private:
    struct LayoutItem
    {
        QWidget *_control;
        QRect _original;
        int _move_x;
        int _move_y;
        int _size_x;
        int _size_y;
    };

    void ConnectDisplayChanges();
    QRect ParentClientRect() const;

    std::atomic<bool> _initialised;
    mutable std::mutex _placement_lock;
    QString _name;
    float _vertical;
    float _horizontal;
    int _save_flags;
    int _default_x;
    int _default_y;
    int _default_width;
    int _default_height;
    std::mutex _track_lock;
    int _min_track_width;
    int _min_track_height;
    int _max_track_width;
    int _max_track_height;
    std::vector<LayoutItem> _layout;
    QSize _layout_base;
};
