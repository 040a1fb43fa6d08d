/*
 * Exposes the provider to automation hosts. AutoClass describes the class: a table of member
 * names, argument types and result types, each paired with the builder of one command class. A
 * call becomes a command object whose constructor takes the arguments off the stack by position;
 * Execute hands them to the provider method of the same name, and Return puts the kept result into
 * the caller's Variant. Return reads what Execute stored, so that order is required. Text results
 * stay CP1251 bytes until Return turns them into UTF-16. What the provider answers travels as the
 * result value, while each Execute returns S_OK.
 */
#include "odmagate/provider/commands.h"

#include "platform/automation/message_loop.h"
#include "platform/codepage/codepage.h"

// Gives the same description object on every call. The object and its member list are both
// function-local statics, so C++ sets them up once, during the first call, even when threads
// compete for it; later calls only return the reference.
const TAutoClass& ODMA_OSProvider::AutoClass() {
  // The builder passed here makes TCommand_dtr, the command that ends the provider. It belongs to
  // the class as a whole, which is why the list below has no entry for it.
  static TAutoClass description(u"ODMA_OSProvider", u"Vertal ODMA Connection Manager",
                                &TAutoBuild<TCommand_dtr, ODMA_OSProvider>);
  // The members in their order: names, argument names and types are what hosts bind by.
  static const bool listed = [] {
    // Each entry has to agree with its command class: the argument order with the indexes the
    // constructor reads, the argument types with the getters (VT_BSTR with GetText, VT_BOOL with
    // GetBool, VT_I4 with GetLong, VT_DISPATCH with GetDispatch, VT_UNKNOWN with GetUnknown), and
    // the result type with the value given to Return. XFSVC_SetAccess, for example, lists fileName
    // then readOnly, and its constructor reads GetText(0) and GetBool(1). The compiler does not
    // compare the name string with the builder beside it, so a wrong pairing would still build.
    description.Property(u"XFSVC_Name", VT_BSTR, &TAutoBuild<TCommand_XFSVC_Name, ODMA_OSProvider>)
        .Method(u"XFSVC_SetSink", VT_BOOL, {{u"sink", VT_DISPATCH}},
                &TAutoBuild<TCommand_XFSVC_SetSink, ODMA_OSProvider>)
        .Method(u"XFSVC_Shutdown", VT_BOOL, {}, &TAutoBuild<TCommand_XFSVC_Shutdown, ODMA_OSProvider>)
        .Method(u"XFSVC_SaveName", VT_I2, {}, &TAutoBuild<TCommand_XFSVC_SaveName, ODMA_OSProvider>)
        .Method(u"XFSVC_SaveNameDoc", VT_I2, {{u"sink", VT_DISPATCH}},
                &TAutoBuild<TCommand_XFSVC_SaveNameDoc, ODMA_OSProvider>)
        .Method(u"XFSVC_OpenName", VT_I2, {{u"directReadOnly", VT_BOOL}},
                &TAutoBuild<TCommand_XFSVC_OpenName, ODMA_OSProvider>)
        .Method(u"XFSVC_OpenNames", VT_I2, {{u"directReadOnly", VT_BOOL}},
                &TAutoBuild<TCommand_XFSVC_OpenNames, ODMA_OSProvider>)
        .Method(u"XFSVC_SetAccess", VT_BOOL, {{u"fileName", VT_BSTR}, {u"readOnly", VT_BOOL}},
                &TAutoBuild<TCommand_XFSVC_SetAccess, ODMA_OSProvider>)
        .Method(u"XFSVC_StartOpenDoc", VT_BSTR, {{u"docID", VT_BSTR}, {u"readOnly", VT_BOOL}},
                &TAutoBuild<TCommand_XFSVC_StartOpenDoc, ODMA_OSProvider>)
        .Method(u"XFSVC_JustOpen", VT_BOOL, {{u"fileName", VT_BSTR}, {u"sink", VT_DISPATCH}},
                &TAutoBuild<TCommand_XFSVC_JustOpen, ODMA_OSProvider>)
        .Method(u"XFSVC_JustSave", VT_BOOL, {{u"fileName", VT_BSTR}, {u"sink", VT_DISPATCH}},
                &TAutoBuild<TCommand_XFSVC_JustSave, ODMA_OSProvider>)
        .Method(u"XFSVC_JustClose", VT_BOOL, {{u"fileName", VT_BSTR}},
                &TAutoBuild<TCommand_XFSVC_JustClose, ODMA_OSProvider>)
        .Method(u"XFSVC_IsRelationSupport", VT_BOOL, {},
                &TAutoBuild<TCommand_XFSVC_IsRelationSupport, ODMA_OSProvider>)
        .Method(u"XFSVC_GetProviderID", VT_BSTR, {},
                &TAutoBuild<TCommand_XFSVC_GetProviderID, ODMA_OSProvider>)
        .Method(u"XFSVC_IsProviderID", VT_BOOL, {{u"providerId", VT_BSTR}},
                &TAutoBuild<TCommand_XFSVC_IsProviderID, ODMA_OSProvider>)
        .Method(u"XFSVC_SaveRelation", VT_BSTR, {{u"mainFileName", VT_BSTR}, {u"fileName", VT_BSTR}},
                &TAutoBuild<TCommand_XFSVC_SaveRelation, ODMA_OSProvider>)
        .Method(u"XFSVC_OpenRelation", VT_BOOL,
                {{u"mainFileName", VT_BSTR}, {u"fileName", VT_BSTR}, {u"docInfo", VT_BSTR}},
                &TAutoBuild<TCommand_XFSVC_OpenRelation, ODMA_OSProvider>)
        .Method(u"XFSVC_Title", VT_BSTR, {{u"fileName", VT_BSTR}},
                &TAutoBuild<TCommand_XFSVC_Title, ODMA_OSProvider>)
        .Method(u"XFSVC_IsProvided", VT_BOOL, {{u"fileName", VT_BSTR}},
                &TAutoBuild<TCommand_XFSVC_IsProvided, ODMA_OSProvider>)
        .Method(u"XFSVC_GetAccessMode", VT_I2, {{u"fileName", VT_BSTR}},
                &TAutoBuild<TCommand_XFSVC_GetAccessMode, ODMA_OSProvider>)
        .Method(u"XFSVC_IsEnableTuning", VT_BOOL, {},
                &TAutoBuild<TCommand_XFSVC_IsEnableTuning, ODMA_OSProvider>)
        .Method(u"XFSVC_Tuning", VT_BOOL, {{u"hWndParent", VT_I4}},
                &TAutoBuild<TCommand_XFSVC_Tuning, ODMA_OSProvider>)
        .Method(u"XFSVC_SetSink2", VT_BOOL, {{u"sink", VT_UNKNOWN}},
                &TAutoBuild<TCommand_XFSVC_SetSink2, ODMA_OSProvider>)
        .Method(u"XFSVC_SaveNameDoc2", VT_I2, {{u"sink", VT_UNKNOWN}},
                &TAutoBuild<TCommand_XFSVC_SaveNameDoc2, ODMA_OSProvider>)
        .Method(u"XFSVC_JustOpen2", VT_BOOL, {{u"fileName", VT_BSTR}, {u"sink", VT_UNKNOWN}},
                &TAutoBuild<TCommand_XFSVC_JustOpen2, ODMA_OSProvider>)
        .Method(u"XFSVC_JustSave2", VT_BOOL, {{u"fileName", VT_BSTR}, {u"sink", VT_UNKNOWN}},
                &TAutoBuild<TCommand_XFSVC_JustSave2, ODMA_OSProvider>)
        .Method(u"XFSVC_GetDocAttrByName", VT_BSTR, {{u"docName", VT_BSTR}, {u"attrName", VT_BSTR}},
                &TAutoBuild<TCommand_XFSVC_GetDocAttrByName, ODMA_OSProvider>)
        .Method(u"XFSVC_SetDocAttrByName", VT_BOOL,
                {{u"docName", VT_BSTR}, {u"attrName", VT_BSTR}, {u"value", VT_BSTR}},
                &TAutoBuild<TCommand_XFSVC_SetDocAttrByName, ODMA_OSProvider>);
    // The value carries no meaning; it gives the static an initialiser, so that the list is filled
    // once. The lambda needs no capture because description has static storage.
    return true;
  }();
  (void)listed;
  return description;
}

