// SPDX-License-Identifier: MIT
// The Qt window: what only it can show (geometry, fonts, lists, focus, what it tells the window
// manager) and the routing of real events. Input goes where Qt sends it: drags to the widget
// under the point (QApplication::widgetAt), mouse moves through QTest::mouseMove, keys and
// clicks to the control. What the handlers do is tested on the model, in tests/window.
#include "ui/DropUrls.h"
#include "ui/MainWindow.h"

#include "text/TextCodec.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>

using namespace quillmark;
using quillmark::testing::EndsInTag;
using quillmark::testing::ReadBytes;
using quillmark::testing::TempDir;
using quillmark::testing::WriteBytes;

namespace {

struct Shown {
    std::string text;
    std::string caption;
    MessageIcon icon;
};

// A window on a settings file of its own, with its boxes recorded and answered.
struct Fixture {
    std::string ini() const { return dir / "quillmark.ini"; }
    MainWindow& open()
    {
        window = std::make_unique<MainWindow>(ini(), [this](const std::string& text, const std::string& caption,
                                                            MessageIcon icon, MessageButtons) {
            shown.push_back({text, caption, icon});
            return answer;
        });
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("the window was not exposed");
        return *window;
    }
    std::string iniText() const { return std::filesystem::exists(ini()) ? ReadBytes(ini()) : std::string(); }

    TempDir dir;
    std::unique_ptr<MainWindow> window;
    std::vector<Shown> shown;
    MessageAnswer answer = MessageAnswer::Ok;
};

QByteArray FileUrl(const std::string& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded();
}

// A file manager's drag: its URL list as it offers it, the actions it allows, the one it proposes.
struct Drag {
    QList<QByteArray> urls;
    Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    Qt::DropAction proposed = Qt::MoveAction;
    QString text;  // a text drag instead of files, when set
};

struct DragOutcome {
    bool entered = false;       // the drag was accepted when it entered
    Qt::DropAction answer = Qt::IgnoreAction;
};

// Delivers a drag over the given point of the window as Qt routes one from the platform: to the
// widget under the point, from which Qt passes it on to the widget that takes drops.
DragOutcome DragOnto(MainWindow& window, QPoint windowPoint, const Drag& drag)
{
    QMimeData data;
    if (!drag.text.isEmpty()) {
        data.setText(drag.text);
    } else {
        // As file managers offer files: the URL list, and the same URLs as plain text.
        QByteArray list;
        for (const QByteArray& url : drag.urls)
            list += url + "\r\n";
        data.setData(QStringLiteral("text/uri-list"), list);
        data.setData(QStringLiteral("text/plain"), list.trimmed());
    }
    const QPoint global = window.mapToGlobal(windowPoint);
    QWidget* target = QApplication::widgetAt(global);
    DragOutcome outcome;
    if (target == nullptr)
        return outcome;
    const QPoint local = target->mapFromGlobal(global);
    // Qt has no setter for the proposed action: like a platform, it takes it from the keys held
    // (Shift moves, Ctrl+Shift links, Ctrl copies), so the drag holds the keys of the one it names.
    const Qt::KeyboardModifiers keys = drag.proposed == Qt::MoveAction   ? Qt::KeyboardModifiers(Qt::ShiftModifier)
                                       : drag.proposed == Qt::LinkAction ? Qt::ControlModifier | Qt::ShiftModifier
                                                                         : Qt::KeyboardModifiers(Qt::ControlModifier);
    QDragEnterEvent enter(local, drag.actions, &data, Qt::LeftButton, keys);
    if (enter.proposedAction() != drag.proposed) {
        QTest::qFail("the drag does not propose the action it names", __FILE__, __LINE__);
        return outcome;
    }
    QApplication::sendEvent(target, &enter);
    outcome.entered = enter.isAccepted();
    if (!outcome.entered)
        return outcome;
    QDragMoveEvent move(local, drag.actions, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(local), drag.actions, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(target, &drop);
    outcome.answer = drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    QCoreApplication::processEvents();  // the job runs once the drop itself is done
    return outcome;
}

// Waits, inside the event loop that the next real box runs, for that box and hands it over.
void WithNextBox(std::function<void(QMessageBox&)> answer)
{
    auto* poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, tries, answer = std::move(answer)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr && ++*tries < 500)
            return;
        poll->stop();
        poll->deleteLater();
        if (box != nullptr)
            answer(*box);
    });
    poll->start(10);
}

QPoint CentreOf(MainWindow& window, QWidget* widget)
{
    return widget->mapTo(&window, widget->rect().center());
}

