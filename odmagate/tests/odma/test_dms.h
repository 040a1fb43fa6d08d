// The test connection manager: a shared library built by the tests that stands in for a document
// management system behind the ODMA entry points (odmagate/provider/odma.h). It keeps documents by
// id with titles, DMS-defined attributes and local files in a directory of the test's, gives a new
// id on save when asked, answers injected result codes per entry point and logs every call. A test
// drives it through the exported function "odma_test_control".
//
// Built twice: in full, and without the optional entry points (only ODMRegisterApp and
// ODMUnRegisterApp besides the control function), so that a binding finds them absent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "odmagate/provider/odma.h"

class TestDmsControl {
public:
  // Forgets documents, scripts, registrations and the log; local files go to `directory` (which
  // must exist; until a Reset names one, ODMOpenDoc fails with ODM_E_FAIL). Both versions 200 and
  // 100 are accepted again. The library starts as after a Reset without a directory.
  virtual void Reset(const std::string& directory) = 0;
  // Which API versions ODMRegisterApp accepts; another gets ODM_E_VERSION.
  virtual void AcceptVersions(bool version200, bool version100) = 0;

  // A document of `docId` with a title and the content its local file gets when it is opened.
  virtual void AddDocument(const std::string& docId, const std::string& title,
                           const std::string& content) = 0;
  virtual bool HasDocument(const std::string& docId) const = 0;
  // A DMS-defined attribute of a document; GetAttribute gives "<none>" when it has none.
  virtual void SetAttribute(const std::string& docId, const std::string& name, const std::string& value) = 0;
  virtual std::string GetAttribute(const std::string& docId, const std::string& name) const = 0;
  // ODMSaveDoc of the document makes a new version with a new id ("<id>.<n>").
  virtual void SetNewIdOnSave(const std::string& docId, bool newId) = 0;
  // ODMSaveAs gives an empty new id (the document saved in place) instead of a new document.
  virtual void SetSaveAsInPlace(bool inPlace) = 0;
  // Every text the entry points return fills its whole buffer with "x" and no NUL.
  virtual void SetCareless(bool careless) = 0;
  // The mode the document is open in: "modify", "view" or "closed" (also for an unknown id).
  virtual std::string OpenMode(const std::string& docId) const = 0;
  // The local file of the document: empty before it was first opened.
  virtual std::string FileOf(const std::string& docId) const = 0;

  // The next calls of entry point `entry` ("ODMOpenDoc" ...) answer these codes in order, one per
  // call, before doing anything; a code of 0 lets that call run as usual.
  virtual void Inject(const std::string& entry, const std::vector<ODMSTATUS>& codes) = 0;
  // What the next ODMSelectDoc or ODMSelectDocEx chooses: the ids and the flags word it returns.
  // Without a script the user cancels (ODM_E_CANCEL).
  virtual void ScriptSelection(const std::vector<std::string>& docIds, uint32_t flags) = 0;

  // Every call since the last Reset or ClearLog: the entry point's name and its arguments, blank
  // separated ("ODMRegisterApp 200 ODMA32.Vertal5 65540").
  virtual std::vector<std::string> Log() const = 0;
  virtual void ClearLog() = 0;
  // Registrations made and not ended.
  virtual int32_t Registrations() const = 0;

protected:
  ~TestDmsControl() = default;
};

using TestDmsControlFunction = TestDmsControl* (*)();
