// SPDX-License-Identifier: MIT
// A batch dropped on the real window is put back by the real quillmark-cli undo: a portable copy
// of the program in a temporary folder (the window's settings, the command-line tool and the
// journal of runs side by side, as an unpacked copy has them), its window tags and renames a few
// Cyrillic-named files through a drop that Qt routes as a file manager's, and the tool beside the
// settings finds the window's journal, lists its run and undoes it: every byte and every name as
// before the drop.
#include "ui/MainWindow.h"
#include "DropOverTitle.h"

#include "cli/CliRunner.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <filesystem>
#include <map>

using namespace quillmark;
using quillmark::testing::CliRun;
using quillmark::testing::DropOverTitle;
using quillmark::testing::FolderEntries;
using quillmark::testing::OldTag;
using quillmark::testing::PatternBytes;
using quillmark::testing::ReadBytes;
using quillmark::testing::RunCli;
using quillmark::testing::TempDir;
using quillmark::testing::WriteBytes;

namespace {

std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

std::string Describe(const CliRun& run)
{
    return "exit " + std::to_string(run.status) + "\n" + run.out + run.err;
}

} // namespace

class DropUndoTest : public QObject {
    Q_OBJECT

private slots:
    void dropOnTheWindowIsUndoneByTheCommandLineToolBesideIt()
    {
        TempDir dir;
        testing::MakeFolder(dir / "music", 0700);
        // Before the drop: names in Cyrillic, one file without a tag (the drop appends one), one
        // with an old tag (overwritten), and one already in Latin letters (tagged, not renamed).
        const std::map<std::string, std::string> before = {
            {"\xD0\x81\xD0\xB6.mp3", PatternBytes(1000)},                          // "Ёж.mp3"
            {"\xD0\xA9\xD1\x83\xD0\xBA\xD0\xB0.mp3", PatternBytes(1200) + OldTag()},  // "Щука.mp3"
            {"07 - Song.mp3", PatternBytes(900)},
        };
        std::vector<std::string> dropped;
        for (const auto& [name, bytes] : before) {
            WriteBytes(dir / ("music/" + name), bytes);
            dropped.push_back(dir / ("music/" + name));
        }

        const std::string cli = dir / "quillmark-cli";
        std::filesystem::copy_file(QUILLMARK_CLI_PATH, cli);
        const std::string journal = dir / "quillmark.journal";
        {
            std::vector<std::string> shown;
            MainWindow window(dir / "quillmark.ini", [&shown](const std::string& text, const std::string&,
                                                            MessageIcon, MessageButtons) {
                shown.push_back(text);
                return MessageAnswer::Ok;
            });
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            auto* translit = window.widgetAs<QCheckBox>(Control::cbTranslitFileName);
            if (!translit->isChecked())
                QTest::mouseClick(translit, Qt::LeftButton);
            QVERIFY(translit->isChecked());

            DropOverTitle(window, dropped);
            QCoreApplication::processEvents();  // the job runs once the drop itself is done
            QCOMPARE(shown, std::vector<std::string>{"3 file(s) were processed successfully!"});
        }
        QCOMPARE(FolderEntries(dir / "music"), (std::vector<std::string>{"07 - Song.mp3", "Ezh.mp3", "Schuka.mp3"}));
        for (const std::string& name : FolderEntries(dir / "music"))
            QVERIFY2(testing::EndsInTag(dir / ("music/" + name)), name.c_str());
        QVERIFY(std::filesystem::exists(journal));

        // The tool beside the settings reads the window's journal: its one run, not undone.
        const CliRun listed = RunCli({"history"}, cli);
        QVERIFY2(listed.status == 0 && listed.out.find("quillmark window: tag") != std::string::npos,
                 Describe(listed).c_str());
        const CliRun history = RunCli({"history", "--json"}, cli);
        QVERIFY2(history.status == 0, Describe(history).c_str());
        QCOMPARE(Occurrences(history.out, "\"id\": "), std::size_t{1});
        for (const char* field : {"\"command\": \"quillmark window: tag\"", "\"changed\": 3", "\"undone\": false"})
            QVERIFY2(history.out.find(field) != std::string::npos, Describe(history).c_str());
        const std::size_t idAt = history.out.find("\"id\": \"") + 7;
        const std::string windowRun = history.out.substr(idAt, history.out.find('"', idAt) - idAt);

        const CliRun undo = RunCli({"undo"}, cli);
        QVERIFY2(undo.status == 0, Describe(undo).c_str());
        std::vector<std::string> names;
        for (const auto& [name, bytes] : before) {
            names.push_back(name);
            QVERIFY2(ReadBytes(dir / ("music/" + name)) == bytes, name.c_str());
        }
        QCOMPARE(FolderEntries(dir / "music"), names);

        // The window's run is now undone, and the undo is a run of its own that names it.
        const CliRun after = RunCli({"history", "--json"}, cli);
        QVERIFY2(after.status == 0, Describe(after).c_str());
        QCOMPARE(Occurrences(after.out, "\"id\": "), std::size_t{2});
        QCOMPARE(Occurrences(after.out, "\"undone\": true"), std::size_t{1});
        QVERIFY2(after.out.find("\"undoes\": \"" + windowRun + "\"") != std::string::npos, Describe(after).c_str());
    }
};

QTEST_MAIN(DropUndoTest)
#include "DropUndoTest.moc"
