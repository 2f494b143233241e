#pragma once
// The choice of a file to open: the desktop's open-file window in its
// detail view, wide enough that the size, type and date columns show whole
// beside the names. The empty text when the person cancels.
#include <QString>

class QWidget;

QString ChooseFileToOpen(QWidget *parent, const QString &title, const QString &folder, const QString &filter);
