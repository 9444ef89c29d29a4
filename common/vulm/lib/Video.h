#pragma once
// The intro video: a dialog that plays a video file in a child video window sized to the film,
// centred on a point, and closes itself when the film ends or cannot be played.

#include <QDialog>
#include <QPoint>
#include <QSize>

#include <memory>

class QMediaPlayer;
class QVideoWidget;
class VideoPlayback;
class XCPalette;

class XCVideo : public QDialog
{
public:
    // The modes the video window reports that end the film.
    static constexpr int MciModeNotReady = 524;
    static constexpr int MciModeStop = 525;

    // The file name is kept, not copied; minimum_seconds > 0 makes the film unskippable that long.
    XCVideo(const char *template_name, QWidget *parent, const char *video_file,
            const XCPalette *palette, int minimum_seconds);
    ~XCVideo() override;

    // The point the film is centred on; -1 in an axis means the screen's centre.
    void SetPosition(QPoint centre);
    // Creates the video window and starts the film; a film that cannot start closes the dialog.
    bool OnInitDialog();
    // Sizes the dialog to the video window's film and centres it; a film without a picture
    // closes the dialog.
    void CentreVideo();
    void CentreVideo(QSize size);
    // The video window's mode: stopped or not ready closes the dialog.
    int OnMciNotifyMode(int mode);
    // The minimum time has passed.
    void OnTimer();
    // OnInitDialog, then the modal loop.
    int DoModal();

    int MinimumSeconds() const { return _minimum_seconds; }
    // The video window and the film's player while it plays; null before and after.
    QVideoWidget *VideoWindow() const;
    QMediaPlayer *Player() const;

    // Enter: ends the dialog with OK once the minimum time has passed.
    void accept() override;
    void done(int result) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void PostClose();
    void OnDestroy();

    const char *_video_file;
    // The video window, the player and the film's sound, made by the video module.
    std::unique_ptr<VideoPlayback> _playback;
    const XCPalette *_palette;
    QPoint _centre;
    int _minimum_seconds;
    int _timer_id;
};