ODMA_OSProvider::TThisCommand::~TThisCommand() = default;

// A put carries the new name as argument 0. For a get the stack is not read, since there is no
// argument to fetch, and value_ stays empty until Execute.
ODMA_OSProvider::TCommand_XFSVC_Name::TCommand_XFSVC_Name(ODMA_OSProvider& provider, uint32_t attributes,
                                                          TAutoStack& args)
    : TThisCommand(provider, attributes) {
  if (IsPropertyPut()) value_ = args.GetText(0);
}

ODMA_OSProvider::TCommand_XFSVC_Name::~TCommand_XFSVC_Name() = default;

// One command class serves both directions of the property: value_ is the setter's input on a put
// and receives the getter's answer on a get.
HRESULT ODMA_OSProvider::TCommand_XFSVC_Name::Execute() {
  if (IsPropertyPut())
    This.XFSVC_Name(value_);
  else
    value_ = This.XFSVC_Name();
  return S_OK;
}

// After a put this yields the text that was just set, because value_ still holds it. The
// conversion is needed as the provider works with single-byte text and a BSTR is UTF-16.
void ODMA_OSProvider::TCommand_XFSVC_Name::Return(Variant& result) {
  result = Variant(Cp1251ToUtf16(value_));
}

// The sink is fetched as a dispatch interface, matching VT_DISPATCH in the list. A sink given as
// plain IUnknown has a member of its own, XFSVC_SetSink2, so the two getters cannot be exchanged.
ODMA_OSProvider::TCommand_XFSVC_SetSink::TCommand_XFSVC_SetSink(ODMA_OSProvider& provider,
                                                                uint32_t attributes, TAutoStack& args)
    : TThisCommand(provider, attributes), sink_(args.GetDispatch(0)) {}

