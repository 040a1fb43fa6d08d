// odmagate as an in-process automation server: its registration data and templates, its module
// objects, the class-factory callback that makes provider objects, and the exports through which
// hosts reach it (DllEntryPoint, DllGetClassObject, DllCanUnloadNow, DllRegisterServer,
// DllUnregisterServer, DllRegisterCommand).
//
// Hosts find the server by its program id and recognise it as an open/save provider by the key
// "VertalOpenSaveProvider" under its class id, whose default value is its description.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/automation/registrar.h"
#include "platform/winui/base/module.h"

class ODMA_OSProvider;

// The registration data.
extern const char* const providerClassId;     // "{03E6F600-59A9-11D4-A30E-00C026EE094F}"
extern const char* const providerProgId;      // "Vertal.ODMA Connection Manager"
extern const char* const providerDescription; // "Vertal ODMA Connection Manager"
// The key of the mark under the class id.
extern const char* const providerMarkKey; // "VertalOpenSaveProvider"

// The registration data: appname, clsid, progid and description.
const TRegList& RegistrationData();
// The templates the server adds to the registrar's standard ones when the data holds a "progid"
// entry, in order, each tied to that entry.
const std::vector<TRegTemplate>& ProviderTemplates();

// The library's resource module, named "ODMA Connection Manager": the provider's string resources;
// its file name gives the dictionary's path.
const TModule& ProviderModule();

// The registrar made at attach; null before and after.
TRegistrar* ProviderRegistrar();

// The class-factory callback. Modes: amShutdown gives null for a served application, else `object`;
// otherwise the provider is the one kept before (amAutomation with amServedApp) or a new one;
// amAutomation without amServedApp keeps it and gives null; else its automation object with one
// reference, and in the run mode (amRun) only after the thread's message loop has ended, the
// provider deleted then.
IUnknown* ServerCallback(IUnknown* object, uint32_t mode);

namespace detail {

// What DllEntryPoint does at attach, over `data`: makes the registrar with ServerCallback and the
// process's command line, adds the templates when the data holds a "progid" entry, keeps it and
// answers 1; a registrar that cannot be made shows the reason in an unowned box with an OK button
// and the caption "ODMA Connection Manager", keeps none and answers 0.
int32_t AttachServer(const TRegList& data);
// Deletes the registrar kept (at detach).
void DetachServer();
// Tells the callback that `provider` is being deleted, so that it never serves a provider it kept
// after its end.
void ProviderGone(const ODMA_OSProvider* provider);

} // namespace detail

// The server's entry point: attach (DLL_PROCESS_ATTACH) makes the registrar over
// RegistrationData() and answers 1, or 0 when it cannot be made (the library then fails to load);
// detach deletes it; every other reason answers 1.
extern "C" int32_t DllEntryPoint(uint32_t reason);

// The exports of the automation framework over the registrar (registrar.h): the class object of
// the provider's class, whether nothing the server made lives (no provider, command or class
// object), registration and unregistration of the templates' keys, and the options "-RegServer"
// and "-UnregServer" of a command line.
extern "C" HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object);
extern "C" HRESULT DllCanUnloadNow();
extern "C" HRESULT DllRegisterServer();
extern "C" HRESULT DllUnregisterServer();
extern "C" HRESULT DllRegisterCommand(const char* commandLine);
