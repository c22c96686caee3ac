// SPDX-License-Identifier: MIT
#include "window/Controls.h"

#include "platform/HostSystem.h"
#include "processing/Genres.h"
#include "processing/ListPositions.h"

#include <stdexcept>

namespace quillmark {
namespace {

using C = Control;
using K = ControlKind;

// The About page's note on the libraries ends with the systems this build runs on.
constexpr const char* kLibrariesNote = kWindowsHost ? "Made with three libraries of our own:\r\n"
                                                      "ID3v1 (the tag), Translit (the transliteration)\r\n"
                                                      "and MP3Codecs (the coder guess).\r\n"
                                                      "Runs on Windows 7, 8, 8.1, 10 and 11."
                                                    : "Made with three libraries of our own:\r\n"
                                                      "ID3v1 (the tag), Translit (the transliteration)\r\n"
                                                      "and MP3Codecs (the coder guess).\r\n"
                                                      "Runs on Linux desktops with X11 or Wayland.";

constexpr char kDropText[] = "DRAG'N'DROP YOUR MP3'S ONTO THIS FORM";

// clang-format off
constexpr std::array<ControlInfo, kControlCount> kControls{{
    {C::None, "", K::Label, C::None, 0, 0, 0, 0, "", "", false, 0},
    {C::fmMain, "fmMain", K::Window, C::None, 0, 0, kClientWidth, kClientHeight, kWindowCaption, "", true, 0},
    {C::PageControl, "PageControl", K::Pages, C::fmMain, 0, 0, 475, 412, "", "", true, 0},
    {C::StatusBar, "StatusBar", K::StatusBar, C::fmMain, 0, 412, 475, 19, kStatusStartText, "", true, 0},

    {C::tsSetup, "tsSetup", K::Page, C::PageControl, 0, 0, -1, -1, "ID3v1 setup", "", true, 0},
    {C::gbID3v1Tag, "gbID3v1Tag", K::GroupBox, C::tsSetup, 8, 8, 457, 225, "ID3v1 / ID3v1.1 tag", "", true, 0},
    {C::lbTitle, "lbTitle", K::Label, C::gbID3v1Tag, 16, 32, -1, -1, "Title:", "", true, 0},
    {C::edTitle, "edTitle", K::Edit, C::gbID3v1Tag, 96, 28, 313, 21, "", "Title (max. 30 symbols)", true, 0},
    {C::lbTitleLeft, "lbTitleLeft", K::Label, C::gbID3v1Tag, 416, 32, -1, -1, "...10", "", false, 0},
    {C::lbArtist, "lbArtist", K::Label, C::gbID3v1Tag, 16, 64, -1, -1, "Artist:", "", true, 0},
    {C::edArtist, "edArtist", K::Edit, C::gbID3v1Tag, 96, 60, 313, 21, "", "Artist (max. 30 symbols)", true, 0},
    {C::lbArtistLeft, "lbArtistLeft", K::Label, C::gbID3v1Tag, 416, 64, -1, -1, "...10", "", false, 0},
    {C::lbAlbum, "lbAlbum", K::Label, C::gbID3v1Tag, 16, 96, -1, -1, "Album:", "", true, 0},
    {C::edAlbum, "edAlbum", K::Edit, C::gbID3v1Tag, 96, 92, 313, 21, "", "Album (max. 30 symbols)", true, 0},
    {C::lbAlbumLeft, "lbAlbumLeft", K::Label, C::gbID3v1Tag, 416, 96, -1, -1, "...10", "", false, 0},
    {C::lbYear, "lbYear", K::Label, C::gbID3v1Tag, 16, 128, -1, -1, "Year:", "", true, 0},
    {C::cbYear, "cbYear", K::List, C::gbID3v1Tag, 96, 124, 57, 21, "", "", true, PositionOfYear(2003)},
    {C::SpeedButton1, "SpeedButton1", K::FlatButton, C::gbID3v1Tag, 160, 124, 249, 20, "Clear all fields",
     "Clear all fields and save changes", true, 0},
    {C::lbComment, "lbComment", K::Label, C::gbID3v1Tag, 16, 160, -1, -1, "Comment:", "", true, 0},
    {C::edComment, "edComment", K::Edit, C::gbID3v1Tag, 96, 156, 313, 21, "Processed by Quillmark",
     "Your comment (max. 30 symbols if ID3v1 or 28 if ID3v1.1)", true, 0},
    {C::lbCommentLeft, "lbCommentLeft", K::Label, C::gbID3v1Tag, 416, 160, -1, -1, "...10", "", false, 0},
    {C::lbGenre, "lbGenre", K::Label, C::gbID3v1Tag, 16, 192, -1, -1, "Genre:", "", true, 0},
    {C::cbGenre, "cbGenre", K::List, C::gbID3v1Tag, 96, 188, 201, 21, "", "Genre", true, 0},
    {C::lbTrackNum, "lbTrackNum", K::Label, C::gbID3v1Tag, 16, 192, -1, -1, "Track Num.:", "", false, 0},
    {C::cbTrackNum, "cbTrackNum", K::List, C::gbID3v1Tag, 360, 188, 49, 21, "", "Track number (0 - 255)", false, 1},
    {C::gbOtherOptions, "gbOtherOptions", K::GroupBox, C::tsSetup, 8, 240, 425, 121, "Other options", "", true, 0},
    {C::cbID3v11, "cbID3v11", K::CheckBox, C::gbOtherOptions, 16, 24, -1, -1, "Write ID3v1.1 tag",
     "Write ID3v1.1 tag instead of ID3v1", true, 0},
    {C::cbAppendFName, "cbAppendFName", K::CheckBox, C::gbOtherOptions, 16, 48, -1, -1,
     "Append file name and track number to the TAG",
     "Split file name to the Title and Track Number and add to the tag", true, 1},
    {C::cbTranslitFileName, "cbTranslitFileName", K::CheckBox, C::gbOtherOptions, 16, 72, -1, -1,
     "...And then transliterate file name", "Transliterate file name after writing the tag", true, 0},
    {C::cbRemoveTags, "cbRemoveTags", K::CheckBox, C::gbOtherOptions, 16, 96, -1, -1,
     "Just remove fuckin' ID3 tags! :)", "Remove ID3v1 / ID3v1.1 tags from selected files", true, 0},
    {C::lbDrop1, "lbDrop1", K::BoldLabel, C::tsSetup, 80, 368, -1, -1, kDropText, "", true, 0},

    {C::tsCoder, "tsCoder", K::Page, C::PageControl, 0, 0, -1, -1, "Coders", "", true, 0},
    {C::GroupBox1, "GroupBox1", K::GroupBox, C::tsCoder, 8, 8, 425, 345, "Coder", "", true, 0},
    {C::Label2, "Label2", K::Label, C::GroupBox1, 16, 24, -1, -1,
     "Quillmark can try to determine a coder. However, in some cases it's\r\n"
     "impossible to do it. Drop files onto the program window to see.", "", true, 0},
    {C::Label1, "Label1", K::Label, C::GroupBox1, 16, 64, -1, -1,
     "Note: CBR = Constant BitRate, VBR = Variable BitRate", "", true, 0},
    {C::lwFileList, "lwFileList", K::ListView, C::GroupBox1, 16, 88, 393, 225, "",
     "A list of files. Left column: file name, right column: coder", true, 0},
    {C::sbClearList, "sbClearList", K::FlatButton, C::GroupBox1, 16, 320, 393, 20, "Clear list", "Clear the list",
     true, 0},
    {C::lbDrop2, "lbDrop2", K::BoldLabel, C::tsCoder, 80, 368, -1, -1, kDropText, "", true, 0},

    {C::tsAbout, "tsAbout", K::Page, C::PageControl, 0, 0, -1, -1, "About", "", true, 0},
    {C::lbAboutHeading, "lbAboutHeading", K::BoldLabel, C::tsAbout, 144, 16, -1, -1, "About ID3 Quillmark:", "",
     true, 0},
    {C::gbInfo, "gbInfo", K::GroupBox, C::tsAbout, 8, 40, 449, 321, "Info", "", true, 0},
    {C::imLogo, "imLogo", K::Picture, C::gbInfo, 16, 32, 96, 96, "logo", "", true, 0},
    {C::imMaker, "imMaker", K::Picture, C::gbInfo, 16, 144, 96, 28, "maker", "", true, 0},
    {C::imPlayer, "imPlayer", K::Picture, C::gbInfo, 16, 200, 96, 32, "player", "", true, 0},
    {C::lbDescription, "lbDescription", K::ItalicLabel, C::gbInfo, 128, 28, -1, -1,
     "ID3 Quillmark writes ID3v1 and ID3v1.1 tags into\r\n"
     "many MP3 files at once. Set the fields, drop the\r\n"
     "files, done. It can take titles and track numbers\r\n"
     "from file names and transliterate Cyrillic names\r\n"
     "into Latin letters.", "", true, 0},
    {C::lbCredits, "lbCredits", K::Label, C::gbInfo, 128, 120, -1, -1,
     "By the Quillmark developers, Velmora Software.", "", true, 0},
    {C::lbLibraries, "lbLibraries", K::Label, C::gbInfo, 128, 148, -1, -1, kLibrariesNote, "", true, 0},
    {C::lbGenres, "lbGenres", K::Label, C::gbInfo, 128, 224, -1, -1,
     "The genre list is the classic ID3v1 list of\r\n"
     "148 genres, kept as players know it.", "", true, 0},
    {C::lbFeedback, "lbFeedback", K::Label, C::gbInfo, 128, 292, -1, -1, "Feedback: quillmark@velmora.example", "",
     true, 0},
}};
// clang-format on

// InfoOf indexes the table by the enum's value, and a front end builds containers first.
constexpr bool TableIsInOrder()
{
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        if (static_cast<std::size_t>(kControls[i].control) != i)
            return false;
        if (i > 1 && static_cast<std::size_t>(kControls[i].container) >= i)
            return false;
    }
    return true;
}
static_assert(TableIsInOrder(), "the control table lists every Control in the enum's order, containers first");

} // namespace