ODMA_OSProvider::TCommand_XFSVC_SetSink::~TCommand_XFSVC_SetSink() = default;

// A refusal by the provider shows in result_ alone. S_OK says only that the call was carried out,
// so a host has to look at the boolean.
HRESULT ODMA_OSProvider::TCommand_XFSVC_SetSink::Execute() {
  result_ = This.XFSVC_SetSink(sink_);
  return S_OK;
}

void ODMA_OSProvider::TCommand_XFSVC_SetSink::Return(Variant& result) { result = Variant(result_); }

// The stack is unnamed because the member takes no arguments, but the parameter stays: the command
// classes share one constructor shape, which lets the same TAutoBuild template make them.
ODMA_OSProvider::TCommand_XFSVC_Shutdown::TCommand_XFSVC_Shutdown(ODMA_OSProvider& provider,
                                                                  uint32_t attributes, TAutoStack&)
    : TThisCommand(provider, attributes) {}

ODMA_OSProvider::TCommand_XFSVC_Shutdown::~TCommand_XFSVC_Shutdown() = default;

// The command does not delete the provider itself; that step belongs to TCommand_dtr.
HRESULT ODMA_OSProvider::TCommand_XFSVC_Shutdown::Execute() {
  result_ = This.XFSVC_Shutdown();
  return S_OK;
}

void ODMA_OSProvider::TCommand_XFSVC_Shutdown::Return(Variant& result) { result = Variant(result_); }

ODMA_OSProvider::TCommand_XFSVC_SaveName::TCommand_XFSVC_SaveName(ODMA_OSProvider& provider,
                                                                  uint32_t attributes, TAutoStack&)
    : TThisCommand(provider, attributes) {}

ODMA_OSProvider::TCommand_XFSVC_SaveName::~TCommand_XFSVC_SaveName() = default;

// The answer is a number, not a boolean, and is passed on without being interpreted: telling the
// outcomes apart is left to the host.
HRESULT ODMA_OSProvider::TCommand_XFSVC_SaveName::Execute() {
  result_ = This.XFSVC_SaveName();
  return S_OK;
}

// The Variant's type follows from the C++ type of result_, so changing that member's type would
// change what hosts receive even though the list still says VT_I2.
void ODMA_OSProvider::TCommand_XFSVC_SaveName::Return(Variant& result) { result = Variant(result_); }

// Here the sink comes with the call itself, where XFSVC_SaveName takes none. It reaches the
// provider just as GetDispatch returned it.
ODMA_OSProvider::TCommand_XFSVC_SaveNameDoc::TCommand_XFSVC_SaveNameDoc(ODMA_OSProvider& provider,
                                                                        uint32_t attributes, TAutoStack& args)
    : TThisCommand(provider, attributes), sink_(args.GetDispatch(0)) {}

ODMA_OSProvider::TCommand_XFSVC_SaveNameDoc::~TCommand_XFSVC_SaveNameDoc() = default;

HRESULT ODMA_OSProvider::TCommand_XFSVC_SaveNameDoc::Execute() {
  result_ = This.XFSVC_SaveNameDoc(sink_);
  return S_OK;
}

