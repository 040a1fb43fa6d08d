// The provider's settings under HKEY_CLASSES_ROOT and the logic of its options dialogs: the
// installed document management systems, the host attributes offered for linking, the checks of
// a dialog's OK and the writes that follow. The dialogs themselves are in options_dialogs.h.
// Texts are code-page (CP1251) bytes.
#pragma once

#include <cstdint>
#include <string>

#include "core/containers/parray.h"
#include "odmagate/provider/attr_transfer.h"
#include "platform/winui/base/handles.h"

// The keys of the settings, below HKEY_CLASSES_ROOT.
extern const char* const dmsKey;       // "ODMA32.Vertal5\ODMA32": default value, the chosen DMS
extern const char* const tuningKey;    // "ODMA32.Vertal5\Tuning": default value, "Enable" or not
extern const char* const formatKey;    // "ODMA32.Vertal5\Format": default value, the format
extern const char* const installedKey; // "ODMA32": one subkey per installed DMS
// The format when none is set, and the caption of the options dialogs.
extern const char* const defaultFormat;  // "%s=%s"
extern const char* const optionsCaption; // "Vertal.ODMA Connection Manager"
// The formats the options offer, in order.
extern const char* const offeredFormats[5];

// One installed document management system.
struct ItemDMS {
  std::string id;
  std::string displayName;
};

// One host attribute offered for linking.
struct AttrID {
  std::string name;
  int32_t id = 0;
};

// The installed DMSs in registry order: each subkey of "ODMA32" by name, shown by its value
// "FullName", else the default value of its subkey named exactly "FullName", else its id.
void InstalledDms(PArray<ItemDMS>& list);
// The attribute of a host description "name|id": the text before the first "|" and the decimal
// number after it. False (nothing offered) without a "|", or for an id outside 0 to linkIdLimit,
// which no link could hold.
bool ParseAttrDescription(const std::string& description, AttrID* attribute);
// Whether a Tuning value enables the options command: "ENABLE" or "YES" in any letter case.
bool TuningEnables(const std::string& value);
// Whether the full dialog, with the links, is offered: the host's system or document library
// (libvrtsys.so, libvw3doc.so) is loaded, under its link name, its versioned name (which the loader
// asks for) or its file's own name.
bool UseFullOptions();

// The first fault of the full dialog's OK, or 0: per link in order, 1111 an empty name, 1112 an
// id no offered attribute has, 1113 a name equal to an earlier link's, 1114 an id equal to an
// earlier link's (`*link` gets that link's index); then 1115 when there are links or a format and
// the format does not hold "%s" exactly twice (`*link` -1).
uint32_t CheckFullOptions(const PArray<AttrTransfer>& links, const PArray<AttrID>& offered,
                          const std::string& format, int32_t* link);
// The fault of the simple dialog's OK, or 0: 1115 unless the format holds "%s" exactly twice.
uint32_t CheckSimpleOptions(const std::string& format);
// The writes of an OK, in one step: Tuning "Enable", the format, the chosen DMS (not when `dmsId`
// is empty: none was chosen) and, when `links` is given, the links (SaveLinks). ERROR_SUCCESS or
// the registry's failure.
int32_t WriteOptions(const std::string& dmsId, const std::string& format, const PArray<AttrTransfer>* links);

// Runs the dialog UseFullOptions chooses (options_dialogs.h) modally over `parent`; true when it
// ended with OK (its writes done).
bool OpenOptionsDialog(HWND parent, const PArray<AttrID>& offered, const std::string& caption);
