#pragma once
// Typing text of any alphabet, Cyrillic included, key by key: QTest's key
// clicks know only Latin keys. Each character goes as a key event carrying
// it as text; the key code is what the test's widgets expect of it.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

namespace TypeKeys {

inline int noCode(QChar) { return 0; }
inline int unknownCode(QChar) { return Qt::Key_unknown; }
// Digits with their keys' codes, everything else none.
inline int digitCode(QChar ch) { return ch.isDigit() ? Qt::Key_0 + ch.digitValue() : 0; }
// Digits and Latin letters with their keys' codes, everything else none.
inline int latinCode(QChar ch)
{
    return ch.isDigit() ? Qt::Key_0 + ch.digitValue() : (ch.unicode() < 128 && ch.isLetter() ? ch.toUpper().unicode() : 0);
}
// Every ASCII character with its key's code, the rest unknown.
inline int asciiCode(QChar ch) { return ch.unicode() < 128 ? int(ch.toUpper().unicode()) : int(Qt::Key_unknown); }

enum class Release { Yes, No };

inline void send(QWidget *w, const QString &text, int (*codeOf)(QChar), Release release = Release::Yes)
{
    for (const QChar ch : text) {
        const int key = codeOf(ch);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(w, &press);
        if (release == Release::No)
            continue;
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(w, &up);
    }
}

// Replaces the text of an input as a user does: select all, type.
inline void retype(QLineEdit *e, const QString &text, int (*codeOf)(QChar))
{
    e->setFocus();
    // A number input takes a new value from its first key.
    if (!e->inherits("TMaskEditN")) {
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
    }
    send(e, text, codeOf);
    QCoreApplication::processEvents();
}

} // namespace TypeKeys