void ODMA_OSProvider::TCommand_XFSVC_SaveNameDoc::Return(Variant& result) { result = Variant(result_); }

// The flag is read while the command is built because Execute gets no stack; anything a command
// needs later has to be kept in a member by then.
ODMA_OSProvider::TCommand_XFSVC_OpenName::TCommand_XFSVC_OpenName(ODMA_OSProvider& provider,
                                                                  uint32_t attributes, TAutoStack& args)
    : TThisCommand(provider, attributes), directReadOnly_(args.GetBool(0)) {}

ODMA_OSProvider::TCommand_XFSVC_OpenName::~TCommand_XFSVC_OpenName() = default;

HRESULT ODMA_OSProvider::TCommand_XFSVC_OpenName::Execute() {
  result_ = This.XFSVC_OpenName(directReadOnly_);
  return S_OK;
}

void ODMA_OSProvider::TCommand_XFSVC_OpenName::Return(Variant& result) { result = Variant(result_); }

ODMA_OSProvider::TCommand_XFSVC_OpenNames::TCommand_XFSVC_OpenNames(ODMA_OSProvider& provider,
                                                                    uint32_t attributes, TAutoStack& args)
    : TThisCommand(provider, attributes), directReadOnly_(args.GetBool(0)) {}

ODMA_OSProvider::TCommand_XFSVC_OpenNames::~TCommand_XFSVC_OpenNames() = default;

// The argument and the result type equal those of XFSVC_OpenName, so only the method called here
// separates the two commands. A mix-up between them would compile.
HRESULT ODMA_OSProvider::TCommand_XFSVC_OpenNames::Execute() {
  result_ = This.XFSVC_OpenNames(directReadOnly_);
  return S_OK;
}

void ODMA_OSProvider::TCommand_XFSVC_OpenNames::Return(Variant& result) { result = Variant(result_); }

// Arguments are fetched by index, so the order in which the members are initialised does not
// matter; what counts is that 0 and 1 follow the list in AutoClass.
ODMA_OSProvider::TCommand_XFSVC_SetAccess::TCommand_XFSVC_SetAccess(ODMA_OSProvider& provider,
                                                                    uint32_t attributes, TAutoStack& args)
    : TThisCommand(provider, attributes), fileName_(args.GetText(0)), readOnly_(args.GetBool(1)) {}

ODMA_OSProvider::TCommand_XFSVC_SetAccess::~TCommand_XFSVC_SetAccess() = default;

HRESULT ODMA_OSProvider::TCommand_XFSVC_SetAccess::Execute() {
  result_ = This.XFSVC_SetAccess(fileName_, readOnly_);
  return S_OK;
}

void ODMA_OSProvider::TCommand_XFSVC_SetAccess::Return(Variant& result) { result = Variant(result_); }

// The first argument is a docID, where XFSVC_SetAccess has a fileName in the same position. Both
// are plain text, so only the member called decides how the string is understood.
ODMA_OSProvider::TCommand_XFSVC_StartOpenDoc::TCommand_XFSVC_StartOpenDoc(ODMA_OSProvider& provider,
                                                                          uint32_t attributes,
                                                                          TAutoStack& args)
    : TThisCommand(provider, attributes), docID_(args.GetText(0)), readOnly_(args.GetBool(1)) {}

ODMA_OSProvider::TCommand_XFSVC_StartOpenDoc::~TCommand_XFSVC_StartOpenDoc() = default;

// The result is text, so there is no separate flag for failure: the host gets whatever string the
// provider method answered, with S_OK beside it.
HRESULT ODMA_OSProvider::TCommand_XFSVC_StartOpenDoc::Execute() {
  result_ = This.XFSVC_StartOpenDoc(docID_, readOnly_);
  return S_OK;
}

void ODMA_OSProvider::TCommand_XFSVC_StartOpenDoc::Return(Variant& result) {
  result = Variant(Cp1251ToUtf16(result_));
}

// Indexes run over arguments of every kind together, so the sink is GetDispatch(1) although it is
// the only interface among them.
ODMA_OSProvider::TCommand_XFSVC_JustOpen::TCommand_XFSVC_JustOpen(ODMA_OSProvider& provider,
                                                                  uint32_t attributes, TAutoStack& args)
    : TThisCommand(provider, attributes), fileName_(args.GetText(0)), sink_(args.GetDispatch(1)) {}

ODMA_OSProvider::TCommand_XFSVC_JustOpen::~TCommand_XFSVC_JustOpen() = default;

