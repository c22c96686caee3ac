// SPDX-License-Identifier: MIT
// The window on a real X server (Xvfb), with the pointer moved by xdotool: a drag from another
// program, as from a file manager, dropped onto an edit, a check box and the list view; hints
// under the real pointer; and what the window tells the window manager about its size.
// tests/ui/real-drag.sh runs it; it skips where there is no X server or no xdotool.
#include "ui/MainWindow.h"

#include "support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace quillmark;
using quillmark::testing::EndsInTag;
using quillmark::testing::ReadBytes;
using quillmark::testing::TempDir;
using quillmark::testing::WriteBytes;

namespace {

void Xdotool(const QStringList& arguments)
{
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), arguments), 0);
}

void PointerTo(QPoint global)
{
    Xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
    QTest::qWait(50);
}

// Presses on the drag source, carries the pointer to the point in small steps, as a hand does,
// and lets go. The window's event loop runs between the steps, so that the drag protocol's
// messages between the two programs flow.
void DragFromSourceTo(QPoint target)
{
    const QPoint source(60, 40);
    PointerTo(source);
    Xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    QTest::qWait(50);
    for (int step = 1; step <= 12; ++step)
        PointerTo(source + (target - source) * step / 12);
    PointerTo(target + QPoint(1, 0));
    Xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

struct Window {
    Window()
    {
        window = std::make_unique<MainWindow>(dir / "quillmark.ini",
                                              [this](const std::string& text, const std::string&, MessageIcon,
                                                     MessageButtons) {
                                                  shown.push_back(text);
                                                  return MessageAnswer::Ok;
                                              });
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("the window was not exposed");
    }
    TempDir dir;
    std::vector<std::string> shown;
    std::unique_ptr<MainWindow> window;
};

} // namespace

class RealDragTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (run through tests/ui/real-drag.sh)");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("needs xdotool");
    }

    void dragFromAnotherProgram_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("coders");
        QTest::newRow("onto the Comment edit") << "edComment" << false;
        QTest::newRow("onto a check box") << "cbID3v11" << false;
        QTest::newRow("onto the list view") << "lwFileList" << true;
    }

    void dragFromAnotherProgram()
    {
        QFETCH(QString, control);
        QFETCH(bool, coders);
        Window w;
        MainWindow& window = *w.window;
        if (coders)
            window.widgetAs<QTabWidget>(Control::PageControl)->setCurrentWidget(window.widgetOf(Control::tsCoder));
        const std::string song = w.dir / "01 - Song.mp3";
        std::string audio(2000, '\0');
        audio[0] = '\xFF';
        audio[1] = '\xFB';
        WriteBytes(song, audio);

        QProcess source;
        source.start(QStringLiteral(QUILLMARK_DRAG_SOURCE), {QString::fromStdString(song)});
        QVERIFY(source.waitForStarted());
        QTRY_VERIFY(source.canReadLine());
        QCOMPARE(source.readLine().trimmed(), QByteArray("ready"));
        QTest::qWait(200);

        auto* target = window.findChild<QWidget*>(control);
        QVERIFY(target != nullptr && target->isVisible());
        DragFromSourceTo(target->mapToGlobal(target->rect().center()));

        QTRY_VERIFY_WITH_TIMEOUT(source.canReadLine(), 10000);
        QCOMPARE(source.readLine().trimmed(), QByteArray("copy"));  // the source proposed move
        if (coders) {
            QTRY_COMPARE(window.widgetAs<QTreeWidget>(Control::lwFileList)->topLevelItemCount(), 1);
            QCOMPARE(window.widgetAs<QTreeWidget>(Control::lwFileList)->topLevelItem(0)->text(0),
                QStringLiteral("01 - Song.mp3"));
            QCOMPARE(window.widgetAs<QTreeWidget>(Control::lwFileList)->topLevelItem(0)->text(1),
                QStringLiteral("Xing, CBR"));
            QCOMPARE(ReadBytes(song), audio);
        } else {
            QTRY_COMPARE(w.shown.size(), std::size_t{1});
            QCOMPARE(w.shown[0], std::string("1 file(s) were processed successfully!"));
            QVERIFY(EndsInTag(song));
            QCOMPARE(ReadBytes(song).substr(2000 + 3, 4), std::string("Song"));
        }
        QCOMPARE(window.widgetAs<QLineEdit>(Control::edComment)->text(), QString());
        QVERIFY(!window.widgetAs<QCheckBox>(Control::cbID3v11)->isChecked());
        QCOMPARE(ReadBytes(w.dir / "quillmark.ini"), std::string("[ID3v1]\r\nComment=\r\n"));
        source.kill();
        source.waitForFinished();
    }

    void hintsFollowTheRealPointer()
    {
        Window w;
        MainWindow& window = *w.window;
        PointerTo(window.widgetAs<QComboBox>(Control::cbGenre)
                      ->mapToGlobal(window.widgetAs<QComboBox>(Control::cbGenre)->rect().center()));
        QTRY_COMPARE(window.widgetAs<QStatusBar>(Control::StatusBar)->currentMessage(), QStringLiteral("Genre"));
        PointerTo(window.widgetAs<QGroupBox>(Control::gbID3v1Tag)->mapToGlobal(QPoint(440, 215)));
        QTRY_COMPARE(window.widgetAs<QStatusBar>(Control::StatusBar)->currentMessage(), QString());
        PointerTo(window.widgetAs<QLineEdit>(Control::edAlbum)
                      ->mapToGlobal(window.widgetAs<QLineEdit>(Control::edAlbum)->rect().center()));
        QTRY_COMPARE(window.widgetAs<QStatusBar>(Control::StatusBar)->currentMessage(),
            QStringLiteral("Album (max. 30 symbols)"));
        PointerTo(window.mapToGlobal(QPoint(-20, 100)));
        QTRY_COMPARE(window.widgetAs<QStatusBar>(Control::StatusBar)->currentMessage(), QString());
    }

    // _MOTIF_WM_HINTS: flags, functions, decorations. Resize is function 2 and decoration 4,
    // maximize function 16 and decoration 64.
    void windowManagerIsToldTheSizeIsFixed()
    {
        Window w;
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w.window->winId()),
                                               QStringLiteral("_MOTIF_WM_HINTS"), QStringLiteral("WM_NORMAL_HINTS")});
        QVERIFY(xprop.waitForFinished());
        const QString said = QString::fromLocal8Bit(xprop.readAllStandardOutput());
        const QString motif = said.section(QStringLiteral("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = "), 1).section('\n', 0, 0);
        const QStringList fields = motif.split(QStringLiteral(", "));
        QVERIFY2(fields.size() >= 3, qPrintable(said));
        bool ok = false;
        const uint functions = fields[1].toUInt(&ok, 16);
        QVERIFY(ok);
        const uint decorations = fields[2].toUInt(&ok, 16);
        QVERIFY(ok);
        QVERIFY2(!(functions & 2u), qPrintable(QStringLiteral("resizing offered: ") + motif));
        QVERIFY2(!(functions & 16u), qPrintable(QStringLiteral("maximizing offered: ") + motif));
        QVERIFY(functions & 8u);  // minimize
        QVERIFY(functions & 32u); // close
        QVERIFY2(!(decorations & (4u | 64u)), qPrintable(motif));
        QVERIFY2(said.contains(QStringLiteral("minimum size: 475 by 431")) &&
                     said.contains(QStringLiteral("maximum size: 475 by 431")),
                 qPrintable(said));
    }
};

QTEST_MAIN(RealDragTest)
#include "RealDragTest.moc"
