// The main window, driven as a user would: typing, clicking boxes, dropping files.
#include "ui/Quillmark_Main.h"

#include "support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <sys/stat.h>

using namespace quillmark;
using quillmark::testing::ReadBytes;
using quillmark::testing::TempDir;
using quillmark::testing::WriteBytes;

namespace {

struct Shown {
    std::string text;
    std::string caption;
    MessageIcon icon;
    MessageButtons buttons;
};

// A window on a settings file of its own, with its boxes recorded and answered.
struct Fixture {
    explicit Fixture(const std::string& iniContent = {}, bool withFile = false)
    {
        if (withFile)
            WriteBytes(ini(), iniContent);
    }
    std::string ini() const { return dir / "quillmark.ini"; }
    TfmMain& open()
    {
        window = std::make_unique<TfmMain>(ini(), [this](const std::string& text, const std::string& caption,
                                                         MessageIcon icon, MessageButtons buttons) {
            shown.push_back({text, caption, icon, buttons});
            return answer;
        });
        return *window;
    }
    std::string iniText() const { return ReadBytes(ini()); }

    TempDir dir;
    std::unique_ptr<TfmMain> window;
    std::vector<Shown> shown;
    MessageAnswer answer = MessageAnswer::Ok;
};

void Drop(TfmMain& window, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    // As a file manager does: the drag enters the window, then drops.
    QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    QCoreApplication::processEvents();  // the job runs once the drop itself is done
}

QUrl FileUrl(const std::string& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path));
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void firstStartWritesOnlyTheEmptyComment()
    {
        Fixture f;
        TfmMain& w = f.open();
        QCOMPARE(f.iniText(), std::string("[ID3v1]\r\nComment=\r\n"));
        QVERIFY(f.shown.empty());
        QCOMPARE(w.edTitle->text(), QString());
        QCOMPARE(w.edComment->text(), QString());
        QCOMPARE(w.cbGenre->currentText(), QStringLiteral("00 - Blues"));
        QCOMPARE(w.cbYear->currentIndex(), 0);
        QCOMPARE(w.cbTrackNum->currentIndex(), 0);
        QVERIFY(w.cbAppendFName->isChecked());
        QVERIFY(!w.cbID3v11->isChecked() && !w.cbTranslitFileName->isChecked() && !w.cbRemoveTags->isChecked());
        QVERIFY(!w.edTitle->isEnabled());
        QVERIFY(!w.lbTitle->isEnabled());
        QCOMPARE(w.windowTitle(), QStringLiteral("ID3 Quillmark v0.3.17.1 by Velmora Software"));
        QCOMPARE(w.windowIconText(), QStringLiteral("ID3 Quillmark - Velmora Software"));
        QCOMPARE(w.size(), QSize(475, 431));
        QCOMPARE(w.PageControl->currentWidget(), w.tsSetup);
        QCOMPARE(w.StatusBar->currentMessage(),
                 QStringLiteral("[Using \"ID3v1\", \"Translit\" and \"MP3Codecs\" libraries by Velmora Software]"));
    }

    void listsHoldExactlyTheirEntries()
    {
        const QStringList years = YearListEntries();
        QCOMPARE(years.size(), 306);
        QCOMPARE(years[0], QStringLiteral("       "));
        QCOMPARE(years[1], QStringLiteral("1700"));
        QCOMPARE(years[305], QStringLiteral("2004"));
        const QStringList tracks = TrackListEntries();
        QCOMPARE(tracks.size(), 256);
        QCOMPARE(tracks[0], QStringLiteral("   "));
        QCOMPARE(tracks[255], QStringLiteral("255"));
        const QStringList genres = GenreListEntries();
        QCOMPARE(genres.size(), 148);
        QCOMPARE(genres[0], QStringLiteral("00 - Blues"));
        QCOMPARE(genres[9], QStringLiteral("09 - Metal"));
        QCOMPARE(genres[17], QStringLiteral("17 - Rock"));
        QCOMPARE(genres[42], QStringLiteral("42-  Soul"));
        QCOMPARE(genres[99], QStringLiteral("99 - Acoustic "));
        QCOMPARE(genres[147], QStringLiteral("147 - SynthPop"));
    }

    void focusMovesGenreBeforeYear()
    {
        Fixture f;
        TfmMain& w = f.open();
        const QList<QWidget*> expected{w.edTitle, w.edArtist, w.edAlbum, w.edComment, w.cbGenre, w.cbYear,
                                       w.cbTrackNum, w.cbID3v11, w.cbAppendFName, w.cbTranslitFileName,
                                       w.cbRemoveTags};
        QList<QWidget*> chain;
        QWidget* widget = w.edTitle;
        do {
            if (expected.contains(widget))
                chain << widget;
            widget = widget->nextInFocusChain();
        } while (widget != w.edTitle && chain.size() < expected.size());
        QCOMPARE(chain, expected);
        QCOMPARE(w.SpeedButton1->focusPolicy(), Qt::NoFocus);
    }

    void typingCountsDownAndStopsAtThirty()
    {
        Fixture f;
        TfmMain& w = f.open();
        w.show();
        QTest::keyClicks(w.edArtist, QString(19, QChar('a')));
        QVERIFY(!w.lbArtistLeft->isVisibleTo(&w));
        QTest::keyClicks(w.edArtist, QStringLiteral("b"));
        QVERIFY(w.lbArtistLeft->isVisibleTo(&w));
        QCOMPARE(w.lbArtistLeft->text(), QStringLiteral("...10"));
        QTest::keyClicks(w.edArtist, QString(10, QChar('c')));
        QCOMPARE(w.lbArtistLeft->text(), QStringLiteral("...0"));
        QTest::keyClicks(w.edArtist, QStringLiteral("d"));
        QCOMPARE(w.edArtist->text().size(), 30);
        // Every change is in the file at once.
        QVERIFY(f.iniText().find("Artist=" + std::string(19, 'a') + "b" + std::string(10, 'c') + "\r\n") !=
                std::string::npos);
    }

    void editsRefuseWhatWindows1251CannotHold()
    {
        Fixture f;
        TfmMain& w = f.open();
        w.edArtist->insert(QStringLiteral("Café"));
        QCOMPARE(w.edArtist->text(), QString());
        w.edArtist->insert(QStringLiteral("Кино №1"));
        QCOMPARE(w.edArtist->text(), QStringLiteral("Кино №1"));
        QVERIFY(f.iniText().find("Artist=\xCA\xE8\xED\xEE \xB9" "1\r\n") != std::string::npos);
    }

    void id3v11ArrangesTheRowAndCutsTheComment()
    {
        Fixture f;
        TfmMain& w = f.open();
        w.show();
        w.edComment->setText(QString(30, QChar('c')));
        QTest::mouseClick(w.cbID3v11, Qt::LeftButton);
        QVERIFY(w.cbID3v11->isChecked());
        QCOMPARE(w.edComment->text(), QString(28, QChar('c')));
        QVERIFY(w.cbTrackNum->isVisibleTo(&w) && w.lbTrackNum->isVisibleTo(&w));
        QCOMPARE(w.cbTrackNum->x(), 96);
        QCOMPARE(w.lbTrackNum->x(), 16);
        QCOMPARE(w.cbGenre->x(), 209);
        QCOMPARE(w.lbGenre->x(), 156);
        QCOMPARE(w.lbCommentLeft->text(), QStringLiteral("...0"));
        QTest::keyClicks(w.edComment, QStringLiteral("x"));
        QCOMPARE(w.edComment->text().size(), 28);
        QVERIFY(f.iniText().find("WriteID3v11=1") != std::string::npos);
        QVERIFY(f.iniText().find("Comment=" + std::string(28, 'c') + "\r\n") != std::string::npos);

        QTest::mouseClick(w.cbID3v11, Qt::LeftButton);
        QCOMPARE(w.cbGenre->x(), 96);
        QCOMPARE(w.lbGenre->x(), 16);
        QVERIFY(!w.cbTrackNum->isVisibleTo(&w));
        QCOMPARE(w.edComment->text(), QString(28, QChar('c')));
        w.edComment->end(false);
        QTest::keyClicks(w.edComment, QStringLiteral("xyz"));
        QCOMPARE(w.edComment->text(), QString(28, QChar('c')) + QStringLiteral("xy"));
    }

    void id3v11SetsTheCounterButLeavesItsVisibility()
    {
        Fixture f;
        TfmMain& w = f.open();
        w.show();
        w.edComment->setText(QString(19, QChar('c')));
        QVERIFY(!w.lbCommentLeft->isVisibleTo(&w));
        w.cbID3v11->setChecked(true);
        QCOMPARE(w.lbCommentLeft->text(), QStringLiteral("...9"));
        QVERIFY(!w.lbCommentLeft->isVisibleTo(&w));
        // Trailing blanks go when the arrangement changes.
        w.cbID3v11->setChecked(false);
        w.edComment->setText(QStringLiteral("abc   "));
        w.cbID3v11->setChecked(true);
        QCOMPARE(w.edComment->text(), QStringLiteral("abc"));
    }

    void removalModeGreysEverythingButItself()
    {
        Fixture f;
        TfmMain& w = f.open();
        QTest::mouseClick(w.cbRemoveTags, Qt::LeftButton);
        QVERIFY(w.cbRemoveTags->isChecked());
        QVERIFY(w.cbRemoveTags->isEnabled());
        for (QWidget* control : {static_cast<QWidget*>(w.edArtist), static_cast<QWidget*>(w.edAlbum),
                                 static_cast<QWidget*>(w.cbGenre), static_cast<QWidget*>(w.cbYear),
                                 static_cast<QWidget*>(w.cbID3v11), static_cast<QWidget*>(w.cbAppendFName),
                                 static_cast<QWidget*>(w.cbTranslitFileName), static_cast<QWidget*>(w.SpeedButton1)})
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        QVERIFY(f.iniText().find("[ComponentState]\r\nRemoveTags=1\r\n") != std::string::npos);

        QTest::mouseClick(w.cbRemoveTags, Qt::LeftButton);
        QVERIFY(w.edArtist->isEnabled() && w.cbID3v11->isEnabled() && w.SpeedButton1->isEnabled());
        QVERIFY2(!w.edTitle->isEnabled(), "the title comes from file names while that box is checked");

        // With the title taken from the fields, removal mode leaves the title field usable.
        w.cbAppendFName->setChecked(false);
        w.cbRemoveTags->setChecked(true);
        QVERIFY(w.edTitle->isEnabled());
        QVERIFY(!w.edArtist->isEnabled());
    }

    void clearAllFieldsAsksFirst()
    {
        Fixture f;
        TfmMain& w = f.open();
        w.cbAppendFName->setChecked(false);
        w.edTitle->setText(QStringLiteral("t"));
        w.edComment->setText(QStringLiteral("c"));
        w.cbGenre->setCurrentIndex(17);
        f.answer = MessageAnswer::No;
        const std::string before = f.iniText();
        QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
        QCOMPARE(f.shown.size(), std::size_t{1});
        QCOMPARE(f.shown[0].text, std::string("Do you really want to reset all fields and save changes?"));
        QCOMPARE(f.shown[0].caption, std::string("Confirm"));
        QCOMPARE(f.shown[0].icon, MessageIcon::Question);
        QCOMPARE(f.shown[0].buttons, MessageButtons::YesNo);
        QCOMPARE(w.edTitle->text(), QStringLiteral("t"));
        QCOMPARE(f.iniText(), before);

        f.answer = MessageAnswer::Yes;
        QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
        QCOMPARE(w.edTitle->text(), QString());
        QCOMPARE(w.edComment->text(), QString());
        QCOMPARE(w.cbGenre->currentIndex(), 0);
        QCOMPARE(w.cbYear->currentIndex(), 0);
        QCOMPARE(w.cbTrackNum->currentIndex(), 0);
        const SettingsFile& s = w.settingsFile();
        QCOMPARE(s.ReadString(Setting::Title), std::string());
        QCOMPARE(s.ReadInteger(Setting::Genre), 0);
        QVERIFY(f.iniText().find("Genre=0\r\n") != std::string::npos);
        QVERIFY2(!w.cbAppendFName->isChecked(), "the options are not touched");
    }

    void listKeepsRowsUntilDeletedOrCleared()
    {
        Fixture f;
        TfmMain& w = f.open();
        for (const char* name : {"a", "b", "c"})
            new QTreeWidgetItem(w.lwFileList, QStringList{QString::fromLatin1(name), QString()});
        w.lwFileList->clearSelection();
        w.lwFileList->setCurrentItem(nullptr);
        QTest::keyClick(w.lwFileList, Qt::Key_Delete);
        QCOMPARE(w.lwFileList->topLevelItemCount(), 3);
        w.lwFileList->topLevelItem(1)->setSelected(true);
        QTest::keyClick(w.lwFileList, Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(w.lwFileList->topLevelItemCount(), 2);
        QCOMPARE(w.lwFileList->topLevelItem(1)->text(0), QStringLiteral("c"));

        f.answer = MessageAnswer::No;
        QTest::mouseClick(w.sbClearList, Qt::LeftButton);
        QCOMPARE(w.lwFileList->topLevelItemCount(), 2);
        QCOMPARE(f.shown.back().text, std::string("Do you really want to clear the file list?"));
        f.answer = MessageAnswer::Yes;
        QTest::mouseClick(w.sbClearList, Qt::LeftButton);
        QCOMPARE(w.lwFileList->topLevelItemCount(), 0);
    }

    void hintsShowInTheStatusBarOnly()
    {
        Fixture f;
        TfmMain& w = f.open();
        w.show();
        const QString start = w.StatusBar->currentMessage();
        const auto enter = [](QWidget* widget) {
            QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
            QCoreApplication::sendEvent(widget, &event);
            QCoreApplication::processEvents();
        };
        enter(w.lbArtist);  // no hint: the start text stays
        QCOMPARE(w.StatusBar->currentMessage(), start);
        enter(w.cbGenre);
        QCOMPARE(w.StatusBar->currentMessage(), QStringLiteral("Genre"));
        enter(w.lwFileList->viewport());  // the nearest container with a hint
        QCOMPARE(w.StatusBar->currentMessage(),
                 QStringLiteral("A list of files. Left column: file name, right column: coder"));
        enter(w.lbArtist);
        QCOMPARE(w.StatusBar->currentMessage(), QString());
        QVERIFY(w.cbGenre->toolTip().isEmpty());
        w.ApplicationEventsHint(QStringLiteral("short|long part"));
        QCOMPARE(w.StatusBar->currentMessage(), QStringLiteral("long part"));
    }

    void storedValuesComeBack()
    {
        const std::string title40 = std::string(40, 'T');
        Fixture f("[ID3v1]\r\nTitle=" + title40 + "\r\nArtist=\xCA\xE8\xED\xEE\r\nComment=" + std::string(30, 'c') +
                      "\r\nGenre=0x11\r\nYear=304\r\nTrackNumber=$A\r\n[ComponentState]\r\nWriteID3v11=1\r\n"
                      "AppendFileName=0\r\nTranslitFileName=1\r\n",
                  true);
        TfmMain& w = f.open();
        QCOMPARE(w.edTitle->text(), QString::fromStdString(title40));
        QVERIFY(w.edTitle->isEnabled());
        QCOMPARE(w.edArtist->text(), QStringLiteral("Кино"));
        QCOMPARE(w.cbGenre->currentIndex(), 17);
        QCOMPARE(w.cbYear->currentText(), QStringLiteral("2003"));
        QCOMPARE(w.cbTrackNum->currentIndex(), 10);
        QVERIFY(w.cbID3v11->isChecked() && w.cbTranslitFileName->isChecked() && !w.cbAppendFName->isChecked());
        QCOMPARE(w.edComment->text(), QString(28, QChar('c')));
        QVERIFY2(f.iniText().find("Comment=" + std::string(28, 'c') + "\r\n") != std::string::npos, "the cut comment is written back");
        QVERIFY(f.iniText().find("Title=" + title40 + "\r\n") != std::string::npos);

        const TagSettings s = w.CurrentTagSettings();
        QCOMPARE(s.artist, std::string("\xCA\xE8\xED\xEE"));
        QCOMPARE(s.yearIndex, 304);
        QCOMPARE(s.trackIndex, 10);
        QVERIFY(s.writeV11 && !s.appendFileName && s.translitFileName && !s.removeTags);
    }

    void storedRemovalModeStartsGreyedAndOddIndexesFallBack()
    {
        Fixture f("[ID3v1]\r\nGenre=abc\r\nYear=-3\r\nTrackNumber=500\r\n[ComponentState]\r\nRemoveTags=1\r\n", true);
        TfmMain& w = f.open();
        QVERIFY(w.cbRemoveTags->isChecked() && w.cbRemoveTags->isEnabled());
        QVERIFY(!w.edArtist->isEnabled() && !w.cbID3v11->isEnabled());
        QCOMPARE(w.cbGenre->currentIndex(), 0);
        QCOMPARE(w.cbYear->currentIndex(), 0);
        QCOMPARE(w.cbTrackNum->currentIndex(), 0);
    }

    void refusedWriteAtStartUpEndsTheLoadingButTheWindowOpens()
    {
        Fixture f;
        testing::SetMode(f.dir.path(), 0555);
        TfmMain& w = f.open();
        QCOMPARE(f.shown.size(), std::size_t{1});
        QCOMPARE(f.shown[0].icon, MessageIcon::Error);
        QCOMPARE(f.shown[0].buttons, MessageButtons::Ok);
        QCOMPARE(f.shown[0].caption, std::string(kApplicationTitle));
        QVERIFY(!f.shown[0].text.empty());
        QCOMPARE(w.edComment->text(), QString());
        QCOMPARE(w.cbYear->currentText(), QStringLiteral("2003"));
        QCOMPARE(w.cbGenre->currentText(), QStringLiteral("00 - Blues"));
        QCOMPARE(w.cbTrackNum->currentText(), QStringLiteral("1"));
        QVERIFY(w.cbAppendFName->isChecked());
        QVERIFY2(w.edTitle->isEnabled(), "the last step of the loading did not run");
        QVERIFY(!QFile::exists(QString::fromStdString(f.ini())));
    }

    void refusedWriteEndsTheHandlerAtTheWrite()
    {
        Fixture f;
        TfmMain& w = f.open();
        w.show();
        testing::SetMode(f.ini(), 0444);
        const std::string before = f.iniText();
        QTest::keyClicks(w.edArtist, QString(20, QChar('a')));
        QCOMPARE(w.edArtist->text().size(), 20);
        QCOMPARE(f.shown.size(), std::size_t{20});  // each refused write shows its own box
        QVERIFY2(!w.lbArtistLeft->isVisibleTo(&w), "the counter comes after the write");
        QCOMPARE(f.iniText(), before);

        f.shown.clear();
        QTest::mouseClick(w.cbRemoveTags, Qt::LeftButton);
        QVERIFY(w.cbRemoveTags->isChecked());
        QCOMPARE(f.shown.size(), std::size_t{1});
        QVERIFY2(w.edArtist->isEnabled(), "the greying comes after the write");
    }

    void droppedFilesAreTaggedAndReported()
    {
        Fixture f;
        TfmMain& w = f.open();
        w.cbAppendFName->setChecked(true);
        w.edArtist->setText(QStringLiteral("Кино"));
        w.cbGenre->setCurrentIndex(17);
        w.cbYear->setCurrentIndex(1989 - 1699);
        w.cbTranslitFileName->setChecked(true);
        const std::string song = f.dir / "01 - Группа крови.mp3";
        WriteBytes(song, std::string(1000, 'a'));
        Drop(w, {FileUrl(song), QUrl(QStringLiteral("https://example.org/x.mp3"))});
        QCOMPARE(w.droppedFiles().Count(), 1);
        QCOMPARE(f.shown.size(), std::size_t{1});
        QCOMPARE(f.shown[0].text, std::string("1 file(s) were processed successfully!"));
        QCOMPARE(f.shown[0].caption, std::string("Info"));
        const std::string tagged = ReadBytes(f.dir / "01 - Gruppa krovi.mp3");
        QCOMPARE(tagged.size(), std::size_t{1128});
        QCOMPARE(tagged.substr(1000 + 3, 12), std::string("\xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8"));
        QCOMPARE(tagged.substr(1000 + 33, 5), std::string("\xCA\xE8\xED\xEE\0", 5));
        QCOMPARE(tagged.substr(1000 + 93, 4), std::string("1989"));
        QCOMPARE(static_cast<int>(tagged[1127]), 17);
    }

    void coderPageListsDroppedFiles()
    {
        Fixture f;
        TfmMain& w = f.open();
        w.PageControl->setCurrentWidget(w.tsCoder);
        std::string frame(1000, '\0');
        frame[0] = '\xFF';
        frame[1] = '\xFB';
        WriteBytes(f.dir / "Ночь.mp3", frame);
        WriteBytes(f.dir / "b.MP3", frame);
        Drop(w, {FileUrl(f.dir / "Ночь.mp3"), FileUrl(f.dir / "b.MP3")});
        QCOMPARE(w.lwFileList->topLevelItemCount(), 1);
        QCOMPARE(w.lwFileList->topLevelItem(0)->text(0), QStringLiteral("Ночь.mp3"));
        QCOMPARE(w.lwFileList->topLevelItem(0)->text(1), QStringLiteral("Xing, CBR"));
        QVERIFY(f.shown.empty());
    }

    void directoryDropShowsARealBoxWithItsLineBreak()
    {
        TempDir dir;
        WriteBytes(dir / "a.mp3", std::string(500, 'a'));
        TfmMain w(dir / "quillmark.ini");  // real boxes
        w.show();
        QString shownText;
        QByteArray coreText;
        QString caption;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            shownText = box->text();
            coreText = box->property("coreText").toByteArray();
            caption = box->windowTitle();
            QCOMPARE(box->icon(), QMessageBox::Critical);
            box->button(QMessageBox::Ok)->click();
        });
        w.DropPaths({dir.path(), dir / "a.mp3"});
        QCOMPARE(coreText, QByteArray("You've dropped a directory. Please select all files\r in it and then drop them "
                                      "onto a Quillmark window."));
        QCOMPARE(shownText, QStringLiteral("You've dropped a directory. Please select all files\n in it and then drop "
                                           "them onto a Quillmark window."));
        QCOMPARE(caption, QStringLiteral("Directory's not supported"));
        QCOMPARE(ReadBytes(dir / "a.mp3"), std::string(500, 'a'));
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
