#pragma once
// Files that are replaced together or not at all: a table and its memo
// file, whose records point into each other, must never be paired new
// with old.
//
// Each new content is first written whole into a temporary file beside its
// target (SafeFile's name) and flushed. Only when every one is written are
// they renamed into place, in the order they were added; when a rename
// fails, the targets already replaced get their former files back (kept
// under a second link meanwhile) and new ones go again. A group that is
// not committed leaves every target as it was.
#include <QByteArray>
#include <QString>

#include <vector>

class FileGroup
{
public:
    FileGroup() = default;
    ~FileGroup();
    FileGroup(const FileGroup &) = delete;
    FileGroup &operator=(const FileGroup &) = delete;

    // target is to get the bytes of the file source / the bytes given;
    // false (errorText() says why) when they cannot be written.
    [[nodiscard]] bool addCopy(const QString &source, const QString &target);
    [[nodiscard]] bool addBytes(const QString &target, const QByteArray &bytes);
    // Every target gets its new content, or none does.
    [[nodiscard]] bool commit();
    QString errorText() const { return m_error; }

private:
    struct Item
    {
        QString target;
        QByteArray temp;   // the new content, flushed
        QByteArray backup; // a second name of the former file while committing
        bool existed = false;
        bool placed = false;
    };
    [[nodiscard]] bool add(const QString &target, const QByteArray *bytes, const QString &source);
    void putBack();
    void discardAll();

    std::vector<Item> m_items;
    QString m_error;
    bool m_failed = false;
};