HRESULT ODMA_OSProvider::TCommand_XFSVC_JustOpen::Execute() {
  result_ = This.XFSVC_JustOpen(fileName_, sink_);
  return S_OK;
}

void ODMA_OSProvider::TCommand_XFSVC_JustOpen::Return(Variant& result) { result = Variant(result_); }

// Reads the same pair as TCommand_XFSVC_JustOpen, file name then sink; the direction of the
// transfer is settled only by the method that Execute calls.
ODMA_OSProvider::TCommand_XFSVC_JustSave::TCommand_XFSVC_JustSave(ODMA_OSProvider& provider,
                                                                  uint32_t attributes, TAutoStack& args)
    : TThisCommand(provider, attributes), fileName_(args.GetText(0)), sink_(args.GetDispatch(1)) {}

ODMA_OSProvider::TCommand_XFSVC_JustSave::~TCommand_XFSVC_JustSave() = default;

HRESULT ODMA_OSProvider::TCommand_XFSVC_JustSave::Execute() {
  result_ = This.XFSVC_JustSave(fileName_, sink_);
  return S_OK;
}

void ODMA_OSProvider::TCommand_XFSVC_JustSave::Return(Variant& result) { result = Variant(result_); }

// The list gives this member the file name alone, unlike its open and save counterparts, so there
// is no index 1 to read a sink from.
ODMA_OSProvider::TCommand_XFSVC_JustClose::TCommand_XFSVC_JustClose(ODMA_OSProvider& provider,
                                                                    uint32_t attributes, TAutoStack& args)
    : TThisCommand(provider, attributes), fileName_(args.GetText(0)) {}

ODMA_OSProvider::TCommand_XFSVC_JustClose::~TCommand_XFSVC_JustClose() = default;

HRESULT ODMA_OSProvider::TCommand_XFSVC_JustClose::Execute() {
  result_ = This.XFSVC_JustClose(fileName_);
  return S_OK;
}

void ODMA_OSProvider::TCommand_XFSVC_JustClose::Return(Variant& result) { result = Variant(result_); }

ODMA_OSProvider::TCommand_XFSVC_IsRelationSupport::TCommand_XFSVC_IsRelationSupport(ODMA_OSProvider& provider,
                                                                                    uint32_t attributes,
                                                                                    TAutoStack&)
    : TThisCommand(provider, attributes) {}

ODMA_OSProvider::TCommand_XFSVC_IsRelationSupport::~TCommand_XFSVC_IsRelationSupport() = default;

// Nothing is cached in the command, so each call asks the provider again and gets its answer at
// that moment.
HRESULT ODMA_OSProvider::TCommand_XFSVC_IsRelationSupport::Execute() {
  result_ = This.XFSVC_IsRelationSupport();
  return S_OK;
}

void ODMA_OSProvider::TCommand_XFSVC_IsRelationSupport::Return(Variant& result) { result = Variant(result_); }

ODMA_OSProvider::TCommand_XFSVC_GetProviderID::TCommand_XFSVC_GetProviderID(ODMA_OSProvider& provider,
                                                                            uint32_t attributes, TAutoStack&)
    : TThisCommand(provider, attributes) {}

ODMA_OSProvider::TCommand_XFSVC_GetProviderID::~TCommand_XFSVC_GetProviderID() = default;

HRESULT ODMA_OSProvider::TCommand_XFSVC_GetProviderID::Execute() {
  result_ = This.XFSVC_GetProviderID();
  return S_OK;
}

// A host that hands this text back to XFSVC_IsProviderID has it read by GetText, so both
// conversions need the same code page for the ids to match.
void ODMA_OSProvider::TCommand_XFSVC_GetProviderID::Return(Variant& result) {
  result = Variant(Cp1251ToUtf16(result_));
}

ODMA_OSProvider::TCommand_XFSVC_IsProviderID::TCommand_XFSVC_IsProviderID(ODMA_OSProvider& provider,
                                                                          uint32_t attributes,
                                                                          TAutoStack& args)
    : TThisCommand(provider, attributes), providerId_(args.GetText(0)) {}

ODMA_OSProvider::TCommand_XFSVC_IsProviderID::~TCommand_XFSVC_IsProviderID() = default;

// The comparison is the provider's own and the command adds no rule to it. False is an ordinary
// answer here, not an automation error.
HRESULT ODMA_OSProvider::TCommand_XFSVC_IsProviderID::Execute() {
  result_ = This.XFSVC_IsProviderID(providerId_);
  return S_OK;
}

