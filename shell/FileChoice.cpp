#include "FileChoice.h"
#include "SystemWindow.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

QString ChooseFileToOpen(QWidget *parent, const QString &title, const QString &folder, const QString &filter)
{
    // Qt's own window: the columns of the native ones are not ours to size.
    QFileDialog dialog(parent, title, folder, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setViewMode(QFileDialog::Detail);
    if (auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        // The names take what the size, type and date leave; those three
        // follow their contents as the folder is read.
        QHeaderView *header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        header->setMinimumSectionSize(SystemWindow::scaled(60));
    }
    dialog.resize(qMax(dialog.width(), SystemWindow::scaled(820)), qMax(dialog.height(), SystemWindow::scaled(460)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}
