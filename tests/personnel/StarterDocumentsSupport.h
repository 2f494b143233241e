#pragma once
// A fresh installation for the tests of the shipped documents: the working
// folder is the current folder, the data folder is laid out from the
// starter files, messages are captured and the clock stands still; and one
// shipped run-time form, opened by its base name and driven as a user does.
#include "forms/TFormHard.h"
#include "personnel/RecordHandoff.h"
#include "platform/db/DbfTable.h"
#include "platform/os/PathResolver.h"
#include "platform/os/TextCodec.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/Starter.h"
#include "shell/SystemWindow.h"
#include "support/CurrentFolder.h"
#include "support/FormFiles.h"
#include "support/TempDir.h"
#include "support/TypeKeys.h"
#include "support/Utf8.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

struct FreshData : CurrentFolder {
    QString oldDataPath = DataPath;
    QStringList messages;
    QStringList laidOut;
    bool confirm = true;
    FreshData()
    {
        DataPath = dir.path() + QStringLiteral("/data/");
        // The starter is laid out once per run and copied for each test.
        static TempDir pattern;
        static const QStringList written = Starter::layOut(QStringLiteral("data"), pattern.path());
        laidOut = written;
        copyTree(pattern.path(), dir.file(QStringLiteral("data")));
        Seams::setMessageHandler([this](const QString &m) { messages << m; });
        Seams::setClock([] { return QDateTime(QDate(2024, 3, 15), QTime(10, 0)); });
        // The message window of the scripts: its first line, then closed.
        // Questions are confirmed unless a test says otherwise.
        SystemWindow::setDialogAnswerer([this](QDialog *d) {
            messages << DialogLine1;
            for (QPushButton *b : d->findChildren<QPushButton *>())
                if (confirm && b->text().contains(QStringLiteral("Подтвердить")))
                    b->click();
        });
        write(QStringLiteral("soobfrm"), QString());
    }
    ~FreshData()
    {
        DataPath = oldDataPath;
        Seams::setMessageHandler({});
        Seams::setClock({});
        SystemWindow::setDialogAnswerer({});
    }
    static void copyTree(const QString &from, const QString &to)
    {
        QDir().mkpath(to);
        const QDir src(from);
        for (const QFileInfo &fi : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (fi.isDir())
                copyTree(fi.filePath(), to + u'/' + fi.fileName());
            else
                QFile::copy(fi.filePath(), to + u'/' + fi.fileName());
        }
    }
    void write(const QString &name, const QString &text) const
    {
        QFile f(dir.file(name));
        f.open(QIODevice::WriteOnly);
        f.write(encodeText(text));
    }
    QString read(const char *name) const { return read(q(name)); }
    QString read(const QString &name) const
    {
        QFile f(PathResolver::resolve(dir.file(name)));
        return f.open(QIODevice::ReadOnly) ? decodeFileText(f.readAll()) : QString();
    }
    bool exists(const char *name) const { return QFile::exists(PathResolver::resolve(dir.file(q(name)))); }
    QString data(const QString &name = {}) const { return dir.file(QStringLiteral("data/") + name); }

    // A table of the given folder with one row per list of values, the
    // cursor left on the last one.
    static void makeTable(DbfTable &t, const QString &folder, const QString &name, const FieldDefs &fields,
                          const QList<QVariantList> &rows)
    {
        ASSERT_TRUE(DbfTable::create(folder, name, fields));
        ASSERT_TRUE(t.open(folder, name));
        for (const QVariantList &values : rows) {
            ASSERT_TRUE(t.append());
            for (int i = 0; i < values.size(); ++i)
                if (values[i].isValid() && !(values[i].typeId() == QMetaType::QString && values[i].toString().isEmpty()))
                    ASSERT_TRUE(t.setValue(i, values[i])) << t.errorText().toStdString();
            ASSERT_TRUE(t.post()) << t.errorText().toStdString();
        }
    }
    void makeRow(DbfTable &t, const FieldDefs &fields, const QVariantList &values) const
    {
        makeTable(t, dir.path(), QStringLiteral("ROW.DBF"), fields, {values});
    }
};

// Types text character by character (QTest's key clicks know only ASCII);
// digits and Latin keys carry their key codes, as a keyboard sends them.
inline void typeInto(QWidget *w, const QString &text) { TypeKeys::send(w, text, TypeKeys::asciiCode); }

inline void retypeField(QLineEdit *e, const QString &text) { TypeKeys::retype(e, text, TypeKeys::asciiCode); }

struct ShippedForm {
    QPointer<TFormHard> window;
    explicit ShippedForm(const QString &base)
    {
        nameFormFiles(base);
        window = new TFormHard;
    }
    ~ShippedForm()
    {
        if (window) {
            window->hide();
            delete window;
        }
    }
    void show()
    {
        window->show();
        QApplication::setActiveWindow(window);
        QCoreApplication::processEvents();
        settle();
    }
    // The window's timers, as their ticks would come.
    void settle()
    {
        if (window)
            QApplication::setActiveWindow(window);
        if (window)
            window->Timer2Timer();
        if (window)
            window->Timer1Timer();
        QCoreApplication::processEvents();
    }
    // A clerk works in the active window: a message window that closed
    // gives the activation back before the next click.
    void activate()
    {
        if (window && !window->isActiveWindow()) {
            QApplication::setActiveWindow(window);
            QCoreApplication::processEvents();
        }
    }
    template <class W> W *get(const char *name) const
    {
        W *w = window ? window->findChild<W *>(q(name)) : nullptr;
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void setDate(const char *name, const QDate &d)
    {
        activate();
        if (auto *e = get<QDateEdit>(name)) {
            e->setFocus();
            e->setDate(d);
        }
        QCoreApplication::processEvents();
    }
    // Replaces the text of an input as a user does: select all, type.
    void type(const char *name, const char *text)
    {
        activate();
        auto *e = get<QLineEdit>(name);
        if (!e)
            return;
        retypeField(e, q(text));
    }
    void choose(const char *name, const char *line)
    {
        activate();
        if (auto *c = get<QComboBox>(name)) {
            c->setFocus();
            const int i = c->findText(q(line));
            EXPECT_GE(i, 0) << line;
            c->setCurrentIndex(i);
        }
        QCoreApplication::processEvents();
    }
    // A button acts when it takes the focus.
    void press(const char *name)
    {
        activate();
        // The activation itself gave the button its focus and pressed it.
        if (!window || !window->isVisible())
            return;
        if (auto *b = get<QPushButton>(name))
            b->setFocus();
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void escape()
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window.data();
        QTest::keyClick(target, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bool closed() const { return window.isNull() || !window->isVisible(); }
    // With VELNOR_SHOT_DIR set (a run on a real display), the screen as it
    // stands is saved there under the name, to be looked at.
    void shot(const char *name) const
    {
        const QString dir = qEnvironmentVariable("VELNOR_SHOT_DIR");
        if (dir.isEmpty() || !window)
            return;
        window->raise();
        window->activateWindow();
        (void)QTest::qWaitForWindowExposed(window);
        QTest::qWait(300); // the window manager draws its frame
        if (QScreen *screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(dir + u'/' + q(name) + QStringLiteral(".png"));
    }
};