void ODMA_OSProvider::TCommand_XFSVC_IsProviderID::Return(Variant& result) { result = Variant(result_); }

// Both arguments are texts, so nothing but the position tells the main file from the other one.
// Swapping the indexes would compile and pass the two files in reversed roles.
ODMA_OSProvider::TCommand_XFSVC_SaveRelation::TCommand_XFSVC_SaveRelation(ODMA_OSProvider& provider,
                                                                          uint32_t attributes,
                                                                          TAutoStack& args)
    : TThisCommand(provider, attributes), mainFileName_(args.GetText(0)), fileName_(args.GetText(1)) {}

ODMA_OSProvider::TCommand_XFSVC_SaveRelation::~TCommand_XFSVC_SaveRelation() = default;

HRESULT ODMA_OSProvider::TCommand_XFSVC_SaveRelation::Execute() {
  result_ = This.XFSVC_SaveRelation(mainFileName_, fileName_);
  return S_OK;
}

void ODMA_OSProvider::TCommand_XFSVC_SaveRelation::Return(Variant& result) {
  result = Variant(Cp1251ToUtf16(result_));
}

// The first two positions are those of XFSVC_SaveRelation, and docInfo follows as argument 2. The
// results differ, though: saving a relation answers text, while opening one answers a boolean.
ODMA_OSProvider::TCommand_XFSVC_OpenRelation::TCommand_XFSVC_OpenRelation(ODMA_OSProvider& provider,
                                                                          uint32_t attributes,
                                                                          TAutoStack& args)
    : TThisCommand(provider, attributes), mainFileName_(args.GetText(0)), fileName_(args.GetText(1)),
      docInfo_(args.GetText(2)) {}

ODMA_OSProvider::TCommand_XFSVC_OpenRelation::~TCommand_XFSVC_OpenRelation() = default;

HRESULT ODMA_OSProvider::TCommand_XFSVC_OpenRelation::Execute() {
  result_ = This.XFSVC_OpenRelation(mainFileName_, fileName_, docInfo_);
  return S_OK;
}

void ODMA_OSProvider::TCommand_XFSVC_OpenRelation::Return(Variant& result) { result = Variant(result_); }

ODMA_OSProvider::TCommand_XFSVC_Title::TCommand_XFSVC_Title(ODMA_OSProvider& provider, uint32_t attributes,
                                                            TAutoStack& args)
    : TThisCommand(provider, attributes), fileName_(args.GetText(0)) {}

ODMA_OSProvider::TCommand_XFSVC_Title::~TCommand_XFSVC_Title() = default;

// The title is held as CP1251 bytes between Execute and Return, so it can carry only characters
// which that code page has.
HRESULT ODMA_OSProvider::TCommand_XFSVC_Title::Execute() {
  result_ = This.XFSVC_Title(fileName_);
  return S_OK;
}

void ODMA_OSProvider::TCommand_XFSVC_Title::Return(Variant& result) {
  result = Variant(Cp1251ToUtf16(result_));
}

ODMA_OSProvider::TCommand_XFSVC_IsProvided::TCommand_XFSVC_IsProvided(ODMA_OSProvider& provider,
                                                                      uint32_t attributes, TAutoStack& args)
    : TThisCommand(provider, attributes), fileName_(args.GetText(0)) {}

ODMA_OSProvider::TCommand_XFSVC_IsProvided::~TCommand_XFSVC_IsProvided() = default;

// Both answers, yes and no, come with S_OK, so a host can ask about any file name without having
// to handle an automation error for a no.
HRESULT ODMA_OSProvider::TCommand_XFSVC_IsProvided::Execute() {
  result_ = This.XFSVC_IsProvided(fileName_);
  return S_OK;
}

void ODMA_OSProvider::TCommand_XFSVC_IsProvided::Return(Variant& result) { result = Variant(result_); }

ODMA_OSProvider::TCommand_XFSVC_GetAccessMode::TCommand_XFSVC_GetAccessMode(ODMA_OSProvider& provider,
                                                                            uint32_t attributes,
                                                                            TAutoStack& args)
    : TThisCommand(provider, attributes), fileName_(args.GetText(0)) {}

ODMA_OSProvider::TCommand_XFSVC_GetAccessMode::~TCommand_XFSVC_GetAccessMode() = default;

