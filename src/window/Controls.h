// SPDX-License-Identifier: MIT
#pragma once
// The main window's controls: every one once, with its name, kind, container, place, size,
// starting caption or text, starting state and hint. Front ends build their controls from this
// table, and the window model names controls by it when it talks to a front end.
#include "Version.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace quillmark {

// Listed so that a container always comes before what it holds.
enum class Control {
    None,  // no control of the window: the pointer is outside it, or over something not listed here
    fmMain,
    PageControl,
    StatusBar,
    // Page "ID3v1 setup"
    tsSetup,
    gbID3v1Tag,
    lbTitle, edTitle, lbTitleLeft,
    lbArtist, edArtist, lbArtistLeft,
    lbAlbum, edAlbum, lbAlbumLeft,
    lbYear, cbYear, SpeedButton1,
    lbComment, edComment, lbCommentLeft,
    lbGenre, cbGenre, lbTrackNum, cbTrackNum,
    gbOtherOptions,
    cbID3v11, cbAppendFName, cbTranslitFileName, cbRemoveTags,
    lbDrop1,
    // Page "Coders"
    tsCoder,
    GroupBox1, Label2, Label1, lwFileList, sbClearList,
    lbDrop2,
    // Page "About"
    tsAbout,
    lbAboutHeading, gbInfo, imLogo, imMaker, imPlayer, lbDescription, lbCredits, lbLibraries, lbGenres,
    lbFeedback,
};

enum class ControlKind {
    Window,      // fmMain
    Pages,       // a page control; its pages follow as Page entries, in tab order
    Page,
    StatusBar,   // one simple panel
    GroupBox,
    Label,       // sized to its caption; "\r\n" in a caption breaks the line
    BoldLabel,
    ItalicLabel,
    Edit,        // one line, 21 pixels high
    List,        // drop-down list that accepts only its own entries, 21 pixels high, 8 rows when open
    FlatButton,  // flat push button, 20 pixels high, takes no keyboard focus
    CheckBox,    // as wide as its caption, so that all of it answers a click
    ListView,    // report style: the columns of kFileListColumns, one selected row
    Picture,     // a transparent picture; its caption names the picture: "logo", "maker", "player"
};

struct ControlInfo {
    Control control;
    const char* name;       // the control's name, for tools and tests
    ControlKind kind;
    Control container;      // Control::None for the window itself
    int left, top;          // within the container's client area
    int width, height;      // -1: sized to the caption (labels, check boxes) or to the container (pages)
    const char* caption;    // caption, or starting text of an edit; empty for lists (see start)
    const char* hint;       // shown in the status bar while the pointer is over the control; "" for none
    bool visible;           // visible at start
    int start;              // starting entry of a list, state of a check box (1 checked), else 0
};

inline constexpr std::size_t kControlCount = static_cast<std::size_t>(Control::lbFeedback) + 1;

// Every control in the order of Control; entry 0 is Control::None.
const std::array<ControlInfo, kControlCount>& ControlTable();
const ControlInfo& InfoOf(Control control);

// The nearest container of a control that is itself a listed control; Control::None for fmMain.
Control ContainerOf(Control control);

// The keyboard focus order of the "ID3v1 setup" page: the edits, then genre before year (although
// the year row is higher), the track list when shown, then the four option boxes top to bottom.
const std::array<Control, 11>& FocusOrder();

// The entries of the three drop-down lists, in Windows-1251: cbYear (306 entries: seven blanks for
// no year, then "1700" to "2004"), cbTrackNum (256: three blanks for no track, then "1" to "255")
// and cbGenre (the 148 genres, "00 - Blues" to "147 - SynthPop"). Empty for any other control.
// Their numbers and lengths are those of processing/ListPositions.h.
std::vector<std::string> ListEntries(Control list);

// The columns of the list view lwFileList, left to right: the caption (Windows-1251) and the
// width in pixels.
struct ListColumn {
    const char* caption;
    int width;
};
inline constexpr std::array<ListColumn, 2> kFileListColumns{{{"File name", 200}, {"Codec", 180}}};

// Windows-1251 texts of the window that the model shows.
// The version in the caption is the project's own (Version.h, made by CMake).
inline constexpr char kWindowCaption[] = "ID3 Quillmark v" QUILLMARK_VERSION_TEXT " by Velmora Software";
inline constexpr char kApplicationTitle[] = "ID3 Quillmark - Velmora Software";
inline constexpr char kStatusStartText[] = "[Using \"ID3v1\", \"Translit\" and \"MP3Codecs\" libraries by Velmora Software]";
inline constexpr int kClientWidth = 475;
inline constexpr int kClientHeight = 431;

} // namespace quillmark
