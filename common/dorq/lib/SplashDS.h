#pragma once
// The splash: a picture over the whole screen with an optional caption, shown while its sound
// plays or for a time-out; a key or a click ends it early.

#include <QDialog>

#include <memory>

class Dib;
class XCPalette;
class XCSoundDS;

class XCSplashDS : public QDialog
{
public:
    // The message the splash sound's end arrives with.
    static constexpr int SoundEndMessage = 0x3B9;

    // For a modeless splash made later with Create.
    XCSplashDS(const char *sound_file, const char *picture_file, XCSoundDS *player, int timeout_ms);
    // For a splash run modally on the template.
    XCSplashDS(const char *template_name, QWidget *parent, const char *sound_file,
               const char *picture_file, XCSoundDS *player, int timeout_ms);
    ~XCSplashDS() override;

    // The caption over the picture; the caller keeps the text alive.
    void SetCaption(const char *text);
    // Covers the desktop with a picture; without one the splash is cancelled at once.
    bool OnInitDialog();
    // OnInitDialog, then the modal loop unless it already ended.
    int DoModal();
    // OnInitDialog, then shown modeless unless it already ended.
    void Create();

    const Dib *Picture() const { return _picture.get(); }
    int PlayId() const { return _play_id; }

    void done(int result) override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void Init(const char *sound_file, const char *picture_file, XCSoundDS *player, int timeout_ms);
    void OnPaint(QPainter &painter);
    void OnFirstPaint();
    void OnDestroy();

    std::unique_ptr<Dib> _picture;
    std::unique_ptr<XCPalette> _palette;
    const char *_sound_file;
    XCSoundDS *_player;
    int _play_id;
    int _timeout;
    bool _first_paint;
    const char *_caption;
    int _timer_id;
    bool _ended;
    bool _destroyed;
};
