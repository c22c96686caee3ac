/*
 * Builds a fixed-size window with three tabbed pages in which ID3 tag fields and options are set,
 * a list of files is shown and MP3 files are dropped. Construction runs strictly in order: widgets
 * first, then signal connections, then the settings load, because the handlers write through the
 * settings object that the load creates. A user's change goes from a Qt signal through Guarded to
 * a handler, which stores the new value at once. A change made by the program takes the same
 * route, but its errors are held back and thrown to the caller. A drop is reduced to host paths,
 * queued until the drag is over, and handed to the job with the active page and a snapshot of the
 * controls.
 */
#include "ui/Quillmark_Main.h"

#include "platform/IoError.h"
#include "platform/TextCodec.h"
#include "platform/TextRoutines.h"
#include "processing/Genres.h"
#include "processing/ListPositions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QValidator>

#include <algorithm>
#include <utility>

namespace quillmark {

// ---------------------------------------------------------------------------------------------
// Text and lists

QString FromCp1251(const std::string& text)
{
    return QString::fromStdString(Cp1251ToUtf8(text));
}

std::string ToCp1251(const QString& text)
{
    return Utf8ToCp1251(text.toStdString());
}

// The list position is what gets stored, so the order is part of the settings format. Position 0
// is the blank entry and position n stands for the year 1699 + n: 1 is 1700 and 305 is 2004.
QStringList YearListEntries()
{
    QStringList entries{QStringLiteral("       ")};
    for (int year = 1700; year <= 2004; ++year)
        entries << QString::number(year);
    return entries;
}

// With the blank entry at position 0, a position equals its track number: 1 selects "1" and 255
// selects "255".
QStringList TrackListEntries()
{
    QStringList entries{QStringLiteral("   ")};
    for (int track = 1; track <= 255; ++track)
        entries << QString::number(track);
    return entries;
}

QStringList GenreListEntries()
{
    QStringList entries;
    for (int genre = 0; genre < kGenreCount; ++genre)
        entries << FromCp1251(GenreListEntry(genre));
    return entries;
}

// The tag and the settings file hold Windows-1251, so an edit takes no character outside it.
// The length limit holds for typing only: a longer text that the program puts in stays whole,
// and may shrink, but not grow.
class Cp1251LineValidator final : public QValidator {
public:
    // The edit owns the validator as its Qt parent, so nobody else deletes it.
    Cp1251LineValidator(QLineEdit* edit, int limit) : QValidator(edit), limit_(limit)
    {
        // The edit already holds the proposed text while it asks; the length it had before is kept here.
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { shownLength_ = text.size(); });
    }
    void setLimit(int limit) { limit_ = limit; }

