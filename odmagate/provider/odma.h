// The Open Document Management API as a client sees it: the types, codes and argument lists of the
// connection manager's entry points, which the provider resolves by name at run time and never
// links. Written from the published API; texts are 8-bit (code-page) bytes.
#pragma once

#include <cstdint>

// A registration with the connection manager; null is none.
using ODMHANDLE = void*;
// The result of an entry point: ODM_SUCCESS or one of the codes below.
using ODMSTATUS = int32_t;

enum : ODMSTATUS {
  ODM_SUCCESS = 0,
  ODM_E_FAIL = 1,            // the operation failed in the document management system
  ODM_E_CANCEL = 2,          // the user cancelled
  ODM_E_NODMS = 3,           // no document management system is registered for the application
  ODM_E_CANTINIT = 4,        // the system could not be initialised
  ODM_E_VERSION = 5,         // the API version asked for is not supported
  ODM_E_APPSELECT = 6,       // the user chose the application's own file dialog
  ODM_E_USERINT = 7,         // the operation needs the user, and silence was asked for
  ODM_E_HANDLE = 8,          // the registration handle is not valid
  ODM_E_ACCESS = 9,          // the user may not open the document in that mode
  ODM_E_INUSE = 10,          // the document is in use
  ODM_E_DOCID = 11,          // the document id is wrong or names a deleted document
  ODM_E_OPENMODE = 12,       // the document is not open in the mode needed
  ODM_E_NOOPEN = 13,         // the document is not open
  ODM_E_ITEM = 14,           // the information item is unknown
  ODM_E_OTHERAPP = 15,       // the document belongs to another application
  ODM_E_NOMOREDATA = 16,     // no more data
  ODM_E_PARTIALSUCCESS = 17, // partly done
  ODM_E_REQARG = 18,         // a required argument is missing
  ODM_E_NOSUPPORT = 19,      // not supported by the document management system
  ODM_E_TRUNCATED = 20,      // the result was cut to the buffer
  ODM_E_INVARG = 21,         // an argument is not valid
  ODM_E_OFFLINE = 22,        // the system serving the document is not reachable
  ODM_E_ARCHIVED = 23,       // the document is archived
};

// API versions.
enum : uint16_t { ODM_API_VERSION_100 = 100, ODM_API_VERSION = 200 };

// Open and select modes, and the flag of the new-document call.
enum : uint32_t {
  ODM_MODIFYMODE = 0, // open for modification
  ODM_VIEWMODE = 2,   // open for viewing only
  ODM_SILENT = 16,    // no user interaction
};

// Information items of ODMGetDocInfo and ODMSetDocInfo.
enum : uint16_t {
  ODM_AUTHOR = 1,
  ODM_NAME = 2,
  ODM_TYPE = 3,
  ODM_TITLETEXT = 4,
  ODM_DMS_DEFINED = 5, // an attribute of the system's own, named in the data
  ODM_CONTENTFORMAT = 6,
};

// Lengths without the NUL: a document id or a file name needs a buffer of one byte more.
constexpr uint32_t ODM_DOCID_MAX = 255;
constexpr uint32_t ODM_FILENAME_MAX = 255;
constexpr uint32_t ODM_TITLETEXT_MAX = 127;
constexpr uint32_t ODM_APPID_MAX = 15;

// The format a save-as dialog asks the application for.
using ODMSAVEASCALLBACK = char* (*)(uint32_t envData, char* format, void* instanceData);

// The entry points, in the order the provider resolves them. Output buffers are the caller's, of
// the sizes above; `dataLength` and `*docIdsLength` count bytes.
extern "C" {
using ODMRegisterAppFunction = ODMSTATUS (*)(ODMHANDLE* handle, uint16_t version, const char* appId,
                                             uint32_t envData, void* reserved);
using ODMUnRegisterAppFunction = void (*)(ODMHANDLE handle);
using ODMSelectDocFunction = ODMSTATUS (*)(ODMHANDLE handle, char* docId, uint32_t* flags);
using ODMOpenDocFunction = ODMSTATUS (*)(ODMHANDLE handle, uint32_t flags, const char* docId,
                                         char* docLocation);
using ODMSaveDocFunction = ODMSTATUS (*)(ODMHANDLE handle, const char* docId, char* newDocId);
using ODMCloseDocFunction = ODMSTATUS (*)(ODMHANDLE handle, const char* docId, uint32_t activeTime,
                                          uint32_t pagesPrinted, void* sessionData, uint16_t dataLength);
using ODMNewDocFunction = ODMSTATUS (*)(ODMHANDLE handle, char* docId, uint32_t flags, const char* format,
                                        const char* docLocation);
using ODMSaveAsFunction = ODMSTATUS (*)(ODMHANDLE handle, const char* docId, char* newDocId,
                                        const char* format, ODMSAVEASCALLBACK callback, void* instanceData);
using ODMActivateFunction = ODMSTATUS (*)(ODMHANDLE handle, uint16_t action, const char* docId);
using ODMGetDocInfoFunction = ODMSTATUS (*)(ODMHANDLE handle, const char* docId, uint16_t item, char* data,
                                            uint16_t dataLength);
using ODMSetDocInfoFunction = ODMSTATUS (*)(ODMHANDLE handle, const char* docId, uint16_t item,
                                            const char* data);
using ODMCloseDocExFunction = ODMSTATUS (*)(ODMHANDLE handle, const char* docId, uint32_t* flags,
                                            uint32_t activeTime, uint32_t pagesPrinted, void* sessionData,
                                            uint16_t dataLength);
using ODMSaveAsExFunction = ODMSTATUS (*)(ODMHANDLE handle, const char* docId, char* newDocId,
                                          const char* format, ODMSAVEASCALLBACK callback, void* instanceData,
                                          uint32_t* flags);
using ODMSaveDocExFunction = ODMSTATUS (*)(ODMHANDLE handle, const char* docId, char* newDocId,
                                           uint32_t* flags);
using ODMSelectDocExFunction = ODMSTATUS (*)(ODMHANDLE handle, char* docIds, uint16_t* docIdsLength,
                                             uint16_t* docCount, uint32_t* flags, const char* formatFilter);
using ODMQueryCapabilityFunction = ODMSTATUS (*)(ODMHANDLE handle, const char* dmsId, uint32_t function,
                                                 uint32_t item, uint32_t flags);
using ODMSetDocEventFunction = ODMSTATUS (*)(ODMHANDLE handle, const char* docId, uint32_t flags,
                                             uint32_t event, void* data, uint32_t dataLength,
                                             const char* comment);
using ODMGetAlternateContentFunction = ODMSTATUS (*)(ODMHANDLE handle, const char* docId, uint32_t* flags,
                                                     char* format, char* docLocation);
using ODMSetAlternateContentFunction = ODMSTATUS (*)(ODMHANDLE handle, const char* docId, uint32_t* flags,
                                                     const char* format, const char* docLocation);
using ODMGetDocRelationFunction = ODMSTATUS (*)(ODMHANDLE handle, const char* docId, uint32_t* flags,
                                                char* linkedId, char* format, char* previousId);
using ODMSetDocRelationFunction = ODMSTATUS (*)(ODMHANDLE handle, const char* docId, uint32_t* flags,
                                                const char* linkedId, const char* format,
                                                const char* previousId);
}
