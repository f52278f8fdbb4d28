// Every number the program's resources are known by: menu commands (also
// the tool-bar buttons and their tool-tip strings), menus, accelerators,
// icon, bitmap, palettes, dialogs and their controls, help strings, and the
// ids of the main window's children. The resource scripts include this
// header, and so does the C++, so each number is written here alone.
// Plain #define lines only: the resource compiler reads them too.
#ifndef QMV_RESOURCE_IDS_H
#define QMV_RESOURCE_IDS_H

// Commands of the menus, the accelerators and the tool bar.
#define IDM_OPEN 102
#define IDM_WRITE_BMP 103
#define IDM_PRINT 104
#define IDM_FILE_INFO 105
#define IDM_CONFIGURE 106
#define IDM_ZOOM_IN 107
#define IDM_ZOOM_OUT 108
#define IDM_INC_BRIGHTNESS 109
#define IDM_DEC_BRIGHTNESS 110
#define IDM_INC_CONTRAST 111
#define IDM_DEC_CONTRAST 112
#define IDM_PLAY_BACKWARD 113
#define IDM_STOP_PLAY 114 /* a tool-tip only */
#define IDM_PLAY_STOP 115
#define IDM_NEXT_FRAME 116
#define IDM_PREV_FRAME 117
#define IDM_REWIND 118
#define IDM_GO_TO_FRAME 119
#define IDM_FORWARD_10 126
#define IDM_BACK_10 127
#define IDM_WRITE_PNG 128
#define IDM_WRITE_BIN 129
#define IDM_FIT_WINDOW 130
#define IDM_ACTUAL_SIZE 131
#define IDM_OUTPUT_FOLDER 190
#define IDM_EXPORT_FRAMES 191
#define IDM_OPEN_BESIDE 192 /* the movies shown side by side */
#define IDM_CLOSE_PANE 193
#define IDM_EXIT 200
#define IDM_MENU_BAR 300
#define IDM_TOOL_BAR 301
#define IDM_STATUS_BAR 302
#define IDM_TIMELINE 303
#define IDM_KEEP_SPEED 304
#define IDM_COLOUR_MAP 360
#define IDM_BRIGHTNESS_CONTRAST 361
#define IDM_AUTO_INTENSITY 362
#define IDM_TOOL_POINTER 370 /* the analysis tools: the left button's drag in the image */
#define IDM_TOOL_RECTANGLE 371
#define IDM_TOOL_LINE 372
#define IDM_COPY_REGION_STATS 373
#define IDM_CLEAR_SHAPES 374
#define IDM_TIME_TRACE 375
#define IDM_LINE_PROFILE 376
#define IDM_REGION_TO_PANES 377
#define IDM_STEP_BY_TIME 380
#define IDM_TIME_OFFSET 381
#define IDM_LINK_VIEWS 382
#define IDM_SCROLL_RIGHT 400
#define IDM_SCROLL_DOWN 401
#define IDM_SCROLL_LEFT 402
#define IDM_SCROLL_UP 403
#define IDM_PAGE_RIGHT 404
#define IDM_PAGE_DOWN 405
#define IDM_PAGE_LEFT 406
#define IDM_PAGE_UP 407
#define IDM_RECENT_1 601 /* the recent movies follow it, one number each */
#define IDM_HELP 800
#define IDM_ABOUT 900

// The main menu, the accelerator table, the program icon, the tool-bar
// bitmap and the palettes (resources of type COLMAP).
#define IDR_MAIN_MENU 1000
#define IDR_ACCELERATORS 1003
#define IDI_PROGRAM 1001
#define IDB_TOOL_BAR 700
#define IDR_GREY_COLMAP 100
#define IDR_ENERGY_COLMAP 101
#define IDR_DUV_COLMAP 102

// Children of the main window and of its rebar.
#define IDW_STATUS_BAR 300
#define IDW_TOOL_BAR 500
#define IDW_TIMELINE 501 /* the band's window, also the band's id in the rebar */
#define IDW_TIMELINE_SLIDER 502
#define IDW_IMAGE_VIEW 1001
#define IDW_COLOUR_BAR 1002

// The file information dialog.
#define IDD_FILE_INFO 2000
#define IDC_FILE_INFO_TEXT 100

