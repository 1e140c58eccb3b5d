#pragma once

#include <QApplication>
#include <QMessageBox>

// The message box the window shows, if one is up. It is not modal in Qt's
// sense (it leaves the keyboard with the window), so it is found among the
// shown windows rather than as the active modal one.
inline QMessageBox* openBox()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
            return box;
    return nullptr;
}
