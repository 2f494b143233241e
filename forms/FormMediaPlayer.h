#pragma once
// The media player "MediaPlayer1" of a run-time form: plays a sound file
// through Qt Multimedia. Where the machine has no sound device (or Qt has
// no media backend) it says so and plays nothing; it never waits for the
// device.
#include <QObject>
#include <QString>

class QAudioOutput;
class QMediaPlayer;

class FormMediaPlayer : public QObject
{
public:
    explicit FormMediaPlayer(QObject *parent = nullptr);
    ~FormMediaPlayer() override;

    // "ФАЙЛ.": the file becomes the player's, is opened and played.
    void open(const QString &path);
    // "ВКЛЮЧИТЬ." / "ВЫКЛЮЧИТЬ.".
    void play();
    void stop();
    // The window closes it when it closes.
    void close();

    QString fileName() const { return m_file; }
    bool playing() const;

private:
    bool ready();

    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    QString m_file;
};
