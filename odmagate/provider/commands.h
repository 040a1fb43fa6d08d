// The commands of the provider's members: one class per member, made by its builder for one call
// with the call's arguments, which Execute passes to the provider operation of the same name and
// Return gives back as the member's result (BSTR, BOOL or short). Texts arrive and leave as UTF-16
// and are code-page (CP1251) text in between; interface arguments are borrowed for the call.
#pragma once

#include <cstdint>
#include <string>

#include "odmagate/provider/os_provider.h"
#include "platform/automation/auto_class.h"

// The base of every command: the provider it works on.
class ODMA_OSProvider::TThisCommand : public TAutoCommand {
protected:
  // The constructor is protected, like the destructor, so code outside the hierarchy can neither
  // make nor delete a bare TThisCommand; the concrete classes below declare both as public.
  TThisCommand(ODMA_OSProvider& provider, uint32_t attributes) : TAutoCommand(attributes), This(provider) {}
  ~TThisCommand() override;

  // A reference and not an owner, so the provider has to stay alive until the command has finished
  // with it. The commands are nested classes of ODMA_OSProvider and so can reach its private
  // members through this reference.
  ODMA_OSProvider& This;
};

// XFSVC_Name: a property put stores the new value (read only then), a get fetches lastName.
class ODMA_OSProvider::TCommand_XFSVC_Name : public ODMA_OSProvider::TThisCommand {
public:
  // The class keeps no reference to args, so a new value for a put has to be taken from the stack
  // here; by the time Execute runs, only value_ is left to work with.
  TCommand_XFSVC_Name(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_XFSVC_Name() override;
  HRESULT Execute() override;
  void Return(Variant& result) override;

private:
  // Serves both directions: the incoming text on a put and the fetched text on a get. That is why
  // there is no separate result_ as in the other text commands.
  std::string value_;
};

// Hands a dispatch sink to the provider and brings back a BOOL. The constructor fills sink_,
// Execute uses it and sets result_, and Return reads result_, so the three have to run in that
// order.
class ODMA_OSProvider::TCommand_XFSVC_SetSink : public ODMA_OSProvider::TThisCommand {
public:
  TCommand_XFSVC_SetSink(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_XFSVC_SetSink() override;
  HRESULT Execute() override;
  void Return(Variant& result) override;

private:
  // Borrowed, so the destructor must not release it. A provider operation that keeps the sink
  // after the call needs a reference of its own.
  IDispatch* sink_ = nullptr;
  // False until Execute stores an answer, so a Return without a completed Execute gives a definite
  // false and not an indeterminate value.
  bool result_ = false;
};

// Holds no input at all. The constructor still takes args, because the commands in this header
// share one parameter list.
class ODMA_OSProvider::TCommand_XFSVC_Shutdown : public ODMA_OSProvider::TThisCommand {
public:
  TCommand_XFSVC_Shutdown(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_XFSVC_Shutdown() override;
  HRESULT Execute() override;
  void Return(Variant& result) override;

private:
  bool result_ = false;
};

// Keeps only the outcome between the steps. That outcome is a short and not a BOOL, so its exact
// value has to reach the caller and must not be reduced to true or false.
class ODMA_OSProvider::TCommand_XFSVC_SaveName : public ODMA_OSProvider::TThisCommand {
public:
  TCommand_XFSVC_SaveName(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_XFSVC_SaveName() override;
  HRESULT Execute() override;
  void Return(Variant& result) override;

private:
  // Sixteen bits wide to match the automation short; a larger code from the provider would be cut
  // down when stored here.
  int16_t result_ = 0;
};

// The counterpart of TCommand_XFSVC_SaveName for a call that also brings a document sink; the
// outcome is again a short.
class ODMA_OSProvider::TCommand_XFSVC_SaveNameDoc : public ODMA_OSProvider::TThisCommand {
public:
  TCommand_XFSVC_SaveNameDoc(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_XFSVC_SaveNameDoc() override;
  HRESULT Execute() override;
  void Return(Variant& result) override;

private:
  IDispatch* sink_ = nullptr;
  int16_t result_ = 0;
};

// Carries one flag in and a short out. No file name is kept here, in contrast to
// TCommand_XFSVC_JustOpen.
class ODMA_OSProvider::TCommand_XFSVC_OpenName : public ODMA_OSProvider::TThisCommand {
public:
  TCommand_XFSVC_OpenName(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_XFSVC_OpenName() override;
  HRESULT Execute() override;
  void Return(Variant& result) override;

private:
  bool directReadOnly_ = false;
  int16_t result_ = 0;
};

// Has the same fields as TCommand_XFSVC_OpenName; the difference lies in the provider operation
// that Execute calls, so a change to one argument layout does not carry over to the other.
class ODMA_OSProvider::TCommand_XFSVC_OpenNames : public ODMA_OSProvider::TThisCommand {
public:
  TCommand_XFSVC_OpenNames(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_XFSVC_OpenNames() override;
  HRESULT Execute() override;
  void Return(Variant& result) override;

private:
  bool directReadOnly_ = false;
  int16_t result_ = 0;
};

// Pairs a file name with the access wanted for it, and answers with a BOOL.
// TCommand_XFSVC_GetAccessMode is the reading side, but it answers with a short.
class ODMA_OSProvider::TCommand_XFSVC_SetAccess : public ODMA_OSProvider::TThisCommand {
public:
  TCommand_XFSVC_SetAccess(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_XFSVC_SetAccess() override;
  HRESULT Execute() override;
  void Return(Variant& result) override;

private:
  // An owned copy of the converted argument, so Execute does not depend on the caller's string or
  // on the argument stack still being there.
  std::string fileName_;
  bool readOnly_ = false;
  bool result_ = false;
};

// Works from a document ID where the neighbouring commands take a file name, and gives text back
// instead of a BOOL or a code.
class ODMA_OSProvider::TCommand_XFSVC_StartOpenDoc : public ODMA_OSProvider::TThisCommand {
public:
  TCommand_XFSVC_StartOpenDoc(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_XFSVC_StartOpenDoc() override;
  HRESULT Execute() override;
  void Return(Variant& result) override;

private:
  std::string docID_;
  bool readOnly_ = false;
  // Empty until Execute fills it, and kept in the code page; the conversion to UTF-16 for the BSTR
  // belongs to Return.
  std::string result_;
};

// Takes a file name together with the dispatch sink of that document, which is borrowed under the
// same rule as in TCommand_XFSVC_SetSink.
class ODMA_OSProvider::TCommand_XFSVC_JustOpen : public ODMA_OSProvider::TThisCommand {
public:
  TCommand_XFSVC_JustOpen(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_XFSVC_JustOpen() override;
  HRESULT Execute() override;
  void Return(Variant& result) override;

private:
  std::string fileName_;
  IDispatch* sink_ = nullptr;
  bool result_ = false;
};

// Mirrors the fields of TCommand_XFSVC_JustOpen, so the two are easy to confuse when editing; only
// the operation called differs.
class ODMA_OSProvider::TCommand_XFSVC_JustSave : public ODMA_OSProvider::TThisCommand {
public:
  TCommand_XFSVC_JustSave(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_XFSVC_JustSave() override;
  HRESULT Execute() override;
  void Return(Variant& result) override;

private:
  std::string fileName_;
  IDispatch* sink_ = nullptr;
  bool result_ = false;
};

// Needs the file name alone: unlike opening and saving, closing is given no sink.
class ODMA_OSProvider::TCommand_XFSVC_JustClose : public ODMA_OSProvider::TThisCommand {
public:
  TCommand_XFSVC_JustClose(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_XFSVC_JustClose() override;
  HRESULT Execute() override;
  void Return(Variant& result) override;

private:
  std::string fileName_;
  bool result_ = false;
};

class ODMA_OSProvider::TCommand_XFSVC_IsRelationSupport : public ODMA_OSProvider::TThisCommand {
public:
  TCommand_XFSVC_IsRelationSupport(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_XFSVC_IsRelationSupport() override;
  HRESULT Execute() override;
  void Return(Variant& result) override;

private:
  bool result_ = false;
};

// Returns the provider's identifier as text, while TCommand_XFSVC_IsProviderID takes an identifier
// in and answers only yes or no.
class ODMA_OSProvider::TCommand_XFSVC_GetProviderID : public ODMA_OSProvider::TThisCommand {
public:
  TCommand_XFSVC_GetProviderID(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_XFSVC_GetProviderID() override;
  HRESULT Execute() override;
  void Return(Variant& result) override;

private:
  std::string result_;
};

class ODMA_OSProvider::TCommand_XFSVC_IsProviderID : public ODMA_OSProvider::TThisCommand {
public:
  TCommand_XFSVC_IsProviderID(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_XFSVC_IsProviderID() override;
  HRESULT Execute() override;
  void Return(Variant& result) override;

private:
  std::string providerId_;
  bool result_ = false;
};

class ODMA_OSProvider::TCommand_XFSVC_SaveRelation : public ODMA_OSProvider::TThisCommand {
public:
  TCommand_XFSVC_SaveRelation(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_XFSVC_SaveRelation() override;
  HRESULT Execute() override;
  void Return(Variant& result) override;

private:
  // Has the same type as fileName_, so swapping the two compiles without complaint and shows only
  // in what the provider does.
  std::string mainFileName_;
  std::string fileName_;
  std::string result_;
};

// Takes the same two file names as TCommand_XFSVC_SaveRelation plus a docInfo text, but returns a
// BOOL where saving returns text.
class ODMA_OSProvider::TCommand_XFSVC_OpenRelation : public ODMA_OSProvider::TThisCommand {
public:
  TCommand_XFSVC_OpenRelation(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_XFSVC_OpenRelation() override;
  HRESULT Execute() override;
  void Return(Variant& result) override;

private:
  std::string mainFileName_;
  std::string fileName_;
  std::string docInfo_;
  bool result_ = false;
};

class ODMA_OSProvider::TCommand_XFSVC_Title : public ODMA_OSProvider::TThisCommand {
public:
  TCommand_XFSVC_Title(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_XFSVC_Title() override;
  HRESULT Execute() override;
  void Return(Variant& result) override;

private:
  std::string fileName_;
  std::string result_;
};

class ODMA_OSProvider::TCommand_XFSVC_IsProvided : public ODMA_OSProvider::TThisCommand {
public:
  TCommand_XFSVC_IsProvided(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_XFSVC_IsProvided() override;
  HRESULT Execute() override;
  void Return(Variant& result) override;

private:
  std::string fileName_;
  bool result_ = false;
};

// The result is a short, so a caller can be told more than two states; do not narrow it to a BOOL.
class ODMA_OSProvider::TCommand_XFSVC_GetAccessMode : public ODMA_OSProvider::TThisCommand {
public:
  TCommand_XFSVC_GetAccessMode(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_XFSVC_GetAccessMode() override;
  HRESULT Execute() override;
  void Return(Variant& result) override;

private:
  std::string fileName_;
  int16_t result_ = 0;
};

class ODMA_OSProvider::TCommand_XFSVC_IsEnableTuning : public ODMA_OSProvider::TThisCommand {
public:
  TCommand_XFSVC_IsEnableTuning(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_XFSVC_IsEnableTuning() override;
  HRESULT Execute() override;
  void Return(Variant& result) override;

private:
  bool result_ = false;
};

class ODMA_OSProvider::TCommand_XFSVC_Tuning : public ODMA_OSProvider::TThisCommand {
public:
  TCommand_XFSVC_Tuning(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_XFSVC_Tuning() override;
  HRESULT Execute() override;
  void Return(Variant& result) override;

private:
  // Travels as a 32-bit automation integer, not as a pointer-sized handle, so any widening has to
  // happen where the value is used.
  int32_t hWndParent_ = 0;
  bool result_ = false;
};

// The IUnknown form of TCommand_XFSVC_SetSink; the object need not offer IDispatch.
class ODMA_OSProvider::TCommand_XFSVC_SetSink2 : public ODMA_OSProvider::TThisCommand {
public:
  TCommand_XFSVC_SetSink2(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_XFSVC_SetSink2() override;
  HRESULT Execute() override;
  void Return(Variant& result) override;

private:
  IUnknown* sink_ = nullptr;
  bool result_ = false;
};

class ODMA_OSProvider::TCommand_XFSVC_SaveNameDoc2 : public ODMA_OSProvider::TThisCommand {
public:
  TCommand_XFSVC_SaveNameDoc2(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_XFSVC_SaveNameDoc2() override;
  HRESULT Execute() override;
  void Return(Variant& result) override;

private:
  // The pointer type matters: DocumentChannel wraps an IDispatch in a proxy but queries an
  // IUnknown for the sink interface. As IDispatch derives from IUnknown, a changed type can still
  // compile and pick the other overload.
  IUnknown* sink_ = nullptr;
  int16_t result_ = 0;
};

class ODMA_OSProvider::TCommand_XFSVC_JustOpen2 : public ODMA_OSProvider::TThisCommand {
public:
  TCommand_XFSVC_JustOpen2(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_XFSVC_JustOpen2() override;
  HRESULT Execute() override;
  void Return(Variant& result) override;

private:
  std::string fileName_;
  IUnknown* sink_ = nullptr;
  bool result_ = false;
};

// Like TCommand_XFSVC_JustSave, with the sink held as IUnknown; the file name and the BOOL result
// are handled alike.
class ODMA_OSProvider::TCommand_XFSVC_JustSave2 : public ODMA_OSProvider::TThisCommand {
public:
  TCommand_XFSVC_JustSave2(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_XFSVC_JustSave2() override;
  HRESULT Execute() override;
  void Return(Variant& result) override;

private:
  std::string fileName_;
  IUnknown* sink_ = nullptr;
  bool result_ = false;
};

// Addresses an attribute by document name and attribute name, both plain strings that can be
// swapped unnoticed, and returns its value as text.
class ODMA_OSProvider::TCommand_XFSVC_GetDocAttrByName : public ODMA_OSProvider::TThisCommand {
public:
  TCommand_XFSVC_GetDocAttrByName(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_XFSVC_GetDocAttrByName() override;
  HRESULT Execute() override;
  void Return(Variant& result) override;

private:
  std::string docName_;
  std::string attrName_;
  std::string result_;
};

class ODMA_OSProvider::TCommand_XFSVC_SetDocAttrByName : public ODMA_OSProvider::TThisCommand {
public:
  TCommand_XFSVC_SetDocAttrByName(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_XFSVC_SetDocAttrByName() override;
  HRESULT Execute() override;
  void Return(Variant& result) override;

private:
  std::string docName_;
  std::string attrName_;
  // The text to store, an input despite its likeness to result_ in the matching get command;
  // success is reported separately in result_.
  std::string value_;
  bool result_ = false;
};

// The destructor command, run when the last reference to the provider's automation object goes:
// deletes the provider, or, for a request carrying autoQuit, posts a quit message to the thread
// instead (ending the message loop that serves it).
class ODMA_OSProvider::TCommand_dtr : public ODMA_OSProvider::TThisCommand {
public:
  TCommand_dtr(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack& args);
  ~TCommand_dtr() override;
  // After the deleting path This refers to a destroyed object, so neither the rest of Execute nor
  // the command's destructor may touch it. There is no Return override, as a destructor call has
  // no member result.
  HRESULT Execute() override;
};
