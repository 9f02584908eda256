#pragma once

#include <QObject>

class QSoundEffect;

// The short notice sound held in the program's resources. Played without waiting; silent without an audio device.
class NoticeSound : public QObject
{
    Q_OBJECT
public:
    explicit NoticeSound(QObject* parent = nullptr);

    static QString Source();
    void Play();

private:
    QSoundEffect* m_effect = nullptr;
};