const std::array<ControlInfo, kControlCount>& ControlTable()
{
    return kControls;
}

const ControlInfo& InfoOf(Control control)
{
    return kControls.at(static_cast<std::size_t>(control));
}

Control ContainerOf(Control control)
{
    return InfoOf(control).container;
}

const std::array<Control, 11>& FocusOrder()
{
    static constexpr std::array<Control, 11> kOrder{
        Control::edTitle,  Control::edArtist,      Control::edAlbum,            Control::edComment,
        Control::cbGenre,  Control::cbYear,        Control::cbTrackNum,         Control::cbID3v11,
        Control::cbAppendFName, Control::cbTranslitFileName, Control::cbRemoveTags};
    return kOrder;
}

// The lists are as long as the rule that reads a stored position onto them says (ListLength).
std::vector<std::string> ListEntries(Control list)
{
    std::vector<std::string> entries;
    switch (list) {
    case Control::cbYear:
        entries.emplace_back(7, ' ');
        for (int position = 1; position < ListLength(Setting::Year); ++position)
            entries.push_back(std::to_string(YearAtPosition(position)));
        break;
    case Control::cbTrackNum:
        entries.emplace_back(3, ' ');
        for (int track = 1; track < ListLength(Setting::TrackNumber); ++track)
            entries.push_back(std::to_string(track));
        break;
    case Control::cbGenre:
        for (int genre = 0; genre < ListLength(Setting::Genre); ++genre)
            entries.push_back(GenreListEntry(genre));
        break;
    default:
        break;
    }
    return entries;
}

} // namespace quillmark
