// SPDX-License-Identifier: MIT
// A small drag source, as a file manager is one: a window at the top left of the screen that,
// when the mouse is pressed on it and moved, drags the files named on its command line, offering
// copy and move and proposing move. After each drag it prints what the target answered
// ("copy", "move", "link" or "ignore") on a line of its own. It prints "ready" once it is shown.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class DragSource final : public QWidget {
public:
    explicit DragSource(QStringList files) : files_(std::move(files))
    {
        setWindowTitle(QStringLiteral("quillmark drag source"));
        setGeometry(0, 0, 120, 80);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { pressedAt_ = event->position().toPoint(); }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton) || pressedAt_.isNull() ||
            (event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance())
            return;
        pressedAt_ = QPoint();
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& file : files_)
            urls << QUrl::fromLocalFile(file);
        data->setUrls(urls);
        // On the heap and kept: on X11, exec returns once the drop is sent, and the target asks
        // for the data afterwards, which Qt answers from the QDrag while it lives.
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction answer = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        const char* said = answer == Qt::CopyAction   ? "copy"
                           : answer == Qt::MoveAction ? "move"
                           : answer == Qt::LinkAction ? "link"
                                                      : "ignore";
        std::printf("%s\n", said);
        std::fflush(stdout);
    }

    void showEvent(QShowEvent*) override
    {
        std::printf("ready\n");
        std::fflush(stdout);
    }

private:
    QStringList files_;
    QPoint pressedAt_;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    DragSource source(QApplication::arguments().mid(1));
    source.show();
    return application.exec();
}