// The mode comes back as a VT_I2 number, while XFSVC_SetAccess takes a boolean readOnly. The two
// values are therefore not interchangeable, and a host has to translate between them.
HRESULT ODMA_OSProvider::TCommand_XFSVC_GetAccessMode::Execute() {
  result_ = This.XFSVC_GetAccessMode(fileName_);
  return S_OK;
}

void ODMA_OSProvider::TCommand_XFSVC_GetAccessMode::Return(Variant& result) { result = Variant(result_); }

ODMA_OSProvider::TCommand_XFSVC_IsEnableTuning::TCommand_XFSVC_IsEnableTuning(ODMA_OSProvider& provider,
                                                                              uint32_t attributes,
                                                                              TAutoStack&)
    : TThisCommand(provider, attributes) {}

ODMA_OSProvider::TCommand_XFSVC_IsEnableTuning::~TCommand_XFSVC_IsEnableTuning() = default;

// TCommand_XFSVC_Tuning does not ask this question first, so a host that wants to know whether
// tuning is available has to call this member itself.
HRESULT ODMA_OSProvider::TCommand_XFSVC_IsEnableTuning::Execute() {
  result_ = This.XFSVC_IsEnableTuning();
  return S_OK;
}

void ODMA_OSProvider::TCommand_XFSVC_IsEnableTuning::Return(Variant& result) { result = Variant(result_); }

// The parent window travels as a 32-bit number, VT_I4 in the list and GetLong here, since
// automation has no argument type for window handles.
ODMA_OSProvider::TCommand_XFSVC_Tuning::TCommand_XFSVC_Tuning(ODMA_OSProvider& provider, uint32_t attributes,
                                                              TAutoStack& args)
    : TThisCommand(provider, attributes), hWndParent_(args.GetLong(0)) {}

ODMA_OSProvider::TCommand_XFSVC_Tuning::~TCommand_XFSVC_Tuning() = default;

HRESULT ODMA_OSProvider::TCommand_XFSVC_Tuning::Execute() {
  result_ = This.XFSVC_Tuning(hWndParent_);
  return S_OK;
}

void ODMA_OSProvider::TCommand_XFSVC_Tuning::Return(Variant& result) { result = Variant(result_); }

// The IUnknown form of XFSVC_SetSink. It needs a name of its own because automation finds a member
// by name and knows no overloads.
ODMA_OSProvider::TCommand_XFSVC_SetSink2::TCommand_XFSVC_SetSink2(ODMA_OSProvider& provider,
                                                                  uint32_t attributes, TAutoStack& args)
    : TThisCommand(provider, attributes), sink_(args.GetUnknown(0)) {}

ODMA_OSProvider::TCommand_XFSVC_SetSink2::~TCommand_XFSVC_SetSink2() = default;

HRESULT ODMA_OSProvider::TCommand_XFSVC_SetSink2::Execute() {
  result_ = This.XFSVC_SetSink2(sink_);
  return S_OK;
}

void ODMA_OSProvider::TCommand_XFSVC_SetSink2::Return(Variant& result) { result = Variant(result_); }

// Differs from TCommand_XFSVC_SaveNameDoc in the getter and in the method called; the result keeps
// the same listed type, VT_I2, so a host can treat both answers alike.
ODMA_OSProvider::TCommand_XFSVC_SaveNameDoc2::TCommand_XFSVC_SaveNameDoc2(ODMA_OSProvider& provider,
                                                                          uint32_t attributes,
                                                                          TAutoStack& args)
    : TThisCommand(provider, attributes), sink_(args.GetUnknown(0)) {}

ODMA_OSProvider::TCommand_XFSVC_SaveNameDoc2::~TCommand_XFSVC_SaveNameDoc2() = default;

HRESULT ODMA_OSProvider::TCommand_XFSVC_SaveNameDoc2::Execute() {
  result_ = This.XFSVC_SaveNameDoc2(sink_);
  return S_OK;
}

void ODMA_OSProvider::TCommand_XFSVC_SaveNameDoc2::Return(Variant& result) { result = Variant(result_); }

// The sink stays at index 1 behind the file name, as in XFSVC_JustOpen, so a host that changes
// from one member to the other keeps its argument order.
ODMA_OSProvider::TCommand_XFSVC_JustOpen2::TCommand_XFSVC_JustOpen2(ODMA_OSProvider& provider,
                                                                    uint32_t attributes, TAutoStack& args)
    : TThisCommand(provider, attributes), fileName_(args.GetText(0)), sink_(args.GetUnknown(1)) {}

ODMA_OSProvider::TCommand_XFSVC_JustOpen2::~TCommand_XFSVC_JustOpen2() = default;

