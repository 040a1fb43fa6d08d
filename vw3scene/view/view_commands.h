// The commands of the model view (WM_COMMAND identifiers a host puts in its menus and asks the
// states of), the private messages it answers besides the viewer records, and the printing
// services its print command runs through.
#pragma once

#include <cstdint>

class D3Document;
class D3OGLView;
class ViewProjection;

enum : uint32_t {
  CM_VIEW_END_PROCESS = 20033,
  CM_VIEW_PRINT = 6002,
  CM_VIEW_PROCESS_MOVE = 6010, // toggles process 1539
  CM_VIEW_REFRESH = 6012,
  CM_VIEW_PROCESS_TURN = 6018, // toggles process 1536
  CM_VIEW_ZOOM_IN = 6020,      // zoom x 1.2
  CM_VIEW_ZOOM_OUT = 6022,     // zoom x 0.8
  CM_VIEW_FIT = 6024,
  CM_VIEW_ROTATE_LEFT = 6026,   // +90 degrees about the view's Z
  CM_VIEW_ROTATE_RIGHT = 6028,  // -90 degrees
  CM_VIEW_PROCESS_ZOOM = 6040,  // toggles process 1540
  CM_VIEW_PROCESS_1542 = 6042,  // toggles process 1542
  CM_VIEW_ORIENTATION_1 = 6054, // orientation n is 6054 + 2 (n - 1), up to 6066 for 7
  CM_VIEW_ORIENTATION_7 = 6066,
  CM_VIEW_PROCESS_1541 = 6070, // toggles process 1541
  CM_VIEW_TURN_PLUS_10 = 6072, // about the view's Z through the model's centre
  CM_VIEW_TURN_MINUS_10 = 6074,
  CM_VIEW_TURN_PLUS_90 = 6076,
  CM_VIEW_TURN_MINUS_90 = 6078,
  CM_VIEW_MODE_WIRE = 6142, // render mode n is 6142 + 2 n, up to 6148 for shaded
  CM_VIEW_MODE_BACKGROUND = 6144,
  CM_VIEW_MODE_HIDDEN = 6146,
  CM_VIEW_MODE_SHADED = 6148,
  CM_VIEW_PERSPECTIVE = 6150,
  CM_VIEW_EXPLODED = 6152,
};

enum : uint32_t {
  WM_VIEW_COLOURS_CHANGED = 0x601, // the work-window colour changed: the list is rebuilt
  WM_VIEW_TO_PARENT_1 = 0x700,     // handed on to the parent window unchanged
  WM_VIEW_TO_PARENT_2 = 0x701,
};

// The list builder page output calls while it renders a page: smooth shading and a new display
// list of the model built in the current rendering context (BuildDisplayList(0)); 0 without a view.
using PageListBuilder = unsigned (*)(D3OGLView* view);
unsigned BuildPageDisplayList(D3OGLView* view);

// What the print command runs through, in order: the document given the builder and the view, the
// print view made for the document and the view's projection, run until the user is done and
// deleted, and the document's builder and view cleared (both null). A service left null is passed
// over. Installed at first: the document's SetPrinterDataA with the view's page list builder, and
// the print library's print view printing onto its print target (SetPrintTarget).
struct ViewPrinting {
  void (*setPrinterData)(D3Document& document, PageListBuilder builder, D3OGLView* view) = nullptr;
  void (*runPrintView)(D3Document& document, ViewProjection* projection) = nullptr;
};
// Installs `printing` and gives the services installed before.
ViewPrinting SetViewPrinting(const ViewPrinting& printing);