    State validate(QString& input, int&) const override
    {
        // A character beyond the 16-bit range comes as two surrogates, neither of which has a
        // Windows-1251 byte. Since each accepted QChar stands for one byte, the sizes compared
        // below are byte counts as well.
        for (const QChar c : input) {
            if (c.isSurrogate() || !UnicodeToCp1251(c.unicode()))
                return Invalid;
        }
        // Both conditions are needed. With a limit of 30 and a stored text of 35 characters, a
        // proposal of 34 is acceptable although it is over the limit, while 36 is invalid.
        // Starting from 30 characters, 31 is invalid.
        if (input.size() > limit_ && input.size() > shownLength_)
            return Invalid;
        return Acceptable;
    }

private:
    int limit_;
    qsizetype shownLength_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Message boxes

MessageAnswer WindowMessageBox::Show(const std::string& text, const std::string& caption, MessageIcon icon,
                                     MessageButtons buttons)
{
    // The interceptor gets the untouched Windows-1251 text and its answer is returned as it is; no
    // Qt box is created then.
    if (interceptor_)
        return interceptor_(text, caption, icon, buttons);

    // A "\r" breaks the line in the box; Qt breaks lines at "\n".
    QString shown = FromCp1251(text);
    // The pair has to be replaced first. With the single "\r" first, "a\r\nb" would become
    // "a\n\nb" and show an empty line between the two.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
    const QMessageBox::Icon boxIcon = icon == MessageIcon::Error      ? QMessageBox::Critical
                                      : icon == MessageIcon::Question ? QMessageBox::Question
                                                                      : QMessageBox::Information;
    const auto boxButtons = buttons == MessageButtons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
    QMessageBox box(boxIcon, FromCp1251(caption), shown, boxButtons, owner_);
    // Without this Qt guesses the format, and a text that looks like markup would be rendered
    // instead of shown literally.
    box.setTextFormat(Qt::PlainText);
    // Keeps the bytes as they were before the conversion and the line break changes, readable from
    // the box object while it is open.
    box.setProperty("coreText", QByteArray::fromStdString(text));
    // This blocks in a nested event loop until the box is closed, so timers and other events of
    // the program still run meanwhile.
    const int answer = box.exec();
    // An Ok box has a single outcome, however it was closed. For a Yes/No box everything other
    // than Yes counts as No, so closing it never confirms anything.
    if (buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

// ---------------------------------------------------------------------------------------------
// The encoder list as the jobs see it

class TfmMain::ListView final : public FileList {
public:
    // The adapter only borrows the tree, which belongs to its group box; it has to be created
    // after the tree and not be used once the tree is gone.
    explicit ListView(QTreeWidget* tree) : tree_(tree) {}
    int AddRow(const std::string& fileName) override
    {
        // Giving the tree as the parent appends the item at the end and passes its ownership to
        // the tree. The codec column stays empty until SetCodec fills it.
        auto* item = new QTreeWidgetItem(tree_, QStringList{FromCp1251(fileName), QString()});
        return tree_->indexOfTopLevelItem(item);
    }
    void SetCodec(int row, const std::string& label) override
    {
        // topLevelItem gives null for a row outside the list, so such a call changes nothing. Row
        // numbers are plain positions: removing an earlier row shifts all the later ones.
        if (QTreeWidgetItem* item = tree_->topLevelItem(row))
            item->setText(1, FromCp1251(label));
    }

private:
    QTreeWidget* tree_;
};

// ---------------------------------------------------------------------------------------------
// Building the window

namespace {

// Creates a named child at a fixed place; the parent owns it. Without a width only the position is
// set, and the caller has to size the widget, as there are no layouts here to do it.
template <typename Widget>
Widget* Make(QWidget* parent, const char* name, int left, int top, int width = -1, int height = -1)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    if (width < 0) {
        widget->move(left, top);
    } else {
        widget->setGeometry(left, top, width, height);
    }
    return widget;
}

QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, const QString& caption)
{
    auto* label = Make<QLabel>(parent, name, left, top);
    label->setText(caption);
    // The size is measured with the font the label has at this moment, so the parent must already
    // carry the window's font.
    label->adjustSize();
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, int left, int top, const QString& hint)
{
    auto* edit = Make<QLineEdit>(parent, name, left, top, 313, 21);
    edit->setStatusTip(hint);
    // The length is kept by the validator, which (unlike maxLength) lets a longer stored text stand.
    edit->setValidator(new Cp1251LineValidator(edit, 30));
    return edit;
}

QComboBox* MakeList(QWidget* parent, const char* name, int left, int top, int width, const QStringList& entries,
                    int selected)
{
    auto* list = Make<QComboBox>(parent, name, left, top, width, 21);
    list->addItems(entries);
    list->setCurrentIndex(selected);
    list->setMaxVisibleItems(8);
    return list;
}

QCheckBox* MakeBox(QWidget* parent, const char* name, int top, const QString& caption, const QString& hint,
                   bool checked)
{
    auto* box = Make<QCheckBox>(parent, name, 16, top);
    box->setText(caption);
    box->adjustSize();  // as wide as its caption: all of the box then answers a click
    box->setStatusTip(hint);
    box->setChecked(checked);
    return box;
}

QToolButton* MakeFlatButton(QWidget* parent, const char* name, int left, int top, int width, const QString& caption,
                            const QString& hint)
{
    auto* button = Make<QToolButton>(parent, name, left, top, width, 20);
    button->setText(caption);
    button->setStatusTip(hint);
    button->setAutoRaise(true);
    // A click then leaves the keyboard focus where it was, and the button is no stop for the Tab
    // key.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QLabel* MakeBoldLabel(QWidget* parent, const char* name, int left, int top, const QString& caption)
{
    QLabel* label = MakeLabel(parent, name, left, top, caption);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    // MakeLabel measured the caption in the normal weight; bold text is usually wider and would be
    // cut off without measuring again.
    label->adjustSize();
    return label;
}

// Draws the vector resource once into a pixmap of exactly the given size, which stretches it to
// that width and height. If the resource can't be loaded, nothing is drawn and the picture stays
// transparent.
QLabel* MakePicture(QWidget* parent, const char* name, int left, int top, int width, int height, const char* resource)
{
    auto* picture = Make<QLabel>(parent, name, left, top, width, height);
    QPixmap pixmap(width, height);
    // A new QPixmap has undefined contents, so it has to be cleared before anything is drawn over
    // it.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QString::fromLatin1(resource));
    QPainter painter(&pixmap);
    renderer.render(&painter);
    // Painting must be finished before the pixmap is handed on, since the painter would otherwise
    // still be active on it.
    painter.end();
    picture->setPixmap(pixmap);
    picture->setAttribute(Qt::WA_TranslucentBackground);
    return picture;
}

const char kDropText[] = "DRAG'N'DROP YOUR MP3'S ONTO THIS FORM";

// The local files of a drop, as the host's bytes of their paths. Percent-decoding the URL's
// path keeps a name that is not UTF-8 exactly as it is on the disk.
std::vector<std::string> LocalPathsOf(const QMimeData* data)
{
    std::vector<std::string> paths;
    if (data == nullptr || !data->hasUrls())
        return paths;
    // The order of the drop is kept and duplicates are not removed. A URL with another scheme,
    // such as http, is skipped without a message, so a mixed drop still yields its local files.
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        // The fully encoded path is pure ASCII, so toLatin1 loses nothing: "/music/a%20b.mp3"
        // becomes "/music/a b.mp3", and "%E9" becomes the single byte E9.
        const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        if (!bytes.isEmpty())
            paths.emplace_back(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    return paths;
}

} // namespace

// The three calls in the body depend on their order. BuildWindow sets initial texts and checks
// while no handler is connected, so nothing is written yet. ConnectHandlers has to come before
// FormCreate, because loading relies on the handlers to arrange the controls. The interceptor is
// installed before all of them, so it also sees an error box raised by the load.
TfmMain::TfmMain(std::string settingsPath, WindowMessageBox::Interceptor interceptor, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      settingsPath_(std::move(settingsPath)),
      messageBox_(this)
{
    messageBox_.SetInterceptor(std::move(interceptor));
    setObjectName(QStringLiteral("fmMain"));
    BuildWindow();
    ConnectHandlers();
    FormCreate();
}

TfmMain::~TfmMain()
{
    // This runs before the members and child widgets are destroyed, so events sent during the
    // destruction no longer reach eventFilter.
    qApp->removeEventFilter(this);
}

void TfmMain::BuildWindow()
{
    setWindowTitle(QStringLiteral("ID3 Quillmark v0.3.17.1 by Velmora Software"));
    // The application's title is what a taskbar shows for the program. Qt's application display
    // name would be appended to the caption, so it goes into the window's icon text instead.
    setWindowIconText(QString::fromLatin1(kApplicationTitle));
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(11);
    font.setStyleHint(QFont::SansSerif);  // most Linux machines have no Verdana: the system's sans
    // Children inherit this font. It is set before they are built, because their labels and check
    // boxes take their size from it right away.
    setFont(font);
    setFixedSize(475, 431);
    setAcceptDrops(true);

    PageControl = Make<QTabWidget>(this, "PageControl", 0, 0, 475, 412);
    tsSetup = new QWidget;
    tsSetup->setObjectName(QStringLiteral("tsSetup"));
    tsCoder = new QWidget;
    tsCoder->setObjectName(QStringLiteral("tsCoder"));
    tsAbout = new QWidget;
    tsAbout->setObjectName(QStringLiteral("tsAbout"));
    // The pages join the tab widget before they are filled. From then on they belong to this
    // window, which gives their children its font and lets setTabOrder link them.
    PageControl->addTab(tsSetup, QStringLiteral("ID3v1 setup"));
    PageControl->addTab(tsCoder, QStringLiteral("Coders"));
    PageControl->addTab(tsAbout, QStringLiteral("About"));

    StatusBar = Make<QStatusBar>(this, "StatusBar", 0, 412, 475, 19);
    StatusBar->setSizeGripEnabled(false);
    StatusBar->showMessage(
        QStringLiteral("[Using \"ID3v1\", \"Translit\" and \"MP3Codecs\" libraries by Velmora Software]"));

    BuildSetupPage();
    BuildCoderPage();
    BuildAboutPage();
    PageControl->setCurrentWidget(tsSetup);

    // Without a screen the window stays where the system puts it. For an available area of 1920 by
    // 1080 at the origin the centre is (959, 539), so the window moves to (722, 324).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    // Installed on the application rather than on single widgets, because Enter and ToolTip events
    // go to whichever child is under the mouse. It comes last, when the widgets that eventFilter
    // compares against exist.
    qApp->installEventFilter(this);
}

// The controls are built in the state that belongs to an unchecked cbID3v11. Loading a false value
// into that box raises no toggled signal, so cbID3v11Click would not run to put a different layout
// right.
void TfmMain::BuildSetupPage()
{
    gbID3v1Tag = Make<QGroupBox>(tsSetup, "gbID3v1Tag", 8, 8, 457, 225);
    gbID3v1Tag->setTitle(QStringLiteral("ID3v1 / ID3v1.1 tag"));
    QWidget* g = gbID3v1Tag;

    lbTitle = MakeLabel(g, "lbTitle", 16, 32, QStringLiteral("Title:"));
    edTitle = MakeEdit(g, "edTitle", 96, 28, QStringLiteral("Title (max. 30 symbols)"));
    lbTitleLeft = MakeLabel(g, "lbTitleLeft", 416, 32, QStringLiteral("...10"));
    lbArtist = MakeLabel(g, "lbArtist", 16, 64, QStringLiteral("Artist:"));
    edArtist = MakeEdit(g, "edArtist", 96, 60, QStringLiteral("Artist (max. 30 symbols)"));
    lbArtistLeft = MakeLabel(g, "lbArtistLeft", 416, 64, QStringLiteral("...10"));
    lbAlbum = MakeLabel(g, "lbAlbum", 16, 96, QStringLiteral("Album:"));
    edAlbum = MakeEdit(g, "edAlbum", 96, 92, QStringLiteral("Album (max. 30 symbols)"));
    lbAlbumLeft = MakeLabel(g, "lbAlbumLeft", 416, 96, QStringLiteral("...10"));
    lbYear = MakeLabel(g, "lbYear", 16, 128, QStringLiteral("Year:"));
    // Position 304, which is the entry "2003".
    cbYear = MakeList(g, "cbYear", 96, 124, 57, YearListEntries(), 2003 - 1699);
    SpeedButton1 = MakeFlatButton(g, "SpeedButton1", 160, 124, 249, QStringLiteral("Clear all fields"),
                                  QStringLiteral("Clear all fields and save changes"));
    lbComment = MakeLabel(g, "lbComment", 16, 160, QStringLiteral("Comment:"));
    edComment = MakeEdit(g, "edComment", 96, 156,
                         QStringLiteral("Your comment (max. 30 symbols if ID3v1 or 28 if ID3v1.1)"));
    edComment->setText(QStringLiteral("Processed by Quillmark"));
    // QLineEdit hands its validator back as const and by its base type. The cast holds because
    // MakeEdit gives each edit a Cp1251LineValidator; the pointer is kept as the comment's limit
    // changes with the tag version.
    commentValidator_ = static_cast<Cp1251LineValidator*>(const_cast<QValidator*>(edComment->validator()));
    lbCommentLeft = MakeLabel(g, "lbCommentLeft", 416, 160, QStringLiteral("...10"));
    lbGenre = MakeLabel(g, "lbGenre", 16, 192, QStringLiteral("Genre:"));
    cbGenre = MakeList(g, "cbGenre", 96, 188, 201, GenreListEntries(), 0);
    cbGenre->setStatusTip(QStringLiteral("Genre"));
    lbTrackNum = MakeLabel(g, "lbTrackNum", 16, 192, QStringLiteral("Track Num.:"));
    cbTrackNum = MakeList(g, "cbTrackNum", 360, 188, 49, TrackListEntries(), 1);
    cbTrackNum->setStatusTip(QStringLiteral("Track number (0 - 255)"));
    // The counters appear only when a text nears its limit. The track label shares its place with
    // the genre label, so it must stay hidden until cbID3v11Click has moved the genre aside.
    for (QWidget* hidden : {static_cast<QWidget*>(lbTitleLeft), static_cast<QWidget*>(lbArtistLeft),
                            static_cast<QWidget*>(lbAlbumLeft), static_cast<QWidget*>(lbCommentLeft),
                            static_cast<QWidget*>(lbTrackNum), static_cast<QWidget*>(cbTrackNum)})
        hidden->hide();

    gbOtherOptions = Make<QGroupBox>(tsSetup, "gbOtherOptions", 8, 240, 425, 121);
    gbOtherOptions->setTitle(QStringLiteral("Other options"));
    QWidget* o = gbOtherOptions;
    cbID3v11 = MakeBox(o, "cbID3v11", 24, QStringLiteral("Write ID3v1.1 tag"),
                       QStringLiteral("Write ID3v1.1 tag instead of ID3v1"), false);
    cbAppendFName = MakeBox(o, "cbAppendFName", 48, QStringLiteral("Append file name and track number to the TAG"),
                            QStringLiteral("Split file name to the Title and Track Number and add to the tag"), true);
    cbTranslitFileName = MakeBox(o, "cbTranslitFileName", 72, QStringLiteral("...And then transliterate file name"),
                                 QStringLiteral("Transliterate file name after writing the tag"), false);
    cbRemoveTags = MakeBox(o, "cbRemoveTags", 96, QStringLiteral("Just remove fuckin' ID3 tags! :)"),
                           QStringLiteral("Remove ID3v1 / ID3v1.1 tags from selected files"), false);

    lbDrop1 = MakeBoldLabel(tsSetup, "lbDrop1", 80, 368, QString::fromLatin1(kDropText));

    // Genre before year, although the year row is higher.
    QWidget* order[] = {edTitle, edArtist, edAlbum, edComment, cbGenre, cbYear, cbTrackNum,
                        cbID3v11, cbAppendFName, cbTranslitFileName, cbRemoveTags};
    // setTabOrder links two widgets at a time, so the 11 controls need 10 calls; the condition i +
    // 1 keeps the last pair inside the array.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

void TfmMain::BuildCoderPage()
{
    GroupBox1 = Make<QGroupBox>(tsCoder, "GroupBox1", 8, 8, 425, 345);
    GroupBox1->setTitle(QStringLiteral("Coder"));
    Label2 = MakeLabel(GroupBox1, "Label2", 16, 24,
                       QStringLiteral("Quillmark can try to determine a coder. However, in some cases it's\n"
                                      "impossible to do it. Drop files onto the program window to see."));
    Label1 = MakeLabel(GroupBox1, "Label1", 16, 64,
                       QStringLiteral("Note: CBR = Constant BitRate, VBR = Variable BitRate"));
    lwFileList = Make<QTreeWidget>(GroupBox1, "lwFileList", 16, 88, 393, 225);
    lwFileList->setHeaderLabels({QStringLiteral("File name"), QStringLiteral("Codec")});
    lwFileList->setColumnWidth(0, 200);
    lwFileList->setColumnWidth(1, 180);
    lwFileList->setRootIsDecorated(false);
    // At most one row can be selected, which is why lwFileListKeyDown looks at the first selected
    // item only.
    lwFileList->setSelectionMode(QAbstractItemView::SingleSelection);
    lwFileList->setStatusTip(QStringLiteral("A list of files. Left column: file name, right column: coder"));
    fileListRows_ = std::make_unique<ListView>(lwFileList);
    sbClearList = MakeFlatButton(GroupBox1, "sbClearList", 16, 320, 393, QStringLiteral("Clear list"),
                                 QStringLiteral("Clear the list"));
    lbDrop2 = MakeBoldLabel(tsCoder, "lbDrop2", 80, 368, QString::fromLatin1(kDropText));
}

// Everything here is static, so no pointers are kept in members; the widgets live as long as the
// page that owns them.
void TfmMain::BuildAboutPage()
{
    MakeBoldLabel(tsAbout, "lbAboutHeading", 144, 16, QStringLiteral("About ID3 Quillmark:"));
    auto* info = Make<QGroupBox>(tsAbout, "gbInfo", 8, 40, 449, 321);
    info->setTitle(QStringLiteral("Info"));
    MakePicture(info, "imLogo", 16, 32, 96, 96, ":/pictures/logo.svg");
    MakePicture(info, "imMaker", 16, 144, 96, 28, ":/pictures/maker.svg");
    MakePicture(info, "imPlayer", 16, 200, 96, 32, ":/pictures/player.svg");

    QLabel* description = MakeLabel(info, "lbDescription", 128, 28,
                                    QStringLiteral("ID3 Quillmark writes ID3v1 and ID3v1.1 tags into\n"
                                                   "many MP3 files at once. Set the fields, drop the\n"
                                                   "files, done. It can take titles and track numbers\n"
                                                   "from file names and transliterate Cyrillic names\n"
                                                   "into Latin letters."));
    QFont italic = description->font();
    italic.setItalic(true);
    description->setFont(italic);
    description->adjustSize();
    MakeLabel(info, "lbCredits", 128, 120, QStringLiteral("By the Quillmark developers, Velmora Software."));
    MakeLabel(info, "lbLibraries", 128, 148,
              QStringLiteral("Made with three libraries of our own:\n"
                             "ID3v1 (the tag), Translit (the transliteration)\n"
                             "and MP3Codecs (the coder guess).\n"
                             "Runs on Linux desktops with X11 or Wayland."));
    MakeLabel(info, "lbGenres", 128, 224,
              QStringLiteral("The genre list is the classic ID3v1 list of\n"
                             "148 genres, kept as players know it."));
    MakeLabel(info, "lbFeedback", 128, 292, QStringLiteral("Feedback: quillmark@velmora.example"));
}

// Each handler is wrapped in Guarded, so that an exception derived from std::exception, such as a
// failed settings write, does not travel through Qt's signal dispatch, which is not made for
// exceptions.
void TfmMain::ConnectHandlers()
{
    connect(edTitle, &QLineEdit::textChanged, this, [this] { Guarded([this] { edTitleChange(); }); });
    connect(edArtist, &QLineEdit::textChanged, this, [this] { Guarded([this] { edArtistChange(); }); });
    connect(edAlbum, &QLineEdit::textChanged, this, [this] { Guarded([this] { edAlbumChange(); }); });
    connect(edComment, &QLineEdit::textChanged, this, [this] { Guarded([this] { edCommentChange(); }); });
    // activated comes from the user only: the program's own setCurrentIndex runs no handler.
    connect(cbYear, &QComboBox::activated, this, [this] { Guarded([this] { cbYearChange(); }); });
    connect(cbGenre, &QComboBox::activated, this, [this] { Guarded([this] { cbGenreChange(); }); });
    connect(cbTrackNum, &QComboBox::activated, this, [this] { Guarded([this] { cbTrackNumChange(); }); });
    // toggled, not clicked: the program's own changes of a box run its handler as a click would.
    connect(cbID3v11, &QCheckBox::toggled, this, [this] { Guarded([this] { cbID3v11Click(); }); });
    connect(cbAppendFName, &QCheckBox::toggled, this, [this] { Guarded([this] { cbAppendFNameClick(); }); });
    connect(cbTranslitFileName, &QCheckBox::toggled, this, [this] { Guarded([this] { cbTranslitFileNameClick(); }); });
    connect(cbRemoveTags, &QCheckBox::toggled, this, [this] { Guarded([this] { cbRemoveTagsClick(); }); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButton1Click(); }); });
    connect(sbClearList, &QToolButton::clicked, this, [this] { Guarded([this] { sbClearListClick(); }); });
}

// ---------------------------------------------------------------------------------------------
// Handler plumbing

void TfmMain::Guarded(const std::function<void()>& handler)
{
    // A positive depth means that one of the program's setters is on the stack below Qt's signal
    // code. The error is parked here and thrown by RethrowPending after Qt has returned. Only the
    // first one is kept, as it is the one that explains the failure.
    if (programChangeDepth_ > 0) {
        try {
            handler();
        } catch (...) {
            if (!pendingError_)
                pendingError_ = std::current_exception();
        }
        return;
    }
    // At depth zero the user caused the signal and there is no caller to tell, so the error goes
    // into a message box.
    try {
        handler();
    } catch (const std::exception& error) {
        ShowGeneralError(error);
    }
}

void TfmMain::ShowGeneralError(const std::exception& error)
{
    // The exception text is taken as UTF-8 and converted, because Show expects Windows-1251 like
    // all texts of the core.
    messageBox_.Show(Utf8ToCp1251(error.what()), kApplicationTitle, MessageIcon::Error, MessageButtons::Ok);
}

void TfmMain::RethrowPending()
{
    // The exchange empties the member before the throw, so the same error can't surface again at a
    // later, unrelated change.
    if (pendingError_)
        std::rethrow_exception(std::exchange(pendingError_, nullptr));
}

// Setters nest: LoadSettings checks cbID3v11, whose handler calls this function at depth 1. If the
// write then fails, the error is thrown here into that handler, caught by its Guarded at depth 1,
// thrown again by SetBoxChecked and so reaches LoadSettings. A depth counter is needed for this,
// as a plain flag would be cleared by the inner setter.
void TfmMain::SetEditText(QLineEdit* edit, const QString& text)
{
    ++programChangeDepth_;
    edit->setText(text);  // runs the change handler when the text differs
    --programChangeDepth_;
    RethrowPending();
}

void TfmMain::SetBoxChecked(QCheckBox* box, bool checked)
{
    ++programChangeDepth_;
    box->setChecked(checked);  // runs the click handler when the state differs
    --programChangeDepth_;
    RethrowPending();
}

// ---------------------------------------------------------------------------------------------
// Handlers

void TfmMain::FormCreate()
{
    // A failed load is reported but does not stop the construction. Controls that the load had not
    // yet reached keep the state they were built with.
    try {
        LoadSettings();
    } catch (const std::exception& error) {
        ShowGeneralError(error);
    }
}

// Runs at start-up and again whenever the removal box changes. Setting a control runs its handler
// if the value differs, so the loaded texts and checks are written back through SettingsFile_ on
// the way.
void TfmMain::LoadSettings()
{
    SettingsFile_ = std::make_unique<SettingsFile>(settingsPath_);
    // A copy, not a reference: setting the removal box below runs its click handler, which loads
    // anew and replaces SettingsFile_ while this load still reads.
    const SettingsFile file = *SettingsFile_;

    SetEditText(edTitle, FromCp1251(file.ReadString(Setting::Title)));
    SetEditText(edArtist, FromCp1251(file.ReadString(Setting::Artist)));
    SetEditText(edAlbum, FromCp1251(file.ReadString(Setting::Album)));
    SetEditText(edComment, FromCp1251(file.ReadString(Setting::Comment)));

    // A position outside its list (a hand-edited file) selects the setting's default.
    const auto select = [&file](QComboBox* list, Setting setting) {
        // ReadInteger's value passes through ListPosition before it is used, so the list gets a
        // position chosen for that setting.
        list->setCurrentIndex(ListPosition(setting, file.ReadInteger(setting)));
    };
    select(cbGenre, Setting::Genre);
    select(cbYear, Setting::Year);
    select(cbTrackNum, Setting::TrackNumber);

    // The comment must be in its edit before this box is set. If the box goes from unchecked to
    // checked, its handler cuts a comment of 30 characters to 28.
    SetBoxChecked(cbID3v11, file.ReadBool(Setting::WriteID3v11));
    SetBoxChecked(cbAppendFName, file.ReadBool(Setting::AppendFileName));
    SetBoxChecked(cbTranslitFileName, file.ReadBool(Setting::TranslitFileName));
    // This comes last because its handler starts a whole nested load. That load reads the value
    // the box already shows, so toggled is not raised again and the nesting ends there.
    SetBoxChecked(cbRemoveTags, file.ReadBool(Setting::RemoveTags));

    // Setting cbAppendFName is not enough: it is built checked, so loading true raises no signal
    // and cbAppendFNameClick doesn't run. The title's state is therefore set here directly.
    const bool titleFromNames = file.ReadBool(Setting::AppendFileName);
    edTitle->setEnabled(!titleFromNames);
    lbTitle->setEnabled(!titleFromNames);
}

void TfmMain::WriteText(Setting setting, QLineEdit* edit)
{
    SettingsFile_->WriteString(setting, ToCp1251(edit->text()));
}

void TfmMain::UpdateCounter(QLineEdit* edit, QLabel* counter, int limit)
{
    const int length = static_cast<int>(edit->text().size());
    // With a limit of 30 the counter appears at 20 characters as "...10" and reaches "...0" at 30.
    // A longer stored text gives a negative number: 35 characters show "...-5".
    counter->setVisible(length >= limit - 10);
    counter->setText(QStringLiteral("...%1").arg(limit - length));
    counter->adjustSize();
}

void TfmMain::edTitleChange()
{
    WriteText(Setting::Title, edTitle);
    UpdateCounter(edTitle, lbTitleLeft, 30);
}

void TfmMain::edArtistChange()
{
    WriteText(Setting::Artist, edArtist);
    UpdateCounter(edArtist, lbArtistLeft, 30);
}

void TfmMain::edAlbumChange()
{
    WriteText(Setting::Album, edAlbum);
    UpdateCounter(edAlbum, lbAlbumLeft, 30);
}

void TfmMain::edCommentChange()
{
    WriteText(Setting::Comment, edComment);
    // The box is asked rather than a constant, as the ID3v1.1 tag leaves two characters fewer for
    // the comment; the counter then appears at 18 characters instead of 20.
    UpdateCounter(edComment, lbCommentLeft, cbID3v11->isChecked() ? 28 : 30);
}

void TfmMain::cbYearChange()
{
    SettingsFile_->WriteInteger(Setting::Year, cbYear->currentIndex());
}

void TfmMain::cbGenreChange()
{
    SettingsFile_->WriteInteger(Setting::Genre, cbGenre->currentIndex());
}

void TfmMain::cbTrackNumChange()
{
    SettingsFile_->WriteInteger(Setting::TrackNumber, cbTrackNum->currentIndex());
}

void TfmMain::cbID3v11Click()
{
    const bool v11 = cbID3v11->isChecked();
    lbTrackNum->setVisible(v11);
    cbTrackNum->setVisible(v11);
    SettingsFile_->WriteBool(Setting::WriteID3v11, v11);

    if (v11) {
        // The track row takes the left half of the genre row.
        lbGenre->move(156, lbGenre->y());
        cbGenre->move(209, cbGenre->y());
        cbTrackNum->move(96, cbTrackNum->y());
        lbTrackNum->move(16, lbTrackNum->y());
        commentLimit_ = 28;
        commentValidator_->setLimit(commentLimit_);
        // The lower limit alone would let the longer text stand, so it is cut here. If that
        // changes the text, edCommentChange stores the shortened comment; switching back to ID3v1
        // does not bring the lost characters back.
        SetEditText(edComment, edComment->text().left(28));
    } else {
        lbGenre->move(16, lbGenre->y());
        cbGenre->move(96, cbGenre->y());
        commentLimit_ = 30;
        commentValidator_->setLimit(commentLimit_);
    }
    // The cut can end right after a space. A text whose 28th character is its only trailing space
    // shrinks to 27 here, and the counter below then shows "...1".
    SetEditText(edComment, FromCp1251(TrimRight(ToCp1251(edComment->text()))));
    // The counter's visibility changes only with the comment's text, in edCommentChange.
    lbCommentLeft->setText(QStringLiteral("...%1").arg(commentLimit_ - edComment->text().size()));
    lbCommentLeft->adjustSize();
}

void TfmMain::cbAppendFNameClick()
{
    const bool titleFromNames = cbAppendFName->isChecked();
    SettingsFile_->WriteBool(Setting::AppendFileName, titleFromNames);
    // While titles come from the file names, a typed title is locked; its text stays in the edit
    // and in the settings.
    edTitle->setEnabled(!titleFromNames);
    lbTitle->setEnabled(!titleFromNames);
}

void TfmMain::cbTranslitFileNameClick()
{
    SettingsFile_->WriteBool(Setting::TranslitFileName, cbTranslitFileName->isChecked());
}

void TfmMain::cbRemoveTagsClick()
{
    const bool removing = cbRemoveTags->isChecked();
    // The new state has to be written before LoadSettings below, which reads the settings anew and
    // sets this same box from them.
    SettingsFile_->WriteBool(Setting::RemoveTags, removing);
    for (QGroupBox* group : {gbID3v1Tag, gbOtherOptions}) {
        // Only direct children are switched, which covers the controls of both groups but not the
        // inner parts of the lists.
        for (QWidget* control : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            control->setEnabled(!removing);
    }
    // When removal is turned off, the loop has just enabled every control, including the title.
    // The reload then disables the title again if names are to supply it, so it must follow the
    // loop.
    LoadSettings();
    // The box lies in gbOtherOptions and was disabled with the rest; without this line removal
    // could not be turned off again.
    cbRemoveTags->setEnabled(true);
}

void TfmMain::SpeedButton1Click()
{
    if (messageBox_.Show("Do you really want to reset all fields and save changes?", "Confirm", MessageIcon::Question,
                         MessageButtons::YesNo) != MessageAnswer::Yes)
        return;
    // The write after each edit is not redundant: an edit that is already empty raises no
    // textChanged, so its handler would store nothing.
    SetEditText(edTitle, QString());
    SettingsFile_->WriteString(Setting::Title, "");
    SetEditText(edArtist, QString());
    SettingsFile_->WriteString(Setting::Artist, "");
    SetEditText(edAlbum, QString());
    SettingsFile_->WriteString(Setting::Album, "");
    // Setting a position from the program does not raise activated, so the write that follows is
    // what saves it. Position 0 is the blank entry for the year and the track; the check boxes are
    // left as they are.
    cbYear->setCurrentIndex(0);
    SettingsFile_->WriteInteger(Setting::Year, 0);
    SetEditText(edComment, QString());
    SettingsFile_->WriteString(Setting::Comment, "");
    cbTrackNum->setCurrentIndex(0);
    SettingsFile_->WriteInteger(Setting::TrackNumber, 0);
    cbGenre->setCurrentIndex(0);
    SettingsFile_->WriteInteger(Setting::Genre, 0);
}

void TfmMain::sbClearListClick()
{
    if (messageBox_.Show("Do you really want to clear the file list?", "Confirm", MessageIcon::Question,
                         MessageButtons::YesNo) == MessageAnswer::Yes)
        lwFileList->clear();
}

void TfmMain::lwFileListKeyDown(int key)
{
    if (key != Qt::Key_Delete)
        return;
    const QList<QTreeWidgetItem*> selected = lwFileList->selectedItems();
    // Deleting an item also takes it out of its tree, so no separate removal is needed.
    if (!selected.isEmpty())
        delete selected.first();
}

void TfmMain::ApplicationEventsHint(const QString& hint)
{
    // In a hint of the form "short|long" only the part after the first bar is shown: "Clear|Clear
    // the list" gives "Clear the list". A hint without a bar is shown whole, and an empty one
    // clears the status bar.
    const auto bar = hint.indexOf(QChar('|'));
    StatusBar->showMessage(bar >= 0 ? hint.mid(bar + 1) : hint);
}

// ---------------------------------------------------------------------------------------------
// Drops

TagSettings TfmMain::CurrentTagSettings() const
{
    TagSettings settings;
    settings.title = ToCp1251(edTitle->text());
    settings.artist = ToCp1251(edArtist->text());
    settings.album = ToCp1251(edAlbum->text());
    settings.comment = ToCp1251(edComment->text());
    // currentIndex is -1 when nothing is selected; this turns it into position 0, so the job never
    // gets a negative index.
    settings.yearIndex = std::max(0, cbYear->currentIndex());
    settings.genreIndex = std::max(0, cbGenre->currentIndex());
    settings.trackIndex = std::max(0, cbTrackNum->currentIndex());
    settings.writeV11 = cbID3v11->isChecked();
    settings.appendFileName = cbAppendFName->isChecked();
    settings.translitFileName = cbTranslitFileName->isChecked();
    settings.removeTags = cbRemoveTags->isChecked();
    return settings;
}

void TfmMain::DropPaths(std::vector<std::string> hostPaths)
{
    // The list is replaced, not extended, so paths of an earlier drop are not handled a second
    // time.
    DroppedFiles_.Replace(std::move(hostPaths));
    CatcherDropFiles();
}

void TfmMain::CatcherDropFiles()
{
    const QWidget* page = PageControl->currentWidget();
    // The page is read when the job starts, not at the moment of the drop. A page that is neither
    // Coders nor About counts as Setup.
    const ActivePage active = page == tsCoder ? ActivePage::Coders : page == tsAbout ? ActivePage::About : ActivePage::Setup;
    // The settings are gathered once for the whole drop, before the first file is handled, so all
    // its files get the same ones.
    HandleDroppedFiles(active, CurrentTagSettings(), DroppedFiles_, messageBox_, *fileListRows_);
}

void TfmMain::dragEnterEvent(QDragEnterEvent* event)
{
    // The same test as in dragMoveEvent and dropEvent: data without a local file is not accepted,
    // and the source can show that it can't be dropped here.
    if (!LocalPathsOf(event->mimeData()).empty())
        event->acceptProposedAction();
}

void TfmMain::dragMoveEvent(QDragMoveEvent* event)
{
    if (!LocalPathsOf(event->mimeData()).empty())
        event->acceptProposedAction();
}

void TfmMain::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths = LocalPathsOf(event->mimeData());
    if (paths.empty())
        return;
    event->acceptProposedAction();
    // The job and its boxes run once the file manager has been told the drop is done, so that a
    // modal box never holds the drag open. The window is neither raised nor activated.
    QTimer::singleShot(0, this, [this, paths = std::move(paths)]() mutable { DropPaths(std::move(paths)); });
}

// ---------------------------------------------------------------------------------------------
// Keys in the list, and the hint of the control under the mouse

bool TfmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lwFileList && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete) {
            // Returning true afterwards keeps the key from the tree's own handling.
            lwFileListKeyDown(key->key());
            return true;
        }
    }
    if (event->type() == QEvent::Enter && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // Message boxes and the drop-down lists are windows of their own, so entering them does
        // not change the hint.
        if (widget->window() == this) {
            // One mouse move enters the outer widgets first and the one under the mouse last;
            // the hint is taken once they all have been entered.
            lastEntered_ = widget;
            // The flag allows one queued update at a time, however many widgets a single mouse
            // move enters; later entries only replace lastEntered_.
            if (!hintUpdateQueued_) {
                hintUpdateQueued_ = true;
                QTimer::singleShot(0, this, [this] { UpdateHintUnderMouse(); });
            }
        }
    }
    if (event->type() == QEvent::ToolTip && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this)
        return true;  // hints go to the status bar, never into tooltips
    return QWidget::eventFilter(watched, event);
}

void TfmMain::UpdateHintUnderMouse()
{
    // Cleared first, so that the next Enter event can queue an update again.
    hintUpdateQueued_ = false;
    QString hint;
    // The innermost widget often has no hint of its own. Over the rows of the file list the mouse
    // is on an inner widget of the tree, and the walk to the parents finds the tree's hint. If
    // there is none up to the window, the hint is empty.
    for (QWidget* w = lastEntered_; w != nullptr && w != this; w = w->parentWidget()) {
        if (!w->statusTip().isEmpty()) {
            hint = w->statusTip();
            break;
        }
    }
    // Moving between parts of the same control leaves the status bar alone, so its text is written
    // only when the hint really changes.
    if (hint == currentHint_)
        return;
    currentHint_ = hint;
    ApplicationEventsHint(hint);
}

} // namespace quillmark
