#include "app/startup.h"

#include <windows.h>

#include <exception>

#include "ui/kit/application.h"
#include "ui/kit/message_box.h"
#include "ui/kit/skin.h"
#include "ui/kit/skin_registry.h"

namespace vantrim::app {
namespace {

constexpr const char* kApplicationTitle = "Vantrim Installer";
constexpr const char* kSkinName = "OrvikSkin";
constexpr const char* kSkinResource = "ORVIKSKIN";
constexpr const char* kStartupErrorHead = "The installer has encountered a critical error and cannot continue.";
constexpr const char* kStartupErrorLead = "The error text from system reads:";

constexpr int kExitSuccess = 0;
constexpr int kExitStartupError = 1;

} // namespace

void restrictDllSearch() {
    using SetDefaultDllDirectories = BOOL(WINAPI*)(DWORD);
    // Looked up at run time: systems before Windows 7 with KB2533623 do not have it.
    const auto set = reinterpret_cast<SetDefaultDllDirectories>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories")));
    if (set) set(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

std::string startupErrorText(const std::string& message) {
    // Line feeds and carriage returns in exactly this order.
    return std::string(kStartupErrorHead) + "\n\n\r" + kStartupErrorLead + "\n\r" + message;
}

int runProgram(const MainFormFactory& createMainForm) {
    restrictDllSearch();
    kit::Application application;
    try {
        application.initialise();
        kit::registerSkin(kSkinName, kit::parseSkin(kit::dataResource(kSkinResource)));
        application.setTitle(kApplicationTitle);
        kit::FormPtr<kit::Form> mainForm = createMainForm();
        application.setMainForm(mainForm.get());
        application.run();
        mainForm.reset();
        return kExitSuccess;
    } catch (const std::exception& error) {
        // The notice is drawn in the base look when the skin was what failed.
        application.setTitle(kApplicationTitle);
        kit::notice(startupErrorText(error.what()), kit::NoticeKind::Failure);
        return kExitStartupError;
    } catch (...) {
        application.setTitle(kApplicationTitle);
        kit::notice(startupErrorText({}), kit::NoticeKind::Failure);
        return kExitStartupError;
    }
}

} // namespace vantrim::app
