#ifndef QUILLMARK_WIN32_VERSION_H
#define QUILLMARK_WIN32_VERSION_H
/* The program's version, once: the resource script's version information, the manifest and the
   Windows zip's name are all made from these lines (the build checks that they agree with the
   version in CMakeLists.txt). Plain defines, so that the resource compiler can read them. */
#define QUILLMARK_VERSION_MAJOR 0
#define QUILLMARK_VERSION_MINOR 3
#define QUILLMARK_VERSION_PATCH 17
#define QUILLMARK_VERSION_BUILD 1
#define QUILLMARK_VERSION_TEXT "0.3.17.1"

#define QUILLMARK_PRODUCT_NAME "ID3 Quillmark"
#define QUILLMARK_COMPANY_NAME "Velmora Software"
#define QUILLMARK_FILE_DESCRIPTION "ID3 Quillmark: ID3v1 and ID3v1.1 tags for many MP3 files at once"
#endif