// The viewer configuration dialog; its palette preview strips are made at
// run time.
#define IDD_CONFIG 3000
#define IDC_CONFIG_RATE 100
#define IDC_CONFIG_ENERGY 201
#define IDC_CONFIG_DUV 202
#define IDC_CONFIG_BACKGROUND 300
#define IDC_CONFIG_BACKGROUND_SHOWN 301
#define IDC_CONFIG_ENERGY_STRIP 1
#define IDC_CONFIG_DUV_STRIP 2

// The go-to-frame dialog.
#define IDD_GO_TO 4000
#define IDC_GO_TO_FIRST_FRAME 101
#define IDC_GO_TO_FRAME 102
#define IDC_GO_TO_LAST_FRAME 103
#define IDC_GO_TO_FIRST_TIME 201
#define IDC_GO_TO_TIME 202
#define IDC_GO_TO_LAST_TIME 203
#define IDC_GO_TO_SLIDER 300

// The brightness and contrast window.
#define IDD_BRIGHTNESS 5000
#define IDC_BRIGHTNESS_PLOT 5010
#define IDC_BRIGHTNESS_LOG 5011
#define IDC_BRIGHTNESS_MIN 5012
#define IDC_BRIGHTNESS_MAX 5013
#define IDC_BRIGHTNESS_AUTO 5014
#define IDC_BRIGHTNESS_FULL 5015
#define IDC_BRIGHTNESS_RESET 5016
#define IDC_BRIGHTNESS_INFO 5017

// The export frames dialog and the window showing the export's progress.
#define IDD_EXPORT_FRAMES 6000
#define IDC_EXPORT_FIRST 6001
#define IDC_EXPORT_LAST 6002
#define IDC_EXPORT_STEP 6003
#define IDC_EXPORT_FORMAT 6004
#define IDC_EXPORT_DISPLAY 6005
#define IDC_EXPORT_FOLDER 6006
#define IDC_EXPORT_BROWSE 6007
#define IDC_EXPORT_NAME 6008
#define IDC_EXPORT_PROBLEM 6009
#define IDC_EXPORT_FRAMES 6010
#define IDD_EXPORT_PROGRESS 6100
#define IDC_EXPORT_PROGRESS_BAR 6101
#define IDC_EXPORT_PROGRESS_DONE 6102
#define IDC_EXPORT_PROGRESS_LEFT 6103

// The time offset dialog.
#define IDD_TIME_OFFSET 7000
#define IDC_TIME_OFFSET_MOVIE 7001
#define IDC_TIME_OFFSET_VALUE 7002
#define IDC_TIME_OFFSET_PROBLEM 7003

// The line profile window's controls.
#define IDC_PROFILE_SAVE 1001
#define IDC_PROFILE_COPY 1002
#define IDC_PROFILE_INFO 1003

// The time trace window's controls.
#define IDC_TRACE_FROM 1101
#define IDC_TRACE_TO 1102
#define IDC_TRACE_COMPUTE 1103
#define IDC_TRACE_CANCEL 1104
#define IDC_TRACE_SAVE 1105
#define IDC_TRACE_COPY 1106
#define IDC_TRACE_PROGRESS 1107
#define IDC_TRACE_STATUS 1108
#define IDC_TRACE_UNREADABLE 1109

// The system's OK and Cancel buttons (IDOK and IDCANCEL), for code that
// does not see the window system's headers.
#define IDC_DIALOG_OK 1
#define IDC_DIALOG_CANCEL 2

// Labels and frames that the program never addresses.
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// The About box.
#define IDD_ABOUT 9000
#define IDC_ABOUT_TITLE 100
#define IDC_ABOUT_LIBRARIES 101
#define IDC_ABOUT_CONTACT 102
#define IDC_ABOUT_VERSION 103

// Help strings of the dialogs' controls (the tool-bar's tool-tips are the
// strings numbered like their commands).
#define IDS_HELP_ENERGY 120
#define IDS_HELP_DUV 121
#define IDS_HELP_BACKGROUND 122
#define IDS_HELP_BACKGROUND_SHOWN 123
#define IDS_HELP_OK 126
#define IDS_HELP_CANCEL 127
#define IDS_HELP_FIRST_FRAME 130
#define IDS_HELP_FRAME 131
#define IDS_HELP_LAST_FRAME 132
#define IDS_HELP_FIRST_TIME 133
#define IDS_HELP_TIME 134
#define IDS_HELP_LAST_TIME 135
#define IDS_HELP_SLIDER 136

#endif
