#pragma once
// The child windows of quillmark.exe by their control identifier (GetDlgCtrlID), named as in the
// window's design. Tools and tests outside the process find a control by these numbers, or by
// its name through QUILLMARK_WIN32_CONTROLS.
namespace quillmark::win32ui {

// name, identifier
#define QUILLMARK_WIN32_CONTROLS(X)                                                               \
    X(PageControl, 100) X(StatusBar, 101) X(tsSetup, 102) X(tsCoder, 103) X(tsAbout, 104)         \
    X(gbID3v1Tag, 200) X(lbTitle, 201) X(edTitle, 202) X(lbTitleLeft, 203) X(lbArtist, 204)       \
    X(edArtist, 205) X(lbArtistLeft, 206) X(lbAlbum, 207) X(edAlbum, 208) X(lbAlbumLeft, 209)     \
    X(lbYear, 210) X(cbYear, 211) X(SpeedButton1, 212) X(lbComment, 213) X(edComment, 214)        \
    X(lbCommentLeft, 215) X(lbGenre, 216) X(cbGenre, 217) X(lbTrackNum, 218) X(cbTrackNum, 219)   \
    X(gbOtherOptions, 220) X(cbID3v11, 221) X(cbAppendFName, 222) X(cbTranslitFileName, 223)      \
    X(cbRemoveTags, 224) X(lbDrop1, 225)                                                          \
    X(GroupBox1, 300) X(Label2, 301) X(Label1, 302) X(lwFileList, 303) X(sbClearList, 304)        \
    X(lbDrop2, 305)                                                                               \
    X(lbAboutHeading, 400) X(gbInfo, 401) X(imLogo, 402) X(imMaker, 403) X(imPlayer, 404)         \
    X(lbDescription, 405) X(lbCredits, 406) X(lbLibraries, 407) X(lbGenres, 408) X(lbFeedback, 409)

enum ControlId : int {
#define QUILLMARK_WIN32_CONTROL_ID(name, id) ID_##name = id,
    QUILLMARK_WIN32_CONTROLS(QUILLMARK_WIN32_CONTROL_ID)
#undef QUILLMARK_WIN32_CONTROL_ID
};

} // namespace quillmark::win32ui
