/*
 * Connects the provider to the automation framework. At attach, DllEntryPoint has AttachServer
 * build the registrar from the registration data, with ServerCallback as the function that makes
 * provider objects; detach drops the registrar again. ServerCallback and ProviderGone share
 * keptProvider, a provider set aside by one request and handed to a later one, so the end of a
 * provider has to be reported through ProviderGone.
 */
#include "odmagate/provider/server.h"

#include "odmagate/provider/messages.h"
#include "odmagate/provider/os_provider.h"
#include "platform/automation/auto_class.h"
#include "platform/automation/message_loop.h"
#include "platform/winui/base/pointer.h"
#include "platform/winui/window/message_box.h"

const char* const providerClassId = "{03E6F600-59A9-11D4-A30E-00C026EE094F}";
const char* const providerProgId = "Vertal.ODMA Connection Manager";
const char* const providerDescription = "Vertal ODMA Connection Manager";
const char* const providerMarkKey = "VertalOpenSaveProvider";

namespace {

// The module's objects, made at load in this order and destroyed at unload in the reverse one.
const TAutoClass& providerClass = ODMA_OSProvider::AutoClass();

// The names matter as much as the values: "clsid", "progid" and "description" are what
// ProviderTemplates refers to in angle brackets, and the presence of "progid" makes AttachServer
// add those templates.
const TRegList registrationData = {{"appname", "Vertal"},
                                   {"clsid", providerClassId},
                                   {"progid", providerProgId},
                                   {"description", providerDescription}};

TPointer<TRegistrar> registrar;

// The placeholders are filled by position: 1010 and 1011 take one text, 1120 takes a text, a
// decimal number and a text, in that order. A reworded message must keep them so.
const ModuleResources providerStrings(
    ThisInstance(),
    {
        {1001, "Система управления документами не зарегистрирована для вызывающего приложения."},
        {1002, "Ошибка инициализации системы управления документами."},
        {1003, "Система управления документами не поддерживает запрашиваемую версию API."},
        {1004, "Система управления документами отказывает вызываемому приложению в доступе."},
        {1005, "Идентификатор документа неверный или ссылается на удаленный документ."},
        {1006, "Ошибка выполнения операции в системе управления документами."},
        {1007, "Неверный идентификатор системы управления документами."},
        {1008, "Система управления документами не может получить доступ к документу,\nтак как "
               "обслуживающее приложение недоступно."},
        {1009, "Система управления документами не может получить доступ к документу,\nтак как он "
               "заархивирован."},
        {1010, "Тип атрибута неизвестен системе управления документами.\n\nТип : "
               "\t\tODM_DMS_DEFINED\nИдентификатор : \t%s"},
        {1011, "Система управления документами не поддерживает запись указанного атрибута.\n\nТип : "
               "\t\tODM_DMS_DEFINED\nИдентификатор : \t%s"},
        {1120, "Ошибка загрузки подсистемы\n\"%s\"\n\nКод ошибки - %d\n%s"},
    });

const TModule providerModule("ODMA Connection Manager", ThisInstance());

// The provider an automation request without a served application keeps for the next request.
ODMA_OSProvider* keptProvider = nullptr;

} // namespace

const TRegList& RegistrationData() { return registrationData; }

const std::vector<TRegTemplate>& ProviderTemplates() {
  static const std::vector<TRegTemplate> templates = {
      {"progid", "CLSID\\<clsid> = <description>"},
      {"progid", "CLSID\\<clsid>\\<serverctx>Server32 = <debugger> <path> <cmdline><extraopt>"},
      {"progid", "CLSID\\<clsid>\\ProgID = <progid>"},
      {"progid", "CLSID\\<clsid>\\InprocHandler32 = <handler>"},
      {"progid", std::string("CLSID\\<clsid>\\") + providerMarkKey + " = <description>"},
      {"progid", "<progid> = <description>"},
      {"progid", "<progid>\\CLSID = <clsid>"},
  };
  return templates;
}

const TModule& ProviderModule() { return providerModule; }

TRegistrar* ProviderRegistrar() { return registrar; }

IUnknown* ServerCallback(IUnknown* object, uint32_t mode) {
  // Shutdown is answered before anything else, so that it never makes a provider.
  if (mode & amShutdown) return (mode & amServedApp) ? nullptr : object;
  const bool automation = (mode & amAutomation) != 0;
  const bool served = (mode & amServedApp) != 0;
  // The kept provider is used only when both flags are set; a served automation request that finds
  // none kept gets a new one, like the other modes.
  ODMA_OSProvider* provider = automation && served && keptProvider ? keptProvider : new ODMA_OSProvider;
  // Nothing is handed out here: the provider waits in keptProvider for a later request with both
  // flags, and no automation object is made for it yet.
  if (automation && !served) {
    keptProvider = provider;
    return nullptr;
  }
  IUnknown* made = CreateAutoObject(provider, providerClass);
  // This reference is the one the caller receives with the result.
  made->AddRef();
  if (mode & amRun) {
    RunMessageLoop();
    delete provider;
  }
  return made;
}

namespace detail {

int32_t AttachServer(const TRegList& data) {
  std::string message;
  TRegistrar* made = TRegistrar::Create(data, &ServerCallback, GetProcessCommandLine(), message);
  // The reason comes back in `message`. Answering 0 after the box makes the attach itself fail,
  // and clearing `registrar` keeps ProviderRegistrar() null.
  if (!made) {
    MessageBox(nullptr, message, providerCaption, MB_OK);
    registrar = nullptr;
    return 0;
  }
  // Each of these templates is tied to the "progid" entry, so data without one goes on with the
  // standard templates alone.
  if (FindRegItem(made->GetData(), "progid")) made->AddTemplates(ProviderTemplates());
  registrar = made;
  return 1;
}

void DetachServer() { registrar = nullptr; }

void ProviderGone(const ODMA_OSProvider* provider) {
  // Only the address is compared; the provider is not touched, so the call also works while it is
  // being destroyed. Without this, the next served request would be given a dangling pointer.
  if (provider == keptProvider) keptProvider = nullptr;
}

} // namespace detail

extern "C" int32_t DllEntryPoint(uint32_t reason) {
  if (reason == DLL_PROCESS_ATTACH) return detail::AttachServer(registrationData);
  if (reason == DLL_PROCESS_DETACH) detail::DetachServer();
  return 1;
}

AUTOMATION_SERVER_EXPORTS(ProviderRegistrar())