const QString kStartText =
    QStringLiteral("[Using \"ID3v1\", \"Translit\" and \"MP3Codecs\" libraries by Velmora Software]");

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void firstStartLoadsTheDefaultsAndWritesOnlyTheEmptyComment()
    {
        Fixture f;
        MainWindow& w = f.open();
        QCOMPARE(f.iniText(), std::string("[ID3v1]\r\nComment=\r\n"));
        QVERIFY(f.shown.empty());
        QCOMPARE(w.widgetAs<QLineEdit>(Control::edComment)->text(), QString());
        QCOMPARE(w.widgetAs<QComboBox>(Control::cbGenre)->currentText(), QStringLiteral("00 - Blues"));
        QCOMPARE(w.widgetAs<QComboBox>(Control::cbYear)->currentText(), QStringLiteral("       "));
        QCOMPARE(w.widgetAs<QComboBox>(Control::cbTrackNum)->currentText(), QStringLiteral("   "));
        QVERIFY(w.widgetAs<QCheckBox>(Control::cbAppendFName)->isChecked()
            && !w.widgetAs<QLineEdit>(Control::edTitle)->isEnabled()
            && !w.widgetAs<QLabel>(Control::lbTitle)->isEnabled());
        QCOMPARE(w.windowTitle(), QStringLiteral("ID3 Quillmark v" QUILLMARK_VERSION_TEXT " by Velmora Software"));
        QCOMPARE(w.windowIconText(), QStringLiteral("ID3 Quillmark - Velmora Software"));
        QCOMPARE(w.widgetAs<QTabWidget>(Control::PageControl)->currentWidget(), w.widgetOf(Control::tsSetup));
        QCOMPARE(w.widgetAs<QStatusBar>(Control::StatusBar)->currentMessage(), kStartText);
        QCOMPARE(w.font().pixelSize(), 11);
        QVERIFY(w.widgetAs<QLabel>(Control::lbDrop1)->font().bold());
    }

    void listsHoldTheirOwnEntries()
    {
        Fixture f;
        MainWindow& w = f.open();
        QCOMPARE(w.widgetAs<QComboBox>(Control::cbYear)->count(), 306);
        QCOMPARE(w.widgetAs<QComboBox>(Control::cbYear)->itemText(1), QStringLiteral("1700"));
        QCOMPARE(w.widgetAs<QComboBox>(Control::cbYear)->itemText(305), QStringLiteral("2004"));
        QCOMPARE(w.widgetAs<QComboBox>(Control::cbTrackNum)->count(), 256);
        QCOMPARE(w.widgetAs<QComboBox>(Control::cbTrackNum)->itemText(255), QStringLiteral("255"));
        QCOMPARE(w.widgetAs<QComboBox>(Control::cbGenre)->count(), 148);
        const QStringList names{QStringLiteral("Blues"), QStringLiteral("Classic Rock"), QStringLiteral("Country")};
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(w.widgetAs<QComboBox>(Control::cbGenre)->itemText(i),
                QStringLiteral("%1 - %2").arg(i, 2, 10, QChar('0')).arg(names[i]));
        QCOMPARE(w.widgetAs<QComboBox>(Control::cbGenre)->itemText(9), QStringLiteral("09 - Metal"));
        QCOMPARE(w.widgetAs<QComboBox>(Control::cbGenre)->itemText(17), QStringLiteral("17 - Rock"));
        QCOMPARE(w.widgetAs<QComboBox>(Control::cbGenre)->itemText(42), QStringLiteral("42-  Soul"));
        QCOMPARE(w.widgetAs<QComboBox>(Control::cbGenre)->itemText(99), QStringLiteral("99 - Acoustic "));
        QCOMPARE(w.widgetAs<QComboBox>(Control::cbGenre)->itemText(100), QStringLiteral("100 - Humour"));
        QCOMPARE(w.widgetAs<QComboBox>(Control::cbGenre)->itemText(147), QStringLiteral("147 - SynthPop"));
    }

    void listsOpenEightRowsHigh()
    {
        Fixture f;
        MainWindow& w = f.open();
        for (QComboBox* list : {w.widgetAs<QComboBox>(Control::cbGenre), w.widgetAs<QComboBox>(Control::cbYear)}) {
            list->showPopup();
            QAbstractItemView* rows = list->view();
            QTRY_VERIFY(rows->isVisible());
            const int rowHeight = rows->sizeHintForRow(0);
            const int shown = rows->viewport()->height() / rowHeight;
            list->hidePopup();
            QVERIFY2(shown == 8, qPrintable(QStringLiteral("%1 shows %2 rows").arg(list->objectName()).arg(shown)));
        }
    }

    void fileListColumnsKeepTheirWidths()
    {
        Fixture f;
        MainWindow& w = f.open();
        w.widgetAs<QTabWidget>(Control::PageControl)->setCurrentWidget(w.widgetOf(Control::tsCoder));
        QCoreApplication::processEvents();
        QCOMPARE(w.widgetAs<QTreeWidget>(Control::lwFileList)->header()->sectionSize(0), 200);
        QCOMPARE(w.widgetAs<QTreeWidget>(Control::lwFileList)->header()->sectionSize(1), 180);
        QCOMPARE(w.widgetAs<QTreeWidget>(Control::lwFileList)->geometry(), QRect(16, 88, 393, 225));
    }

    void windowHasAFixedSizeAndNoMaximize()
    {
        Fixture f;
        MainWindow& w = f.open();
        QCOMPARE(w.size(), QSize(475, 431));
        QCOMPARE(w.minimumSize(), QSize(475, 431));
        QCOMPARE(w.maximumSize(), QSize(475, 431));
        QVERIFY(!w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    }

    void focusMovesGenreBeforeYear()
    {
        Fixture f;
        MainWindow& w = f.open();
        const QList<QWidget*> expected {w.widgetAs<QLineEdit>(Control::edTitle),
            w.widgetAs<QLineEdit>(Control::edArtist), w.widgetAs<QLineEdit>(Control::edAlbum),
            w.widgetAs<QLineEdit>(Control::edComment), w.widgetAs<QComboBox>(Control::cbGenre),
            w.widgetAs<QComboBox>(Control::cbYear), w.widgetAs<QComboBox>(Control::cbTrackNum),
            w.widgetAs<QCheckBox>(Control::cbID3v11), w.widgetAs<QCheckBox>(Control::cbAppendFName),
            w.widgetAs<QCheckBox>(Control::cbTranslitFileName), w.widgetAs<QCheckBox>(Control::cbRemoveTags)};
        QList<QWidget*> chain;
        QWidget* widget = w.widgetAs<QLineEdit>(Control::edTitle);
        do {
            if (expected.contains(widget))
                chain << widget;
            widget = widget->nextInFocusChain();
        } while (widget != w.widgetAs<QLineEdit>(Control::edTitle) && chain.size() < expected.size());
        QCOMPARE(chain, expected);
        QCOMPARE(w.widgetAs<QToolButton>(Control::SpeedButton1)->focusPolicy(), Qt::NoFocus);
    }

    void typingCountsDownAndStopsAtThirty()
    {
        Fixture f;
        MainWindow& w = f.open();
        QTest::keyClicks(w.widgetAs<QLineEdit>(Control::edArtist), QString(19, QChar('a')));
        QVERIFY(!w.widgetAs<QLabel>(Control::lbArtistLeft)->isVisible());
        QTest::keyClicks(w.widgetAs<QLineEdit>(Control::edArtist), QStringLiteral("b"));
        QVERIFY(w.widgetAs<QLabel>(Control::lbArtistLeft)->isVisible());
        QCOMPARE(w.widgetAs<QLabel>(Control::lbArtistLeft)->text(), QStringLiteral("...10"));
        QTest::keyClicks(w.widgetAs<QLineEdit>(Control::edArtist), QString(10, QChar('c')) + QStringLiteral("d"));
        QCOMPARE(w.widgetAs<QLabel>(Control::lbArtistLeft)->text(), QStringLiteral("...0"));
        QCOMPARE(w.widgetAs<QLineEdit>(Control::edArtist)->text(),
            QString(19, QChar('a')) + QStringLiteral("b") + QString(10, QChar('c')));
        QVERIFY(f.iniText().find("Artist=" + std::string(19, 'a') + "b" + std::string(10, 'c') + "\r\n") !=
                std::string::npos);
    }

    void paste_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("after");
        QTest::newRow("a paste that fits goes in whole")
            << QStringLiteral("abc") << 3 << 0 << QStringLiteral("Кино") << QStringLiteral("abcКино");
        QTest::newRow("a paste past the limit inserts the part that fits")
            << QString(25, QChar('a')) << 25 << 0 << QStringLiteral("0123456789") << QString(25, QChar('a')) + "01234";
        QTest::newRow("the part that fits goes in at the cursor")
            << QString(28, QChar('a')) << 1 << 0 << QStringLiteral("XYZ") << QStringLiteral("aXY") + QString(27, QChar('a'));
        QTest::newRow("a paste replaces the selection, then fits")
            << QString(30, QChar('a')) << 0 << 2 << QStringLiteral("XYZ") << QStringLiteral("XY") + QString(28, QChar('a'));
        QTest::newRow("a full field takes nothing")
            << QString(30, QChar('a')) << 30 << 0 << QStringLiteral("X") << QString(30, QChar('a'));
        QTest::newRow("a character Windows-1251 lacks refuses the paste whole")
            << QStringLiteral("abc") << 3 << 0 << QStringLiteral("Café") << QStringLiteral("abc");
        QTest::newRow("even when the part that would fit has none")
            << QString(28, QChar('a')) << 28 << 0 << QStringLiteral("ab€†日") << QString(28, QChar('a'));
    }

    void paste()
    {
        QFETCH(QString, before);
        QFETCH(int, cursor);
        QFETCH(int, selected);
        QFETCH(QString, clipboard);
        QFETCH(QString, after);
        Fixture f;
        MainWindow& w = f.open();
        w.widgetAs<QLineEdit>(Control::edArtist)->setFocus();
        QTest::keyClicks(w.widgetAs<QLineEdit>(Control::edArtist), before);
        w.widgetAs<QLineEdit>(Control::edArtist)->setSelection(cursor, selected);
        if (selected == 0)
            w.widgetAs<QLineEdit>(Control::edArtist)->setCursorPosition(cursor);
        QApplication::clipboard()->setText(clipboard);
        QTest::keySequence(w.widgetAs<QLineEdit>(Control::edArtist), QKeySequence::Paste);
        QCOMPARE(w.widgetAs<QLineEdit>(Control::edArtist)->text(), after);
        QCOMPARE(QString::fromStdString(Cp1251ToUtf8(w.model().settingsFile().ReadString(Setting::Artist))), after);
    }

    void storedTextLongerThanTheLimitIsShownWhole()
    {
        Fixture f;
        WriteBytes(f.ini(), "[ID3v1]\r\nTitle=" + std::string(40, 'T') + "\r\n");
        MainWindow& w = f.open();
        QCOMPARE(w.widgetAs<QLineEdit>(Control::edTitle)->text(), QString(40, QChar('T')));
    }

    // Windows' other encodings of the settings file, through the window's real start, which writes
    // every text field back: the file stays in its encoding, with its mark and line ends, holding
    // the values it read ("??" for what Windows-1251 cannot hold, as Windows' own functions do).
    void settingsFileKeepsItsEncoding_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("artist");
        const auto utf16 = [](std::u16string_view text) {
            QByteArray bytes("\xFF\xFE");
            for (const char16_t unit : text)
                bytes.append(static_cast<char>(unit & 0xFF)).append(static_cast<char>(unit >> 8));
            return bytes;
        };
        const auto utf8 = [](std::u8string_view text) {
            return QByteArray(reinterpret_cast<const char*>(text.data()), static_cast<qsizetype>(text.size()));
        };
        QTest::newRow("utf16_gets_single_byte_lines_appended")
            << utf16(u"[ID3v1]\nArtist=\u041A\u0438\u043D\u043E\nComment=\u65E5\u672C\n[ComponentState]\nAppendFileName=1\n")
            << utf16(u"[ID3v1]\nArtist=\u041A\u0438\u043D\u043E\nComment=??\n[ComponentState]\nAppendFileName=1\n")
            << QStringLiteral("Кино");
        QTest::newRow("utf8_mark_loses_the_first_section")
            << utf8(u8"\uFEFF[ID3v1]\r\nArtist=\u041A\u0438\u043D\u043E\r\nComment=\u0401\r\n")
            << utf8(u8"\uFEFF[ID3v1]\r\nArtist=\u041A\u0438\u043D\u043E\r\nComment=\u0401\r\n")
            << QStringLiteral("Кино");
    }

    void settingsFileKeepsItsEncoding()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QString, artist);
        Fixture f;
        WriteBytes(f.ini(), before.toStdString());
        MainWindow& w = f.open();
        QVERIFY(f.shown.empty());
        QCOMPARE(w.widgetAs<QLineEdit>(Control::edArtist)->text(), artist);
        QCOMPARE(QByteArray::fromStdString(f.iniText()), after);
    }

    // A UTF-16 BE file is not guessed at: defaults, the start's write refused and told, the file
    // left as it is.
    void settingsFileInAnotherEncodingIsNotGuessedAt()
    {
        Fixture f;
        const std::string before("\xFE\xFF\0[\0I\0D\0\x33\0v\0\x31\0]\0\n\0A\0r\0t\0i\0s\0t\0=\0X\0\n", 36);
        WriteBytes(f.ini(), before);
        MainWindow& w = f.open();
        QCOMPARE(w.widgetAs<QLineEdit>(Control::edArtist)->text(), QString());
        QCOMPARE(f.shown.size(), std::size_t{1});
        QCOMPARE(f.iniText(), before);
    }

    void id3v11MovesTheGenreRow()
    {
        Fixture f;
        MainWindow& w = f.open();
        QTest::mouseClick(w.widgetAs<QCheckBox>(Control::cbID3v11), Qt::LeftButton);
        QVERIFY(w.widgetAs<QCheckBox>(Control::cbID3v11)->isChecked());
        QVERIFY(w.widgetAs<QComboBox>(Control::cbTrackNum)->isVisible()
            && w.widgetAs<QLabel>(Control::lbTrackNum)->isVisible());
        QCOMPARE(w.widgetAs<QComboBox>(Control::cbTrackNum)->geometry(), QRect(96, 188, 49, 21));
        QCOMPARE(w.widgetAs<QLabel>(Control::lbTrackNum)->pos(), QPoint(16, 192));
        QCOMPARE(w.widgetAs<QComboBox>(Control::cbGenre)->geometry(), QRect(209, 188, 201, 21));
        QCOMPARE(w.widgetAs<QLabel>(Control::lbGenre)->pos(), QPoint(156, 192));
        QTest::keyClicks(w.widgetAs<QLineEdit>(Control::edComment), QString(29, QChar('c')));
        QCOMPARE(w.widgetAs<QLineEdit>(Control::edComment)->text().size(), 28);

        QTest::mouseClick(w.widgetAs<QCheckBox>(Control::cbID3v11), Qt::LeftButton);
        QCOMPARE(w.widgetAs<QComboBox>(Control::cbGenre)->pos(), QPoint(96, 188));
        QCOMPARE(w.widgetAs<QLabel>(Control::lbGenre)->pos(), QPoint(16, 192));
        QVERIFY(!w.widgetAs<QComboBox>(Control::cbTrackNum)->isVisible());
        QTest::keyClicks(w.widgetAs<QLineEdit>(Control::edComment), QStringLiteral("xyz"));
        QCOMPARE(w.widgetAs<QLineEdit>(Control::edComment)->text(), QString(28, QChar('c')) + QStringLiteral("xy"));
    }

    void removalModeGreysTheControls()
    {
        Fixture f;
        MainWindow& w = f.open();
        QTest::mouseClick(w.widgetAs<QCheckBox>(Control::cbRemoveTags), Qt::LeftButton);
        QVERIFY(w.widgetAs<QCheckBox>(Control::cbRemoveTags)->isChecked()
            && w.widgetAs<QCheckBox>(Control::cbRemoveTags)->isEnabled());
        for (QWidget* control : {w.widgetOf(Control::edArtist), w.widgetOf(Control::cbGenre),
                 w.widgetOf(Control::cbID3v11), w.widgetOf(Control::SpeedButton1), w.widgetOf(Control::lbArtist)})
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        QTest::mouseClick(w.widgetAs<QCheckBox>(Control::cbRemoveTags), Qt::LeftButton);
        QVERIFY(w.widgetAs<QLineEdit>(Control::edArtist)->isEnabled()
            && w.widgetAs<QCheckBox>(Control::cbID3v11)->isEnabled());
        QVERIFY(!w.widgetAs<QLineEdit>(Control::edTitle)->isEnabled());
    }

    void clearButtonsAskInARealBox()
    {
        Fixture f;
        MainWindow& w = f.open();
        w.SetBoxInterceptor({});  // real boxes
        QTest::keyClicks(w.widgetAs<QLineEdit>(Control::edArtist), QStringLiteral("Kino"));
        QString text, caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        WithNextBox([&](QMessageBox& box) {
            text = box.text();
            caption = box.windowTitle();
            icon = box.icon();
            box.button(QMessageBox::No)->click();
        });
        QTest::mouseClick(w.widgetAs<QToolButton>(Control::SpeedButton1), Qt::LeftButton);
        QCOMPARE(text, QStringLiteral("Do you really want to reset all fields and save changes?"));
        QCOMPARE(caption, QStringLiteral("Confirm"));
        QCOMPARE(icon, QMessageBox::Question);
        QCOMPARE(w.widgetAs<QLineEdit>(Control::edArtist)->text(), QStringLiteral("Kino"));
    }

    void deleteKeyInTheListRemovesTheSelectedRow()
    {
        Fixture f;
        MainWindow& w = f.open();
        w.widgetAs<QTabWidget>(Control::PageControl)->setCurrentWidget(w.widgetOf(Control::tsCoder));
        for (const char* name : {"a", "b", "c"})
            w.AddRow(name);
        w.widgetAs<QTreeWidget>(Control::lwFileList)->setFocus();
        w.widgetAs<QTreeWidget>(Control::lwFileList)->clearSelection();
        QTest::keyClick(w.widgetAs<QTreeWidget>(Control::lwFileList), Qt::Key_Delete);
        QCOMPARE(w.widgetAs<QTreeWidget>(Control::lwFileList)->topLevelItemCount(), 3);
        w.widgetAs<QTreeWidget>(Control::lwFileList)->topLevelItem(1)->setSelected(true);
        QTest::keyClick(w.widgetAs<QTreeWidget>(Control::lwFileList), Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(w.widgetAs<QTreeWidget>(Control::lwFileList)->topLevelItemCount(), 2);
        QCOMPARE(w.widgetAs<QTreeWidget>(Control::lwFileList)->topLevelItem(1)->text(0), QStringLiteral("c"));
    }

    // Hints: the pointer moves as a user moves it, and the status bar follows the control under it.
    void hintsFollowThePointer()
    {
        Fixture f;
        MainWindow& w = f.open();
        QTest::mouseMove(w.widgetAs<QLabel>(Control::lbArtist)); // no hint yet: the start text stays
        QCOMPARE(w.widgetAs<QStatusBar>(Control::StatusBar)->currentMessage(), kStartText);
        QTest::mouseMove(w.widgetAs<QComboBox>(Control::cbGenre));
        QCOMPARE(w.widgetAs<QStatusBar>(Control::StatusBar)->currentMessage(), QStringLiteral("Genre"));
        QTest::mouseMove(w.widgetAs<QLabel>(Control::lbArtist));
        QCOMPARE(w.widgetAs<QStatusBar>(Control::StatusBar)->currentMessage(), QString());

        const struct {
            const char* place;
            QWidget* widget;
            QPoint point;  // in the widget; null for its centre
        } placesWithoutHint[] = {
            {"a group box's background", w.widgetAs<QGroupBox>(Control::gbID3v1Tag), QPoint(440, 215)},
            {"the page's background", w.widgetOf(Control::tsSetup), QPoint(450, 300)},
            {"the tab bar", w.widgetAs<QTabWidget>(Control::PageControl)->tabBar(), QPoint()},
            {"the status bar", w.widgetAs<QStatusBar>(Control::StatusBar), QPoint()},
            {"the bold drop label", w.widgetAs<QLabel>(Control::lbDrop1), QPoint()},
        };
        for (const auto& place : placesWithoutHint) {
            QTest::mouseMove(w.widgetAs<QLineEdit>(Control::edArtist));
            QCOMPARE(w.widgetAs<QStatusBar>(Control::StatusBar)->currentMessage(),
                QStringLiteral("Artist (max. 30 symbols)"));
            QTest::mouseMove(place.widget, place.point);
            QVERIFY2(w.widgetAs<QStatusBar>(Control::StatusBar)->currentMessage().isEmpty(), place.place);
        }

        QTest::mouseMove(w.widgetAs<QToolButton>(Control::SpeedButton1));
        QCOMPARE(w.widgetAs<QStatusBar>(Control::StatusBar)->currentMessage(),
            QStringLiteral("Clear all fields and save changes"));
        QTest::mouseMove(&w, QPoint(-30, 200));  // outside the window
        QCOMPARE(w.widgetAs<QStatusBar>(Control::StatusBar)->currentMessage(), QString());
        QVERIFY(w.widgetAs<QComboBox>(Control::cbGenre)->toolTip().isEmpty());
    }

    void disabledControlsShowTheirHints()
    {
        Fixture f;
        MainWindow& w = f.open();
        QTest::mouseClick(w.widgetAs<QCheckBox>(Control::cbRemoveTags), Qt::LeftButton);
        QVERIFY(!w.widgetAs<QCheckBox>(Control::cbID3v11)->isEnabled()
            && !w.widgetAs<QLineEdit>(Control::edTitle)->isEnabled());
        const struct {
            QWidget* control;
            const char* hint;
        } greyed[] = {
            {w.widgetAs<QCheckBox>(Control::cbID3v11), "Write ID3v1.1 tag instead of ID3v1"},
            {w.widgetAs<QLineEdit>(Control::edTitle), "Title (max. 30 symbols)"},
            {w.widgetAs<QComboBox>(Control::cbGenre), "Genre"},
            {w.widgetAs<QToolButton>(Control::SpeedButton1), "Clear all fields and save changes"},
            {w.widgetAs<QCheckBox>(Control::cbTranslitFileName), "Transliterate file name after writing the tag"},
        };
        for (const auto& control : greyed) {
            QVERIFY(!control.control->isEnabled());
            QTest::mouseMove(control.control);
            QCOMPARE(w.widgetAs<QStatusBar>(Control::StatusBar)->currentMessage(), QString::fromLatin1(control.hint));
        }
        QTest::mouseMove(w.widgetAs<QLabel>(Control::lbComment));
        QCOMPARE(w.widgetAs<QStatusBar>(Control::StatusBar)->currentMessage(), QString());
    }

    // Every control that has a hint shows it once the pointer reaches it, on whichever page it
    // is (the track list once ID3v1.1 shows it); and on the pages that have hints, a control
    // without one empties the status bar. No control with a hint is out of the pointer's reach.
    void everyControlWithAHintShowsItUnderThePointer()
    {
        Fixture f;
        MainWindow& w = f.open();
        QTest::mouseClick(w.widgetAs<QCheckBox>(Control::cbID3v11), Qt::LeftButton);
        QVERIFY(w.widgetAs<QComboBox>(Control::cbTrackNum)->isVisible());
        const auto isContainer = [](Control control) {
            for (const ControlInfo& info : ControlTable())
                if (info.container == control)
                    return true;
            return false;
        };
        const struct {
            QWidget* page;
            QWidget* hinted;  // a control of the page with a hint, to move from onto one without
        } pages[] = {{w.widgetOf(Control::tsSetup), w.widgetAs<QComboBox>(Control::cbGenre)},
            {w.widgetOf(Control::tsCoder), w.widgetAs<QToolButton>(Control::sbClearList)},
            {w.widgetOf(Control::tsAbout), nullptr}};
        int hintsShown = 0;
        int hintsInTheTable = 0;
        for (const ControlInfo& info : ControlTable())
            hintsInTheTable += *info.hint != '\0';
        for (const auto& page : pages) {
            w.widgetAs<QTabWidget>(Control::PageControl)->setCurrentWidget(page.page);
            QCoreApplication::processEvents();
            for (const ControlInfo& info : ControlTable()) {
                QWidget* widget = w.widgetOf(info.control);
                if (widget == nullptr || !page.page->isAncestorOf(widget) || !widget->isVisible() ||
                    isContainer(info.control))
                    continue;
                const QString hint = QString::fromLatin1(info.hint);
                if (!hint.isEmpty()) {
                    QTest::mouseMove(
                        w.widgetAs<QStatusBar>(Control::StatusBar)); // no hint there: the bar empties first
                    QTest::mouseMove(widget);
                    QCOMPARE(w.widgetAs<QStatusBar>(Control::StatusBar)->currentMessage(), hint);
                    ++hintsShown;
                } else if (page.hinted != nullptr) {
                    QTest::mouseMove(page.hinted);
                    QVERIFY(!w.widgetAs<QStatusBar>(Control::StatusBar)->currentMessage().isEmpty());
                    QTest::mouseMove(widget);
                    QVERIFY2(w.widgetAs<QStatusBar>(Control::StatusBar)->currentMessage().isEmpty(), info.name);
                }
            }
        }
        QCOMPARE(hintsShown, hintsInTheTable);
    }

    // Drops: a drop anywhere over the window is the window's drop.
    void dropOnAnyChild_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("coders");
        QTest::addColumn<bool>("removal");
        QTest::newRow("an edit") << "edComment" << false << false;
        QTest::newRow("a disabled edit") << "edTitle" << false << false;
        QTest::newRow("a drop-down list") << "cbGenre" << false << false;
        QTest::newRow("a check box") << "cbTranslitFileName" << false << false;
        QTest::newRow("a label") << "lbArtist" << false << false;
        QTest::newRow("a counter label") << "lbDrop1" << false << false;
        QTest::newRow("a flat button") << "SpeedButton1" << false << false;
        QTest::newRow("a group box's background") << "gbOtherOptions" << false << false;
        QTest::newRow("the page's background") << "tsSetup" << false << false;
        QTest::newRow("the status bar") << "StatusBar" << false << false;
        QTest::newRow("a greyed edit in removal mode") << "edArtist" << false << true;
        QTest::newRow("the list view") << "lwFileList" << true << false;
        QTest::newRow("the coder page's label") << "Label1" << true << false;
    }

    void dropOnAnyChild()
    {
        QFETCH(QString, control);
        QFETCH(bool, coders);
        QFETCH(bool, removal);
        Fixture f;
        MainWindow& w = f.open();
        if (removal)
            QTest::mouseClick(w.widgetAs<QCheckBox>(Control::cbRemoveTags), Qt::LeftButton);
        if (coders)
            w.widgetAs<QTabWidget>(Control::PageControl)->setCurrentWidget(w.widgetOf(Control::tsCoder));
        QCoreApplication::processEvents();
        auto* target = w.findChild<QWidget*>(control);
        QVERIFY(target != nullptr);
        QVERIFY(target->isVisible());
        const std::string song = f.dir / "01 - Song.mp3";
        std::string audio(1000, '\0');
        audio[0] = '\xFF';
        audio[1] = '\xFB';
        WriteBytes(song, audio);
        const std::string iniBefore = f.iniText();
        const QString commentBefore = w.widgetAs<QLineEdit>(Control::edComment)->text();
        QPoint point = CentreOf(w, target);
        if (control == "gbOtherOptions" || control == "tsSetup")
            point = target->mapTo(&w, QPoint(target->width() - 12, target->height() - 12));

        const DragOutcome outcome = DragOnto(w, point, Drag{{FileUrl(song)}, Qt::CopyAction | Qt::MoveAction, Qt::MoveAction, {}});
        QVERIFY(outcome.entered);
        QCOMPARE(outcome.answer, Qt::CopyAction);
        if (coders) {
            QCOMPARE(w.widgetAs<QTreeWidget>(Control::lwFileList)->topLevelItemCount(), 1);
            QCOMPARE(w.widgetAs<QTreeWidget>(Control::lwFileList)->topLevelItem(0)->text(0),
                QStringLiteral("01 - Song.mp3"));
            QCOMPARE(
                w.widgetAs<QTreeWidget>(Control::lwFileList)->topLevelItem(0)->text(1), QStringLiteral("Xing, CBR"));
            QVERIFY(f.shown.empty());
        } else if (removal) {
            QCOMPARE(f.shown.size(), std::size_t{1});
            QCOMPARE(f.shown[0].text, std::string("1 file(s) were processed successfully! ID3 tags are removed."));
        } else {
            QCOMPARE(f.shown.size(), std::size_t{1});
            QCOMPARE(f.shown[0].text, std::string("1 file(s) were processed successfully!"));
            QVERIFY(EndsInTag(song));
            QCOMPARE(ReadBytes(song).substr(1000 + 3, 4), std::string("Song"));
        }
        QCOMPARE(w.widgetAs<QLineEdit>(Control::edComment)->text(), commentBefore);
        QCOMPARE(w.widgetAs<QLineEdit>(Control::edArtist)->text(), QString());
        QCOMPARE(f.iniText(), iniBefore);
    }

    void dragIsAnsweredCopy_data()
    {
        QTest::addColumn<int>("actions");
        QTest::addColumn<int>("proposed");
        QTest::addColumn<bool>("taken");
        QTest::newRow("copy or move, move proposed") << int(Qt::CopyAction | Qt::MoveAction) << int(Qt::MoveAction) << true;
        QTest::newRow("copy or link, link proposed") << int(Qt::CopyAction | Qt::LinkAction) << int(Qt::LinkAction) << true;
        QTest::newRow("copy only") << int(Qt::CopyAction) << int(Qt::CopyAction) << true;
        QTest::newRow("move only is refused") << int(Qt::MoveAction) << int(Qt::MoveAction) << false;
        QTest::newRow("link only is refused") << int(Qt::LinkAction) << int(Qt::LinkAction) << false;
    }

    void dragIsAnsweredCopy()
    {
        QFETCH(int, actions);
        QFETCH(int, proposed);
        QFETCH(bool, taken);
        Fixture f;
        MainWindow& w = f.open();
        const std::string song = f.dir / "01 - Song.mp3";
        WriteBytes(song, std::string(1000, 'a'));
        Drag drag{{FileUrl(song)}, Qt::DropActions(actions), Qt::DropAction(proposed), {}};
        const DragOutcome outcome = DragOnto(w, CentreOf(w, w.widgetAs<QLineEdit>(Control::edComment)), drag);
        QCOMPARE(outcome.entered, taken);
        QCOMPARE(outcome.answer, taken ? Qt::CopyAction : Qt::IgnoreAction);
        QCOMPARE(EndsInTag(song), taken);
    }

    void textDragIsNotTakenByAnEdit()
    {
        Fixture f;
        MainWindow& w = f.open();
        Drag drag;
        drag.text = QStringLiteral("pasted by a drag");
        const DragOutcome outcome = DragOnto(w, CentreOf(w, w.widgetAs<QLineEdit>(Control::edComment)), drag);
        QVERIFY(!outcome.entered);
        QCOMPARE(w.widgetAs<QLineEdit>(Control::edComment)->text(), QString());
        QCOMPARE(f.iniText(), std::string("[ID3v1]\r\nComment=\r\n"));
    }

    void refusedDropItemsAreNamedAndTouchNothing()
    {
        Fixture f;
        MainWindow& w = f.open();
        const std::string notes = f.dir / "notes.txt";
        WriteBytes(notes, std::string(1000, 'n'));
        const std::string song = f.dir / "02 - Song.mp3";
        WriteBytes(song, std::string(1000, 'a'));
        const QByteArray cut = FileUrl(notes) + "%00.mp3";
        const DragOutcome outcome = DragOnto(w, CentreOf(w, w.widgetAs<QCheckBox>(Control::cbID3v11)),
            Drag {{cut, FileUrl(song), "https://example.org/x.mp3"}, Qt::CopyAction, Qt::CopyAction, {}});
        QCOMPARE(outcome.answer, Qt::CopyAction);
        QCOMPARE(ReadBytes(notes), std::string(1000, 'n'));
        QVERIFY(EndsInTag(song));
        QCOMPARE(f.shown.size(), std::size_t{2});
        QCOMPARE(f.shown[0].text, std::string("1 file(s) were processed successfully!"));
        QCOMPARE(f.shown[1].caption, std::string("Error"));
        QCOMPARE(f.shown[1].icon, MessageIcon::Error);
        QVERIFY(f.shown[1].text.find(cut.toStdString()) != std::string::npos);
        QVERIFY(f.shown[1].text.find("https://example.org/x.mp3") != std::string::npos);
    }

    void fileUrlDecoding_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QByteArray>("path");  // relative to the test folder; empty when refused
        const QByteArray host = ThisHostName().toUtf8();
        QTest::newRow("a plain file URL") << QByteArray("file://DIR/a.mp3") << QByteArray("a.mp3");
        QTest::newRow("percent-encoded UTF-8") << QByteArray("file://DIR/%D0%9D%D0%BE%D1%87%D1%8C.mp3") << QByteArray("Ночь.mp3");
        QTest::newRow("a name that is not UTF-8 keeps its bytes") << QByteArray("file://DIR/%CD%EE%F7%FC.mp3")
                                                                  << QByteArray("\xCD\xEE\xF7\xFC.mp3");
        QTest::newRow("an encoded blank and percent") << QByteArray("file://DIR/b%20%25.mp3") << QByteArray("b %.mp3");
        QTest::newRow("the host localhost") << QByteArray("file://localhostDIR/a.mp3") << QByteArray("a.mp3");
        QTest::newRow("this machine's name") << QByteArray("file://" + host + "DIR/a.mp3") << QByteArray("a.mp3");
        QTest::newRow("no authority") << QByteArray("file:DIR/a.mp3") << QByteArray("a.mp3");
        QTest::newRow("the scheme in capitals") << QByteArray("FILE://DIR/a.mp3") << QByteArray("a.mp3");
        QTest::newRow("a zero byte would cut the name") << QByteArray("file://DIR/notes.txt%00.mp3") << QByteArray("");
        QTest::newRow("an encoded slash would make two names") << QByteArray("file://DIR/sub%2Fa.mp3") << QByteArray("");
        QTest::newRow("an encoded slash in lower case") << QByteArray("file://DIR/sub%2fa.mp3") << QByteArray("");
        QTest::newRow("another machine") << QByteArray("file://fileserver.example.org/DIR/a.mp3") << QByteArray("");
        QTest::newRow("not a file URL") << QByteArray("https://example.org/a.mp3") << QByteArray("");
        QTest::newRow("an smb share") << QByteArray("smb://DIR/a.mp3") << QByteArray("");
        QTest::newRow("a file that does not exist") << QByteArray("file://DIR/missing.mp3") << QByteArray("");
        QTest::newRow("a query") << QByteArray("file://DIR/a.mp3?x=1") << QByteArray("");
        QTest::newRow("a fragment") << QByteArray("file://DIR/a.mp3#1") << QByteArray("");
        QTest::newRow("a broken escape") << QByteArray("file://DIR/a%2.mp3") << QByteArray("");
        QTest::newRow("a relative path") << QByteArray("file:a.mp3") << QByteArray("");
        QTest::newRow("a user and port in the authority") << QByteArray("file://user@localhost:21DIR/a.mp3") << QByteArray("");
    }

    void fileUrlDecoding()
    {
        QFETCH(QByteArray, url);
        QFETCH(QByteArray, path);
        TempDir dir;
        for (const char* name : {"a.mp3", "Ночь.mp3", "\xCD\xEE\xF7\xFC.mp3", "b %.mp3", "sub/a.mp3"}) {
            std::filesystem::create_directories(dir.path() + "/sub");
            WriteBytes(dir / name, "x");
        }
        WriteBytes(dir / "notes.txt", "x");
        url.replace("DIR", QUrl::toPercentEncoding(QString::fromStdString(dir.path()), "/"));
        const std::optional<std::string> decoded = LocalPathOfUrl(url, ThisHostName());
        if (path.isEmpty()) {
            QVERIFY2(!decoded, decoded ? decoded->c_str() : "");
        } else {
            QVERIFY(decoded.has_value());
            QCOMPARE(QByteArray::fromStdString(*decoded), QByteArray::fromStdString(dir / path.toStdString()));
        }
    }

    void directoryDropShowsARealBoxWithItsLineBreak()
    {
        Fixture f;
        WriteBytes(f.dir / "a.mp3", std::string(500, 'a'));
        MainWindow& w = f.open();
        w.SetBoxInterceptor({});  // real boxes
        QString shownText;
        QByteArray coreText;
        QString caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        WithNextBox([&](QMessageBox& box) {
            shownText = box.text();
            coreText = box.property("coreText").toByteArray();
            caption = box.windowTitle();
            icon = box.icon();
            box.button(QMessageBox::Ok)->click();
        });
        const QString cwd = QDir::currentPath();
        DragOnto(w, CentreOf(w, w.widgetAs<QLabel>(Control::lbDrop1)),
            Drag {{FileUrl(f.dir.path()), FileUrl(f.dir / "a.mp3")}, Qt::CopyAction, Qt::CopyAction, {}});
        QDir::setCurrent(cwd);
        QCOMPARE(coreText, QByteArray("You've dropped a directory. Please select all files\r in it and then drop them "
                                      "onto a Quillmark window."));
        QCOMPARE(shownText, QStringLiteral("You've dropped a directory. Please select all files\n in it and then drop "
                                           "them onto a Quillmark window."));
        QCOMPARE(caption, QStringLiteral("Directory's not supported"));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(ReadBytes(f.dir / "a.mp3"), std::string(500, 'a'));
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
