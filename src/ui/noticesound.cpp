#include "ui/noticesound.h"

#include "ui/icons.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

using namespace Qt::StringLiterals;

NoticeSound::NoticeSound(QObject* parent) : QObject(parent) {}

QString NoticeSound::Source()
{
    return u":/sounds/notice.wav"_s;
}

void NoticeSound::Play()
{
    if (QMediaDevices::audioOutputs().isEmpty())
        return;
    if (!m_effect) {
        // The resources of the library are registered with the program's icon.
        ProgramIcon();
        m_effect = new QSoundEffect(this);
        m_effect->setSource(QUrl(u"qrc"_s + Source()));
        m_effect->setVolume(0.8f);
    }
    // A sound still playing starts again rather than overlapping itself.
    m_effect->stop();
    m_effect->play();
}
