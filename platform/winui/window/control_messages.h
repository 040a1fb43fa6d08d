// Styles of the standard controls (the low word of a control's window style) and the messages
// that work them.
#pragma once

#include <cstdint>

enum : uint32_t {
  ES_LEFT = 0x0000,
  ES_MULTILINE = 0x0004,
  ES_PASSWORD = 0x0020,
  ES_AUTOVSCROLL = 0x0040,
  ES_AUTOHSCROLL = 0x0080,
  ES_READONLY = 0x0800,
  ES_WANTRETURN = 0x1000,

  BS_PUSHBUTTON = 0x0000,
  BS_DEFPUSHBUTTON = 0x0001,
  BS_CHECKBOX = 0x0002,
  BS_AUTOCHECKBOX = 0x0003,
  BS_RADIOBUTTON = 0x0004,
  BS_3STATE = 0x0005,
  BS_AUTO3STATE = 0x0006,
  BS_GROUPBOX = 0x0007,
  BS_AUTORADIOBUTTON = 0x0009,
  BS_TYPEMASK = 0x000F,

  SS_LEFT = 0x0000,
  SS_CENTER = 0x0001,
  SS_RIGHT = 0x0002,
  SS_BLACKFRAME = 0x0007,
  SS_ETCHEDHORZ = 0x0010,
  SS_ETCHEDVERT = 0x0011,
  SS_ETCHEDFRAME = 0x0012,
  SS_TYPEMASK = 0x001F,

  CBS_SIMPLE = 0x0001,
  CBS_DROPDOWN = 0x0002,
  CBS_DROPDOWNLIST = 0x0003,
  CBS_TYPEMASK = 0x0003,
  CBS_AUTOHSCROLL = 0x0040,
  CBS_SORT = 0x0100,

  LBS_NOTIFY = 0x0001,
  LBS_SORT = 0x0002,
  LBS_MULTIPLESEL = 0x0008,
  LBS_EXTENDEDSEL = 0x0800,
};

// Edit messages.
enum : uint32_t {
  EM_GETSEL = 0x00B0, // wParam, lParam: int32_t* for the start and end (either may be null)
  EM_SETSEL = 0x00B1, // start, end; end -1: to the end of the text
  EM_GETMODIFY = 0x00B8,
  EM_SETMODIFY = 0x00B9,
  EM_LIMITTEXT = 0x00C5, // the limit counting the terminating zero; 0: none
  EM_SETREADONLY = 0x00CF,
};

// Button messages; checks are BST_*.
enum : uint32_t { BM_GETCHECK = 0x00F0, BM_SETCHECK = 0x00F1, BM_SETSTYLE = 0x00F4, BM_CLICK = 0x00F5 };
enum : int32_t { BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2 };

// Combo-box messages.
enum : uint32_t {
  CB_LIMITTEXT = 0x0141,
  CB_ADDSTRING = 0x0143,
  CB_DELETESTRING = 0x0144,
  CB_GETCOUNT = 0x0146,
  CB_GETCURSEL = 0x0147,
  CB_GETLBTEXT = 0x0148,
  CB_INSERTSTRING = 0x014A,
  CB_RESETCONTENT = 0x014B,
  CB_SETCURSEL = 0x014E,
  CB_SHOWDROPDOWN = 0x014F,
  CB_GETDROPPEDSTATE = 0x0157,
  CB_FINDSTRINGEXACT = 0x0158,
};

// List-box messages.
enum : uint32_t {
  LB_ADDSTRING = 0x0180,
  LB_INSERTSTRING = 0x0181,
  LB_DELETESTRING = 0x0182,
  LB_RESETCONTENT = 0x0184,
  LB_SETSEL = 0x0185,
  LB_SETCURSEL = 0x0186,
  LB_GETSEL = 0x0187,
  LB_GETCURSEL = 0x0188,
  LB_GETTEXT = 0x0189,
  LB_GETCOUNT = 0x018B,
  LB_GETSELCOUNT = 0x0190,
  LB_GETSELITEMS = 0x0191, // wParam: room, lParam: int32_t* receiving the indexes
};

// Answers of combo and list boxes for "no item" and for a refused call.
enum : int32_t { CB_ERR = -1, LB_ERR = -1 };