HRESULT ODMA_OSProvider::TCommand_XFSVC_JustOpen2::Execute() {
  result_ = This.XFSVC_JustOpen2(fileName_, sink_);
  return S_OK;
}

void ODMA_OSProvider::TCommand_XFSVC_JustOpen2::Return(Variant& result) { result = Variant(result_); }

ODMA_OSProvider::TCommand_XFSVC_JustSave2::TCommand_XFSVC_JustSave2(ODMA_OSProvider& provider,
                                                                    uint32_t attributes, TAutoStack& args)
    : TThisCommand(provider, attributes), fileName_(args.GetText(0)), sink_(args.GetUnknown(1)) {}

ODMA_OSProvider::TCommand_XFSVC_JustSave2::~TCommand_XFSVC_JustSave2() = default;

// The method with the 2 has to be the one called, as sink_ was fetched with GetUnknown and
// XFSVC_JustSave is given a dispatch interface.
HRESULT ODMA_OSProvider::TCommand_XFSVC_JustSave2::Execute() {
  result_ = This.XFSVC_JustSave2(fileName_, sink_);
  return S_OK;
}

void ODMA_OSProvider::TCommand_XFSVC_JustSave2::Return(Variant& result) { result = Variant(result_); }

ODMA_OSProvider::TCommand_XFSVC_GetDocAttrByName::TCommand_XFSVC_GetDocAttrByName(ODMA_OSProvider& provider,
                                                                                  uint32_t attributes,
                                                                                  TAutoStack& args)
    : TThisCommand(provider, attributes), docName_(args.GetText(0)), attrName_(args.GetText(1)) {}

ODMA_OSProvider::TCommand_XFSVC_GetDocAttrByName::~TCommand_XFSVC_GetDocAttrByName() = default;

// Empty text can mean an empty attribute, a document the provider does not hold or a failed DMS
// query; the method answers them alike. Only the failed query has been reported to the user by
// then.
HRESULT ODMA_OSProvider::TCommand_XFSVC_GetDocAttrByName::Execute() {
  result_ = This.XFSVC_GetDocAttrByName(docName_, attrName_);
  return S_OK;
}

void ODMA_OSProvider::TCommand_XFSVC_GetDocAttrByName::Return(Variant& result) {
  result = Variant(Cp1251ToUtf16(result_));
}

// Three texts in a row: document 0, attribute 1, value 2. Their types cannot reveal a swap, so the
// indexes have to follow the list exactly.
ODMA_OSProvider::TCommand_XFSVC_SetDocAttrByName::TCommand_XFSVC_SetDocAttrByName(ODMA_OSProvider& provider,
                                                                                  uint32_t attributes,
                                                                                  TAutoStack& args)
    : TThisCommand(provider, attributes), docName_(args.GetText(0)), attrName_(args.GetText(1)),
      value_(args.GetText(2)) {}

ODMA_OSProvider::TCommand_XFSVC_SetDocAttrByName::~TCommand_XFSVC_SetDocAttrByName() = default;

// True comes back only when the DMS answered ODM_SUCCESS. Without an ODMA handle, with an empty
// document or attribute name or with an unknown document the answer is false and the DMS is not
// called. An empty value is let through and sent.
HRESULT ODMA_OSProvider::TCommand_XFSVC_SetDocAttrByName::Execute() {
  result_ = This.XFSVC_SetDocAttrByName(docName_, attrName_, value_);
  return S_OK;
}

void ODMA_OSProvider::TCommand_XFSVC_SetDocAttrByName::Return(Variant& result) { result = Variant(result_); }

// Takes no arguments and keeps no result, so unlike the other commands it has no Return of its own
// here.
ODMA_OSProvider::TCommand_dtr::TCommand_dtr(ODMA_OSProvider& provider, uint32_t attributes, TAutoStack&)
    : TThisCommand(provider, attributes) {}

ODMA_OSProvider::TCommand_dtr::~TCommand_dtr() = default;

// With autoQuit set the message loop is asked to end with exit code 0 and the provider is not
// deleted here; otherwise it is destroyed at once. The delete requires a provider made with new.
// Afterwards This refers to a dead object while the command still exists, so nothing that runs
// later in the command may touch the provider.
HRESULT ODMA_OSProvider::TCommand_dtr::Execute() {
  if (GetAttributes() & autoQuit)
    PostQuitMessage(0);
  else
    delete &This;
  return S_OK;
}
