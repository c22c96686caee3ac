// SPDX-License-Identifier: MIT
// The window's "Error" box for files a drop could not do, with files dropped the way a file manager
// drops them: the drag events go to the window's native window, and Qt routes them from the child
// under the pointer to the widget that takes drops.
#include "processing/ListPositions.h"
#include "ui/MainWindow.h"
#include "DropOverTitle.h"

#include "support/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <filesystem>

using namespace quillmark;
using quillmark::testing::DropOverTitle;
using quillmark::testing::ReadBytes;
using quillmark::testing::TempDir;
using quillmark::testing::WriteBytes;

namespace {

struct SeenBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon;
};

// Answers every real box that opens, and keeps what it showed.
class BoxWatcher {
public:
    BoxWatcher()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible())
                return;
            seen.push_back({box->windowTitle(), box->text(), box->icon()});
            box->button(QMessageBox::Ok)->click();
        });
        timer_.start();
    }
    std::vector<SeenBox> seen;

private:
    QTimer timer_;
};

} // namespace

class FailureBoxTest : public QObject {
    Q_OBJECT

private slots:
    void removalDropShowsTheCountThenTheErrorBoxWithTheEllipsis()
    {
        TempDir dir;
        WriteBytes(dir / "quillmark.ini", "[ComponentState]\r\nRemoveTags=1\r\n");
        std::vector<std::string> paths{dir / "ok.mp3"};
        WriteBytes(paths[0], std::string(1000, 'a') + "TAG" + std::string(125, 'o'));
        for (int i = 10; i < 22; ++i) {
            paths.push_back(dir / (std::to_string(i) + ".mp3"));
            std::filesystem::create_symlink(dir / "gone.mp3", paths.back());
        }
        MainWindow w(dir / "quillmark.ini");  // real boxes
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        BoxWatcher boxes;

        DropOverTitle(w, paths);

        QTRY_COMPARE(boxes.seen.size(), std::size_t{2});
        QCOMPARE(boxes.seen[0].caption, QStringLiteral("Info"));
        QCOMPARE(boxes.seen[0].text, QStringLiteral("1 file(s) were processed successfully! ID3 tags are removed."));
        QCOMPARE(boxes.seen[1].caption, QStringLiteral("Error"));
        QCOMPARE(boxes.seen[1].icon, QMessageBox::Critical);
        QVERIFY2(boxes.seen[1].text.startsWith(QStringLiteral("10.mp3: No such file or directory\n11.mp3: ")),
                 qPrintable(boxes.seen[1].text));
        QVERIFY2(boxes.seen[1].text.endsWith(QStringLiteral("\n19.mp3: No such file or directory\n\u2026 and 2 more")),
                 qPrintable(boxes.seen[1].text));
        QCOMPARE(ReadBytes(paths[0]), std::string(1000, 'a'));
    }

    // The CLI reads a settings file through the same rule; here the window's lists hold as many
    // entries as that rule knows of.
    void listsAreAsLongAsTheSharedPositionRuleSays()
    {
        TempDir dir;
        MainWindow w(dir / "quillmark.ini", [](const std::string&, const std::string&, MessageIcon, MessageButtons) {
            return MessageAnswer::Ok;
        });
        QCOMPARE(w.widgetAs<QComboBox>(Control::cbYear)->count(), ListLength(Setting::Year));
        QCOMPARE(w.widgetAs<QComboBox>(Control::cbGenre)->count(), ListLength(Setting::Genre));
        QCOMPARE(w.widgetAs<QComboBox>(Control::cbTrackNum)->count(), ListLength(Setting::TrackNumber));
    }
};

QTEST_MAIN(FailureBoxTest)
#include "FailureBoxTest.moc"
