#pragma once
// What the units of the settings window share inside the shell folder: the
// settings' own forms of a flag and a whole number, the service scripts it
// runs, and the small makers of its captions, buttons and fields.
#include "DocumentRunner.h"
#include "NumberProcedures.h"
#include "Seams.h"
#include "platform/os/PathResolver.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QString>

#include <optional>

namespace SettingsWindowHelpers {

inline QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// Only the main workstation works with open settings, as at start-up.
inline QString lockedFor(const QString &station, bool lockBox) { return flag(lockBox || station != u"1"); }

// A whole number as the settings keep it: digits with an optional sign.
inline std::optional<int> wholeNumber(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]{1,9}$"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    return t.toInt();
}

inline void conversionError(const QString &text)
{
    Seams::showMessage(NotANumberMessage(text));
}
inline bool scriptExists(const QString &systemPath) { return QFileInfo(PathResolver::resolve(systemPath)).isFile(); }

inline void runServiceScript(const QString &name)
{
    const QString file = QStringLiteral("DOCUM\\FRMK\\") + name;
    if (scriptExists(file))
        RunFormFile(PathResolver::resolve(file), 0);
}

inline QLabel *label(const QString &text, QWidget *parent, const char *name, int x, int y, int w = -1, int h = 20)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    if (w < 0)
        w = l->sizeHint().width();
    l->setGeometry(x, y, w, h);
    return l;
}

inline QPushButton *button(const QString &text, QWidget *parent, const char *name, int x, int y, int w, int h)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(x, y, w, h);
    b->setAutoDefault(false);
    return b;
}

inline QCheckBox *checkBox(const QString &text, QWidget *parent, const char *name, int x, int y, int w = -1)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    if (w < 0)
        w = c->sizeHint().width();
    c->setGeometry(x, y, w, 22);
    return c;
}

inline QLineEdit *lineEdit(QWidget *parent, const char *name, int x, int y, int w, int h = 22)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(x, y, w, h);
    return e;
}

} // namespace SettingsWindowHelpers
