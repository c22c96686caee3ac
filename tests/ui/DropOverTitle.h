// SPDX-License-Identifier: MIT
#pragma once
// Drags the paths over the title edit and drops them there, as a file manager drops them: the
// drag events go to the window's native window, and Qt routes them from the child under the
// pointer to the widget that takes drops. The job the drop starts runs once the events are handled.
#include "ui/MainWindow.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QList>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <string>
#include <vector>

namespace quillmark::testing {

inline void DropOverTitle(MainWindow& window, const std::vector<std::string>& paths)
{
    QList<QUrl> urls;
    for (const std::string& path : paths)
        urls << QUrl::fromLocalFile(QString::fromStdString(path));
    QMimeData data;
    data.setUrls(urls);
    const QPointF point = window.widgetAs<QLineEdit>(Control::edTitle)->mapTo(&window, QPointF(20, 10));
    QWindow* native = window.windowHandle();
    QVERIFY(native != nullptr);
    QDragEnterEvent enter(point.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(native, &enter);
    QDragMoveEvent move(point.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(native, &move);
    QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(native, &drop);
}

} // namespace quillmark::testing
