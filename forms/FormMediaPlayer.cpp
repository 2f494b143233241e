/*
 * Plays one sound file at a time through a QMediaPlayer that is made on first use and destroyed by
 * close(). open() and play() both pass through ready(), which builds the player and its audio
 * output, or shows a message and refuses. The file name is stored before that check and survives
 * close(), so a later play() can try the same file again. stop() keeps the player and its source
 * for the next play().
 */
#include "FormMediaPlayer.h"

#include "shell/Seams.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

FormMediaPlayer::FormMediaPlayer(QObject *parent) : QObject(parent) {}

FormMediaPlayer::~FormMediaPlayer() { close(); }

bool FormMediaPlayer::ready()
{
    if (m_player)
        return true;
    if (QMediaDevices::audioOutputs().isEmpty()) {
        Seams::showMessage(QStringLiteral("Нет устройства воспроизведения звука: файл не проигран ") + m_file);
        return false;
    }
    m_player = new QMediaPlayer(this);
    if (!m_player->isAvailable()) {
        Seams::showMessage(QStringLiteral("Проигрыватель недоступен: файл не проигран ") + m_file);
        delete m_player;
        m_player = nullptr;
        return false;
    }
    m_output = new QAudioOutput(QMediaDevices::defaultAudioOutput(), this);
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
        Seams::showMessage(QStringLiteral("Ошибка проигрывателя: ") + text);
        if (m_player)
            m_player->stop();
    });
    return true;
}

void FormMediaPlayer::open(const QString &path)
{
    m_file = path;
    if (!ready())
        return;
    m_player->stop();
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
}

void FormMediaPlayer::play()
{
    if (m_file.isEmpty())
        return; // no file opened: nothing to play
    if (!ready())
        return;
    // A player made anew after close() has no source although m_file is still set, so the file is
    // loaded again here. With a source already present, playback starts without reloading.
    if (m_player->source().isEmpty())
        m_player->setSource(QUrl::fromLocalFile(m_file));
    m_player->play();
}

void FormMediaPlayer::stop()
{
    if (m_player)
        m_player->stop();
}

void FormMediaPlayer::close()
{
    if (!m_player)
        return;
    m_player->stop();
    m_player->setSource(QUrl());
    delete m_player;
    m_player = nullptr;
    delete m_output;
    m_output = nullptr;
}

bool FormMediaPlayer::playing() const
{
    return m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
}
