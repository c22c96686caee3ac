#pragma once
// The main window: the tag fields and options that the jobs read, the encoder list, the drop target
// and the settings file that keeps every value. Handlers carry the control's name and the event.
#include "processing/DropHandling.h"
#include "processing/JobInterfaces.h"
#include "processing/Settings.h"

#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QStatusBar;
class QTabWidget;
class QToolButton;
class QTreeWidget;

namespace quillmark {

class Cp1251LineValidator;

// Shows the core's messages in real modal boxes owned by the window. A test (or another front
// end) can take the boxes over with an interceptor that sees the texts exactly as the core made them.
class WindowMessageBox final : public MessageBox {
public:
    using Interceptor = std::function<MessageAnswer(const std::string& text, const std::string& caption,
                                                    MessageIcon icon, MessageButtons buttons)>;
    explicit WindowMessageBox(QWidget* owner) : owner_(owner) {}
    MessageAnswer Show(const std::string& text, const std::string& caption, MessageIcon icon,
                       MessageButtons buttons) override;
    void SetInterceptor(Interceptor interceptor) { interceptor_ = std::move(interceptor); }

private:
    QWidget* owner_;
    Interceptor interceptor_;
};

class TfmMain final : public QWidget {
    Q_OBJECT

public:
    // settingsPath: the settings file; the window reads it at once, so an interceptor for the
    // start-up's boxes has to be given here too.
    explicit TfmMain(std::string settingsPath, WindowMessageBox::Interceptor interceptor = {},
                     QWidget* parent = nullptr);
    ~TfmMain() override;

    WindowMessageBox& messageBox() { return messageBox_; }
    const SettingsFile& settingsFile() const { return *SettingsFile_; }

    // What a drop does once the paths are known: replaces DroppedFiles and runs CatcherDropFiles.
    void DropPaths(std::vector<std::string> hostPaths);
    const DroppedFileList& droppedFiles() const { return DroppedFiles_; }

    // The values the jobs read, in Windows-1251.
    TagSettings CurrentTagSettings() const;

    // Controls, named as in the window's design (and set as object names for tests and tools).
    QTabWidget* PageControl = nullptr;
    QWidget* tsSetup = nullptr;
    QWidget* tsCoder = nullptr;
    QWidget* tsAbout = nullptr;
    QStatusBar* StatusBar = nullptr;
    QGroupBox* gbID3v1Tag = nullptr;
    QLabel* lbTitle = nullptr;
    QLineEdit* edTitle = nullptr;
    QLabel* lbTitleLeft = nullptr;
    QLabel* lbArtist = nullptr;
    QLineEdit* edArtist = nullptr;
    QLabel* lbArtistLeft = nullptr;
    QLabel* lbAlbum = nullptr;
    QLineEdit* edAlbum = nullptr;
    QLabel* lbAlbumLeft = nullptr;
    QLabel* lbYear = nullptr;
    QComboBox* cbYear = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QLabel* lbComment = nullptr;
    QLineEdit* edComment = nullptr;
    QLabel* lbCommentLeft = nullptr;
    QLabel* lbGenre = nullptr;
    QComboBox* cbGenre = nullptr;
    QLabel* lbTrackNum = nullptr;
    QComboBox* cbTrackNum = nullptr;
    QGroupBox* gbOtherOptions = nullptr;
    QCheckBox* cbID3v11 = nullptr;
    QCheckBox* cbAppendFName = nullptr;
    QCheckBox* cbTranslitFileName = nullptr;
    QCheckBox* cbRemoveTags = nullptr;
    QLabel* lbDrop1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QTreeWidget* lwFileList = nullptr;
    QToolButton* sbClearList = nullptr;
    QLabel* lbDrop2 = nullptr;

    // Handlers. Each also runs when the program itself changes its control (an edit set to a
    // different text, a box set to a different state); setting a list's position runs none.
    void FormCreate();
    void LoadSettings();
    void CatcherDropFiles();
    void edTitleChange();
    void edArtistChange();
    void edAlbumChange();
    void edCommentChange();
    void cbYearChange();
    void cbGenreChange();
    void cbTrackNumChange();
    void cbID3v11Click();
    void cbAppendFNameClick();
    void cbTranslitFileNameClick();
    void cbRemoveTagsClick();
    void SpeedButton1Click();
    void sbClearListClick();
    void lwFileListKeyDown(int key);
    void ApplicationEventsHint(const QString& hint);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class ListView;

    void BuildWindow();
    void BuildSetupPage();
    void BuildCoderPage();
    void BuildAboutPage();
    void ConnectHandlers();

    // Runs a handler. A settings write that the system refuses ends it; at the top of the event
    // that started it the error is shown in the general error box. Inside a change the program
    // makes, the error travels on to the step that made the change, ending that too.
    void Guarded(const std::function<void()>& handler);
    void ShowGeneralError(const std::exception& error);
    void SetEditText(QLineEdit* edit, const QString& text);
    void SetBoxChecked(QCheckBox* box, bool checked);
    void RethrowPending();

    void UpdateCounter(QLineEdit* edit, QLabel* counter, int limit);
    void WriteText(Setting setting, QLineEdit* edit);
    void UpdateHintUnderMouse();

    std::string settingsPath_;
    std::unique_ptr<SettingsFile> SettingsFile_;
    WindowMessageBox messageBox_;
    DroppedFileList DroppedFiles_;
    std::unique_ptr<ListView> fileListRows_;
    Cp1251LineValidator* commentValidator_ = nullptr;
    int commentLimit_ = 30;
    int programChangeDepth_ = 0;
    std::exception_ptr pendingError_;
    QString currentHint_;
    QPointer<QWidget> lastEntered_;
    bool hintUpdateQueued_ = false;
};

// Windows-1251 text of the core <-> Qt's text; both go through the platform's text codec.
QString FromCp1251(const std::string& text);
std::string ToCp1251(const QString& text);

// The entries of the three lists, as the window shows them.
QStringList YearListEntries();
QStringList TrackListEntries();
QStringList GenreListEntries();

inline constexpr char kApplicationTitle[] = "ID3 Quillmark - Velmora Software";

} // namespace quillmark
