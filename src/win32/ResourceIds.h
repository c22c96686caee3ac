// SPDX-License-Identifier: MIT
#ifndef QUILLMARK_WIN32_RESOURCE_IDS_H
#define QUILLMARK_WIN32_RESOURCE_IDS_H
/* Resource identifiers shared by the resource script and the window. */
#define IDI_QUILLMARK 1   /* the program's icon: the first icon, which the shell shows */
#define IDI_LOGO 101      /* the About page's pictures, each at 100, 125, 150 and 200 % */
#define IDI_MAKER 102
#define IDI_PLAYER 103
#endif
